/*
 * Builds the measuring-instrument screen on three RegisterPage tabs: the instrument register, its
 * official verifications and its periodic checks. Each tab gets a precondition, a writer and an
 * after-write hook. Each of the two lower pages picks an instrument from its own instrument list,
 * which sets m_verifyDev or m_checkDev. An add there is refused until an instrument is picked, and
 * the reset functions clear the pick again. Every write goes through the MeasureDevData functions
 * on DM().db(). After any register write both pickers are rerun, and deleting an instrument also
 * reloads the other two pages. Frm_MeasureDev hands out one shared instance.
 */
#include "MeasureDev.h"

#include "DeviceRpt.h"
#include "MeasureDevData.h"
#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/ui/EnterChain.h"
#include "app/ui/QueryList.h"
#include "app/ui/RegisterPage.h"
#include "app/ui/UiHelpers.h"
#include "Notice.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Shown when an add on either lower page is tried with no instrument picked.
const QString NoInstrument = QStringLiteral("请填写计量器信息!");

// For fields that only show the picked instrument and are filled from a list, never typed into.
QLineEdit* readOnlyEdit()
{
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    return e;
}

// Builds a text field for column with its label, widget and group. write defaults to true; fields
// that only show the chosen instrument pass false.
RegisterField text(const char* column, const char* label, QWidget* w, const QString& group, bool write = true)
{
    return {QString::fromLatin1(column), QString::fromUtf8(label), FieldKind::Text, QString(), {}, {}, w, write, group};
}

// Instrument list columns shared by the register and both pickers. The verification picker takes
// entries 0, 1 and 3 and uses a shorter caption for the spec.
std::vector<ListColumn> instrumentColumns()
{
    return {{QStringLiteral("DevNo"), QStringLiteral("编号"), 50},          {QStringLiteral("DevName"), QStringLiteral("器具名称"), 120},
            {QStringLiteral("DevSpec"), QStringLiteral("规格型号"), 100},   {QStringLiteral("UseDepart"), QStringLiteral("使用部门"), 90},
            {QStringLiteral("DNo"), QStringLiteral("器号"), 80},            {QStringLiteral("MeasureArea"), QStringLiteral("测量范围"), 90},
            {QStringLiteral("FDZ"), QStringLiteral("分度值"), 70},          {QStringLiteral("DJ"), QStringLiteral("精确度等级"), 80},
            {QStringLiteral("ZJ"), QStringLiteral("检定周期"), 80}};
}

// A picker of instruments placed under a page's list.
QueryList* addPicker(RegisterPage* page, const QString& title, std::vector<ListColumn> columns)
{
    // Expects the page's layout to be a QVBoxLayout. The picker gets stretch 1, so it takes the
    // spare height under its label.
    auto* lay = static_cast<QVBoxLayout*>(page->layout());
    lay->addWidget(new QLabel(title, page));
    auto* picker = new QueryList(page);
    picker->setColumns(columns);
    lay->addWidget(picker, 1);
    return picker;
}

// Reruns the instrument query with no binds. Both pickers use it, so they show the same
// instruments after each register write.
void runInstrumentList(QueryList* list)
{
    const MeasureList l = InstrumentListQuery();
    list->setQuery(l.sql, {}, l.order);
}

// A negative row or a null DevNo gives no value, which keeps the dependent add refused by its
// precondition.
std::optional<int> devNoAt(QueryList* list, int row)
{
    if (row < 0)
        return std::nullopt;
    const QVariant v = list->valueAt(row, QStringLiteral("DevNo"));
    return v.isNull() ? std::nullopt : std::optional<int>(v.toInt());
}

RegisterPage::WriteOutcome outcome(bool ok)
{
    return RegisterPage::WriteOutcome::of(ok);
}

QString str(const FormBinder::Values& v, const char* column)
{
    return v.value(QString::fromLatin1(column)).toString();
}

} // namespace

// QPointer turns null when the window is destroyed, so the next call builds a new one; otherwise
// every call returns the same screen.
TFrm_MeasureDev* Frm_MeasureDev()
{
    static QPointer<TFrm_MeasureDev> f;
    if (!f)
        f = new TFrm_MeasureDev;
    return f;
}

