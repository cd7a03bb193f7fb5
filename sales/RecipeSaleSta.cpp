/*
 * Lists the prescription sales of a range of days and prints them. The constructor builds a
 * QueryScreen whose date filter bounds R.RecDate, sets its statement for the database's dialect
 * ordered by date and ticket, and wires the two buttons. With runOnChange off, the list runs only
 * through "查询". formShow puts the pickers back to the last 30 days and checks that content and
 * amount can be read. "打印" previews the grid's rows through the form RecipeSaleStaRptDef builds,
 * and frm_RecipeSaleSta keeps a single window.
 */
#include "sales/RecipeSaleSta.h"

#include "app/ClockKey.h"
#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/ui/QueryList.h"
#include "app/ui/QueryScreen.h"
#include "sales/RecipeData.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shown when the content check in FillRecipeMemoAndTotal fails; the next text, with its line
// break, is the one a failed "查询" shows.
const char* const OldDatabaseText = "数据库连接错误,可能您使用的是一个旧版本的数据库,请升级后再尝试";
const char* const OldDatabaseQueryText = "数据库连接失败,可能您使用的是\n一个旧的数据库,请升级后再尝试";

// Field names are read as Latin-1, titles and formats as UTF-8, so the Chinese titles keep their
// characters.
ListColumn col(const char* field, const char* title, int width, const char* fmt = ColFmt::Text)
{
    return ListColumn{QLatin1String(field), QString::fromUtf8(title), width, QString::fromUtf8(fmt)};
}

} // namespace

Tfrm_RecipeSaleSta::Tfrm_RecipeSaleSta(QWidget* parent)
    : ScreenBase(parent)
{
    setObjectName(QStringLiteral("frm_RecipeSaleSta"));
    setWindowTitle(QStringLiteral("处方药调配销售记录"));
    auto* top = new QVBoxLayout(this);
    List = new QueryScreen(this);
    // The filter hands back its two pickers, bound to R.RecDate over a 30-day span; the screen
    // keeps them so formShow can reset them.
    std::tie(DateTimePicker1, DateTimePicker2) = List->filters()->dateRange(QStringLiteral("R.RecDate"), 30);
    // With this off, picking a date does not run the list; only "查询" does.
    List->runOnChange(false);
    List->statement(RecipeSalesSql(DM().dialect()), QStringLiteral("R.RecDate,R.TicketNo"));
    List->columns({col("IntoIndex", "序号", 50), col("RecDate", "日期", 90, ColFmt::Date), col("CustomerName", "购药人", 80),
                   col("Memo", "处方内容", 240), col("Total", "金额", 70, ColFmt::Money), col("ShenHeRen", "审方医师", 70),
                   col("FaYaoRen", "调配人员", 70), col("RecipeSource", "处方开据单位", 120), col("Doctor", "处方医师姓名", 90)});
    wwDBGrid1 = List->list();
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));

    auto* query = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* ql = new QHBoxLayout(query);
    ql->addWidget(List->filters());
    btn_Qry = new QPushButton(QStringLiteral("查询"), query);
    btn_Qry->setObjectName(QStringLiteral("btn_Qry"));
    btn_Print = new QPushButton(QStringLiteral("打印"), query);
    btn_Print->setObjectName(QStringLiteral("btn_Print"));
    ql->addWidget(btn_Qry);
    ql->addWidget(btn_Print);
    ql->addStretch();
    top->addWidget(query);
    top->addWidget(List, 1);

    connect(btn_Qry, &QPushButton::clicked, this, &Tfrm_RecipeSaleSta::QueryRecipeSales);
    connect(btn_Print, &QPushButton::clicked, this, &Tfrm_RecipeSaleSta::btn_PrintClick);
}

void Tfrm_RecipeSaleSta::formShow()
{
    {
        // Blocked so that setting the two dates sends no change signal to whatever listens on the
        // pickers; the range ends today and starts 30 days before it.
        const QSignalBlocker b1(DateTimePicker1);
        const QSignalBlocker b2(DateTimePicker2);
        DateTimePicker2->setDate(QDate::currentDate());
        DateTimePicker1->setDate(QDate::currentDate().addDays(-30));
    }
    // Set again on each show, for the dialect of the connection open now.
    List->statement(RecipeSalesSql(DM().dialect()), QStringLiteral("R.RecDate,R.TicketNo"));
    // Its result is dropped: a failure has already shown its own message.
    FillRecipeMemoAndTotal();
}

bool Tfrm_RecipeSaleSta::FillRecipeMemoAndTotal()
{
    // Rows without content or amount get them computed as the list reads them; here only
    // whether this database has the columns at all.
    Sql::Error err;
    // err is read only when the check fails: its text goes to the log, and the user sees the
    // old-database text.
    if (RecipeContentReadable(DM().db(), &err))
        return true;
    qWarning("database error: %s", qPrintable(err.text));
    Msg::error(QString::fromUtf8(OldDatabaseText));
    return false;
}

bool Tfrm_RecipeSaleSta::QueryRecipeSales()
{
    // The grid's own error report is off for this one run, so a failure shows only this screen's
    // message; it is turned back on whatever the outcome.
    wwDBGrid1->setReportErrors(false);
    const bool ok = List->run();
    wwDBGrid1->setReportErrors(true);
    if (!ok) {
        qWarning("database error: %s", qPrintable(wwDBGrid1->lastError()));
        Msg::error(QString::fromUtf8(OldDatabaseQueryText));
    }
    return ok;
}

Rpt::ReportDef RecipeSaleStaRptDef(const QDateTime& printTime, const QString& operName)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("处方药调配销售记录");
    def.title = QStringLiteral("处方药调配销售记录");
    // Landscape, as the nine column widths add up to 228 (12+20+18+70+16+18+18+36+20).
    def.landscape();
    // Three parts on one line, the middle one left empty.
    def.line(QStringLiteral("编号:") + ClockKey::text(printTime), QString(), QStringLiteral("记录:") + operName);
    def.column(QStringLiteral("序号"), QStringLiteral("IntoIndex"), 12).right();
    def.column(QStringLiteral("日期"), QStringLiteral("RecDate"), 20).fmt(QStringLiteral("yyyy-mm-dd"));
    def.column(QStringLiteral("购药人"), QStringLiteral("CustomerName"), 18);
    def.column(QStringLiteral("处方内容"), QStringLiteral("Memo"), 70);
    def.column(QStringLiteral("金额"), QStringLiteral("Total"), 16).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("审方药师"), QStringLiteral("ShenHeRen"), 18);
    def.column(QStringLiteral("调配人员"), QStringLiteral("FaYaoRen"), 18);
    def.column(QStringLiteral("处方开据单位"), QStringLiteral("RecipeSource"), 36);
    def.column(QStringLiteral("处方医师"), QStringLiteral("Doctor"), 20);
    return def;
}

void Tfrm_RecipeSaleSta::btn_PrintClick()
{
    const Rpt::ReportDef def = RecipeSaleStaRptDef(QDateTime::currentDateTime(), CurrentOperator.OperName);
    // The list opens only with "查询": before that the print has no rows.
    if (wwDBGrid1->statement().isEmpty())
        Rpt::Report(def, Rpt::DataSet()).preview(this);
    else
        PreviewList(def, *wwDBGrid1, this);
}

Tfrm_RecipeSaleSta* frm_RecipeSaleSta()
{
    // The QPointer turns null once the window is destroyed, so the next call builds a new one; the
    // window is created without a parent.
    static QPointer<Tfrm_RecipeSaleSta> f;
    if (!f)
        f = new Tfrm_RecipeSaleSta;
    return f;
}
