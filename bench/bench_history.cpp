// Times the sale-line history: the first rows of a year's list, and a month's lines saved to a
// file, deleted and restored into the emptied period. The database is left as it was found.
#include "BenchGen.h"

#include "admin/BackupData.h"

#include "DataModule.h"
#include "Sql.h"
#include "ui/StreamModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Counts SaleDetail lines in the period on the program's connection; -1 when the count fails.
qint64 lines(const QDate& first, const QDate& last)
{
    Sql::Binds b;
    const QString within = Sql::Period::days(first, last).condition(QStringLiteral("SaleTime"), QStringLiteral(":s"), QStringLiteral(":e"), b);
    const auto n = Sql::scalar(DM().db(), QStringLiteral("select count(*) from SaleDetail where ") + within, b);
    return n ? n->toLongLong() : -1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchSizes sizes;
    QTemporaryDir work;
    // Every statement here runs on DM().db().
    return BenchGen::forEachEngine(sizes, {}, [&](const BenchGen::EngineRun& turn) {
        // The earliest sale line fixes the year. A first line on the 10th of a month gives a year
        // ending on the 9th of that month one year on.
        const auto first = Sql::scalar(DM().db(), QStringLiteral("select min(SaleTime) from SaleDetail"));
        if (!first || first->isNull()) {
            std::fprintf(stderr, "%s: no sale lines\n", qPrintable(turn.name));
            return false;
        }
        const QDate yearStart = DbValue::toDateTime(*first).date();
        const QDate yearEnd = yearStart.addYears(1).addDays(-1);
        std::printf("== History on %s (%lld sale lines in the year)\n", qPrintable(turn.name), lines(yearStart, yearEnd));

        const Sql::Binds year = BackupListBinds(yearStart, yearEnd);
        const QString list = BackupListSql() + QStringLiteral(" order by ") + BackupListOrder();
        // A new model each run, opened on the year's statement; only opening it is timed.
        const double firstRows = BenchGen::medianMs(5, [&](int) {
            StreamModel m;
            if (!m.setStatement(DM().db(), list, year))
                std::fprintf(stderr, "list: %s\n", qPrintable(m.lastError()));
        });
        BenchGen::printFigure(QStringLiteral("first rows of a year's history list"), firstRows, 200);

        // The month starting five months into the year; it is counted before the delete, so the
        // restore can be checked against that count.
        const QDate monthStart = yearStart.addMonths(5);
        const QDate monthEnd = monthStart.addMonths(1).addDays(-1);
        const qint64 month = lines(monthStart, monthEnd);
        const QString path = work.filePath(turn.name + QStringLiteral(".tbl"));
        QElapsedTimer t;
        t.start();
        qint64 saved = 0;
        QString err;
        // The timer covers only the backup; the delete that follows is not timed.
        if (!BackupSaleLines(DM().db(), monthStart, monthEnd, path, &saved, &err)) {
            std::fprintf(stderr, "backup: %s\n", qPrintable(err));
            return false;
        }
        BenchGen::printFigure(QStringLiteral("back up a month (%1 lines)").arg(saved), double(t.nsecsElapsed()) / 1e6, 5000);

        Sql::Binds monthBinds;
        const QString inMonth = Sql::Period::days(monthStart, monthEnd)
                                    .condition(QStringLiteral("SaleTime"), QStringLiteral(":s"), QStringLiteral(":e"), monthBinds);
        if (!Sql::exec(DM().db(), QStringLiteral("delete from SaleDetail where ") + inMonth, monthBinds))
            return false;
        t.start();
        // Long work the user waits for, as the screen runs it.
        const SaleLinesRestore r = [&] {
            return RestoreSaleLines(DM().db(), path);
        }();
        BenchGen::printFigure(QStringLiteral("restore it into the emptied period (%1 lines)").arg(r.inserted), double(t.nsecsElapsed()) / 1e6, 20000);
        // Success needs a Done outcome and the month's line count back at what it was before the
        // delete.
        if (r.outcome != SaleLinesRestore::Outcome::Done || lines(monthStart, monthEnd) != month) {
            std::fprintf(stderr, "restore: %s\n", qPrintable(r.error));
            return false;
        }
        return true;
    });
}
