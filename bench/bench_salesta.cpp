// Sales statistics over the benchmark's sale lines with their opened-pack parts and customer
// movements: the statistics by drug, salesperson and cashier, the sale lines' first rows and
// their totals, the customer page and the trend chart for the last whole day, the last month and
// the last year, each beside the engine's own time for the statements it ran; the year's
// statistics read whole, a drug-search keystroke and a print of 1,000 sale lines.
#include "BenchGen.h"
#include "EngineTime.h"
#include "sales/SaleStaData.h"
#include "sales/SaleStaRpt.h"

#include "app/Common.h"
#include "app/Report.h"
#include "app/Schema.h"
#include "app/ui/HeldRows.h"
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


// The first rows a list shows, read as the screen's list reads them: the statement with its
// order through the streamed list (on PostgreSQL a cursor on the lists' own connection, with
// that connection's planner settings), one page.
bool firstRows(const QSqlDatabase& db, const SaleStaQuery& q, int* rows = nullptr)
{
    StreamModel list;
    if (!list.setStatement(db, q.sql + QStringLiteral(" order by ") + q.order, q.binds)) {
        std::fprintf(stderr, "list: %s\n", qPrintable(list.lastError()));
        return false;
    }
    for (int r = 0; r < list.rowCount(); ++r)
        list.rawData(r, 0);
    if (rows)
        *rows = list.rowCount();
    return true;
}

SaleStaFilter days(const QDate& from, const QDate& to)
{
    SaleStaFilter f;
    f.from = from;
    f.to = to;
    f.allSales = true;
    f.ownOper = QStringLiteral("01");
    return f;
}

// The steps of the screen for one period, each beside the engine's time for its statements.
void benchPeriod(const QSqlDatabase& db, const QString& label, const SaleStaFilter& f, double target)
{
    const auto step = [&](const QString& what, int n, double t, const std::function<bool()>& fn) {
        stepBeside(db, QStringLiteral("%1, %2").arg(what, label), n, t, fn);
    };
    for (const auto& [mode, name] : {std::pair{SaleStaMode::ByDrug, "drug"}, std::pair{SaleStaMode::BySaler, "salesperson"},
                                     std::pair{SaleStaMode::ByCashier, "cashier"}}) {
        // What the screen runs: the list's first rows, which carry the totals.
        step(QStringLiteral("statistics by %1").arg(QLatin1String(name)), 5, target,
             [&] { return firstRows(db, BuildSaleStatistics(db, f, mode)); });
    }
    // A list walked by drug has its totals summed on a connection of their own (a print waits for them).
    if (BuildSaleStatistics(db, f, SaleStaMode::ByDrug).totalsApart)
        step(QStringLiteral("statistics by drug, totals (beside the window)"), 3, 3000,
             [&] { return ReadStatisticsTotals(db, f, SaleStaMode::ByDrug).has_value(); });
    step(QStringLiteral("sale lines, first rows"), 5, target, [&] { return firstRows(db, ListSaleDetail(db, f)); });
    step(QStringLiteral("sale detail totals and count"), 5, target, [&] { return ShowDetailTotals(db, f).has_value(); });
    SaleStaFilter drug = f;
    drug.drugId = 4321;
    step(QStringLiteral("sale detail totals of one drug"), 5, target, [&] { return ShowDetailTotals(db, drug).has_value(); });
    step(QStringLiteral("customer page"), 5, target, [&] {
        const SaleStaQuery per = ListCustomerAccounts(db, f, true);
        return firstRows(db, per) && ShowCustomerPeriodTotals(db, f) && ShowCustomerBalances(db, QVariant());
    });
    step(QStringLiteral("trend chart"), 5, target, [&] { return ShowSalesTrend(db, f).has_value(); });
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
    SaleStaFilter f = days(QDate::currentDate().addDays(-3), QDate::currentDate());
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
        const QDate today = QDate::currentDate();
        // The last day of the generated sales (a busy day), the last 30 days, the last year (to today).
        const QDate lastDay = DbValue::toDateTime(scalar(db, QStringLiteral("select max(SaleTime) from SaleDetail where TicketNo<'8'"))).date();
        benchPeriod(db, QStringLiteral("one day"), days(lastDay, lastDay), 100);
        benchPeriod(db, QStringLiteral("a month"), days(today.addDays(-30), today), 100);
        benchPeriod(db, QStringLiteral("a year"), days(today.addDays(-366), today), 500);
        // A period from inside one month to inside the next, nine years back where the sales go
        // back that far: every later movement lies after it.
        const QDate firstDay = DbValue::toDateTime(scalar(db, QStringLiteral("select min(SaleTime) from SaleDetail where TicketNo<'8'"))).date();
        const QDate back = today.addYears(-9);
        if (firstDay.isValid() && firstDay < back.addDays(-40))
            benchPeriod(db, QStringLiteral("mid-month to mid-month nine years back"), days(back.addDays(-35), back.addDays(-8)), 100);
        // The first open after start: a connection of its own with nothing in its cache, the
        // statistics by drug of the last 30 days once.
        {
            const QString name = QStringLiteral("first_open");
            QString error;
            double ms = -1;
            if (OpenConnection(name, BenchGen::params(turn.engine), &error)) {
                const QSqlDatabase fresh = QSqlDatabase::database(name, false);
                QElapsedTimer t;
                t.start();
                if (firstRows(fresh, BuildSaleStatistics(fresh, days(today.addDays(-30), today), SaleStaMode::ByDrug)))
                    ms = t.nsecsElapsed() / 1e6;
                QSqlDatabase::database(name, false).close();
            }
            QSqlDatabase::removeDatabase(name);
            BenchGen::printFigure(QStringLiteral("statistics by drug, a month, first open on a new connection"), ms, 100);
        }
        // Every row of the year's statistics, as a print reads them: held by the list in their
        // compact form (a driver record per row took the benchmark to 800 MB at a busy year's
        // 200,000 drugs, memory the program never takes).
        for (const auto& [mode, name] : {std::pair{SaleStaMode::ByDrug, "drug"}, std::pair{SaleStaMode::BySaler, "salesperson"}}) {
            bool ok = true;
            const SaleStaFilter year = days(today.addDays(-366), today);
            const double ms = BenchGen::medianMs(3, [&](int) {
                const SaleStaQuery q = BuildSaleStatistics(db, year, mode);
                const bool whole = !q.wholeSql.isEmpty();
                ok = HeldRows::readOrdered(db, whole ? q.wholeSql : q.sql, q.order, whole ? q.wholeBinds : q.binds) && ok;
            });
            BenchGen::printFigure(QStringLiteral("statistics by %1, all rows, a year").arg(QLatin1String(name)), ok ? ms : -1, 3000);
        }
        benchSearchAndPrint(db);
        return true;
    });
}
