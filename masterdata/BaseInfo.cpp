#include "BaseInfo.h"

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

namespace {

QString shortest(const QVariant& v)
{
    return QString::number(v.toDouble(), 'g', 15);
}

using masterdata::rtrim;


QLineEdit* field(QWidget* parent, QGridLayout* g, int row, int col, const QString& label, const char* name)
{
    g->addWidget(new QLabel(label, parent), row, col * 2);
    auto* e = named(new QLineEdit(parent), name);
    g->addWidget(e, row, col * 2 + 1);
    return e;
}

QComboBox* haveBox(QWidget* parent, const char* name)
{
    auto* c = named(new QComboBox(parent), name);
    c->addItems({QStringLiteral("有"), QStringLiteral("无")});
    return c;
}

QPushButton* button(QWidget* parent, const QString& text, const char* name)
{
    return named(new QPushButton(text, parent), name);
}

// Asks the question and deletes; a refused delete says why. True when the row is gone.
bool askAndDelete(const QString& question, const std::function<DataResult()>& remove)
{
    if (!Msg::askOkCancel(question))
        return false;
    switch (remove()) {
    case DataResult::Ok:
        return true;
    case DataResult::InUse:
        Msg::info(QString::fromUtf8(InUseText));
        return false;
    default:
        DM().reportError();
        return false;
    }
}

void focusField(const FieldProblem& p, const std::map<QString, QWidget*>& fields)
{
    const auto it = fields.find(p.field);
    if (it != fields.end() && it->second)
        it->second->setFocus();
}

const LookupListSpec kTypeSpec{QStringLiteral("DrugType"), QStringLiteral("Type_ID"), QStringLiteral("Name"),
                               QStringLiteral("种  类"), QStringLiteral("药品类别"), QStringLiteral("请填写药品种类!"),
                               QStringLiteral("该种类已经存在,请检查!"), QStringLiteral("是否真的删除该类型？")};
const LookupListSpec kType1Spec{QStringLiteral("DrugType1"), QStringLiteral("Type_ID"), QStringLiteral("Name"),
                                QStringLiteral("子分类"), QStringLiteral("药品类别"), QStringLiteral("请填写药品分种类!"),
                                QStringLiteral("该分种类已经存在,请检查!"), QStringLiteral("是否真的删除该分类型？"),
                                QStringLiteral("Parent")};
const LookupListSpec kKindSpec{QStringLiteral("DrugKind"), QStringLiteral("Type_ID"), QStringLiteral("Name"),
                               QStringLiteral("类别"), QStringLiteral("药品类别"), QStringLiteral("请填写药品类型!"),
                               QStringLiteral("该类型已经存在,请检查!"), QStringLiteral("是否真的删除该种类？")};
const LookupListSpec kUnitSpec{QStringLiteral("DrugUnit"), QStringLiteral("Unit_ID"), QStringLiteral("Name"),
                               QStringLiteral("药品单位"), QStringLiteral("单位"), QStringLiteral("请填写药品单位!"),
                               QStringLiteral("该单位已经存在,请检查!"), QStringLiteral("是否真的删除该种类？")};
const LookupListSpec kMedSpec{QStringLiteral("MedicamentType"), QStringLiteral("MedicamentType_ID"), QStringLiteral("Name"),
                              QStringLiteral("剂型"), QStringLiteral("货柜名称"), QStringLiteral("请填写剂型!"),
                              QStringLiteral("该剂型已经存在,请检查!!"), QStringLiteral("是否真的删除该类型？")};

} // namespace

TfrmBaseInfo* frmBaseInfo()
{
    static QPointer<TfrmBaseInfo> instance;
    if (!instance)
        instance = new TfrmBaseInfo;
    return instance;
}

TfrmBaseInfo::TfrmBaseInfo(QWidget* parent)
    : ScreenBase(parent)
{
    setObjectName(QStringLiteral("frmBaseInfo"));
    setWindowTitle(QStringLiteral("基本信息维护"));
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    PageControl1->addTab(buildSupplierPage(), QStringLiteral("供应商基本信息"));
    PageControl1->addTab(buildManufacturerPage(), QStringLiteral("生产厂商基本信息"));
    PageControl1->addTab(buildCustomerPage(), QStringLiteral("客户基本信息"));
    PageControl1->addTab(buildTypePage(), QStringLiteral("药品种类"));
    pageKind = new LookupListPage(kKindSpec, this);
    PageControl1->addTab(pageKind, QStringLiteral("药品类型"));
    pageUnit = new LookupListPage(kUnitSpec, this);
    PageControl1->addTab(pageUnit, QStringLiteral("药品单位"));
    pageMedicament = new LookupListPage(kMedSpec, this);
    PageControl1->addTab(pageMedicament, QStringLiteral("剂型"));
    PageControl1->addTab(buildPlacePage(), QStringLiteral("货柜信息"));

    const auto alias = [](LookupListPage* p, QPushButton*& a, QPushButton*& m, QPushButton*& d, const char* an, const char* mn,
                          const char* dn) {
        a = named(p->btnAdd, an);
        m = named(p->btnModify, mn);
        d = named(p->btnDelete, dn);
    };
    alias(pageType, BtnTypeAdd, BtnTypeMod, BtnTypeDel, "BtnTypeAdd", "BtnTypeMod", "BtnTypeDel");
    alias(pageType1, btnType1add, btnType1Mod, btnType1Del, "btnType1add", "btnType1Mod", "btnType1Del");
    alias(pageKind, BtnKindAdd, BtnKindMod, BtnKindDel, "BtnKindAdd", "BtnKindMod", "BtnKindDel");
    alias(pageUnit, BtnUnitAdd, BtnUnitMod, BtnUnitDel, "BtnUnitAdd", "BtnUnitMod", "BtnUnitDel");
    alias(pageMedicament, BtnMedAdd, BtnMedMod, BtnMedDel, "BtnMedAdd", "BtnMedMod", "BtnMedDel");

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(PageControl1);

    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (PageControl1->widget(index) == dbgCustomer->parentWidget()) {
            // Entering the customer page lists every customer afresh.
            dbgCustomer->setQuery(QStringLiteral("select * from Customer"));
            ShowCustomerCount();
            ClearCustomerFields();
        }
    });
}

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

