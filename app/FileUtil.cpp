#include "FileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileUtil {
namespace {

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// The permission bits of path with the owner's write; owner-only when it cannot be read.
mode_t modeOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return S_IRUSR | S_IWUSR;
    return (st.st_mode & 0777) | S_IWUSR;
}

void syncDir(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A temporary file beside target (".<name>.XXXXXX.tmp", owner-only), locked for as long as this
// process writes it: a later run tells a leftover of a process that died from one in use. It
// goes unless it was renamed over its target. (Where the file system allows, the file has no
// name until its path is first asked for, so a process that dies before leaves nothing.)
class TempBeside {
public:
    explicit TempBeside(const QString& target)
        : m_file(QFileInfo(target).absolutePath() + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".XXXXXX.tmp"))
    {
        m_file.setAutoRemove(true);
        if (m_file.open() && ::flock(m_file.handle(), LOCK_EX | LOCK_NB) != 0)
            m_file.close();
    }
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }
    QFile& file() { return m_file; }

    // Written to disk with the permissions of source (and the owner's write), and renamed over
    // target; false (and the file gone) when a step fails.
    bool renameOver(const QString& target, const QString& source, QString* error)
    {
        if (!m_file.flush() || ::fsync(m_file.handle()) != 0) {
            setError(error, QStringLiteral("sync failed: ") + target);
            return false;
        }
        ::fchmod(m_file.handle(), modeOf(source));
        if (std::rename(QFile::encodeName(path()).constData(), QFile::encodeName(target).constData()) != 0) {
            setError(error, QStringLiteral("rename failed: ") + target);
            return false;
        }
        m_file.setAutoRemove(false);
        syncDir(QFileInfo(target).absolutePath());
        return true;
    }

private:
    QTemporaryFile m_file;
};

// A leftover of TempBeside, or the journal SQLite kept beside it: the temporary file's path.
QString tempOf(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.db\\.[A-Za-z0-9]{6}\\.tmp(-journal)?$"));
    if (!pattern.match(fileName).hasMatch())
        return {};
    return fileName.endsWith(QLatin1String("-journal")) ? fileName.chopped(8) : fileName;
}

} // namespace

bool ReplaceFile(const QString& source, const QString& target, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("cannot read ") + source);
        return false;
    }
    TempBeside tmp(target);
    if (!tmp.isOpen()) {
        setError(error, QStringLiteral("cannot write in the folder of ") + target);
        return false;
    }
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (tmp.file().write(chunk) != chunk.size()) {
            setError(error, QStringLiteral("copy failed: ") + source);
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("copy failed: ") + source);
        return false;
    }
    return tmp.renameOver(target, source, error);
}

bool CopyLiveDatabase(const QString& source, const QString& target, QString* error)
{
    if (!QFile::exists(source)) {
        setError(error, QStringLiteral("missing: ") + source);
        return false;
    }
    TempBeside tmp(target);
    if (!tmp.isOpen()) {
        setError(error, QStringLiteral("cannot write in the folder of ") + target);
        return false;
    }
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &src, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_open_v2(QFile::encodeName(tmp.path()).constData(), &dst, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(src, 5000);
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        if (b) {
            int rc;
            do {
                rc = sqlite3_backup_step(b, 1024);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    sqlite3_sleep(20);
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            ok = sqlite3_backup_finish(b) == SQLITE_OK && rc == SQLITE_DONE;
        }
        if (!ok)
            setError(error, QString::fromUtf8(sqlite3_errmsg(dst)));
    } else {
        setError(error, QStringLiteral("cannot open ") + source);
    }
    sqlite3_close(src);
    sqlite3_close(dst);
    // The copy holds what the original holds (password hashes too): as private as it.
    return ok && tmp.renameOver(target, source, error);
}

bool IsValidDatabase(const QString& path, QString* error)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        setError(error, QStringLiteral("cannot open ") + path);
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* st = nullptr;
    bool ok = false;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        ok = text && QByteArray(text) == "ok";
    }
    if (!ok)
        setError(error, QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

int RemoveStaleTemps(const QString& folder)
{
    int removed = 0;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString temp = tempOf(name);
        if (temp.isEmpty())
            continue;
        // A temporary file its writer still holds is in use; one nobody holds, or a journal
        // whose file has gone, is what a process that died left behind.
        const QString path = dir.filePath(temp);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        if (QFile::remove(dir.filePath(name)))
            ++removed;
        if (fd >= 0)
            ::close(fd);
    }
    return removed;
}

} // namespace FileUtil
