#include "HeldRows.h"

#include "KeptStatements.h"
#include "PgConnection.h"
#include "Wait.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlResult>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <tuple>

#include <libpq-fe.h>
#include <sqlite3.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

size_t liteCacheYieldBytes = size_t(16) << 20;

// A connection's page cache while a long read is held: 32 MB. A read of every row of a long list
// passes most of the file's pages once, and its rows stay in memory: the cache's 160 MB beside
// them took the program over its bound (a ten-year stocktake sheet, 900,000 batches, peaked at
// 500 MB). Its pages go once the rows held pass liteCacheYieldBytes, their memory back to the
// system, and the cache takes its own size again after the read: later statements read the
// file's pages again, from the system's cache. Smaller, the pages of the drugs every batch looks
// up were read again and again (that sheet's read 25 s with the engine's 2 MB, 21 s with 32 MB).
class LiteCacheYield {
public:
    explicit LiteCacheYield(sqlite3* db)
        : m_db(db)
    {
    }
    ~LiteCacheYield()
    {
        if (m_before)
            sqlite3_exec(m_db, QStringLiteral("PRAGMA cache_size=%1").arg(*m_before).toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    void yield()
    {
        if (m_before || !m_db)
            return;
        sqlite3_stmt* size = nullptr;
        if (sqlite3_prepare_v2(m_db, "PRAGMA cache_size", -1, &size, nullptr) != SQLITE_OK)
            return;
        if (sqlite3_step(size) == SQLITE_ROW)
            m_before = sqlite3_column_int64(size, 0);
        sqlite3_finalize(size);
        if (!m_before)
            return;
        sqlite3_exec(m_db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
        sqlite3_db_release_memory(m_db);
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }

private:
    sqlite3* m_db;
    std::optional<qint64> m_before;
};

} // namespace

void HeldRows::setLiteCacheYieldBytes(size_t bytes)
{
    liteCacheYieldBytes = bytes;
}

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
            if (rows->readPgBatches(db, conn, sql, binds, error))
                return rows;
            // A connection found dead on the way is the runners' to open again: the read goes
            // through them once more, as any read may.
            if (PQstatus(conn) == CONNECTION_OK)
                return nullptr;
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
    std::vector<std::pair<ColumnOrder, bool>> keys; // column, descending
    for (const QString& part : orderBy.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = term.match(part);
        const int column = m.hasMatch() ? columnIndex(m.captured(1)) : -1;
        if (column < 0 || !sortsAsEngine(column))
            return std::nullopt;
        keys.emplace_back(columnOrder(static_cast<size_t>(column)), m.captured(2).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0);
    }
    std::vector<std::vector<qint32>> numbers;
    for (const auto& [column, descending] : keys) {
        auto n = keys.size() <= 2 ? sortKeys(column, descending) : std::nullopt;
        if (!n)
            break;
        numbers.push_back(std::move(*n));
    }
    std::vector<int> rows(static_cast<size_t>(m_rows));
    for (int r = 0; r < m_rows; ++r)
        rows[static_cast<size_t>(r)] = r;
    if (numbers.size() == keys.size()) {
        for (auto& key : keys)
            std::vector<quint32>().swap(key.first.ranks);
        return byKeys(std::move(numbers), rows);
    }
    std::stable_sort(rows.begin(), rows.end(), [&](int x, int y) {
        for (const auto& [column, descending] : keys) {
            const int c = compare(column, size_t(x), size_t(y));
            if (c != 0)
                return descending ? c > 0 : c < 0;
        }
        return false;
    });
    return rows;
}

void HeldRows::addCell(Kind kind, quint64 payload)
{
    m_cells.push_back(static_cast<quint32>(kind) << PayloadBits | static_cast<quint32>(payload));
}

void HeldRows::addWide(Kind kind, quint64 word)
{
    addCell(kind, m_wide.size());
    m_wide.push_back(word);
}

void HeldRows::addInt(qint64 i)
{
    if (i >= -InlineLimit && i < InlineLimit)
        addCell(Int, static_cast<quint64>(i) & PayloadMask);
    else
        addWide(WideInt, static_cast<quint64>(i));
}

void HeldRows::addReal(double d)
{
    // Most amounts and prices are whole cents: the cents themselves are kept, where they give
    // back the very same number.
    const double cents = std::nearbyint(d * 100);
    if (std::abs(cents) < InlineLimit && static_cast<double>(static_cast<qint64>(cents)) / 100 == d && !(d == 0 && std::signbit(d)))
        addCell(Cents, static_cast<quint64>(static_cast<qint64>(cents)) & PayloadMask);
    else
        addWide(Real, bitsOf(d));
}

void HeldRows::addText(int column, const char* bytes, qsizetype length)
{
    if (static_cast<quint64>(length) > LengthMask || length > TextBlocks::BlockBytes) {
        addDriver(QString::fromUtf8(bytes, length));
        return;
    }
    auto& texts = m_columnTexts[static_cast<size_t>(column)];
    // A column's text is most often one of its last few (a drug's names on each of its batches).
    for (const quint32 id : texts.recent) {
        if (id != NoText && sameText(id, bytes, length)) {
            addCell(Text, id);
            return;
        }
    }
    const size_t hash = texts.off ? 0 : qHash(QByteArrayView(bytes, length));
    quint32 id = texts.off ? NoText : heldText(texts, bytes, length, hash);
    if (id != NoText) {
        ++texts.repeats;
    } else {
        id = static_cast<quint32>(m_texts.size());
        m_texts.push_back((m_bytes.append(bytes, length) << LengthBits) | static_cast<quint64>(length));
        if (!texts.off)
            tableText(texts, id, hash);
    }
    std::rotate(texts.recent.rbegin(), texts.recent.rbegin() + 1, texts.recent.rend());
    texts.recent[0] = id;
    addCell(Text, id);
}

quint32 HeldRows::heldText(ColumnTexts& column, const char* bytes, qsizetype length, size_t hash) const
{
    if (column.table.empty())
        return NoText;
    const size_t mask = column.table.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const quint32 entry = column.table[slot];
        if (entry == 0)
            return NoText;
        if (sameText(entry - 1, bytes, length))
            return entry - 1;
    }
}

