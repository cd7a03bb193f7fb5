#include "Quillane.h"

#include "AccessDriver.h"

#include <odbcinst.h>
#include <sqlext.h>

#include <cstring>

using namespace Quillane;

namespace {

// Copies text into a cleared buffer of size bytes. Refuses text that does not fit, and any
// control character: a line break would start a new line in the ini file.
bool CopyText(char* buf, std::size_t size, const char* text)
{
    std::memset(buf, 0, size);
    const std::size_t length = std::strlen(text);
    if (length >= size)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7f)
            return false;
    std::memcpy(buf, text, length);
    return true;
}

// Writes the data source in the installer's current mode (system or user); replaces any
// section of the same name. The SQLite driver reads Database and ignores the rest; the other
// keys serve readers of the data source that look for the file under DBQ and for the usual
// settings of a desktop-database source. Returns whether the write failed.
bool WriteDataSource(const char* dsn, const char* driverPath, const char* dbPath,
                     const char* description)
{
    static const char* const fixed[][2] = {
        {"DRIVERID", "25"}, {"FIL", "MS Access;"}, {"MAXBUFFERSIZE", "2048"},
        {"PAGETIMEOUT", "5"}, {"THREADS", "3"},   {"USERCOMMITSYNC", "YES"},
    };
    if (!(SQLWriteDSNToIni(dsn, driverPath)
          && SQLWritePrivateProfileString(dsn, "Description", description, "odbc.ini")
          && SQLWritePrivateProfileString(dsn, "DBQ", dbPath, "odbc.ini")
          && SQLWritePrivateProfileString(dsn, "Database", dbPath, "odbc.ini")))
        return true;
    for (const auto& kv : fixed) {
        if (!SQLWritePrivateProfileString(dsn, kv[0], kv[1], "odbc.ini"))
            return true;
    }
    return false;
}

// Writes the system data source, else (an ordinary account) the user data source of the
// same name, naming the driver by its path as the driver entry does. Returns whether the
// last data-source write failed.
bool AddAccessDSN(const char* dsn, const char* driverPath, const char* dbPath,
                  const char* description)
{
    UWORD savedMode = ODBC_BOTH_DSN;
    SQLGetConfigMode(&savedMode);

    SQLSetConfigMode(ODBC_SYSTEM_DSN);
    EnsureSystemFile("odbc.ini");   // the installer writes into an existing file only
    bool failed = WriteDataSource(dsn, driverPath, dbPath, description);
    if (failed) {
        SQLSetConfigMode(ODBC_USER_DSN);
        failed = WriteDataSource(dsn, driverPath, dbPath, description);
    }

    SQLSetConfigMode(savedMode);
    return failed;
}

} // namespace

extern "C" bool Norvane_ConfigAccess(const char* dbPath, const char* dsn)
{
    if (!dbPath || !dsn)
        return false;

    // Names beyond the installer's limit, or that it would not accept, are refused before
    // anything is written.
    char dsnName[SQL_MAX_DSN_LENGTH + 1];
    if (!CopyText(dsnName, sizeof dsnName, dsn) || !SQLValidDSN(dsnName))
        return false;
    char databasePath[MaxValue(sizeof("Database") - 1) + 1];
    if (!CopyText(databasePath, sizeof databasePath, dbPath))
        return false;

    char driverPath[kDriverPathSize];
    if (!DriverPath(driverPath, sizeof driverPath))
        return false;

    // Only root may register the entry; an ordinary account counts the entry that the
    // set-up command registered, if it points at the same driver.
    if (InstallAccessDriver(kDriverEntry, driverPath)
        && !DriverEntryRegistered(kDriverEntry, driverPath))
        return false;

    return !AddAccessDSN(dsnName, driverPath, databasePath, kDescription);
}
