#include "LiteSource.h"

#include "KeptStatements.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlResult>

#include <sqlite3.h>

namespace Stream {
namespace {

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
        if (m_q && m_q->interrupted) {
            // Reset for a write meanwhile: run again and step to where the list stood.
            m_q->interrupted = false;
            m_running = false;
        }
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

} // namespace

std::unique_ptr<StreamSource> liteSource(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, QString* error)
{
    auto source = std::make_unique<LiteSource>(db, sql, binds);
    if (!source->run(error))
        return nullptr;
    return source;
}

} // namespace Stream
