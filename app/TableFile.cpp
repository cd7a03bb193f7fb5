/*
 * Copies a database table into a standalone SQLite file and reads such files back. Writer builds
 * the file under a ".part" name in one transaction and gives it its real name only in commit, so a
 * failure or abort leaves no file at the path. The calls go open, then addRow for each row,
 * optionally addPart followed by its own rows, then commit. Each file holds a FileInfo table of
 * keys, a Columns table with names and declared types, and a Rows table of untyped columns
 * c0..cN-1. Reader does open (of the main table or one part), then next with value or isNull for
 * each row. ExportTable streams a query over any Qt database into a Writer.
 */
#include "TableFile.h"

#include "DataModule.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <cstdio>
#include <limits>
#include <fcntl.h>
#include <unistd.h>

namespace TableFile {
namespace {

// Reader refuses a file whose Format key differs. The Version key is written but never checked on
// reading.
const char* const FormatName = "KelvaroTable";
const char* const FormatVersion = "1";
// With 5000 rows, progress gets 2048 and 4096, then 5000 once the file is committed.
constexpr qint64 ProgressEvery = 2048;

QString sqliteError(sqlite3* db)
{
    // sqlite3_open_v2 leaves the handle null only when it cannot allocate it, so no message can be
    // read.
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// The message is dropped here, and callers read it afterwards with sqliteError.
bool execSql(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void syncPath(const QString& path, int flags)
{
    // A path that cannot be opened is skipped silently. Syncing the directory after the rename
    // puts the new name itself on disk.
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool bindText(sqlite3_stmt* st, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is freed when this returns.
    return sqlite3_bind_text(st, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool bindValue(sqlite3_stmt* st, int index, const QVariant& v)
{
    // Both an invalid and a null variant are stored as NULL.
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, index) == SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(st, index, v.toBool() ? 1 : 0) == SQLITE_OK;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return sqlite3_bind_int64(st, index, v.toLongLong()) == SQLITE_OK;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // An unsigned value above the int64 maximum is stored as a double and loses its low
        // digits: 2^63 becomes 9.223372036854776e18.
        if (v.toULongLong() <= static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return sqlite3_bind_int64(st, index, v.toLongLong()) == SQLITE_OK;
        return sqlite3_bind_double(st, index, v.toDouble()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, index, v.toDouble()) == SQLITE_OK;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob64(st, index, b.constData(), static_cast<sqlite3_uint64>(b.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        // The stored text form, so that the file reads the same whichever engine wrote it.
        return bindText(st, index, DbValue::toDb(v).toString());
    case QMetaType::QTime:
        // Milliseconds are dropped.
        return bindText(st, index, v.toTime().toString(QStringLiteral("HH:mm:ss")));
    default:
        return bindText(st, index, v.toString());
    }
}

QString quoteIdentifier(const QString& name)
{
    QString n = name;
    // Inner quotes are doubled, so a"b becomes "a""b".
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace

// ---- Writer ----------------------------------------------------------------

Writer::~Writer()
{
    // An uncommitted file is removed along with its handles.
    abort();
}

bool Writer::fail(const QString& text)
{
    m_error = text;
    // A failure at any step discards the whole .part file. Callers then return false at once.
    abort();
    return false;
}

bool Writer::open(const QString& path, const QString& table, const QList<Column>& columns)
{
    // Reopening a Writer drops any file it was still building.
    abort();
    m_error.clear();
    m_rows = 0;
    m_inPart = false;
    m_path = path;
    m_partPath = path + QStringLiteral(".part");
    m_columns = static_cast<int>(columns.size());
    if (columns.isEmpty())
        return fail(QStringLiteral("table without columns: ") + table);

    // Created owner-only before SQLite opens it: the rows may hold operator data.
    QFile::remove(m_partPath);
    const int fd = ::open(QFile::encodeName(m_partPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(QStringLiteral("cannot create ") + m_partPath);
    ::close(fd);

    // There is no SQLITE_OPEN_CREATE, because the file now exists. SQLite takes the empty file as
    // a new database.
    if (sqlite3_open_v2(QFile::encodeName(m_partPath).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail(sqliteError(m_db));
    // The file gets its name only when complete, so it needs no journal of its own.
    if (!execSql(m_db, "PRAGMA journal_mode=OFF") || !execSql(m_db, "PRAGMA synchronous=OFF")
        || !execSql(m_db, "BEGIN")
        || !execSql(m_db, "CREATE TABLE FileInfo (Key TEXT PRIMARY KEY, Value TEXT)"))
        return fail(sqliteError(m_db));

    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "INSERT INTO FileInfo (Key, Value) VALUES (?, ?)", -1, &st, nullptr) != SQLITE_OK)
        return fail(sqliteError(m_db));
    const QList<QPair<QString, QString>> info = {
        {QStringLiteral("Format"), QString::fromLatin1(FormatName)},
        {QStringLiteral("Version"), QString::fromLatin1(FormatVersion)},
        {QStringLiteral("Table"), table},
    };
    bool ok = true;
    for (const auto& kv : info) {
        // After a failure the && stops further binds and steps. The reset lets the statement run
        // again for the next key.
        ok = ok && bindText(st, 1, kv.first) && bindText(st, 2, kv.second) && sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (!ok)
        return fail(sqliteError(m_db));
    return startRows(QStringLiteral("Columns"), QStringLiteral("Rows"), columns);
}

bool Writer::startRows(const QString& columnsTable, const QString& rowsTable, const QList<Column>& columns)
{
    // When a part starts, the main table's insert statement is finalized and replaced.
    if (m_insert) {
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
    }
    m_columns = static_cast<int>(columns.size());
    QStringList cols;
    for (int i = 0; i < m_columns; ++i)
        cols << QStringLiteral("c%1").arg(i);
    const QByteArray createColumns =
        QStringLiteral("CREATE TABLE %1 (Pos INTEGER PRIMARY KEY, Name TEXT NOT NULL, DeclType TEXT)").arg(quoteIdentifier(columnsTable)).toUtf8();
    // The row columns have no declared type, so each value keeps its own storage class. The
    // declared types live in the columns table for the reader.
    const QByteArray createRows = QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(rowsTable), cols.join(QLatin1Char(','))).toUtf8();
    if (!execSql(m_db, createColumns.constData()) || !execSql(m_db, createRows.constData()))
        return fail(sqliteError(m_db));

    sqlite3_stmt* st = nullptr;
    const QByteArray insertColumn = QStringLiteral("INSERT INTO %1 (Pos, Name, DeclType) VALUES (?, ?, ?)").arg(quoteIdentifier(columnsTable)).toUtf8();
    if (sqlite3_prepare_v2(m_db, insertColumn.constData(), -1, &st, nullptr) != SQLITE_OK)
        return fail(sqliteError(m_db));
    bool ok = true;
    for (int i = 0; i < m_columns && ok; ++i) {
        ok = sqlite3_bind_int(st, 1, i) == SQLITE_OK && bindText(st, 2, columns.at(i).name)
            && bindText(st, 3, columns.at(i).declType) && sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (!ok)
        return fail(sqliteError(m_db));

    QStringList marks;
    for (int i = 0; i < m_columns; ++i)
        marks << QStringLiteral("?");
    const QByteArray insert = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoteIdentifier(rowsTable), marks.join(QLatin1Char(','))).toUtf8();
    if (sqlite3_prepare_v2(m_db, insert.constData(), -1, &m_insert, nullptr) != SQLITE_OK)
        return fail(sqliteError(m_db));
    return true;
}

bool Writer::addPart(const QString& table, const QList<Column>& columns)
{
    // A part can only be added after a successful open.
    if (!m_db)
        return false;
    if (columns.isEmpty())
        return fail(QStringLiteral("table without columns: ") + table);
    sqlite3_stmt* st = nullptr;
    // FileInfo's Key is a primary key, so a second part with the same name fails here and discards
    // the file.
    const bool ok = sqlite3_prepare_v2(m_db, "INSERT INTO FileInfo (Key, Value) VALUES (?, '1')", -1, &st, nullptr) == SQLITE_OK
                    && bindText(st, 1, QStringLiteral("Part:") + table) && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    if (!ok)
        return fail(sqliteError(m_db));
    // From here rows go to the part's tables and are not counted in rowCount.
    m_inPart = true;
    return startRows(QStringLiteral("PartColumns_") + table, QStringLiteral("PartRows_") + table, columns);
}

bool Writer::addRow(const QVariantList& values)
{
    if (!m_insert)
        return false;
    for (int i = 0; i < m_columns; ++i) {
        // values.value(i) gives an invalid variant, and so NULL, for a missing position. Values
        // beyond the column count are ignored.
        if (!bindValue(m_insert, i + 1, values.value(i)))
            return fail(sqliteError(m_db));
    }
    if (sqlite3_step(m_insert) != SQLITE_DONE)
        return fail(sqliteError(m_db));
    sqlite3_reset(m_insert);
    if (!m_inPart)
        ++m_rows;
    return true;
}

bool Writer::commit()
{
    if (!m_db)
        return false;
    // sqlite3_finalize accepts a null statement, as when no row table was prepared.
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    if (!execSql(m_db, "COMMIT"))
        return fail(sqliteError(m_db));
    if (sqlite3_close(m_db) != SQLITE_OK)
        return fail(QStringLiteral("cannot close ") + m_partPath);
    m_db = nullptr;
    // The file's contents are flushed to disk before its name changes, so the final name never
    // points at a partly written file.
    syncPath(m_partPath, O_RDONLY);
    // A rename within one filesystem replaces any existing file at the path in one step.
    if (std::rename(QFile::encodeName(m_partPath).constData(), QFile::encodeName(m_path).constData()) != 0)
        return fail(QStringLiteral("cannot write ") + m_path);
    syncPath(QFileInfo(m_path).absolutePath(), O_RDONLY | O_DIRECTORY);
    // Clearing the path keeps abort, and the destructor, from deleting a file under this name
    // later.
    m_partPath.clear();
    return true;
}

void Writer::abort()
{
    // Each step checks its own handle, so abort can run any number of times.
    if (m_insert) {
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
    }
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    if (!m_partPath.isEmpty()) {
        QFile::remove(m_partPath);
        m_partPath.clear();
    }
}

// ---- Reader ----------------------------------------------------------------

Reader::~Reader()
{
    close();
}

void Reader::close()
{
    if (m_rows) {
        sqlite3_finalize(m_rows);
        m_rows = nullptr;
    }
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    // m_error is kept, so that lastError still tells why an open failed.
    m_columns.clear();
    m_table.clear();
    m_parts.clear();
    m_rowCount = 0;
}

bool Reader::open(const QString& path, const QString& part)
{
    close();
    m_error.clear();
    // A missing file is reported before SQLite opens it. Opened read-only without
    // SQLITE_OPEN_CREATE, SQLite would fail on it anyway.
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("missing: ") + path;
        return false;
    }
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        m_error = sqliteError(m_db);
        close();
        return false;
    }
    auto failed = [this](const QString& text) {
        m_error = text;
        close();
        return false;
    };

    sqlite3_stmt* st = nullptr;
    // A file without a FileInfo table cannot be prepared against, and is reported as not a table
    // file.
    if (sqlite3_prepare_v2(m_db, "SELECT Key, Value FROM FileInfo", -1, &st, nullptr) != SQLITE_OK)
        return failed(QStringLiteral("not a table file: ") + path);
    QString format;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        const QString value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        if (key == QLatin1String("Format"))
            format = value;
        else if (key == QLatin1String("Table"))
            m_table = value;
        else if (key.startsWith(QLatin1String("Part:")))
            m_parts << key.mid(5);
    }
    sqlite3_finalize(st);
    if (format != QLatin1String(FormatName))
        return failed(QStringLiteral("not a table file: ") + path);
    QString columnsTable = QStringLiteral("Columns");
    QString rowsTable = QStringLiteral("Rows");
    // A named part replaces the main table: m_table, the columns and the rows all become the
    // part's own.
    if (!part.isEmpty()) {
        if (!m_parts.contains(part))
            return failed(QStringLiteral("no part %1 in %2").arg(part, path));
        m_table = part;
        columnsTable = QStringLiteral("PartColumns_") + part;
        rowsTable = QStringLiteral("PartRows_") + part;
    }

    const QByteArray readColumns = QStringLiteral("SELECT Name, DeclType FROM %1 ORDER BY Pos").arg(quoteIdentifier(columnsTable)).toUtf8();
    if (sqlite3_prepare_v2(m_db, readColumns.constData(), -1, &st, nullptr) != SQLITE_OK)
        return failed(sqliteError(m_db));
    // The columns come in Pos order, the order in which the writer gave them.
    while (sqlite3_step(st) == SQLITE_ROW) {
        Column c;
        c.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        c.declType = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        m_columns << c;
    }
    sqlite3_finalize(st);

    const QByteArray countRows = QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(rowsTable)).toUtf8();
    if (sqlite3_prepare_v2(m_db, countRows.constData(), -1, &st, nullptr) != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW) {
        sqlite3_finalize(st);
        return failed(sqliteError(m_db));
    }
    m_rowCount = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);

    // The rows table has no integer primary key, so rowid grows with each insert and this order is
    // the order of the writes. The statement stays open for next.
    const QByteArray readRows = QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(quoteIdentifier(rowsTable)).toUtf8();
    if (sqlite3_prepare_v2(m_db, readRows.constData(), -1, &m_rows, nullptr) != SQLITE_OK
        || sqlite3_column_count(m_rows) != m_columns.size())
        return failed(QStringLiteral("damaged table file: ") + path);
    return true;
}

bool Reader::next()
{
    if (!m_rows)
        return false;
    // next returns false both at the end and on an error. Only an error sets m_error, so callers
    // check lastError after the loop.
    const int rc = sqlite3_step(m_rows);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_error = sqliteError(m_db);
    return false;
}

bool Reader::isNull(int column) const
{
    // isNull and value read the current row, so they are valid only after next has returned true.
    return sqlite3_column_type(m_rows, column) == SQLITE_NULL;
}

QVariant Reader::value(int column) const
{
    switch (sqlite3_column_type(m_rows, column)) {
    case SQLITE_INTEGER:
        // Values come back by storage class: booleans as integers, and dates and times as their
        // stored text. Callers convert them using the column's DeclType.
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_rows, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_rows, column));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_rows, column));
        // The explicit byte length keeps any embedded NUL characters in the text.
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_rows, column)));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_rows, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_rows, column)));
    }
    default:
        return QVariant();
    }
}

