#include "BaseInfo.h"
#include "BaseInfoParts.h"

#include "BaseInfoData.h"
#include "SupplierCard.h"

#include "MasterdataUtil.h"

#include "app/Common.h"
#include "app/Config.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/PinyinCodes.h"
#include "app/shell/ScreenRegistry.h"
#include "app/ui/EnterChain.h"
#include "app/ui/Named.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

using namespace masterdata::baseinfo;
using masterdata::rtrim;

// --- suppliers ---------------------------------------------------------------------------

QWidget* TfrmBaseInfo::buildSupplierPage()
{
    auto* page = new QWidget(this);
    auto* basic = new QGroupBox(QStringLiteral("基本信息："), page);
    auto* g = new QGridLayout(basic);
    edtName = field(basic, g, 0, 0, QStringLiteral("供 应 商"), "edtName");
    edtReceive = field(basic, g, 0, 1, QStringLiteral("当前应收"), "edtReceive");
    edtPay = field(basic, g, 0, 2, QStringLiteral("当前应付"), "edtPay");
    g->addWidget(new QLabel(QStringLiteral("拼音编码"), basic), 0, 6);
    edtPY = named(new SearchEdit(basic), "edtPY");
    g->addWidget(edtPY, 0, 7);
    auto* buttons = new QHBoxLayout;
    bbtAdd = button(basic, QStringLiteral("添加"), "bbtAdd");
    bbtModify = button(basic, QStringLiteral("修改"), "bbtModify");
    bbtDelete = button(basic, QStringLiteral("删除"), "bbtDelete");
    bbtReset = button(basic, QStringLiteral("清除"), "bbtReset");
    BitBtn2 = button(basic, QStringLiteral("首营企业签字"), "BitBtn2");
    btnPrint = button(basic, QStringLiteral("打印"), "btnPrint");
    for (QPushButton* b : {bbtAdd, bbtModify, bbtDelete, bbtReset, BitBtn2, btnPrint})
        buttons->addWidget(b);
    buttons->addStretch();
    g->addLayout(buttons, 1, 0, 1, 8);

    auto* rep = new QGroupBox(QStringLiteral("商务代表信息"), page);
    auto* gr = new QGridLayout(rep);
    edtCMan = field(rep, gr, 0, 0, QStringLiteral("代 表 人"), "edtCMan");
    edtTel = field(rep, gr, 0, 1, QStringLiteral("电    话"), "edtTel");
    edtZip = field(rep, gr, 0, 2, QStringLiteral("邮    编"), "edtZip");
    edtAddress = field(rep, gr, 0, 3, QStringLiteral("地    址"), "edtAddress");
    gr->addWidget(new QLabel(QStringLiteral("上 岗 证"), rep), 1, 0);
    cbbShangGang = haveBox(rep, "cbbShangGang");
    gr->addWidget(cbbShangGang, 1, 1);
    gr->addWidget(new QLabel(QStringLiteral("委托授权书"), rep), 1, 2);
    cbbWeiTuo = haveBox(rep, "cbbWeiTuo");
    gr->addWidget(cbbWeiTuo, 1, 3);
    edtCManID = field(rep, gr, 1, 2, QStringLiteral("身 份 证"), "edtCManID");
    edtCManMemo = field(rep, gr, 1, 3, QStringLiteral("备    注"), "edtCManMemo");

    auto* lic = new QGroupBox(QStringLiteral("营业执照"), page);
    auto* gl = new QGridLayout(lic);
    edtLNo = field(lic, gl, 0, 0, QStringLiteral("注 册 号"), "edtLNo");
    edtLRegisterAdd = field(lic, gl, 0, 1, QStringLiteral("注册地址"), "edtLRegisterAdd");
    edtLBusiAdd = field(lic, gl, 0, 2, QStringLiteral("经营地址"), "edtLBusiAdd");
    edtLManager = field(lic, gl, 0, 3, QStringLiteral("法    人"), "edtLManager");
    edtLBusiscope = field(lic, gl, 1, 0, QStringLiteral("经营范围"), "edtLBusiscope");
    edtLValidTime = field(lic, gl, 1, 1, QStringLiteral("有效期至"), "edtLValidTime");
    edtLDepartment = field(lic, gl, 1, 2, QStringLiteral("发证机关"), "edtLDepartment");
    edtMg = field(lic, gl, 1, 3, QStringLiteral("负 责 人"), "edtMg");

    auto* sl = new QGroupBox(QStringLiteral("药品生产(经营)许可证"), page);
    auto* gs = new QGridLayout(sl);
    edtSLNo = field(sl, gs, 0, 0, QStringLiteral("证    号"), "edtSLNo");
    lblSLSaleMode = new QLabel(QStringLiteral("经营方式"), sl);
    gs->addWidget(lblSLSaleMode, 0, 2);
    edtSLSaleMode = named(new QLineEdit(sl), "edtSLSaleMode");
    gs->addWidget(edtSLSaleMode, 0, 3);
    edtSLValidTime = field(sl, gs, 0, 2, QStringLiteral("有效期至"), "edtSLValidTime");
    edtSLDepartment = field(sl, gs, 0, 3, QStringLiteral("发证机关"), "edtSLDepartment");

    auto* fr = new QGroupBox(QStringLiteral("法人信息"), page);
    auto* gf = new QGridLayout(fr);
    edtFRBook = field(fr, gf, 0, 0, QStringLiteral("委托证书"), "edtFRBook");
    edtFRBookVTime = field(fr, gf, 0, 1, QStringLiteral("有 效 期"), "edtFRBookVTime");
    edtEducate = field(fr, gf, 0, 2, QStringLiteral("学    历"), "edtEducate");

    dbgSupplier = named(new QueryList(page), "dbgSupplier");
    dbgSupplier->setColumns({
        {QStringLiteral("Name"), QStringLiteral("名称"), 160},
        {QStringLiteral("Pay"), QStringLiteral("应付"), 70, ColFmt::Money},
        {QStringLiteral("Receive"), QStringLiteral("应收"), 70, ColFmt::Money},
        {QStringLiteral("C_Man"), QStringLiteral("联系人"), 70},
        {QStringLiteral("Tel"), QStringLiteral("电话"), 90},
        {QStringLiteral("Zip_Code"), QStringLiteral("邮编"), 60},
        {QStringLiteral("Address"), QStringLiteral("地址"), 140},
        {QStringLiteral("C_ManShangGang"), QStringLiteral("上岗证"), 50, ColFmt::Tick},
        {QStringLiteral("C_ManWeiTuo"), QStringLiteral("委托书"), 50, ColFmt::Tick},
        {QStringLiteral("C_ManID"), QStringLiteral("身份证"), 120},
        {QStringLiteral("C_ManMemo"), QStringLiteral("备注"), 100},
        {QStringLiteral("L_No"), QStringLiteral("注册号"), 100},
        {QStringLiteral("L_RegisterAdd"), QStringLiteral("注册地址"), 120},
        {QStringLiteral("L_BusiAdd"), QStringLiteral("经营地址"), 120},
        {QStringLiteral("L_Manager"), QStringLiteral("法人"), 70},
        {QStringLiteral("L_Busiscope"), QStringLiteral("经营范围"), 120},
        {QStringLiteral("L_ValidTime"), QStringLiteral("有效期至"), 80},
        {QStringLiteral("L_Department"), QStringLiteral("发证机关"), 100},
        {QStringLiteral("SL_No"), QStringLiteral("许可证证号"), 100},
        {QStringLiteral("SL_SaleMode"), QStringLiteral("经营模式"), 100},
        {QStringLiteral("SL_ValidTime"), QStringLiteral("许可证有效期至"), 100},
        {QStringLiteral("SL_Department"), QStringLiteral("许可证发证机关"), 100},
        {QStringLiteral("PY_Code"), QStringLiteral("拼音编码"), 80},
        {QStringLiteral("D_Code"), QStringLiteral("五笔编码"), 80},
    });
    edtPY->setList(dbgSupplier);
    dbgSupplier->setSearchField(edtPY);

    auto* lay = new QVBoxLayout(page);
    lay->addWidget(basic);
    auto* mid = new QHBoxLayout;
    mid->addWidget(rep, 1);
    mid->addWidget(fr, 0);
    lay->addLayout(mid);
    lay->addWidget(lic);
    lay->addWidget(sl);
    lay->addWidget(dbgSupplier, 1);

    connect(edtName, &QLineEdit::textChanged, this, [this](const QString& name) {
        QString py, wb;
        GetPyAndWbCode(DM().db(), name, py, wb);
        edtPY->setText(py);
    });
    connect(edtPY, &SearchEdit::searchRequested, this, [this](const QString&) { QuerySuppliers(); });
    connect(dbgSupplier, &QueryList::rowChosen, this, [this](int row, bool) { loadSupplier(row); });
    connect(bbtAdd, &QPushButton::clicked, this, &TfrmBaseInfo::bbtAddClick);
    connect(bbtModify, &QPushButton::clicked, this, &TfrmBaseInfo::bbtModifyClick);
    connect(bbtDelete, &QPushButton::clicked, this, &TfrmBaseInfo::bbtDeleteClick);
    connect(bbtReset, &QPushButton::clicked, this, &TfrmBaseInfo::ClearSupplierFields);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmBaseInfo::BitBtn2Click);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmBaseInfo::btnPrintClick);

    EnterChain* chain = InstallEnterChain({edtReceive, edtPay, edtCMan, edtTel, edtZip, edtAddress, cbbShangGang, cbbWeiTuo,
                                           edtCManID, edtCManMemo, edtLNo, edtLRegisterAdd, edtLBusiAdd, edtLManager,
                                           edtLBusiscope},
                                          this);
    chain->link(edtName, [this]() -> QWidget* { return edtReceive->isEnabled() ? edtReceive : edtCMan; });
    chain->stop(edtLBusiscope);
    chain->stop(edtMg);
    chain->add({edtLValidTime, edtLDepartment, edtSLNo, edtSLSaleMode, edtSLValidTime, edtSLDepartment, bbtAdd});
    return page;
}

