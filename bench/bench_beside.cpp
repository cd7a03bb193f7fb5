// Long office work beside a till at a store's size, on a private copy of the benchmark database:
// the sums' fold of thirty days (a login after a month away), a counter renamed (its million
// sale lines), a year of sale lines cleaned up (and again once none is left), and the year put
// back from its history file. Meanwhile a till on a connection of its own sells one line every
// 100 ms at the counter worked on. Prints each work's time, the till's sales and its longest
// sale (line added and settled), and the machine's load before each. KELVARO_BENCH_ONLY=text runs
// the steps whose name holds the text (the fold, the rename, the clean-up and the restore run in
// that order; a restore needs the clean-up's file).
#include "BenchGen.h"
#include "admin/BackupData.h"
#include "maintenance/PeriodCleanup.h"
#include "maintenance/Upgrade.h"
#include "masterdata/BaseInfoData.h"
#include "sales/SaleData.h"
#include "sales/SettleData.h"

#include "Summaries.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Connection name under which main opens the private copy and measure looks it up.
const QString Copy = QStringLiteral("beside");
const QString Counter = QStringLiteral("柜台1");
// Operator the till sells as; measure inserts it into the copy's OperInfo before the first sale.
const QString TillOper = QStringLiteral("BTILL");

// An empty KELVARO_BENCH_ONLY runs every step; otherwise a step runs when its name contains the
// text, so "re" picks both rename and restore.
bool wanted(const char* step)
{
    const QByteArray only = qgetenv("KELVARO_BENCH_ONLY");
    return only.isEmpty() || QByteArray(step).contains(only);
}

// A till selling one line of a storage row at the counter every 100 ms until stopped.
class Till {
public:
    Till(const ConnectionParams& p, int storageRow, int drug, double price) : m_params(p), m_row(storageRow), m_drug(drug), m_price(price) {}
    // Resets the figures and starts the selling thread; the previous thread must have been joined
    // by stop, since assigning to a joinable std::thread ends the program.
    void start()
    {
        m_stop = false;
        m_error.clear();
        m_sales = 0;
        m_longestMs = 0;
        m_times.clear();
        m_thread = std::thread([this] { run(); });
    }
    // The flag is only seen between sales, so stopping waits out the current sale and its 100 ms
    // pause.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // beside calls it after stop. The median is the upper middle sale in seconds, e.g. sorted
    // times of 80, 90, 120 and 300 ms give 0.12 s.
    QString report()
    {
        std::lock_guard<std::mutex> lock(m_timesLock);
        std::sort(m_times.begin(), m_times.end());
        const double median = m_times.empty() ? 0 : m_times[m_times.size() / 2] / 1000.0;
        return QStringLiteral("till: %1 sales, median %2 s, longest %3 s%4")
            .arg(m_sales)
            .arg(median, 0, 'f', 2)
            .arg(m_longestMs / 1000.0, 0, 'f', 2)
            .arg(m_error.isEmpty() ? QString() : QStringLiteral(", FAILED: ") + m_error);
    }

private:
    // The till opens its own connection inside its thread, since a Qt SQL connection is to be used
    // only in the thread that created it; a failed open leaves m_error set and no sales.
    void run()
    {
        const QString name = QStringLiteral("till");
        QString error;
        if (!Upgrade::OpenPlainConnection(name, m_params, &error)) {
            m_error = error;
            return;
        }
        {
            const QSqlDatabase db = QSqlDatabase::database(name, false);
            // Selling stops at the first failure; its text is kept for report, and the work being
            // timed goes on without the till.
            while (!m_stop && m_error.isEmpty()) {
                QElapsedTimer t;
                t.start();
                SaleStockRow row;
                row.AutoIndex = m_row;
                row.Drug_ID = m_drug;
                row.CabinetName = Counter;
                row.OutPrice = m_price;
                // The buying price is half the selling price, which is the storage row's OutPrice,
                // at least 1.
                row.InPrice = m_price / 2;
                if (AddSaleLineToTemp(db, NewSaleLine{row, 1, 1, m_price, TillOper, TillOper}, &error) != AddLineResult::Added) {
                    m_error = QStringLiteral("line: ") + error;
                    break;
                }
                SettleRequest q;
                q.operId = TillOper;
                q.cash = 100000;
                const SettleResult s = SettleSale(db, q);
                if (s.status != SettleStatus::Settled) {
                    m_error = QStringLiteral("settle: %1 %2").arg(int(s.status)).arg(s.error);
                    break;
                }
                // Each sale's time covers adding the line and settling it, not the pause after.
                m_longestMs = std::max<qint64>(m_longestMs, t.elapsed());
                {
                    std::lock_guard<std::mutex> lock(m_timesLock);
                    m_times.push_back(t.elapsed());
                }
                ++m_sales;
                // The pause makes the rhythm one sale per 100 ms plus the sale's own time.
                QThread::msleep(100);
            }
        }
        Upgrade::CloseConnection(name);
    }