// ---- Export ----------------------------------------------------------------

bool TableExists(const QSqlDatabase& db, const QString& table)
{
    const QStringList tables = db.tables(QSql::Tables);
    for (const QString& t : tables) {
        // The names are compared without case, since database engines fold or keep the case of
        // table names differently.
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QHash<QString, QString> DeclaredTypes(const QSqlDatabase& db, const QString& table)
{
    QHash<QString, QString> out;
    QSqlQuery q(db);
    if (Dialect::of(db).isPostgres()) {
        q.prepare(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns "
                                 "WHERE table_schema = current_schema() AND table_name = :t"));
        // PostgreSQL stores unquoted names in lower case, so the table name is lowered before it
        // is compared.
        q.bindValue(QStringLiteral(":t"), table.toLower());
        if (q.exec()) {
            while (q.next())
                out.insert(q.value(0).toString().toLower(), q.value(1).toString().toUpper());
        }
    } else if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)))) {
        while (q.next())
            out.insert(q.value(1).toString().toLower(), q.value(2).toString().toUpper());
    }
    // Keys are lower-case column names and values are upper-case types. A failed query gives an
    // empty hash, and each column is then exported with an empty DeclType.
    return out;
}

bool ExportTable(const QSqlDatabase& db, const QString& table, const QString& path, QString* error, const Progress& progress,
                 const RowConvert& convert)
{
    auto failed = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QHash<QString, QString> types = DeclaredTypes(db, table);
    QSqlQuery q(db);
    // Forward-only lets the rows stream instead of being buffered in memory.
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select * from ") + table))
        return failed(q.lastError().text());
    const QSqlRecord rec = q.record();
    QList<Column> columns;
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = rec.fieldName(i);
        columns << Column{name, types.value(name.toLower())};
    }
    Writer w;
    if (!w.open(path, table, columns))
        return failed(w.lastError());
    const int n = rec.count();
    QVariantList row;
    row.reserve(n);
    // The convert callback can use this to read another column of the same row by name while it
    // converts one field.
    const auto rowValue = [&q, &rec](const QString& name) { return q.value(rec.indexOf(name)); };
    while (q.next()) {
        row.clear();
        for (int i = 0; i < n; ++i)
            row << (convert ? convert(rec.fieldName(i), q.value(i), rowValue) : q.value(i));
        if (!w.addRow(row))
            return failed(w.lastError());
        if (progress && w.rowCount() % ProgressEvery == 0)
            progress(w.rowCount());
    }
    // q.next() also returns false on an error, so the loop's end is checked here.
    if (q.lastError().isValid())
        return failed(q.lastError().text());
    if (!w.commit())
        return failed(w.lastError());
    // The final call always reports the total. This repeats the last call when the total is a
    // multiple of 2048.
    if (progress)
        progress(w.rowCount());
    return true;
}

} // namespace TableFile
