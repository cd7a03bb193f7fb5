#include "Background.h"

#include "DataModule.h"
#include "Dialect.h"
#include "ServerCancel.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <QSqlDriver>
#include <QSqlQuery>

#include <atomic>
#include <utility>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// done(result, error) on the GUI thread, unless its receiver has gone meanwhile.
void deliver(const QPointer<QObject>& alive, const BackgroundDone& done, const QVariant& result, const QString& error)
{
    // Not in the middle of a wait of the window's: what done starts would run inside it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, done, result, error] {
            Wait::after([alive, done, result, error] {
                if (alive)
                    done(result, error);
            });
        },
        Qt::QueuedConnection);
}

bool sameTarget(const ConnectionParams& a, const ConnectionParams& b)
{
    return a.engine == b.engine && a.sqlitePath == b.sqlitePath && a.host == b.host && a.database == b.database && a.user == b.user
           && a.password == b.password;
}

// The kept connection's thread; its connection is used and closed there only.
struct Kept {
    QThread* thread = nullptr;
    QObject* context = nullptr; // lives in thread
    std::atomic<bool> busy{false};
    ConnectionParams params;    // of the open connection (the thread's own)
};

Kept& kept()
{
    static Kept k;
    return k;
}

const char* const KeptName = "KeptReader";

// Closes and forgets the kept connection (on its thread).
void dropKept()
{
    const QString name = QLatin1String(KeptName);
    if (QSqlDatabase::contains(name))
        QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

// Closes the kept connection and ends its thread (a work running waits to its end), before the
// application and its connections go.
void endKept()
{
    Kept& k = kept();
    if (!k.thread)
        return;
    QMetaObject::invokeMethod(k.context, &dropKept, Qt::BlockingQueuedConnection);
    k.thread->quit();
    k.thread->wait();
    delete k.context;
    delete k.thread;
    k.context = nullptr;
    k.thread = nullptr;
}

} // namespace

void OnePassCache(const QSqlDatabase& db)
{
    if (!Dialect::of(db).isPostgres())
        QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size=-2000"));
}

void RunOnOwnConnection(QObject* receiver, const BackgroundWork& work, const BackgroundDone& done)
{
    static std::atomic<int> serial{0};
    const ConnectionParams params = DM().params();
    const QString name = QStringLiteral("Background%1").arg(++serial);
    const QPointer<QObject> alive(receiver);
    QThread* thread = QThread::create([params, name, work, done, alive] {
        QVariant result;
        QString error;
        if (OpenConnection(name, params, &error)) {
            result = work(QSqlDatabase::database(name, false), &error);
            QSqlDatabase::database(name, false).close();
        }
        QSqlDatabase::removeDatabase(name);
        deliver(alive, done, result, error);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A program that quits meanwhile waits for the statement rather than dropping a running thread.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, thread, [thread] { thread->wait(); });
    thread->start();
}

void RunOnKeptConnection(QObject* receiver, const BackgroundWork& work, const BackgroundDone& done)
{
    const ConnectionParams params = DM().params();
    Kept& k = kept();
    bool expected = false; // not busy
    if (params.engine != Engine::PostgreSQL || !k.busy.compare_exchange_strong(expected, true)) {
        RunOnOwnConnection(receiver, work, done);
        return;
    }
    if (!k.thread) {
        k.thread = new QThread;
        k.thread->setObjectName(QStringLiteral("KeptReader"));
        k.context = new QObject;
        k.context->moveToThread(k.thread);
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &endKept);
        qAddPostRoutine(&endKept);
        k.thread->start();
    }
    const QPointer<QObject> alive(receiver);
    QMetaObject::invokeMethod(
        k.context,
        [params, work, done, alive] {
            Kept& k = kept();
            const QString name = QLatin1String(KeptName);
            const auto reopen = [&k, &name, &params](QString* error) {
                dropKept();
                k.params = params;
                return OpenConnection(name, params, error);
            };
            QVariant result;
            QString error;
            bool open = QSqlDatabase::contains(name) && sameTarget(k.params, params)
                        && !ConnectionLost(QSqlDatabase::database(name, false));
            const bool wasOpen = open;
            if (!open)
                open = reopen(&error);
            if (open)
                result = work(QSqlDatabase::database(name, false), &error);
            // A server process that ended just before the work (a restart, an administrator)
            // is not the user's fault: the read is made again on a new one.
            if (wasOpen && !error.isEmpty() && ConnectionLost(QSqlDatabase::database(name, false))) {
                error.clear();
                result = reopen(&error) ? work(QSqlDatabase::database(name, false), &error) : QVariant();
            }
            k.busy = false;
            deliver(alive, done, result, error);
        },
        Qt::QueuedConnection);
}

void StatementStop::bind(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    const std::lock_guard<std::mutex> hold(m_lock);
    if (m_stopped || !h.isValid())
        return;
    if (qstrcmp(h.typeName(), "sqlite3*") == 0)
        m_lite = *static_cast<sqlite3* const*>(h.constData());
    else if (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0)
        m_pg = ServerCancel::of(*static_cast<PGconn* const*>(h.constData()));
}

void StatementStop::unbind()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_lite = nullptr;
    m_pg.reset();
}

void StatementStop::stop()
{
    std::shared_ptr<const ServerCancel> cancel;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_stopped = true;
        if (m_lite)
            sqlite3_interrupt(m_lite);
        cancel = std::exchange(m_pg, nullptr);
    }
    if (cancel)
        cancel->send(); // returns at once
}

bool StatementStop::stopped() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_stopped;
}
