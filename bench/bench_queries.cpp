// Stock and expiry queries at 200,000 storage rows and 50,000 drugs (and more at the larger
// scales): the totals per drug and below the minimum, the batch list's first rows and totals,
// the two expiry lists and the three alarm counts, each beside the engine's own time for its
// statements; a drug search keystroke and a stocktake sheet of 1,000 rows to PDF.
#include "BenchGen.h"
#include "EngineTime.h"
#include "stock/StorageQuery.h"
#include "stock/StorageQueryData.h"
#include "stock/ValidQueryData.h"

#include "app/Common.h"
#include "app/Report.h"
#include "app/ui/HeldRows.h"
#include "app/ui/StreamModel.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The first rows a list shows, as the screen's list reads them (a streamed page; on PostgreSQL a
// cursor on the lists' connection).
bool firstRows(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, const QString& order, int pageRows = 0)
{
    StreamModel list;
    if (pageRows > 0)
        list.setPageSize(pageRows);
    if (!list.setStatement(db, sql + QStringLiteral(" order by ") + order, binds)) {
        std::fprintf(stderr, "list: %s\n", qPrintable(list.lastError()));
        return false;
    }
    readScreenful(list);
    return true;
}

// One run of a step on a connection of its own opened just before, as a sum beside the window
// runs (its page cache empty; the system's file cache as the machine has it).
void firstOnNewConnection(const QSqlDatabase& db, const QString& what, double targetMs, const std::function<bool(const QSqlDatabase&)>& step)
{
    const QString name = QStringLiteral("first_run");
    QString error;
    double ms = -1;
    if (OpenConnection(name, BenchGen::params(Dialect::of(db).engine()), &error)) {
        QElapsedTimer t;
        t.start();
        if (step(QSqlDatabase::database(name, false)))
            ms = t.nsecsElapsed() / 1e6;
        QSqlDatabase::database(name, false).close();
    }
    QSqlDatabase::removeDatabase(name);
    BenchGen::printFigure(what, ms, targetMs);
}

void benchStock(const QSqlDatabase& db)
{
    StockFilter f;
    f.owner = true;
    const StockStatement totals = StockTotalsStatement(f);
    stepBeside(db, QStringLiteral("stock totals by drug, first rows"), 7, 100,
               [&] { return firstRows(db, totals.sql, totals.binds, totals.order, StockTotalsPageRows); }, StockTotalsPageRows);
    // The screen sums them on a connection of its own and shows them when in: first as that
    // connection does, with nothing in its cache, then warm.
    firstOnNewConnection(db, QStringLiteral("stock totals by drug, count and money totals, on a new connection"), 1000,
                         [&](const QSqlDatabase& fresh) { return SummariseStock(fresh, totals).has_value(); });
    stepBeside(db, QStringLiteral("stock totals by drug, count and money totals (beside the window)"), 5, 500,
               [&] { return SummariseStock(db, totals).has_value(); });
    // Every row grouped, as the screen holds them for a sort by a title.
    firstOnNewConnection(db, QStringLiteral("stock totals by drug, every row held, on a new connection"), 1000, [&](const QSqlDatabase& fresh) {
        return HeldRows::readOrdered(fresh, totals.wholeSql, totals.order, totals.wholeBinds) != nullptr;
    });
    stepBeside(db, QStringLiteral("stock totals by drug, every row held"), 3, 1000,
               [&] { return HeldRows::readOrdered(db, totals.wholeSql, totals.order, totals.wholeBinds) != nullptr; });
    StockFilter low = f;
    low.belowMinimum = true;
    const StockStatement below = StockTotalsStatement(low);
    stepBeside(
        db, QStringLiteral("below minimum, first rows"), 7, 100,
        [&] { return firstRows(db, below.sql, below.binds, below.order, StockTotalsPageRows); }, StockTotalsPageRows);

    const StockStatement detail = StockDetailStatement(f, DM().dialect());
    stepBeside(db, QStringLiteral("stocktake batches, first rows"), 7, 100,
               [&] { return firstRows(db, detail.sql, detail.binds, detail.order); });
    stepBeside(db, QStringLiteral("stocktake batches, summary (beside the window)"), 7, 100, [&] { return SummariseStock(db, detail).has_value(); });
    StockFilter place = f;
    place.place = QStringLiteral("柜台1");
    place.includeZero = false;
    const StockStatement counter = StockDetailStatement(place, DM().dialect());
    stepBeside(db, QStringLiteral("stocktake batches at a counter, summary (beside the window)"), 7, 100,
               [&] { return SummariseStock(db, counter).has_value(); });
}

