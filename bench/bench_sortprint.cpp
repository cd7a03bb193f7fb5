// A sort by a title and a print of every row of the long lists, through the screens' own code:
// the sales statistics by drug for the last year and for a month nine years back, the warehouse
// change table for the last month, the last year and a month nine years back, and the stock
// totals. For each: the query as the user runs it, when the rows grouped beside the window are
// in (the statistics' totals come with them), a click on the money column's title and a second
// one (the stock totals: a click at once after the query), then the print: from the click until the preview shows its first page (rows read, pages
// laid out, the first drawn), and a page turned and the last page, each until drawn. Each run of
// a step is one user action timed from the click to the event loop's next turn.
#include "BenchGen.h"
#include "OwnerSession.h"

#include "app/Common.h"
#include "app/Config.h"
#include "app/Msg.h"
#include "app/ReportPreview.h"
#include "app/ui/HeldRows.h"
#include "app/ui/QueryList.h"
#include "app/ui/QueryScreen.h"
#include "app/shell/ScreenRegistry.h"
#include "sales/SaleSta.h"
#include "stock/Pack1.h"
#include "stock/StorageQuery.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double msSince(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

// Runs the event loop until done() or the time is up; the milliseconds it took (-1: never).
double waitFor(const std::function<bool()>& done, int limitMs = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return msSince(t);
}

// The rows held beside the window: from the query's end until they are in.
double heldBeside(QueryList* list)
{
    return waitFor([list] { return list->heldRows(false) != nullptr; });
}

// A click on a title, as the header sends it, and the list's first screenful read.
double titleClick(QueryList* list, int column, Qt::SortOrder order)
{
    QElapsedTimer t;
    t.start();
    if (!list->sortBy(column, order))
        return -1;
    for (int r = 0; r < std::min(40, list->model()->rowCount()); ++r)
        for (int c = 0; c < list->model()->columnCount(); ++c)
            list->model()->data(list->model()->index(r, c));
    return msSince(t);
}

// A print as the screen's button runs it: the rows read, the report and its preview built, the
// preview shown with its first page drawn; then a page turned and the last page.
struct PrintTimes {
    double rows = -1;  // click to the preview opening (rows read, the report declared)
    double shown = -1; // click to the preview shown with its first page drawn
    double next = -1;  // 下页 until drawn
    double last = -1;  // 末页 until drawn
    int pageCount = 0;
    int rowCount = 0;
};
PrintTimes printClick(const std::function<void()>& click)
{
    PrintTimes p;
    Msg::Recorder rec;
    QElapsedTimer t;
    rec.modalHandler = [&](QDialog* d) {
        auto* preview = qobject_cast<Rpt::ReportPreview*>(d);
        if (!preview)
            return int(QDialog::Rejected);
        p.rows = msSince(t);
        p.rowCount = preview->report().data().rowCount();
        preview->show();
        preview->grab();
        p.shown = msSince(t);
        p.pageCount = preview->pageCount();
        p.next = BenchGen::timeAction(preview, QStringLiteral("下页"));
        p.last = BenchGen::timeAction(preview, QStringLiteral("末页"));
        return int(QDialog::Rejected);
    };
    t.start();
    click();
    return p;
}

void printLine(const QString& what, double ms, double targetMs)
{
    BenchGen::printFigure(what, ms, targetMs);
}

void printOf(const QString& what, const PrintTimes& p)
{
    printLine(QStringLiteral("%1, print: the preview's first page drawn (%2 rows, %3 pages)").arg(what).arg(p.rowCount).arg(p.pageCount),
              p.shown, 3000);
    std::printf("    rows read: %.0f ms; 下页 until drawn: %.0f ms; 末页 until drawn: %.0f ms\n", p.rows, p.next, p.last);
    std::fflush(stdout);
}

void statistics(const QString& label, const QDate& from, const QDate& to)
{
    Tfrm_SaleSta* frm = frm_SaleSta();
    frm->rbDrug->setChecked(true);
    frm->DateTimePicker1->setDate(from);
    frm->DateTimePicker2->setDate(to);
    QElapsedTimer t;
    t.start();
    frm->btnQuery1->click();
    const double query = msSince(t);
    const QString what = QStringLiteral("statistics by drug, %1").arg(label);
    printLine(what + QStringLiteral(", the query's first rows"), query, 500);
    printLine(what + QStringLiteral(", every row held (and the totals) beside the window"), heldBeside(frm->grdSta), 3000);
    const int sale = 4; // 金额
    printLine(what + QStringLiteral(", title 金额 clicked"), titleClick(frm->grdSta, sale, Qt::AscendingOrder), 1000);
    printLine(what + QStringLiteral(", title 金额 clicked again"), titleClick(frm->grdSta, sale, Qt::DescendingOrder), 1000);
    printOf(what, printClick([frm] { frm->btnPrint1->click(); }));
    // The user who clicks before the rows are in: the click reads them itself.
    frm->btnQuery1->click();
    printLine(what + QStringLiteral(", title clicked at once after the query"), titleClick(frm->grdSta, sale, Qt::DescendingOrder), 1000);
    waitFor([frm] { return !frm->edtTSum1->text().isEmpty(); });
}

