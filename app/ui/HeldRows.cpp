#include "HeldRows.h"

#include "KeptStatements.h"
#include "PgConnection.h"
#include "Wait.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlResult>

#include <algorithm>
#include <cstring>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// A text's place among the held bytes: where it starts and how long it is.
constexpr int LengthBits = 24;
constexpr quint64 LengthMask = (quint64(1) << LengthBits) - 1;

quint64 bitsOf(double d)
{
    quint64 w = 0;
    std::memcpy(&w, &d, sizeof w);
    return w;
}

double doubleOf(quint64 w)
{
    double d = 0;
    std::memcpy(&d, &w, sizeof d);
    return d;
}

// The server's types whose text the rows keep as numbers or texts; their values are turned into
// what the driver makes of them. Any other type keeps the driver's own value.
enum PgOid : Oid { BoolOid = 16, NameOid = 19, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, TextOid = 25, Float4Oid = 700,
                   Float8Oid = 701, BpcharOid = 1042, VarcharOid = 1043, NumericOid = 1700 };

// The type the driver gives a value of a server type (a NULL's too).
QMetaType pgMetaType(int oid, QMetaType field)
{
    switch (oid) {
    case BoolOid:
        return QMetaType::fromType<bool>();
    case Int2Oid:
    case Int4Oid:
        return QMetaType::fromType<int>();
    case Int8Oid:
        return QMetaType::fromType<qlonglong>();
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return QMetaType::fromType<double>();
    case TextOid:
    case VarcharOid:
    case BpcharOid:
    case NameOid:
        return QMetaType::fromType<QString>();
    default:
        return field;
    }
}

} // namespace

std::shared_ptr<const HeldRows> HeldRows::read(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, QString* error)
{
    return readWith(db, sql, binds, error, textsSortByBytes(db));
}

std::shared_ptr<const HeldRows> HeldRows::readWith(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, QString* error,
                                                   bool textsByBytes)
{
    const bool pg = Dialect::of(db).isPostgres();
    if (pg) {
        PGconn* conn = Stream::pgHandle(db);
        if (conn && PQtransactionStatus(conn) == PQTRANS_IDLE) {
            std::shared_ptr<HeldRows> rows(new HeldRows);
            rows->m_nullsLast = true;
            rows->m_textsByBytes = textsByBytes;
            if (!rows->readPgBatches(db, conn, sql, binds, error))
                return nullptr;
            return rows;
        }
    }
    QSqlQuery q(db);
    // The server's whole result stays with the driver (a forward-only read would take it row by
    // row); SQLite is stepped forward.
    q.setForwardOnly(!pg);
    Sql::Error err;
    if (!Sql::run(q, sql, binds, &err)) {
        if (error)
            *error = err.text;
        return nullptr;
    }
    std::shared_ptr<HeldRows> rows(new HeldRows);
    rows->m_record = q.record();
    rows->m_nullsLast = pg;
    rows->m_textsByBytes = textsByBytes;
    bool native = false;
    if (!pg && LiteHandle(q)) {
        if (!rows->readLite(q, error))
            return nullptr;
        native = true;
    } else if (pg) {
        native = rows->readPg(q);
    }
    if (!native)
        rows->readDriver(q);
    return rows;
}

bool HeldRows::textsSortByBytes(const QSqlDatabase& db)
{
    if (!Dialect::of(db).isPostgres())
        return true;
    // A server of another collation orders texts by its language (the engine's ORDER BY
    // stays theirs then).
    const auto collate = Sql::scalar(db, QStringLiteral("select current_setting('lc_collate')"));
    const QString c = collate ? collate->toString() : QString();
    return c == QLatin1String("C") || c == QLatin1String("POSIX") || c.startsWith(QLatin1String("C."));
}

std::shared_ptr<const HeldRows> HeldRows::readOrdered(const QSqlDatabase& db, const QString& sql, const QString& orderBy,
                                                      const Sql::Binds& binds, QString* error)
{
    const QString inOrder = orderBy.isEmpty() ? sql : sql + QStringLiteral(" order by ") + orderBy;
    const bool byBytes = textsSortByBytes(db);
    if (orderBy.isEmpty() || !byBytes)
        return readWith(db, inOrder, binds, error, byBytes);
    std::shared_ptr<const HeldRows> rows = readWith(db, sql, binds, error, byBytes);
    if (!rows)
        return rows;
    std::optional<std::vector<int>> order = rows->ordered(orderBy);
    if (!order)
        return readWith(db, inOrder, binds, error, byBytes);
    std::const_pointer_cast<HeldRows>(rows)->m_order = std::move(*order);
    return rows;
}