// --- manufacturers -----------------------------------------------------------------------

QWidget* TfrmBaseInfo::buildManufacturerPage()
{
    auto* page = new QWidget(this);
    auto* basic = new QGroupBox(QStringLiteral("基本信息："), page);
    auto* g = new QGridLayout(basic);
    edtManuName = field(basic, g, 0, 0, QStringLiteral("厂商名称"), "edtManuName");
    edtManuTel = field(basic, g, 0, 1, QStringLiteral("电  话"), "edtManuTel");
    edtManuZip = field(basic, g, 0, 2, QStringLiteral("邮  编"), "edtManuZip");
    edtManuAddress = field(basic, g, 1, 0, QStringLiteral("地  址"), "edtManuAddress");
    edtManuRange = field(basic, g, 1, 1, QStringLiteral("产品范围"), "edtManuRange");
    edtManuComment = field(basic, g, 1, 2, QStringLiteral("评  注"), "edtManuComment");
    g->addWidget(new QLabel(QStringLiteral("拼音编码"), basic), 2, 0);
    edtManuPY = named(new SearchEdit(basic), "edtManuPY");
    g->addWidget(edtManuPY, 2, 1);
    edtMftPassNo = field(basic, g, 2, 1, QStringLiteral("厂家批号"), "edtMftPassNo");
    auto* buttons = new QHBoxLayout;
    Btn_P_Add = button(basic, QStringLiteral("添加"), "Btn_P_Add");
    Btn_P_Modi = button(basic, QStringLiteral("修改"), "Btn_P_Modi");
    Btn_P_Del = button(basic, QStringLiteral("删除"), "Btn_P_Del");
    BitBtn1 = button(basic, QStringLiteral("清除"), "BitBtn1");
    for (QPushButton* b : {Btn_P_Add, Btn_P_Modi, Btn_P_Del, BitBtn1})
        buttons->addWidget(b);
    buttons->addStretch();
    g->addLayout(buttons, 3, 0, 1, 6);

    dbgManufacturer = named(new QueryList(page), "dbgManufacturer");
    dbgManufacturer->setColumns({
        {QStringLiteral("Manu_Name"), QStringLiteral("名称"), 180},
        {QStringLiteral("Tel"), QStringLiteral("电话"), 90},
        {QStringLiteral("Address"), QStringLiteral("地址"), 160},
        {QStringLiteral("Zip_Code"), QStringLiteral("邮编"), 60},
        {QStringLiteral("PY_Code"), QStringLiteral("拼音编码"), 80},
        {QStringLiteral("D_Code"), QStringLiteral("五笔编码"), 80},
        {QStringLiteral("Product_Range"), QStringLiteral("产品范围"), 140},
        {QStringLiteral("Comment"), QStringLiteral("评注"), 140},
    });
    edtManuPY->setList(dbgManufacturer);
    dbgManufacturer->setSearchField(edtManuPY);

    auto* lay = new QVBoxLayout(page);
    lay->addWidget(basic);
    lay->addWidget(dbgManufacturer, 1);

    connect(edtManuName, &QLineEdit::textChanged, this, [this](const QString& name) {
        QString py, wb;
        GetPyAndWbCode(DM().db(), name, py, wb);
        edtManuPY->setText(py);
    });
    connect(edtManuPY, &SearchEdit::searchRequested, this, [this](const QString&) { QueryManufacturers(); });
    connect(dbgManufacturer, &QueryList::rowChosen, this, &TfrmBaseInfo::loadManufacturer);
    connect(Btn_P_Add, &QPushButton::clicked, this, &TfrmBaseInfo::Btn_P_AddClick);
    connect(Btn_P_Modi, &QPushButton::clicked, this, &TfrmBaseInfo::Btn_P_ModiClick);
    connect(Btn_P_Del, &QPushButton::clicked, this, &TfrmBaseInfo::Btn_P_DelClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmBaseInfo::ClearManufacturerFields);
    InstallEnterChain({edtManuName, edtManuTel, edtManuZip, edtManuAddress, edtManuRange, edtManuComment, Btn_P_Add}, this);
    return page;
}

