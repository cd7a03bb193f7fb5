/*
 * Records quality acceptance of medical devices on one page. The constructor describes the form to
 * a RegisterPage (fields, list columns, captions, report) and hands it a list source, an input
 * check, a writer and an after-write step; the page then drives add, delete and print through
 * these. Below the form, a second list shows stock batches matching the typed name, and a key
 * pressed in it copies the current batch into the form and keeps its stock index and batch number
 * for the record. Adding requires the chosen officer's password. A date range narrows the record
 * list until the next write or show.
 */
#include "MedicalHickey.h"

#include "MedicalHickeyRpt.h"
#include "app/DataModule.h"
#include "app/Money.h"
#include "app/Msg.h"
#include "app/Operators.h"
#include "app/Settings.h"
#include "app/ui/EnterChain.h"
#include "app/ui/QueryList.h"
#include "app/ui/RegisterPage.h"
#include "Notice.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace {

const QString InputCaption = QStringLiteral("输入错误");
const QString BadPasswordText = QStringLiteral("用户名或,密码错误!请重新输入");
const QString Group = QStringLiteral("医疗器械质量验收");

// Editable, so a verdict other than the two offered can be typed. ResetForm relies on item 0 being
// the first verdict.
QComboBox* verdictBox()
{
    auto* cb = new QComboBox;
    cb->setEditable(true);
    cb->addItems({QStringLiteral("合格"), QStringLiteral("不合格")});
    return cb;
}

// Every field is text in the one group. CheckName and Pwd pass write false; the writer takes the
// officer from officerId, not from the values.
RegisterField text(const QString& column, const QString& label, QWidget* w, bool write = true)
{
    return {column, label, FieldKind::Text, {}, {}, {}, w, write, Group};
}

QString str(const FormBinder::Values& v, const char* column)
{
    return v.value(QString::fromLatin1(column)).toString();
}

} // namespace

// The QPointer turns null once the screen is destroyed, so the next call builds a new one.
Tfrm_MedicalHickey* frm_MedicalHickey()
{
    static QPointer<Tfrm_MedicalHickey> f;
    if (!f)
        f = new Tfrm_MedicalHickey;
    return f;
}

