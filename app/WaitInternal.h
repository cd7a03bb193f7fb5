#pragma once
// What Wait.cpp, WaitPanel.cpp and WaitWatch.cpp share: a work on the database thread and the
// look at the server while the window waits for it.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace Wait::detail {

inline qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A work the window's thread waits for, run on the database thread.
struct Job {
    std::function<void()> work;
    QSqlDatabase db;
    bool postgres = false;
    QString text; // the caller's words
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> cancellable{false};
    std::atomic<int> progressDone{-1};
    std::atomic<int> progressTotal{0};
    // Since when (steadyMs) the work waits for a statement's reply; 0 between statements.
    std::atomic<qint64> statementSince{0};
    // SQLite: the work waits for another connection's lock on the file.
    std::atomic<bool> busyFile{false};
    std::exception_ptr error;
    std::mutex lock;
    std::condition_variable finished;
};

// The job the calling thread runs (the database thread's), or none.
Job* current();
// Looks at the window's waits again (a job has finished).
void wakeWaiters();
// Ends the statement running on db now: SQLite at once, PostgreSQL by a cancel request sent from
// a thread of its own.
void interrupt(const QSqlDatabase& db);

// While a statement of a job on a PostgreSQL connection waits long, the server is asked on a
// connection of its own (with a short time to connect) about the statement's server process: a
// server that answers and runs it, or holds it waiting for another's lock, is busy, never lost;
// a server that cannot be reached, or that has nothing running for it, is a path that carries
// nothing, and the statement is given up (its socket shut: the driver fails it as lost).
class Watch {
public:
    Watch();
    ~Watch();
    // At each tick of the wait (the window's thread).
    void look(Job& job);
    // What the server said the statement waits for ("等待另一工作站完成数据恢复…"); empty when
    // nothing particular.
    QString words() const;

private:
    struct Ask;
    std::shared_ptr<Ask> m_ask;
    qint64 m_lastAsked = 0;
    QString m_words;
};

// Marks a connection whose path was found dead (Wait::foundLost).
void markLost(const QSqlDatabase& db);

} // namespace Wait::detail