bool TfrmBaseInfo::QueryManufacturers()
{
    return dbgManufacturer->setQuery(QStringLiteral(" select *  from ManufactureInfo where ")
                                         + DM().dialect().ciLike(QStringLiteral("py_code"), QStringLiteral(":py")),
                                     {{QStringLiteral(":py"), edtManuPY->text() + QLatin1Char('%')}}, QStringLiteral("manu_name"));
}

void TfrmBaseInfo::ClearManufacturerFields()
{
    for (QLineEdit* e : {static_cast<QLineEdit*>(edtManuName), edtManuTel, edtManuZip, edtManuAddress, edtManuRange, edtManuComment,
                         static_cast<QLineEdit*>(edtManuPY), edtMftPassNo})
        e->clear();
    Btn_P_Add->setEnabled(true);
    Btn_P_Modi->setEnabled(false);
    Btn_P_Del->setEnabled(false);
    m_manuId = QVariant();
}

void TfrmBaseInfo::loadManufacturer(int row, bool byEnter)
{
    if (row < 0) {
        Btn_P_Add->setEnabled(true);
        edtManuName->setFocus();
        return;
    }
    const auto s = [this, row](const char* f) { return rtrim(dbgManufacturer->valueAt(row, QLatin1String(f)).toString()); };
    m_manuId = dbgManufacturer->valueAt(row, QStringLiteral("manu_ID"));
    edtManuTel->setText(s("tel"));
    edtManuZip->setText(s("zip_code"));
    edtManuAddress->setText(s("address"));
    edtManuRange->setText(s("product_range"));
    edtManuComment->setText(s("comment"));
    edtMftPassNo->setText(s("MftPassNo"));
    if (byEnter) {
        edtManuPY->setText(s("py_code"));
        edtManuName->setText(s("Manu_Name")); // the name's own code replaces the stored one
    } else {
        edtManuName->setText(s("Manu_Name"));
        edtManuPY->setText(s("py_code"));
    }
    Btn_P_Modi->setEnabled(true);
    Btn_P_Del->setEnabled(true);
    edtManuName->setFocus();
}

namespace {

ManufacturerFields manufacturerFields(const TfrmBaseInfo* f)
{
    ManufacturerFields m;
    m.Manu_Name = f->edtManuName->text();
    m.tel = f->edtManuTel->text();
    m.zip_code = f->edtManuZip->text();
    m.address = f->edtManuAddress->text();
    m.py_code = f->edtManuPY->text();
    m.product_range = f->edtManuRange->text();
    m.comment = f->edtManuComment->text();
    m.MftPassNo = f->edtMftPassNo->text();
    return m;
}

} // namespace

void TfrmBaseInfo::Btn_P_AddClick()
{
    if (rtrim(edtManuName->text()).isEmpty()) {
        Msg::error(QStringLiteral("请填写生产商名称！"));
        edtManuName->setFocus();
        return;
    }
    if (ManufacturerAdd(DM().db(), manufacturerFields(this)) != DataResult::Ok) {
        DM().reportError();
        return;
    }
    ClearManufacturerFields();
    QueryManufacturers();
}

void TfrmBaseInfo::Btn_P_ModiClick()
{
    if (!m_manuId.isValid())
        return;
    if (rtrim(edtManuName->text()).isEmpty()) {
        Msg::error(QStringLiteral("请填写生产商名称！"));
        edtManuName->setFocus();
        return;
    }
    const QVariant id = m_manuId;
    if (ManufacturerModify(DM().db(), id, manufacturerFields(this)) != DataResult::Ok) {
        DM().reportError();
        return;
    }
    ClearManufacturerFields();
    QueryManufacturers();
    dbgManufacturer->locate(QStringLiteral("manu_ID"), id);
}

void TfrmBaseInfo::Btn_P_DelClick()
{
    if (!m_manuId.isValid())
        return;
    const QVariant id = m_manuId;
    if (!askAndDelete(QStringLiteral("是否真的删除该生产商信息？"), [&id]() { return ManufacturerDelete(DM().db(), id); }))
        return;
    ClearManufacturerFields();
    QueryManufacturers();
}

// --- customers ---------------------------------------------------------------------------

