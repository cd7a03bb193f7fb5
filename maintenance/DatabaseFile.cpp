#include "DatabaseFile.h"

#include "AppLock.h"
#include "Config.h"
#include "FileUtil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace DatabaseFile {
namespace {

Result failed(Status s, const QString& error)
{
    Result r;
    r.status = s;
    r.error = error;
    return r;
}

// Opens and closes the database once read-write, so that SQLite finishes whatever a crashed
// writer left behind (a hot journal, a write-ahead log) before the file is replaced: such a
// leftover would otherwise be played back into the new file.
// damaged: set when the file is no sound database at all.
bool settle(const QString& database, QString* error, bool* damaged = nullptr)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    const bool ok = rc == SQLITE_OK;
    if (damaged)
        *damaged = (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT;
    if (!ok && error)
        *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open ") + database;
    sqlite3_close(db);
    return ok;
}

// Fresh planner statistics for every table: the compacted file is the owner's quiet moment to
// read all of it.
bool analyze(const QString& database, QString* error)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
              && sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok && error)
        *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open ") + database;
    sqlite3_close(db);
    return ok;
}

bool vacuumInto(const QString& database, const QString& output, QString* error)
{
    // VACUUM INTO fills an empty file: made owner-only first, as it holds operator data.
    const int fd = ::open(QFile::encodeName(output).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("cannot create ") + output;
        return false;
    }
    ::close(fd);
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(db, 5000);
        ok = sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &st, nullptr) == SQLITE_OK;
    }
    if (ok) {
        const QByteArray path = output.toUtf8();
        ok = sqlite3_bind_text(st, 1, path.constData(), static_cast<int>(path.size()), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_DONE;
    }
    if (!ok && error)
        *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open ") + database;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok && analyze(output, error);
}

} // namespace

QString TemplatePath()
{
    const QString name = QStringLiteral("NewDrugDB.db");
    QStringList candidates{WorkPath(name)};
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kelvaro/") + name;
#ifdef KELVARO_BUILD_TEMPLATE
    candidates << QStringLiteral(KELVARO_BUILD_TEMPLATE);
#endif
    for (const QString& c : candidates) {
        if (QFileInfo(c).isFile())
            return QFileInfo(c).absoluteFilePath();
    }
    return candidates.first();
}

Result Backup(const QString& database, const QString& target)
{
    // A backup onto the database itself would put a new file in the place of the one a main
    // program has open, whose later writes would then go to the old, unlinked file.
    const QString canonical = QFileInfo(database).canonicalFilePath();
    if (!canonical.isEmpty() && canonical == QFileInfo(target).canonicalFilePath())
        return failed(Status::Invalid, QStringLiteral("the backup target is the database itself"));
    QString error;
    if (!FileUtil::CopyLiveDatabase(database, target, &error))
        return failed(Status::Failed, error);
    // A backup holds operator data: only the owner reads it.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return {};
}

QStringList CoreTables()
{
    return {QStringLiteral("VersionInfo"), QStringLiteral("DrugInfo"), QStringLiteral("StorageInfo")};
}

bool IsSystemDatabase(const QString& path, QString* error)
{
    QString e;
    if (!QFileInfo(path).isFile() || !FileUtil::IsValidDatabase(path, &e)) {
        if (error)
            *error = e.isEmpty() ? QStringLiteral("missing: ") + path : e;
        return false;
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    QStringList missing = CoreTables();
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table'", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            missing.removeIf([&name](const QString& t) { return t.compare(name, Qt::CaseInsensitive) == 0; });
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (missing.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("not a database of this system (no %1): ").arg(missing.join(QLatin1Char(','))) + path;
    return false;
}

QString StampedCopyPath(const QString& folder, const QString& what)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir dir(folder);
    QString path = dir.filePath(QStringLiteral("DrugDB(%1%2).db").arg(what, stamp));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("DrugDB(%1%2-%3).db").arg(what, stamp).arg(n));
    return path;
}

