#pragma once
// The nine master tables that page 2 saves to a table file and adds back: widget-free.
#include <QDate>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <vector>

namespace MasterTables {

struct Item {
    QString text;  // the item text of the page's list, also part of the file name
    QString table;
};

// The nine items in the order of the page's list.
const std::vector<Item>& Items();

// The proposed backup file: the backup folder, the item text, the day as "yy-MM-dd", ".dat".
QString ProposedFileName(const QString& backUpPath, const QString& itemText, const QDate& day);

struct BackupResult {
    bool ok = true;
    QString error;
    qint64 rows = 0;
};

// Saves every row of table to a table file at path (owner-only; operator passwords as their
// hashes). A failure leaves no half-written file behind.
BackupResult BackupMasterTable(const QSqlDatabase& db, const QString& table, const QString& path);

struct RestoreResult {
    enum Status { Ok, Locked, WrongFile, Failed };
    Status status = Ok;
    QString error;
    qint64 added = 0;
    qint64 skipped = 0; // rows the table refused (an existing key or name)
    QMap<QString, qint64> reasons; // why rows were skipped, and how many each
    bool ok() const { return status == Ok; }
};

// Adds the rows of a table file of table to that table, by column name, in one transaction;
// refused rows are skipped and counted, clear-text operator passwords stored as hashes.
// A file of another table is refused before anything is written. localDatabase: the file
// of a local database, whose lock is taken exclusively (refused while a main program holds
// it); empty for a server database.
RestoreResult RestoreMasterTable(const QSqlDatabase& db, const QString& table, const QString& path,
                                 const QString& localDatabase, const std::function<void(qint64 done, qint64 total)>& progress = {});

} // namespace MasterTables