void benchExpiry(const QSqlDatabase& db)
{
    const ExpiryWindow w = ExpiryWindows(QDate::currentDate(), 90);
    for (const auto& [what, from, to] : {std::tuple{"near-expiry list, first rows", w.nearFrom, w.nearTo},
                                         std::tuple{"expired list, first rows", w.expiredFrom, w.expiredTo}}) {
        const ValidQuery q = ValidQueryStatement(from, to);
        stepBeside(db, QLatin1String(what), 7, 200, [&] { return firstRows(db, q.sql, q.binds, q.order); });
    }
    // The alarm after login: three counts (off the GUI thread in the program; the time the
    // window waits for them), first on a new connection as the alarm runs them, then warm.
    int near = 0, expired = 0, low = 0;
    firstOnNewConnection(db, QStringLiteral("start-up alarms, three counts, on a new connection"), 1000, [&](const QSqlDatabase& fresh) {
        return ValidQueryCount(fresh, w.nearFrom, w.nearTo).has_value() && ValidQueryCount(fresh, w.expiredFrom, w.expiredTo).has_value()
               && LowStockRowCount(fresh).has_value();
    });
    stepBeside(db, QStringLiteral("start-up alarms, three counts"), 7, 500, [&] {
        near = ValidQueryCount(db, w.nearFrom, w.nearTo).value_or(-1);
        expired = ValidQueryCount(db, w.expiredFrom, w.expiredTo).value_or(-1);
        low = LowStockRowCount(db).value_or(-1);
        return near >= 0 && expired >= 0 && low >= 0;
    });
    std::printf("    (%d near, %d expired, %d low)\n", near, expired, low);
}

void benchSearch(const QSqlDatabase& db)
{
    int rows = 0;
    const double ms = BenchGen::medianMs(21, [&](int i) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        rows = 0;
        if (!OpenDrugSearch(q, QString(QChar(u'A' + i % 26)) + QChar(u'B' + i % 20)))
            rows = -1;
        while (rows >= 0 && rows < 40 && q.next())
            ++rows;
    });
    BenchGen::printFigure(QStringLiteral("drug search keystroke"), rows < 0 ? -1 : ms, 20);
}

void benchSheet(const QSqlDatabase& db)
{
    StockFilter f;
    f.owner = true;
    const StockStatement s = StockDetailStatement(f, DM().dialect());
    QVariantMap binds;
    for (const auto& [k, v] : s.binds)
        binds.insert(k, v);
    const auto data = Rpt::DataSet::fromSql(db, s.sql + QStringLiteral(" order by ") + s.order + Dialect::of(db).limit(1000), binds);
    const auto sum = SummariseStock(db, s);
    if (!data || !sum)
        return;
    StockPrintHeader h;
    h.drugType = QStringLiteral("全部");
    h.placeCaption = QStringLiteral("存放地点");
    h.place = QStringLiteral("全部");
    h.summary = *sum;
    QTemporaryDir dir;
    const double ms = BenchGen::medianMs(3, [&](int) {
        Rpt::Report(StocktakeReportDef(h), *data).exportPdf(dir.filePath(QStringLiteral("s.pdf")));
    });
    BenchGen::printFigure(QStringLiteral("stocktake sheet of %1 rows to PDF").arg(data->rowCount()), ms, 3000);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the print lays out text
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {BenchGen::Via::Generator}, [&](const BenchGen::EngineRun& turn) {
        QSqlDatabase db = turn.db();
        std::printf("== Stock and expiry queries on %s: %lld storage rows, %lld drugs\n", qPrintable(turn.name),
                    BenchGen::count(db, QStringLiteral("select count(*) from StorageInfo")),
                    BenchGen::count(db, QStringLiteral("select count(*) from DrugInfo")));
        benchStock(db);
        benchExpiry(db);
        benchSearch(db);
        benchSheet(db);
        return true;
    });
}