QWidget* TfrmBaseInfo::buildCustomerPage()
{
    auto* page = new QWidget(this);
    grpCustomer = new QGroupBox(QStringLiteral("基本信息："), page);
    auto* g = new QGridLayout(grpCustomer);
    edtCustName = field(grpCustomer, g, 0, 0, QStringLiteral("客户名称"), "edtCustName");
    edtCard = field(grpCustomer, g, 0, 1, QStringLiteral("会员卡号"), "edtCard");
    edtCustTel = field(grpCustomer, g, 0, 2, QStringLiteral("电  话"), "edtCustTel");
    edtCustAddress = field(grpCustomer, g, 0, 3, QStringLiteral("地  址"), "edtCustAddress");
    edtCustReceive = field(grpCustomer, g, 1, 0, QStringLiteral("当前应收款"), "edtCustReceive");
    edtCustPay = field(grpCustomer, g, 1, 1, QStringLiteral("当前应付款"), "edtCustPay");
    edtCredit = field(grpCustomer, g, 1, 2, QStringLiteral("信用额度"), "edtCredit");
    edtDiscount = field(grpCustomer, g, 1, 3, QStringLiteral("折扣率"), "edtDiscount");
    g->addWidget(new QLabel(QStringLiteral("拼音编码"), grpCustomer), 2, 0);
    edtCustPY = named(new SearchEdit(grpCustomer), "edtCustPY");
    g->addWidget(edtCustPY, 2, 1);
    cbxMember = named(new QCheckBox(QStringLiteral("会员客户"), grpCustomer), "cbxMember");
    cbxWholesale = named(new QCheckBox(QStringLiteral("批发客户"), grpCustomer), "cbxWholesale");
    g->addWidget(cbxMember, 2, 2);
    g->addWidget(cbxWholesale, 2, 3);
    auto* levels = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        cbxLevel[i] = new QCheckBox(QStringLiteral("会员%1").arg(i + 1), grpCustomer);
        cbxLevel[i]->setObjectName(QStringLiteral("cbxLevel%1").arg(i + 1));
        levels->addWidget(cbxLevel[i]);
        connect(cbxLevel[i], &QCheckBox::toggled, this, [this, i](bool on) { levelToggled(i, on); });
    }
    levels->addStretch();
    g->addLayout(levels, 3, 0, 1, 8);
    auto* buttons = new QHBoxLayout;
    btnUpgrade = button(grpCustomer, QStringLiteral("会员升级"), "btnUpgrade");
    btnCustAdd = button(grpCustomer, QStringLiteral("添加"), "btnCustAdd");
    btnCustModify = button(grpCustomer, QStringLiteral("修改"), "btnCustModify");
    btnCustDelete = button(grpCustomer, QStringLiteral("删除"), "btnCustDelete");
    btnCustReset = button(grpCustomer, QStringLiteral("清除"), "btnCustReset");
    for (QPushButton* b : {btnUpgrade, btnCustAdd, btnCustModify, btnCustDelete, btnCustReset})
        buttons->addWidget(b);
    buttons->addStretch();
    g->addLayout(buttons, 4, 0, 1, 8);

    dbgCustomer = named(new QueryList(page), "dbgCustomer");
    dbgCustomer->setColumns({
        {QStringLiteral("Name"), QStringLiteral("客户名称"), 160},
        {QStringLiteral("D_Code"), QStringLiteral("会员卡号"), 100},
        {QStringLiteral("Credit"), QStringLiteral("信用额度"), 70, ColFmt::Money},
        {QStringLiteral("Discount"), QStringLiteral("折扣率"), 60},
        {QStringLiteral("Pay"), QStringLiteral("应付"), 70, ColFmt::Money},
        {QStringLiteral("Receive"), QStringLiteral("应收"), 70, ColFmt::Money},
        {QStringLiteral("Address"), QStringLiteral("地址"), 160},
        {QStringLiteral("Tel"), QStringLiteral("电话"), 90},
        {QStringLiteral("PY_Code"), QStringLiteral("拼音编码"), 80},
    });
    edtCustPY->setList(dbgCustomer);
    dbgCustomer->setSearchField(edtCustPY);
    lblCustomerCount = named(new QLabel(page), "lblCustomerCount");

    auto* lay = new QVBoxLayout(page);
    lay->addWidget(grpCustomer);
    lay->addWidget(dbgCustomer, 1);
    lay->addWidget(lblCustomerCount);

    connect(edtCustName, &QLineEdit::textChanged, this, [this](const QString& name) {
        QString py, wb;
        GetPyAndWbCode(DM().db(), name, py, wb);
        edtCustPY->setText(py);
    });
    connect(edtCustPY, &SearchEdit::searchRequested, this, [this](const QString&) { QueryCustomers(); });
    connect(dbgCustomer, &QueryList::rowChosen, this, &TfrmBaseInfo::loadCustomer);
    connect(cbxMember, &QCheckBox::toggled, this, &TfrmBaseInfo::memberToggled);
    connect(cbxWholesale, &QCheckBox::toggled, this, &TfrmBaseInfo::wholesaleToggled);
    connect(btnUpgrade, &QPushButton::clicked, this, &TfrmBaseInfo::btnUpgradeClick);
    connect(btnCustAdd, &QPushButton::clicked, this, &TfrmBaseInfo::btnCustAddClick);
    connect(btnCustModify, &QPushButton::clicked, this, &TfrmBaseInfo::btnCustModifyClick);
    connect(btnCustDelete, &QPushButton::clicked, this, &TfrmBaseInfo::btnCustDeleteClick);
    connect(btnCustReset, &QPushButton::clicked, this, &TfrmBaseInfo::ClearCustomerFields);

    EnterChain* chain = InstallEnterChain({edtCustName, edtCard, edtCustTel, edtCustAddress}, this);
    chain->link(edtCustAddress, [this]() -> QWidget* { return edtCustReceive->isEnabled() ? edtCustReceive : edtCredit; });
    chain->add({edtCustReceive, edtCustPay, edtCredit, edtDiscount, btnCustAdd});
    return page;
}

