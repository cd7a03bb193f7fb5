// Customer returns on the benchmark database (2,000,000 sale lines, 20,000 returns a year):
// the search of one day's tickets, a return of 10 lines, the list of 1,000 uninspected
// returns, one inspection outcome, the inspected returns of a year with their totals, and the
// print of 1,000 of them. Needs the sale lines that bench_settle adds.
#include "BenchGen.h"
#include "Common.h"
#include "app/ui/QueryList.h"
#include "sales/ReturnCheck.h"
#include "sales/ReturnCheckData.h"
#include "sales/ReturnData.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Rows this bench adds for a run and removes afterwards carry this discount.
constexpr double Marker = 77;

// Returns the first column of the first row, or an empty QVariant when the statement fails or
// returns no row.
QVariant scalar(const QString& sql)
{
    QSqlQuery q(DM().db());
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

// Runs a statement. On failure it prints the first 120 characters of the SQL with the driver's
// error to stderr and returns false.
bool run(const QString& sql)
{
    QSqlQuery q(DM().db());
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(120)), qPrintable(q.lastError().text()));
    return false;
}

// A year (2023) of inspected returns, kept; and 1,000 uninspected returns of the last days,
// added for this run.
bool addReturns(int drugs)
{
    const bool pg = DM().dialect().isPostgres();
    // The inspected returns are generated only when fewer than 20,000 returns dated before 2024
    // exist.
    if (scalar(QStringLiteral("select count(*) from ReturnDrug where ReturnTime<'2024-01-01 00:00:00'")).toInt() < 20000) {
        std::printf("adding a year of inspected returns...\n");
        std::fflush(stdout);
        // Row i is returned 1,576 seconds after the one before it (about 26 minutes), so 20,000
        // rows spread over about a year from 2023-01-01 09:00.
        const QString moment = pg ? QStringLiteral("timestamp '2023-01-01 09:00:00' + (i*1576) * interval '1 second'")
                                  : QStringLiteral("datetime('2023-01-01 09:00:00','+'||(i*1576)||' seconds')");
        // Row i takes drug (i % drugs) + 1 and amount 1 + i % 3, and cycles through three
        // conclusions by i % 3. For example, i = 4 gives drug 5, amount 2 and the second
        // conclusion.
        const QString values = QStringLiteral(" (i%") + QString::number(drugs) + QStringLiteral(")+1,3.5,1+(i%3),") + moment
                               + QStringLiteral(",5.5,100,case i%3 when 0 then '退货入库' when 1 then '销毁' else '退还厂商' end,'S001'");
        const QString ins = QStringLiteral("insert into ReturnDrug (Drug_ID,inPrice,Amount,ReturnTime,ReturnPrice,Discount,Conclusion,Oper_ID) ");
        // PostgreSQL numbers the rows with generate_series; the other engine counts 0 to 19999
        // with a recursive common table expression.
        const QString sql = pg ? ins + QStringLiteral("select") + values + QStringLiteral(" from generate_series(0,19999) as s(i)")
                               : QStringLiteral("with recursive s(i) as (select 0 union all select i+1 from s where i<19999) ") + ins
                                     + QStringLiteral("select") + values + QStringLiteral(" from s");
        if (!run(sql))
            return false;
    }
    QSqlQuery q(DM().db());
    // The run's uninspected returns have no Conclusion and carry the Marker discount, which the
    // inspection list and the cleanup select by.
    q.prepare(QStringLiteral("insert into ReturnDrug (Drug_ID,inPrice,Amount,ReturnTime,ReturnPrice,Discount) values (:d,3.5,2,:t,5.5,:m)"));
    // The 1,000 inserts share one prepared statement and one transaction.
    Transaction t(DM().db());
    if (!t.begin())
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 1000; ++i) {
        // Multiplying by 37 spreads the 1,000 returns over the drug ids, always within 1 to drugs.
        Bind(q, QStringLiteral(":d"), (i * 37) % drugs + 1);
        // Returns are 2,000 seconds apart, so the oldest (i = 999) is about 23 days old and all
        // 1,000 fall inside the 30-day window listed below.
        Bind(q, QStringLiteral(":t"), now.addSecs(-i * 2000));
        Bind(q, QStringLiteral(":m"), Marker);
        if (!q.exec())
            return false;
    }
    q.finish();
    return t.commit();
}

