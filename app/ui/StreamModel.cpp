#include "StreamModel.h"

#include "DataModule.h"
#include "KeptStatements.h"
#include "Schema.h"

#include <QRegularExpression>
#include <QSocketNotifier>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlResult>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <optional>

// Rows as the engine handed them over: a value is converted when first asked for.
class RawRows {
public:
    virtual ~RawRows() = default;
    virtual QVariant value(int row, int column) const = 0;
    // True when the rows went with the connection that fetched them (read the page again).
    virtual bool gone() const { return false; }
};

// Where the rows of a model come from: rows [from, from+n) of the result in its order.
class StreamSource {
public:
    virtual ~StreamSource() = default;
    // Reads up to n rows from position from into values (rows x columns); rows < n means
    // the result ends there. A source that can hand over the fetched rows unconverted puts
    // them in *raw instead and leaves values empty.
    virtual bool read(int from, int n, std::vector<QVariant>& values, int& rows, QString* error, std::shared_ptr<RawRows>* raw) = 0;
    virtual QSqlRecord record() const = 0;
    // Gives up the cursor (and with it any read lock); a later read opens it again.
    virtual void release() = 0;
    // How long an idle cursor is kept open.
    virtual int idleMs() const = 0;
};

namespace {

void appendRow(const QSqlQuery& q, int cols, std::vector<QVariant>& values)
{
    for (int c = 0; c < cols; ++c)
        values.push_back(q.value(c));
}

// A query on the caller's connection, read forward (run again to go back) or, for a result
// the driver holds whole, by position.
class QuerySource : public StreamSource {
public:
    QuerySource(QSqlQuery&& q, bool running)
        : m_q(std::move(q))
        , m_seekable(!m_q.isForwardOnly())
        , m_running(running)
        , m_record(m_q.record())
    {
    }
    // A statement prepared at each run through the data module (never a statement prepared
    // on a connection since opened again, and a lost connection opened again for it).
    QuerySource(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds)
        : m_q(db)
        , m_seekable(true)
        , m_running(false)
        , m_sql(sql)
        , m_binds(binds)
    {
    }

    bool read(int from, int n, std::vector<QVariant>& values, int& rows, QString* error, std::shared_ptr<RawRows>*) override
    {
        rows = 0;
        if ((!m_running || (!m_seekable && from < m_pos)) && !rerun(error))
            return false;
        const int cols = m_record.count();
        values.reserve(values.size() + static_cast<size_t>(n) * static_cast<size_t>(cols));
        if (m_seekable) {
            for (int r = from; r < from + n && m_q.seek(r); ++r, ++rows)
                appendRow(m_q, cols, values);
            return checked(error);
        }
        for (; m_pos < from; ++m_pos) {
            if (!m_q.next())
                return checked(error);
        }
        for (; rows < n && m_q.next(); ++rows, ++m_pos)
            appendRow(m_q, cols, values);
        return checked(error);
    }

    QSqlRecord record() const override { return m_record; }

    void release() override
    {
        if (m_seekable || !m_running)
            return;
        m_q.finish();
        m_running = false;
    }

    int idleMs() const override { return 300; }

private:
    bool rerun(QString* error)
    {
        m_pos = 0;
        Sql::Error err;
        m_running = m_sql.isEmpty() ? m_q.exec() : Sql::run(m_q, m_sql, m_binds, &err);
        if (!m_running && error)
            *error = m_sql.isEmpty() ? m_q.lastError().text() : err.text;
        if (m_running)
            m_record = m_q.record();
        return m_running;
    }
    bool checked(QString* error)
    {
        if (!m_q.lastError().isValid())
            return true;
        if (error)
            *error = m_q.lastError().text();
        return false;
    }