Result Restore(const QString& backup, const QString& database, const QString& safetyFolder)
{
    AppLock lock;
    if (!lock.acquire(database, AppLock::Mode::Exclusive))
        return failed(Status::Locked, QStringLiteral("the database is in use"));
    // Copies an interrupted restore, compaction or copy left half-made go first.
    FileUtil::RemoveStaleTemps(QFileInfo(database).absolutePath());
    FileUtil::RemoveStaleTemps(safetyFolder);
    QString error;
    // Any SQLite file, an empty one included, passes the integrity check: only a database of
    // this system may take the place of the database.
    if (!IsSystemDatabase(backup, &error))
        return failed(Status::Invalid, error);
    bool damaged = false;
    const bool exists = QFileInfo::exists(database);
    if (exists && !settle(database, &error, &damaged)) {
        // A damaged database is what a restore is for; whatever journal it left behind
        // belongs to the old file and must not be played back into the restored one.
        if (!damaged)
            return failed(Status::Failed, error);
        for (const char* leftover : {"-journal", "-wal", "-shm"})
            QFile::remove(database + QLatin1String(leftover));
    }
    // The database being replaced is kept, damaged or not: it may hold the only copy of rows
    // written since the backup.
    Result r;
    if (exists) {
        QDir().mkpath(safetyFolder);
        r.safetyCopy = StampedCopyPath(safetyFolder, QStringLiteral("恢复前"));
        const bool kept = damaged ? QFile::copy(database, r.safetyCopy) : FileUtil::CopyLiveDatabase(database, r.safetyCopy, &error);
        if (!kept) {
            QFile::remove(r.safetyCopy);
            return failed(Status::Failed, QStringLiteral("cannot keep a safety copy: ") + error);
        }
        QFile::setPermissions(r.safetyCopy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const QFileDevice::Permissions perms = QFile::permissions(database);
    if (!FileUtil::ReplaceFile(backup, database, &error))
        return failed(Status::Failed, error);
    if (perms)
        QFile::setPermissions(database, perms);
    return r;
}

QString SafetyCopyPath(const QString& workDir)
{
    return QDir(workDir).filePath(QStringLiteral("DrugDBTmp.db"));
}

QString CompactOutputPath(const QString& workDir)
{
    return QDir(workDir).filePath(QStringLiteral("temp.db"));
}

Result Compact(const QString& database, const QString& workDir, const CompactFault& fault)
{
    AppLock lock;
    if (!lock.acquire(database, AppLock::Mode::Exclusive))
        return failed(Status::Locked, QStringLiteral("the database is in use"));

    const QString safety = SafetyCopyPath(workDir);
    const QString output = CompactOutputPath(workDir);
    // Leftovers of an interrupted compaction never stand in the way of the next one, nor take
    // the disk: its work files, and the half-made copies beside them and the database.
    QFile::remove(safety);
    QFile::remove(output);
    QFile::remove(output + QStringLiteral("-journal"));
    FileUtil::RemoveStaleTemps(QFileInfo(database).absolutePath());
    FileUtil::RemoveStaleTemps(workDir);

    auto step = [&](CompactStep s, const std::function<bool(QString*)>& work) {
        if (fault && fault(s))
            return failed(Status::Failed, QStringLiteral("injected failure"));
        QString error;
        if (!work(&error))
            return failed(Status::Failed, error);
        return Result{};
    };
    auto cleanUp = [&](const Result& r) {
        // The safety copy stays after a failure; the half-made output never does.
        QFile::remove(output);
        return r;
    };

    Result r = step(CompactStep::SafetyCopy, [&](QString* e) {
        if (!FileUtil::CopyLiveDatabase(database, safety, e))
            return false;
        QFile::setPermissions(safety, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    });
    if (!r.ok())
        return cleanUp(r);
    r = step(CompactStep::Vacuum, [&](QString* e) { return vacuumInto(database, output, e); });
    if (!r.ok())
        return cleanUp(r);
    r = step(CompactStep::Check, [&](QString* e) { return FileUtil::IsValidDatabase(output, e); });
    if (!r.ok())
        return cleanUp(r);
    r = step(CompactStep::Replace, [&](QString* e) {
        const QFileDevice::Permissions perms = QFile::permissions(database);
        if (!settle(database, e) || !FileUtil::ReplaceFile(output, database, e))
            return false;
        QFile::setPermissions(database, perms);
        return true;
    });
    if (!r.ok())
        return cleanUp(r);
    QFile::remove(output);
    QFile::remove(safety);
    return {};
}

} // namespace DatabaseFile
