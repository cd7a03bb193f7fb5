/*
 * Sends a count to PostgreSQL asynchronously over one shared side connection and reads the answer
 * when its socket becomes readable; any other count runs at once through Sql::scalar. start
 * chooses the path. send claims the shared connection by setting LateConnection::busy. readable
 * and value drain results through take. finish frees the connection and, if it broke, reruns the
 * count on the main connection. Because value() waits for any answer still on its way, start and
 * the destructor call it first, so no result is left unread on the shared connection.
 */
#include "LateCount.h"

#include "PgConnection.h"
#include "StreamSource.h"

#include <QSocketNotifier>

using namespace Stream;

namespace {

// The one connection for counts on their way, and the count that has it (only a send while
// none has it opens the connection again, so a count on its way keeps its connection).
struct LateConnection {
    SideConnection side{QStringLiteral("kelvaro_late_counts"), {}, {}};
    const LateCount* busy = nullptr;
};

LateConnection& lateConnection()
{
    static LateConnection c;
    return c;
}

} // namespace

LateCount::LateCount(QObject* parent)
    : QObject(parent)
{
}

LateCount::~LateCount()
{
    value();
}

void LateCount::start(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds)
{
    // Waiting is short (the server is already counting), where a cancel would open a connection.
    value();
    m_value.reset();
    m_error.clear();
    if (Dialect::of(db).isPostgres() && !namesScratchTable(sql) && send(db, sql, binds))
        return;
    runNow(db, sql, binds);
}

bool LateCount::send(const QSqlDatabase& main, const QString& sql, const Sql::Binds& binds)
{
    LateConnection& c = lateConnection();
    if (c.busy)
        return false; // another screen's count is on its way
    bool fresh = false;
    c.side.keep(main);
    const QSqlDatabase db = c.side.open(fresh, nullptr) ? c.side.db : QSqlDatabase();
    PGconn* conn = db.isValid() ? pgHandle(db) : nullptr;
    if (!conn)
        return false;
    // Planner settings are applied only when the side connection was just opened; a connection
    // kept from before already has them.
    if (fresh) {
        for (const QString& setting : PostgresPlannerSettings())
            simple(db, setting, nullptr);
    }
    const PgParams params(sql, binds, nullptr);
    if (params.text.isEmpty())
        return false;
    if (PQsendQueryParams(conn, params.text.toUtf8().constData(), params.count(), params.types.data(), params.ptrs.data(), nullptr, nullptr,
                          0)
        != 1)
        return false;
    // From here the shared connection belongs to this count until finish clears busy. The
    // statement and its binds are kept so that finish can run it again if the connection breaks.
    c.busy = this;
    m_conn = conn;
    m_pending = true;
    m_db = main;
    m_sql = sql;
    m_binds = binds;
    const int socket = PQsocket(conn);
    // The notifier is kept unless the side connection was reopened on another socket.
    if (m_notifier && m_notifier->socket() != socket) {
        delete m_notifier;
        m_notifier = nullptr;
    }
    if (!m_notifier) {
        m_notifier = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &LateCount::readable);
    }
    m_notifier->setEnabled(true);
    return true;
}

void LateCount::runNow(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds)
{
    Sql::Error err;
    const std::optional<QVariant> v = Sql::scalar(db, sql, binds, &err);
    if (v && v->isValid())
        m_value = v->toLongLong();
    else
        m_error = v ? QStringLiteral("no row") : err.text;
}

void LateCount::readable()
{
    if (!m_pending)
        return;
    if (PQconsumeInput(m_conn) != 1) {
        // The connection is broken: what is left is taken (and fails) at once.
        value();
        emit ready();
        return;
    }
    // Results are taken only while PQisBusy says they can be read without blocking; a null result
    // means the statement is done.
    while (!PQisBusy(m_conn)) {
        PGresult* r = PQgetResult(m_conn);
        if (!r) {
            finish(PQstatus(m_conn) == CONNECTION_BAD);
            emit ready();
            return;
        }
        take(r);
    }
}

void LateCount::take(pg_result* r)
{
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_TUPLES_OK && PQntuples(r) > 0 && PQnfields(r) > 0) {
        // Only the first value of the first row is kept; a later result, or an error already
        // recorded, leaves the answer as it is.
        if (!m_value && m_error.isEmpty())
            m_value = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
    } else if (m_error.isEmpty()) {
        // The trimmed message drops the trailing newline of libpq's error text.
        m_error = status == PGRES_TUPLES_OK ? QStringLiteral("no row") : QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    }
    PQclear(r);
}

std::optional<qint64> LateCount::value()
{
    if (m_pending) {
        // PQgetResult blocks until each result has arrived, so this waits for the server to
        // finish.
        while (PGresult* r = PQgetResult(m_conn))
            take(r);
        finish(PQstatus(m_conn) == CONNECTION_BAD);
    }
    if (!m_error.isEmpty())
        return std::nullopt;
    return m_value;
}

void LateCount::finish(bool broken)
{
    m_pending = false;
    m_conn = nullptr;
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (lateConnection().busy == this)
        lateConnection().busy = nullptr;
    // A lost connection throws away any partial answer and runs the count synchronously on the
    // connection it was started for.
    if (broken) {
        m_value.reset();
        m_error.clear();
        runNow(m_db, m_sql, m_binds);
    }
    m_db = QSqlDatabase();
    m_sql.clear();
    m_binds.clear();
}