bool TfrmBaseInfo::QueryCustomers()
{
    return dbgCustomer->setQuery(QStringLiteral(" select *  from Customer where ")
                                     + DM().dialect().ciLike(QStringLiteral("py_code"), QStringLiteral(":py")),
                                 {{QStringLiteral(":py"), edtCustPY->text() + QLatin1Char('%')}}, QStringLiteral("Name"));
}

void TfrmBaseInfo::ShowCustomerCount()
{
    const auto n = CustomerCount(DM().db());
    lblCustomerCount->setText(n ? QStringLiteral("客户合计：%1人").arg(*n) : QString());
}

void TfrmBaseInfo::memberToggled(bool on)
{
    if (m_settingBoxes)
        return;
    if (on && cbxWholesale->isChecked()) {
        Msg::info(QStringLiteral("不能同时为会员客户和批发客户!"));
        m_settingBoxes = true;
        cbxMember->setChecked(false);
        m_settingBoxes = false;
        return;
    }
    m_settingBoxes = true;
    for (QCheckBox* c : cbxLevel) {
        c->setVisible(on);
        if (!on)
            c->setChecked(false);
    }
    m_settingBoxes = false;
}

void TfrmBaseInfo::wholesaleToggled(bool on)
{
    if (m_settingBoxes)
        return;
    if (on && cbxMember->isChecked()) {
        Msg::info(QStringLiteral("不能同时为会员客户和批发客户!"));
        m_settingBoxes = true;
        cbxWholesale->setChecked(false);
        m_settingBoxes = false;
    }
}

void TfrmBaseInfo::levelToggled(int index, bool on)
{
    if (m_settingBoxes || !on)
        return;
    for (int i = 0; i < 4; ++i) {
        if (i != index && cbxLevel[i]->isChecked()) {
            Msg::info(QStringLiteral("不能同时为两种会员!"));
            m_settingBoxes = true;
            cbxLevel[index]->setChecked(false);
            m_settingBoxes = false;
            return;
        }
    }
}

void TfrmBaseInfo::ClearCustomerFields()
{
    for (QLineEdit* e : {edtCustName, edtCard, edtCustTel, edtCustAddress, static_cast<QLineEdit*>(edtCustPY)})
        e->clear();
    edtCustReceive->setText(QStringLiteral("0"));
    edtCustPay->setText(QStringLiteral("0"));
    edtCredit->setText(QStringLiteral("0"));
    edtDiscount->setText(QStringLiteral("100"));
    edtCustReceive->setEnabled(true);
    edtCustPay->setEnabled(true);
    m_settingBoxes = true;
    cbxMember->setChecked(false);
    cbxWholesale->setChecked(false);
    for (QCheckBox* c : cbxLevel) {
        c->setChecked(false);
        c->setVisible(false);
    }
    m_settingBoxes = false;
    btnCustAdd->setEnabled(true);
    btnCustModify->setEnabled(false);
    btnCustDelete->setEnabled(false);
    m_customerId = QVariant();
    edtCustPY->setFocus();
}

void TfrmBaseInfo::loadCustomer(int row, bool byEnter)
{
    if (row < 0) {
        btnCustAdd->setEnabled(true);
        edtCustName->setFocus();
        return;
    }
    const auto v = [this, row](const char* f) { return dbgCustomer->valueAt(row, QLatin1String(f)); };
    m_customerId = v("Customer_ID");
    edtCustName->setText(rtrim(v("Name").toString()));
    edtCustTel->setText(rtrim(v("Tel").toString()));
    edtCustAddress->setText(rtrim(v("Address").toString()));
    const auto money = [byEnter](const QVariant& x) { return byEnter ? shortest(x) : QString::number(x.toDouble(), 'f', 2); };
    edtCustReceive->setText(money(v("Receive")));
    edtCustPay->setText(money(v("Pay")));
    edtCredit->setText(shortest(v("Credit")));
    edtDiscount->setText(shortest(v("Discount")));
    edtCustPY->setText(rtrim(v("py_code").toString()));
    edtCard->setText(rtrim(v("d_code").toString()));
    const int type = v("type").toInt();
    const int level = v("type1").toInt();
    m_settingBoxes = true;
    cbxMember->setChecked(type == 1);
    cbxWholesale->setChecked(type == 2);
    for (int i = 0; i < 4; ++i) {
        cbxLevel[i]->setVisible(type == 1);
        cbxLevel[i]->setChecked(level == i + 1);
    }
    m_settingBoxes = false;
    btnCustModify->setEnabled(true);
    btnCustDelete->setEnabled(true);
    edtCustReceive->setEnabled(false);
    edtCustPay->setEnabled(false);
    edtCustName->setFocus();
}

