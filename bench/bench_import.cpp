// The server import of the benchmark store (the upgrade's second road): the SQLite store exported
// to work files once, then imported into an empty PostgreSQL database, timed with the peak
// memory of the server process that imports (its own memory, sampled every 100 ms); then an
// import killed half-way, the emptied tables cleaned up by the server as autovacuum would, and
// the retry timed against the first. Needs KELVARO_BENCH_PGURL; the work files go to a folder in
// KELVARO_BENCH_DIR and are removed at the end, as is the target database.
#include "BenchGen.h"
#include "maintenance/Upgrade.h"

#include "Schema.h"
#include "Sql.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

const QString Target = QStringLiteral("import");

ConnectionParams targetParams()
{
    ConnectionParams p = BenchGen::params(Engine::PostgreSQL);
    p.database += QStringLiteral("_import");
    return p;
}

bool admin(const QString& sql)
{
    ConnectionParams a = BenchGen::params(Engine::PostgreSQL);
    a.database = QStringLiteral("postgres");
    QString error;
    if (!Upgrade::OpenPlainConnection(QStringLiteral("admin"), a, &error)) {
        std::fprintf(stderr, "admin: %s\n", qPrintable(error));
        return false;
    }
    bool ok = false;
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("admin")));
        ok = q.exec(sql);
        if (!ok)
            std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    Upgrade::CloseConnection(QStringLiteral("admin"));
    return ok;
}

// An empty target of the current layout.
bool freshTarget()
{
    const ConnectionParams p = targetParams();
    if (!admin(QStringLiteral("DROP DATABASE IF EXISTS ") + p.database) || !admin(QStringLiteral("CREATE DATABASE ") + p.database))
        return false;
    QString error;
    if (!Upgrade::OpenPlainConnection(Target, p, &error) || !Schema::build(QSqlDatabase::database(Target, false), {}, &error)) {
        std::fprintf(stderr, "target: %s\n", qPrintable(error));
        Upgrade::CloseConnection(Target);
        return false;
    }
    Upgrade::CloseConnection(Target);
    return true;
}

// A server process's own memory now ("RssAnon", MB); -1 when it cannot be read.
double ownMemoryMb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

struct Imported {
    bool ok = false;
    double seconds = 0;
    double peakMb = -1;
    QString error;
};

Imported importInto(const QString& work)
{
    Imported r;
    QString error;
    if (!Upgrade::OpenPlainConnection(Target, targetParams(), &error)) {
        r.error = error;
        return r;
    }
    {
        const QSqlDatabase db = QSqlDatabase::database(Target, false);
        const qint64 pid = Sql::scalar(db, QStringLiteral("select pg_backend_pid()")).value_or(QVariant()).toLongLong();
        std::atomic<bool> done{false};
        std::atomic<double> peak{-1};
        std::thread sampler([&] {
            while (!done) {
                peak = std::max(peak.load(), ownMemoryMb(pid));
                QThread::msleep(100);
            }
        });
        QElapsedTimer t;
        t.start();
        Upgrade::ImportOptions o;
        o.stopOnTableError = false;
        o.serverCorrections = true;
        const Upgrade::ImportResult i = Upgrade::TempToPromote(db, work, {}, o);
        r.seconds = t.elapsed() / 1000.0;
        done = true;
        sampler.join();
        r.ok = i.ok;
        r.error = i.table + QStringLiteral(" ") + i.error;
        r.peakMb = peak;
    }
    Upgrade::CloseConnection(Target);
    return r;
}

void print(const char* what, const Imported& i)
{
    std::printf("  %-44s %8.1f s   server process %7.0f MB%s\n", what, i.seconds, i.peakMb,
                i.ok ? "" : qPrintable(QStringLiteral("  FAILED: ") + i.error));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString work = QFileInfo(BenchGen::sqlitePath()).absoluteDir().filePath(QStringLiteral("import-work"));
    // The import alone, run in a process of its own to be killed.
    if (argc > 1 && QByteArray(argv[1]) == "--import") {
        importInto(work);
        return 0;
    }
    if (!BenchGen::pgAvailable()) {
        std::fprintf(stderr, "KELVARO_BENCH_PGURL is not set\n");
        return 1;
    }
    BenchSizes sizes;
    NameLocalZoneFile();
    BenchGen::printMachineLoad();
    QString error;
    if (!BenchGen::open(QStringLiteral("source"), Engine::SQLite, sizes, &error)) {
        std::fprintf(stderr, "source: %s\n", qPrintable(error));
        return 1;
    }
    QDir().mkpath(work);
    QElapsedTimer t;
    t.start();
    const Upgrade::ExportResult e = Upgrade::SourceToTemp(QSqlDatabase::database(QStringLiteral("source"), false), work);
    Upgrade::CloseConnection(QStringLiteral("source"));
    if (!e.ok) {
        std::fprintf(stderr, "export: %s %s\n", qPrintable(e.table), qPrintable(e.error));
        return 1;
    }
    std::printf("  %-44s %8.1f s   (%d tables)\n", "export of the store to work files", t.elapsed() / 1000.0, e.tables);
    BenchGen::printMachineLoad();
    if (!freshTarget())
        return 1;
    const Imported first = importInto(work);
    print("server import of the store", first);
    // Killed half-way: the server rolls back; its clean-up then finds the tables empty.
    if (!freshTarget())
        return 1;
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--import")});
    child.waitForStarted();
    QThread::msleep(static_cast<unsigned long>(first.seconds * 500));
    child.kill();
    child.waitForFinished();
    QThread::sleep(2);
    if (Upgrade::OpenPlainConnection(Target, targetParams(), &error)) {
        QSqlQuery(QSqlDatabase::database(Target, false)).exec(QStringLiteral("vacuum"));
        Upgrade::CloseConnection(Target);
    }
    BenchGen::printMachineLoad();
    const Imported retry = importInto(work);
    print("retry after an import killed half-way", retry);
    std::printf("  %-44s %8.2f\n", "retry / first import", first.seconds > 0 ? retry.seconds / first.seconds : 0);
    Upgrade::ClearTempData(work);
    admin(QStringLiteral("DROP DATABASE IF EXISTS ") + targetParams().database);
    return first.ok && retry.ok ? 0 : 1;
}