std::optional<std::vector<int>> HeldRows::ordered(const QString& orderBy) const
{
    static const QRegularExpression term(QStringLiteral("^\\s*(\\w+)(?:\\s+(asc|desc))?\\s*$"), QRegularExpression::CaseInsensitiveOption);
    std::vector<std::pair<size_t, bool>> keys; // column, descending
    for (const QString& part : orderBy.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = term.match(part);
        const int column = m.hasMatch() ? columnIndex(m.captured(1)) : -1;
        if (column < 0 || !sortsAsEngine(column))
            return std::nullopt;
        keys.emplace_back(static_cast<size_t>(column), m.captured(2).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0);
    }
    std::vector<int> rows(static_cast<size_t>(m_rows));
    for (int r = 0; r < m_rows; ++r)
        rows[static_cast<size_t>(r)] = r;
    const size_t cols = static_cast<size_t>(m_record.count());
    std::stable_sort(rows.begin(), rows.end(), [&](int x, int y) {
        for (const auto& [column, descending] : keys) {
            const int c = compare(size_t(x) * cols + column, size_t(y) * cols + column);
            if (c != 0)
                return descending ? c > 0 : c < 0;
        }
        return false;
    });
    return rows;
}

void HeldRows::addText(const char* bytes, qsizetype length)
{
    if (static_cast<quint64>(length) > LengthMask || length > TextBlocks::BlockBytes) {
        addDriver(QString::fromUtf8(bytes, length));
        return;
    }
    m_kinds.push_back(Text);
    m_words.push_back((m_bytes.append(bytes, length) << LengthBits) | static_cast<quint64>(length));
}

void HeldRows::addDriver(const QVariant& v)
{
    // A NULL too keeps the driver's value: its type is the driver's.
    m_kinds.push_back(Driver);
    m_words.push_back(m_driverValues.size());
    m_driverValues.push_back(v);
}

bool HeldRows::readLite(QSqlQuery& q, QString* error)
{
    // The driver has stepped to the first row; the rest are stepped on the engine's handle.
    sqlite3_stmt* st = LiteHandle(q);
    const int cols = m_record.count();
    if (!q.next()) {
        q.finish();
        return true;
    }
    for (;;) {
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                m_kinds.push_back(Int);
                m_words.push_back(static_cast<quint64>(sqlite3_column_int64(st, c)));
                break;
            case SQLITE_FLOAT:
                m_kinds.push_back(Real);
                m_words.push_back(bitsOf(sqlite3_column_double(st, c)));
                break;
            case SQLITE_NULL:
                m_kinds.push_back(Null);
                m_words.push_back(0);
                break;
            case SQLITE_BLOB:
                addDriver(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
                break;
            default: {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                addText(text, sqlite3_column_bytes(st, c));
            }
            }
        }
        ++m_rows;
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st)));
            return false;
        }
    }
    q.finish();
    return true;
}

bool HeldRows::readPg(QSqlQuery& q)
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    // The driver's handle is the result of libpq (its type named by the struct's tag).
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGresult*") != 0 && qstrcmp(h.typeName(), "pg_result*") != 0))
        return false;
    const PGresult* res = *static_cast<const PGresult* const*>(h.constData());
    if (!res)
        return false;
    const int cols = m_record.count();
    if (PQnfields(res) != cols)
        return false;
    m_types.resize(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c)
        m_types[static_cast<size_t>(c)] = static_cast<int>(PQftype(res, c));
    const int n = PQntuples(res);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (PQgetisnull(res, r, c)) {
                m_kinds.push_back(Null);
                m_words.push_back(0);
                continue;
            }
            const char* text = PQgetvalue(res, r, c);
            switch (m_types[static_cast<size_t>(c)]) {
            case Int2Oid:
            case Int4Oid:
            case Int8Oid:
                m_kinds.push_back(Int);
                m_words.push_back(static_cast<quint64>(std::strtoll(text, nullptr, 10)));
                break;
            case Float4Oid:
            case Float8Oid:
            case NumericOid:
                m_kinds.push_back(Real);
                m_words.push_back(bitsOf(std::strtod(text, nullptr)));
                break;
            case BoolOid:
                m_kinds.push_back(Int);
                m_words.push_back(text[0] == 't' ? 1 : 0);
                break;
            case TextOid:
            case VarcharOid:
            case BpcharOid:
            case NameOid:
                addText(text, PQgetlength(res, r, c));
                break;
            default:
                // A date, a time, a value of another kind: the driver's own reading of it.
                q.seek(r);
                addDriver(q.value(c));
            }
        }
        ++m_rows;
    }
    return true;
}

