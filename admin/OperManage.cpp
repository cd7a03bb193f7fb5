/*
 * Builds the staff management screen as five tabs: a staff register, a health-check register and a
 * training register, each followed by a query page over the same records. Each register is a
 * RegisterPage driven by a RegisterSpec. The staff page adds its own writer, which turns the
 * department boxes and the 在职 box into text binds and maps the operator results onto register
 * results. Any staff write calls staffWritten, which refills every operator combo and reloads or
 * reruns the four other pages, so names shown elsewhere follow at once. formShow resets the whole
 * screen in a fixed order; frmOperManage keeps one instance.
 */
#include "OperManage.h"

#include "OperManageData.h"
#include "OperRpt.h"
#include "PowerSet.h"
#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/ui/EnterChain.h"
#include "app/ui/FilterBar.h"
#include "app/ui/Named.h"
#include "app/ui/NameCombo.h"
#include "app/ui/OperatorCombo.h"
#include "app/ui/QueryScreen.h"
#include "app/ui/RegisterPage.h"
#include "masterdata/BaseInfoData.h"
#include "Notice.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The health-check and training lists: the register pages and their query pages show the same columns.
std::vector<ListColumn> HealthColumns()
{
    // Each call builds a fresh vector, and the health register list and the health query use it.
    // Only RecordDate gets a date format; the other columns show their text as stored.
    return {{QStringLiteral("RecordDate"), QStringLiteral("检查日期"), 80, ColFmt::Date},
            {QStringLiteral("Oper_ID"), QStringLiteral("员工编号"), 70},
            {QStringLiteral("OperName"), QStringLiteral("员工姓名"), 70},
            {QStringLiteral("Gender"), QStringLiteral("性别"), 40},
            {QStringLiteral("Birthday"), QStringLiteral("出生年月"), 70},
            {QStringLiteral("WorkYear"), QStringLiteral("工龄"), 40},
            {QStringLiteral("Technic"), QStringLiteral("技术职称"), 70},
            {QStringLiteral("Hospital"), QStringLiteral("检查单位"), 120},
            {QStringLiteral("Content"), QStringLiteral("检查内容"), 120},
            {QStringLiteral("Desision"), QStringLiteral("健康状况"), 80},
            {QStringLiteral("Address"), QStringLiteral("单位联系地址"), 120},
            {QStringLiteral("Tel"), QStringLiteral("单位联系电话"), 90}};
}

// Shared by the training register list and the training query. TrainTime is shown as a date, while
// the register itself edits a full date and time.
std::vector<ListColumn> TrainColumns()
{
    return {{QStringLiteral("TrainTime"), QStringLiteral("培训日期"), 80, ColFmt::Date},
            {QStringLiteral("Oper_ID"), QStringLiteral("员工编号"), 70},
            {QStringLiteral("OperName"), QStringLiteral("员工名"), 70},
            {QStringLiteral("Gender"), QStringLiteral("性别"), 40},
            {QStringLiteral("Birthday"), QStringLiteral("出生日期"), 70},
            {QStringLiteral("Part"), QStringLiteral("举办单位"), 120},
            {QStringLiteral("Content"), QStringLiteral("培训内容"), 140},
            {QStringLiteral("Mode"), QStringLiteral("授课方式"), 80},
            {QStringLiteral("Period"), QStringLiteral("学时"), 50},
            {QStringLiteral("Result"), QStringLiteral("成绩"), 60}};
}

// The first entry of the two query operator filters, index 0. The print handlers test
// currentIndex() > 0 to tell one chosen operator from everyone.
const QString AllText = QStringLiteral("全部");
// Serves both as the required-field message of the two entry operator combos and as the refusal
// text of the health delete precondition.
const QString PickOperatorText = QStringLiteral("请选择员工！");
// Compared with Settings().userLocation() in formShow; on a match, two staff field labels get
// other captions.
const QString Velmark = QStringLiteral("Velmark");
// Object names of the right boxes, in RightsTable order: entry i names rightBoxes[i]. The loop
// runs over rightBoxes.size(), so this array must hold at least that many names.
const char* const RightBoxNames[16] = {"CB1", "CB2", "CB3", "CB4", "CB5", "CB6", "CB7", "CB8",
                                       "CB9", "CB10", "CB11", "CB12", "CB_Return", "CB13", "CB_CabinetChg", "CBTemp"};
// Names for departBoxes, pairing by index with the StaffDepartments captions.
const char* const DepartBoxNames[4] = {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4"};

// A line edit given an object name through named().
QLineEdit* edit(QWidget* parent, const char* name)
{
    return named(new QLineEdit(parent), name);
}

// A read-only, unnamed box for an operator's particulars. Only showOperator writes its text.
QLineEdit* shown(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    return e;
}

// The row of a register page that holds its buttons, for a screen's own buttons.
QBoxLayout* buttonRow(RegisterPage* page)
{
    // Looks only at the direct items of the page's top layout and returns the nested box layout
    // that holds btnAdd. It gives nullptr when no such row exists, and the caller then leaves
    // BtnPower out of any layout.
    for (int i = 0; i < page->layout()->count(); ++i)
        if (auto* row = qobject_cast<QBoxLayout*>(page->layout()->itemAt(i)->layout()))
            if (row->indexOf(page->btnAdd) >= 0)
                return row;
    return nullptr;
}

// The label a register page made for a field.
QLabel* labelOf(RegisterPage* page, const QString& text)
{
    // Searches every descendant label and returns the first whose text matches exactly. It gives
    // nullptr when none matches, which is why formShow checks the result before renaming.
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->text() == text)
            return l;
    return nullptr;
}

