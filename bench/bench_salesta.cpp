// Sales statistics on a year of 2,000,000 sale lines with their opened-pack parts and customer
// movements: the statistics by drug, salesperson and cashier, the sale lines' first rows and
// their totals, the customer page, the trend chart, a drug-search keystroke and a print of
// 1,000 sale lines, each for the last month and the last year.
#include "BenchGen.h"
#include "sales/SaleStaData.h"
#include "sales/SaleStaRpt.h"

#include "app/Common.h"
#include "app/Report.h"
#include "app/Schema.h"
#include "app/ui/StreamModel.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QVariant scalar(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

SaleStaFilter period(int days)
{
    SaleStaFilter f;
    f.to = QDate::currentDate();
    f.from = f.to.addDays(-days);
    f.allSales = true;
    f.ownOper = QStringLiteral("01");
    return f;
}

// The first rows a list shows, read as the screen's list reads them: the statement with its
// order through the streamed list (on PostgreSQL a cursor on the lists' own connection, with
// that connection's planner settings), one page.
double firstRowsMs(const QSqlDatabase& db, const SaleStaQuery& q, int* rows)
{
    const QString sql = q.sql + QStringLiteral(" order by ") + q.order;
    return BenchGen::medianMs(5, [&](int) {
        StreamModel list;
        if (!list.setStatement(db, sql, q.binds)) {
            std::fprintf(stderr, "list: %s\n", qPrintable(list.lastError()));
            *rows = -1;
            return;
        }
        *rows = list.rowCount();
        for (int r = 0; r < *rows; ++r)
            list.rawData(r, 0);
    });
}

void benchPeriod(const QSqlDatabase& db, const QString& label, int days)
{
    const SaleStaFilter f = period(days);
    int rows = 0;
    for (const auto& [mode, name] : {std::pair{SaleStaMode::ByDrug, "drug"}, std::pair{SaleStaMode::BySaler, "salesperson"},
                                     std::pair{SaleStaMode::ByCashier, "cashier"}}) {
        // What the screen runs: the list's first rows, which carry the totals.
        double ms = firstRowsMs(db, BuildSaleStatistics(db, f, mode), &rows);
        BenchGen::printFigure(QStringLiteral("statistics by %1, %2").arg(QLatin1String(name), label), rows < 0 ? -1 : ms, 1000);
        // Every row read, as a print reads them.
        bool ok = true;
        ms = BenchGen::medianMs(3, [&](int) { ok = ok && ListSaleStatistics(db, f, mode); });
        BenchGen::printFigure(QStringLiteral("statistics by %1, all rows, %2").arg(QLatin1String(name), label), ok ? ms : -1, 3000);
    }
    double ms = firstRowsMs(db, ListSaleDetail(db, f), &rows);
    BenchGen::printFigure(QStringLiteral("sale lines, first rows, %1").arg(label), rows < 0 ? -1 : ms, 200);
    bool ok = true;
    ms = BenchGen::medianMs(3, [&](int) { ok = ok && ShowDetailTotals(db, f); });
    BenchGen::printFigure(QStringLiteral("sale lines, totals and count, %1").arg(label), ok ? ms : -1, 1000);
    SaleStaFilter drug = f;
    drug.drugId = 4321;
    ms = BenchGen::medianMs(5, [&](int) { ok = ok && ShowDetailTotals(db, drug); });
    BenchGen::printFigure(QStringLiteral("sale lines of one drug, totals, %1").arg(label), ok ? ms : -1, 1000);
    ms = BenchGen::medianMs(5, [&](int) {
        ok = ok && ShowCustomerPeriodTotals(db, f) && ShowCustomerBalances(db, QVariant());
        const SaleStaQuery per = ListCustomerAccounts(db, f, true);
        ok = ok && Sql::rows(db, per.sql + QStringLiteral(" order by ") + per.order, per.binds);
    });
    BenchGen::printFigure(QStringLiteral("customer page, %1").arg(label), ok ? ms : -1, days <= 31 ? 200 : 1000);
    ms = BenchGen::medianMs(3, [&](int) { ok = ok && ShowSalesTrend(db, f); });
    BenchGen::printFigure(QStringLiteral("trend chart, %1").arg(label), ok ? ms : -1, 1000);
}

void benchSearchAndPrint(const QSqlDatabase& db)
{
    const QString code = scalar(db, QStringLiteral("select PY_Code from DrugInfo where IsHerbal=0 order by Drug_ID")
                                        + Dialect::of(db).limit(1))
                             .toString()
                             .left(2);
    int rows = 0;
    double ms = BenchGen::medianMs(11, [&](int) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        rows = OpenDrugSearch(q, code) ? 0 : -1;
        while (rows >= 0 && rows < 40 && q.next())
            ++rows;
    });
    BenchGen::printFigure(QStringLiteral("drug search keystroke, code %1").arg(code), rows < 0 ? -1 : ms, 20);

    // 1,000 sale lines of the last days, laid out and written as the preview would print them.
    SaleStaFilter f = period(3);
    const SaleStaQuery q = ListSaleDetail(db, f);
    QTemporaryDir dir;
    bool ok = true;
    ms = BenchGen::medianMs(3, [&](int) {
        QVariantMap binds;
        for (const auto& [name, value] : q.binds)
            binds.insert(name, value);
        auto data = Rpt::DataSet::fromSql(db, q.sql + QStringLiteral(" order by ") + q.order + Dialect::of(db).limit(1000), binds);
        ok = ok && data && data->rowCount() > 0;
        if (!data)
            return;
        SaleStaPrintHead h;
        h.from = f.from;
        h.to = f.to;
        h.allSales = true;
        ok = ok && Rpt::Report(SaleDetailReportDef(h), std::move(*data)).exportPdf(dir.filePath(QStringLiteral("lines.pdf")));
    });
    BenchGen::printFigure(QStringLiteral("print of 1,000 sale lines"), ok ? ms : -1, 3000);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the print lays out text
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {BenchGen::Via::Generator}, [&](const BenchGen::EngineRun& turn) {
        QSqlDatabase db = turn.db();
        std::printf("== Sales statistics on %s: %lld sale lines, %lld part lines, %lld customer movements\n", qPrintable(turn.name),
                    scalar(db, QStringLiteral("select count(*) from SaleDetail")).toLongLong(),
                    scalar(db, QStringLiteral("select count(*) from PartSaleDetail")).toLongLong(),
                    scalar(db, QStringLiteral("select count(*) from CustomerDetail")).toLongLong());
        benchPeriod(db, QStringLiteral("a month"), 30);
        benchPeriod(db, QStringLiteral("a year"), 366);
        benchSearchAndPrint(db);
        return true;
    });
}