bool TfrmBaseInfo::QuerySuppliers()
{
    return dbgSupplier->setQuery(QStringLiteral(" select *  from SupplyerInfo where ")
                                     + DM().dialect().ciLike(QStringLiteral("py_code"), QStringLiteral(":py")),
                                 {{QStringLiteral(":py"), edtPY->text() + QLatin1Char('%')}}, QStringLiteral("Name"));
}

void TfrmBaseInfo::ClearSupplierFields()
{
    for (QLineEdit* e : {edtName, static_cast<QLineEdit*>(edtPY), edtCMan, edtTel, edtZip, edtAddress, edtCManID, edtCManMemo, edtLNo, edtLRegisterAdd,
                         edtLBusiAdd, edtLManager, edtLBusiscope, edtLValidTime, edtLDepartment, edtMg, edtSLNo, edtSLSaleMode,
                         edtSLValidTime, edtSLDepartment, edtFRBook, edtFRBookVTime, edtEducate})
        e->clear();
    edtReceive->setText(QStringLiteral("0"));
    edtPay->setText(QStringLiteral("0"));
    edtReceive->setEnabled(true);
    edtPay->setEnabled(true);
    cbbShangGang->setCurrentIndex(0);
    cbbWeiTuo->setCurrentIndex(0);
    dbgSupplier->setProperty("L_Image", QString());
    dbgSupplier->setProperty("SL_Image", QString());
    bbtAdd->setEnabled(true);
    bbtModify->setEnabled(false);
    bbtDelete->setEnabled(false);
    m_supplierId = QVariant();
    edtPY->setFocus();
}

