/*
 * Lists drug batches by expiry date on three tabs: near expiry (within a set number of days),
 * already expired, and a chosen range of expiry dates. Each tab's list is filled by
 * ValidQueryStatement from a first and last expiry month. The near and expired tabs take their
 * months from ExpiryWindows (today plus the day count), and the range tab takes them from two date
 * pickers. The day count m_days comes from the settings whenever the form is shown, and saving a
 * new value refreshes only the near list. The print buttons preview the rows a list already shows,
 * using report definitions that share one column set.
 */
#include "ValidQuery.h"

#include "StockOutKit.h"
#include "app/Msg.h"
#include "app/Report.h"
#include "app/shell/ScreenRegistry.h"
#include "app/ui/Named.h"
#include "app/ui/QueryList.h"
#include "Notice.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace StockKit;

namespace {

// Largest day count SpeedButton1Click accepts; anything above it, below 0 or not an integer is
// refused before the setting is written.
constexpr int MaxWindowDays = 3650;

// Heading above the near list with the day count filled in, e.g. 30 gives the text ending in
// "30天之内）".
QString nearLabel(int days)
{
    return QStringLiteral("近效期药品（%1天之内）").arg(days);
}

} // namespace

// Uses the stored day count when it parses and is not negative. Otherwise it returns 0 and shows
// the raw ini text in a warning once per run, because both the alarm after login and this screen
// call it.
int NearExpiryDays()
{
    const std::optional<int> days = Settings().validTimeDays();
    if (days && *days >= 0)
        return *days;
    // Said once a run: the alarm after login and the screen both read it.
    static bool said = false;
    if (!said) {
        said = true;
        Msg::warning(QStringLiteral("Drug.ini 中 [ValidTime] ValidTime 的值“%1”不是天数，近效期按 0 天（本月）计算。")
                         .arg(ReadDrugIni(QStringLiteral("ValidTime"), QStringLiteral("ValidTime"))));
    }
    return 0;
}

// One shared window created on first use without a parent. The QPointer turns null once the widget
// is deleted, so the next call builds a new one instead of handing out a dangling pointer.
TfrmValidQuery* frmValidQuery()
{
    static QPointer<TfrmValidQuery> f;
    if (!f)
        f = new TfrmValidQuery;
    return f;
}

TfrmValidQuery::TfrmValidQuery(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmValidQuery"));
    setWindowTitle(QStringLiteral("药品有效期查询"));
    buildUi();
}

// Builds the same twelve-column list for all three tabs. The list's own error reporting is turned
// off because runList and print report failures through Notice.
QueryList* TfrmValidQuery::makeList(QWidget* parent, const char* name)
{
    auto* list = named(new QueryList(parent), name);
    list->setReportErrors(false);
    list->setColumns({{QStringLiteral("drugname"), QStringLiteral("药品通用名"), 140},
                      {QStringLiteral("secondname"), QStringLiteral("商品名"), 100},
                      {QStringLiteral("drugspec"), QStringLiteral("规格"), 90},
                      {QStringLiteral("stockdate"), QStringLiteral("入库时间"), 90, ColFmt::Date},
                      {QStringLiteral("amount"), QStringLiteral("库存量"), 70, ColFmt::Money},
                      {QStringLiteral("productno"), QStringLiteral("生产批号"), 80},
                      {QStringLiteral("validtime"), QStringLiteral("有效期至"), 70},
                      {QStringLiteral("supplyername"), QStringLiteral("供货商"), 120},
                      {QStringLiteral("inprice"), QStringLiteral("进价"), 70, ColFmt::Price4},
                      {QStringLiteral("outprice"), QStringLiteral("零售价"), 70, ColFmt::Price4},
                      {QStringLiteral("cabinet"), QStringLiteral("存放货柜"), 80},
                      {QStringLiteral("manufacturer"), QStringLiteral("生产企业"), 140}});
    return list;
}