void changeTable(const QString& place, const QString& label, const QDate& from, const QDate& to)
{
    TfrmPack1* frm = frmPack1();
    frm->DateTimePicker1->setDate(from);
    frm->DateTimePicker2->setDate(to);
    frm->CBCabinet->setCurrentIndex(frm->CBCabinet->findText(place));
    QElapsedTimer t;
    t.start();
    frm->Button1Click();
    const QString what = QStringLiteral("warehouse change table, %1").arg(label);
    printLine(what + QStringLiteral(", the query's first rows"), msSince(t), 500);
    printLine(what + QStringLiteral(", every row held beside the window"), heldBeside(frm->wwDBGrid3), 3000);
    const int value = 5; // 期初金额
    printLine(what + QStringLiteral(", title 期初金额 clicked"), titleClick(frm->wwDBGrid3, value, Qt::AscendingOrder), 1000);
    printLine(what + QStringLiteral(", title 期初金额 clicked again"), titleClick(frm->wwDBGrid3, value, Qt::DescendingOrder), 1000);
    printOf(what, printClick([frm] { frm->BitBtn1Click(); }));
}

void stockTotals()
{
    TfrmStorageQuery* frm = new TfrmStorageQuery;
    frm->formShow();
    frm->RB1->setChecked(true);
    QElapsedTimer t;
    t.start();
    frm->BtnQry->click();
    const QString what = QStringLiteral("stock totals by drug");
    printLine(what + QStringLiteral(", the query's first rows"), msSince(t), 500);
    QueryList* list = frm->Query1->list();
    const int sum = 7; // 总库存
    printLine(what + QStringLiteral(", title clicked at once (rows read, or waited for, then)"), titleClick(list, sum, Qt::AscendingOrder), 1000);
    printLine(what + QStringLiteral(", title clicked again"), titleClick(list, sum, Qt::DescendingOrder), 1000);
    printOf(what, printClick([frm] { frm->BitBtn1Click(); }));
    // Where the rows are summed beside the window (a server), the user who waits for them.
    if (DM().dialect().isPostgres()) {
        frm->BtnQry->click();
        printLine(what + QStringLiteral(", every row held beside the window"), heldBeside(list), 3000);
        printLine(what + QStringLiteral(", title clicked"), titleClick(list, sum, Qt::AscendingOrder), 1000);
    }
    delete frm;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setFont(ProgramFont());
    QTemporaryDir work;
    if (!OwnerSession::workIn(work))
        return 1;
    register_admin_screens();
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {}, [&](const BenchGen::EngineRun& turn) {
        const QSqlDatabase db = DM().db();
        IsSQLServer = turn.engine == Engine::PostgreSQL;
        const QString place = OwnerSession::busiestPlace(db);
        OwnerSession::logIn(place, false);
        std::printf("== Sorts and prints of the long lists on %s\n", qPrintable(turn.name));
        const QDate today = QDate::currentDate();
        const QDate back = today.addYears(-9);
        const QDate firstDay = DbValue::toDateTime(Sql::scalar(db, QStringLiteral("select min(SaleTime) from SaleDetail where TicketNo<'8'"))
                                                       .value_or(QVariant()))
                                   .date();
        // KELVARO_BENCH_ONLY=text runs only the lists whose name holds the text.
        const QString only = qEnvironmentVariable("KELVARO_BENCH_ONLY");
        const auto wanted = [&only](const char* list) { return only.isEmpty() || QLatin1String(list).contains(only); };
        // A screen's own query at its opening is let finish first: a read of its rows still
        // going on beside the window would share the engine with the step timed.
        if (wanted("statistics by drug")) {
            frm_SaleSta()->formShow();
            heldBeside(frm_SaleSta()->grdSta);
            statistics(QStringLiteral("a year"), today.addDays(-366), today);
            if (firstDay.isValid() && firstDay < back.addDays(-40))
                statistics(QStringLiteral("mid-month to mid-month nine years back"), back.addDays(-35), back.addDays(-8));
        }
        if (wanted("warehouse change table")) {
            frmPack1()->formShow();
            heldBeside(frmPack1()->wwDBGrid3);
            changeTable(place, QStringLiteral("a month"), today.addMonths(-1), today);
            changeTable(place, QStringLiteral("a year"), today.addYears(-1), today);
            if (firstDay.isValid() && firstDay < back.addDays(-40))
                changeTable(place, QStringLiteral("a month nine years back"), back.addMonths(-1), back);
        }
        if (wanted("stock totals by drug"))
            stockTotals();
        OwnerSession::logOut();
        return true;
    });
}