void TfrmBaseInfo::loadSupplier(int row)
{
    if (row < 0) {
        bbtAdd->setEnabled(true);
        edtName->setFocus();
        return;
    }
    const auto v = [this, row](const char* f) { return dbgSupplier->valueAt(row, QLatin1String(f)); };
    const auto s = [&v](const char* f) { return rtrim(v(f).toString()); };
    m_supplierId = v("Supplyer_ID");
    edtName->setText(s("Name"));
    edtReceive->setText(shortest(v("Receive")));
    edtPay->setText(shortest(v("Pay")));
    edtCMan->setText(s("C_Man"));
    edtTel->setText(s("tel"));
    edtZip->setText(s("zip_code"));
    edtAddress->setText(s("address"));
    cbbShangGang->setCurrentIndex(v("C_ManShangGang").toInt() == 1 ? 0 : 1);
    cbbWeiTuo->setCurrentIndex(v("C_ManWeiTuo").toInt() == 1 ? 0 : 1);
    edtCManID->setText(s("C_ManID"));
    edtCManMemo->setText(s("C_ManMemo"));
    edtLNo->setText(s("L_No"));
    edtLRegisterAdd->setText(s("L_RegisterAdd"));
    edtLBusiAdd->setText(s("L_BusiAdd"));
    edtLManager->setText(s("L_Manager"));
    edtLBusiscope->setText(s("L_Busiscope"));
    edtLValidTime->setText(s("L_ValidTime"));
    edtLDepartment->setText(s("L_DepartMent"));
    edtMg->setText(s("Mg"));
    edtSLNo->setText(s("SL_No"));
    edtSLSaleMode->setText(s("SL_SaleMode"));
    edtSLValidTime->setText(s("SL_ValidTime"));
    edtSLDepartment->setText(s("SL_Department"));
    edtFRBook->setText(s("FR_Book"));
    const QDateTime vt = DbValue::toDateTime(v("FR_BookVTime"));
    edtFRBookVTime->setText(vt.isValid() ? vt.toString(QStringLiteral("yyyy-MM-dd")) : s("FR_BookVTime"));
    edtEducate->setText(s("Educate"));
    dbgSupplier->setProperty("L_Image", s("L_Image"));
    dbgSupplier->setProperty("SL_Image", s("SL_Image"));
    edtPY->setText(s("py_code"));
    bbtModify->setEnabled(true);
    bbtDelete->setEnabled(true);
    edtReceive->setEnabled(false);
    edtPay->setEnabled(false);
    edtName->setFocus();
}