bool HeldRows::sameText(quint32 id, const char* bytes, qsizetype length) const
{
    return textOf(id) == std::string_view(bytes, static_cast<size_t>(length));
}

void HeldRows::tableText(ColumnTexts& column, quint32 id, size_t hash)
{
    // Past 65,536 texts, a column whose texts hardly repeat (a batch number) keeps only its last
    // few: its table would cost more than it saves. Names that come in no order repeat slowly at
    // first (a sixth of 200,000 drugs' names repeated by their first 80,000 batches).
    if (column.used >= 65536 && column.repeats < column.used / 16) {
        column.off = true;
        std::vector<quint32>().swap(column.table);
        return;
    }
    if ((column.used + 1) * 2 > column.table.size()) {
        std::vector<quint32> old(std::max<size_t>(64, column.table.size() * 2), 0);
        old.swap(column.table);
        const size_t mask = column.table.size() - 1;
        for (const quint32 entry : old) {
            if (entry == 0)
                continue;
            const std::string_view text = textOf(entry - 1);
            size_t slot = qHash(QByteArrayView(text.data(), qsizetype(text.size()))) & mask;
            while (column.table[slot] != 0)
                slot = (slot + 1) & mask;
            column.table[slot] = entry;
        }
    }
    const size_t mask = column.table.size() - 1;
    size_t slot = hash & mask;
    while (column.table[slot] != 0)
        slot = (slot + 1) & mask;
    column.table[slot] = id + 1;
    ++column.used;
}

void HeldRows::addDriver(const QVariant& v)
{
    // A NULL too keeps the driver's value: its type is the driver's.
    addCell(Driver, m_driverValues.size());
    m_driverValues.push_back(v);
}

