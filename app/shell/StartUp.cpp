/*
 * Starts the program on the main window. Run reads Settings, picks the engine and the database (a
 * local SQLite file, a client data source or a server), and registers the local data source before
 * a shared lock is taken on its file. It then connects through DM(), and only after that loads the
 * store identity and calls the display hook from the screen registry. Run sets shared shell state
 * (IsSQLServer, IsClientMode, CurLocation) before LoadStoreIdentity reads IsClientMode. Begin
 * turns Run's result into ending the program, offering the login, or neither.
 */
#include "StartUp.h"

#include <QCoreApplication>
#include <QTimer>

#include "AppLock.h"
#include "Common.h"
#include "Config.h"
#include "DataModule.h"
#include "FileUtil.h"
#include "MainWindow.h"
#include "Msg.h"
#include "ScreenRegistry.h"
#include "Settings.h"

#include "odbcsetup/Quillane.h"
#include "Notice.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QVariantMap>

#include <odbcinst.h>

namespace StartUp {
namespace {

Registrar& registrarStore()
{
    static Registrar r;
    return r;
}

bool registerDataSource(const QString& path, const QString& dsn)
{
    // An empty std::function tests false, so the set-up library's registration is used until a
    // test sets a registrar.
    if (const Registrar& r = registrarStore())
        return r(path, dsn);
    return Norvane_ConfigAccess(QFile::encodeName(path).constData(), dsn.toUtf8().constData());
}

AppLock& databaseLock()
{
    // A single lock for the process; a failed start-up and ReleaseDatabaseLock both release it.
    static AppLock lock;
    return lock;
}

} // namespace

void SetDataSourceRegistrar(Registrar registrar)
{
    registrarStore() = std::move(registrar);
}

QString LocalDatabasePath()
{
    return WorkPath(QStringLiteral("DB/DrugDB.db"));
}

QString ClientDatabasePath()
{
    // A user data source of the same name hides the system one, as for every ODBC program.
    SQLSetConfigMode(ODBC_BOTH_DSN);
    // The empty default leaves the buffer empty when the data source or its Database key is
    // missing, so the path returned is empty.
    char buf[4096] = {};
    SQLGetPrivateProfileString("DrugDBClient", "Database", "", buf, static_cast<int>(sizeof buf), "odbc.ini");
    return QFile::decodeName(buf).trimmed();
}

void ReleaseDatabaseLock()
{
    databaseLock().release();
}

bool RegisterDataSource(const QString& databasePath, const QString& dataSource)
{
    return registerDataSource(databasePath, dataSource);
}

void LoadStoreIdentity(TfrmMain& w)
{
    const Settings ini;
    // One statement for the four rows: each is a wait for the server before the login shows.
    const QString name = QString::fromLatin1(SettingRow::StoreName), address = QString::fromLatin1(SettingRow::Address),
                  tel = QString::fromLatin1(SettingRow::Tel), buttonBar = QString::fromLatin1(SettingRow::ButtonBar);
    const auto rows = SettingRow::readMany(DM().db(), {name, address, tel, buttonBar});
    if (!rows)
        Notice::failed();
    // On a failed read each value falls back to empty: no store name, address or phone, and the
    // navigation bar is hidden.
    const QHash<QString, QString> row = rows.value_or(QHash<QString, QString>());
    CurStoreName = row.value(name);
    // The store name goes on reports only when the settings ask for it.
    ReportStoreName = ini.showStoreName() ? CurStoreName : QString();
    CurStoreAddress = row.value(address);
    CurStoreTel = row.value(tel);

    // Only the exact text "1" shows the bar; any other value or an empty one hides it.
    w.setNavigationBarVisible(row.value(buttonBar) == QLatin1String("1"));

    MainTitle = QStringLiteral("Kelvaro_") + CurStoreName;
    if (IsClientMode)
        MainTitle += QStringLiteral("_客户端");
    w.setWindowTitle(MainTitle);

    LoginShown = false;
}

Result Run(TfrmMain& w)
{
    const Settings ini;
    if (ini.chainClient())
        w.LockMasterDataEditing();
    if (ini.modifyStockInfo())
        w.item(QStringLiteral("N19"))->setVisible(true);

    IsSQLServer = ini.sqlServer();
    // The SQL for today's date follows the chosen engine: server mode uses the PostgreSQL form.
    SqlToday = Dialect(IsSQLServer ? Engine::PostgreSQL : Engine::SQLite).today();
    // Cleared so that it stays empty when the display is off, because only that branch below reads
    // the site.
    CurLocation.clear();

    ConnectionParams params;
    bool local = false;
    if (IsSQLServer) {
        params.engine = Engine::PostgreSQL;
        params.host = ini.serverName();
        params.database = ini.databaseName();
        params.user = ini.userName();
        params.password = ini.password();
        IsClientMode = ini.isClient();
        w.setItemEnabled(QStringLiteral("N106"), false);
    } else {
        IsClientMode = ini.isClient();
        params.engine = Engine::SQLite;
        // N106 is enabled only for a SQLite client; local and server modes disable it.
        if (IsClientMode) {
            params.sqlitePath = ClientDatabasePath();
            w.setItemEnabled(QStringLiteral("N106"), true);
        } else {
            local = true;
            params.sqlitePath = LocalDatabasePath();
            // Registration comes before the lock and the connection, so a failure here returns
            // without either.
            if (!registerDataSource(params.sqlitePath, QStringLiteral("DrugDB"))) {
                Msg::error(QStringLiteral("数据库连接失败！"));
                return Result::RegistrationFailed;
            }
            w.setItemEnabled(QStringLiteral("N106"), false);
        }
    }

    // The maintenance program takes this lock exclusively while it replaces the file.
    bool connected = !local || databaseLock().acquire(params.sqlitePath, AppLock::Mode::Shared);
    // Half-made copies of the database a process left when it died (a restore, an automatic
    // copy) would otherwise stay in its folder for good.
    if (local && connected)
        FileUtil::RemoveStaleTemps(QFileInfo(params.sqlitePath).absolutePath());
    QString error;
    // Server and client connections take no lock; a failed lock skips the connect attempt.
    if (connected)
        connected = DM().connect(params, &error);
    if (!connected) {
        qWarning("database connection failed: %s", qPrintable(error));
        // Released on every failure, whether or not it was taken.
        databaseLock().release();
        // For example, a SQLite client whose file has moved keeps the window up for N106, while a
        // local or server failure ends the program.
        if (IsClientMode && !IsSQLServer) {
            Msg::error(QStringLiteral("请选择系统菜单中的数据库设置项来重新定位数据库文件！"));
            return Result::RelocateClientDatabase;
        }
        Msg::error(QStringLiteral("数据库连接失败！"));
        return Result::Terminate;
    }

    LoadStoreIdentity(w);

    // A missing or unreadable picture leaves the plain panel; the login is offered anyway.
    w.setBackground(QPixmap(WorkPath(QStringLiteral("Image.jpg"))));

    if (!ini.displayOff()) {
        ScreenRegistry& reg = ScreenRegistry::instance();
        if (reg.hasHook(QStringLiteral("OpenCustomerDisplay"))) {
            QVariantMap port;
            port.insert(QStringLiteral("port"), ini.displayPort());
            port.insert(QStringLiteral("rate"), ini.displayRate());
            const QVariant r = reg.callHook(QStringLiteral("OpenCustomerDisplay"), port);
            // Only a non-empty string answer warns; an invalid or non-string answer shows nothing.
            if (r.typeId() == QMetaType::QString && !r.toString().isEmpty())
                Msg::warning(QStringLiteral("打开端口失败！"));
        }
        CurLocation = ini.userLocation();
        // Only a site of exactly "Velmark" shows N31 and N32; any other site hides them.
        const bool velmark = CurLocation == QLatin1String("Velmark");
        w.item(QStringLiteral("N31"))->setVisible(velmark);
        w.item(QStringLiteral("N32"))->setVisible(velmark);
    }
    return Result::Connected;
}

void Begin(TfrmMain& w)
{
    const Result r = Run(w);
    // RegistrationFailed and RelocateClientDatabase leave the window up with no login. Connected
    // posts offerLogin on a zero-delay timer, so it runs from the event loop after the window has
    // been drawn.
    if (r == Result::Terminate)
        QCoreApplication::exit(1);
    else if (r == Result::Connected)
        QTimer::singleShot(0, &w, &TfrmMain::offerLogin);
}

} // namespace StartUp