// Reads every row forward-only, seven times, and returns the median time in ms; rows holds the
// count of the last run, or 0 if the statement yields nothing.
double fetchAllMs(const QString& sql, const Sql::Binds& binds, int* rows)
{
    return BenchGen::medianMs(7, [&](int) {
        QSqlQuery q(DM().db());
        q.setForwardOnly(true);
        Sql::run(q, sql, binds);
        int n = 0;
        while (q.next())
            ++n;
        *rows = n;
    });
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {}, [&](const BenchGen::EngineRun& turn) {
        // An engine without the full sale lines fails here instead of timing a thin table.
        if (scalar(QStringLiteral("select count(*) from SaleDetail")).toLongLong() < sizes.saleLines) {
            std::fprintf(stderr, "%s: run bench_settle first (it adds the sale lines)\n", qPrintable(turn.name));
            return false;
        }
        // The highest Drug_ID bounds the generated drug ids.
        const int drugs = scalar(QStringLiteral("select max(Drug_ID) from DrugInfo")).toInt();
        if (!addReturns(drugs))
            return false;
        std::printf("== Returns on %s (%lld sale lines, %lld returns)\n", qPrintable(turn.name),
                    scalar(QStringLiteral("select count(*) from SaleDetail")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from ReturnDrug")).toLongLong());

        int rows = 0;
        const ReturnableSearch day = ReturnableLinesQuery(DM().dialect(), QStringLiteral("20220615"), 0);
        const double search = fetchAllMs(day.sql + QStringLiteral(" order by ") + ReturnableLinesOrder(), day.binds, &rows);
        BenchGen::printFigure(QStringLiteral("returnable lines of one day's tickets (%1 rows)").arg(rows), search, 200);

        // Ten lines of that day, returned and put back each run.
        std::vector<ReturnLine> lines;
        {
            // The first ten lines of the same search by sale index; anything other than exactly
            // ten ends this engine's run.
            const auto found = Sql::rows(DM().db(), day.sql + QStringLiteral(" order by S.AutoIndex") + DM().dialect().limit(10), day.binds);
            if (!found || found->size() != 10)
                return false;
            for (const QSqlRecord& r : *found) {
                ReturnLine l;
                l.saleIndex = r.value(QStringLiteral("AutoIndex")).toInt();
                l.ticketNo = r.value(QStringLiteral("TicketNo")).toString();
                l.drugId = r.value(QStringLiteral("Drug_ID")).toInt();
                l.productNo = r.value(QStringLiteral("ProductNo")).toString();
                l.quantity = 1;
                l.price = 5;
                l.discount = Marker;
                l.inPrice = 3.5;
                lines.push_back(l);
            }
        }
        // The sale indexes of the ten lines, joined into the update that puts them back after each
        // return.
        QStringList keys;
        for (const ReturnLine& l : lines)
            keys << QString::number(l.saleIndex);
        std::vector<double> times;
        QElapsedTimer timer;
        for (int i = 0; i < 11; ++i) {
            timer.start();
            // Every return is made by operator RBENCH, which the cleanup deletes by. Times start
            // at 2099-01-01 08:00 plus i seconds, so no two runs share a moment.
            const ReturnResult r = ConfirmReturn(DM().db(), lines, 0, QStringLiteral("RBENCH"), QDateTime(QDate(2099, 1, 1), QTime(8, 0)).addSecs(i));
            times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            if (r.status != ReturnStatus::Returned)
                std::fprintf(stderr, "return failed: %s\n", qPrintable(r.error));
            // Dropping a leading 9 from the ten lines' ticket numbers puts them back, so the next
            // run can return them again.
            run(QStringLiteral("update SaleDetail set TicketNo=substr(TicketNo,2) where AutoIndex in (") + keys.join(QLatin1Char(','))
                + QStringLiteral(") and TicketNo like '9%'"));
        }
        std::sort(times.begin(), times.end());
        // With eleven sorted times, index 5 is the median.
        const double confirm = times[times.size() / 2];
        BenchGen::printFigure(QStringLiteral("\"退药\" of 10 lines"), confirm, 100);

        const ReturnListQuery uninspected = UninspectedReturnsQuery(QDate::currentDate().addDays(-30), QDate::currentDate());
        const double list = fetchAllMs(uninspected.sql + QStringLiteral(" order by ") + UninspectedReturnsOrder(), uninspected.binds, &rows);
        BenchGen::printFigure(QStringLiteral("uninspected returns of 30 days (%1 rows)").arg(rows), list, 200);

        const int storageRow = scalar(QStringLiteral("select min(AutoIndex) from StorageInfo")).toInt();
        // The open marked returns, in the order the engine returns them. The 21 runs below use the
        // first 21.
        const auto open = Sql::rows(DM().db(), QStringLiteral("select AutoIndex from ReturnDrug where Conclusion is null and Discount=77"));
        const double outcome = BenchGen::medianMs(21, [&](int i) {
            InspectInput in;
            in.returnIndex = open->at(static_cast<size_t>(i)).value(0).toInt();
            // Even runs put the return back into stock and odd runs destroy it: 11 into stock and
            // 10 destroyed.
            in.outcome = i % 2 ? InspectOutcome::Destroy : InspectOutcome::BackToStock;
            in.storageRow = storageRow;
            in.inspectorId = QStringLiteral("S001");
            in.operId = QStringLiteral("S001");
            if (InspectReturn(DM().db(), in, QDateTime(QDate(2099, 1, 1), QTime(9, 0))).status != InspectStatus::Done)
                std::fprintf(stderr, "inspection failed\n");
        });
        BenchGen::printFigure(QStringLiteral("one inspection outcome (into stock / destroyed)"), outcome, 100);

        // The query page over 2023 with its totals, and the print of about 1,000 rows.
        Tfrm_ReturnCheck* f = frm_ReturnCheck();
        f->DateTimePicker3->setDate(QDate(2023, 1, 1));
        f->DateTimePicker4->setDate(QDate(2023, 12, 31));
        const double year = BenchGen::medianMs(5, [&](int) {
            // The row count is read inside the timing, so the figure includes the totals the page
            // shows.
            f->btn_SearchClick();
            f->wwDBGrid3->rowCountAll();
        });
        BenchGen::printFigure(QStringLiteral("inspected returns of a year with totals (%1 rows)").arg(f->wwDBGrid3->rowCountAll()), year,
                              1000);
        // Narrowing the end to 18 January leaves about 1,000 generated rows (one every 1,576
        // seconds) for the print.
        f->DateTimePicker4->setDate(QDate(2023, 1, 18));
        f->btn_SearchClick();
        const QString pdf = QDir::tempPath() + QStringLiteral("/bench_returns.pdf");
        const double print = BenchGen::medianMs(3, [&](int) {
            const auto r = f->report();
            if (!r || !r->exportPdf(pdf))
                std::fprintf(stderr, "print failed\n");
        });
        BenchGen::printFigure(QStringLiteral("print of the listed returns (%1 rows, PDF)").arg(f->wwDBGrid3->rowCountAll()), print, 3000);
        delete f;

        // Leave the database as it was (the year of returns stays).
        run(QStringLiteral("delete from SaleDetail where Oper_ID='RBENCH'"));
        // Removes every return that carries the marker discount: the 1,000 added ones and those
        // left by the timed returns.
        run(QStringLiteral("delete from ReturnDrug where Discount=77"));
        // 22 = the 11 returns put back into stock × amount 2 each, all booked to storageRow.
        run(QStringLiteral("update StorageInfo set StockAmount=StockAmount-") + QString::number(2 * 11) + QStringLiteral(" where AutoIndex=")
            + QString::number(storageRow));
        return true;
    });
}
