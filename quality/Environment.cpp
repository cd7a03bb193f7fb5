/*
 * Builds the climate-log screen as two tabs: an entry page driven by a RegisterPage that stores
 * one reading per submit through RecordClimate, and a query page whose list LoadQueryList rebuilds
 * whenever its dates or room change. Both room boxes are filled from m_rooms, which formShow loads
 * on each showing, and roomAt turns a box index into a room id, so the boxes must stay in step
 * with m_rooms. The entry list shows its own room's readings of the entry date, and the entry
 * page's changed signal also reloads the query list. Printing takes the rows the query list holds.
 */
#include "Environment.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/ui/QueryList.h"
#include "app/ui/RegisterPage.h"
#include "stock/StockOutKit.h"
#include "Notice.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Shown when a reading is submitted while no room is chosen.
const QString NoRoomText = QStringLiteral("请选择库房!");
const QString AllRooms = QStringLiteral("全部");
const QString GroupTitle = QStringLiteral("库房温湿度纪录：");

// The columns shared by both pages' lists; the names match the columns selected by
// ClimateListQuery.
std::vector<ListColumn> climateColumns()
{
    return {{QStringLiteral("RecDate"), QStringLiteral("纪录日期"), 140, ColFmt::DateTime},
            {QStringLiteral("Name"), QStringLiteral("库房名"), 90},
            {QStringLiteral("CType"), QStringLiteral("库房类型"), 70},
            {QStringLiteral("Temperature"), QStringLiteral("温度℃ "), 60, ColFmt::Money},
            {QStringLiteral("Humidity"), QStringLiteral("相对湿度%"), 70, ColFmt::Money},
            {QStringLiteral("ActionMemo"), QStringLiteral("超标养护措施"), 160},
            {QStringLiteral("AfterTemp"), QStringLiteral("养护温度℃ "), 70, ColFmt::Money},
            {QStringLiteral("AfterHumidity"), QStringLiteral("养护相对湿度%"), 90, ColFmt::Money},
            {QStringLiteral("OperName"), QStringLiteral("操作员"), 70}};
}

RegisterField numberField(const QString& column, const QString& label, QLineEdit* edit)
{
    // Every number is required, also when no care measure was needed; stored as typed.
    return {column, label, FieldKind::Number, {}, QString(), QString::fromUtf8(BadInputText), edit, true, GroupTitle};
}

} // namespace

// Returns the one screen, built on first call; the QPointer turns null when the widget is
// destroyed, so the next call builds a new one instead of returning a dangling pointer.
TFrm_Environment* Frm_Environment()
{
    static QPointer<TFrm_Environment> f;
    if (!f)
        f = new TFrm_Environment;
    return f;
}

