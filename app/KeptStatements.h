#pragma once
// Statements kept prepared per SQLite connection for their next run with the same text: the
// streamed lists' searches and the drug search's count, which run on every keystroke and
// whose parsing and planning cost about as much as the run.
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class QSqlDriver;
struct sqlite3_stmt;

// The engine's handle of a driver's SQLite statement; none when its connection was closed.
sqlite3_stmt* LiteHandle(const QSqlQuery& q);

// A kept statement and its result's fields as the driver described them at its first run.
// Later runs of a list bind and step on the engine's handle: the driver's run describes every
// column again and converts the whole first row, about a sixth of a short search's time.
struct KeptStatement {
    QSqlQuery query;
    QSqlRecord record; // empty until the driver has run it
    // Reset while its user still stood on a row (a write began): its user reads on from the
    // last row it read.
    std::atomic<bool> interrupted{false};
};

// A statement serves one user at a time; one whose connection was closed since is never run
// again: it is prepared again. The list is shared by every thread that reads (the window's,
// the database thread, the login's background connection): each call holds its lock.
class LiteStatements {
public:
    static LiteStatements& instance();
    // The prepared statement for sql on the driver's connection, marked in use; nothing when
    // it does not prepare (the error then in *error).
    std::shared_ptr<KeptStatement> take(const QSqlDriver* driver, const QString& sql, bool fresh, QString* error = nullptr);
    // The statement is reset (no read lock left) and free for the next run.
    void giveBack(const std::shared_ptr<KeptStatement>& q);
    // Drops the statements of a connection about to be opened again (one in use is dropped
    // when given back).
    void forget(const QSqlDriver* driver);
    // Before a write on the connection: the statements in use let go of their rows (and with
    // them the read they hold), so that the write waits for another writer instead of failing
    // at once; their users read on after the last row they read (KeptStatement::interrupted).
    void interruptReads(const QSqlDriver* driver);

private:
    static constexpr size_t Kept = 32;
    struct Entry {
        const QSqlDriver* driver;
        QString sql;
        std::shared_ptr<KeptStatement> q;
        bool inUse;
        quint64 used;
    };
    std::mutex m_lock;
    std::vector<Entry> m_entries;
    quint64 m_clock = 0;
};
