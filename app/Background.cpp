#include "Background.h"

#include "DataModule.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <QSqlDriver>

#include <atomic>

#include <libpq-fe.h>
#include <sqlite3.h>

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
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, done, result, error] {
                if (alive)
                    done(result, error);
            },
            Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A program that quits meanwhile waits for the statement rather than dropping a running thread.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, thread, [thread] { thread->wait(); });
    thread->start();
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
        m_pg = PQgetCancel(*static_cast<PGconn* const*>(h.constData()));
}

void StatementStop::unbind()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_lite = nullptr;
    if (m_pg)
        PQfreeCancel(m_pg);
    m_pg = nullptr;
}

void StatementStop::stop()
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_stopped = true;
    if (m_lite)
        sqlite3_interrupt(m_lite);
    if (m_pg) {
        char error[256];
        PQcancel(m_pg, error, sizeof error);
    }
}

bool StatementStop::stopped() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_stopped;
}
