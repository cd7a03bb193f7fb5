#include "PgCursorSource.h"

#include "PgConnection.h"
#include "Wait.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <mutex>
#include <set>

namespace Stream {
namespace {

// The one connection that holds the cursors of every list, and its read-only transaction
// (open while any cursor is). An error aborts the transaction and with it every cursor:
// generation tells the lists that theirs must be declared again. The reads run where the window
// waits for them (Wait.h): the object is kept, made on the window's thread.
struct CursorConnection {
    SideConnection side{QStringLiteral("kelvaro_stream_cursors"), {}, {}};
    int open = 0;
    bool inTransaction = false;
    quint64 generation = 1;
    // Counts the connections opened: rows fetched on an older one are gone. Read by the
    // window's thread as it shows a page.
    std::atomic<quint64> connection{1};
};

CursorConnection& cursors()
{
    static CursorConnection c;
    return c;
}

class PgRows;

// The fetched pages alive now, so that they can be copied out before their connection goes.
// A page is read on the window's thread while the database thread may copy the pages out: both
// hold this lock.
std::mutex& pagesLock()
{
    static std::mutex lock;
    return lock;
}
std::set<PgRows*>& livePages()
{
    static std::set<PgRows*> pages;
    return pages;
}

// A fetched page of a cursor, kept as the driver's result: valid while the connection that
// fetched it is. Before that connection is closed its values are copied out (a list whose
// connection was lost keeps showing them).
class PgRows : public RawRows {
public:
    PgRows(QSqlQuery&& q, quint64 connection)
        : m_q(std::move(q))
        , m_connection(connection)
    {
        const std::lock_guard<std::mutex> hold(pagesLock());
        livePages().insert(this);
    }
    ~PgRows() override
    {
        const std::lock_guard<std::mutex> hold(pagesLock());
        livePages().erase(this);
    }
    QVariant value(int row, int column) const override
    {
        const std::lock_guard<std::mutex> hold(pagesLock());
        if (m_copied)
            return row < m_rows && column < m_columns ? m_values[static_cast<size_t>(row * m_columns + column)] : QVariant();
        return m_q.seek(row) ? m_q.value(column) : QVariant();
    }
    bool gone() const override
    {
        const std::lock_guard<std::mutex> hold(pagesLock());
        return !m_copied && m_connection != cursors().connection;
    }
    // With pagesLock held.
    void copyOut()
    {
        if (m_copied || m_connection != cursors().connection)
            return;
        m_columns = m_q.record().count();
        for (m_rows = 0; m_q.seek(m_rows); ++m_rows)
            for (int c = 0; c < m_columns; ++c)
                m_values.push_back(m_q.value(c));
        m_q = QSqlQuery();
        m_copied = true;
    }

private:
    mutable QSqlQuery m_q;
    quint64 m_connection;
    bool m_copied = false;
    int m_rows = 0;
    int m_columns = 0;
    std::vector<QVariant> m_values;
};

void copyOutPages()
{
    const std::lock_guard<std::mutex> hold(pagesLock());
    for (PgRows* p : livePages())
        p->copyOut();
}

void endTransaction(const QSqlDatabase& db, bool commit)
{
    CursorConnection& c = cursors();
    if (c.inTransaction)
        simple(db, commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"), nullptr);
    c.inTransaction = false;
    c.open = 0;
    ++c.generation;
}

// The lists' connection, open (an invalid object when it cannot be opened).
QSqlDatabase cursorDatabase(QString* error)
{
    CursorConnection& c = cursors();
    bool fresh = false;
    const bool open = c.side.open(fresh, error, copyOutPages);
    if (fresh) {
        c.inTransaction = false;
        c.open = 0;
        ++c.generation;
        ++c.connection;
    }
    if (!open)
        return QSqlDatabase();
    QSqlDatabase db = c.side.db;
    if (!fresh)
        return db;
    // A clone skips the data module's session set-up. A list over the whole stock costs enough
    // to be compiled (jit), which alone took longer than reading its first page.
    simple(db, QStringLiteral("SET jit TO off"), nullptr);
    setListPlanner(db);
    // A dead workstation's list ends on the server too (no idle limit: its read-only transaction
    // stays open while the list is shown).
    simple(db, QStringLiteral("SET tcp_keepalives_idle TO 5; SET tcp_keepalives_interval TO 2; SET tcp_keepalives_count TO 3"), nullptr);
    return db;
}

// Whether the lists' connection was lost (a failed statement on it is then worth one more try
// on a connection opened anew).
bool cursorConnectionBroken()
{
    const QSqlDatabase& db = cursors().side.db;
    return !db.isValid() || !db.isOpen() || !PgConnectionAlive(pgHandle(db));
}

class PgCursorSource : public StreamSource {
public:
    PgCursorSource(const QString& sql, const Sql::Binds& binds)
        : m_sql(sql)
        , m_binds(binds)
    {
        static int counter = 0;
        m_cursor = QStringLiteral("kelvaro_list_%1").arg(++counter);
    }
    ~PgCursorSource() override { release(); }

    bool read(int from, int n, std::vector<QVariant>& values, int& rows, QString* error, std::shared_ptr<RawRows>* raw) override
    {
        // A connection the server dropped (a restart) is opened again once and the cursor
        // declared anew on it: a list only reads.
        for (int attempt = 0;; ++attempt) {
            QString failure;
            if (readOnce(from, n, values, rows, &failure, raw))
                return true;
            if (attempt > 0 || !cursorConnectionBroken()) {
                if (error)
                    *error = failure;
                return false;
            }
        }
    }

    QSqlRecord record() const override { return m_record; }

    void release() override
    {
        if (!alive())
            return;
        CursorConnection& c = cursors();
        const QSqlDatabase db = c.side.db;
        m_generation = 0;
        if (--c.open > 0) {
            simple(db, QStringLiteral("CLOSE ") + m_cursor, nullptr);
            return;
        }
        // The last cursor: closed and the transaction ended in one round trip (every list
        // replaces its statement on each keystroke).
        if (PGconn* conn = c.inTransaction ? pgHandle(db) : nullptr) {
            const Wait::InStatement waiting;
            PGresult* r = PQexec(conn, (QStringLiteral("CLOSE ") + m_cursor + QStringLiteral("; COMMIT")).toUtf8().constData());
            // A failed CLOSE leaves the transaction aborted: it is rolled back below.
            c.inTransaction = PQresultStatus(r) != PGRES_COMMAND_OK;
            PQclear(r);
        }
        endTransaction(db, true);
    }

    int idleMs() const override { return 10000; }

    QSqlDatabase connection() const override { return cursors().side.db; }

private:
    bool readOnce(int from, int n, std::vector<QVariant>& values, int& rows, QString* error, std::shared_ptr<RawRows>* raw)
    {
        // The window waits for the server's reply here: a server that answers nothing is found
        // out beside it (Wait.h).
        const Wait::InStatement waiting;
        rows = 0;
        if (!alive() && !declare(error))
            return false;
        const QSqlDatabase db = cursors().side.db;
        if (m_pos != from) {
            if (!simple(db, QStringLiteral("MOVE ABSOLUTE %1 IN %2").arg(from).arg(m_cursor), error))
                return fail(db);
            m_pos = from;
        }
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(n).arg(m_cursor))) {
            if (error)
                *error = q.lastError().text();
            return fail(db);
        }
        if (m_record.isEmpty())
            m_record = q.record();
        const int cols = m_record.count();
        if (raw && q.size() >= 0) {
            // The driver converts a value when it is asked for (dates and times cost the most):
            // the rows stay as fetched and only the cells the list shows are converted.
            rows = q.size();
            *raw = std::make_shared<PgRows>(std::move(q), cursors().connection);
        } else {
            values.reserve(values.size() + static_cast<size_t>(q.size() > 0 ? q.size() : 0) * static_cast<size_t>(cols));
            while (q.next()) {
                appendRow(q, cols, values);
                ++rows;
            }
        }
        m_pos += rows;
        return true;
    }