void TfrmValidQuery::buildUi()
{
    auto* top = new QVBoxLayout(this);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    top->addWidget(PageControl1);

    // 近效期药品
    auto* near = new QWidget(PageControl1);
    auto* nv = new QVBoxLayout(near);
    auto* nbar = new QHBoxLayout;
    Label3 = named(new QLabel(near), "Label3");
    edt_vTime = named(new QLineEdit(near), "edt_vTime");
    edt_vTime->setMaximumWidth(80);
    // Lets Enter in the day box apply the value as the confirm button does (see eventFilter).
    edt_vTime->installEventFilter(this);
    SpeedButton1 = named(new QPushButton(QStringLiteral("确定"), near), "SpeedButton1");
    btn_ShowAlarm1 = named(new QPushButton(QStringLiteral("返回报警界面"), near), "btn_ShowAlarm1");
    nbar->addWidget(Label3);
    nbar->addStretch(1);
    nbar->addWidget(new QLabel(QStringLiteral("近效期时间"), near));
    nbar->addWidget(edt_vTime);
    nbar->addWidget(new QLabel(QStringLiteral("天"), near));
    nbar->addWidget(SpeedButton1);
    nbar->addWidget(btn_ShowAlarm1);
    nv->addLayout(nbar);
    wwDBGrid2 = makeList(near, "wwDBGrid2");
    nv->addWidget(wwDBGrid2, 1);
    auto* nfoot = new QHBoxLayout;
    edt_Amount1 = named(readOnlyEdit(near), "edt_Amount1");
    edt_Amount1->setMaximumWidth(80);
    Button1 = named(new QPushButton(QStringLiteral("打印报表"), near), "Button1");
    nfoot->addWidget(new QLabel(QStringLiteral("共"), near));
    nfoot->addWidget(edt_Amount1);
    nfoot->addWidget(new QLabel(QStringLiteral("笔药品"), near));
    nfoot->addStretch(1);
    nfoot->addWidget(Button1);
    nv->addLayout(nfoot);
    PageControl1->addTab(near, QStringLiteral("近效期药品"));

    // 失效期药品
    auto* expired = new QWidget(PageControl1);
    auto* ev = new QVBoxLayout(expired);
    auto* ebar = new QHBoxLayout;
    btn_ShowAlarm2 = named(new QPushButton(QStringLiteral("返回报警界面"), expired), "btn_ShowAlarm2");
    ebar->addWidget(new QLabel(QStringLiteral("失效药品"), expired));
    ebar->addStretch(1);
    ebar->addWidget(btn_ShowAlarm2);
    ev->addLayout(ebar);
    wwDBGrid3 = makeList(expired, "wwDBGrid3");
    ev->addWidget(wwDBGrid3, 1);
    auto* efoot = new QHBoxLayout;
    Button2 = named(new QPushButton(QStringLiteral("打印报表"), expired), "Button2");
    efoot->addStretch(1);
    efoot->addWidget(Button2);
    ev->addLayout(efoot);
    PageControl1->addTab(expired, QStringLiteral("失效期药品"));

    // 过期查询
    auto* range = new QWidget(PageControl1);
    auto* rv = new QVBoxLayout(range);
    auto* group = new QGroupBox(QStringLiteral("查询条件(过期查询)"), range);
    auto* g = new QGridLayout(group);
    DateTimePicker1 = named(dateEdit(group), "DateTimePicker1");
    DateTimePicker2 = named(dateEdit(group), "DateTimePicker2");
    addField(g, 0, 0, QStringLiteral("失效期开始："), DateTimePicker1);
    addField(g, 0, 1, QStringLiteral("失效期截止："), DateTimePicker2);
    g->setColumnStretch(4, 1);
    rv->addWidget(group);
    wwDBGrid1 = makeList(range, "wwDBGrid1");
    rv->addWidget(wwDBGrid1, 1);
    auto* rfoot = new QHBoxLayout;
    BitBtn1 = named(new QPushButton(QStringLiteral("打印清单"), range), "BitBtn1");
    rfoot->addStretch(1);
    rfoot->addWidget(BitBtn1);
    rv->addLayout(rfoot);
    PageControl1->addTab(range, QStringLiteral("过期查询"));

    // The return-to-alarm buttons stay hidden until showAlarmButtons is called. hideEvent hides
    // them again, so they appear only on the visit that asked for them.
    btn_ShowAlarm1->hide();
    btn_ShowAlarm2->hide();

    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmValidQuery::SpeedButton1Click);
    connect(btn_ShowAlarm1, &QPushButton::clicked, this, &TfrmValidQuery::ShowAlarmClick);
    connect(btn_ShowAlarm2, &QPushButton::clicked, this, &TfrmValidQuery::ShowAlarmClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmValidQuery::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmValidQuery::Button2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmValidQuery::BitBtn1Click);
    // Either date change reruns the range list at once; FormShow blocks these signals while it
    // sets both dates.
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, &TfrmValidQuery::RunRange);
    connect(DateTimePicker2, &QDateEdit::dateChanged, this, &TfrmValidQuery::RunRange);
}

