#pragma once
// The database upgrade: every table of the list is saved to a work file, an empty database
// of the current layout takes the old one's place, and the rows are inserted again by column
// name. Two roads: local file to local file in one action, and into a PostgreSQL server
// database prepared beforehand (export, then import and corrections).
#include "DataModule.h"
#include "TableFile.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace Upgrade {

// The upgrade table list, in copying order (master tables before the rows that name them),
// followed by any table of the current layout the list does not name.
QStringList PromoteTables();

// The work file of a table in the work folder ("SaleDetail" -> "<folder>/SaleDetail.dat").
QString WorkFile(const QString& workFolder, const QString& table);

// Tables that the empty database delivers with rows: an imported row replaces the delivered
// row of the same key, so the store keeps its settings, and delivered rows the older
// database lacks (new settings) stay. Empty for every other table.
QString ReplaceKey(const QString& table);

// Older databases kept operator passwords and the inspector password in the clear; this
// layout keeps only their hashes. The conversion for a table's rows (none for other tables).
TableFile::RowConvert PasswordsAsHashes(const QString& table);

// The list of the tables an export wrote, one name a line, in the work folder. It is written
// last, so an export that did not finish leaves none.
QString ManifestPath(const QString& workFolder);

// Rows that the new layout refused, by table and reason.
struct Refusal {
    QString table;
    QString reason;
    qint64 rows = 0;
};
using Refusals = QList<Refusal>;
// "表名：行数 行（原因）" lines for the user.
QString RefusalsText(const Refusals& refusals);

struct Progress {
    std::function<void(const QString& text)> status;      // the progress text
    std::function<void(qint64 done, qint64 total)> rows;  // the progress bar
};

struct ExportResult {
    bool ok = true;
    QString table; // the table that failed
    QString error;
    int tables = 0;
};

// Saves every listed table of the source to its work file, passwords as their hashes, and
// then the list of the tables written. A source without the core tables of this system is
// refused; a listed table the source lacks is skipped; any other failure stops the export.
ExportResult SourceToTemp(const QSqlDatabase& source, const QString& workFolder, const Progress& progress = {});

struct ImportOptions {
    // Stop at the first table that cannot be written (the local road, where the old file is
    // still whole); otherwise go on with the next table.
    bool stopOnTableError = true;
    std::function<void(const QString& table, const QString& error)> tableFailed;
    std::function<void(const QString& table, const QString& error)> rowRefused;
    // When set: refused rows are kept in table files "<folder>/<Table>.dat" (with a column
    // RefusedReason that a later import drops), so they can be imported again.
    QString refusedFolder;
    // The corrections of a server database (ApplyServerCorrections), in the import's transaction.
    bool serverCorrections = false;
};

struct ImportResult {
    bool ok = true;        // every table the export wrote was written
    QString table;         // the first table that failed
    QString error;
    qint64 copied = 0;
    qint64 refused = 0;
    qint64 renamed = 0;    // rows with a duplicate clock key that took the next free key
    Refusals refusals;
    QStringList refusedFiles;
    int tables = 0;
};

// Inserts the rows of every table the export wrote into the target, in one transaction with
// the sums of the copied lines: a table that cannot be written, or an import cut off, leaves
// the target as it was. Nothing is inserted when the export's list is missing, when a work
// file of a listed table is missing or unreadable (its name in table, the file and the reason
// in error; tableFailed is not called for it), or when the target already holds rows of the
// tables to copy (their names in error). A duplicate clock key (receipt
// line, contract, prescription) that no other row names is given the next free key instead
// of being refused.
ImportResult TempToPromote(const QSqlDatabase& target, const QString& workFolder, const Progress& progress = {},
                           const ImportOptions& options = {});

// Deletes the work files and the work folder; false when the folder cannot be removed.
bool ClearTempData(const QString& workFolder, QString* error = nullptr);

// The corrections the main program expects of a server database after an import: sale lines
// without salesperson take their cashier, stock of storage places that no longer exist moves
// to the first place, places without a kind become store rooms. One transaction (the
// caller's, when one is open).
bool ApplyServerCorrections(const QSqlDatabase& target, QString* error = nullptr);

// Creates the work folder when missing; false when it cannot be made.
bool EnsureWorkFolder(const QString& workFolder);

enum class Status { Ok, Locked, ExportFailed, TemplateFailed, ImportFailed, Stopped, ReplaceFailed };

struct LocalOptions {
    // Where the old database's safety copy and the refused rows are kept (default: the
    // database's folder).
    QString backupFolder;
    // Asked before the database is replaced when rows were refused: true goes on, false stops
    // and leaves the database as it was. Without it the upgrade goes on.
    std::function<bool(const Refusals&)> goOn;
};

struct LocalResult {
    Status status = Status::Ok;
    QString table;
    QString error;
    qint64 copied = 0;
    qint64 refused = 0;
    qint64 renamed = 0;
    Refusals refusals;
    QString refusedFolder; // the kept refused rows, when there were any
    QString safetyCopy;    // the old database
    QString clearError; // the upgrade is done, but the work files could not all be removed
};

// The local road: exports the database file, fills a copy of the template beside the work
// files, lets the caller stop when rows were refused, keeps the old database and the refused
// rows in the backup folder and puts the new database in the old one's place, then clears the
// work files. Refuses while a main program holds the database. A failure or a stop leaves the
// database as it was.
LocalResult UpgradeLocalFile(const QString& database, const QString& templateFile, const QString& workFolder,
                             const Progress& progress = {}, const LocalOptions& options = {});

// Opens a connection without the main program's private scratch tables (they would hide the
// stored tables of the same names). PostgreSQL also gets the session settings of the data module.
bool OpenPlainConnection(const QString& name, const ConnectionParams& params, QString* error);
void CloseConnection(const QString& name);

} // namespace Upgrade