// Enter in a field that may not stay empty: refused with the message (the focus stays),
// else on to the next field.
void requireOnEnter(EnterChain* chain, QLineEdit* field, const QString& message, QWidget* next)
{
    // The chain callback returns the widget to focus next; returning nullptr keeps focus in the
    // field. The text is trimmed first, so a field of spaces counts as empty.
    chain->link(field, [=]() -> QWidget* {
        if (field->text().trimmed().isEmpty()) {
            Msg::info(message);
            return nullptr;
        }
        return next;
    });
}

// Shows seconds, the unit the training period filter works in.
QDateTimeEdit* dateTimeBox(QWidget* parent, const char* name)
{
    auto* d = named(new QDateTimeEdit(parent), name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    d->setCalendarPopup(true);
    return d;
}

} // namespace

// QPointer clears itself when the screen is destroyed, so the next call builds a new one. The
// instance has no parent.
TfrmOperManage* frmOperManage()
{
    static QPointer<TfrmOperManage> instance;
    if (!instance)
        instance = new TfrmOperManage;
    return instance;
}

TfrmOperManage::TfrmOperManage(QWidget* parent)
    : ScreenBase(parent)
{
    setObjectName(QStringLiteral("frmOperManage"));
    setWindowTitle(QStringLiteral("员工管理"));
    // The tab order matters: formShow's setCurrentIndex(0) relies on the staff page being first.
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    PageControl1->addTab(buildStaffPage(), QStringLiteral("员工信息"));
    PageControl1->addTab(buildHealthPage(), QStringLiteral("健康检查记录"));
    PageControl1->addTab(buildHealthQueryPage(), QStringLiteral("检查记录查询"));
    PageControl1->addTab(buildTrainPage(), QStringLiteral("培训档案"));
    PageControl1->addTab(buildTrainQueryPage(), QStringLiteral("培训档案查询"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(PageControl1);
}

// ---- 员工信息 ----------------------------------------------------------------------------

QWidget* TfrmOperManage::buildStaffPage()
{
    EdtName = edit(this, "EdtName");
    EdtOperID = edit(this, "EdtOperID");
    // Caps the typed staff number at StaffNumberLength characters.
    EdtOperID->setMaxLength(StaffNumberLength);
    EdtAddress = edit(this, "EdtAddress");
    EdtMobile = edit(this, "EdtMobile");
    CBB_Gender = named(new QComboBox(this), "CBB_Gender");
    // Two fixed entries; formShow selects the first each time the screen is shown.
    CBB_Gender->addItems({QStringLiteral("男"), QStringLiteral("女")});
    Edt_Birth = edit(this, "Edt_Birth");
    Edt_WorkYear = edit(this, "Edt_WorkYear");
    Edt_Edu = edit(this, "Edt_Edu");
    Edt_Tech = edit(this, "Edt_Tech");
    edt_WorkNo = edit(this, "edt_WorkNo");
    edt_HealthNo = edit(this, "edt_HealthNo");
    CBOwner = named(new QCheckBox(QStringLiteral("店主"), this), "CBOwner");
    // Box i is captioned StaffDepartments[i]. departClick later loads rights by that caption, so
    // caption and department name must agree.
    for (size_t i = 0; i < departBoxes.size(); ++i)
        departBoxes[i] = named(new QCheckBox(QString::fromUtf8(StaffDepartments[i]), this), DepartBoxNames[i]);
    CB_Active = named(new QCheckBox(QStringLiteral("在职"), this), "CB_Active");
    // Box i is captioned from RightsTable[i]. The same index order is used by the flag columns
    // below and by LoadPowerSet's result.
    for (size_t i = 0; i < rightBoxes.size(); ++i)
        rightBoxes[i] = named(new QCheckBox(QString::fromUtf8(RightsTable[i].caption), this), RightBoxNames[i]);

    RegisterSpec spec;
    spec.table = {QStringLiteral("OperInfo"), QStringLiteral("Oper_ID"), QStringLiteral("Oper_ID")};
    // The same text fills both message slots of the WorkYear integer field, whose default is 0.
    const QString years = QStringLiteral("工龄请输入整数！");
    spec.fields = {
        {QStringLiteral("OperName"), QStringLiteral("员工姓名"), FieldKind::Text, {}, {}, QStringLiteral("请填写操作员姓名！"), EdtName},
        {QStringLiteral("Oper_ID"), QStringLiteral("员工编号"), FieldKind::Text, {}, {}, QStringLiteral("请填写操作员编号！"), EdtOperID},
        {QStringLiteral("Address"), QStringLiteral("联系地址"), FieldKind::Text, {}, {}, {}, EdtAddress},
        {QStringLiteral("Tel"), QStringLiteral("联系电话"), FieldKind::Text, {}, {}, {}, EdtMobile},
        {QStringLiteral("Gender"), QStringLiteral("性别"), FieldKind::Text, {}, {}, {}, CBB_Gender},
        {QStringLiteral("Birthday"), QStringLiteral("出生年月"), FieldKind::Text, {}, {}, {}, Edt_Birth},
        {QStringLiteral("WorkYear"), QStringLiteral("工龄"), FieldKind::Int, 0, years, years, Edt_WorkYear},
        {QStringLiteral("Education"), QStringLiteral("文化程度"), FieldKind::Text, {}, {}, {}, Edt_Edu},
        {QStringLiteral("Technic"), QStringLiteral("技术职称"), FieldKind::Text, {}, {}, {}, Edt_Tech},
        {QStringLiteral("WorkNo"), QStringLiteral("上岗证号"), FieldKind::Text, {}, {}, {}, edt_WorkNo},
        {QStringLiteral("HealthNo"), QStringLiteral("健康证号"), FieldKind::Text, {}, {}, {}, edt_HealthNo},
    };
    // The boxes: the owner flag and the rights are columns; the departments and "在职" are
    // written as texts by the writer below.
    spec.fields.push_back({QStringLiteral("OperLevel"), QString(), FieldKind::Auto, false, {}, {}, CBOwner});
    for (size_t i = 0; i < departBoxes.size(); ++i)
        spec.fields.push_back({QStringLiteral("Depart%1").arg(i + 1), QString(), FieldKind::Auto, false, {}, {}, departBoxes[i], false});
    // The 在职 box defaults to checked, so a new operator starts as active.
    spec.fields.push_back({QStringLiteral("Active"), QString(), FieldKind::Auto, true, {}, {}, CB_Active, false});
    // Each right is stored under its RightsTable flag column and grouped under the 权限设置 caption.
    for (size_t i = 0; i < rightBoxes.size(); ++i)
        spec.fields.push_back({QString::fromLatin1(RightsTable[i].flag), QString(), FieldKind::Auto, false, {}, {}, rightBoxes[i],
                               true, QStringLiteral("权限设置")});
    spec.fieldsPerRow = 4;
    // OperLevel and Active show as ticks; the department text is read from the list by
    // staffRowChosen, not shown as a column.
    spec.listColumns = {{QStringLiteral("OperLevel"), QStringLiteral("店主"), 40, ColFmt::Tick},
                        {QStringLiteral("Oper_ID"), QStringLiteral("员工编号"), 80},
                        {QStringLiteral("OperName"), QStringLiteral("员工姓名"), 80},
                        {QStringLiteral("Gender"), QStringLiteral("性别"), 40},
                        {QStringLiteral("Birthday"), QStringLiteral("出生年月"), 80},
                        {QStringLiteral("WorkYear"), QStringLiteral("工龄"), 40},
                        {QStringLiteral("Education"), QStringLiteral("文化程度"), 80},
                        {QStringLiteral("Technic"), QStringLiteral("技术职称"), 80},
                        {QStringLiteral("Active"), QStringLiteral("在职"), 40, ColFmt::Tick},
                        {QStringLiteral("Address"), QStringLiteral("联系地址"), 160},
                        {QStringLiteral("Tel"), QStringLiteral("联系电话"), 100}};
    spec.listSql = StaffListSql();
    spec.texts.duplicate = QStringLiteral("该编号对应的操作员已经存在！");
    spec.texts.deleteQuestion = QStringLiteral("是否真的删除该操作员？");
    spec.texts.inUse = QStringLiteral("数据库中存在该操作员的相关记录，为了数据的完整性，你不能删除该记录!");
    spec.captions.reset = QStringLiteral("清除");
    // The lambda reads the location when a report is requested, not when the page is built.
    spec.reportDef = [] { return StaffReportDef(Settings().userLocation()); };
    // The page creates its field labels here, so labelOf can only find them after this line.
    StaffPage = new RegisterPage(spec, this);
    lblWorkNo = labelOf(StaffPage, QStringLiteral("上岗证号"));
    lblHealthNo = labelOf(StaffPage, QStringLiteral("健康证号"));

    BtnPower = named(new QPushButton(QStringLiteral("权限设置"), StaffPage), "BtnPower");
    if (QBoxLayout* row = buttonRow(StaffPage))
        row->addWidget(BtnPower);
    // After the certificate number Enter goes to 添加, not through the boxes.
    auto* chain = new EnterChain(this);
    // Enter in the health certificate field jumps straight to the add button, skipping all the
    // check boxes.
    chain->link(edt_HealthNo, [this]() -> QWidget* { return StaffPage->btnAdd; });

    StaffPage->setPrecondition([this](RegisterPage::Action a) {
        // Compares the chosen row's key as a string with the logged-in operator, so an operator
        // can never delete their own record.
        if (a == RegisterPage::Action::Delete && StaffPage->chosenKey().toString() == CurrentOperator.Oper_ID) {
            Msg::error(QStringLiteral("对不起，你不能删除你自己！"));
            return false;
        }
        return true;
    });
    // Every action goes through this writer instead of the page's generic write. The bound values
    // are copied, and the derived :Depart and :IsActive texts are appended. The StaffResult is
    // then mapped onto what RegisterPage reports.
    StaffPage->setWriter([this](RegisterPage::Action a, const FormBinder::Values& v, const QVariant& key) {
        RegisterPage::WriteOutcome out;
        const QSqlDatabase db = DM().db();
        Sql::Binds binds = v.binds;
        // Starts all false, so only the checked boxes mark a department.
        std::array<bool, 4> departs{};
        for (size_t i = 0; i < departBoxes.size(); ++i)
            departs[i] = departBoxes[i]->isChecked();
        // The stored department text combines the owner flag with the chosen department box.
        binds.emplace_back(QStringLiteral(":Depart"), StaffDepartText(CBOwner->isChecked(), departs));
        binds.emplace_back(QStringLiteral(":IsActive"),
                           QString::fromUtf8(CB_Active->isChecked() ? StaffActiveText : StaffInactiveText));
        // Starts as Failed so that an action with no case reports a failure.
        StaffResult r = StaffResult::Failed;
        switch (a) {
        // Add keys on the typed Oper_ID. Modify and delete use the chosen row's key, so editing
        // the ID field cannot redirect them.
        case RegisterPage::Action::Add: r = AddOperator(db, v.value(QStringLiteral("Oper_ID")).toString(), binds); break;
        case RegisterPage::Action::Modify: r = ModifyOperator(db, key.toString(), binds); break;
        case RegisterPage::Action::Delete: r = DeleteOperator(db, key.toString()); break;
        }
        switch (r) {
        case StaffResult::Ok: out.result = RegisterResult::Ok; break;
        case StaffResult::Duplicate: out.result = RegisterResult::Duplicate; break;
        // Refusing to remove the last owner sets only a refusal with no field name, and result
        // stays at its default.
        case StaffResult::LastOwner: out.refusal = FormBinder::Problem{QString(), QString::fromUtf8(StaffLastOwnerText)}; break;
        case StaffResult::NotFound:
        case StaffResult::Failed:
            // A delete that did not go through says the operator is still referenced.
            out.result = a == RegisterPage::Action::Delete ? RegisterResult::InUse : RegisterResult::Failed;
            break;
        }
        return out;
    });
    // After any successful write the form clears, and the ID field becomes editable again for the
    // next add.
    StaffPage->setAfterWrite([this](RegisterPage::Action, const QVariant&) { resetStaff(); });
    connect(StaffPage, &RegisterPage::changed, this, &TfrmOperManage::staffWritten);
    // Choosing a row disables the ID field; clearing the form must enable it again.
    connect(StaffPage->btnReset, &QPushButton::clicked, this, [this] { EdtOperID->setEnabled(true); });
    connect(StaffPage, &RegisterPage::rowChosen, this, &TfrmOperManage::staffRowChosen);
    connect(CBOwner, &QCheckBox::clicked, this, &TfrmOperManage::CBOwnerClick);
    // Connected to clicked, not toggled, so changes made in code (staffRowChosen) never reload
    // rights.
    for (size_t i = 0; i < departBoxes.size(); ++i)
        connect(departBoxes[i], &QCheckBox::clicked, this, [this, i] { departClick(static_cast<int>(i)); });
    connect(BtnPower, &QPushButton::clicked, this, &TfrmOperManage::BtnPowerClick);
    return StaffPage;
}

void TfrmOperManage::resetStaff()
{
    // Used after writes and by formShow; it also re-enables the ID that a chosen row locked.
    StaffPage->resetForm();
    EdtOperID->setEnabled(true);
}

void TfrmOperManage::staffRowChosen(int row)
{
    // A negative row means no row is chosen; the boxes are then left as they are.
    if (row < 0)
        return;
    // The key of a loaded operator cannot be edited, so a modify always writes back to the same
    // record.
    EdtOperID->setEnabled(false);
    // Only the user's click on a department box loads its template.
    const int depart = StaffDepartmentIndex(StaffPage->list->valueAt(row, QStringLiteral("Depart")).toString());
    // An index that matches no box (none found) leaves every department box unchecked. For
    // example, index 2 checks only the third box.
    for (size_t i = 0; i < departBoxes.size(); ++i)
        departBoxes[i]->setChecked(static_cast<int>(i) == depart);
}

void TfrmOperManage::CBOwnerClick()
{
    const bool owner = CBOwner->isChecked();
    // Owner checks every right. A non-owner keeps only the first right checked: with four rights,
    // unticking the owner gives true, false, false, false.
    for (size_t i = 0; i < rightBoxes.size(); ++i)
        rightBoxes[i]->setChecked(owner || i == 0);
}

void TfrmOperManage::departClick(int index)
{
    QCheckBox* box = departBoxes[static_cast<size_t>(index)];
    // Only one department may be checked at a time. A second click is refused with a message, and
    // the clicked box is unchecked again.
    if (box->isChecked()) {
        for (QCheckBox* other : departBoxes) {
            if (other != box && other->isChecked()) {
                Msg::error(QStringLiteral("错误，只能属于一个部门！"));
                box->setChecked(false);
                break;
            }
        }
    }
    // Tested again after the refusal, so a refused click falls to the else branch and clears every
    // right box.
    if (box->isChecked()) {
        LoadDepartmentRights(box->text());
    } else {
        for (QCheckBox* b : rightBoxes)
            b->setChecked(false);
    }
}

void TfrmOperManage::LoadDepartmentRights(const QString& depart)
{
    bool failed = false;
    // On a failed read, the boxes keep their current state. When no rights are returned without
    // failure, every box is cleared.
    const auto rights = LoadPowerSet(DM().db(), depart, &failed);
    if (failed) {
        Notice::failed(QStringLiteral("数据库连接错误PS"));
        return;
    }
    for (size_t i = 0; i < rightBoxes.size(); ++i)
        rightBoxes[i]->setChecked(rights && (*rights)[i]);
}

void TfrmOperManage::BtnPowerClick()
{
    // The dialog is shown without blocking, and raise() brings an already open one to the front.
    Tfrm_PowerSet* dlg = frm_PowerSet();
    dlg->show();
    dlg->raise();
}

// ---- the operators beside the health and training entries ------------------------------

void TfrmOperManage::showOperator(const QString& operId, const std::array<QLineEdit*, 5>& fields, const QString& fifthColumn)
{
    // Cleared first, so an empty id or a failed query leaves blank fields instead of the previous
    // operator's data.
    for (QLineEdit* f : fields)
        f->clear();
    if (operId.isEmpty())
        return;
    // The fifth column name is pasted into the SQL text; the callers pass only WorkYear or Depart.
    // The result columns line up with the five fields by position.
    const auto row = Sql::firstRow(DM().db(),
                                   QStringLiteral("select Oper_ID, Gender, Birthday, %1, Technic from OperInfo where Oper_ID = :Oper_ID").arg(fifthColumn),
                                   {{QStringLiteral(":Oper_ID"), operId}});
    // A missing row means the query itself failed; an empty row means no operator has that id.
    if (!row) {
        Msg::info(QStringLiteral("数据库出错!"));
        return;
    }
    for (int i = 0; i < static_cast<int>(fields.size()); ++i)
        fields[static_cast<size_t>(i)]->setText(row->isEmpty() ? QString() : row->value(i).toString().trimmed());
}

// All four combos load the same operator SQL. Their signals are blocked so the reload does not
// fire showOperator once per combo. Without keepChoices, the entry combos end with no choice (-1)
// and the query filters on the 全部 entry at index 0.
void TfrmOperManage::fillOperatorLists(bool keepChoices)
{
    const QString sql = StaffOperatorItemsSql(DM().db());
    for (OperatorCombo* c : {CbbOperator, CB_Oper}) {
        const QSignalBlocker block(c);
        // Without keepChoices, the index is set to -1 below whatever the load kept.
        c->load(sql); // keeps the operator chosen while he is listed
        if (!keepChoices)
            c->setCurrentIndex(-1);
    }
    for (QComboBox* c : {CbbOperator1, CB_TrainQry}) {
        // The filter combos come from choice(); any that is not a NameCombo is left untouched
        // here.
        if (auto* nc = qobject_cast<NameCombo*>(c)) {
            const QSignalBlocker block(c);
            nc->load(sql, {}, AllText);
            // When the operator kept in a filter is no longer listed, the index is below 0 and the
            // filter falls back to 全部.
            if (!keepChoices || nc->currentIndex() < 0)
                nc->setCurrentIndex(0);
        }
    }
    if (keepChoices) {
        // The particulars shown beside a choice may have been changed or deleted too.
        showOperator(CbbOperator->currentOperId(), m_healthShown, QStringLiteral("WorkYear"));
        showOperator(CB_Oper->currentOperId(), m_trainShown, QStringLiteral("Depart"));
    }
}

void TfrmOperManage::staffWritten()
{
    // The other pages list operators and show their names: they follow at once.
    fillOperatorLists(true);
    HealthPage->reload();
    TrainPage->reload();
    HealthQuery->run();
    TrainQuery->run();
}

// ---- 健康检查记录 --------------------------------------------------------------------------

QWidget* TfrmOperManage::buildHealthPage()
{
    CbbOperator = named(new OperatorCombo(this), "CbbOperator");
    for (QLineEdit*& e : m_healthShown)
        e = shown(this);
    // Starts on today; formShow sets it to today again.
    DTPCheckTime = named(new QDateEdit(QDate::currentDate(), this), "DTPCheckTime");
    DTPCheckTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DTPCheckTime->setCalendarPopup(true);
    RegisterSpec spec;
    // Health records are keyed by AutoIndex, so one operator can have many checks.
    spec.table = {QStringLiteral("HealthCheck"), QStringLiteral("AutoIndex")};
    // The operator combo is the Oper_ID that is written and must be chosen. The five read-only
    // fields after it only echo the operator's particulars that showOperator fetched, which is why
    // Oper_ID appears twice.
    spec.fields = {
        {QStringLiteral("Oper_ID"), QStringLiteral("员工"), FieldKind::Auto, {}, {}, PickOperatorText, CbbOperator},
        {QStringLiteral("Oper_ID"), QStringLiteral("员工编号"), FieldKind::Text, {}, {}, {}, m_healthShown[0], false},
        {QStringLiteral("Gender"), QStringLiteral("性别"), FieldKind::Text, {}, {}, {}, m_healthShown[1], false},
        {QStringLiteral("Birthday"), QStringLiteral("出生年月"), FieldKind::Text, {}, {}, {}, m_healthShown[2], false},
        {QStringLiteral("WorkYear"), QStringLiteral("工龄"), FieldKind::Text, {}, {}, {}, m_healthShown[3], false},
        {QStringLiteral("Technic"), QStringLiteral("技术职称"), FieldKind::Text, {}, {}, {}, m_healthShown[4], false},
        {QStringLiteral("RecordDate"), QStringLiteral("检查日期"), FieldKind::Auto, QDate::currentDate(), {}, {}, DTPCheckTime},
        {QStringLiteral("Hospital"), QStringLiteral("检查单位"), FieldKind::Text, {}, {}, {}, edit(this, "EHosName")},
        {QStringLiteral("Address"), QStringLiteral("单位地址"), FieldKind::Text, {}, {}, {}, edit(this, "EHosAdd")},
        {QStringLiteral("Tel"), QStringLiteral("单位电话"), FieldKind::Text, {}, {}, {}, edit(this, "EHosTel")},
        {QStringLiteral("Content"), QStringLiteral("检查内容"), FieldKind::Text, {}, {}, {}, edit(this, "ECheckContent")},
        {QStringLiteral("Desision"), QStringLiteral("健康状况"), FieldKind::Text, {}, {}, {}, edit(this, "EHealthCondition")},
    };
    spec.listColumns = HealthColumns();
    spec.listSql = HealthChecksSql();
    // The list and the query both sort on RecordDate.
    spec.listOrder = QStringLiteral("RecordDate");
    // A failed write shows an information box titled 提示, not an error.
    spec.texts.writeFailed = {QStringLiteral("数据库出错!"), QStringLiteral("提示"), Msg::Kind::Info};
    spec.captions.reset = QStringLiteral("清除");
    HealthPage = new RegisterPage(spec, this);
    HealthPage->setObjectName(QStringLiteral("HealthPage"));
    // Delete needs an operator shown, as add and modify do (their field check).
    HealthPage->setPrecondition([this](RegisterPage::Action a) {
        if (a == RegisterPage::Action::Delete && CbbOperator->currentOperId().isEmpty()) {
            Msg::info(PickOperatorText);
            return false;
        }
        return true;
    });
    // A check keeps the operator it was recorded for.
    HealthPage->setCheck([](RegisterPage::Action a, FormBinder::Values& v, const QVariant&) -> std::optional<FormBinder::Problem> {
        if (a == RegisterPage::Action::Modify)
            std::erase_if(v.binds, [](const auto& b) { return b.first == QLatin1String(":Oper_ID"); });
        return std::nullopt;
    });
    // Each change of operator refetches the particulars, with WorkYear as the fifth value.
    connect(CbbOperator, &QComboBox::currentIndexChanged, this,
            [this] { showOperator(CbbOperator->currentOperId(), m_healthShown, QStringLiteral("WorkYear")); });
    // Any health write reruns the query page with its current filters.
    connect(HealthPage, &RegisterPage::changed, this, [this] { HealthQuery->run(); });
    return HealthPage;
}

// ---- 检查记录查询 --------------------------------------------------------------------------

QWidget* TfrmOperManage::buildHealthQueryPage()
{
    auto* page = new QWidget(this);
    HealthQuery = new QueryScreen(page);
    // H.Oper_ID and H.RecordDate refer to the alias used by HealthChecksSql.
    CbbOperator1 = named(HealthQuery->filters()->choice(QStringLiteral("员工"), QStringLiteral("H.Oper_ID"),
                                                        StaffOperatorItemsSql(DM().db())),
                         "CbbOperator1");
    // A start and end picker 30 days apart, filtering on the record date.
    std::tie(DTPStart, DTPEnd) = HealthQuery->filters()->dateRange(QStringLiteral("H.RecordDate"), 30, QStringLiteral("开始日期"),
                                                                    QStringLiteral("结束日期"));
    // runOnChange(false) means the query runs only on the 查询 button or on an explicit run(), not
    // when a filter changes.
    HealthQuery->statement(HealthChecksSql(), QStringLiteral("RecordDate"))
        .columns(HealthColumns())
        .runOnChange(false);
    BtnHealthQuery = named(new QPushButton(QStringLiteral("查询"), page), "BtnHealthQuery");
    BtnHealthPrint = named(new QPushButton(QStringLiteral("打印"), page), "BtnHealthPrint");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnHealthQuery);
    buttons->addWidget(BtnHealthPrint);
    auto* lay = new QVBoxLayout(page);
    lay->addLayout(buttons);
    lay->addWidget(HealthQuery, 1);
    connect(BtnHealthQuery, &QPushButton::clicked, HealthQuery, &QueryScreen::run);
    connect(BtnHealthPrint, &QPushButton::clicked, this, &TfrmOperManage::BtnHealthPrintClick);
    return page;
}

void TfrmOperManage::BtnHealthPrintClick()
{
    // Index 0 is 全部, so any higher index prints the report for one operator.
    const bool one = CbbOperator1->currentIndex() > 0;
    PreviewList(HealthReportDef(Settings().userLocation(), one), *HealthQuery->list(), this);
}

// ---- 培训档案 ------------------------------------------------------------------------------

QWidget* TfrmOperManage::buildTrainPage()
{
    CB_Oper = named(new OperatorCombo(this), "CB_Oper");
    for (QLineEdit*& e : m_trainShown)
        e = shown(this);
    dtp_Time = dateTimeBox(this, "dtp_Time");
    // Starts at the present moment, which formShow sets again.
    dtp_Time->setDateTime(QDateTime::currentDateTime());
    edt_Part = edit(this, "edt_Part");
    edt_Content = edit(this, "edt_Content");
    edt_Mode = edit(this, "edt_Mode");
    edt_Period = edit(this, "edt_Period");
    Edt_Result = edit(this, "Edt_Result");
    RegisterSpec spec;
    // Training records are keyed by AutoIndex as well.
    spec.table = {QStringLiteral("TrainInfo"), QStringLiteral("AutoIndex")};
    spec.fields = {
        {QStringLiteral("Oper_ID"), QStringLiteral("员工"), FieldKind::Auto, {}, {}, PickOperatorText, CB_Oper},
        {QStringLiteral("Oper_ID"), QStringLiteral("员工编号"), FieldKind::Text, {}, {}, {}, m_trainShown[0], false},
        {QStringLiteral("Gender"), QStringLiteral("性别"), FieldKind::Text, {}, {}, {}, m_trainShown[1], false},
        {QStringLiteral("Birthday"), QStringLiteral("出生年月"), FieldKind::Text, {}, {}, {}, m_trainShown[2], false},
        {QStringLiteral("Depart"), QStringLiteral("岗位"), FieldKind::Text, {}, {}, {}, m_trainShown[3], false},
        {QStringLiteral("Technic"), QStringLiteral("职称"), FieldKind::Text, {}, {}, {}, m_trainShown[4], false},
        {QStringLiteral("TrainTime"), QStringLiteral("培训时间"), FieldKind::Auto, {}, {}, {}, dtp_Time, true, {}, true},
        {QStringLiteral("Part"), QStringLiteral("举办单位"), FieldKind::Text, {}, {}, {}, edt_Part},
        {QStringLiteral("Content"), QStringLiteral("培训内容"), FieldKind::Text, {}, {}, {}, edt_Content},
        {QStringLiteral("Mode"), QStringLiteral("授课方式"), FieldKind::Text, {}, {}, {}, edt_Mode},
        {QStringLiteral("Period"), QStringLiteral("学时"), FieldKind::Text, {}, {}, {}, edt_Period},
        {QStringLiteral("Result"), QStringLiteral("成绩"), FieldKind::Text, {}, {}, {}, Edt_Result},
    };
    spec.listColumns = TrainColumns();
    spec.listSql = TrainingsSql();
    spec.listOrder = QStringLiteral("TrainTime");
    // The single text given for write failures, which only a failed add can reach, because modify
    // and delete set refusals of their own.
    spec.texts.writeFailed = {QStringLiteral("数据库连接错误,或数据库中已经有重复的数据,请核实")};
    spec.captions.reset = QStringLiteral("清除");
    TrainPage = new RegisterPage(spec, this);
    TrainPage->setObjectName(QStringLiteral("TrainPage"));
    // Modify and delete act on the chosen training; their failures have texts of their own,
    // and a training keeps the operator it was recorded for.
    TrainPage->setWriter([this](RegisterPage::Action a, const FormBinder::Values& v, const QVariant& key) {
        RegisterPage::WriteOutcome out;
        const RegisterTable& t = TrainPage->spec().table;
        Sql::Binds binds = v.binds;
        switch (a) {
        // The insert result is passed through unchanged, so the page reports duplicates or
        // failures itself.
        case RegisterPage::Action::Add: out.result = RegisterInsert(DM().db(), t, binds); break;
        case RegisterPage::Action::Modify:
            // The combo's operator is dropped from the binds, so the stored training keeps its
            // operator.
            std::erase_if(binds, [](const auto& b) { return b.first == QLatin1String(":Oper_ID"); });
            if (RegisterUpdate(DM().db(), t, key, binds) != RegisterResult::Ok)
                out.refusal = FormBinder::Problem{QString(), QStringLiteral("修改失败!")};
            break;
        case RegisterPage::Action::Delete:
            if (RegisterDelete(DM().db(), t, key) != RegisterResult::Ok)
                out.refusal = FormBinder::Problem{QString(), QStringLiteral("删除失败!")};
            break;
        }
        return out;
    });
    auto* chain = new EnterChain(this);
    // Enter walks through 举办单位, 培训内容, 授课方式 and 学时 and refuses to leave any of them empty. The
    // chain ends at Edt_Result, which has no link of its own.
    requireOnEnter(chain, edt_Part, QStringLiteral("请输入举办单位!"), edt_Content);
    requireOnEnter(chain, edt_Content, QStringLiteral("请输入培训内容!!"), edt_Mode);
    requireOnEnter(chain, edt_Mode, QStringLiteral("请输入授课方式!!"), edt_Period);
    requireOnEnter(chain, edt_Period, QStringLiteral("请输入学时!!"), Edt_Result);
    // For training, the fifth particular shown is the Depart column.
    connect(CB_Oper, &QComboBox::currentIndexChanged, this,
            [this] { showOperator(CB_Oper->currentOperId(), m_trainShown, QStringLiteral("Depart")); });
    // Any training write reruns the training query.
    connect(TrainPage, &RegisterPage::changed, this, [this] { TrainQuery->run(); });
    return TrainPage;
}

// ---- 培训档案查询 --------------------------------------------------------------------------

QWidget* TfrmOperManage::buildTrainQueryPage()
{
    auto* page = new QWidget(this);
    TrainQuery = new QueryScreen(page);
    // Unlike the health query, these pickers are built here and placed in the row by hand, and the
    // filter reads them through a custom condition.
    dtpBegin = dateTimeBox(page, "dtpBegin");
    dtpEnd = dateTimeBox(page, "dtpEnd");
    // Both moments as picked, both included.
    QDateTimeEdit* from = dtpBegin;
    QDateTimeEdit* to = dtpEnd;
    // The pointers are captured by value and read at each run, so the condition always uses the
    // pickers' current times, bound as :BT and :ET.
    TrainQuery->filters()->custom([from, to](Sql::Binds& b) {
        return Sql::Period::throughSecond(from->dateTime(), to->dateTime())
            .condition(QStringLiteral("T.TrainTime"), QStringLiteral(":BT"), QStringLiteral(":ET"), b);
    });
    // T.Oper_ID refers to the alias used by TrainingsSql.
    CB_TrainQry = named(TrainQuery->filters()->choice(QStringLiteral("员工"), QStringLiteral("T.Oper_ID"),
                                                       StaffOperatorItemsSql(DM().db())),
                        "CB_TrainQry");
    // As on the health query, runOnChange(false) leaves running to the button and to explicit
    // run() calls.
    TrainQuery->statement(TrainingsSql(), QStringLiteral("TrainTime"))
        .columns(TrainColumns())
        .runOnChange(false);
    BtnTrainQuery = named(new QPushButton(QStringLiteral("查询"), page), "BtnTrainQuery");
    BtnTrainPrint = named(new QPushButton(QStringLiteral("打印"), page), "BtnTrainPrint");
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("开始时间"), page));
    top->addWidget(dtpBegin);
    top->addWidget(new QLabel(QStringLiteral("结束时间"), page));
    top->addWidget(dtpEnd);
    top->addStretch();
    top->addWidget(BtnTrainQuery);
    top->addWidget(BtnTrainPrint);
    auto* lay = new QVBoxLayout(page);
    lay->addLayout(top);
    lay->addWidget(TrainQuery, 1);
    connect(BtnTrainQuery, &QPushButton::clicked, TrainQuery, &QueryScreen::run);
    connect(BtnTrainPrint, &QPushButton::clicked, this, &TfrmOperManage::BtnTrainPrintClick);
    return page;
}