namespace {

CustomerFields customerFields(const TfrmBaseInfo* f)
{
    CustomerFields c;
    c.Name = f->edtCustName->text();
    c.Card = f->edtCard->text();
    c.Tel = f->edtCustTel->text();
    c.Address = f->edtCustAddress->text();
    c.Receive = f->edtCustReceive->text();
    c.Pay = f->edtCustPay->text();
    c.Credit = f->edtCredit->text();
    c.Discount = f->edtDiscount->text();
    c.member = f->cbxMember->isChecked();
    c.wholesale = f->cbxWholesale->isChecked();
    for (int i = 0; i < 4; ++i)
        if (f->cbxLevel[i]->isChecked())
            c.level = i + 1;
    return c;
}

} // namespace

void TfrmBaseInfo::btnCustAddClick()
{
    const CustomerFields c = customerFields(this);
    const std::map<QString, QWidget*> fields = {{QStringLiteral("Name"), edtCustName},   {QStringLiteral("Receive"), edtCustReceive},
                                                {QStringLiteral("Pay"), edtCustPay},     {QStringLiteral("Credit"), edtCredit},
                                                {QStringLiteral("Discount"), edtDiscount}};
    if (const auto p = CheckCustomer(DM().db(), c, QVariant())) {
        showProblem(*p, fields);
        return;
    }
    if (CustomerAdd(DM().db(), c) != DataResult::Ok) {
        DM().reportError();
        return;
    }
    ClearCustomerFields();
    QueryCustomers();
    ShowCustomerCount();
}

void TfrmBaseInfo::btnCustModifyClick()
{
    if (!m_customerId.isValid())
        return;
    const CustomerFields c = customerFields(this);
    const std::map<QString, QWidget*> fields = {{QStringLiteral("Name"), edtCustName},   {QStringLiteral("Receive"), edtCustReceive},
                                                {QStringLiteral("Pay"), edtCustPay},     {QStringLiteral("Credit"), edtCredit},
                                                {QStringLiteral("Discount"), edtDiscount}};
    const QVariant id = m_customerId;
    if (const auto p = CheckCustomer(DM().db(), c, id)) {
        showProblem(*p, fields);
        return;
    }
    if (CustomerModify(DM().db(), id, c) != DataResult::Ok) {
        DM().reportError();
        return;
    }
    ClearCustomerFields();
    QueryCustomers();
    dbgCustomer->locate(QStringLiteral("Customer_ID"), id);
    ShowCustomerCount();
}

void TfrmBaseInfo::btnCustDeleteClick()
{
    if (!m_customerId.isValid())
        return;
    const QVariant id = m_customerId;
    if (!askAndDelete(QStringLiteral("是否真的删除该客户信息？"), [&id]() { return CustomerDelete(DM().db(), id); }))
        return;
    ClearCustomerFields();
    QueryCustomers();
    ShowCustomerCount();
}

void TfrmBaseInfo::btnUpgradeClick()
{
    masterdata::showRegisteredScreen(QStringLiteral("Tfrm_hyUpdate"));
}

// --- types and sub-types -----------------------------------------------------------------

QWidget* TfrmBaseInfo::buildTypePage()
{
    auto* page = new QWidget(this);
    pageType = new LookupListPage(kTypeSpec, page);
    pageType1 = new LookupListPage(kType1Spec, page);
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(pageType, 1);
    lay->addWidget(pageType1, 1);

    pageType1->setListQuery(QStringLiteral("select * from DrugType1"));
    connect(pageType, &LookupListPage::rowChosen, this, [this](int row) {
        if (row < 0)
            return;
        m_typeId = pageType->list->valueAt(row, QStringLiteral("Type_ID"));
        pageType1->edtName->clear();
        pageType1->resetButtons();
        QuerySubTypes();
    });
    connect(pageType, &LookupListPage::changed, this, [this]() {
        // A deleted type takes the sub-type view with it.
        if (m_typeId.isValid() && !pageType->list->locate(QStringLiteral("Type_ID"), m_typeId)) {
            m_typeId = QVariant();
            pageType1->setListQuery(QStringLiteral("select * from DrugType1"));
            pageType1->reload();
        }
    });
    pageType->setDeleteCheck([](const QVariant& key, const QString&) -> QString {
        const auto has = TypeHasSubTypes(DM().db(), key);
        if (!has)
            return QString::fromUtf8(DbErrorText);
        return *has ? QString::fromUtf8(InUseText) : QString();
    });
    pageType1->setAddCheck([this](QVariant& parent) {
        if (!m_typeId.isValid() || rtrim(pageType->edtName->text()).isEmpty()) {
            Msg::info(QStringLiteral("请选择药品种类!"));
            return false;
        }
        parent = m_typeId;
        return true;
    });
    return page;
}