TFrm_MeasureDev::TFrm_MeasureDev(QWidget* parent)
    : ScreenBase(parent)
{
    setWindowTitle(QStringLiteral("计量器具管理"));
    PageControl1 = new QTabWidget(this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(PageControl1);

    // ---- 基本信息: the register
    Edt_Name = new QLineEdit;
    Edt_Spec = new QLineEdit;
    Edt_UseDepart = new QLineEdit;
    edt_No = new QLineEdit;
    edt_MeasureArea = new QLineEdit;
    edt_FDZ = new QLineEdit;
    edt_DJ = new QLineEdit;
    edt_ZJ = new QLineEdit;
    const QString regGroup = QStringLiteral("计量器具");
    RegisterSpec r;
    // Register rows are keyed by DevNo, and that key reaches the writer as key.
    r.table = {QStringLiteral("MeasureDev"), QStringLiteral("DevNo")};
    r.fields = {text("DevName", "器具名称", Edt_Name, regGroup), text("DevSpec", "规格型号", Edt_Spec, regGroup),
                text("UseDepart", "使用部门", Edt_UseDepart, regGroup), text("DNo", "器    号", edt_No, regGroup),
                text("MeasureArea", "测量范围", edt_MeasureArea, regGroup), text("FDZ", "分 度 值", edt_FDZ, regGroup),
                text("Dj", "准确度等级", edt_DJ, regGroup), text("ZJ", "检定周期", edt_ZJ, regGroup)};
    // Only the name is required; leaving it empty shows this message.
    r.fields.front().requiredMessage = QStringLiteral(" 计量器具名称不能为空！");
    // Four fields per row, so the eight register fields take two rows.
    r.fieldsPerRow = 4;
    r.listColumns = instrumentColumns();
    r.listSql = InstrumentListQuery().sql;
    r.listOrder = InstrumentListQuery().order;
    basic = new RegisterPage(r, this);
    btn_Add = basic->btnAdd;
    btn_Modify = basic->btnModify;
    btn_Delete = basic->btnDelete;
    DBGrid1 = basic->list;
    PageControl1->addTab(basic, QStringLiteral("基本信息"));
    // After the department field, Enter goes straight to the add button instead of the remaining
    // fields.
    basic->enterChain()->link(Edt_UseDepart, [this] { return static_cast<QWidget*>(btn_Add); });

    // Add always passes, while modify and delete need a chosen instrument. Before either of them,
    // number, range, graduation, grade and period are saved for the after-write hook to put back.
    basic->setPrecondition([this](RegisterPage::Action a) {
        if (a == RegisterPage::Action::Add)
            return true;
        const QVariant key = basic->chosenKey();
        if (!key.isValid())
            return false; // modify and delete: a chosen instrument only
        m_keptAfterModify = {edt_No->text(), edt_MeasureArea->text(), edt_FDZ->text(), edt_DJ->text(), edt_ZJ->text()};
        if (a != RegisterPage::Action::Delete)
            return true;
        // Its verifications and checks go with it: the question says how many.
        Sql::Error err;
        // Counts the instrument's verifications and periodic checks. If the count fails, the error
        // is shown and the delete is refused.
        const auto n = CountInstrumentRecords(DM().db(), key.toInt(), &err);
        if (!n) {
            Notice::failed(err);
            return false;
        }
        QString question = QStringLiteral("是否真的删除该设备？");
        // With 2 verifications and 3 checks, a line naming 2 and 3 is added to the question; with
        // none, only the plain question is asked.
        if (n->verifications + n->checks > 0)
            question += QStringLiteral("\n其%1条检定档案和%2条周期检定记录将一并删除。").arg(n->verifications).arg(n->checks);
        return Msg::askOkCancel(question);
    });
    // Reads the eight register values by column name, so "Dj" here must match the column given to
    // its field. The key is the chosen DevNo, and an action outside the three fails.
    basic->setWriter([this](RegisterPage::Action a, const FormBinder::Values& v, const QVariant& key) {
        const Instrument i{str(v, "DevName"), str(v, "DevSpec"), str(v, "UseDepart"), str(v, "DNo"),
                           str(v, "MeasureArea"), str(v, "FDZ"), str(v, "Dj"), str(v, "ZJ")};
        switch (a) {
        case RegisterPage::Action::Add: return outcome(AddInstrument(DM().db(), i));
        case RegisterPage::Action::Modify: return outcome(ModifyInstrument(DM().db(), key.toInt(), i));
        case RegisterPage::Action::Delete: return outcome(DeleteInstrument(DM().db(), key.toInt()));
        }
        return outcome(false);
    });
    basic->setAfterWrite([this](RegisterPage::Action a, const QVariant&) {
        // A modify or delete empties only name, spec and department.
        if (a != RegisterPage::Action::Add && m_keptAfterModify.size() == 5) {
            const QList<QLineEdit*> kept{edt_No, edt_MeasureArea, edt_FDZ, edt_DJ, edt_ZJ};
            for (int i = 0; i < kept.size(); ++i)
                kept[i]->setText(m_keptAfterModify[i]);
        }
        // Both pickers list instruments, so every register write reruns them.
        reloadInstruments();
        // A deleted instrument's records leave the other pages with it.
        if (a == RegisterPage::Action::Delete) {
            verification->reload();
            periodic->reload();
        }
    });

    // ---- 检定档案: official verifications
    Edt_Name1 = readOnlyEdit();
    Edt_Spec1 = readOnlyEdit();
    Edt_UseDepart1 = readOnlyEdit();
    Edt_CheckDepart = new QLineEdit;
    Edt_Certificate = new QLineEdit;
    // Starts at today; ResetVerification sets it back to today after each write.
    DTP_Checktime = new QDateEdit(QDate::currentDate());
    DTP_Checktime->setCalendarPopup(true);
    DTP_Checktime->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    Edt_Validtime = new QLineEdit;
    Edt_CheckBook = new QLineEdit;
    const QString devGroup = QStringLiteral("器具信息");
    const QString checkGroup = QStringLiteral("检验内容");
    RegisterSpec c;
    c.table = {QStringLiteral("MeasureCheck"), QStringLiteral("AutoIndex")};
    // The first three fields pass write false and only show the picked instrument. The check date
    // is tied to DTP_Checktime as an Auto field with today's date.
    c.fields = {text("DevName", "器具名称", Edt_Name1, devGroup, false),
                text("DevSpec", "规格型号", Edt_Spec1, devGroup, false),
                text("UseDepart", "使用部门", Edt_UseDepart1, devGroup, false),
                text("CheckDepart", "鉴定部门", Edt_CheckDepart, checkGroup),
                text("Certificate", "证书编号", Edt_Certificate, checkGroup),
                {QStringLiteral("CheckTime"), QStringLiteral("鉴定日期"), FieldKind::Auto, QDate::currentDate(), {}, {}, DTP_Checktime, true, checkGroup},
                text("Validtime", "有效期限", Edt_Validtime, checkGroup),
                text("CheckBook", "鉴 定 书", Edt_CheckBook, checkGroup)};
    // fields[3] is CheckDepart, the only required field on this page.
    c.fields[3].requiredMessage = QStringLiteral("鉴定部门不能为空！");
    c.listColumns = {{QStringLiteral("DevNo"), QStringLiteral("编号"), 50, ColFmt::Text, QStringLiteral("C.DevNo")},
                     {QStringLiteral("DevName"), QStringLiteral("器具名称"), 120},
                     {QStringLiteral("DevSpec"), QStringLiteral("规格"), 90},
                     {QStringLiteral("UseDepart"), QStringLiteral("使用部门"), 90},
                     {QStringLiteral("CheckDepart"), QStringLiteral("鉴定部门"), 120},
                     {QStringLiteral("Certificate"), QStringLiteral("证书编号"), 90},
                     {QStringLiteral("CheckTime"), QStringLiteral("鉴定日期"), 90, ColFmt::Date},
                     {QStringLiteral("Validtime"), QStringLiteral("有效期限"), 80},
                     {QStringLiteral("CheckBook"), QStringLiteral("鉴定书"), 100},
                     {QStringLiteral("CheckMan"), QStringLiteral("记录人"), 70}};
    c.texts.deleteQuestion = QStringLiteral("是否真的删除该记录？");
    // The print button's report definition is built when it is asked for.
    c.reportDef = [] { return VerificationReportDef(); };
    c.listSql = VerificationListQuery().sql;
    c.listOrder = VerificationListQuery().order;
    verification = new RegisterPage(c, this);
    btn_CheckAdd = verification->btnAdd;
    btn_CheckModify = verification->btnModify;
    btn_CheckDelete = verification->btnDelete;
    btn_Print = verification->btnPrint;
    wwDBGrid2 = verification->list;
    wwDBGrid3 = addPicker(verification, QStringLiteral("计量器具"),
                          {instrumentColumns()[0], instrumentColumns()[1], {QStringLiteral("DevSpec"), QStringLiteral("规格"), 100},
                           instrumentColumns()[3]});
    PageControl1->addTab(verification, QStringLiteral("检定档案"));

    // Modify and delete need a chosen verification. An add needs a picked instrument, because the
    // writer dereferences m_verifyDev.
    verification->setPrecondition([this](RegisterPage::Action a) {
        if (a != RegisterPage::Action::Add)
            return verification->chosenKey().isValid();
        if (!m_verifyDev) {
            Msg::info(NoInstrument);
            return false;
        }
        return true;
    });
    verification->setWriter([this](RegisterPage::Action a, const FormBinder::Values& v, const QVariant& key) {
        // The date is read from DTP_Checktime at start of day rather than from v, and the recorder
        // is always the current operator. A modify passes no instrument, so it keeps the stored
        // one.
        const Verification rec{str(v, "CheckDepart"), str(v, "Certificate"), str(v, "Validtime"), DTP_Checktime->date().startOfDay(),
                               str(v, "CheckBook"), CurrentOperator.OperName};
        switch (a) {
        case RegisterPage::Action::Add: return outcome(AddVerification(DM().db(), *m_verifyDev, rec));
        case RegisterPage::Action::Modify: return outcome(ModifyVerification(DM().db(), key.toInt(), rec));
        case RegisterPage::Action::Delete: return outcome(DeleteVerification(DM().db(), key.toInt()));
        }
        return outcome(false);
    });
    // Every write, deletes included, empties the form and forgets the picked instrument, so the
    // next add needs a new pick.
    verification->setAfterWrite([this](RegisterPage::Action, const QVariant&) { ResetVerification(); });
    // Choosing a verification row points m_verifyDev at its instrument, so an add straight after
    // uses that instrument.
    connect(verification, &RegisterPage::rowChosen, this, [this](int row) {
        if (row >= 0)
            m_verifyDev = devNoAt(wwDBGrid2, row);
    });
    // A pick from the instrument list sets the instrument for the next add and shows its name,
    // spec and department.
    connect(wwDBGrid3, &QueryList::rowChosen, this, [this](int row, bool) {
        if (row < 0)
            return;
        m_verifyDev = devNoAt(wwDBGrid3, row);
        Edt_Name1->setText(wwDBGrid3->valueAt(row, QStringLiteral("DevName")).toString());
        Edt_Spec1->setText(wwDBGrid3->valueAt(row, QStringLiteral("DevSpec")).toString());
        Edt_UseDepart1->setText(wwDBGrid3->valueAt(row, QStringLiteral("UseDepart")).toString());
    });

    // ---- 周期检定: periodic checks. Its fields stay after an add; the screen fills and
    // empties them itself.
    edt_DName = new QLineEdit;
    edt_UseDepart2 = readOnlyEdit();
    edt_DNo = readOnlyEdit();
    edt_DevSpec = readOnlyEdit();
    edt_Maker = readOnlyEdit();
    // Wide enough for a maker's name of the usual length.
    Ui::fitChars(edt_Maker, Ui::MakerChars);
    dtp_CTime = new QDateTimeEdit(QDateTime::currentDateTime());
    dtp_CTime->setCalendarPopup(true);
    dtp_CTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edt_Check = new QLineEdit;
    edt_Conluson = new QLineEdit;
    CB_CheckMan = new QComboBox;
    // Editable, so an inspector name can be typed as well as chosen.
    CB_CheckMan->setEditable(true);
    const QString pGroup = QStringLiteral("周期检定记录");
    // Every field on this page is marked keep and passes write false. The writer reads the widgets
    // directly.
    auto kept = [&](const char* column, const char* label, QWidget* w, bool write) {
        RegisterField f = text(column, label, w, pGroup, write);
        f.keep = true;
        return f;
    };
    RegisterSpec p;
    p.table = {QStringLiteral("DevCheckInfo"), QStringLiteral("AutoIndex")};
    p.fields = {kept("DevName", "器具名称", edt_DName, false),      kept("UseDepart", "使用单位", edt_UseDepart2, false),
                kept("DNo", "器    号", edt_DNo, false),           kept("DevSpec", "器    型", edt_DevSpec, false),
                kept("Maker", "制造厂商", edt_Maker, false),       kept("CheckDate", "检定日期", dtp_CTime, false),
                kept("CheckCirce", "检修简况", edt_Check, false), kept("Concluson", "结    论", edt_Conluson, false),
                kept("CheckMan", "检 验 人", CB_CheckMan, false)};
    p.fieldsPerRow = 5;
    // Choosing a row does not load it through the page; the rowChosen handler below fills the
    // fields.
    p.loadChosenRow = false;
    p.captions.modify = QString();
    // With an empty caption and canModify off, checks on this page can only be added or deleted.
    p.canModify = false;
    p.captions.reset = QStringLiteral("重置");
    p.listColumns = {{QStringLiteral("DevName"), QStringLiteral("器具名称"), 120},
                     {QStringLiteral("UseDePart"), QStringLiteral("使用单位"), 90},
                     {QStringLiteral("DNo"), QStringLiteral("器号"), 80},
                     {QStringLiteral("DevSpec"), QStringLiteral("器型"), 90},
                     {QStringLiteral("Maker"), QStringLiteral("生产厂商"), 100},
                     {QStringLiteral("CheckDate"), QStringLiteral("检定日期"), 90, ColFmt::Date},
                     {QStringLiteral("CheckCirce"), QStringLiteral("检修简况"), 160},
                     {QStringLiteral("Concluson"), QStringLiteral("结论"), 120},
                     {QStringLiteral("CheckMan"), QStringLiteral("检验人"), 70}};
    p.listSql = PeriodicCheckListQuery().sql;
    p.listOrder = PeriodicCheckListQuery().order;
    periodic = new RegisterPage(p, this);
    btn_PAdd = periodic->btnAdd;
    btn_PDelete = periodic->btnDelete;
    btn_PReset = periodic->btnReset;
    DBGrid3 = periodic->list;
    DBGrid2 = addPicker(periodic, QStringLiteral("计量器具"), instrumentColumns());
    PageControl1->addTab(periodic, QStringLiteral("周期检定"));
    // Removes every clicked connection from the page, so a click runs only ResetPeriodic. That
    // also clears the kept fields and m_checkDev.
    disconnect(btn_PReset, &QPushButton::clicked, periodic, nullptr);
    connect(btn_PReset, &QPushButton::clicked, this, &TFrm_MeasureDev::ResetPeriodic);

    // Delete needs only a chosen check. Add needs a picked instrument plus a description and a
    // conclusion. Text of only spaces counts as empty, and focus moves to the empty field.
    periodic->setPrecondition([this](RegisterPage::Action a) {
        if (a == RegisterPage::Action::Delete)
            return periodic->chosenKey().isValid(); // deleted without a question
        if (!m_checkDev) {
            Msg::info(NoInstrument);
            return false;
        }
        if (edt_Check->text().trimmed().isEmpty()) {
            Msg::info(QStringLiteral("请输入检修情况!"));
            edt_Check->setFocus();
            return false;
        }
        if (edt_Conluson->text().trimmed().isEmpty()) {
            Msg::info(QStringLiteral("请输入结论!"));
            edt_Conluson->setFocus();
            return false;
        }
        return true;
    });
    // The form values are ignored. Since modify is off, any action other than delete is treated as
    // an add.
    periodic->setWriter([this](RegisterPage::Action a, const FormBinder::Values&, const QVariant& key) {
        if (a == RegisterPage::Action::Delete)
            return outcome(DeletePeriodicCheck(DM().db(), key.toInt()));
        // Takes the full date-time from dtp_CTime and the inspector from the combo's current text,
        // whether typed or chosen.
        const PeriodicCheck rec{dtp_CTime->dateTime(), edt_Check->text(), edt_Conluson->text(), CB_CheckMan->currentText()};
        return outcome(AddPeriodicCheck(DM().db(), *m_checkDev, rec));
    });
    // After an add, the fields and the picked instrument stay; only a delete resets the page.
    periodic->setAfterWrite([this](RegisterPage::Action a, const QVariant&) {
        if (a == RegisterPage::Action::Delete)
            ResetPeriodic();
    });
    // Used by both lists: sets m_checkDev from the row's DevNo and shows the row's name,
    // department, number and spec.
    auto fillInstrument = [this](QueryList* list, int row) {
        m_checkDev = devNoAt(list, row);
        edt_DName->setText(list->valueAt(row, QStringLiteral("DevName")).toString());
        edt_UseDepart2->setText(list->valueAt(row, QStringLiteral("UseDepart")).toString());
        edt_DNo->setText(list->valueAt(row, QStringLiteral("DNo")).toString());
        edt_DevSpec->setText(list->valueAt(row, QStringLiteral("DevSpec")).toString());
    };
    connect(DBGrid2, &QueryList::rowChosen, this, [this, fillInstrument](int row, bool) {
        if (row >= 0)
            fillInstrument(DBGrid2, row);
    });
    // A chosen check fills its instrument from the check list's own columns, then fills its
    // description, conclusion and inspector.
    connect(periodic, &RegisterPage::rowChosen, this, [this, fillInstrument](int row) {
        if (row < 0)
            return;
        fillInstrument(DBGrid3, row);
        edt_Check->setText(DBGrid3->valueAt(row, QStringLiteral("CheckCirce")).toString());
        edt_Conluson->setText(DBGrid3->valueAt(row, QStringLiteral("Concluson")).toString());
        CB_CheckMan->setEditText(DBGrid3->valueAt(row, QStringLiteral("CheckMan")).toString());
    });
}

// Every show starts on the first tab with empty forms and fresh lists. Each page is reset before
// it is reloaded, and the cursor ends in the name field.
void TFrm_MeasureDev::formShow()
{
    PageControl1->setCurrentIndex(0);
    basic->resetForm();
    basic->reload();
    reloadInstruments();
    ResetVerification();
    verification->reload();
    ResetPeriodic();
    periodic->reload();
    Edt_Name->setFocus();
}

// Reruns only the two pickers; the register's own list is reloaded by its page.
void TFrm_MeasureDev::reloadInstruments()
{
    runInstrumentList(wwDBGrid3);
    runInstrumentList(DBGrid2);
}

// Also sets the check date back to today and drops the picked instrument, which blocks an add
// until the next pick.
void TFrm_MeasureDev::ResetVerification()
{
    verification->resetForm();
    DTP_Checktime->setDate(QDate::currentDate());
    m_verifyDev.reset();
}

// The kept fields are cleared one by one after resetForm, since the screen empties them itself.
void TFrm_MeasureDev::ResetPeriodic()
{
    periodic->resetForm();
    for (QLineEdit* e : {edt_DName, edt_UseDepart2, edt_DNo, edt_DevSpec, edt_Maker, edt_Check, edt_Conluson})
        e->clear();
    dtp_CTime->setDateTime(QDateTime::currentDateTime());
    // Index -1 together with empty edit text leaves neither a listed nor a typed name.
    CB_CheckMan->setCurrentIndex(-1);
    CB_CheckMan->setEditText(QString());
    m_checkDev.reset();
}
