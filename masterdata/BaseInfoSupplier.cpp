/*
 * Builds the supplier register page over SupplyerInfo and moves supplier data between its widgets,
 * its list and the SupplierFields record that the data functions take. The RegisterPage binds most
 * text fields by column. loadSupplier fills the rest from the chosen row, and supplierFields reads
 * the form back through the SupplierTexts table for CheckSupplier and for the add, modify and
 * delete writers. The licence image paths are kept as dynamic properties on the list between
 * loading and writing, and ClearSupplierFields empties them together with the form.
 */
#include "BaseInfo.h"
#include "BaseInfoParts.h"

#include "BaseInfoData.h"
#include "SupplierCard.h"

#include "MasterdataUtil.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Money.h"
#include "app/shell/ScreenRegistry.h"
#include "app/ui/EnterChain.h"
#include "app/ui/Named.h"
#include "app/ui/RegisterPage.h"
#include "app/ui/UiHelpers.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

using namespace masterdata::baseinfo;
using masterdata::rtrim;

// --- suppliers ---------------------------------------------------------------------------

namespace {

// The text fields of a supplier by column.
const std::pair<const char*, QString SupplierFields::*> SupplierTexts[] = {
    {"Name", &SupplierFields::Name},
    {"Receive", &SupplierFields::Receive},
    {"Pay", &SupplierFields::Pay},
    {"C_Man", &SupplierFields::C_Man},
    {"tel", &SupplierFields::tel},
    {"zip_code", &SupplierFields::zip_code},
    {"address", &SupplierFields::address},
    {"C_ManID", &SupplierFields::C_ManID},
    {"C_ManMemo", &SupplierFields::C_ManMemo},
    {"L_No", &SupplierFields::L_No},
    {"L_RegisterAdd", &SupplierFields::L_RegisterAdd},
    {"L_BusiAdd", &SupplierFields::L_BusiAdd},
    {"L_Manager", &SupplierFields::L_Manager},
    {"L_Busiscope", &SupplierFields::L_Busiscope},
    {"L_ValidTime", &SupplierFields::L_ValidTime},
    {"L_DepartMent", &SupplierFields::L_DepartMent},
    {"Mg", &SupplierFields::Mg},
    {"SL_No", &SupplierFields::SL_No},
    {"SL_SaleMode", &SupplierFields::SL_SaleMode},
    {"SL_ValidTime", &SupplierFields::SL_ValidTime},
    {"SL_Department", &SupplierFields::SL_Department},
    {"FR_Book", &SupplierFields::FR_Book},
    {"FR_BookVTime", &SupplierFields::FR_BookVTime},
    {"Educate", &SupplierFields::Educate},
};

// 有 (index 0) stands for a held certificate.
QComboBox* haveBox(const char* name)
{
    auto* c = named(new QComboBox, name);
    c->addItems({QStringLiteral("有"), QStringLiteral("无")});
    return c;
}

} // namespace