    QSqlQuery m_q;
    bool m_seekable;
    bool m_running;
    int m_pos = 0;
    QSqlRecord m_record;
    QString m_sql;
    Sql::Binds m_binds;
};

// --- SQLite statements --------------------------------------------------------------------

// A page of SQLite rows copied out as the engine hands them over (numbers as they are, text
// as its bytes): converting every column of every row stepped cost more than the search.
// Values come out as the Qt driver gives them.
class LiteRows : public RawRows {
public:
    LiteRows(int columns, int rows)
        : m_columns(columns)
        , m_expectedRows(rows)
    {
        m_cells.reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    }
    void append(sqlite3_stmt* st)
    {
        for (int c = 0; c < m_columns; ++c) {
            Cell cell;
            cell.type = sqlite3_column_type(st, c);
            if (cell.type == SQLITE_INTEGER) {
                cell.i = sqlite3_column_int64(st, c);
            } else if (cell.type == SQLITE_FLOAT) {
                cell.d = sqlite3_column_double(st, c);
            } else if (cell.type != SQLITE_NULL) {
                const char* p = cell.type == SQLITE_BLOB ? static_cast<const char*>(sqlite3_column_blob(st, c))
                                                         : reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                cell.i = m_bytes.size();
                cell.length = sqlite3_column_bytes(st, c);
                m_bytes.append(p, cell.length);
            }
            m_cells.push_back(cell);
        }
        if (m_cells.size() == static_cast<size_t>(m_columns)) // room for a page of rows like the first
            m_bytes.reserve(m_bytes.size() * (m_expectedRows + m_expectedRows / 4));
    }
    QVariant value(int row, int column) const override
    {
        const size_t at = static_cast<size_t>(row) * static_cast<size_t>(m_columns) + static_cast<size_t>(column);
        if (at >= m_cells.size())
            return QVariant();
        const Cell& cell = m_cells[at];
        switch (cell.type) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qlonglong>(cell.i));
        case SQLITE_FLOAT:
            return QVariant(cell.d);
        case SQLITE_NULL:
            return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB:
            return QByteArray(m_bytes.constData() + cell.i, cell.length);
        default:
            return QString::fromUtf8(m_bytes.constData() + cell.i, cell.length);
        }
    }

private:
    struct Cell {
        int type = SQLITE_NULL;
        int length = 0;
        union {
            qint64 i = 0; // a number, or where the bytes start
            double d;
        };
    };
    int m_columns;
    int m_expectedRows;
    std::vector<Cell> m_cells;
    QByteArray m_bytes;
};

// Null as the Qt drivers bind it: no value, or a null text or byte array (an empty line
// edit's text).
bool boundNull(const QVariant& v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull())
           || (v.typeId() == QMetaType::QByteArray && v.toByteArray().isNull());
}

// A statement on an SQLite connection, stepped forward on the engine's own handle (run again
// to go back).
class LiteSource : public StreamSource {
public:
    LiteSource(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds)
        : m_db(db)
        , m_sql(sql)
        , m_binds(binds)
    {
    }
    ~LiteSource() override
    {
        if (m_q)
            LiteStatements::instance().giveBack(m_q);
    }

    bool read(int from, int n, std::vector<QVariant>& values, int& rows, QString* error, std::shared_ptr<RawRows>* raw) override
    {
        rows = 0;
        if (m_atEnd && from >= m_pos)
            return true; // read to the end already (and the statement reset)
        if (m_running && !statement())
            m_running = false; // the connection was closed meanwhile (its statements with it)
        if ((!m_running || from < m_pos) && !run(error))
            return false;
        sqlite3_stmt* st = statement();
        for (; m_pos < from && !m_atEnd; ++m_pos)
            if (!step(st, error))
                return false;
        const int cols = m_record.count();
        auto page = std::make_shared<LiteRows>(cols, n);
        for (; rows < n && !m_atEnd; ++rows, ++m_pos) {
            page->append(st);
            if (!step(st, error))
                return false;
        }
        if (raw) {
            *raw = std::move(page);
        } else {
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c)
                    values.push_back(page->value(r, c));
        }
        if (m_atEnd)
            release();
        return true;
    }

    QSqlRecord record() const override { return m_record; }

    void release() override
    {
        if (m_running && m_q) {
            m_q->query.finish();
            if (sqlite3_stmt* st = statement())
                sqlite3_reset(st);
        }
        m_running = false;
    }

    int idleMs() const override { return 300; }

    // Prepares (or takes the kept statement) and runs it: false when that fails (the error
    // is then in *error).
    bool run(QString* error)
    {
        m_running = false;
        m_pos = 0;
        if (m_q && !statement()) {
            // Its connection was closed since (and opened again): never run it again.
            LiteStatements::instance().giveBack(m_q);
            m_q.reset();
        }
        for (bool fresh : {false, true}) {
            if (!m_q) {
                m_q = LiteStatements::instance().take(m_db.driver(), m_sql, fresh, error);
                if (!m_q)
                    return false;
            }
            if (const std::optional<bool> ran = runOnHandle(error)) {
                if (*ran)
                    return true;
                LiteStatements::instance().giveBack(m_q);
                m_q.reset();
                continue;
            }
            for (const auto& [name, value] : m_binds)
                Bind(m_q->query, name, value);
            // The driver steps to the first row; the statement stays there for the engine's
            // own reads, and the driver is not asked for another row.
            if (m_q->query.exec() && statement()) {
                m_record = m_q->query.record();
                m_q->record = m_record;
                m_atEnd = !m_q->query.next();
                m_running = true;
                return true;
            }
            if (error)
                *error = m_q->query.lastError().text();
            LiteStatements::instance().giveBack(m_q);
            m_q.reset(); // a kept statement whose connection closed since: prepare it again
        }
        return false;
    }

