/*
 * Builds a two-tab screen. The first tab records adverse drug reactions: a DrugPicker's search box
 * and list sit inside the report page, and taking a drug fills read-only drug fields through
 * drugTaken; the writer stores the drug's id with the typed details on any action but Delete and
 * removes the chosen report on Delete. The second tab keeps accident records with add, modify and
 * delete. Each tab is a RegisterPage wired with a list source, a check, a writer and an
 * after-write reset, and formShow runs both resets.
 */
#include "KickBackDrug.h"

#include "QualityQryRpt27.h"
#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/EnterChain.h"
#include "app/ui/QueryList.h"
#include "app/ui/RegisterPage.h"
#include "app/ui/SearchEdit.h"
#include "app/ui/UiHelpers.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString AdverseCaption = QStringLiteral("药品不良反应记录");
// Shown by the adverse page for both a failed write and a failed list.
const QString AdverseDbText = QStringLiteral("数据库连接错误,可能您使用的是旧版的数据库,请升级后再尝试!");
const QString BadAgeText = QStringLiteral("年龄输入有误，请检查！");
const QString NoDrugText = QStringLiteral("请先在药品字典中选择药品!");
const QString DeleteQuestion = QStringLiteral("真的要删除选中的这条记录吗?");
const QString AccidentCaption = QStringLiteral("事故处理");
const QString AccidentDbText = QStringLiteral("数据库连接出错");
const QString NoNameText = QStringLiteral("事故名称不能为空");

const QString UserGroup = QStringLiteral("用户信息");
const QString DrugGroup = QStringLiteral("用药信息");
const QString OtherGroup = QStringLiteral("其他情况");

// For the drug fields, which only drugTaken fills; being read-only, the typed report cannot change
// what the chosen drug shows.
QLineEdit* readOnlyEdit()
{
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    return e;
}

// An editable field whose value the writer reads from the form values, placed in the given group.
RegisterField text(const QString& column, const QString& label, QWidget* w, const QString& group = QString())
{
    return {column, label, FieldKind::Text, {}, {}, {}, w, true, group};
}

// Like text, but with the flag false and always in 用药信息; used for the picker's search box and the
// four fields filled from the taken drug.
RegisterField shown(const QString& column, const QString& label, QWidget* w)
{
    return {column, label, FieldKind::Text, {}, {}, {}, w, false, DrugGroup};
}

// Reads one form value as text; the names passed must match the columns in the page's fields.
QString str(const FormBinder::Values& v, const char* column)
{
    return v.value(QString::fromLatin1(column)).toString();
}

} // namespace

// Returns the one screen, built on first call and again after the previous one was destroyed.
Tfrm_KickBackDrug* frm_KickBackDrug()
{
    static QPointer<Tfrm_KickBackDrug> f;
    if (!f)
        f = new Tfrm_KickBackDrug;
    return f;
}