TFrm_Environment::TFrm_Environment(QWidget* parent)
    : ScreenBase(parent)
{
    setWindowTitle(QStringLiteral("库房温湿度"));
    PageControl1 = new QTabWidget(this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(PageControl1);

    // Entry page.
    DateTimePicker1 = new QDateEdit;
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker2 = new QTimeEdit;
    DateTimePicker2->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    CBCabinet = new QComboBox;
    LTemp = new QLabel(QStringLiteral("℃ "));
    edtTemp = new QLineEdit;
    edtHumi = new QLineEdit;
    edt_Action = new QLineEdit;
    edtAfterTemp = new QLineEdit;
    edtAfterHumi = new QLineEdit;
    edtTemp->setObjectName(QStringLiteral("edtTemp"));
    edtHumi->setObjectName(QStringLiteral("edtHumi"));
    edtAfterTemp->setObjectName(QStringLiteral("edtAfterTemp"));
    edtAfterHumi->setObjectName(QStringLiteral("edtAfterHumi"));

    RegisterSpec spec;
    // No key column and insert only: this page adds readings and never changes or deletes one.
    spec.table = {QStringLiteral("Environment"), QString()};
    spec.insertOnly = true;
    spec.captions.add = QStringLiteral("纪录");
    spec.captions.reset = QStringLiteral("取消");
    spec.escResets = true;
    spec.fieldsPerRow = 4;
    // The room and the reference range of its type; the pickers keep their values on reset.
    RegisterField room{QStringLiteral("Name"), QStringLiteral("库    房"), FieldKind::Auto, {}, {}, {}, CBCabinet, false, GroupTitle};
    auto* reference = new QWidget;
    auto* referenceRow = new QHBoxLayout(reference);
    referenceRow->setContentsMargins(0, 0, 0, 0);
    referenceRow->addWidget(new QLabel(QStringLiteral("参考温度范围"), reference));
    referenceRow->addWidget(LTemp);
    room.beside = reference;
    // The writer and the list source read the two pickers directly rather than the form values;
    // the picked date both stamps the reading and chooses the day the entry list shows.
    spec.fields = {{QStringLiteral("RecDate"), QStringLiteral("纪录日期"), FieldKind::Auto, {}, {}, {}, DateTimePicker1, false, GroupTitle, true},
                   {QStringLiteral("RecTime"), QStringLiteral("时    间"), FieldKind::Auto, {}, {}, {}, DateTimePicker2, false, GroupTitle, true},
                   room,
                   numberField(QStringLiteral("Temperature"), QStringLiteral("温    度"), edtTemp),
                   numberField(QStringLiteral("Humidity"), QStringLiteral("相对湿度"), edtHumi),
                   {QStringLiteral("ActionMemo"), QStringLiteral("超标养护措施"), FieldKind::Text, {}, {}, {}, edt_Action, true, GroupTitle},
                   numberField(QStringLiteral("AfterTemp"), QStringLiteral("养护温度"), edtAfterTemp),
                   numberField(QStringLiteral("AfterHumidity"), QStringLiteral("养护相对湿度"), edtAfterHumi)};
    spec.listColumns = climateColumns();
    entry = new RegisterPage(spec);
    BtnOk = entry->btnAdd;
    BtnCancel = entry->btnReset;
    wwDBGrid1 = entry->list;
    PageControl1->addTab(entry, QStringLiteral("库房温湿度纪录"));

    // The entry list covers one day, the picked entry date (it is both first and last), narrowed
    // to the room in CBCabinet; with no room chosen roomAt gives nothing and every room of that
    // day is listed.
    entry->setListSource([this] {
        const ClimateList l = ClimateListQuery(DateTimePicker1->date(), DateTimePicker1->date(), roomAt(CBCabinet->currentIndex()));
        return RegisterPage::ListQuery{l.sql, l.binds, l.order};
    });
    // Runs before a write: with no valid room index (empty box or index -1) it tells the user,
    // moves focus to the box and stops the submit.
    entry->setPrecondition([this](RegisterPage::Action) {
        if (roomAt(CBCabinet->currentIndex()))
            return true;
        Msg::info(NoRoomText);
        CBCabinet->setFocus();
        return false;
    });
    // The moment joins the date of DateTimePicker1 and the time of DateTimePicker2 into one
    // QDateTime, stored as RecDate; the RecTime form value is not used. The room falls back to 0
    // only if the writer ran without a room, a case the precondition above turns away.
    entry->setWriter([this](RegisterPage::Action, const FormBinder::Values& v, const QVariant&) {
        ClimateReading r;
        r.roomId = roomAt(CBCabinet->currentIndex()).value_or(0);
        r.operId = CurrentOperator.Oper_ID;
        r.when = QDateTime(DateTimePicker1->date(), DateTimePicker2->time());
        r.temperature = v.value(QStringLiteral("Temperature")).toDouble();
        r.humidity = v.value(QStringLiteral("Humidity")).toDouble();
        r.afterTemperature = v.value(QStringLiteral("AfterTemp")).toDouble();
        r.afterHumidity = v.value(QStringLiteral("AfterHumidity")).toDouble();
        r.actionMemo = v.value(QStringLiteral("ActionMemo")).toString();
        RegisterPage::WriteOutcome out;
        // Only Ok or Failed is reported; no key comes back because the page is insert-only.
        out.result = RecordClimate(DM().db(), r) ? RegisterResult::Ok : RegisterResult::Failed;
        return out;
    });
    // The reference range always belongs to the room shown, chosen by the user or not.
    connect(CBCabinet, &QComboBox::currentIndexChanged, this, &TFrm_Environment::CBCabinetChange);
    // A reading just stored belongs in the query page's list too.
    connect(entry, &RegisterPage::changed, this, &TFrm_Environment::LoadQueryList);

    // Query page.
    auto* queryPage = new QWidget;
    auto* qlay = new QVBoxLayout(queryPage);
    auto* box = new QGroupBox(GroupTitle, queryPage);
    auto* row = new QHBoxLayout(box);
    DateTimePicker3 = new QDateEdit(box);
    DateTimePicker4 = new QDateEdit(box);
    for (QDateEdit* d : {DateTimePicker3, DateTimePicker4}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    // The query box lists "全部" first and then the same rooms as CBCabinet, so its indices are
    // shifted by one against m_rooms.
    CBCabinet1 = new QComboBox(box);
    row->addWidget(new QLabel(QStringLiteral("开始日期"), box));
    row->addWidget(DateTimePicker3);
    row->addWidget(new QLabel(QStringLiteral("结束日期"), box));
    row->addWidget(DateTimePicker4);
    row->addWidget(new QLabel(QStringLiteral("库    房"), box));
    row->addWidget(CBCabinet1);
    row->addStretch(1);
    qlay->addWidget(box);
    wwDBGrid2 = new QueryList(queryPage);
    wwDBGrid2->setColumns(climateColumns());
    qlay->addWidget(wwDBGrid2, 1);
    auto* bar = new QHBoxLayout;
    BitBtn4 = new QPushButton(QStringLiteral("打印"), queryPage);
    bar->addStretch(1);
    bar->addWidget(BitBtn4);
    qlay->addLayout(bar);
    PageControl1->addTab(queryPage, QStringLiteral("纪录查询"));

    // Any change of either date or of the room reruns the list query; formShow blocks these
    // signals while it sets them, so the list loads once.
    connect(DateTimePicker3, &QDateEdit::dateChanged, this, &TFrm_Environment::LoadQueryList);
    connect(DateTimePicker4, &QDateEdit::dateChanged, this, &TFrm_Environment::LoadQueryList);
    connect(CBCabinet1, &QComboBox::currentIndexChanged, this, &TFrm_Environment::LoadQueryList);
    connect(BitBtn4, &QPushButton::clicked, this, &TFrm_Environment::BitBtn4Click);
}

// Maps a box index to a room id; -1 (nothing chosen) or any index past m_rooms gives nothing,
// which callers take as no room (entry) or all rooms (query).
std::optional<int> TFrm_Environment::roomAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_rooms.size()))
        return std::nullopt;
    return m_rooms[static_cast<size_t>(index)].id;
}

