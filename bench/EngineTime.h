#pragma once
// The engine's own time for a statement a benchmark also runs through the program: the same
// statement and values on the engine's own client library, on a connection of its own to the
// same database, kept open (warm) and set up as the program's list connection is. It does the
// work the program's list does for one search: SQLite binds the statement prepared at its
// first use and steps the rows read; PostgreSQL declares the cursor (planning it) and fetches
// the rows read, inside an open read-only transaction. Microsecond timing, no process start-up.
#include "ReplayTime.h"
#include "Sql.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

class EngineTime {
public:
    // Set up as a list's cursor connection, or as the program's own connection (for plain
    // statements only: it holds no transaction for a cursor).
    enum class Like { List, Main };
    explicit EngineTime(const QSqlDatabase& db, Like like = Like::List)
        : m_pg(db.driverName() == QLatin1String("QPSQL"))
    {
        if (m_pg) {
            const QByteArray host = db.hostName().toUtf8(), port = QByteArray::number(db.port() > 0 ? db.port() : 5432),
                             name = db.databaseName().toUtf8(), user = db.userName().toUtf8(), pass = db.password().toUtf8();
            const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
            const char* values[] = {host.constData(), port.constData(), name.constData(), user.constData(), pass.constData(), nullptr};
            m_conn = PQconnectdbParams(keys, values, 0);
            if (PQstatus(m_conn) != CONNECTION_OK) {
                std::fprintf(stderr, "engine timing: %s", PQerrorMessage(m_conn));
                return;
            }
            // The connections' settings (app/DataModule.cpp, app/ui/StreamModel.cpp).
            command("SET jit TO off");
            if (like == Like::Main)
                command("SET parallel_setup_cost TO 10000");
            if (like == Like::List) {
                command("SET random_page_cost TO 1.1");
                command("BEGIN READ ONLY");
            }
            m_inTransaction = like == Like::List;
            m_ok = true;
        } else {
            m_ok = sqlite3_open_v2(db.databaseName().toUtf8().constData(), &m_lite, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
            // The program's page cache.
            m_ok = m_ok && sqlite3_exec(m_lite, SqlitePageCachePragma().toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
    }
    ~EngineTime()
    {
        if (m_conn) {
            if (m_inTransaction)
                command("COMMIT");
            PQfinish(m_conn);
        }
        for (const auto& [sql, st] : m_kept)
            sqlite3_finalize(st);
        if (m_lite)
            sqlite3_close(m_lite);
    }
    EngineTime(const EngineTime&) = delete;
    EngineTime& operator=(const EngineTime&) = delete;

    bool ok() const { return m_ok; }

    // Milliseconds for the statement with its values, reading up to `rows` rows; -1 on failure.
    // A plain statement (a query the program runs without a list's cursor) is run as it
    // stands on PostgreSQL, where the server then sends every row.
    enum class Kind { Cursor, Plain };
    double ms(const QString& sql, const Sql::Binds& binds, int rows, Kind kind = Kind::Cursor)
    {
        if (!m_ok)
            return -1;
        QElapsedTimer t;
        t.start();
        const bool done = m_pg ? runPg(sql, binds, rows, kind) : runLite(sql, binds, rows);
        return done ? t.nsecsElapsed() / 1e6 : -1;
    }

private:
    bool command(const char* sql)
    {
        PGresult* r = PQexec(m_conn, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok)
            std::fprintf(stderr, "engine timing: %s", PQresultErrorMessage(r));
        PQclear(r);
        return ok;
    }

    bool runLite(const QString& sql, const Sql::Binds& binds, int rows)
    {
        // Prepared once and kept, as the program's lists keep theirs.
        sqlite3_stmt*& st = m_kept[sql];
        if (!st && sqlite3_prepare_v2(m_lite, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "engine timing: %s\n", sqlite3_errmsg(m_lite));
            return false;
        }
        for (const auto& [name, value] : binds) {
            const int i = sqlite3_bind_parameter_index(st, name.toUtf8().constData());
            if (i == 0)
                continue;
            if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(st, i, value.toLongLong());
            else
                sqlite3_bind_text(st, i, value.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        }
        const int cols = sqlite3_column_count(st);
        for (int r = 0; r < rows && sqlite3_step(st) == SQLITE_ROW; ++r)
            for (int c = 0; c < cols; ++c)
                sqlite3_column_text(st, c);
        return sqlite3_reset(st) == SQLITE_OK;
    }

    bool runPg(const QString& sql, const Sql::Binds& binds, int rows, Kind kind)
    {
        // ":name" placeholders as "$n", the same name taking the same number.
        static const QRegularExpression placeholder(QStringLiteral("(?<!:):([A-Za-z_]\\w*)"));
        QStringList names;
        QString text;
        qsizetype last = 0;
        for (auto it = placeholder.globalMatch(sql); it.hasNext();) {
            const auto m = it.next();
            const QString name = QLatin1Char(':') + m.captured(1).toLower();
            qsizetype n = names.indexOf(name);
            if (n < 0) {
                names << name;
                n = names.size() - 1;
            }
            text += sql.mid(last, m.capturedStart() - last) + QLatin1Char('$') + QString::number(n + 1);
            last = m.capturedEnd();
        }
        text += sql.mid(last);
        std::vector<QByteArray> values;
        for (const QString& name : names) {
            QByteArray v;
            for (const auto& [bound, value] : binds)
                if (bound.compare(name, Qt::CaseInsensitive) == 0)
                    v = value.toString().toUtf8();
            values.push_back(v);
        }
        std::vector<const char*> ptrs;
        for (const QByteArray& v : values)
            ptrs.push_back(v.constData());
        const bool plain = kind == Kind::Plain;
        const QByteArray statement = ((plain ? QString() : QStringLiteral("DECLARE engine_time SCROLL CURSOR FOR ")) + text).toUtf8();
        PGresult* r = PQexecParams(m_conn, statement.constData(), static_cast<int>(ptrs.size()), nullptr, ptrs.data(), nullptr, nullptr, 0);
        const bool declared = PQresultStatus(r) == (plain ? PGRES_TUPLES_OK : PGRES_COMMAND_OK);
        if (!declared)
            std::fprintf(stderr, "engine timing: %s", PQresultErrorMessage(r));
        PQclear(r);
        if (!declared) {
            if (m_inTransaction) {
                command("ROLLBACK");
                command("BEGIN READ ONLY");
            }
            return false;
        }
        if (plain)
            return true;
        const QByteArray fetch = "FETCH FORWARD " + QByteArray::number(rows) + " FROM engine_time";
        const bool fetched = command(fetch.constData());
        return command("CLOSE engine_time") && fetched;
    }

    bool m_pg;
    bool m_ok = false;
    bool m_inTransaction = false;
    PGconn* m_conn = nullptr;
    sqlite3* m_lite = nullptr;
    std::map<QString, sqlite3_stmt*> m_kept;
};

// What a list window shows after a search: every column of its first rows (a converted
// value is kept, so a repaint costs nothing more).
template <class Model>
void readScreenful(const Model& list, int rows = 30)
{
    for (int r = 0; r < std::min(rows, list.rowCount()); ++r)
        for (int c = 0; c < list.columnCount(); ++c)
            list.rawData(r, c);
}

// What a list view asks for to show its first rows: the display value of each shown column.
inline void readScreenful(const QAbstractItemModel& shown, int rows = 30)
{
    for (int r = 0; r < std::min(rows, shown.rowCount()); ++r)
        for (int c = 0; c < shown.columnCount(); ++c)
            shown.data(shown.index(r, c));
}

// Median and 90th percentile of n runs, in milliseconds: of the times the runs give (a failed
// run gives a negative time and fails the figure), or of the runs themselves timed.
struct Spread {
    double median = -1;
    double p90 = -1;
};
inline Spread spreadOfTimes(std::vector<double> t)
{
    if (t.empty() || *std::min_element(t.begin(), t.end()) < 0)
        return {};
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], t[std::min(t.size() - 1, t.size() * 9 / 10)]};
}
inline Spread spreadOf(int n, const std::function<double(int)>& run)
{
    std::vector<double> t;
    for (int i = 0; i < n; ++i) {
        const double ms = run(i);
        if (ms < 0)
            return {};
        t.push_back(ms);
    }
    return spreadOfTimes(std::move(t));
}

// The program's runs and the engine's for the same keys, key by key in turn after an untimed
// pass of both: a slower spell of the machine then weighs on both sides alike, where timing
// all of one side and then all of the other let it fall on one. Which side runs a key first
// alternates: the second run of a key finds its pages fresh in the processor's caches and the
// server's process just awake, which favoured the engine when it always ran second.
struct Beside {
    Spread program;
    Spread engine;
};
inline Beside besideMs(int n, const std::function<void(int)>& program, const std::function<double(int)>& engine)
{
    for (int i = 0; i < n; ++i) {
        program(i);
        engine(i);
    }
    std::vector<double> p, e;
    for (int i = 0; i < n; ++i) {
        if (i % 2)
            e.push_back(engine(i));
        QElapsedTimer t;
        t.start();
        program(i);
        p.push_back(t.nsecsElapsed() / 1e6);
        if (i % 2 == 0)
            e.push_back(engine(i));
    }
    return {spreadOfTimes(std::move(p)), spreadOfTimes(std::move(e))};
}

// The program's figure (median against the target) and beside it its p90, the engine's own
// median and p90 for the same statements, and the ratio of the medians.
inline void printBeside(const QString& what, const Spread& program, const Spread& engine, double targetMs)
{
    if (program.median < 0)
        std::printf("%-60s    FAILED      (target %g ms)\n", qPrintable(what), targetMs);
    else
        std::printf("%-60s %9.3f ms   (target %g ms) %s\n", qPrintable(what), program.median, targetMs,
                    program.median <= targetMs && program.p90 <= 2 * targetMs ? "ok" : "SLOW");
    std::printf("    p90 %.3f ms; engine alone, same statements: median %.3f ms, p90 %.3f ms (ratio %.2f)\n", program.p90, engine.median,
                engine.p90, engine.median > 0 ? program.median / engine.median : 0.0);
    std::fflush(stdout);
}

// The engine's own time for the statements a step of the program ran (every statement through
// Sql:: and every streamed list, noted by Sql::StatementLog on a first, untimed run): a list's
// statement as the screen's cursor reads its first page, on a connection set up as the lists'
// one; the others whole, on one set up as the program's own.
class StepTime {
public:
    explicit StepTime(const QSqlDatabase& db) : m_list(db, EngineTime::Like::List), m_main(db, EngineTime::Like::Main) {}

    // Runs the step once and keeps the statements it ran (KELVARO_BENCH_SHOWSQL=1 prints them,
    // their values written in, for EXPLAIN in the engine's shell).
    void learn(const std::function<void()>& step)
    {
        Sql::StatementLog log;
        step();
        m_entries = log.entries();
        if (qEnvironmentVariableIntValue("KELVARO_BENCH_SHOWSQL") == 0)
            return;
        for (const Sql::StatementLog::Entry& e : m_entries) {
            QString sql = e.sql;
            // Longer names first, so that :p1 does not eat into :p10.
            auto binds = e.binds;
            std::sort(binds.begin(), binds.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
            for (const auto& [name, value] : binds)
                sql.replace(name, value.typeId() == QMetaType::QString ? QLatin1Char('\'') + value.toString() + QLatin1Char('\'') : value.toString());
            std::printf("%s%s;\n", e.list ? "-- list\n" : "", qPrintable(sql));
        }
    }
    double ms(int listRows = 256)
    {
        double total = 0;
        for (const Sql::StatementLog::Entry& e : m_entries) {
            const double t = e.list ? m_list.ms(e.sql, e.binds, listRows) : m_main.ms(e.sql, e.binds, 1 << 30, EngineTime::Kind::Plain);
            if (t < 0)
                return -1;
            total += t;
        }
        return total;
    }

private:
    EngineTime m_list;
    EngineTime m_main;
    std::vector<Sql::StatementLog::Entry> m_entries;
};

// A step of a screen timed n times beside the engine's own time for the statements it ran,
// printed against its target.
// KELVARO_BENCH_ONLY=text runs only the steps whose name holds the text.
// listRows: the rows of a list's first read.
inline Beside stepBeside(const QSqlDatabase& db, const QString& what, int n, double targetMs, const std::function<bool()>& step,
                         int listRows = 256)
{
    const QString only = qEnvironmentVariable("KELVARO_BENCH_ONLY");
    if (!only.isEmpty() && !what.contains(only))
        return {};
    StepTime engine(db);
    bool ok = true;
    engine.learn([&] { ok = step(); });
    const Beside b = besideMs(
        n, [&](int) { ok = step() && ok; }, [&](int) { return engine.ms(listRows); });
    printBeside(what, ok ? b.program : Spread{}, b.engine, targetMs);
    return b;
}

// A step that writes (a scratch table built in a transaction) timed n times beside the engine
// sending the statements the step sent on its first run again, on the same connection
// (ReplayTime), each parsed anew.
inline Beside stepReplayed(const QSqlDatabase& db, const QString& what, int n, double targetMs, const std::function<bool()>& step)
{
    const QString only = qEnvironmentVariable("KELVARO_BENCH_ONLY");
    if (!only.isEmpty() && !what.contains(only))
        return {};
    ReplayTime replay(db);
    replay.record();
    bool ok = step();
    replay.stop();
    const Beside b = besideMs(
        n, [&](int) { ok = step() && ok; }, [&](int) { return replay.replay(); });
    printBeside(what, ok ? b.program : Spread{}, b.engine, targetMs);
    return b;
}