Tfrm_KickBackDrug::Tfrm_KickBackDrug(QWidget* parent)
    : ScreenBase(parent)
{
    setWindowTitle(QStringLiteral("药品不良情况反应表"));
    PageControl1 = new QTabWidget(this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(PageControl1);

    // ---- adverse reactions
    edt_Name = new QLineEdit;
    CB_Sex = new QComboBox;
    // The sex box is editable, so any typed text is accepted and stored as its current text.
    CB_Sex->setEditable(true);
    CB_Sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    edt_Age = new QLineEdit;
    edt_Address = new QLineEdit;
    edt_Tel = new QLineEdit;
    // The picker itself stays hidden; its search box (the 药品编码 field) and its list (moved under
    // the reports) are shown, while it keeps the search and the taking of a drug.
    drugs = new DrugPicker(this);
    drugs->hide();
    edt_PYcode = drugs->search;
    edt_DrugName = readOnlyEdit();
    edt_DrugSpec = readOnlyEdit();
    edt_Manufacturer = readOnlyEdit();
    edt_PassNo = readOnlyEdit();
    // What the chosen drug's name, maker and approval number need to show whole.
    Ui::fitChars(edt_DrugName, Ui::NameChars);
    Ui::fitText(edt_DrugSpec, Ui::specSample());
    Ui::fitText(edt_PassNo, Ui::approvalNumberSample());
    Ui::fitChars(edt_Manufacturer, Ui::MakerChars);
    edt_ProductNo = new QLineEdit;
    edt_Vtime = new QLineEdit;
    edt_BuyTime = new QLineEdit;
    edt_TakeTime = new QLineEdit;
    edt_TakeM = new QLineEdit;
    edt_OtherDrg = new QLineEdit;
    edt_OtherTakeM = new QLineEdit;
    edt_FindTime = new QLineEdit;
    edt_Symptom = new QLineEdit;
    edt_Result = new QLineEdit;

    RegisterSpec a;
    a.table = {QStringLiteral("KickBackDrug"), QStringLiteral("AutoIndex")};
    a.fields = {text(QStringLiteral("Name"), QStringLiteral("用户姓名"), edt_Name, UserGroup),
                text(QStringLiteral("Sex"), QStringLiteral("性    别"), CB_Sex, UserGroup),
                // Parsed by the screen's check for its own message.
                text(QStringLiteral("Age"), QStringLiteral("年    龄"), edt_Age, UserGroup),
                text(QStringLiteral("Address"), QStringLiteral("家庭住址"), edt_Address, UserGroup),
                text(QStringLiteral("Tel"), QStringLiteral("电    话"), edt_Tel, UserGroup),
                shown(QStringLiteral("PYcode"), QStringLiteral("药品编码"), edt_PYcode),
                shown(QStringLiteral("DrugName"), QStringLiteral("药品名称"), edt_DrugName),
                shown(QStringLiteral("DrugSpec"), QStringLiteral("规    格"), edt_DrugSpec),
                shown(QStringLiteral("PassNo"), QStringLiteral("批准文号"), edt_PassNo),
                text(QStringLiteral("ProductNo"), QStringLiteral("生产批号"), edt_ProductNo, DrugGroup),
                // Below the drug's name: the two longest texts share a column, so that the
                // page fits a 1024-pixel screen.
                shown(QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), edt_Manufacturer),
                text(QStringLiteral("Vtime"), QStringLiteral("有 效 期"), edt_Vtime, DrugGroup),
                text(QStringLiteral("BuyTime"), QStringLiteral("购买时间"), edt_BuyTime, DrugGroup),
                text(QStringLiteral("TakeTime"), QStringLiteral("服用时间"), edt_TakeTime, DrugGroup),
                text(QStringLiteral("TakeM"), QStringLiteral("服用方法"), edt_TakeM, DrugGroup),
                text(QStringLiteral("OtherDrg"), QStringLiteral("服用其他\n药品名称"), edt_OtherDrg, OtherGroup),
                text(QStringLiteral("OtherTakeM"), QStringLiteral("用法与用量"), edt_OtherTakeM, OtherGroup),
                text(QStringLiteral("FindTime"), QStringLiteral("发现时间"), edt_FindTime, OtherGroup),
                text(QStringLiteral("Symptom"), QStringLiteral("自述症状"), edt_Symptom, OtherGroup),
                text(QStringLiteral("Result"), QStringLiteral("处理方法"), edt_Result, OtherGroup)};
    a.fieldsPerRow = 5;
    // The drug group uses four fields per row against five elsewhere.
    a.groupFieldsPerRow = {{DrugGroup, 4}};
    a.listColumns = {{QStringLiteral("Name"), QStringLiteral("用户名字"), 70},     {QStringLiteral("Sex"), QStringLiteral("性别"), 40},
                     {QStringLiteral("Age"), QStringLiteral("年龄"), 40},          {QStringLiteral("Address"), QStringLiteral("地址"), 120},
                     {QStringLiteral("Tel"), QStringLiteral("电话"), 90},          {QStringLiteral("DrugName"), QStringLiteral("药品名称"), 120},
                     {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 80},     {QStringLiteral("PassNo"), QStringLiteral("批准文号"), 100},
                     {QStringLiteral("manufacturer"), QStringLiteral("生产厂商"), 120}, {QStringLiteral("ProductNo"), QStringLiteral("批号"), 80},
                     {QStringLiteral("Vtime"), QStringLiteral("有效期"), 70},      {QStringLiteral("BuyTime"), QStringLiteral("购买时间"), 80},
                     {QStringLiteral("TakeTime"), QStringLiteral("服用时间"), 80}, {QStringLiteral("TakeM"), QStringLiteral("服用方法"), 80},
                     {QStringLiteral("OtherDrg"), QStringLiteral("其他药品"), 100}, {QStringLiteral("OtherTakeM"), QStringLiteral("用法用量"), 80},
                     {QStringLiteral("FindTime"), QStringLiteral("发现时间"), 80}, {QStringLiteral("Symptom"), QStringLiteral("症状"), 120},
                     {QStringLiteral("Result"), QStringLiteral("处理方法"), 120}};
    a.captions.modify = QString();
    a.loadChosenRow = false; // a report is never modified: choosing it only enables 删除
    a.texts.deleteQuestion = DeleteQuestion;
    a.texts.writeFailed = {AdverseDbText};
    a.texts.listFailed = {AdverseDbText};
    a.reportDef = AdverseSheetDef;
    adverse = new RegisterPage(a, this);
    Btn_Add = adverse->btnAdd;
    Btn_Del = adverse->btnDelete;
    btn_Print = adverse->btnPrint;
    DBGrid2 = adverse->list;
    wwDBGrid1 = drugs->list;
    // The dictionary list's columns; the taken row supplies the four drug fields.
    drugs->setColumns({{QStringLiteral("Drug_ID"), QStringLiteral("编码"), 60},
                       {QStringLiteral("DrugName"), QStringLiteral("通用名"), 120},
                       {QStringLiteral("SecondName"), QStringLiteral("商品名"), 100},
                       {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 80},
                       {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                       {QStringLiteral("DrugKind"), QStringLiteral("类型"), 60},
                       {QStringLiteral("MedicamentType"), QStringLiteral("剂型"), 60},
                       {QStringLiteral("PassNo"), QStringLiteral("批准文号"), 110},
                       {QStringLiteral("Manufacturer"), QStringLiteral("生产商"), 140}});
    // The bar "药品字典" with 打印, then the drug list under the reports.
    auto* pageLay = static_cast<QVBoxLayout*>(adverse->layout());
    auto* bar = new QHBoxLayout;
    auto* barLabel = new QLabel(QStringLiteral("药品字典"), adverse);
    barLabel->setStyleSheet(QStringLiteral("background: palette(mid); padding: 2px;"));
    bar->addWidget(barLabel, 1);
    bar->addWidget(btn_Print);
    pageLay->addLayout(bar);
    wwDBGrid1->setParent(adverse);
    pageLay->addWidget(wwDBGrid1, 1);
    PageControl1->addTab(adverse, QStringLiteral("药品不良反应记录"));

    // Typing searches once per keystroke, except in barcode input mode (the list keeps the
    // full dictionary and the drug is chosen there).
    disconnect(drugs->search, &SearchEdit::searchRequested, drugs, nullptr);
    connect(drugs->search, &SearchEdit::searchRequested, this, [this](const QString&) {
        if (!BarcodeInputMode)
            drugs->runSearch();
    });
    connect(drugs, &DrugPicker::drugTaken, this, &Tfrm_KickBackDrug::drugTaken);

    // Enter in 电话 skips the drug group to 服用其他药品名称, Enter in the search box goes to the dictionary
    // list, taking a drug there moves to 生产批号 through drugTaken, and Enter in 服用方法 goes back to
    // 用户姓名.
    EnterChain* chain = adverse->enterChain();
    chain->link(edt_Tel, [this]() -> QWidget* { return edt_OtherDrg; });
    chain->link(edt_PYcode, [this]() -> QWidget* { return wwDBGrid1; });
    chain->link(edt_TakeM, [this]() -> QWidget* { return edt_Name; });

    adverse->setListSource([] {
        const QualityList l = AdverseReportsQuery();
        return RegisterPage::ListQuery{l.sql, l.binds, l.order};
    });
    // Only Add is checked. The age must parse with ParseInt, and a drug must have been taken from
    // the picker; each failure shows its own message, focuses the field and returns an empty
    // Problem, so nothing is written.
    adverse->setCheck([this](RegisterPage::Action action, FormBinder::Values&, const QVariant&) -> std::optional<FormBinder::Problem> {
        if (action != RegisterPage::Action::Add)
            return std::nullopt;
        if (!ParseInt(edt_Age->text())) {
            Msg::warning(BadAgeText, AdverseCaption);
            edt_Age->setFocus();
            edt_Age->selectAll();
            return FormBinder::Problem{};
        }
        if (!drugs->hasTaken()) {
            Msg::warning(NoDrugText, AdverseCaption);
            edt_PYcode->setFocus();
            return FormBinder::Problem{};
        }
        return std::nullopt;
    });
    // Delete removes the report of the chosen row's key; any other action is treated as an add.
    // The age is parsed again after the check passed it, so value_or(0) is not expected to apply.
    // Only the drug's id is stored, not the shown name, spec, maker or approval number, and the
    // report is stamped with the current moment and operator.
    adverse->setWriter([this](RegisterPage::Action action, const FormBinder::Values& v, const QVariant& key) {
        bool ok = false;
        if (action == RegisterPage::Action::Delete) {
            ok = DeleteAdverseReport(DM().db(), key.toInt());
        } else {
            AdverseReport r;
            r.drugId = drugs->takenDrug().toInt();
            r.productNo = str(v, "ProductNo");
            r.vtime = str(v, "Vtime");
            r.buyTime = str(v, "BuyTime");
            r.takeTime = str(v, "TakeTime");
            r.takeM = str(v, "TakeM");
            r.name = str(v, "Name");
            r.sex = CB_Sex->currentText();
            r.age = ParseInt(edt_Age->text()).value_or(0);
            r.address = str(v, "Address");
            r.tel = str(v, "Tel");
            r.otherDrg = str(v, "OtherDrg");
            r.otherTakeM = str(v, "OtherTakeM");
            r.findTime = str(v, "FindTime");
            r.symptom = str(v, "Symptom");
            r.result = str(v, "Result");
            r.noteTime = QDateTime::currentDateTime();
            r.noteMan = CurrentOperator.OperName;
            ok = AddAdverseReport(DM().db(), r);
        }
        return RegisterPage::WriteOutcome::of(ok);
    });
    // After an add the whole page starts over, the drug choice included; after a delete the form
    // is left as it was.
    adverse->setAfterWrite([this](RegisterPage::Action action, const QVariant&) {
        if (action == RegisterPage::Action::Add)
            ResetAdverse();
    });

    // ---- accidents
    Edt_AName = new QLineEdit;
    Edt_Aintro = new QLineEdit;
    Edt_Areason = new QLineEdit;
    Edt_Aresult = new QLineEdit;
    Edt_Reporter = new QLineEdit;
    DTP_reportdate = new QDateTimeEdit;
    DTP_reportdate->setCalendarPopup(true);
    DTP_reportdate->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString accGroup = QStringLiteral("事故信息");
    RegisterSpec c;
    c.table = {QStringLiteral("Accident"), QStringLiteral("autoindex")};
    c.fields = {text(QStringLiteral("Name"), QStringLiteral("事故名称"), Edt_AName, accGroup),
                text(QStringLiteral("Intro"), QStringLiteral("事故说明"), Edt_Aintro, accGroup),
                text(QStringLiteral("Reason"), QStringLiteral("事故原因"), Edt_Areason, accGroup),
                text(QStringLiteral("Result"), QStringLiteral("处理结果"), Edt_Aresult, accGroup),
                text(QStringLiteral("Reporter"), QStringLiteral("报告人"), Edt_Reporter, accGroup),
                {QStringLiteral("ReportDate"), QStringLiteral("报告日期"), FieldKind::Auto, {}, {}, {}, DTP_reportdate, true, accGroup}};
    c.fieldsPerRow = 2;
    c.listColumns = {{QStringLiteral("name"), QStringLiteral("事故名称"), 120},       {QStringLiteral("intro"), QStringLiteral("事故情况说明"), 200},
                     {QStringLiteral("reason"), QStringLiteral("事故原因"), 160},     {QStringLiteral("result"), QStringLiteral("处理结果"), 160},
                     {QStringLiteral("reporter"), QStringLiteral("报告人"), 70},
                     {QStringLiteral("reportdate"), QStringLiteral("报告日期"), 130, ColFmt::DateTime}};
    c.captions.add = QStringLiteral("增加");
    c.captions.reset = QStringLiteral("重写");
    c.texts.deleteQuestion = DeleteQuestion;
    c.texts.writeFailed = {AccidentDbText, AccidentCaption};
    c.texts.listFailed = {AccidentDbText, AccidentCaption};
    // The print header takes reportdate from the list's current row; with no current row an empty
    // QVariant goes to DbValue::toDateTime.
    c.reportDef = [this] {
        // The header carries the date of the accident the list stands on.
        const int row = DBGrid1->currentRowIndex();
        const QVariant d = row >= 0 ? DBGrid1->valueAt(row, QStringLiteral("reportdate")) : QVariant();
        return AccidentRecordDef(DbValue::toDateTime(d));
    };
    accident = new RegisterPage(c, this);
    BtnAdd = accident->btnAdd;
    btnModi = accident->btnModify;
    BtnDele = accident->btnDelete;
    BtnReset = accident->btnReset;
    BtnPrint = accident->btnPrint;
    DBGrid1 = accident->list;
    PageControl1->addTab(accident, QStringLiteral("质量事故记录"));

    accident->setListSource([] {
        const QualityList l = AccidentsQuery();
        return RegisterPage::ListQuery{l.sql, l.binds, l.order};
    });
    // The accident name is required for add and modify; a delete needs none.
    accident->setCheck([this](RegisterPage::Action action, FormBinder::Values&, const QVariant&) -> std::optional<FormBinder::Problem> {
        if (action != RegisterPage::Action::Delete && Edt_AName->text().trimmed().isEmpty()) {
            Msg::error(NoNameText, AccidentCaption);
            Edt_AName->setFocus();
            return FormBinder::Problem{};
        }
        return std::nullopt;
    });
    // The input is built for every action, though Delete uses only the key; Modify and Delete act
    // on the chosen row's key.
    accident->setWriter([this](RegisterPage::Action action, const FormBinder::Values& v, const QVariant& key) {
        AccidentInput in;
        in.name = str(v, "Name");
        in.intro = str(v, "Intro");
        in.reason = str(v, "Reason");
        in.result = str(v, "Result");
        in.reporter = str(v, "Reporter");
        in.reportDate = DTP_reportdate->dateTime();
        bool ok = false;
        switch (action) {
        case RegisterPage::Action::Add: ok = AddAccident(DM().db(), in); break;
        case RegisterPage::Action::Modify: ok = ModifyAccident(DM().db(), key.toInt(), in); break;
        case RegisterPage::Action::Delete: ok = DeleteAccident(DM().db(), key.toInt()); break;
        }
        return RegisterPage::WriteOutcome::of(ok);
    });
    // Every write, a delete included, clears the form, sets the report date to now and reloads the
    // list.
    accident->setAfterWrite([this](RegisterPage::Action, const QVariant&) { ResetAccident(); });
    // The page's own reset is replaced so that 重写 does what an after-write reset does, fresh date
    // and reload included; the disconnect must come first, or both would run.
    disconnect(BtnReset, &QPushButton::clicked, accident, nullptr);
    connect(BtnReset, &QPushButton::clicked, this, &Tfrm_KickBackDrug::ResetAccident);
}

void Tfrm_KickBackDrug::formShow()
{
    // The adverse list is reloaded here because ResetAdverse does not reload it; ResetAccident
    // reloads its own list.
    ResetAdverse();
    adverse->reload();
    ResetAccident();
    PageControl1->setCurrentIndex(0);
    edt_Name->setFocus();
}

void Tfrm_KickBackDrug::ResetAdverse()
{
    adverse->resetForm();
    // An editable combo keeps typed text when its index changes, so the edit text is cleared as
    // well.
    CB_Sex->setCurrentIndex(-1);
    CB_Sex->setEditText(QString());
    drugs->reset();
    drugs->runSearch(); // the whole dictionary
}

void Tfrm_KickBackDrug::ResetAccident()
{
    accident->resetForm();
    // Set after resetForm, so the date left in the field after any reset is the current moment.
    DTP_reportdate->setDateTime(QDateTime::currentDateTime());
    accident->reload();
}

void Tfrm_KickBackDrug::drugTaken()
{
    // Copies the taken row's fields by column name into the four read-only edits, then moves focus
    // to the batch number, the next field the user types.
    const QSqlRecord& r = drugs->takenRow();
    edt_DrugName->setText(r.value(QStringLiteral("DrugName")).toString());
    edt_DrugSpec->setText(r.value(QStringLiteral("DrugSpec")).toString());
    edt_PassNo->setText(r.value(QStringLiteral("PassNo")).toString());
    edt_Manufacturer->setText(r.value(QStringLiteral("Manufacturer")).toString());
    edt_ProductNo->setFocus();
}