private:
    sqlite3_stmt* statement() const { return m_q ? LiteHandle(m_q->query) : nullptr; }

    // Runs a statement the driver has run before on the engine's handle, binding the values
    // as the driver binds them, to its first row: nothing when the driver must run it (never
    // run, its connection closed, a value of another kind, the values not matching its
    // parameters, its columns changed with the schema), else whether it ran.
    std::optional<bool> runOnHandle(QString* error)
    {
        sqlite3_stmt* st = statement();
        if (m_q->record.isEmpty() || !st)
            return std::nullopt;
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (sqlite3_bind_parameter_count(st) != static_cast<int>(m_binds.size()))
            return std::nullopt;
        for (const auto& [name, value] : m_binds) {
            const int i = sqlite3_bind_parameter_index(st, name.toUtf8().constData());
            const QVariant v = DbValue::toDb(value);
            int rc = SQLITE_MISUSE;
            if (i == 0)
                return std::nullopt;
            if (boundNull(v))
                rc = sqlite3_bind_null(st, i);
            else if (v.typeId() == QMetaType::Int)
                rc = sqlite3_bind_int(st, i, v.toInt());
            else if (v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::LongLong)
                rc = sqlite3_bind_int64(st, i, v.toLongLong());
            else if (v.typeId() == QMetaType::Double)
                rc = sqlite3_bind_double(st, i, v.toDouble());
            else if (v.typeId() == QMetaType::QString) {
                const QString text = v.toString();
                rc = sqlite3_bind_text16(st, i, text.utf16(), static_cast<int>(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK)
                return std::nullopt;
        }
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st)));
            sqlite3_reset(st);
            return false;
        }
        if (sqlite3_column_count(st) != m_q->record.count()) {
            sqlite3_reset(st);
            return std::nullopt;
        }
        m_record = m_q->record;
        m_atEnd = rc == SQLITE_DONE; // never stepped again: a finished statement would start over
        m_running = true;
        return true;
    }
    // Steps past the current row: false (and the statement closed) on an error.
    bool step(sqlite3_stmt* st, QString* error)
    {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE) {
            m_atEnd = true; // never stepped again: a finished statement would start over
            return true;
        }
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st)));
        release();
        return false;
    }

    QSqlDatabase m_db;
    QString m_sql;
    Sql::Binds m_binds;
    std::shared_ptr<KeptStatement> m_q;
    QSqlRecord m_record;
    bool m_running = false;
    bool m_atEnd = false;
    int m_pos = 0;
};

// --- PostgreSQL cursors ---------------------------------------------------------------------

// The one connection that holds the cursors of every list, and its read-only transaction
// (open while any cursor is). An error aborts the transaction and with it every cursor:
// generation tells the lists that theirs must be declared again.
struct CursorConnection {
    QString name = QStringLiteral("kelvaro_stream_cursors");
    QString target;
    int open = 0;
    bool inTransaction = false;
    quint64 generation = 1;
    quint64 connection = 1; // counts the connections opened: rows fetched on an older one are gone
};

CursorConnection& cursors()
{
    static CursorConnection c;
    return c;
}