void TfrmOperManage::BtnTrainPrintClick()
{
    // Index 0 is 全部; the training report also carries the store name.
    const bool one = CB_TrainQry->currentIndex() > 0;
    PreviewList(TrainReportDef(Settings().userLocation(), one, SettingRow::storeName()), *TrainQuery->list(), this);
}

// ---- show ----------------------------------------------------------------------------------

void TfrmOperManage::formShow()
{
    // Evaluated on every show, so a changed location relabels the two fields the next time the
    // screen opens.
    const bool velmark = Settings().userLocation() == Velmark;
    // Either label can be null when labelOf found no match, so each is renamed only if it exists.
    if (lblWorkNo)
        lblWorkNo->setText(velmark ? QStringLiteral("从业资格") : QStringLiteral("上岗证号"));
    if (lblHealthNo)
        lblHealthNo->setText(velmark ? QStringLiteral("职    务") : QStringLiteral("健康证号"));
    // The operator choices are cleared on every show.
    fillOperatorLists(false);
    CBB_Gender->setCurrentIndex(0);
    // When the staff list cannot be loaded, the rest of the setup is skipped and the other pages
    // keep their old state.
    if (!StaffPage->reload())
        return;

    HealthPage->reload();
    HealthQuery->run(); // the range the pickers still hold
    resetStaff();
    HealthPage->resetForm();
    DTPCheckTime->setDate(QDate::currentDate());
    // The health range is reset only after the query has run, so the new range takes effect from
    // the next query.
    DTPStart->setDate(QDate::currentDate().addDays(-30));
    DTPEnd->setDate(QDate::currentDate());
    // Both entry pages start with no one chosen: a record is written for the person the user
    // picks, never for whoever comes first in the list.
    PageControl1->setCurrentIndex(0);

    // dtp_Time is set after resetForm, so the training form shows the present moment.
    TrainPage->resetForm();
    const QDateTime now = QDateTime::currentDateTime();
    dtp_Time->setDateTime(now);
    TrainPage->reload();
    // The training range becomes the last 30 days before its query runs, unlike the health query
    // above.
    dtpBegin->setDateTime(now.addDays(-30));
    dtpEnd->setDateTime(now);
    TrainQuery->run();
}
