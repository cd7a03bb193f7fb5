// Stock out, moves, corrections and price changes at 200,000 storage rows with a year of
// 50,000 stock outs and moves and 20,000 corrections and price changes: the lists a keystroke
// re-runs, the price list by margin, each write, the logs by month and year, and a print.
#include "BenchGen.h"
#include "stock/CabinetChange.h"
#include "stock/CabinetChangeData.h"
#include "stock/ChangePrice.h"
#include "stock/ChangePriceData.h"
#include "stock/StockOutData.h"

#include "app/Report.h"
#include "app/ui/StreamModel.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>

// ensureAreas calls each of these filling functions inside a transaction of its own. A false
// return skips that transaction's commit and makes ensureAreas fail.
bool FillStockBenchArea(const QSqlDatabase& db, const BenchSizes& sizes, QRandomGenerator& rng);
bool FillMovesBenchArea(const QSqlDatabase& db, const BenchSizes& sizes, QRandomGenerator& rng);

namespace {

// Oper is the operator id, "01". It is passed to every list query and written into every write's
// input.
const QString Oper = QStringLiteral("01");

// Returns the first column of the first row. It returns an invalid QVariant when the statement
// fails or yields no row, and toInt on that gives 0, so a failed count reads as an empty table.
QVariant scalar(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

// A benchmark database built before these areas existed gets them now.
bool ensureAreas(const QSqlDatabase& db, const BenchSizes& sizes)
{
    // The seed is fixed, so the generator starts from the same sequence on every run.
    QRandomGenerator rng(20261231);
    // Only the row count is checked. A database already holding 200,000 or more batches is used as
    // it stands, whatever else it holds.
    if (scalar(db, QStringLiteral("select count(*) from StockInfo")).toInt() < 200000) {
        Transaction tx(db);
        if (!tx.begin() || !FillStockBenchArea(db, sizes, rng) || !tx.commit())
            return false;
    }
    // This is a separate transaction, so a stock area filled just above stays committed even when
    // filling the moves area fails.
    if (scalar(db, QStringLiteral("select count(*) from CabinetChangeInfo")).toInt() < 50000) {
        std::printf("adding the moves area to the benchmark database...\n");
        std::fflush(stdout);
        Transaction tx(db);
        if (!tx.begin() || !FillMovesBenchArea(db, sizes, rng) || !tx.commit())
            return false;
        QSqlQuery q(db);
        // ANALYZE refreshes the planner's statistics after the bulk insert, so the timed lists are
        // planned against the new row counts. Its result is not checked.
        q.exec(QStringLiteral("ANALYZE"));
    }
    return true;
}

// A list as its screen reads it: the streamed list opens the statement (on PostgreSQL a
// cursor, whose plan is never parallel) and reads its first page.
double streamedMs(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, int pageSize, int* rows)
{
    // The list is created once and never freed. Every call resets its page size, and every run
    // clears it before opening the next statement.
    static StreamModel* list = new StreamModel; // one list, as on the screen: each run replaces the last
    list->setPageSize(pageSize);
    // Takes the median of 11 runs. A statement that fails to open sets *rows to -1, which the
    // callers turn into a figure of -1.
    return BenchGen::medianMs(11, [&](int) {
        list->clear();
        if (!list->setStatement(db, sql, binds)) {
            std::fprintf(stderr, "list: %s\n", qPrintable(list->lastError()));
            *rows = -1;
            return;
        }
        *rows = list->rowCount();
        // rowCount covers only what the streamed list has loaded so far. Touching column 0 of each
        // of those rows makes the run include reading the first page's values, as the screen
        // would.
        for (int r = 0; r < *rows; ++r)
            list->rawData(r, 0);
    });
}

double listMs(const QSqlDatabase& db, const StockList& l, const QString& order, int* rows)
{
    // An empty order keeps the query's own ordering; otherwise " order by " and the given columns
    // are appended.
    const QString sql = order.isEmpty() ? l.sql : l.sql + QStringLiteral(" order by ") + order;
    return streamedMs(db, sql, l.binds, StreamModel::DefaultPageSize, rows);
}

// The price list reads its first rows (on PostgreSQL all of them in one page).
double priceListMs(const QSqlDatabase& db, const StockList& l, PriceOrder order, int* rows)
{
    // On PostgreSQL the page size is FirstRows, so the whole first screen comes in one fetch.
    // Other engines use the default page size.
    return streamedMs(db, l.sql + QStringLiteral(" order by ") + PriceListOrder(order), l.binds,
                      Dialect::of(db).isPostgres() ? Tfrm_ChangePrice::FirstRows : StreamModel::DefaultPageSize, rows);
}

void benchLists(const QSqlDatabase& db)
{
    // The dialect supplies the row limit text for the code lookup below.
    const Dialect d = Dialect::of(db);
    // A two-letter prefix of a real drug code, as typed.
    const QString code = scalar(db, QStringLiteral("select PY_Code from DrugInfo where IsHerbal=0 order by Drug_ID") + d.limit(1))
                             .toString()
                             .left(2);
    // rows is shared by every figure and overwritten by each list in turn.
    int rows = 0;
    // Three passes imitate typing. For example, if the first code were "ABC", code would be "AB"
    // and the passes would use "", "A" and "AB". The price list is timed here only for the
    // non-empty codes; its empty-code cases follow the loop with larger targets.
    for (const QString& c : {QString(), code.left(1), code}) {
        const QString typed = c.isEmpty() ? QStringLiteral("(empty)") : c;
        double ms = listMs(db, StockOutListQuery(d, Oper, true, c), QString(), &rows);
        // A failed list prints -1 instead of its time. The target is 20 ms.
        BenchGen::printFigure(QStringLiteral("stock-out list, code %1").arg(typed), rows < 0 ? -1 : ms, 20);
        ms = listMs(db, MovableListQuery(d, Oper, MoveDirection::StoreToCounter, c), QString(), &rows);
        BenchGen::printFigure(QStringLiteral("movable list, code %1").arg(typed), rows < 0 ? -1 : ms, 20);
        ms = listMs(db, CorrectableListQuery(d, Oper, QString(), c), QString(), &rows);
        BenchGen::printFigure(QStringLiteral("correctable list, code %1").arg(typed), rows < 0 ? -1 : ms, 20);
        // An empty code is left to the price-list runs after the loop.
        if (!c.isEmpty()) {
            // As the screen reads it: its first rows.
            ms = priceListMs(db, PriceListQuery(d, Oper, PricePlaces::StoreRooms, c, QString(), Tfrm_ChangePrice::FirstRows),
                             PriceOrder::MarginDesc, &rows);
            BenchGen::printFigure(QStringLiteral("price list by margin, code %1").arg(typed), rows < 0 ? -1 : ms, 20);
        }
    }
    // Any place, both store rooms and counters, against the store rooms alone below, both with a
    // 200 ms target.
    double ms = priceListMs(db, PriceListQuery(d, Oper, PricePlaces::Any, QString(), QString(), Tfrm_ChangePrice::FirstRows),
                            PriceOrder::MarginDesc, &rows);
    BenchGen::printFigure(QStringLiteral("price list by margin, empty code, first rows"), rows < 0 ? -1 : ms, 200);
    ms = priceListMs(db, PriceListQuery(d, Oper, PricePlaces::StoreRooms, QString(), QString(), Tfrm_ChangePrice::FirstRows),
                     PriceOrder::MarginDesc, &rows);
    BenchGen::printFigure(QStringLiteral("price list by margin, store rooms, empty code, first rows"), rows < 0 ? -1 : ms, 200);
    // Every row: what scrolling to the end of that list reads first.
    ms = listMs(db, PriceListQuery(d, Oper, PricePlaces::Any, QString(), QString()), PriceListOrder(PriceOrder::MarginDesc), &rows);
    // The whole list is built without FirstRows and gets the 1000 ms target.
    BenchGen::printFigure(QStringLiteral("price list by margin, empty code, whole list"), rows < 0 ? -1 : ms, 1000);
}

void benchWrites(const QSqlDatabase& db)
{
    const Dialect d = Dialect::of(db);
    // A well stocked store-room row of a batch with a supplier.
    const auto row = Sql::firstRow(db,
                                   QStringLiteral("select S.AutoIndex,S.Stock_Index,S.StockAmount,ST.Drug_ID,ST.StockPrice,S.Cabinet,ST.Supplyer_ID"
                                                  " from StorageInfo S join StockInfo ST on S.Stock_Index=ST.Stock_Index"
                                                  " where S.StockAmount>=100 and S.IsActive=1 and ST.Supplyer_ID is not null and S.Cabinet='药库1'"
                                                  " order by S.AutoIndex")
                                       + d.limit(1));
    // With no such row, none of the write figures are printed.
    if (!row || row->isEmpty()) {
        std::fprintf(stderr, "no row to write to\n");
        return;
    }
    const int key = row->value(0).toInt();
    const QString batch = row->value(1).toString();
    bool ok = true;
    // Each of the 11 runs takes one unit out. Because ok is tested first, after the first failure
    // no later call is made, in this figure or the ones after it, and every remaining figure
    // prints -1.
    double ms = BenchGen::medianMs(11, [&](int) {
        StockOutInput in;
        in.storageIndex = key;
        in.stockIndex = batch;
        in.amount = 1;
        // Column indices follow the select: 3 Drug_ID, 4 StockPrice, 5 Cabinet, 6 Supplyer_ID.
        in.price = row->value(4).toDouble();
        in.kindId = 1;
        in.operId = Oper;
        in.supplier = StockOutSupplier{row->value(6).toInt(), QStringLiteral("医药公司")};
        ok = ok && TakeStockOut(db, in) == StockOutOutcome::Done;
    });
    BenchGen::printFigure(QStringLiteral("stock out to a supplier"), ok ? ms : -1, 100);

    ms = BenchGen::medianMs(11, [&](int) {
        MoveInput in;
        in.sourceIndex = key;
        in.stockIndex = batch;
        in.drugId = row->value(3).toInt();
        in.fromCabinet = row->value(5).toString();
        // Each run moves one unit from the chosen row to 柜台1.
        in.toCabinet = QStringLiteral("柜台1");
        in.amount = 1;
        in.stockPrice = row->value(4).toDouble();
        in.when = QDateTime::currentDateTime();
        ok = ok && MoveStock(db, in) == MoveOutcome::Moved;
    });
    BenchGen::printFigure(QStringLiteral("move to a counter"), ok ? ms : -1, 100);

    ms = BenchGen::medianMs(11, [&](int) {
        CorrectionInput in;
        in.storageIndex = key;
        // The book amount is re-read on every run because the stock outs, moves and earlier
        // corrections have changed it. Counting one more each time records a +1 difference per
        // run.
        in.bookAmount = scalar(db, QStringLiteral("select StockAmount from StorageInfo where AutoIndex=%1").arg(key)).toDouble();
        in.counted = in.bookAmount + 1;
        in.operId = Oper;
        in.when = QDateTime::currentDateTime();
        ok = ok && CorrectStock(db, in) == CorrectionOutcome::Corrected;
    });
    BenchGen::printFigure(QStringLiteral("correction"), ok ? ms : -1, 100);

    // The batch now lies in the store room and on a counter; a third place for the repricing.
    QSqlQuery q(db);
    // Adds a third, inactive place in 药库2 holding 3 units priced 5. The insert's result is not
    // checked, and the row stays in the database.
    q.exec(QStringLiteral("insert into StorageInfo (Stock_Index,Cabinet,StockAmount,OutPrice,IsActive) values ('%1','药库2',3,5,0)").arg(batch));
    // The argument i shifts the first price, so argument 3 gives 5.03 and each run writes a price
    // differing from the last. The list holds six prices.
    ms = BenchGen::medianMs(11, [&](int i) {
        PriceChangeInput in;
        in.stockIndex = batch;
        in.drugId = row->value(3).toInt();
        in.priceBefore = 5;
        in.prices = {5.0 + i / 100.0, 4.9, 4.8, 4.7, 4.6, 4.5};
        in.operId = Oper;
        ok = ok && ChangeBatchPrices(db, in) == PriceChangeOutcome::Changed;
    });
    // The place count is read after the runs, so it includes the row inserted above.
    BenchGen::printFigure(QStringLiteral("repricing a batch in %1 places")
                              .arg(scalar(db, QStringLiteral("select count(*) from StorageInfo where Stock_Index='%1'").arg(batch)).toInt()),
                          ok ? ms : -1, 100);
}

void benchLogs(const QSqlDatabase& db)
{
    const Dialect d = Dialect::of(db);
    const QDate today = QDate::currentDate();
    // Each window is timed for corrections first, then moves: 30 days against 200 ms and 365 days
    // against 1000 ms.
    for (const auto& [days, target] : {std::pair{30, 200.0}, std::pair{365, 1000.0}}) {
        for (bool moves : {false, true}) {
            const RangeQuery q = moves ? MoveListQuery(d, today.addDays(-days), today, QString(), false)
                                       : CorrectionListQuery(d, today.addDays(-days), today, QString(), QString());
            // As the screen shows them: the streamed list's first page and the totals summed
            // over its rows; then every row, as scrolling to the end reads them.
            const QString listed = q.sql + QStringLiteral(" order by ") + (moves ? QStringLiteral("C.ChangeDate") : QStringLiteral("Inf.StockDate"));
            // count keeps the total's row count from the last run, or -1 when SumRange returned
            // nothing.
            qlonglong count = 0;
            int rows = 0;
            const double ms = BenchGen::medianMs(5, [&](int) {
                QSqlQuery l(db);
                l.setForwardOnly(true);
                rows = 0;
                // On PostgreSQL a limit of 200 is appended. Elsewhere the loop below stops the
                // read at 256 rows.
                if (!Sql::run(l, listed + (Dialect::of(db).isPostgres() ? d.limit(200) : QString()), q.binds)) {
                    rows = -1;
                    return;
                }
                while (rows < 256 && l.next()) {
                    l.value(0);
                    ++rows;
                }
                // The totals come from a separate statement over the same binds, so the page and
                // the totals are two round trips.
                const auto t = SumRange(db, q.totalSql, q.binds);
                count = t ? t->count : -1;
            });
            const QString what = moves ? QStringLiteral("moves") : QStringLiteral("corrections");
            BenchGen::printFigure(QStringLiteral("%1 of %2 days, first rows and totals (%3 rows)").arg(what).arg(days).arg(count),
                                  rows < 0 || count < 0 ? -1 : ms, target);
            // Three runs read every row; rows ends as the count from the last run.
            const double all = BenchGen::medianMs(3, [&](int) {
                QSqlQuery l(db);
                l.setForwardOnly(true);
                rows = 0;
                if (!Sql::run(l, listed, q.binds)) {
                    rows = -1;
                    return;
                }
                while (l.next()) {
                    l.value(0);
                    ++rows;
                }
            });
            BenchGen::printFigure(QStringLiteral("%1 of %2 days, every row read (%3 rows)").arg(what).arg(days).arg(rows), rows < 0 ? -1 : all,
                                  target);
        }
    }
    // The price log spans a year with no place filter. Its rows are only counted and the
    // statement's ordering is kept.
    const PriceLogQuery p = PriceLogListQuery(today.addDays(-365), today, std::nullopt, QString());
    int rows = 0;
    const double ms = BenchGen::medianMs(5, [&](int) {
        QSqlQuery l(db);
        l.setForwardOnly(true);
        rows = 0;
        if (Sql::run(l, p.sql + QStringLiteral(" order by ") + p.order, p.binds))
            while (l.next())
                ++rows;
    });
    BenchGen::printFigure(QStringLiteral("price log of a year (%1 rows)").arg(rows), ms, 1000);
}

void benchPrint(const QSqlDatabase& db)
{
    const Dialect d = Dialect::of(db);
    const RangeQuery q = CorrectionListQuery(d, QDate::currentDate().addDays(-365), QDate::currentDate(), QString(), QString());
    // The binds are copied into the map that DataSet::fromSql takes.
    QVariantMap binds;
    for (const auto& [k, v] : q.binds)
        binds.insert(k, v);
    // The report gets at most 1000 corrections, sorted by date.
    const auto data = Rpt::DataSet::fromSql(db, q.sql + QStringLiteral(" order by Inf.StockDate") + d.limit(1000), binds);
    // When the data set cannot be built, no print figure appears.
    if (!data)
        return;
    QTemporaryDir dir;
    // Each of the three runs overwrites the same PDF inside a temporary directory that is removed
    // when dir goes out of scope.
    const double ms = BenchGen::medianMs(3, [&](int) {
        Rpt::Report(CorrectionReportDef(), *data).exportPdf(dir.filePath(QStringLiteral("c.pdf")));
    });
    BenchGen::printFigure(QStringLiteral("print of %1 corrections to PDF").arg(data->rowCount()), ms, 3000);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the print lays out text
    // "lists": the keystroke lists alone, which write nothing (a shared server's data stays as it is).
    const bool listsOnly = app.arguments().contains(QStringLiteral("lists"));
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {BenchGen::Via::Generator}, [&](const BenchGen::EngineRun& turn) {
        QSqlDatabase db = turn.db();
        // A failed fill ends this engine's turn with false before anything is timed.
        if (!ensureAreas(db, sizes)) {
            std::fprintf(stderr, "%s: cannot generate the stock and moves areas\n", qPrintable(turn.name));
            return false;
        }
        // Prints the row counts actually present, which may exceed the sizes when the database was
        // built larger.
        std::printf("== Stock out, moves and prices on %s: %d storage rows, %d moves, %d corrections\n", qPrintable(turn.name),
                    scalar(db, QStringLiteral("select count(*) from StorageInfo")).toInt(),
                    scalar(db, QStringLiteral("select count(*) from CabinetChangeInfo")).toInt(),
                    scalar(db, QStringLiteral("select count(*) from InferiorStockInfo")).toInt());
        benchLists(db);
        // In this mode nothing is written, so writes, logs and the print are skipped.
        if (listsOnly)
            return true;
        // Writes run before the logs, so the logs include the moves and corrections just made.
        benchWrites(db);
        benchLogs(db);
        benchPrint(db);
        return true;
    });
}
