#pragma once
// Table files: one table's rows saved to a file of ours, and read back by column name.
// The upgrade's work files, the master-table backups and the sales history backups share it.
//
// A table file is a small SQLite database, written owner-only (it may hold operator data):
//   FileInfo(Key, Value)           "Format" = "KelvaroTable", "Version" = "1", "Table" = name
//   Columns(Pos, Name, DeclType)   the columns in the source's order, with declared types
//   Rows(c0, c1, ...)              one row per source row, columns without declared type,
//                                  so integers, reals, texts, blobs and NULLs stay as they were
// and, for rows of another table that travel with them (a sale line's herbal draws), a part:
//   FileInfo "Part:<table>" = "1", PartColumns_<table> and PartRows_<table> as above
// A file is written under a temporary name and renamed into place when complete, so a file
// that carries its final name always holds the whole table.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QHash>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace TableFile {

struct Column {
    QString name;
    QString declType;
};

// Called now and then while rows are written or read: rows done so far.
using Progress = std::function<void(qint64 rows)>;

// A conversion of one value on its way into or out of a file: given the column, the value and
// a look-up of the row's other values by column name, the value to keep.
using RowConvert = std::function<QVariant(const QString& column, const QVariant& value,
                                          const std::function<QVariant(const QString&)>& rowValue)>;

class Writer {
public:
    Writer() = default;
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Starts a new file for the table; an existing file of that name is replaced on commit().
    bool open(const QString& path, const QString& table, const QList<Column>& columns);
    // Values in column order; date-times are stored in the database's text form.
    bool addRow(const QVariantList& values);
    // Starts a part: the rows added from now on are the part's (table is one of the program's own).
    bool addPart(const QString& table, const QList<Column>& columns);
    // Completes the file and gives it its name.
    bool commit();
    void abort();
    QString lastError() const { return m_error; }
    qint64 rowCount() const { return m_rows; }

private:
    bool fail(const QString& text);
    bool startRows(const QString& columnsTable, const QString& rowsTable, const QList<Column>& columns);
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    QString m_path;
    QString m_partPath;
    QString m_error;
    int m_columns = 0;
    qint64 m_rows = 0;
    bool m_inPart = false;
};

class Reader {
public:
    Reader() = default;
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Opens the file's table, or with `part` the rows of that part (false when the file has none).
    bool open(const QString& path, const QString& part = {});
    void close();
    QString table() const { return m_table; }
    // The parts the file holds.
    const QStringList& parts() const { return m_parts; }
    const QList<Column>& columns() const { return m_columns; }
    qint64 rowCount() const { return m_rowCount; }

    // Steps to the next row; false at the end or on a read error (see lastError()).
    bool next();
    // The current row's value of a column: NULL as an invalid QVariant, integers as qlonglong,
    // reals as double, texts as QString, blobs as QByteArray.
    QVariant value(int column) const;
    bool isNull(int column) const;
    QString lastError() const { return m_error; }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_rows = nullptr;
    QString m_table;
    QStringList m_parts;
    QList<Column> m_columns;
    qint64 m_rowCount = 0;
    QString m_error;
};

// Declared types of a table's columns (lower-case names as keys), for the table file header.
QHash<QString, QString> DeclaredTypes(const QSqlDatabase& db, const QString& table);

// Saves every row of "select * from <table>" on db to a table file, each value through
// convert when given. table is one of the program's own table names, never user input.
// A failure leaves no half-written file behind.
bool ExportTable(const QSqlDatabase& db, const QString& table, const QString& path,
                 QString* error = nullptr, const Progress& progress = {}, const RowConvert& convert = {});

// Whether a table exists on the connection (case-insensitive).
bool TableExists(const QSqlDatabase& db, const QString& table);

} // namespace TableFile
