#pragma once
// Start-up of the main program: reads Drug.ini, chooses and opens the database (local file,
// client data source or PostgreSQL server), loads the store identity, the title, the
// navigation bar, the background picture, opens the customer display and reads the site.
//
// Hook called when [Display] Com is not "null": "OpenCustomerDisplay" with a QVariantMap
// {"port": int, "rate": int}. It answers a non-empty error text (QString) when opening raised
// an error: start-up then shows "打开端口失败！" and goes on. Any other answer (a port that
// simply fails to open included) shows nothing. Skipped when no folder registered it.
#include <QString>

#include <functional>

class TfrmMain;

namespace StartUp {

enum class Result {
    Connected,              // connected; the login is offered (Begin: at once)
    RegistrationFailed,     // the local data source could not be registered; stays up
    RelocateClientDatabase, // client database not reachable; stays up for N106
    Terminate,              // local or server database not reachable: the program ends
};

// The data source "DrugDB" is registered for the local file before it is opened. Tests
// replace the registration; an empty function restores the library's.
using Registrar = std::function<bool(const QString& databasePath, const QString& dataSource)>;
void SetDataSourceRegistrar(Registrar registrar);

// The local database file: DB/DrugDB.db in the working folder.
QString LocalDatabasePath();
// The file that the data source "DrugDBClient" names (its Database= key); empty when none.
QString ClientDatabasePath();

// Registers a data source through the set-up library (or the test's registrar).
bool RegisterDataSource(const QString& databasePath, const QString& dataSource);

// Reads the store identity of the connected database into the shell state and shows it: the
// title (with "_客户端" in client mode), the navigation bar; the login is offered at the
// timer's next tick. Start-up, and a switch to another client database, call it.
void LoadStoreIdentity(TfrmMain& w);

// Runs the start-up on the main window (once, when it is first shown).
Result Run(TfrmMain& w);
// The program's start-up when its window is first shown: Run, then the login offered as soon as
// the window has drawn, or the program ended when the database cannot be reached.
void Begin(TfrmMain& w);

// Releases the shared lock on the local database (at exit; start-up takes it again).
void ReleaseDatabaseLock();

} // namespace StartUp