// A fetched page of a cursor, kept as the driver's result: valid while the connection that
// fetched it is.
class PgRows : public RawRows {
public:
    PgRows(QSqlQuery&& q, quint64 connection)
        : m_q(std::move(q))
        , m_connection(connection)
    {
    }
    QVariant value(int row, int column) const override { return m_q.seek(row) ? m_q.value(column) : QVariant(); }
    bool gone() const override { return m_connection != cursors().connection; }

private:
    mutable QSqlQuery m_q;
    quint64 m_connection;
};

QString targetOf(const QSqlDatabase& db)
{
    return db.hostName() + QLatin1Char(':') + QString::number(db.port()) + QLatin1Char('/') + db.databaseName()
           + QLatin1Char('@') + db.userName();
}

bool simple(const QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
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

PGconn* pgHandle(const QSqlDatabase& db);

// A connection of the program's own beside main (the same server, database and user), opened
// again when main's target changed or the server dropped it; fresh tells that it was.
QSqlDatabase sideConnection(const QSqlDatabase& main, const QString& name, QString& target, bool& fresh, QString* error)
{
    fresh = false;
    const QString wanted = targetOf(main);
    if (target == wanted && QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() && PgConnectionAlive(pgHandle(db)))
            return db;
    }
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    fresh = true;
    target = wanted;
    QSqlDatabase db = QSqlDatabase::cloneDatabase(main, name);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return QSqlDatabase();
    }
    return db;
}

QSqlDatabase cursorDatabase(const QSqlDatabase& main, QString* error)
{
    CursorConnection& c = cursors();
    bool fresh = false;
    QSqlDatabase db = sideConnection(main, c.name, c.target, fresh, error);
    if (!fresh)
        return db;
    c.inTransaction = false;
    c.open = 0;
    ++c.generation;
    ++c.connection;
    if (!db.isValid())
        return db;
    // A clone skips the data module's session set-up. A list over the whole stock costs enough
    // to be compiled (jit), which alone took longer than reading its first page; and the
    // tables a list reads are held in memory, so random reads cost about what sequential ones
    // do (at the default the two-letter till search scanned every receipt line).
    simple(db, QStringLiteral("SET jit TO off"), nullptr);
    simple(db, QStringLiteral("SET random_page_cost TO 1.1"), nullptr);
    return db;
}

// Whether the lists' connection was lost (a failed statement on it is then worth one more try
// on a connection opened anew).
bool cursorConnectionBroken()
{
    const QString name = cursors().name;
    if (!QSqlDatabase::contains(name))
        return true;
    const QSqlDatabase db = QSqlDatabase::database(name, false);
    return !db.isOpen() || !PgConnectionAlive(pgHandle(db));
}