bool HeldRows::readPgBatches(const QSqlDatabase& db, PGconn* conn, const QString& sql, const Sql::Binds& binds, QString* error)
{
    const Stream::PgParams params(sql, binds, error);
    if (params.text.isEmpty())
        return false;
    // A failed statement aborted the transaction (a lost connection has none left).
    const auto fail = [conn, error](const QString& why) {
        if (error)
            *error = why;
        if (PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_IDLE)
            PQclear(PQexec(conn, "ROLLBACK"));
        return false;
    };
    const auto command = [&](const QByteArray& text, int count, const Oid* types, const char* const* values) {
        const Wait::InStatement waiting;
        PGresult* r = PQexecParams(conn, text.constData(), count, types, values, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString why = ok ? QString() : QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn)).trimmed();
        PQclear(r);
        return ok ? true : fail(why);
    };
    // The cursor's plan is made for every row, as the whole statement's would be (a cursor's
    // own is made for its first tenth).
    if (!command("BEGIN", 0, nullptr, nullptr) || !command("SET LOCAL cursor_tuple_fraction TO 1", 0, nullptr, nullptr)
        || !command((QStringLiteral("DECLARE kelvaro_held NO SCROLL CURSOR FOR ") + params.text).toUtf8(), params.count(),
                    params.types.data(), params.ptrs.data()))
        return false;
    QSqlQuery q(db);
    for (bool first = true;; first = false) {
        {
            const Wait::InStatement waiting;
            // Not prepared: the server prepares no FETCH.
            if (!q.exec(QStringLiteral("FETCH %1 FROM kelvaro_held").arg(HeldBatchRows)))
                return fail(Sql::errorText(q));
        }
        if (first)
            m_record = q.record();
        const int before = m_rows;
        if (!readPg(q)) {
            q.seek(QSql::BeforeFirstRow);
            readDriver(q);
        }
        if (m_rows - before < HeldBatchRows)
            break;
    }
    q.clear();
    return command("CLOSE kelvaro_held", 0, nullptr, nullptr) && command("COMMIT", 0, nullptr, nullptr);
}

void HeldRows::readDriver(QSqlQuery& q)
{
    const int cols = m_record.count();
    while (q.next()) {
        for (int c = 0; c < cols; ++c)
            addDriver(q.value(c));
        ++m_rows;
    }
}

QVariant HeldRows::value(int row, int column) const
{
    const int cols = m_record.count();
    if (row < 0 || row >= m_rows || column < 0 || column >= cols)
        return QVariant();
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(column);
    const quint64 w = m_words[at];
    const int pgType = m_types.empty() ? 0 : m_types[static_cast<size_t>(column)];
    switch (m_kinds[at]) {
    case Null:
        // As the drivers give a NULL: a null of the column's type (SQLite: of text).
        return m_types.empty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(pgMetaType(pgType, m_record.field(column).metaType()));
    case Int: {
        const qint64 i = static_cast<qint64>(w);
        if (pgType == BoolOid)
            return QVariant(i != 0);
        if (pgType == Int2Oid || pgType == Int4Oid)
            return QVariant(static_cast<int>(i));
        if (pgType == Int8Oid && i >= 0)
            return QVariant(static_cast<qulonglong>(i)); // as the driver reads a positive bigint
        return QVariant(static_cast<qlonglong>(i));
    }
    case Real:
        return QVariant(doubleOf(w));
    case Text:
        return QString::fromUtf8(m_bytes.at(w >> LengthBits), static_cast<qsizetype>(w & LengthMask));
    default:
        return m_driverValues[static_cast<size_t>(w)];
    }
}

QSqlRecord HeldRows::recordAt(int row) const
{
    QSqlRecord r = m_record;
    if (row >= 0 && row < m_rows)
        for (int c = 0; c < r.count(); ++c)
            r.setValue(c, value(row, c));
    return r;
}

QStringList HeldRows::columnNames() const
{
    QStringList names;
    for (int c = 0; c < m_record.count(); ++c)
        names << m_record.fieldName(c);
    return names;
}

