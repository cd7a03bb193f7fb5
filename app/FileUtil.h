#pragma once
// Database files are replaced atomically and copied while in use only through SQLite's
// backup API, never by copying a live file.
#include <QString>

namespace FileUtil {

// Replaces target with the content of source: copy to a temporary file in target's folder,
// sync, rename over target. On failure target is untouched and the temporary file gone.
bool ReplaceFile(const QString& source, const QString& target, QString* error = nullptr);

// Copies a database that may be in use (SQLite backup API) to target, replacing it atomically.
bool CopyLiveDatabase(const QString& source, const QString& target, QString* error = nullptr);

// Removes from folder what the two functions above left when their process died: their
// temporary files (".<name>.db.XXXXXX.tmp", each locked by its writer while in use) and the
// journals SQLite kept beside them. Files in use stay. Gives the number of files removed.
int RemoveStaleTemps(const QString& folder);

// Checks that a file is a readable SQLite database ("PRAGMA quick_check" answers ok).
bool IsValidDatabase(const QString& path, QString* error = nullptr);

} // namespace FileUtil