PGconn* pgHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    // The driver's handle is a PGconn* (its type name is that of the struct behind it).
    if (!v.isValid() || (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(v.constData());
}

// ":name" placeholders as "$n" (the same name takes the same number), skipping quoted texts
// and "::" casts; the values in number order.
QString numberedPlaceholders(const QString& sql, const Sql::Binds& binds, std::vector<QVariant>& values, QString* error)
{
    // The text between placeholders is copied a span at a time: a till search's statement is
    // several thousand characters long and is converted on every keystroke.
    QString out;
    out.reserve(sql.size());
    std::vector<QStringView> names;
    const QStringView text(sql);
    const qsizetype len = text.size();
    qsizetype copied = 0; // text before this position is in out
    for (qsizetype i = 0; i < len; ++i) {
        const QChar ch = text[i];
        if (ch == u'\'' || ch == u'"') {
            const qsizetype end = text.indexOf(ch, i + 1);
            i = (end < 0 ? len : end + 1) - 1;
            continue;
        }
        const bool placeholder = ch == u':' && i + 1 < len && (text[i + 1].isLetter() || text[i + 1] == u'_')
                                 && (i == 0 || text[i - 1] != u':');
        if (!placeholder)
            continue;
        qsizetype j = i + 1;
        while (j < len && (text[j].isLetterOrNumber() || text[j] == u'_'))
            ++j;
        const QStringView name = text.mid(i, j - i);
        auto it = std::find_if(names.begin(), names.end(), [&](QStringView n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
        if (it == names.end()) {
            auto b = std::find_if(binds.begin(), binds.end(), [&](const auto& p) { return name.compare(p.first, Qt::CaseInsensitive) == 0; });
            if (b == binds.end()) {
                if (error)
                    *error = QStringLiteral("no value for ") + name.toString();
                return QString();
            }
            names.push_back(name);
            values.push_back(DbValue::toDb(b->second));
            it = names.end() - 1;
        }
        out += text.mid(copied, i - copied);
        out += QLatin1Char('$');
        out += QString::number(it - names.begin() + 1);
        copied = j;
        i = j - 1;
    }
    out += text.mid(copied);
    return out;
}

// Bound values as libpq parameters: typed numbers, so that "a + $1" works; texts (and
// date-times) are left to the column they meet, as a quoted literal would be.
struct PgParams {
    std::vector<QByteArray> texts;
    std::vector<Oid> types;
    std::vector<const char*> ptrs;

    QString text; // the statement with "$n" placeholders; empty when a value is missing

    // The statement's placeholders numbered and its values as the server takes them.
    PgParams(const QString& sql, const Sql::Binds& binds, QString* error)
    {
        std::vector<QVariant> values;
        text = numberedPlaceholders(sql, binds, values, error);
        texts.reserve(values.size());
        for (const QVariant& v : values) {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                types.push_back(20); // int8
                texts.push_back(QByteArray::number(v.toLongLong()));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                types.push_back(701); // float8
                texts.push_back(QByteArray::number(v.toDouble(), 'g', 17));
                break;
            default:
                types.push_back(0);
                texts.push_back(v.toString().toUtf8());
            }
        }
        for (size_t i = 0; i < values.size(); ++i)
            ptrs.push_back(boundNull(values[i]) ? nullptr : texts[i].constData());
    }
    int count() const { return static_cast<int>(ptrs.size()); }
};

class PgCursorSource : public StreamSource {
public:
    PgCursorSource(const QSqlDatabase& main, const QString& sql, const Sql::Binds& binds)
        : m_main(main)
        , m_sql(sql)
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
        const QSqlDatabase db = QSqlDatabase::database(c.name, false);
        m_generation = 0;
        if (--c.open > 0) {
            simple(db, QStringLiteral("CLOSE ") + m_cursor, nullptr);
            return;
        }
        // The last cursor: closed and the transaction ended in one round trip (every list
        // replaces its statement on each keystroke).
        if (PGconn* conn = c.inTransaction ? pgHandle(db) : nullptr) {
            PGresult* r = PQexec(conn, (QStringLiteral("CLOSE ") + m_cursor + QStringLiteral("; COMMIT")).toUtf8().constData());
            // A failed CLOSE leaves the transaction aborted: it is rolled back below.
            c.inTransaction = PQresultStatus(r) != PGRES_COMMAND_OK;
            PQclear(r);
        }
        endTransaction(db, true);
    }

    int idleMs() const override { return 10000; }

private:
    bool readOnce(int from, int n, std::vector<QVariant>& values, int& rows, QString* error, std::shared_ptr<RawRows>* raw)
    {
        rows = 0;
        if (!alive() && !declare(error))
            return false;
        const QSqlDatabase db = QSqlDatabase::database(cursors().name, false);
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
        const QSqlDatabase db = cursorDatabase(m_main, error);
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

    QSqlDatabase m_main;
    QString m_sql;
    Sql::Binds m_binds;
    QString m_cursor;
    quint64 m_generation = 0;
    int m_pos = 0;
    QSqlRecord m_record;
};

// Statements over the scratch tables must see this connection's own rows.
bool namesScratchTable(const QString& sql)
{
    // Compiled once: every keystroke of a list asks.
    static const QRegularExpression re(QStringLiteral("\\b(") + Schema::scratchTables().join(QLatin1Char('|')) + QStringLiteral(")\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

} // namespace

std::optional<bool> StreamModel::hasRow(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, QString* error)
{
    if (!Dialect::of(db).isPostgres() || namesScratchTable(sql)) {
        Sql::Error err;
        const auto any = Sql::hasRow(db, sql, binds, &err);
        if (!any && error)
            *error = err.text;
        return any;
    }
    const PgParams params(sql, binds, error);
    if (params.text.isEmpty())
        return std::nullopt;
    // One round trip on the lists' connection, where the driver's prepared statement would
    // take three (prepare, execute, deallocate). A connection the server dropped is opened
    // again once.
    for (int attempt = 0;; ++attempt) {
        const QSqlDatabase cdb = cursorDatabase(db, error);
        PGconn* conn = cdb.isValid() ? pgHandle(cdb) : nullptr;
        if (!conn) {
            if (error && error->isEmpty())
                *error = QStringLiteral("no PostgreSQL connection");
            return std::nullopt;
        }
        PGresult* r = PQexecParams(conn, params.text.toUtf8().constData(), params.count(), params.types.data(), params.ptrs.data(),
                                   nullptr, nullptr, 0);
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

// --- LateCount --------------------------------------------------------------------------------

namespace {

// The one connection for counts on their way, and the count that has it (only a send while
// none has it opens the connection again, so a count on its way keeps its connection).
struct LateConnection {
    QString name = QStringLiteral("kelvaro_late_counts");
    QString target;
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
    const QSqlDatabase db = sideConnection(main, c.name, c.target, fresh, nullptr);
    PGconn* conn = db.isValid() ? pgHandle(db) : nullptr;
    if (!conn)
        return false;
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
    c.busy = this;
    m_conn = conn;
    m_pending = true;
    m_db = main;
    m_sql = sql;
    m_binds = binds;
    const int socket = PQsocket(conn);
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
        if (!m_value && m_error.isEmpty())
            m_value = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
    } else if (m_error.isEmpty()) {
        m_error = status == PGRES_TUPLES_OK ? QStringLiteral("no row") : QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    }
    PQclear(r);
}

std::optional<qint64> LateCount::value()
{
    if (m_pending) {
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
    if (broken) {
        m_value.reset();
        m_error.clear();
        runNow(m_db, m_sql, m_binds);
    }
    m_db = QSqlDatabase();
    m_sql.clear();
    m_binds.clear();
}

// --- StreamModel ------------------------------------------------------------------------------

StreamModel::StreamModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_idle(new QTimer(this))
{
    m_idle->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, &StreamModel::release);
}

StreamModel::~StreamModel() = default;

bool StreamModel::setStatement(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds)
{
    Sql::StatementLog::note(sql, binds, true);
    if (!Dialect::of(db).isPostgres()) {
        // Run before the list's former statement lets go of the file, which stays read-locked
        // in between: a two-letter drug search took 0.8 ms so against 1.2 ms run afterwards.
        auto source = std::make_unique<LiteSource>(db, sql, binds);
        QString error;
        if (!source->run(&error)) {
            start(nullptr);
            m_error = error;
            return false;
        }
        return start(std::move(source));
    }
    if (!namesScratchTable(sql))
        return start(std::make_unique<PgCursorSource>(db, sql, binds));
    // A scratch-table result on PostgreSQL is small and held whole by the driver, read by
    // position.
    return start(std::make_unique<QuerySource>(db, sql, binds));
}

bool StreamModel::setQuery(QSqlQuery&& executed)
{
    const bool running = executed.isActive();
    return start(std::make_unique<QuerySource>(std::move(executed), running));
}

void StreamModel::clear()
{
    start(nullptr);
}

bool StreamModel::start(std::unique_ptr<StreamSource> source)
{
    beginResetModel();
    m_idle->stop();
    m_pages.clear();
    m_pageSize = m_nextPageSize;
    m_source = std::move(source); // the old source closes its cursor
    m_rows = 0;
    m_atEnd = true;
    m_error.clear();
    m_record = QSqlRecord();
    bool ok = true;
    if (m_source) {
        Page first;
        QString err;
        ok = fetchPage(0, first, &err);
        if (ok) {
            m_record = m_source->record();
            m_rows = first.rows;
            m_atEnd = first.rows < m_pageSize;
            if (first.rows > 0)
                m_pages.emplace(0, std::move(first));
            touchIdle();
        } else {
            m_error = err;
            m_source.reset();
        }
    }
    streamReset();
    endResetModel();
    return ok;
}

void StreamModel::touchIdle() const
{
    if (!m_source)
        return;
    if (m_atEnd && cachedRows() == m_rows) { // every row is held: the cursor has done its work
        m_source->release();
        return;
    }
    m_idle->start(m_source->idleMs());
}

void StreamModel::release()
{
    m_idle->stop();
    if (m_source)
        m_source->release();
}

void StreamModel::setPageSize(int rows)
{
    m_nextPageSize = qMax(1, rows);
}

void StreamModel::setWindowPages(int pages)
{
    m_windowPages = qMax(2, pages);
}

int StreamModel::cachedRows() const
{
    int n = 0;
    for (const auto& [index, p] : m_pages)
        n += p.rows;
    return n;
}

bool StreamModel::fetchPage(int index, Page& out, QString* error) const
{
    out = Page();
    const bool ok = m_source->read(index * m_pageSize, m_pageSize, out.values, out.rows, error, &out.raw);
    out.converted.resize(out.raw ? static_cast<size_t>(out.rows) : 0);
    return ok;
}

bool StreamModel::readPage(int index, Page& out) const
{
    QString err;
    const bool ok = m_source && fetchPage(index, out, &err);
    touchIdle();
    if (!ok && m_source)
        emit const_cast<StreamModel*>(this)->readFailed(err);
    return ok;
}

void StreamModel::evict(int keep) const
{
    while (static_cast<int>(m_pages.size()) > m_windowPages) {
        auto oldest = m_pages.end();
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
            if (it->first != keep && (oldest == m_pages.end() || it->second.used < oldest->second.used))
                oldest = it;
        }
        if (oldest == m_pages.end())
            return;
        m_pages.erase(oldest);
    }
}

const StreamModel::Page* StreamModel::page(int index) const
{
    auto it = m_pages.find(index);
    if (it == m_pages.end()) {
        Page p;
        if (!readPage(index, p))
            return nullptr;
        it = m_pages.emplace(index, std::move(p)).first;
        evict(index);
    }
    it->second.used = ++m_clock;
    return &it->second;
}

QVariant StreamModel::rawData(int row, int column) const
{
    const int cols = m_record.count();
    if (row < 0 || row >= m_rows || column < 0 || column >= cols)
        return QVariant();
    const int index = row / m_pageSize;
    const Page* p = page(index);
    const int inPage = row % m_pageSize;
    if (p && p->raw && p->raw->gone()) {
        // The connection that fetched these rows has gone (and its results with it).
        m_pages.erase(index);
        p = page(index);
    }
    if (!p || inPage >= p->rows)
        return QVariant(); // the result changed under a page read again
    const size_t cell = static_cast<size_t>(inPage * cols + column);
    if (!p->raw)
        return p->values[cell];
    // Rows as fetched: a row's values are converted as its cells are first shown.
    std::vector<QVariant>& converted = p->converted[static_cast<size_t>(inPage)];
    if (converted.empty())
        converted.resize(static_cast<size_t>(cols));
    QVariant& v = converted[static_cast<size_t>(column)];
    if (!v.isValid())
        v = p->raw->value(inPage, column);
    return v;
}

QSqlRecord StreamModel::record(int row) const
{
    QSqlRecord rec = m_record;
    if (row < 0 || row >= m_rows)
        return rec;
    for (int c = 0; c < rec.count(); ++c)
        rec.setValue(c, rawData(row, c));
    return rec;
}

int StreamModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int StreamModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_record.count();
}

QVariant StreamModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return rawData(index.row(), index.column());
}

bool StreamModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_source && !m_atEnd;
}

void StreamModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const int index = m_rows / m_pageSize;
    Page p;
    if (!readPage(index, p)) {
        m_atEnd = true;
        return;
    }
    m_atEnd = p.rows < m_pageSize;
    if (p.rows == 0) {
        touchIdle();
        return;
    }
    beginInsertRows(QModelIndex(), m_rows, m_rows + p.rows - 1);
    p.used = ++m_clock;
    m_pages[index] = std::move(p);
    m_rows += m_pages[index].rows;
    evict(index);
    endInsertRows();
    if (m_atEnd)
        touchIdle();
}

int StreamModel::fetchToEnd()
{
    while (canFetchMore())
        fetchMore();
    return m_rows;
}