void HeldRows::addDriverValue(int column, const QVariant& v)
{
    if (v.typeId() != QMetaType::QDateTime) {
        addDriver(v);
        return;
    }
    const QDateTime t = v.toDateTime();
    const Qt::TimeSpec spec = t.timeSpec();
    if (m_stampSpecs.size() <= static_cast<size_t>(column))
        m_stampSpecs.resize(static_cast<size_t>(column) + 1, -1);
    qint8& columnSpec = m_stampSpecs[static_cast<size_t>(column)];
    if (!t.isValid() || (spec != Qt::LocalTime && spec != Qt::UTC) || (columnSpec >= 0 && columnSpec != spec)) {
        addDriver(v);
        return;
    }
    columnSpec = static_cast<qint8>(spec);
    addWide(Stamp, static_cast<quint64>(t.toMSecsSinceEpoch()));
}

QVariant HeldRows::driverValueAt(size_t at) const
{
    if (kindAt(at) == Stamp) {
        const size_t column = at % static_cast<size_t>(m_record.count());
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(m_wide[payloadAt(at)]), static_cast<Qt::TimeSpec>(m_stampSpecs[column]));
    }
    return m_driverValues[payloadAt(at)];
}

void HeldRows::beginRows(int columns)
{
    m_columnTexts.assign(static_cast<size_t>(columns), ColumnTexts{});
}

void HeldRows::endRows()
{
    std::vector<ColumnTexts>().swap(m_columnTexts);
}

HeldRows::Kind HeldRows::kindAt(size_t at) const
{
    return static_cast<Kind>(m_cells[at] >> PayloadBits);
}

quint32 HeldRows::payloadAt(size_t at) const
{
    return m_cells[at] & PayloadMask;
}

qint64 HeldRows::intAt(size_t at) const
{
    if (kindAt(at) == WideInt)
        return static_cast<qint64>(m_wide[payloadAt(at)]);
    return inlineValue(m_cells[at]);
}

qint32 HeldRows::inlineValue(quint32 cell)
{
    // The payload's top bit is its sign.
    return static_cast<qint32>(cell << (32 - PayloadBits)) >> (32 - PayloadBits);
}

double HeldRows::realAt(size_t at) const
{
    switch (kindAt(at)) {
    case Real:
        return doubleOf(m_wide[payloadAt(at)]);
    case Cents:
        return static_cast<double>(intAt(at)) / 100;
    default:
        return static_cast<double>(intAt(at));
    }
}

std::string_view HeldRows::textOf(quint32 id) const
{
    const quint64 w = m_texts[id];
    return {m_bytes.at(w >> LengthBits), static_cast<size_t>(w & LengthMask)};
}

