#pragma once
// Whole-file work on the local database: backup, restore and compaction, and where the empty
// template lies. Restore and compaction take the lock beside the database exclusively, so they
// refuse while a main program is connected; the lock file itself is never deleted.
#include <QString>
#include <QStringList>

#include <functional>

namespace DatabaseFile {

enum class Status {
    Ok,
    Locked,  // a main program holds the database
    Invalid, // a restore source that is missing or no database, a backup target that is the database
    Failed,  // a step failed; the database is as it was
};

struct Result {
    Status status = Status::Ok;
    QString error;
    QString safetyCopy; // the replaced database, kept (restore)
    bool ok() const { return status == Status::Ok; }
};

// Tables that every database of this system has (settings, drugs, stock): a file without
// them is no database of this system, whatever else it holds.
QStringList CoreTables();
// Whether path is a sound SQLite database that holds the core tables.
bool IsSystemDatabase(const QString& path, QString* error = nullptr);

// A free name in folder for a copy of the database kept before it was replaced:
// "DrugDB(<what>yyyyMMdd-HHmmss).db".
QString StampedCopyPath(const QString& folder, const QString& what);

// The empty template "NewDrugDB.db": the working folder first, then the installed data folder
// (and the build folder when run from there). When none exists, the working folder's path.
QString TemplatePath();

// Copies the database, which may be in use, to target (SQLite backup API); the copy is owner-only.
// A target that is the database itself is refused.
Result Backup(const QString& database, const QString& target);

// Replaces the database with a backup, after checking that the backup is a sound database of
// this system. The replaced database is first kept as a safety copy in safetyFolder.
Result Restore(const QString& backup, const QString& database, const QString& safetyFolder);

// The steps of a compaction, in order.
enum class CompactStep { SafetyCopy, Vacuum, Check, Replace };
// Test seam: called before each step; answering true makes that step fail.
using CompactFault = std::function<bool(CompactStep)>;

// Work files of a compaction in workDir: the safety copy and the compacted output.
QString SafetyCopyPath(const QString& workDir);
QString CompactOutputPath(const QString& workDir);

// Compacts the database: safety copy, VACUUM INTO a work file, check it, replace the database.
// Any failure leaves the database untouched and keeps the safety copy.
Result Compact(const QString& database, const QString& workDir, const CompactFault& fault = {});

} // namespace DatabaseFile