QWidget* TfrmBaseInfo::buildSupplierPage()
{
    const auto edit = [](const char* name) { return named(new QLineEdit, name); };
    edtName = edit("edtName");
    edtReceive = edit("edtReceive");
    edtPay = edit("edtPay");
    // The name as long as a supplier's real one; the balances as wide as a balance, no wider.
    Ui::fitChars(edtName, Ui::SupplierChars);
    for (QLineEdit* e : {edtReceive, edtPay})
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("-99999999.00")) + 16);
    edtPY = named(new SearchEdit, "edtPY");
    edtCMan = edit("edtCMan");
    edtTel = edit("edtTel");
    edtZip = edit("edtZip");
    edtAddress = edit("edtAddress");
    cbbShangGang = haveBox("cbbShangGang");
    cbbWeiTuo = haveBox("cbbWeiTuo");
    edtCManID = edit("edtCManID");
    edtCManMemo = edit("edtCManMemo");
    edtFRBook = edit("edtFRBook");
    edtFRBookVTime = edit("edtFRBookVTime");
    edtEducate = edit("edtEducate");
    edtLNo = edit("edtLNo");
    edtLRegisterAdd = edit("edtLRegisterAdd");
    edtLBusiAdd = edit("edtLBusiAdd");
    edtLManager = edit("edtLManager");
    edtLBusiscope = edit("edtLBusiscope");
    edtLValidTime = edit("edtLValidTime");
    edtLDepartment = edit("edtLDepartment");
    edtMg = edit("edtMg");
    edtSLNo = edit("edtSLNo");
    edtSLSaleMode = edit("edtSLSaleMode");
    edtSLValidTime = edit("edtSLValidTime");
    edtSLDepartment = edit("edtSLDepartment");

    RegisterSpec spec;
    spec.table = {QStringLiteral("SupplyerInfo"), QStringLiteral("Supplyer_ID")};
    QString group;
    // Enter walks the chained fields to 添加; the search field, the legal person's letter and
    // the licence's head are off that path.
    const auto f = [&group](const char* column, const char* label, QWidget* w, bool chained = true, const QVariant& def = QVariant()) {
        // group is captured by reference, so each field takes the group assigned last before its f
        // call. Each group assignment below must stay ahead of its fields.
        return textField(column, label, w, group, chained, def);
    };
    group = QStringLiteral("基本信息：");
    // Receive and Pay have 0.00 as their default.
    spec.fields = {f("Name", "供 应 商", edtName), f("Receive", "当前应收", edtReceive, true, QStringLiteral("0.00")),
                   f("Pay", "当前应付", edtPay, true, QStringLiteral("0.00")), f("py_code", "拼音编码", edtPY, false)};
    group = QStringLiteral("商务代表信息");
    // Both certificate boxes have index 0, 有, as their default.
    spec.fields.insert(spec.fields.end(), {f("C_Man", "代 表 人", edtCMan), f("tel", "电    话", edtTel), f("zip_code", "邮    编", edtZip),
                                           f("address", "地    址", edtAddress), f("C_ManShangGang", "上 岗 证", cbbShangGang, true, 0),
                                           f("C_ManWeiTuo", "委托授权书", cbbWeiTuo, true, 0), f("C_ManID", "身 份 证", edtCManID),
                                           f("C_ManMemo", "备    注", edtCManMemo)});
    group = QStringLiteral("法人信息");
    spec.fields.insert(spec.fields.end(), {f("FR_Book", "委托证书", edtFRBook, false), f("FR_BookVTime", "有 效 期", edtFRBookVTime, false),
                                           f("Educate", "学    历", edtEducate, false)});
    group = QStringLiteral("营业执照");
    spec.fields.insert(spec.fields.end(), {f("L_No", "注 册 号", edtLNo), f("L_RegisterAdd", "注册地址", edtLRegisterAdd),
                                           f("L_BusiAdd", "经营地址", edtLBusiAdd), f("L_Manager", "法    人", edtLManager),
                                           f("L_Busiscope", "经营范围", edtLBusiscope), f("L_ValidTime", "有效期至", edtLValidTime),
                                           f("L_DepartMent", "发证机关", edtLDepartment), f("Mg", "负 责 人", edtMg, false)});
    group = QStringLiteral("药品生产(经营)许可证");
    spec.fields.insert(spec.fields.end(), {f("SL_No", "证    号", edtSLNo), f("SL_SaleMode", "经营方式", edtSLSaleMode),
                                           f("SL_ValidTime", "有效期至", edtSLValidTime), f("SL_Department", "发证机关", edtSLDepartment)});
    spec.fieldsPerRow = 4;
    spec.listColumns = {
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
    };
    spec.texts.deleteQuestion = QStringLiteral("是否真的删除该供应商信息？");
    // Only a failed add is given the database error text, and it is shown as an error.
    spec.texts.addFailed = RegisterMessage{QString::fromUtf8(DbErrorText), QStringLiteral("提示"), Msg::Kind::Error};
    spec.captions.reset = QStringLiteral("清除");
    // The print action ignores the list it is handed and prints the card of the list's current row
    // through btnPrintClick.
    spec.report = [this](const QueryList&) { btnPrintClick(); };
    supplierPage = new RegisterPage(spec, this);
    bbtAdd = named(supplierPage->btnAdd, "bbtAdd");
    bbtModify = named(supplierPage->btnModify, "bbtModify");
    bbtDelete = named(supplierPage->btnDelete, "bbtDelete");
    bbtReset = named(supplierPage->btnReset, "bbtReset");
    btnPrint = named(supplierPage->btnPrint, "btnPrint");
    BitBtn2 = button(supplierPage, QStringLiteral("首营企业签字"), "BitBtn2");
    supplierPage->addButton(BitBtn2, btnPrint);
    lblSLSaleMode = supplierPage->label(QStringLiteral("SL_SaleMode"));
    dbgSupplier = named(supplierPage->list, "dbgSupplier");
    supplierPage->enterChain()->stop(edtLBusiscope);
    supplierPage->enterChain()->stop(edtMg);

    listByCode(supplierPage, QStringLiteral("SupplyerInfo"), edtPY, QStringLiteral("Name"));
    modifyNeedsChosenRow(supplierPage);
    supplierPage->setCheck([this](RegisterPage::Action, FormBinder::Values& v, const QVariant&) -> std::optional<FormBinder::Problem> {
        // CheckSupplier works on the same SupplierFields conversion the writers use, so a check
        // and its write read the form the same way.
        if (const auto p = CheckSupplier(supplierFields(v)))
            return shownProblem(*p);
        return std::nullopt;
    });
    // For each action, the form is converted with supplierFields and the record goes to
    // SupplierAdd, SupplierModify or SupplierDelete.
    writeThrough<SupplierFields>(
        supplierPage, [this](const FormBinder::Values& v) { return supplierFields(v); }, SupplierAdd, SupplierModify, SupplierDelete);
    // After every action, not only an add, the form is cleared, the balances are re-enabled and
    // the image paths are dropped.
    supplierPage->setAfterWrite([this](RegisterPage::Action, const QVariant&) { ClearSupplierFields(); });
    connect(supplierPage, &RegisterPage::rowChosen, this, &TfrmBaseInfo::loadSupplier);
    // Typing a name rewrites the pinyin code, replacing anything entered in that field by hand.
    connect(edtName, &QLineEdit::textChanged, this, [this](const QString& name) { edtPY->setText(pinyinOf(name)); });
    connect(bbtReset, &QPushButton::clicked, this, &TfrmBaseInfo::ClearSupplierFields);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmBaseInfo::BitBtn2Click);
    return supplierPage;
}