int HeldRows::compare(size_t a, size_t b) const
{
    const quint8 ka = m_kinds[a], kb = m_kinds[b];
    // NULLs, then numbers, then texts (and the driver's values by their own order).
    const auto rank = [this](size_t at) {
        const quint8 k = m_kinds[at];
        const bool null = k == Null || (k == Driver && m_driverValues[static_cast<size_t>(m_words[at])].isNull());
        return null ? (m_nullsLast ? 4 : 0) : k == Int || k == Real ? 1 : k == Text ? 2 : 3;
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 1: {
        if (ka == Int && kb == Int) {
            const qint64 x = static_cast<qint64>(m_words[a]), y = static_cast<qint64>(m_words[b]);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const double x = ka == Int ? double(static_cast<qint64>(m_words[a])) : doubleOf(m_words[a]);
        const double y = kb == Int ? double(static_cast<qint64>(m_words[b])) : doubleOf(m_words[b]);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case 2: {
        const quint64 wa = m_words[a], wb = m_words[b];
        const size_t la = wa & LengthMask, lb = wb & LengthMask;
        const int c = std::memcmp(m_bytes.at(wa >> LengthBits), m_bytes.at(wb >> LengthBits), std::min(la, lb));
        return c != 0 ? (c < 0 ? -1 : 1) : la < lb ? -1 : la > lb ? 1 : 0;
    }
    case 3: {
        const QPartialOrdering o = QVariant::compare(m_driverValues[static_cast<size_t>(m_words[a])], m_driverValues[static_cast<size_t>(m_words[b])]);
        return o == QPartialOrdering::Less ? -1 : o == QPartialOrdering::Greater ? 1 : 0;
    }
    default:
        return 0;
    }
}

std::vector<int> HeldRows::sorted(int column, Qt::SortOrder order) const
{
    std::vector<int> rows = asRead();
    const size_t cols = static_cast<size_t>(m_record.count());
    if (column < 0 || column >= m_record.count())
        return rows;
    const size_t c = static_cast<size_t>(column);
    // Descending is the ascending order reversed, NULLs too, as in both engines.
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), [&](int x, int y) { return compare(size_t(x) * cols + c, size_t(y) * cols + c) < 0; });
    else
        std::stable_sort(rows.begin(), rows.end(), [&](int x, int y) { return compare(size_t(x) * cols + c, size_t(y) * cols + c) > 0; });
    return rows;
}

bool HeldRows::sortsAsEngine(int column) const
{
    if (m_textsByBytes)
        return true;
    const size_t cols = static_cast<size_t>(m_record.count());
    for (size_t at = static_cast<size_t>(column); at < m_kinds.size(); at += cols)
        if (m_kinds[at] == Text)
            return false;
    return true;
}

std::vector<int> HeldRows::asRead() const
{
    if (!m_order.empty())
        return m_order;
    std::vector<int> rows(static_cast<size_t>(m_rows));
    for (int r = 0; r < m_rows; ++r)
        rows[static_cast<size_t>(r)] = r;
    return rows;
}

size_t HeldRows::bytes() const
{
    return m_kinds.bytes() + m_words.bytes() + m_bytes.bytes()
           + m_driverValues.capacity() * sizeof(QVariant) + m_order.capacity() * sizeof(int);
}

namespace {

// Held rows as a list's source: every page is read from memory.
class HeldRowsSource final : public StreamSource {
public:
    HeldRowsSource(std::shared_ptr<const HeldRows> rows, std::vector<int> order)
        : m_rows(std::move(rows))
        , m_order(std::make_shared<const std::vector<int>>(std::move(order)))
    {
    }
    bool read(int from, int n, std::vector<QVariant>&, int& rows, QString*, std::shared_ptr<RawRows>* raw) override
    {
        const int count = static_cast<int>(m_order->size());
        rows = std::clamp(count - from, 0, n);
        *raw = std::make_shared<Page>(m_rows, m_order, from);
        return true;
    }
    QSqlRecord record() const override { return m_rows->record(); }
    void release() override {}
    int idleMs() const override { return 60000; }

private:
    class Page final : public RawRows {
    public:
        Page(std::shared_ptr<const HeldRows> rows, std::shared_ptr<const std::vector<int>> order, int from)
            : m_rows(std::move(rows)), m_order(std::move(order)), m_from(from)
        {
        }
        QVariant value(int row, int column) const override
        {
            const size_t at = static_cast<size_t>(m_from + row);
            return at < m_order->size() ? m_rows->value((*m_order)[at], column) : QVariant();
        }

    private:
        std::shared_ptr<const HeldRows> m_rows;
        std::shared_ptr<const std::vector<int>> m_order;
        int m_from;
    };
    std::shared_ptr<const HeldRows> m_rows;
    std::shared_ptr<const std::vector<int>> m_order;
};

} // namespace

std::unique_ptr<StreamSource> HeldSource(std::shared_ptr<const HeldRows> rows, std::vector<int> order)
{
    return std::make_unique<HeldRowsSource>(std::move(rows), std::move(order));
}
