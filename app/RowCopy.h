#pragma once
// Re-inserts the rows of a table file into a table by column name: the upgrade's import and
// the master-table restore.
//
// Each row is inserted naming the columns that hold a value in that row (NULLs are left to
// the column's default) and that the table still has: a column the current layout no longer
// has is dropped from the rows, never a reason to lose a row. A row the table refuses, and a
// row without any value to insert, is skipped and counted; the other rows go on. All rows of
// one table are copied in one transaction; on PostgreSQL a refused row aborts what its
// statement's transaction level did, so the rows go in batches, each in a savepoint, and a
// batch with a refused row goes again row by row, each in a savepoint of its own (a savepoint per
// row made the server keep memory for every row until the end: 921 MB for 100,000 sale lines);
// the table's serial sequences are set past the imported keys. Inside a transaction the caller
// opened, the table's rows go in a savepoint of it.
#include "TableFile.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace RowCopy {

struct Options {
    // When set: a row of the table with the same value in this column is replaced by the
    // imported row (delete and insert, atomically per row).
    QString replaceKey;
    // Called now and then with the rows done and the rows in all.
    std::function<void(qint64 done, qint64 total)> progress;
    // Called for each refused row with its place in the file and its first value ("第12行
    // （Stock_Index=…）") before the database's text.
    std::function<void(const QString& error)> rowRefused;
    // Called for each refused row with all of the file's values in the file's column order
    // (columns the table lacks included) and the reason, so that the row can be kept.
    std::function<void(const QVariantList& fileRow, const QString& reason)> keepRefused;
    // When set: the value to store for a column of the current row, given the file's value and
    // a look-up of the row's other values by column name.
    TableFile::RowConvert convert;
    // When set: a row that a unique key refuses for its value in renameColumn is inserted
    // again with the value renameKey gives for the refused one; nothing keeps it refused.
    QString renameColumn;
    std::function<std::optional<QVariant>(const QVariant& refused)> renameKey;
};

// Why rows were refused: the reason and how many rows it refused.
using Reasons = QMap<QString, qint64>;

// The reason given for rows a unique key refuses, and for rows without any value.
inline const char* const DuplicateKeyReason = "重复的键";
inline const char* const EmptyRowReason = "没有数据";

struct Result {
    bool ok = true;        // false: the table could not be written at all (see error)
    QString error;
    qint64 copied = 0;
    qint64 refused = 0;
    qint64 renamed = 0;    // rows inserted with a new key in renameColumn
    Reasons reasons;       // of the refused rows
    QStringList droppedColumns; // columns of the file that the table does not have
};

Result CopyRows(const QSqlDatabase& db, const QString& table, TableFile::Reader& rows, const Options& options = {});

// Sets every serial sequence of a PostgreSQL table past the largest key it holds, so that the
// next insert without a key gets a free one. Does nothing on SQLite, which keeps track itself.
bool ResetSequences(const QSqlDatabase& db, const QString& table, QString* error = nullptr);

} // namespace RowCopy