bool TfrmBaseInfo::QuerySubTypes()
{
    pageType1->setListQuery(QStringLiteral("select DT1.Type_ID,DT1.Parent,DT1.Name from DrugType DT,DrugType1 DT1  "
                                           "where DT.Type_ID=DT1.Parent and DT.Type_ID=:Type_ID"),
                            {{QStringLiteral(":Type_ID"), m_typeId}}, QStringLiteral("DT1.Type_ID"));
    return pageType1->reload();
}

// --- storage places ----------------------------------------------------------------------

QWidget* TfrmBaseInfo::buildPlacePage()
{
    auto* page = new QWidget(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("名称"), page), 0, 0);
    edtPlaceName = named(new QLineEdit(page), "edtPlaceName");
    top->addWidget(edtPlaceName, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("类型"), page), 0, 2);
    cbbCType = named(new QComboBox(page), "cbbCType");
    cbbCType->addItems({QStringLiteral("冷库"), QStringLiteral("阴凉库"), QStringLiteral("常温库")});
    cbbCType->setCurrentIndex(-1);
    top->addWidget(cbbCType, 0, 3);
    lblTemperature = named(new QLabel(page), "lblTemperature");
    top->addWidget(lblTemperature, 0, 4);
    rbStore = named(new QRadioButton(QStringLiteral("仓库"), page), "rbStore");
    rbCounter = named(new QRadioButton(QStringLiteral("货柜"), page), "rbCounter");
    auto* kinds = new QButtonGroup(page);
    kinds->addButton(rbStore);
    kinds->addButton(rbCounter);
    top->addWidget(rbStore, 1, 0);
    top->addWidget(rbCounter, 1, 1);
    btnPlaceAdd = button(page, QStringLiteral("添加"), "btnPlaceAdd");
    btnPlaceModify = button(page, QStringLiteral("修改"), "btnPlaceModify");
    btnPlaceDelete = button(page, QStringLiteral("删除"), "btnPlaceDelete");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnPlaceAdd, btnPlaceModify, btnPlaceDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    dbgPlace = named(new QueryList(page), "dbgPlace");
    dbgPlace->setColumns({{QStringLiteral("Name"), QStringLiteral("名称"), 180}, {QStringLiteral("CType"), QStringLiteral("类型"), 100}});
    auto* lay = new QVBoxLayout(page);
    lay->addLayout(top);
    lay->addLayout(buttons);
    lay->addWidget(dbgPlace, 1);

    connect(cbbCType, &QComboBox::currentTextChanged, this, [this](const QString& t) { lblTemperature->setText(PlaceTemperature(t)); });
    connect(rbStore, &QRadioButton::clicked, this, [this]() { QueryPlaces(); });
    connect(rbCounter, &QRadioButton::clicked, this, [this]() { QueryPlaces(); });
    connect(dbgPlace, &QueryList::rowChosen, this, [this](int row, bool) { choosePlace(row); });
    connect(btnPlaceAdd, &QPushButton::clicked, this, &TfrmBaseInfo::btnPlaceAddClick);
    connect(btnPlaceModify, &QPushButton::clicked, this, &TfrmBaseInfo::btnPlaceModifyClick);
    connect(btnPlaceDelete, &QPushButton::clicked, this, &TfrmBaseInfo::btnPlaceDeleteClick);
    resetPlaceButtons();
    return page;
}

bool TfrmBaseInfo::QueryPlaces()
{
    if (!m_placeKinds)
        return dbgPlace->setQuery(QStringLiteral("select * from Cabinet"), {}, QStringLiteral("Cabinet_ID"));
    return dbgPlace->setQuery(QStringLiteral("select * from Cabinet where isCabinet=:k"),
                              {{QStringLiteral(":k"), rbCounter->isChecked() ? 0 : 1}}, QStringLiteral("Cabinet_ID"));
}

void TfrmBaseInfo::resetPlaceButtons()
{
    m_placeId = QVariant();
    btnPlaceAdd->setEnabled(true);
    btnPlaceModify->setEnabled(false);
    btnPlaceDelete->setEnabled(false);
}

void TfrmBaseInfo::choosePlace(int row)
{
    if (row < 0) {
        m_placeId = QVariant();
        btnPlaceAdd->setEnabled(true);
        edtPlaceName->setFocus();
        return;
    }
    m_placeId = dbgPlace->valueAt(row, QStringLiteral("Cabinet_ID"));
    edtPlaceName->setText(rtrim(dbgPlace->valueAt(row, QStringLiteral("Name")).toString()));
    const QString ctype = rtrim(dbgPlace->valueAt(row, QStringLiteral("CType")).toString());
    cbbCType->setCurrentIndex(cbbCType->findText(ctype));
    lblTemperature->setText(PlaceTemperature(ctype));
    if (m_placeKinds) {
        if (dbgPlace->valueAt(row, QStringLiteral("isCabinet")).toInt() == 1)
            rbStore->setChecked(true);
        else
            rbCounter->setChecked(true);
    }
    btnPlaceModify->setEnabled(true);
    btnPlaceDelete->setEnabled(true);
}