    ConnectionParams m_params;
    int m_row;
    int m_drug;
    double m_price;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sales{0};
    std::atomic<qint64> m_longestMs{0};
    std::mutex m_timesLock;
    std::vector<qint64> m_times; // each sale's ms
    QString m_error;
};

// A copy of the benchmark database on the engine (SQLite: the file; PostgreSQL: from it as a
// template), its parameters.
std::optional<ConnectionParams> makeCopy(Engine engine, const QString& folder)
{
    // SQLite: a leftover copy is removed first, as QFile::copy does not overwrite an existing
    // file.
    ConnectionParams p = BenchGen::params(engine);
    if (engine == Engine::SQLite) {
        const QString file = QDir(folder).filePath(QStringLiteral("beside.db"));
        QFile::remove(file);
        if (!QFile::copy(p.sqlitePath, file))
            return std::nullopt;
        p.sqlitePath = file;
        return p;
    }
    // PostgreSQL: the statements run from the postgres database, since a database cannot be
    // dropped while connected to, and a template copy fails while other sessions use the source
    // database.
    ConnectionParams admin = p;
    admin.database = QStringLiteral("postgres");
    QString error;
    if (!Upgrade::OpenPlainConnection(QStringLiteral("admin"), admin, &error))
        return std::nullopt;
    bool ok = false;
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("admin")));
        // A copy left by an earlier run is dropped; the outcome of this statement is not checked.
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1_beside").arg(p.database));
        ok = q.exec(QStringLiteral("CREATE DATABASE %1_beside TEMPLATE %1").arg(p.database));
        if (!ok)
            std::fprintf(stderr, "copy: %s\n", qPrintable(q.lastError().text()));
    }
    Upgrade::CloseConnection(QStringLiteral("admin"));
    // The name gains _beside whether or not the copy was made, but parameters come back only for a
    // made copy.
    p.database += QStringLiteral("_beside");
    return ok ? std::optional<ConnectionParams>(p) : std::nullopt;
}

// Drops the copy the way makeCopy made it, ignoring any failure.
void dropCopy(const ConnectionParams& p)
{
    if (p.engine == Engine::SQLite) {
        QFile::remove(p.sqlitePath);
        return;
    }
    ConnectionParams admin = p;
    admin.database = QStringLiteral("postgres");
    QString error;
    if (Upgrade::OpenPlainConnection(QStringLiteral("admin"), admin, &error)) {
        QSqlQuery(QSqlDatabase::database(QStringLiteral("admin"))).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + p.database);
        Upgrade::CloseConnection(QStringLiteral("admin"));
    }
}

// On failure prints the first 80 characters of the statement with the driver's error.
bool exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(80)), qPrintable(q.lastError().text()));
    return false;
}

// Runs a work beside the till and prints its time and the till's figures.
bool beside(Till& till, const char* what, const std::function<QString()>& work)
{
    // Order: load printed, till started, 500 ms of sales alone, the timed work, 500 ms more, then
    // the till stopped; only the work itself is in the printed time.
    BenchGen::printMachineLoad();
    till.start();
    QThread::msleep(500); // the till's first sales alone
    QElapsedTimer t;
    t.start();
    const QString failed = work();
    const double s = t.elapsed() / 1000.0;
    QThread::msleep(500);
    till.stop();
    std::printf("  %-44s %8.2f s   %s%s\n", what, s, qPrintable(till.report()), failed.isEmpty() ? "" : qPrintable(QStringLiteral("  WORK FAILED: ") + failed));
    std::fflush(stdout);
    return failed.isEmpty();
}

