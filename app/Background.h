#pragma once
// Work on a database connection of its own, off the GUI thread: the window goes on answering
// while a slow statement runs, and the result comes back through the event loop.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>

class QObject;
class ServerCancel;
struct sqlite3;

// Runs work on a thread of its own with a connection of its own, opened with the program's
// connection parameters (DM().params()) and set up as the program's; then done(result, error)
// on the GUI thread, unless receiver has gone meanwhile. error is empty when the connection
// opened and work set none.
using BackgroundWork = std::function<QVariant(const QSqlDatabase& db, QString* error)>;
using BackgroundDone = std::function<void(const QVariant& result, const QString& error)>;
void RunOnOwnConnection(QObject* receiver, const BackgroundWork& work, const BackgroundDone& done);

// The same for reads a user waits for, on PostgreSQL on a connection kept open from one work
// to the next (on a thread of its own): a new server process took up to twice as long over a
// long statement as one that had run others before (it maps every page of memory it works in
// anew, in the system's time). While the kept connection is busy, and on SQLite, it is
// RunOnOwnConnection.
// A work sets every session setting it relies on each time: the next work finds what the last
// one left. A connection whose server went away meanwhile is opened again before the work, or
// after it, and the work runs again, when the work failed because it had gone.
void RunOnKeptConnection(QObject* receiver, const BackgroundWork& work, const BackgroundDone& done);

// A connection opened for one pass over many pages and closed after it (a count, a sum, the
// clean-up at login): on SQLite its page cache stays at the engine's default. Filling the
// program's large cache costs each page read the first touch of fresh memory, about three times
// the read itself (the alarm's low-stock count at ten years: 0.89-1.19 s against 0.25-0.42 s),
// and such a connection never reads the pages again. Nothing on PostgreSQL.
void OnePassCache(const QSqlDatabase& db);

// Stops a statement running on a background connection, from any thread: a read whose result
// nobody wants any more (its list has another statement, or is gone) ends at once instead of
// keeping the engine busy beside the user's next one. The work binds its connection while the
// statement runs; a stop before that makes stopped() true, and the work skips the statement.
// stop() never waits: a server's cancel goes from a thread of its own (ServerCancel.h).
class StatementStop {
public:
    StatementStop() = default;
    StatementStop(const StatementStop&) = delete;
    StatementStop& operator=(const StatementStop&) = delete;
    ~StatementStop() { unbind(); }
    void bind(const QSqlDatabase& db);
    void unbind();
    void stop();
    bool stopped() const;

private:
    mutable std::mutex m_lock;
    bool m_stopped = false;
    sqlite3* m_lite = nullptr;
    std::shared_ptr<const ServerCancel> m_pg;
};
