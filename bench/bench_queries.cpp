// Stock and expiry queries at 200,000 storage rows and 50,000 drugs: the totals per drug, the
// batch list's first rows and totals, the two expiry lists, the three alarm counts, a drug
// search keystroke and a stocktake sheet of 1,000 rows to PDF.
#include "BenchGen.h"
#include "stock/StorageQuery.h"
#include "stock/StorageQueryData.h"
#include "stock/ValidQueryData.h"

#include "app/Common.h"
#include "app/Report.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The first rows a list shows (with the first-rows limit the list uses on PostgreSQL).
double firstRowsMs(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, const QString& order, int* rows)
{
    QString s = sql + QStringLiteral(" order by ") + order;
    if (Dialect::of(db).isPostgres())
        s += Dialect::of(db).limit(200);
    return BenchGen::medianMs(7, [&](int) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        *rows = 0;
        if (!Sql::run(q, s, binds)) {
            *rows = -1;
            return;
        }
        while (*rows < 40 && q.next()) {
            q.value(0);
            ++*rows;
        }
    });
}

double summaryMs(const QSqlDatabase& db, const StockStatement& s, int* count)
{
    return BenchGen::medianMs(5, [&](int) {
        const auto sum = SummariseStock(db, s);
        *count = sum ? sum->count : -1;
    });
}

void benchStock(const QSqlDatabase& db)
{
    StockFilter f;
    f.owner = true;
    int n = 0;
    double ms = summaryMs(db, StockTotalsStatement(f), &n);
    BenchGen::printFigure(QStringLiteral("totals by drug, all places (%1 drugs)").arg(n), n < 0 ? -1 : ms, 300);
    int rows = 0;
    const StockStatement totals = StockTotalsStatement(f);
    ms = firstRowsMs(db, totals.sql, totals.binds, totals.order, &rows);
    BenchGen::printFigure(QStringLiteral("totals by drug, first rows"), rows < 0 ? -1 : ms, 300);
    StockFilter low = f;
    low.belowMinimum = true;
    ms = summaryMs(db, StockTotalsStatement(low), &n);
    BenchGen::printFigure(QStringLiteral("below minimum with totals (%1 drugs)").arg(n), n < 0 ? -1 : ms, 300);

    const StockStatement detail = StockDetailStatement(f);
    ms = firstRowsMs(db, detail.sql, detail.binds, detail.order, &rows);
    BenchGen::printFigure(QStringLiteral("batches, first rows"), rows < 0 ? -1 : ms, 200);
    ms = summaryMs(db, detail, &n);
    BenchGen::printFigure(QStringLiteral("batches, count and totals (%1 rows)").arg(n), n < 0 ? -1 : ms, 300);
    StockFilter place = f;
    place.place = QStringLiteral("柜台1");
    place.includeZero = false;
    ms = summaryMs(db, StockDetailStatement(place), &n);
    BenchGen::printFigure(QStringLiteral("batches at a counter, count and totals (%1 rows)").arg(n), n < 0 ? -1 : ms, 300);
}

void benchExpiry(const QSqlDatabase& db)
{
    const ExpiryWindow w = ExpiryWindows(QDate::currentDate(), 90);
    for (const auto& [what, from, to] : {std::tuple{"near-expiry list", w.nearFrom, w.nearTo},
                                         std::tuple{"expired list", w.expiredFrom, w.expiredTo}}) {
        const ValidQuery q = ValidQueryStatement(from, to);
        int rows = 0;
        const double ms = firstRowsMs(db, q.sql, q.binds, q.order, &rows);
        BenchGen::printFigure(QLatin1String(what), rows < 0 ? -1 : ms, 200);
    }
    // The alarm after login: three counts.
    int near = 0, expired = 0, low = 0;
    const double ms = BenchGen::medianMs(7, [&](int) {
        near = ValidQueryCount(db, w.nearFrom, w.nearTo).value_or(-1);
        expired = ValidQueryCount(db, w.expiredFrom, w.expiredTo).value_or(-1);
        low = LowStockDrugCount(db).value_or(-1);
    });
    BenchGen::printFigure(QStringLiteral("alarm counts (%1 near, %2 expired, %3 low)").arg(near).arg(expired).arg(low),
                          near < 0 || expired < 0 || low < 0 ? -1 : ms, 100);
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
    const StockStatement s = StockDetailStatement(f);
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