// Only shows the program asks for reload the data. Spontaneous shows from the window system, such
// as restoring a minimised window, keep the current lists.
void TfrmValidQuery::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

// A non-spontaneous hide, including the one from close() in ShowAlarmClick, resets the alarm
// buttons to hidden.
void TfrmValidQuery::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (!e->spontaneous()) {
        btn_ShowAlarm1->hide();
        btn_ShowAlarm2->hide();
    }
}

bool TfrmValidQuery::eventFilter(QObject* o, QEvent* e)
{
    // Acts on key release and consumes it, so the Enter is not also handled by the box.
    if (o == edt_vTime && e->type() == QEvent::KeyRelease && isEnter(static_cast<QKeyEvent*>(e))) {
        SpeedButton1Click();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void TfrmValidQuery::showAlarmButtons()
{
    btn_ShowAlarm1->show();
    btn_ShowAlarm2->show();
}

void TfrmValidQuery::FormShow()
{
    // Rereads the day count each time, dropping any value typed but not confirmed on the last
    // visit.
    m_days = NearExpiryDays();
    edt_vTime->setText(QString::number(m_days));
    {
        // Blocks dateChanged so the two setDate calls do not each run the range query. RunRange
        // then runs once with the default range, today to today plus 30 days.
        const QSignalBlocker b1(DateTimePicker1);
        const QSignalBlocker b2(DateTimePicker2);
        DateTimePicker1->setDate(QDate::currentDate());
        DateTimePicker2->setDate(QDate::currentDate().addDays(30));
    }
    RunRange();
    RunNear();
    RunExpired();
}

// A failed query leaves a failure notice and returns false, so RunNear can show 0 instead of a
// stale count.
bool TfrmValidQuery::runList(QueryList* list, const QString& firstMonth, const QString& lastMonth)
{
    const ValidQuery q = ValidQueryStatement(firstMonth, lastMonth);
    if (list->setQuery(q.sql, q.binds, q.order))
        return true;
    Notice::failed(QStringLiteral("数据库连接出错,请检查!"));
    return false;
}

void TfrmValidQuery::RunRange()
{
    runList(wwDBGrid1, ExpiryMonth(DateTimePicker1->date()), ExpiryMonth(DateTimePicker2->date()));
}

void TfrmValidQuery::RunNear()
{
    Label3->setText(nearLabel(m_days));
    const ExpiryWindow w = ExpiryWindows(QDate::currentDate(), m_days);
    if (runList(wwDBGrid2, w.nearFrom, w.nearTo))
        edt_Amount1->setText(QString::number(wwDBGrid2->rowCountAll()));
    else
        edt_Amount1->setText(QStringLiteral("0"));
}

void TfrmValidQuery::RunExpired()
{
    // Uses the same date and day count as RunNear, so the expired window lines up with the near
    // one.
    const ExpiryWindow w = ExpiryWindows(QDate::currentDate(), m_days);
    runList(wwDBGrid3, w.expiredFrom, w.expiredTo);
}

void TfrmValidQuery::SpeedButton1Click()
{
    // The text is trimmed before parsing. The box is rewritten from the parsed number, so it shows
    // the value that was stored.
    const std::optional<int> days = ParseInt(edt_vTime->text().trimmed());
    if (!days || *days < 0 || *days > MaxWindowDays) {
        Msg::error(QStringLiteral("输入有误,请检查!"));
        return;
    }
    // The value is saved before m_days changes. If Drug.ini cannot be written, the near list and
    // m_days keep the old count.
    Settings s;
    s.setValidTimeDays(*days);
    if (!s.save()) {
        Msg::error(QStringLiteral("无法写入 Drug.ini，请检查!"));
        return;
    }
    m_days = *days;
    edt_vTime->setText(QString::number(m_days));
    RunNear();
}

void TfrmValidQuery::ShowAlarmClick()
{
    // Runs whatever is registered under "ShowAlarm", then closes this window, which hides the
    // alarm buttons through hideEvent.
    ScreenRegistry::instance().callHook(QStringLiteral("ShowAlarm"));
    close();
}

void TfrmValidQuery::print(QueryList* list, const Rpt::ReportDef& def)
{
    // No rows means either a cancelled read or a failure, and only a failure gets a notice.
    auto rows = listedRows(list);
    if (!rows) {
        if (!list->cancelled())
            Notice::failed(QStringLiteral("数据库连接出错,请检查!"));
        return;
    }
    Rpt::Report(def, std::move(*rows)).preview(this);
}

void TfrmValidQuery::BitBtn1Click()
{
    // The report's heading line takes the picker dates as shown, in yyyy-MM-dd form.
    print(wwDBGrid1, ValidRangeReportDef(DateTimePicker1->date(), DateTimePicker2->date()));
}

void TfrmValidQuery::Button1Click()
{
    // The heading line shows the day box's current text.
    print(wwDBGrid2, NearExpiryReportDef(edt_vTime->text()));
}

void TfrmValidQuery::Button2Click()
{
    print(wwDBGrid3, ExpiredReportDef());
}

namespace {

// Report layout shared by all three prints. The caption is the bare title, while the printed title
// puts ReportStoreName in front of it. Field names match the list columns, so listedRows supplies
// every field the report reads.
Rpt::ReportDef validReport(const QString& title)
{
    Rpt::ReportDef def;
    def.caption = title;
    def.title = ReportStoreName + title;
    def.column(QStringLiteral("药品通用名"), QStringLiteral("drugname"), 36);
    def.column(QStringLiteral("规格"), QStringLiteral("drugspec"), 22);
    def.column(QStringLiteral("单位"), QStringLiteral("drugunit"), 10);
    def.column(QStringLiteral("数量"), QStringLiteral("amount"), 14).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("批号"), QStringLiteral("productno"), 16);
    def.column(QStringLiteral("有效期至"), QStringLiteral("validtime"), 14);
    def.column(QStringLiteral("生产企业"), QStringLiteral("manufacturer"), 28);
    def.column(QStringLiteral("供货单位"), QStringLiteral("supplyername"), 28);
    // The stock date prints as a date in the given pattern, and the amount above prints with two
    // decimals, right-aligned.
    def.column(QStringLiteral("入库时间"), QStringLiteral("stockdate"), 18).fmt(QStringLiteral("yyyy-mm-dd"));
    return def;
}

} // namespace

Rpt::ReportDef ValidRangeReportDef(const QDate& from, const QDate& to)
{
    Rpt::ReportDef def = validReport(QStringLiteral("药品有效期查询报表"));
    def.line(QStringLiteral("过期时间范围：") + from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("至")
             + to.toString(QStringLiteral("yyyy-MM-dd")));
    return def;
}

Rpt::ReportDef NearExpiryReportDef(const QString& windowText)
{
    Rpt::ReportDef def = validReport(QStringLiteral("近效期药品表"));
    def.line(QStringLiteral("近效期时间：") + windowText);
    return def;
}

Rpt::ReportDef ExpiredReportDef()
{
    return validReport(QStringLiteral("失效期药品表"));
}