namespace {

SupplierFields supplierFields(const TfrmBaseInfo* f)
{
    SupplierFields s;
    s.Name = f->edtName->text();
    s.Receive = f->edtReceive->text();
    s.Pay = f->edtPay->text();
    s.C_Man = f->edtCMan->text();
    s.tel = f->edtTel->text();
    s.zip_code = f->edtZip->text();
    s.address = f->edtAddress->text();
    s.C_ManShangGang = f->cbbShangGang->currentIndex() == 0;
    s.C_ManWeiTuo = f->cbbWeiTuo->currentIndex() == 0;
    s.C_ManID = f->edtCManID->text();
    s.C_ManMemo = f->edtCManMemo->text();
    s.L_No = f->edtLNo->text();
    s.L_RegisterAdd = f->edtLRegisterAdd->text();
    s.L_BusiAdd = f->edtLBusiAdd->text();
    s.L_Manager = f->edtLManager->text();
    s.L_Busiscope = f->edtLBusiscope->text();
    s.L_ValidTime = f->edtLValidTime->text();
    s.L_DepartMent = f->edtLDepartment->text();
    s.Mg = f->edtMg->text();
    s.SL_No = f->edtSLNo->text();
    s.SL_SaleMode = f->edtSLSaleMode->text();
    s.SL_ValidTime = f->edtSLValidTime->text();
    s.SL_Department = f->edtSLDepartment->text();
    s.FR_Book = f->edtFRBook->text();
    s.FR_BookVTime = f->edtFRBookVTime->text();
    s.Educate = f->edtEducate->text();
    s.L_Image = f->dbgSupplier->property("L_Image").toString();
    s.SL_Image = f->dbgSupplier->property("SL_Image").toString();
    return s;
}

} // namespace

void TfrmBaseInfo::showProblem(const FieldProblem& p, const std::map<QString, QWidget*>& fields)
{
    Msg::show(p.kind, p.message, p.caption, QMessageBox::Ok);
    focusField(p, fields);
}

void TfrmBaseInfo::bbtAddClick()
{
    const SupplierFields f = supplierFields(this);
    if (const auto p = CheckSupplier(f)) {
        showProblem(*p, {{QStringLiteral("Name"), edtName},
                         {QStringLiteral("Receive"), edtReceive},
                         {QStringLiteral("Pay"), edtPay},
                         {QStringLiteral("FR_BookVTime"), edtFRBookVTime}});
        return;
    }
    if (SupplierAdd(DM().db(), f) != DataResult::Ok) {
        Msg::error(QString::fromUtf8(DbErrorText), QStringLiteral("提示"));
        return;
    }
    ClearSupplierFields();
    QuerySuppliers();
}

void TfrmBaseInfo::bbtModifyClick()
{
    if (!m_supplierId.isValid())
        return;
    const SupplierFields f = supplierFields(this);
    if (const auto p = CheckSupplier(f)) {
        showProblem(*p, {{QStringLiteral("Name"), edtName},
                         {QStringLiteral("Receive"), edtReceive},
                         {QStringLiteral("Pay"), edtPay},
                         {QStringLiteral("FR_BookVTime"), edtFRBookVTime}});
        return;
    }
    const QVariant id = m_supplierId;
    if (SupplierModify(DM().db(), id, f) != DataResult::Ok) {
        DM().reportError();
        return;
    }
    ClearSupplierFields();
    QuerySuppliers();
    edtPY->setFocus();
    dbgSupplier->locate(QStringLiteral("Supplyer_ID"), id);
    m_supplierId = QVariant();
}

void TfrmBaseInfo::bbtDeleteClick()
{
    if (!m_supplierId.isValid())
        return;
    const QVariant id = m_supplierId;
    if (!askAndDelete(QStringLiteral("是否真的删除该供应商信息？"), [&id]() { return SupplierDelete(DM().db(), id); }))
        return;
    ClearSupplierFields();
    QuerySuppliers();
}

void TfrmBaseInfo::BitBtn2Click()
{
    // The first-time supplier approval form takes the current supplier and shows modeless.
    ScreenRegistry::instance().callHook(QStringLiteral("SupplyerCheckSetSupplier"),
                                        m_supplierId.isValid() ? m_supplierId : QVariant(0));
    masterdata::showRegisteredScreen(QStringLiteral("Tfrm_SupplyerCheck"));
}

void TfrmBaseInfo::btnPrintClick()
{
    const int row = dbgSupplier->currentRowIndex();
    if (row < 0)
        return;
    PreviewSupplierCard(dbgSupplier->valueAt(row, QStringLiteral("Supplyer_ID")),
                        rtrim(dbgSupplier->valueAt(row, QStringLiteral("Name")).toString()), this);
}