bool TfrmBaseInfo::QuerySuppliers()
{
    return supplierPage->reload();
}

void TfrmBaseInfo::ClearSupplierFields()
{
    supplierPage->resetForm();
    // Re-enabled because loadSupplier disables both balances for a loaded supplier.
    edtReceive->setEnabled(true);
    edtPay->setEnabled(true);
    // With the paths emptied, an add after a clear carries no images from the supplier shown
    // before.
    dbgSupplier->setProperty("L_Image", QString());
    dbgSupplier->setProperty("SL_Image", QString());
    edtPY->setFocus();
}

// The page loaded the texts; balances, boxes, the letter's date and the licence images
// follow the row here.
void TfrmBaseInfo::loadSupplier(int row)
{
    // A negative row means no row, and the form is left as it is.
    if (row < 0)
        return;
    const auto v = [this, row](const char* f) { return dbgSupplier->valueAt(row, QLatin1String(f)); };
    edtReceive->setText(Money::text(v("Receive").toDouble()));
    edtPay->setText(Money::text(v("Pay").toDouble()));
    // A stored 1 selects index 0 (有). Any other value, null included since it converts to 0,
    // selects 无.
    cbbShangGang->setCurrentIndex(v("C_ManShangGang").toInt() == 1 ? 0 : 1);
    cbbWeiTuo->setCurrentIndex(v("C_ManWeiTuo").toInt() == 1 ? 0 : 1);
    const QDateTime vt = DbValue::toDateTime(v("FR_BookVTime"));
    // An invalid date leaves the field as the page loaded it.
    if (vt.isValid())
        edtFRBookVTime->setText(vt.toString(QStringLiteral("yyyy-MM-dd")));
    // The image paths are stored trimmed on the list until supplierFields reads them back.
    dbgSupplier->setProperty("L_Image", rtrim(v("L_Image").toString()));
    dbgSupplier->setProperty("SL_Image", rtrim(v("SL_Image").toString()));
    // A loaded supplier's balances are shown but cannot be edited until ClearSupplierFields runs.
    edtReceive->setEnabled(false);
    edtPay->setEnabled(false);
    edtName->setFocus();
}

SupplierFields TfrmBaseInfo::supplierFields(const FormBinder::Values& v) const
{
    SupplierFields s;
    // Each column in SupplierTexts is copied as text into its SupplierFields member through the
    // member pointer.
    for (const auto& [column, member] : SupplierTexts)
        s.*member = v.value(QLatin1String(column)).toString();
    // Index 0, 有, becomes true. This matches loadSupplier, which maps a stored 1 to index 0.
    s.C_ManShangGang = v.value(QStringLiteral("C_ManShangGang")).toInt() == 0;
    s.C_ManWeiTuo = v.value(QStringLiteral("C_ManWeiTuo")).toInt() == 0;
    // The images come from the list's properties, not the form: they are empty after a clear and
    // hold the trimmed stored paths after a row is loaded.
    s.L_Image = dbgSupplier->property("L_Image").toString();
    s.SL_Image = dbgSupplier->property("SL_Image").toString();
    return s;
}

QVariant TfrmBaseInfo::currentSupplier() const
{
    return supplierPage->chosenKey();
}

void TfrmBaseInfo::BitBtn2Click()
{
    // The first-time supplier approval form takes the current supplier and shows modeless.
    const QVariant id = currentSupplier();
    // With no chosen supplier the hook gets 0 instead of an invalid value. The hook is called
    // before the screen is shown.
    ScreenRegistry::instance().callHook(QStringLiteral("SupplyerCheckSetSupplier"), id.isValid() ? id : QVariant(0));
    masterdata::showRegisteredScreen(QStringLiteral("Tfrm_SupplyerCheck"));
}

void TfrmBaseInfo::btnPrintClick()
{
    // Prints from the list's current row, not the page's chosen key. When there is no current row,
    // nothing is printed.
    const int row = dbgSupplier->currentRowIndex();
    if (row < 0)
        return;
    PreviewSupplierCard(dbgSupplier->valueAt(row, QStringLiteral("Supplyer_ID")),
                        rtrim(dbgSupplier->valueAt(row, QStringLiteral("Name")).toString()), this);
}