void TFrm_Environment::formShow()
{
    // Blocks the query page's signals while its pickers and box are refilled, so LoadQueryList
    // runs once at the end instead of for each change; CBCabinet is not blocked, so its index
    // changes reach CBCabinetChange and keep LTemp on the room shown.
    const QSignalBlocker b3(DateTimePicker3), b4(DateTimePicker4), b5(CBCabinet1);
    DateTimePicker1->setDate(QDate::currentDate());
    DateTimePicker2->setTime(QTime::currentTime());
    // The query page opens on the period from 30 days back to today.
    DateTimePicker3->setDate(QDate::currentDate().addDays(-30));
    DateTimePicker4->setDate(QDate::currentDate());

    // Both boxes are emptied before m_rooms, so a box never holds more rooms than m_rooms;
    // clearing CBCabinet sends index -1, which blanks the reference range.
    CBCabinet->clear();
    CBCabinet1->clear();
    CBCabinet1->addItem(AllRooms);
    m_rooms.clear();
    Sql::Error err;
    // On failure the error is shown and both boxes stay empty apart from "全部", so the entry page
    // refuses readings and the query page lists every room.
    if (auto rooms = LoadClimateRooms(DM().db(), CurrentOperator.Oper_ID, &err)) {
        m_rooms = std::move(*rooms);
        for (const ClimateRoom& r : m_rooms) {
            // Rooms go into both boxes in m_rooms order, keeping index i of CBCabinet and index
            // i+1 of CBCabinet1 on m_rooms[i].
            CBCabinet->addItem(r.name);
            CBCabinet1->addItem(r.name);
        }
    } else {
        Notice::failed(err);
    }
    PageControl1->setCurrentIndex(0);
    entry->resetForm();
    // A keeper of rooms starts on the first of them: a reading typed at once has its room.
    if (!m_rooms.empty())
        CBCabinet->setCurrentIndex(0);
    // Reloaded after the room is set, so the entry list already shows the first room's readings.
    entry->reload();
    LoadQueryList();
    edtTemp->setFocus();
}

