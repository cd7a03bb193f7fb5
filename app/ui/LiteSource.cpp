#include "LiteSource.h"

#include "KeptStatements.h"
#include "ListOrder.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlResult>

#include <algorithm>
#include <deque>
#include <map>

#include <sqlite3.h>

namespace Stream {
namespace {

// One value as the engine holds it.
struct LiteValue {
    int type = SQLITE_NULL;
    qint64 i = 0;
    double d = 0;
    QByteArray bytes;
    bool operator==(const LiteValue& o) const { return type == o.type && i == o.i && d == o.d && bytes == o.bytes; }
};
using LiteRow = std::vector<LiteValue>;

LiteRow rowOf(sqlite3_stmt* st, int columns)
{
    LiteRow row(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        LiteValue& v = row[static_cast<size_t>(c)];
        v.type = sqlite3_column_type(st, c);
        if (v.type == SQLITE_INTEGER)
            v.i = sqlite3_column_int64(st, c);
        else if (v.type == SQLITE_FLOAT)
            v.d = sqlite3_column_double(st, c);
        else if (v.type == SQLITE_BLOB)
            v.bytes = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
        else if (v.type == SQLITE_TEXT)
            v.bytes = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
    }
    return row;
}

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
    void append(const LiteRow& row)
    {
        for (const LiteValue& v : row) {
            Cell cell;
            cell.type = v.type;
            if (v.type == SQLITE_INTEGER) {
                cell.i = v.i;
            } else if (v.type == SQLITE_FLOAT) {
                cell.d = v.d;
            } else if (v.type != SQLITE_NULL) {
                cell.i = m_bytes.size();
                cell.length = static_cast<int>(v.bytes.size());
                m_bytes.append(v.bytes);
            }
            m_cells.push_back(cell);
        }
    }
    LiteValue stored(int row, int column) const
    {
        const Cell& cell = m_cells[static_cast<size_t>(row) * static_cast<size_t>(m_columns) + static_cast<size_t>(column)];
        LiteValue v;
        v.type = cell.type;
        if (cell.type == SQLITE_INTEGER)
            v.i = cell.i;
        else if (cell.type == SQLITE_FLOAT)
            v.d = cell.d;
        else if (cell.type != SQLITE_NULL)
            v.bytes = QByteArray(m_bytes.constData() + cell.i, cell.length);
        return v;
    }
    LiteRow row(int r) const
    {
        LiteRow out;
        for (int c = 0; c < m_columns; ++c)
            out.push_back(stored(r, c));
        return out;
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

// Binds a value on the engine's handle as the driver would; false when the value is of a kind
// left to the driver, or the statement has no such parameter.
bool bindValue(sqlite3_stmt* st, const QString& name, const QVariant& value)
{
    const int i = sqlite3_bind_parameter_index(st, name.toUtf8().constData());
    const QVariant v = DbValue::toDb(value);
    int rc = SQLITE_MISUSE;
    if (i == 0)
        return false;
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
    return rc == SQLITE_OK;
}

// Binds a value as the engine gave it (the same kind, so that it compares as the row's own).
bool bindStored(sqlite3_stmt* st, const QString& name, const LiteValue& v)
{
    const int i = sqlite3_bind_parameter_index(st, name.toUtf8().constData());
    if (i == 0)
        return false;
    switch (v.type) {
    case SQLITE_INTEGER:
        return sqlite3_bind_int64(st, i, v.i) == SQLITE_OK;
    case SQLITE_FLOAT:
        return sqlite3_bind_double(st, i, v.d) == SQLITE_OK;
    case SQLITE_BLOB:
        return sqlite3_bind_blob(st, i, v.bytes.constData(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    case SQLITE_TEXT:
        return sqlite3_bind_text(st, i, v.bytes.constData(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    default:
        return sqlite3_bind_null(st, i) == SQLITE_OK;
    }
}

// Where a list stands after a row it read: that row's key, and the rows read last with the
// same key (that row among them), so that rows of an equal key are told apart on reading on.
struct After {
    LiteRow key;
    std::vector<LiteRow> ties;
};

// A statement on an SQLite connection, stepped forward on the engine's own handle. The
// statement lets go of its rows when the list stands idle or the program writes; the list then
// reads on after the last row it read, by the statement's order (ListOrder.h), so that rows
// written meanwhile neither vanish nor show twice. A statement whose order names no result
// column is run again and stepped to its position.
class LiteSource : public StreamSource {
public:
    LiteSource(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds)
        : m_db(db)
        , m_sql(sql)
        , m_binds(binds)
        , m_terms(trailingOrder(sql))
    {
    }
    ~LiteSource() override { giveBack(); }

    bool read(int from, int n, std::vector<QVariant>& values, int& rows, QString* error, std::shared_ptr<RawRows>* raw) override
    {
        rows = 0;
        if (m_atEnd && from >= m_pos)
            return true; // read to the end already (and the statement reset)
        if (m_running && !statement())
            m_running = false; // the connection was closed meanwhile (its statements with it)
        if (m_q && m_q->interrupted) {
            // Reset for a write meanwhile: read on from the last row read.
            m_q->interrupted = false;
            m_running = false;
        }
        if ((!m_running || from < m_pos) && !startAt(from, error))
            return false;
        for (; m_pos < from && !m_atEnd; ++m_pos)
            if (!advance(error))
                return false;
        const int cols = m_record.count();
        auto page = std::make_shared<LiteRows>(cols, n);
        for (; rows < n && !m_atEnd; ++rows, ++m_pos) {
            if (m_pending.empty())
                page->append(statement());
            else
                page->append(m_pending.front());
            if (!advance(error))
                return false;
        }
        noteAfter(*page, rows);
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

    QSqlDatabase connection() const override { return m_db; }

    // Runs the statement from its first row (the kept one, or prepared): false when that fails
    // (the error is then in *error).
    bool run(QString* error)
    {
        m_running = false;
        m_pos = 0;
        m_pending.clear();
        m_atEnd = false;
        if (m_q && (m_seeking || !statement())) {
            // The statement that read on, or one whose connection was closed since (and
            // opened again): never run again.
            giveBack();
        }
        for (bool fresh : {false, true}) {
            if (!m_q && !take(m_sql, fresh, error))
                return false;
            if (const std::optional<bool> ran = runOnHandle(error)) {
                if (*ran) {
                    described();
                    return true;
                }
                giveBack();
                continue;
            }
            for (const auto& [name, value] : m_binds)
                Bind(m_q->query, name, value);
            // The driver steps to the first row; the statement stays there for the engine's
            // own reads, and the driver is not asked for another row.
            if (m_q->query.exec() && statement()) {
                m_record = m_q->query.record();
                m_q->record = m_record;
                m_done = !m_q->query.next();
                m_atEnd = m_done;
                m_running = true;
                described();
                return true;
            }
            if (error)
                *error = m_q->query.lastError().text();
            giveBack(); // a kept statement whose connection closed since: prepare it again
        }
        return false;
    }

private:
    sqlite3_stmt* statement() const { return m_q ? LiteHandle(m_q->query) : nullptr; }

    bool take(const QString& sql, bool fresh, QString* error)
    {
        m_q = LiteStatements::instance().take(m_db.driver(), sql, fresh, error);
        m_seeking = m_q && sql != m_sql;
        return m_q != nullptr;
    }
    void giveBack()
    {
        if (m_q)
            LiteStatements::instance().giveBack(m_q);
        m_q.reset();
        m_running = false;
    }

    // The result's fields are known: which of them the order names.
    void described()
    {
        if (m_keysKnown)
            return;
        m_keysKnown = true;
        if (m_terms)
            m_keys = orderColumns(m_sql, *m_terms, m_record);
    }

    // Stands on position from or before it: after the last row read before it where that is
    // known, else at the first row.
    bool startAt(int from, QString* error)
    {
        auto known = m_after.upper_bound(from);
        if (from > 0 && !m_keys.empty() && known != m_after.begin()) {
            --known;
            if (const std::optional<bool> sought = seek(known->second, error)) {
                if (!*sought)
                    return false;
                m_pos = known->first;
                return true;
            }
        }
        return run(error);
    }

    // Runs the statement from the row after `after` on: nothing when it cannot be read on that
    // way (it is then run from its start), else whether it ran.
    std::optional<bool> seek(const After& after, QString* error)
    {
        std::vector<bool> nullNow;
        for (const LiteValue& v : after.key)
            nullNow.push_back(v.type == SQLITE_NULL);
        const QString sql = seekStatement(m_sql, m_record, m_keys, *m_terms, nullNow);
        giveBack();
        if (!take(sql, false, nullptr))
            return std::nullopt;
        sqlite3_stmt* st = statement();
        const int cols = m_record.count();
        bool bound = st && sqlite3_column_count(st) == cols + 1;
        if (bound) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            int parameters = static_cast<int>(m_binds.size());
            for (const auto& [name, value] : m_binds)
                bound = bound && bindValue(st, name, value);
            for (size_t k = 0; k < after.key.size(); ++k) {
                if (nullNow[k])
                    continue;
                bound = bound && bindStored(st, seekParameter(k), after.key[k]);
                ++parameters;
            }
            bound = bound && sqlite3_bind_parameter_count(st) == parameters;
        }
        if (!bound) {
            giveBack();
            return std::nullopt;
        }
        m_running = true;
        m_done = false;
        m_pending.clear();
        if (!step(error))
            return false;
        // The rows of the last key read: those read already are passed over, the others are
        // new. The one row of a key read where that key has one row now is that row, changed
        // since (an order by a unique key); among several rows of a key a changed one shows
        // again rather than a row being passed over unread.
        std::vector<LiteRow> group;
        while (!m_done && sqlite3_column_int(st, cols) == 1) {
            group.push_back(rowOf(st, cols));
            if (!step(error))
                return false;
        }
        if (group.size() == 1 && after.ties.size() == 1)
            group.clear();
        std::vector<LiteRow> unread = after.ties;
        for (LiteRow& row : group) {
            auto same = std::find(unread.begin(), unread.end(), row);
            if (same != unread.end())
                unread.erase(same);
            else
                m_pending.push_back(std::move(row));
        }
        m_atEnd = m_pending.empty() && m_done;
        return true;
    }

    // Notes where the list stands after a page it read, for reading on from there.
    void noteAfter(const LiteRows& page, int rows)
    {
        constexpr int MaxTies = 1000;
        if (m_keys.empty() || rows == 0)
            return;
        const auto keyOf = [&](int r) {
            LiteRow key;
            for (int c : m_keys)
                key.push_back(page.stored(r, c));
            return key;
        };
        After after;
        after.key = keyOf(rows - 1);
        int first = rows - 1;
        while (first > 0 && keyOf(first - 1) == after.key)
            --first;
        if (first == 0) {
            const auto before = m_after.find(m_pos - rows);
            if (before != m_after.end() && before->second.key == after.key)
                after.ties = before->second.ties;
        }
        if (static_cast<int>(after.ties.size()) + rows - first > MaxTies) {
            m_after.erase(m_pos); // read on from an earlier row, or by position
            return;
        }
        for (int r = first; r < rows; ++r)
            after.ties.push_back(page.row(r));
        m_after[m_pos] = std::move(after);
    }

    // Past the current row: the next row kept aside, or the statement's next.
    bool advance(QString* error)
    {
        if (!m_pending.empty()) {
            m_pending.pop_front();
            m_atEnd = m_pending.empty() && m_done;
            return true;
        }
        return step(error);
    }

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
        for (const auto& [name, value] : m_binds)
            if (!bindValue(st, name, value))
                return std::nullopt;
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
        m_done = rc == SQLITE_DONE; // never stepped again: a finished statement would start over
        m_atEnd = m_done;
        m_running = true;
        return true;
    }
    // Steps the statement past its current row: false (and the statement closed) on an error.
    bool step(QString* error)
    {
        sqlite3_stmt* st = statement();
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            m_atEnd = false;
            return true;
        }
        if (rc == SQLITE_DONE) {
            m_done = true; // never stepped again: a finished statement would start over
            m_atEnd = m_pending.empty();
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
    std::optional<std::vector<OrderTerm>> m_terms;
    std::vector<int> m_keys; // the result columns of the order's terms; empty: read by position
    bool m_keysKnown = false;
    std::shared_ptr<KeptStatement> m_q;
    bool m_seeking = false; // m_q reads on after a row
    QSqlRecord m_record;
    bool m_running = false;
    bool m_done = false;  // the statement has given its last row
    bool m_atEnd = false; // and no row kept aside is left
    std::deque<LiteRow> m_pending; // rows to give before the statement's current one
    int m_pos = 0;
    std::map<int, After> m_after; // by position: where the list stood after the rows before it
};

} // namespace

std::unique_ptr<StreamSource> liteSource(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, QString* error)
{
    auto source = std::make_unique<LiteSource>(db, sql, binds);
    if (!source->run(error))
        return nullptr;
    return source;
}

} // namespace Stream
