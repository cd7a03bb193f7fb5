// The maintenance program's clean-up and master-table files at a year of business: the period
// list's first rows and its count, the delete of a month and of the rest of a year of sale
// lines, the receipt delete of a year, and DrugInfo (50,000 rows) saved to a table file and
// added back into an empty and into a full table. Runs on a copy of the benchmark database:
// the deletes would empty the shared one.
#include "BenchGen.h"
#include "maintenance/DatabaseFile.h"
#include "maintenance/MasterTables.h"
#include "maintenance/PeriodCleanup.h"
#include "maintenance/Upgrade.h"

#include "app/ui/StreamModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double seconds(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e9;
}

void figure(const char* what, double s, double target)
{
    std::printf("  %-58s %8.3f s (target under %.1f s)%s\n", what, s, target, s < target ? "" : "  ** OVER **");
    std::fflush(stdout);
}

// A private copy of the benchmark database on the engine, opened as connection "copy".
bool openCopy(Engine engine, const QString& folder, QString* error)
{
    ConnectionParams p = BenchGen::params(engine);
    if (engine == Engine::SQLite) {
        const QString copy = QDir(folder).filePath(QStringLiteral("cleanup.db"));
        const auto r = DatabaseFile::Backup(p.sqlitePath, copy);
        if (!r.ok()) {
            *error = r.error;
            return false;
        }
        p.sqlitePath = copy;
    } else {
        // The copy is made from the benchmark database as a template; nothing may be connected to it.
        ConnectionParams admin = p;
        admin.database = QStringLiteral("postgres");
        const QString copy = p.database + QStringLiteral("_cleanup");
        {
            if (!Upgrade::OpenPlainConnection(QStringLiteral("admin"), admin, error))
                return false;
            QSqlQuery q(QSqlDatabase::database(QStringLiteral("admin")));
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + copy);
            if (!q.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(copy, p.database))) {
                *error = q.lastError().text();
                Upgrade::CloseConnection(QStringLiteral("admin"));
                return false;
            }
            Upgrade::CloseConnection(QStringLiteral("admin"));
        }
        p.database = copy;
    }
    return Upgrade::OpenPlainConnection(QStringLiteral("copy"), p, error);
}

void dropCopy(Engine engine)
{
    Upgrade::CloseConnection(QStringLiteral("copy"));
    if (engine != Engine::PostgreSQL)
        return;
    ConnectionParams admin = BenchGen::params(engine);
    const QString copy = admin.database + QStringLiteral("_cleanup");
    admin.database = QStringLiteral("postgres");
    QString error;
    if (Upgrade::OpenPlainConnection(QStringLiteral("admin"), admin, &error)) {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("admin")));
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + copy);
        Upgrade::CloseConnection(QStringLiteral("admin"));
    }
}

bool measure(const QSqlDatabase& db, const QString& folder)
{
    using namespace PeriodCleanup;
    const auto& sales = SubPageOf(Kind::Sales);
    const auto& receipts = SubPageOf(Kind::Receipts);
    const QDate today = QDate::currentDate();
    const QDate yearAgo = today.addDays(-366);
    const QDate monthEnd = yearAgo.addDays(31);
    std::printf("  %lld sale lines, %lld receipt lines\n", BenchGen::count(db, QStringLiteral("select count(*) from SaleDetail")),
                BenchGen::count(db, QStringLiteral("select count(*) from StockInfo")));

    {
        StreamModel m;
        const Statement st = ListPeriod(db, sales, yearAgo, today);
        QElapsedTimer t;
        t.start();
        if (!m.setStatement(db, st.sql + QStringLiteral(" ORDER BY ") + st.order, st.binds)) {
            std::fprintf(stderr, "list: %s\n", qPrintable(m.lastError()));
            return false;
        }
        figure("list a year of sales: first rows", seconds(t), 0.2);
        m.clear();
    }
    QElapsedTimer t;
    t.start();
    const auto year = CountPeriod(db, sales, yearAgo, today);
    figure(qPrintable(QStringLiteral("count a year of sales for the question (%1)").arg(year.value_or(-1))), seconds(t), 0.5);

    t.start();
    auto r = DeletePeriod(db, sales, yearAgo, monthEnd);
    if (!r.ok) {
        std::fprintf(stderr, "delete: %s\n", qPrintable(r.error.text));
        return false;
    }
    figure(qPrintable(QStringLiteral("delete a month of sale lines (%1)").arg(r.deleted)), seconds(t), 5);
    t.start();
    r = DeletePeriod(db, sales, monthEnd.addDays(1), today);
    if (!r.ok) {
        std::fprintf(stderr, "delete: %s\n", qPrintable(r.error.text));
        return false;
    }
    figure(qPrintable(QStringLiteral("delete the rest of the year's sale lines (%1)").arg(r.deleted)), seconds(t), 30);

    t.start();
    r = DeletePeriod(db, receipts, today.addYears(-30), today);
    if (!r.ok) {
        std::fprintf(stderr, "receipts: %s\n", qPrintable(r.error.text));
        return false;
    }
    figure(qPrintable(QStringLiteral("receipt delete of all lines (%1 gone, %2 kept)").arg(r.deleted).arg(r.kept)), seconds(t), 10);

    const QString file = QDir(folder).filePath(QStringLiteral("druginfo.dat"));
    t.start();
    const auto b = MasterTables::BackupMasterTable(db, QStringLiteral("DrugInfo"), file);
    if (!b.ok) {
        std::fprintf(stderr, "backup: %s\n", qPrintable(b.error));
        return false;
    }
    figure(qPrintable(QStringLiteral("back up DrugInfo (%1 rows)").arg(b.rows)), seconds(t), 3);
    const bool pg = Dialect::of(db).isPostgres();
    // A failed restore names its error: its counts alone would read as a figure.
    const auto restore = [&](const char* into) {
        t.start();
        const auto rs = MasterTables::RestoreMasterTable(db, QStringLiteral("DrugInfo"), file, QString());
        if (!rs.ok())
            std::fprintf(stderr, "restore: %s\n", qPrintable(rs.error));
        figure(qPrintable(QStringLiteral("restore DrugInfo into the %1 table (%2 added, %3 skipped)").arg(QLatin1String(into)).arg(rs.added).arg(rs.skipped)),
               seconds(t), pg ? 15 : 5);
        return rs.ok();
    };
    const bool full = restore("full");
    // The drugs still named by storage rows are set aside so that the table can be emptied.
    if (!BenchGen::runSql(db, QStringLiteral("delete from DrugInfo"), "empty DrugInfo"))
        return false;
    return restore("empty") && full;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const BenchSizes sizes;
    bool ok = true;
    const int rc = BenchGen::forEachEngine(sizes, {BenchGen::Via::Closed}, [&](const BenchGen::EngineRun& turn) {
        std::printf("%s\n", qPrintable(turn.name));
        QString error;
        if (!openCopy(turn.engine, tmp.path(), &error)) {
            std::fprintf(stderr, "cannot copy the benchmark database: %s\n", qPrintable(error));
            return false;
        }
        ok = measure(QSqlDatabase::database(QStringLiteral("copy")), tmp.path()) && ok;
        dropCopy(turn.engine);
        return true;
    });
    return rc == 0 && ok ? 0 : 1;
}