bool measure(const ConnectionParams& p, const QString& folder)
{
    const QSqlDatabase db = QSqlDatabase::database(Copy, false);
    const QDate today = QDate::currentDate();
    // The till's row: the counter's storage row with the most stock, stocked for the run.
    const auto row = Sql::firstRow(db, QStringLiteral("select AutoIndex,Drug_ID,OutPrice from StorageInfo where Cabinet=:c order by StockAmount desc")
                                           + Dialect::of(db).limit(1),
                                   {{QStringLiteral(":c"), Counter}});
    // No storage row at the counter means no till, so the whole run fails.
    if (!row || row->isEmpty())
        return false;
    // Both edits are on the private copy: the row's stock and activity for the till, and the
    // till's operator.
    if (!exec(db, QStringLiteral("update StorageInfo set StockAmount=1000000,IsActive=1 where AutoIndex=%1").arg(row->value(0).toInt()))
        || !exec(db, QStringLiteral("insert into OperInfo (Oper_ID,OperName) values ('%1','收银台')").arg(TillOper)))
        return false;
    // A price of 0 or below becomes 1.
    Till till(p, row->value(0).toInt(), row->value(1).toInt(), std::max(1.0, row->value(2).toDouble()));
    const auto place = Sql::scalar(db, QStringLiteral("select Cabinet_ID from Cabinet where Name=:c"), {{QStringLiteral(":c"), Counter}});
    std::printf("  %lld sale lines, %lld at %s\n", BenchGen::count(db, QStringLiteral("select count(*) from SaleDetail")),
                BenchGen::count(db, QStringLiteral("select count(*) from SaleDetail where Cabinet='%1'").arg(Counter)), qPrintable(Counter));

    if (wanted("fold")) {
        QString error;
        // The fold state is first set back to thirty days ago, so FoldToToday below has thirty
        // days to fold.
        if (!Summaries::Fold(db, QDateTime(today.addDays(-30), QTime(0, 0)), &error)) {
            std::fprintf(stderr, "fold back: %s\n", qPrintable(error));
            return false;
        }
        if (!beside(till, "fold of 30 days (a login after a month)", [&]() -> QString {
                Sql::Error err;
                return Summaries::FoldToToday(db, &err) ? QString() : err.text;
            }))
            return false;
    }
    if (wanted("rename")) {
        const QString renamed = Counter + QStringLiteral("甲");
        // Renaming back runs outside the timing and must succeed, so later steps still find the
        // counter the till sells at.
        const auto rename = [&](const QString& to) {
            return PlaceRename(db, *place, to, QString(), std::nullopt) == DataResult::Ok ? QString() : QStringLiteral("not renamed");
        };
        if (!beside(till, "counter renamed", [&] { return rename(renamed); }) || !rename(Counter).isEmpty())
            return false;
    }
    // The year is 366 days, from 366 days back to yesterday, both included.
    const QDate first = today.addDays(-366);
    const QDate last = today.addDays(-1);
    const QString file = QDir(folder).filePath(QStringLiteral("history.dat"));
    if (wanted("clean-up")) {
        QElapsedTimer t;
        t.start();
        qint64 saved = 0;
        QString error;
        // The backup is timed without the till and writes the history file the restore needs.
        if (!BackupSaleLines(db, first, last, file, &saved, &error)) {
            std::fprintf(stderr, "backup: %s\n", qPrintable(error));
            return false;
        }
        std::printf("  %-44s %8.2f s   (%lld lines)\n", "history backup of the year", t.elapsed() / 1000.0, saved);
        const auto& sales = PeriodCleanup::SubPageOf(PeriodCleanup::Kind::Sales);
        // The second pass finds the year's lines already gone and so times a clean-up with nothing
        // to delete.
        for (const char* what : {"clean-up of the year's sale lines", "clean-up of the year again (nothing left)"})
            if (!beside(till, what, [&] {
                    const auto r = PeriodCleanup::DeletePeriod(db, sales, first, last);
                    std::printf("    (%lld lines deleted)\n", r.deleted);
                    return r.ok ? QString() : r.error.text;
                }))
                return false;
    }
    // Without the clean-up's file the restore is skipped and the run still succeeds, e.g. with
    // only "restore" selected in a fresh folder.
    if (wanted("restore") && QFile::exists(file)) {
        if (!beside(till, "restore of the year's history file", [&] {
                const SaleLinesRestore r = RestoreSaleLines(db, file);
                std::printf("    (%lld lines restored, %lld skipped)\n", r.inserted, r.skipped);
                return r.outcome == SaleLinesRestore::Outcome::Done ? QString() : r.error;
            }))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchSizes sizes;
    // One temporary folder holds every engine's copy and history file and is removed when main
    // ends.
    QTemporaryDir work;
    BenchGen::EngineLoop loop;
    loop.via = BenchGen::Via::Closed;
    return BenchGen::forEachEngine(sizes, loop, [&](const BenchGen::EngineRun& turn) {
        // Each engine gets a fresh copy, closed and dropped after measure whatever its result.
        const auto p = makeCopy(turn.engine, work.path());
        QString error;
        if (!p || !Upgrade::OpenPlainConnection(Copy, *p, &error)) {
            std::fprintf(stderr, "%s: no copy %s\n", qPrintable(turn.name), qPrintable(error));
            return false;
        }
        const bool ok = measure(*p, work.path());
        Upgrade::CloseConnection(Copy);
        dropCopy(*p);
        return ok;
    });
}