std::string_view HeldRows::textAt(size_t at) const
{
    return textOf(payloadAt(at));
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
    beginRows(cols);
    LiteCacheYield cache(sqlite3_db_handle(st));
    for (;;) {
        if ((m_rows & 4095) == 4095 && bytes() > liteCacheYieldBytes)
            cache.yield();
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                addInt(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                addReal(sqlite3_column_double(st, c));
                break;
            case SQLITE_NULL:
                addCell(Null, 0);
                break;
            case SQLITE_BLOB:
                addDriver(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
                break;
            default: {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                addText(c, text, sqlite3_column_bytes(st, c));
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
    endRows();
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
    if (m_columnTexts.size() != static_cast<size_t>(cols))
        beginRows(cols);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (PQgetisnull(res, r, c)) {
                addCell(Null, 0);
                continue;
            }
            const char* text = PQgetvalue(res, r, c);
            switch (m_types[static_cast<size_t>(c)]) {
            case Int2Oid:
            case Int4Oid:
            case Int8Oid:
                addInt(std::strtoll(text, nullptr, 10));
                break;
            case Float4Oid:
            case Float8Oid:
            case NumericOid:
                addReal(std::strtod(text, nullptr));
                break;
            case BoolOid:
                addInt(text[0] == 't' ? 1 : 0);
                break;
            case TextOid:
            case VarcharOid:
            case BpcharOid:
            case NameOid:
                addText(c, text, PQgetlength(res, r, c));
                break;
            default:
                // A date, a time, a value of another kind: the driver's own reading of it.
                q.seek(r);
                addDriverValue(c, q.value(c));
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
    endRows();
    return command("CLOSE kelvaro_held", 0, nullptr, nullptr) && command("COMMIT", 0, nullptr, nullptr);
}

void HeldRows::readDriver(QSqlQuery& q)
{
    const int cols = m_record.count();
    endRows();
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
    const int pgType = m_types.empty() ? 0 : m_types[static_cast<size_t>(column)];
    switch (kindAt(at)) {
    case Null:
        // As the drivers give a NULL: a null of the column's type (SQLite: of text).
        return m_types.empty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(pgMetaType(pgType, m_record.field(column).metaType()));
    case Int:
    case WideInt: {
        const qint64 i = intAt(at);
        if (pgType == BoolOid)
            return QVariant(i != 0);
        if (pgType == Int2Oid || pgType == Int4Oid)
            return QVariant(static_cast<int>(i));
        if (pgType == Int8Oid && i >= 0)
            return QVariant(static_cast<qulonglong>(i)); // as the driver reads a positive bigint
        return QVariant(static_cast<qlonglong>(i));
    }
    case Real:
    case Cents:
        return QVariant(realAt(at));
    case Text: {
        const std::string_view text = textAt(at);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    default:
        return driverValueAt(at);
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
    const quint32 ca = m_cells[a], cb = m_cells[b];
    const auto ka = static_cast<Kind>(ca >> PayloadBits), kb = static_cast<Kind>(cb >> PayloadBits);
    // Numbers of one kind kept in their cells (a column's usual case) compare as they are:
    // a sort of every row stays as quick as with whole numbers in memory.
    if (ka == kb && (ka == Int || ka == Cents)) {
        const qint32 x = inlineValue(ca), y = inlineValue(cb);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // NULLs, then numbers, then texts (and the driver's values by their own order).
    const auto rank = [this](size_t at) {
        const Kind k = kindAt(at);
        const bool null = k == Null || (k == Driver && m_driverValues[payloadAt(at)].isNull());
        return null ? (m_nullsLast ? 4 : 0) : k == Text ? 2 : k == Driver || k == Stamp ? 3 : 1;
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 1: {
        const auto isInt = [](Kind k) { return k == Int || k == WideInt; };
        if (isInt(ka) && isInt(kb)) {
            const qint64 x = intAt(a), y = intAt(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const double x = realAt(a), y = realAt(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case 2: {
        if (payloadAt(a) == payloadAt(b))
            return 0;
        // Bytes compared unsigned, shorter first on a tie, as the engines do.
        const int c = textAt(a).compare(textAt(b));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    case 3: {
        if (ka == Stamp && kb == Stamp) {
            const auto x = static_cast<qint64>(m_wide[payloadAt(a)]), y = static_cast<qint64>(m_wide[payloadAt(b)]);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const QPartialOrdering o = QVariant::compare(driverValueAt(a), driverValueAt(b));
        return o == QPartialOrdering::Less ? -1 : o == QPartialOrdering::Greater ? 1 : 0;
    }
    default:
        return 0;
    }
}

std::vector<int> HeldRows::sorted(int column, Qt::SortOrder order) const
{
    std::vector<int> rows = asRead();
    if (column < 0 || column >= m_record.count())
        return rows;
    const ColumnOrder c = columnOrder(static_cast<size_t>(column));
    // Descending is the ascending order reversed, NULLs too, as in both engines.
    if (auto keys = sortKeys(c, order == Qt::DescendingOrder))
        return *byKeys({std::move(*keys)}, rows);
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), [&](int x, int y) { return compare(c, size_t(x), size_t(y)) < 0; });
    else
        std::stable_sort(rows.begin(), rows.end(), [&](int x, int y) { return compare(c, size_t(x), size_t(y)) > 0; });
    return rows;
}

HeldRows::ColumnOrder HeldRows::columnOrder(size_t column) const
{
    ColumnOrder order{column, {}};
    const size_t cols = static_cast<size_t>(m_record.count());
    std::vector<quint32> ids;
    for (size_t at = column; at < m_cells.size(); at += cols)
        if (kindAt(at) == Text)
            ids.push_back(payloadAt(at));
    if (ids.empty())
        return order;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // In compare()'s order of texts.
    std::sort(ids.begin(), ids.end(), [this](quint32 x, quint32 y) { return textOf(x) < textOf(y); });
    order.ranks.assign(m_texts.size(), 0);
    quint32 rank = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        // A text held twice (its column gave its table up) ranks once.
        if (i > 0 && textOf(ids[i - 1]) != textOf(ids[i]))
            ++rank;
        order.ranks[ids[i]] = rank;
    }
    return order;
}

std::optional<std::vector<qint32>> HeldRows::sortKeys(const ColumnOrder& order, bool descending) const
{
    const size_t cols = static_cast<size_t>(m_record.count());
    // Ranks and values held in cells take 29 bits: a NULL lies beyond any of them.
    std::vector<qint32> keys(static_cast<size_t>(m_rows));
    const qint32 null = m_nullsLast ? std::numeric_limits<qint32>::max() : std::numeric_limits<qint32>::min();
    Kind filled = Null;
    for (size_t r = 0; r < keys.size(); ++r) {
        const size_t at = r * cols + order.column;
        const Kind k = kindAt(at);
        if (k == Null) {
            keys[r] = null;
        } else if ((k != Text && k != Int && k != Cents) || (filled != Null && k != filled)) {
            return std::nullopt;
        } else {
            filled = k;
            keys[r] = k == Text ? static_cast<qint32>(order.ranks[payloadAt(at)]) : inlineValue(m_cells[at]);
        }
        if (descending)
            keys[r] = ~keys[r];
    }
    return keys;
}

std::optional<std::vector<int>> HeldRows::byKeys(std::vector<std::vector<qint32>> keys, const std::vector<int>& ties) const
{
    if (keys.empty() || keys.size() > 2)
        return std::nullopt;
    struct Item {
        qint32 first;
        qint32 second;
        int place; // in ties
        bool operator<(const Item& o) const { return std::tie(first, second, place) < std::tie(o.first, o.second, o.place); }
    };
    std::vector<Item> items(ties.size());
    for (size_t i = 0; i < ties.size(); ++i) {
        const auto r = static_cast<size_t>(ties[i]);
        items[i] = {keys[0][r], keys.size() > 1 ? keys[1][r] : 0, static_cast<int>(i)};
    }
    // (Given back before the sort: the rows of a stocktake sheet take the program near its bound.)
    std::vector<std::vector<qint32>>().swap(keys);
    std::sort(items.begin(), items.end());
    std::vector<int> rows(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        rows[i] = ties[static_cast<size_t>(items[i].place)];
    return rows;
}

int HeldRows::compare(const ColumnOrder& order, size_t row1, size_t row2) const
{
    const size_t cols = static_cast<size_t>(m_record.count());
    const size_t a = row1 * cols + order.column, b = row2 * cols + order.column;
    if (!order.ranks.empty() && kindAt(a) == Text && kindAt(b) == Text) {
        const quint32 x = order.ranks[payloadAt(a)], y = order.ranks[payloadAt(b)];
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return compare(a, b);
}

bool HeldRows::sortsAsEngine(int column) const
{
    if (m_textsByBytes)
        return true;
    const size_t cols = static_cast<size_t>(m_record.count());
    for (size_t at = static_cast<size_t>(column); at < m_cells.size(); at += cols)
        if (kindAt(at) == Text)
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
    return m_cells.bytes() + m_wide.bytes() + m_texts.bytes() + m_bytes.bytes()
           + m_driverValues.bytes() + m_order.capacity() * sizeof(int);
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