// For example, index 1 with m_rooms[1] of type "冷库" makes the label read "2 ~ 10℃"; a type
// ClimateReference does not know gives an empty text and the label falls back to "℃ ".
void TFrm_Environment::CBCabinetChange(int index)
{
    // No room, or a room of a type without a range: no range shows (never another room's).
    const QString reference =
        index >= 0 && index < static_cast<int>(m_rooms.size()) ? ClimateReference(m_rooms[static_cast<size_t>(index)].type) : QString();
    LTemp->setText(reference.isEmpty() ? QStringLiteral("℃ ") : reference);
}

// Worked mapping: box index 0 gives roomAt(-1), nothing, so every room is listed; index 2 gives
// roomAt(1), the second room. Returns whether the list accepted the query.
bool TFrm_Environment::LoadQueryList()
{
    // Item 0 is "全部"; the rooms follow.
    const ClimateList l = ClimateListQuery(DateTimePicker3->date(), DateTimePicker4->date(), roomAt(CBCabinet1->currentIndex() - 1));
    return wwDBGrid2->setQuery(l.sql, l.binds, l.order);
}

std::optional<Rpt::Report> TFrm_Environment::report() const
{
    // The rows are taken from the list as it stands, not from a new query, so the print matches
    // what is shown; a null result means they could not be read.
    auto rows = StockKit::listedRows(wwDBGrid2);
    if (!rows)
        return std::nullopt;
    // The period printed is the query page's two dates, the ones that filtered the listed rows.
    return Rpt::Report(EnviReportDef(DateTimePicker3->date(), DateTimePicker4->date()), std::move(*rows));
}

void TFrm_Environment::BitBtn4Click()
{
    // Printed also when no reading is listed.
    const auto r = report();
    // Only a failure to read the rows stops the print, with a general failure notice.
    if (!r) {
        Notice::failed();
        return;
    }
    r->preview(this);
}

Rpt::ReportDef EnviReportDef(const QDate& first, const QDate& last)
{
    // The report repeats the list's columns without the room type: the full moment first, and the
    // four numbers right-aligned in the "#0.00" pattern.
    Rpt::ReportDef def;
    def.caption = QStringLiteral("库房温湿度");
    // The title is prefixed with ReportStoreName.
    def.title = ReportStoreName + QStringLiteral("库房温湿度纪录");
    def.line(first.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ") + last.toString(QStringLiteral("yyyy-MM-dd")));
    def.column(QStringLiteral("纪录时间"), QStringLiteral("RecDate"), 32).fmt(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    def.column(QStringLiteral("库房名称"), QStringLiteral("Name"), 22);
    def.column(QStringLiteral("温度℃"), QStringLiteral("Temperature"), 14).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("相对湿度%"), QStringLiteral("Humidity"), 18).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("超标养护措施"), QStringLiteral("ActionMemo"), 30);
    def.column(QStringLiteral("养护温度℃"), QStringLiteral("AfterTemp"), 18).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("养护相对湿度%"), QStringLiteral("AfterHumidity"), 27).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("纪录员"), QStringLiteral("OperName"), 16);
    return def;
}