Tfrm_MedicalHickey::Tfrm_MedicalHickey(QWidget* parent)
    : ScreenBase(parent)
{
    setWindowTitle(QStringLiteral("医疗器械质量验收"));
    edt_Name = new QLineEdit;
    edt_Spec = new QLineEdit;
    edt_PassNo = new QLineEdit;
    edt_Mft = new QLineEdit;
    edt_Pass = new QLineEdit;
    edt_VTime = new QLineEdit;
    edt_RegistNo = new QLineEdit;
    edt_Num = new QLineEdit;
    edt_Price = new QLineEdit;
    edt_Supplyer = new QLineEdit;
    edt_StockDate = new QLineEdit;
    edt_DrugUnit = new QLineEdit;
    edt_XKZ = new QLineEdit;
    edt_Q = verdictBox();
    edt_Concluson = verdictBox();
    CB_CheckMan = new QComboBox;
    CB_CheckMan->setEditable(true);
    edt_Pwd = new QLineEdit;
    edt_Pwd->setEchoMode(QLineEdit::Password);

    RegisterSpec spec;
    spec.table = {QStringLiteral("MedicalHickeyInfo"), QStringLiteral("AutoIndex")};
    spec.fields = {text(QStringLiteral("Name"), QStringLiteral("产品名称"), edt_Name),
                   text(QStringLiteral("Spec"), QStringLiteral("型号规格"), edt_Spec),
                   text(QStringLiteral("PassNo"), QStringLiteral("生产批号"), edt_PassNo),
                   text(QStringLiteral("Mft"), QStringLiteral("生产企业"), edt_Mft),
                   text(QStringLiteral("Pass"), QStringLiteral("灭菌批号"), edt_Pass),
                   text(QStringLiteral("VTime"), QStringLiteral("有 效 期"), edt_VTime),
                   text(QStringLiteral("RegistNo"), QStringLiteral("注册证号"), edt_RegistNo),
                   text(QStringLiteral("Num"), QStringLiteral("数    量"), edt_Num),
                   text(QStringLiteral("Price"), QStringLiteral("购进价格"), edt_Price),
                   text(QStringLiteral("Supplyer"), QStringLiteral("来货单位"), edt_Supplyer),
                   text(QStringLiteral("StockDate"), QStringLiteral("到货日期"), edt_StockDate),
                   text(QStringLiteral("DUnit"), QStringLiteral("单    位"), edt_DrugUnit),
                   text(QStringLiteral("XKZ"), QStringLiteral("生产许可证"), edt_XKZ),
                   text(QStringLiteral("Q"), QStringLiteral("外观质量"), edt_Q),
                   text(QStringLiteral("Concluson"), QStringLiteral("验收结论"), edt_Concluson),
                   text(QStringLiteral("CheckName"), QStringLiteral("验 收 员"), CB_CheckMan, false),
                   text(QStringLiteral("Pwd"), QStringLiteral("密    码"), edt_Pwd, false)};
    spec.fieldsPerRow = 4;
    spec.listColumns = {{QStringLiteral("CheckDate"), QStringLiteral("验收日期"), 130, ColFmt::DateTime},
                        {QStringLiteral("Name"), QStringLiteral("产品名称"), 120},
                        {QStringLiteral("Spec"), QStringLiteral("型号规格"), 80},
                        {QStringLiteral("Supplyer"), QStringLiteral("来货单位"), 120},
                        {QStringLiteral("Mft"), QStringLiteral("生产企业"), 120},
                        {QStringLiteral("PassNo"), QStringLiteral("生产批号"), 80},
                        {QStringLiteral("Pass"), QStringLiteral("灭菌批号"), 80},
                        {QStringLiteral("VTime"), QStringLiteral("有效期"), 70},
                        {QStringLiteral("RegistNo"), QStringLiteral("注册证号"), 100},
                        {QStringLiteral("Num"), QStringLiteral("数量"), 60, ColFmt::Money},
                        {QStringLiteral("Price"), QStringLiteral("购进价格"), 70, QStringLiteral("#0.0000")},
                        {QStringLiteral("Concluson"), QStringLiteral("验收结论"), 60},
                        {QStringLiteral("CheckName"), QStringLiteral("验收员"), 60}};
    spec.captions.add = QStringLiteral("确定");
    spec.captions.modify = QString();
    spec.captions.reset = QStringLiteral("重填");
    spec.texts.deleteQuestion = QStringLiteral("真的要删除选中的这条记录吗?");
    spec.texts.writeFailed = {QStringLiteral("数据库连接错误,错误DA")};
    // The report definition is built only when asked for, using the user location Settings gives
    // at that moment.
    spec.reportDef = [] { return AcceptanceReportDef(Settings().userLocation()); };
    entry = new RegisterPage(spec, this);
    // The page's own buttons and list under this screen's names.
    btn_Confirm = entry->btnAdd;
    btn_Del = entry->btnDelete;
    btn_Reset = entry->btnReset;
    BitBtn3 = entry->btnPrint;
    DBGrid1 = entry->list;

    // The cast takes the page's layout to be a QVBoxLayout. The date bar and the batch list are
    // appended below the page's content.
    auto* pageLay = static_cast<QVBoxLayout*>(entry->layout());
    auto* bar = new QHBoxLayout;
    dtp_BeginTime = new QDateEdit(entry);
    dtp_EndTime = new QDateEdit(entry);
    for (QDateEdit* d : {dtp_BeginTime, dtp_EndTime}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    Button1 = new QPushButton(QStringLiteral("查询"), entry);
    bar->addWidget(new QLabel(QStringLiteral("开始时间"), entry));
    bar->addWidget(dtp_BeginTime);
    bar->addWidget(new QLabel(QStringLiteral("结束时间"), entry));
    bar->addWidget(dtp_EndTime);
    bar->addWidget(Button1);
    // The page's print button moves into the query bar.
    bar->addWidget(BitBtn3);
    bar->addStretch(1);
    pageLay->addLayout(bar);
    wwDBGrid1 = new QueryList(entry);
    wwDBGrid1->setColumns({{QStringLiteral("DrugName"), QStringLiteral("名称"), 120},
                           {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                           {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 80},
                           {QStringLiteral("PassNo"), QStringLiteral("批准文号"), 110},
                           {QStringLiteral("RegisterNo"), QStringLiteral("注册证号"), 110},
                           {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 140},
                           {QStringLiteral("ValidTime"), QStringLiteral("有效期"), 70},
                           {QStringLiteral("ProductNo"), QStringLiteral("生产批号"), 80},
                           {QStringLiteral("StockAmount"), QStringLiteral("数量"), 60, ColFmt::Money},
                           {QStringLiteral("StockPrice"), QStringLiteral("进价"), 70, QStringLiteral("#0.0000")}});
    pageLay->addWidget(wwDBGrid1, 1);
    // Keys in the batch list go to eventFilter, which takes the current row.
    wwDBGrid1->installEventFilter(this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(entry);

    EnterChain* chain = entry->enterChain();
    const auto to = [chain](QWidget* from, QWidget* next) { chain->link(from, [next]() -> QWidget* { return next; }); };
    // Enter on the name jumps to the batch list so a batch can be taken at once; the links after
    // it follow the order of hand entry, not field order.
    to(edt_Name, wwDBGrid1);
    to(edt_Spec, edt_PassNo);
    to(edt_PassNo, edt_VTime);
    to(edt_VTime, edt_RegistNo);
    to(edt_RegistNo, edt_Pass);
    to(edt_Pass, edt_Q);
    to(edt_Q, edt_Concluson);
    to(edt_Mft, edt_Supplyer);
    to(edt_Supplyer, edt_Pass);
    to(edt_XKZ, edt_Supplyer);
    to(edt_Num, edt_Price);
    to(edt_Price, edt_Concluson);
    to(CB_CheckMan, edt_Pwd);
    to(edt_Pwd, btn_Confirm);
    chain->stop(edt_Concluson);

    // m_period is read at each reload: the chosen range after 查询, the whole list otherwise.
    entry->setListSource([this] {
        const QualityList l = m_period ? AcceptanceRecordsQuery(m_period->first, m_period->second) : AcceptanceRecordsQuery();
        return RegisterPage::ListQuery{l.sql, l.binds, l.order};
    });
    // Only Add is checked; a delete goes straight to the writer. The tests run in order and stop
    // at the first failure, showing its message and focusing that widget. An empty Problem is
    // returned because the message has already been shown.
    entry->setCheck([this](RegisterPage::Action action, FormBinder::Values&, const QVariant&) -> std::optional<FormBinder::Problem> {
        if (action != RegisterPage::Action::Add)
            return std::nullopt;
        const auto refuse = [](QWidget* w, const char* message) {
            Msg::error(QString::fromUtf8(message), InputCaption);
            w->setFocus();
            return std::optional<FormBinder::Problem>(FormBinder::Problem{});
        };
        if (edt_Name->text().trimmed().isEmpty())
            return refuse(edt_Name, "产品名称不能为空!");
        if (edt_Num->text().trimmed().isEmpty())
            return refuse(edt_Num, "数量不能为空!");
        if (edt_Price->text().trimmed().isEmpty())
            return refuse(edt_Price, "价格不能为空!");
        if (!Money::parseQuantity(edt_Num->text()))
            return refuse(edt_Num, "请填写正确的数量");
        if (!Money::parsePrice(edt_Price->text()))
            return refuse(edt_Price, "请填写正确的价格");
        if (edt_Concluson->currentText().trimmed().isEmpty())
            return refuse(edt_Concluson, "验收结论不能为空!");
        if (CB_CheckMan->currentText().trimmed().isEmpty())
            return refuse(CB_CheckMan, "请输入签字员");
        if (edt_Pwd->text().isEmpty())
            return refuse(edt_Pwd, "请输入密码");
        // The officer chosen now signs: his password is checked again.
        if (!edt_PwdExit())
            return FormBinder::Problem{};
        return std::nullopt;
    });
    entry->setWriter([this](RegisterPage::Action action, const FormBinder::Values& v, const QVariant& key) {
        RegisterPage::WriteOutcome out;
        // A delete needs only the row key. On failure the returned refusal reports it to the page.
        if (action == RegisterPage::Action::Delete) {
            if (!DeleteAcceptance(DM().db(), key.toInt())) {
                Notice::failed(QStringLiteral("数据库连接失败,错误AKK"));
                out.refusal = FormBinder::Problem{};
            }
            return out;
        }
        AcceptanceInput in;
        // Stock index and batch number are set only when a batch was taken; a record typed by hand
        // leaves them at their defaults.
        if (m_taken) {
            in.stockIndex = m_taken->stockIndex;
            in.ph = m_taken->ph;
        }
        in.name = str(v, "Name");
        in.spec = str(v, "Spec");
        in.passNo = str(v, "PassNo");
        in.mft = str(v, "Mft");
        in.pass = str(v, "Pass");
        in.vtime = str(v, "VTime");
        in.registNo = str(v, "RegistNo");
        // Quantity and price are parsed again from the widgets rather than taken from the values;
        // a text that does not parse writes 0.
        in.num = Money::parseQuantity(edt_Num->text()).value_or(0);
        in.price = Money::parsePrice(edt_Price->text()).value_or(0);
        in.concluson = edt_Concluson->currentText();
        // Empty when the officer text matches no list item. checkDate is the moment of writing,
        // while the arrival date goes in stockDate as text.
        in.checkId = officerId();
        in.checkDate = QDateTime::currentDateTime();
        in.supplyer = str(v, "Supplyer");
        in.q = edt_Q->currentText();
        in.stockDate = str(v, "StockDate");
        in.xkz = str(v, "XKZ");
        in.dunit = str(v, "DUnit");
        if (!AddAcceptance(DM().db(), in))
            out.result = RegisterResult::Failed;
        return out;
    });
    entry->setAfterWrite([this](RegisterPage::Action, const QVariant&) {
        // Resetting the form also drops the taken batch, so the next record starts unlinked.
        m_period.reset(); // the record just made or deleted shows in the whole list
        ResetForm();
        entry->reload();
    });
    connect(entry, &RegisterPage::rowChosen, this, [](int row) {
        // A negative row means the list had nothing to choose.
        if (row < 0)
            Msg::error(QStringLiteral("没有记录!"));
    });
    // The page's own reset is cut off so that reset goes through ResetForm, which also drops the
    // taken batch and restores the verdicts.
    disconnect(btn_Reset, &QPushButton::clicked, entry, nullptr);
    connect(btn_Reset, &QPushButton::clicked, this, &Tfrm_MedicalHickey::ResetForm);
    // textEdited fires only on typing, not on setText, so filling the name in TakeBatch does not
    // reload the batch list.
    connect(edt_Name, &QLineEdit::textEdited, this, &Tfrm_MedicalHickey::LoadBatches);
    // The password is checked as soon as the field is left; an empty field is skipped so passing
    // through it raises no error. The Add check runs the test again.
    connect(edt_Pwd, &QLineEdit::editingFinished, this, [this] {
        if (!edt_Pwd->text().isEmpty())
            edt_PwdExit();
    });
    connect(Button1, &QPushButton::clicked, this, &Tfrm_MedicalHickey::Button1Click);
}

// The officer list is refilled on each show, with text "id.name" and the id as item data. The
// selection is cleared so nobody signs by default. The dates default to the last 30 days, but
// m_period is cleared, so the whole list shows until 查询 is pressed.
void Tfrm_MedicalHickey::formShow()
{
    ResetForm();
    CB_CheckMan->clear();
    if (const auto officers = ActiveOfficers(DM().db())) {
        for (const Officer& o : *officers)
            CB_CheckMan->addItem(o.operId + QLatin1Char('.') + o.operName, o.operId);
    } else {
        Notice::failed();
    }
    CB_CheckMan->setCurrentIndex(-1);
    CB_CheckMan->clearEditText();
    dtp_BeginTime->setDate(QDate::currentDate().addDays(-30));
    dtp_EndTime->setDate(QDate::currentDate());
    m_period.reset();
    entry->reload();
    LoadBatches();
    edt_Name->setFocus();
}

QString Tfrm_MedicalHickey::officerId() const
{
    // Only an officer of the list signs; a name typed by hand names nobody.
    const int i = CB_CheckMan->findText(CB_CheckMan->currentText(), Qt::MatchExactly);
    return i >= 0 ? CB_CheckMan->itemData(i).toString() : QString();
}

bool Tfrm_MedicalHickey::LoadBatches()
{
    // Matches on the trimmed name and the database dialect, and returns whether setQuery
    // succeeded.
    const QualityList l = DeviceBatchesQuery(DM().dialect(), edt_Name->text().trimmed());
    return wwDBGrid1->setQuery(l.sql, l.binds, l.order);
}

void Tfrm_MedicalHickey::TakeBatch()
{
    const int row = wwDBGrid1->currentRowIndex();
    if (wwDBGrid1->isEmpty() || row < 0) {
        Msg::info(QStringLiteral("没有产品!"));
        return;
    }
    const QSqlRecord r = wwDBGrid1->listModel()->record(row);
    // Kept for the writer; ResetForm clears it again.
    m_taken = Batch{r.value(QStringLiteral("Stock_Index")).toString(), r.value(QStringLiteral("PassNo")).toString()};
    edt_Name->setText(r.value(QStringLiteral("DrugName")).toString());
    edt_Spec->setText(r.value(QStringLiteral("DrugSpec")).toString());
    edt_PassNo->setText(r.value(QStringLiteral("ProductNo")).toString());
    edt_Mft->setText(r.value(QStringLiteral("Manufacturer")).toString());
    edt_VTime->setText(r.value(QStringLiteral("ValidTime")).toString());
    edt_RegistNo->setText(r.value(QStringLiteral("RegisterNo")).toString());
    // Fixed decimals: an amount of 12 shows as "12.00" and a price of 3.5 as "3.5000".
    edt_Num->setText(QString::number(r.value(QStringLiteral("StockAmount")).toDouble(), 'f', 2));
    edt_Price->setText(QString::number(r.value(QStringLiteral("StockPrice")).toDouble(), 'f', 4));
    const QDateTime arrived = DbValue::toDateTime(r.value(QStringLiteral("StockDate")));
    // An invalid or missing arrival date leaves the field empty.
    edt_StockDate->setText(arrived.isValid() ? arrived.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    edt_DrugUnit->setText(r.value(QStringLiteral("DrugUnit")).toString());
    edt_Supplyer->setText(r.value(QStringLiteral("Name")).toString());
    // Focus moves to the licence field, which the batch does not fill.
    edt_XKZ->setFocus();
}

bool Tfrm_MedicalHickey::edt_PwdExit()
{
    if (VerifyOperatorPassword(DM().db(), officerId(), edt_Pwd->text()))
        return true;
    Msg::error(BadPasswordText, InputCaption);
    // Both the password and the officer are cleared, so both must be entered again.
    edt_Pwd->clear();
    CB_CheckMan->setCurrentIndex(-1);
    CB_CheckMan->clearEditText();
    return false;
}

void Tfrm_MedicalHickey::Button1Click()
{
    // The range holds until the next write or show, and the dates are passed to the query as they
    // stand.
    m_period = std::make_pair(dtp_BeginTime->date(), dtp_EndTime->date());
    entry->reload();
}

void Tfrm_MedicalHickey::ResetForm()
{
    entry->resetForm();
    m_taken.reset();
    // The first verdict in both boxes (the reset above emptied their texts).
    for (QComboBox* cb : {edt_Concluson, edt_Q}) {
        cb->setCurrentIndex(0);
        cb->setEditText(cb->itemText(0));
    }
    CB_CheckMan->setCurrentIndex(-1);
    CB_CheckMan->clearEditText();
}

bool Tfrm_MedicalHickey::eventFilter(QObject* o, QEvent* e)
{
    // A character key or Enter in the batch list takes its current row.
    if (o == wwDBGrid1 && e->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(e)->text().isEmpty()) {
        TakeBatch();
        return true;
    }
    return ScreenBase::eventFilter(o, e);
}
