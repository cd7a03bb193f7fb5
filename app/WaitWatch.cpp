// The look at the server while the window waits for a statement on a PostgreSQL connection
// (WaitInternal.h): busy is never lost; only a server that cannot be reached, or a path that
// carries nothing, is.
#include "WaitInternal.h"

#include "Activity.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QVariant>

#include <thread>

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

namespace Wait::detail {
namespace {

// When the server is first asked about a statement, and how often again.
constexpr qint64 AskAfterMs = 2000;
constexpr qint64 AskEveryMs = 2000;
// How long the side connection may take to open and answer: past it the server counts as
// unreachable (a path that accepts connections but carries nothing included).
constexpr int AskTimeoutSeconds = 2;
// A server process idle this long while the statement has waited past AskAfterMs: its reply
// was lost on the way, or the statement never reached it.
constexpr double IdleLostSeconds = 1.0;

PGconn* handleOf(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

std::mutex lostLock;
QSet<QString>& lostConnections()
{
    static QSet<QString> lost;
    return lost;
}

// Waits for the connection's socket until ready or the deadline; false past it.
bool waitSocket(PGconn* conn, bool forWrite, qint64 deadline)
{
    const qint64 left = deadline - steadyMs();
    if (left <= 0)
        return false;
    pollfd p{PQsocket(conn), static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    return ::poll(&p, 1, static_cast<int>(left)) > 0;
}

} // namespace

struct Watch::Ask {
    std::atomic<bool> finished{false};
    qint64 statementSince = 0; // the statement asked about
    // Written by the asking thread before finished.
    bool reached = false;
    bool found = false;
    QString state;
    QString waitType;
    double idleSeconds = 0;
    QStringList blockers; // the waiting-for processes' connection names

    void run(const QByteArray& host, const QByteArray& port, const QByteArray& dbname, const QByteArray& user,
             const QByteArray& password, int pid)
    {
        const qint64 deadline = steadyMs() + AskTimeoutSeconds * 1000;
        const QByteArray timeout = QByteArray::number(AskTimeoutSeconds);
        const char* keys[] = {"host", "port", "dbname", "user", "password", "connect_timeout", "application_name", nullptr};
        const char* values[] = {host.constData(), port.constData(), dbname.constData(), user.constData(), password.constData(),
                                timeout.constData(), "kelvaro-watch", nullptr};
        PGconn* conn = PQconnectStartParams(keys, values, 0);
        bool open = conn && PQstatus(conn) != CONNECTION_BAD;
        // Opened step by step, so that the deadline holds for the whole of it.
        while (open) {
            const PostgresPollingStatusType s = PQconnectPoll(conn);
            if (s == PGRES_POLLING_OK)
                break;
            if (s == PGRES_POLLING_FAILED || !waitSocket(conn, s == PGRES_POLLING_WRITING, deadline))
                open = false;
        }
        if (open) {
            const QByteArray pidText = QByteArray::number(pid);
            const char* params[] = {pidText.constData()};
            open = PQsendQueryParams(conn,
                                     "select a.state, a.wait_event_type, extract(epoch from now() - a.state_change),"
                                     " (select string_agg(b.application_name, chr(10)) from pg_stat_activity b"
                                     "  where b.pid = any(pg_blocking_pids(a.pid)))"
                                     " from pg_stat_activity a where a.pid = $1::int",
                                     1, nullptr, params, nullptr, nullptr, 0)
                   == 1;
            while (open && PQisBusy(conn)) {
                if (!waitSocket(conn, false, deadline) || PQconsumeInput(conn) == 0)
                    open = false;
            }
            PGresult* r = open ? PQgetResult(conn) : nullptr;
            if (r && PQresultStatus(r) == PGRES_TUPLES_OK) {
                reached = true;
                found = PQntuples(r) > 0;
                if (found) {
                    state = QString::fromUtf8(PQgetvalue(r, 0, 0));
                    waitType = QString::fromUtf8(PQgetvalue(r, 0, 1));
                    idleSeconds = QByteArray(PQgetvalue(r, 0, 2)).toDouble();
                    const QString names = QString::fromUtf8(PQgetvalue(r, 0, 3));
                    if (!names.isEmpty())
                        blockers = names.split(QLatin1Char('\n'));
                }
            }
            if (r)
                PQclear(r);
        }
        if (conn)
            PQfinish(conn);
        finished = true;
    }
};

Watch::Watch() = default;
Watch::~Watch() = default;

QString Watch::words() const
{
    return m_words;
}

void Watch::look(Job& job)
{
    if (!job.postgres || job.done)
        return;
    PGconn* conn = handleOf(job.db);
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return;
    if (m_ask && m_ask->finished) {
        const Ask& a = *m_ask;
        const bool sameStatement = job.statementSince == a.statementSince;
        bool lost = false;
        if (!a.reached || !a.found) {
            // Nothing answers, or the server has no process for this connection any more.
            lost = true;
        } else if (a.state == QLatin1String("active")) {
            m_words.clear();
            if (a.waitType == QLatin1String("Lock")) {
                QString what;
                for (const QString& name : a.blockers)
                    if (what.isEmpty())
                        what = ActivityWords(name);
                m_words = what.isEmpty() ? QStringLiteral("等待另一工作站…") : QStringLiteral("等待另一工作站完成%1…").arg(what);
            }
        } else if (sameStatement && a.idleSeconds >= IdleLostSeconds) {
            // The server stands idle while the statement waits for its reply.
            lost = true;
        }
        m_ask.reset();
        if (lost && sameStatement && job.statementSince != 0) {
            qWarning("the server does not answer for connection %s: its statement is given up", qPrintable(job.db.connectionName()));
            markLost(job.db);
            ::shutdown(PQsocket(conn), SHUT_RDWR);
        }
    }
    if (m_ask)
        return; // still asking
    const qint64 since = job.statementSince;
    const qint64 now = steadyMs();
    if (since == 0 || now - since < AskAfterMs || now - m_lastAsked < AskEveryMs)
        return;
    m_lastAsked = now;
    auto ask = std::make_shared<Ask>();
    ask->statementSince = since;
    m_ask = ask;
    const QByteArray host = PQhost(conn);
    const QByteArray port = PQport(conn);
    const QByteArray dbname = PQdb(conn);
    const QByteArray user = PQuser(conn);
    const QByteArray password = PQpass(conn);
    const int pid = PQbackendPID(conn);
    std::thread([ask, host, port, dbname, user, password, pid] { ask->run(host, port, dbname, user, password, pid); }).detach();
}

void markLost(const QSqlDatabase& db)
{
    const std::lock_guard<std::mutex> g(lostLock);
    lostConnections().insert(db.connectionName());
}

} // namespace Wait::detail

namespace Wait {

bool foundLost(const QSqlDatabase& db)
{
    const std::lock_guard<std::mutex> g(detail::lostLock);
    return detail::lostConnections().contains(db.connectionName());
}

void forgetLost(const QSqlDatabase& db)
{
    const std::lock_guard<std::mutex> g(detail::lostLock);
    detail::lostConnections().remove(db.connectionName());
}

} // namespace Wait