    bool alive() const { return m_generation != 0 && m_generation == cursors().generation; }

    bool fail(const QSqlDatabase& db)
    {
        // A failed statement has aborted the transaction: every cursor in it is gone.
        endTransaction(db, false);
        m_generation = 0;
        return false;
    }

    bool declare(QString* error)
    {
        const QSqlDatabase db = cursorDatabase(error);
        if (!db.isValid())
            return false;
        PGconn* conn = pgHandle(db);
        if (!conn) {
            if (error)
                *error = QStringLiteral("no PostgreSQL connection");
            return false;
        }
        const PgParams params(m_sql, m_binds, error);
        if (params.text.isEmpty())
            return false;
        CursorConnection& c = cursors();
        const QByteArray stmt = (QStringLiteral("DECLARE ") + m_cursor + QStringLiteral(" SCROLL CURSOR FOR ") + params.text).toUtf8();
        if (!c.inTransaction) {
            // The transaction's start travels with the first declaration (one round trip). A
            // pipeline starts on an idle connection: a page's rows kept as fetched may have left
            // the end of their result unread.
            while (PGresult* left = PQgetResult(conn))
                PQclear(left);
            const bool sent = PQenterPipelineMode(conn) == 1
                              && PQsendQueryParams(conn, "BEGIN READ ONLY", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1
                              && PQsendQueryParams(conn, stmt.constData(), params.count(), params.types.data(), params.ptrs.data(),
                                                   nullptr, nullptr, 0) == 1
                              && PQpipelineSync(conn) == 1;
            QString failure = sent ? QString() : QString::fromUtf8(PQerrorMessage(conn)).trimmed();
            bool begun = false;
            bool declared = false;
            // Results: BEGIN, DECLARE (each closed by a null), then the sync.
            for (int step = 0; sent && step < 3; ++step) {
                PGresult* r = PQgetResult(conn);
                const ExecStatusType status = PQresultStatus(r);
                if (step == 0)
                    begun = status == PGRES_COMMAND_OK;
                else if (step == 1)
                    declared = status == PGRES_COMMAND_OK;
                if (failure.isEmpty() && status != PGRES_COMMAND_OK && status != PGRES_PIPELINE_SYNC)
                    failure = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
                PQclear(r);
                if (step < 2)
                    PQclear(PQgetResult(conn));
            }
            PQexitPipelineMode(conn);
            c.inTransaction = begun;
            if (!declared) {
                if (error)
                    *error = failure;
                return fail(db);
            }
        } else {
            PGresult* r = PQexecParams(conn, stmt.constData(), params.count(), params.types.data(), params.ptrs.data(),
                                       nullptr, nullptr, 0);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            if (!ok && error)
                *error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            PQclear(r);
            if (!ok)
                return fail(db);
        }
        ++c.open;
        m_generation = c.generation;
        m_pos = 0;
        return true;
    }

    QString m_sql;
    Sql::Binds m_binds;
    QString m_cursor;
    quint64 m_generation = 0;
    int m_pos = 0;
    QSqlRecord m_record;
};

} // namespace

QSqlDatabase pgListsConnection(const QSqlDatabase& main)
{
    cursors().side.keep(main, copyOutPages);
    return cursors().side.db;
}

std::unique_ptr<StreamSource> pgCursorSource(const QString& sql, const Sql::Binds& binds)
{
    return std::make_unique<PgCursorSource>(sql, binds);
}

std::optional<bool> pgHasRow(const QString& sql, const Sql::Binds& binds, QString* error)
{
    const PgParams params(sql, binds, error);
    if (params.text.isEmpty())
        return std::nullopt;
    // One round trip on the lists' connection, where the driver's prepared statement would
    // take three (prepare, execute, deallocate). A connection the server dropped is opened
    // again once.
    for (int attempt = 0;; ++attempt) {
        const QSqlDatabase cdb = cursorDatabase(error);
        PGconn* conn = cdb.isValid() ? pgHandle(cdb) : nullptr;
        if (!conn) {
            if (error && error->isEmpty())
                *error = QStringLiteral("no PostgreSQL connection");
            return std::nullopt;
        }
        PGresult* r = nullptr;
        {
            const Wait::InStatement waiting;
            r = PQexecParams(conn, params.text.toUtf8().constData(), params.count(), params.types.data(), params.ptrs.data(), nullptr,
                             nullptr, 0);
        }
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        const bool any = ok && PQntuples(r) > 0;
        if (!ok && error)
            *error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        if (ok)
            return any;
        // Inside the lists' transaction a failure aborts it, and every cursor with it.
        endTransaction(cdb, false);
        if (attempt > 0 || !cursorConnectionBroken())
            return std::nullopt;
    }
}

bool pgListsLost()
{
    return cursorConnectionBroken();
}

} // namespace Stream