void TfrmBaseInfo::btnPlaceAddClick()
{
    if (rtrim(edtPlaceName->text()).isEmpty()) {
        Msg::info(QStringLiteral("请填写名称!"));
        edtPlaceName->setFocus();
        return;
    }
    const int kind = (m_placeKinds && rbCounter->isChecked()) ? 0 : 1;
    switch (PlaceAdd(DM().db(), edtPlaceName->text(), cbbCType->currentText(), kind)) {
    case DataResult::Ok:
        edtPlaceName->clear();
        cbbCType->setCurrentIndex(-1);
        // The place chosen before the add is no longer the one in the field.
        resetPlaceButtons();
        QueryPlaces();
        return;
    case DataResult::Duplicate:
        Msg::info(QStringLiteral("该货柜已经存在,请检查!!"));
        return;
    default:
        DM().reportError();
        return;
    }
}

void TfrmBaseInfo::btnPlaceModifyClick()
{
    if (!m_placeId.isValid())
        return;
    if (rtrim(edtPlaceName->text()).isEmpty()) {
        Msg::info(QStringLiteral("请填写名称!"));
        edtPlaceName->setFocus();
        return;
    }
    const QVariant id = m_placeId;
    const std::optional<int> kind = m_placeKinds ? std::optional<int>(rbCounter->isChecked() ? 0 : 1) : std::nullopt;
    switch (PlaceRename(DM().db(), id, edtPlaceName->text(), cbbCType->currentText(), kind)) {
    case DataResult::Ok:
        edtPlaceName->clear();
        resetPlaceButtons();
        QueryPlaces();
        dbgPlace->locate(QStringLiteral("Cabinet_ID"), id);
        return;
    case DataResult::Duplicate:
        Msg::info(QStringLiteral("该货柜已经存在,请检查!!"));
        return;
    default:
        Msg::info(QStringLiteral("错误,请检查!!"));
        return;
    }
}

void TfrmBaseInfo::btnPlaceDeleteClick()
{
    if (!m_placeId.isValid())
        return;
    if (!Msg::askOkCancel(QStringLiteral("是否真的删除该货柜？")))
        return;
    switch (PlaceDelete(DM().db(), m_placeId)) {
    case DataResult::Ok:
        edtPlaceName->clear();
        resetPlaceButtons();
        QueryPlaces();
        return;
    case DataResult::InUse:
        Msg::info(QString::fromUtf8(InUseText));
        return;
    default:
        Msg::info(QStringLiteral("删除错误！"));
        return;
    }
}

// --- the screen --------------------------------------------------------------------------

void TfrmBaseInfo::formShow()
{
    masterdata::enableForScreen(BitBtn2, QStringLiteral("Tfrm_SupplyerCheck"));
    masterdata::enableForScreen(btnUpgrade, QStringLiteral("Tfrm_hyUpdate"));
    const bool merrisk = ReadDrugIni(QStringLiteral("UserLocation"), QStringLiteral("Location")) == QStringLiteral("Merrisk");
    lblSLSaleMode->setText(merrisk ? QStringLiteral("经营范围") : QStringLiteral("经营方式"));
    btnPrint->setVisible(merrisk);

    m_placeKinds = ReadDrugIni(QStringLiteral("Config"), QStringLiteral("Cabinet")) == QStringLiteral("1");
    rbStore->setVisible(m_placeKinds);
    rbCounter->setVisible(m_placeKinds);
    if (m_placeKinds) {
        rbStore->setChecked(true);
    } else {
        rbStore->setAutoExclusive(false);
        rbStore->setChecked(false);
        rbCounter->setChecked(false);
        rbStore->setAutoExclusive(true);
    }

    PageControl1->blockSignals(true);
    PageControl1->setCurrentIndex(0);
    PageControl1->blockSignals(false);
    if (!QuerySuppliers() || !dbgCustomer->setQuery(QStringLiteral("select * from Customer")) || !QueryManufacturers())
        return;
    for (LookupListPage* p : {pageUnit, pageMedicament, pageKind, pageType, pageType1}) {
        p->resetButtons();
        p->edtName->clear();
    }
    m_typeId = QVariant();
    pageType1->setListQuery(QStringLiteral("select * from DrugType1"));
    if (!pageUnit->reload() || !pageMedicament->reload() || !pageKind->reload() || !pageType->reload() || !pageType1->reload()
        || !QueryPlaces())
        return;
    ShowCustomerCount();
    ClearSupplierFields();
    ClearManufacturerFields();
    ClearCustomerFields();
    resetPlaceButtons();
    edtPlaceName->clear();
    applyLock();
    edtPY->setFocus();
}

void TfrmBaseInfo::LockEditing()
{
    m_locked = true;
    applyLock();
}

void TfrmBaseInfo::applyLock()
{
    if (!m_locked)
        return;
    for (QPushButton* b : {bbtAdd, bbtModify, bbtDelete, bbtReset, BitBtn2, Btn_P_Add, Btn_P_Modi, Btn_P_Del, BitBtn1})
        b->hide();
    for (LookupListPage* p : {pageType, pageType1, pageKind, pageUnit, pageMedicament})
        p->setEditingLocked(true);
}
