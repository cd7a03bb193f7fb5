// The shell: start-up in its three modes, the main window's menus and embedding, login,
// rights, logout with its automatic copy, and the password dialogs.
#include "AppLock.h"
#include "Common.h"
#include "Config.h"
#include "DataModule.h"
#include "FileUtil.h"
#include "Login.h"
#include "MainWindow.h"
#include "MenuTable.h"
#include "Msg.h"
#include "Operators.h"
#include "Password.h"
#include "ScreenRegistry.h"
#include "StartUp.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include <odbcinst.h>

using namespace TestSupport;

namespace {

// A stand-in for another folder's screen: counts its show and close handling, has 3 pages.
class DummyScreen : public QWidget {
public:
    // Builds three pages so a test can move off page 0 and then see showEvent put it back.
    explicit DummyScreen(const QString& name)
    {
        setObjectName(name);
        auto* lay = new QVBoxLayout(this);
        tabs = new QTabWidget(this);
        for (int i = 0; i < 3; ++i)
            tabs->addTab(new QWidget, QStringLiteral("页%1").arg(i));
        lay->addWidget(tabs);
    }
    // Holds pages 0 to 2. Tests read the current index to tell a re-initialised screen from a page
    // chosen by a menu item.
    QTabWidget* tabs;
    // Counts show events. embeddingReinitialises resets this counter and closes before counting.
    int shows = 0;
    int closes = 0;

protected:
    void showEvent(QShowEvent*) override
    {
        ++shows;
        tabs->setCurrentIndex(0); // re-initialises, as the screens do
    }
    // Only counts the close. The event is left accepted, so the widget really closes.
    void closeEvent(QCloseEvent*) override { ++closes; }
};

// Created for menu items whose action is Menu::Act::Dialog. It carries only its object name.
class DummyDialog : public QDialog {
public:
    explicit DummyDialog(const QString& name) { setObjectName(name); }
};

// Holds one live widget per registered screen name, shared by the factories set up in
// initTestCase. QPointer turns null once the widget is deleted, so the factory then makes a new
// one.
std::map<QString, QPointer<QWidget>>& instances()
{
    static std::map<QString, QPointer<QWidget>> m;
    return m;
}

DummyScreen* dummy(const QString& name)
{
    // Returns null for a dialog entry or for a screen not made yet. Note that operator[] adds an
    // empty entry for a name it has not seen.
    return dynamic_cast<DummyScreen*>(instances()[name].data());
}

// Hook calls seen by the test: name and argument.
QList<QPair<QString, QVariant>>& hookCalls()
{
    // Filled by the hooks set in initTestCase, and cleared by init before each test.
    static QList<QPair<QString, QVariant>> calls;
    return calls;
}
// The value the OpenCustomerDisplay hook returns. A test sets true, false or an error text to
// steer start-up, and init puts it back to true.
QVariant g_displayResult = true;

// Returns the arguments of every call to one hook in call order, so the list's size is the number
// of calls.
QList<QVariant> hookArgs(const QString& name)
{
    QList<QVariant> out;
    for (const auto& c : hookCalls())
        if (c.first == name)
            out << c.second;
    return out;
}

// The screen whose folder has not registered it: its items stay disabled.
const QString UnregisteredScreen = QStringLiteral("TfrmBaseInfo");

// Creates missing parent folders before writing, as needed for paths such as help/index.html.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// A null array leaves Drug.ini absent. A non-null empty array would instead write an empty file.
void writeIni(const QByteArray& content)
{
    QFile::remove(WorkPath(QStringLiteral("Drug.ini")));
    if (!content.isNull())
        writeFile(WorkPath(QStringLiteral("Drug.ini")), content);
}

// init points ODBCSYSINI here so that system sources are read from the temporary folder.
QString odbcSysDir()
{
    return tempDir() + QStringLiteral("/odbcsys");
}

QString odbcUserFile()
{
    // init points ODBCINI at this file, which holds the user sources.
    return tempDir() + QStringLiteral("/odbcuser/odbc.ini");
}

// Points the data source "DrugDBClient" of one mode (system or user) at a file, or removes it
// (null path). Written through the installer, which also drops its cache of read values.
void writeClientSource(UWORD mode, const QString& path)
{
    // Creates the chosen odbc.ini empty when it does not exist yet, before the installer calls
    // write to it.
    QFile f(mode == ODBC_SYSTEM_DSN ? odbcSysDir() + QStringLiteral("/odbc.ini") : odbcUserFile());
    if (!f.exists()) {
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
    }
    // The config mode selects which file the following calls use. A null key and value remove the
    // whole DrugDBClient section, so an earlier Database entry never survives. The mode is set
    // back to both afterwards so later reads see user and system sources.
    SQLSetConfigMode(mode);
    SQLWritePrivateProfileString("DrugDBClient", nullptr, nullptr, "odbc.ini");
    if (!path.isNull())
        QVERIFY(SQLWritePrivateProfileString("DrugDBClient", "Database", QFile::encodeName(path).constData(), "odbc.ini"));
    SQLSetConfigMode(ODBC_BOTH_DSN);
}

// A fresh SQLite database at the local database path.
void makeLocalDatabase()
{
    // Disconnects the data module and releases the database lock first so the file can be
    // replaced. The old file is then removed, because QFile::copy does not overwrite.
    DM().disconnect();
    StartUp::ReleaseDatabaseLock();
    const ConnectionParams p = freshDatabase(Engine::SQLite);
    QDir().mkpath(WorkPath(QStringLiteral("DB")));
    QFile::remove(StartUp::LocalDatabasePath());
    QVERIFY(QFile::copy(p.sqlitePath, StartUp::LocalDatabasePath()));
}

// Reuses one prepared statement for both VersionInfo rows by binding new values. It only updates
// rows, so a database without the StoreName or ButtonBar row gets nothing written and still
// returns true.
bool setStore(const QSqlDatabase& db, const QString& name, const QString& buttonBar)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE VersionInfo SET Content=:c WHERE Name=:n"));
    q.bindValue(QStringLiteral(":c"), name);
    q.bindValue(QStringLiteral(":n"), QStringLiteral("StoreName"));
    if (!q.exec())
        return false;
    q.bindValue(QStringLiteral(":c"), buttonBar);
    q.bindValue(QStringLiteral(":n"), QStringLiteral("ButtonBar"));
    return q.exec();
}

// Sets the store name and bar switch in a database file, outside the data module.
void setStoreInFile(const QString& path, const QString& name, const QString& buttonBar)
{
    {
        // Uses its own connection name so the data module's connection is untouched. The inner
        // block ends db before removeDatabase.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("store_setup"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(setStore(db, name, buttonBar));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("store_setup"));
}

// Describes one seeded operator. active is written to IsActive as text, owner to OperLevel, and
// rights lists the numbers n whose column An is set.
struct Oper {
    const char* id;
    const char* name;
    const char* pwd;
    const char* active;
    bool owner;
    QList<int> rights;
};

// Operators of the login tests. Hashes are made once per run.
const QList<Oper>& operators()
{
    // The rows cover an owner with all sixteen rights, an ordinary operator with four, an inactive
    // operator, an empty password and a password ending in a blank, which the login rows rely on.
    static const QList<Oper> ops = {
        {"001", "张店主", "own1", "是", true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"002", "李四", "pw2", "是", false, {1, 3, 7, 13}},
        {"003", "王五", "pw3", "否", false, {1}},
        {"004", "赵六", "", "是", false, {1}},
        {"005", "钱七", "pw5 ", "是", false, {1}},
    };
    return ops;
}

QString hashOf(const QString& pwd)
{
    // Caches HashPassword results by plain text. Seeding in every test then hashes each distinct
    // password once per run.
    static std::map<QString, QString> cache;
    auto it = cache.find(pwd);
    if (it == cache.end())
        it = cache.emplace(pwd, HashPassword(pwd)).first;
    return it->second;
}

// Builds one insert with columns A1 to A16 in a loop, and turns each operator's rights list into
// sixteen booleans. The function stops and returns false at the first failing prepare or exec.
bool seedOperators()
{
    QSqlQuery q(DM().db());
    QString cols = QStringLiteral("Oper_ID, OperName, OperPwd, IsActive, OperLevel");
    QString vals = QStringLiteral(":id, :name, :pwd, :active, :level");
    for (int i = 1; i <= 16; ++i) {
        cols += QStringLiteral(", A%1").arg(i);
        vals += QStringLiteral(", :a%1").arg(i);
    }
    if (!q.prepare(QStringLiteral("INSERT INTO OperInfo (%1) VALUES (%2)").arg(cols, vals)))
        return false;
    for (const Oper& o : operators()) {
        q.bindValue(QStringLiteral(":id"), QString::fromUtf8(o.id));
        q.bindValue(QStringLiteral(":name"), QString::fromUtf8(o.name));
        q.bindValue(QStringLiteral(":pwd"), hashOf(QString::fromUtf8(o.pwd)));
        q.bindValue(QStringLiteral(":active"), QString::fromUtf8(o.active));
        Bind(q, QStringLiteral(":level"), o.owner);
        for (int i = 1; i <= 16; ++i)
            Bind(q, QStringLiteral(":a%1").arg(i), o.rights.contains(i));
        if (!q.exec())
            return false;
    }
    return true;
}

bool addSaleLine(const QString& operId)
{
    QSqlQuery q(DM().db());
    // Adds one SaleTemp line for drug 1. The login, logout and exit tests treat such lines as open
    // sale lines of that operator.
    q.prepare(QStringLiteral("INSERT INTO SaleTemp (Drug_ID, Oper_ID, SaleAmount) VALUES (1, :o, 1)"));
    q.bindValue(QStringLiteral(":o"), operId);
    return q.exec();
}

int saleLines(const QString& operId)
{
    QSqlQuery q(DM().db());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM SaleTemp WHERE Oper_ID=:o"));
    q.bindValue(QStringLiteral(":o"), operId);
    // Returns -1 for a failed query so a failure is not mistaken for a count of zero.
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// Logs in through the dialog's "确定"; true when the dialog accepted.
bool doLogin(const QString& number, const QString& password)
{
    TfrmLogin* d = frmLogin();
    // The result is reset first so an acceptance left from an earlier login is not read as this
    // one's.
    d->setResult(QDialog::Rejected);
    d->Edt_OperID->setText(number);
    d->Edt_Pwd->setText(password);
    d->BitBtn1Click();
    return d->result() == QDialog::Accepted;
}

} // namespace

class TestShell : public QObject {
    Q_OBJECT

    std::unique_ptr<Msg::Recorder> rec;
    // Built fresh in init and destroyed in cleanup, so each test starts from a new main window.
    std::unique_ptr<TfrmMain> w;

public Q_SLOTS:
    // Installed as the handler for file URLs in initTestCase. Opening help then records the URL
    // instead of starting a viewer.
    void openUrl(const QUrl& url) { m_opened << url; }

private:
    QList<QUrl> m_opened;

    // Runs start-up against this test's window and returns how it ended.
    StartUp::Result runStartUp() { return StartUp::Run(*w); }

private Q_SLOTS:
    void initTestCase()
    {
        tempDir();
        // Keeps the application running when exitPath hides the main window.
        QApplication::setQuitOnLastWindowClosed(false);
        QDir().mkpath(odbcSysDir());
        QDir().mkpath(QFileInfo(odbcUserFile()).absolutePath());
        // Sends the ODBC installer to the temporary files, so writeClientSource and source
        // registration never touch the machine's own sources.
        qputenv("ODBCSYSINI", odbcSysDir().toUtf8());
        qputenv("ODBCINI", odbcUserFile().toUtf8());

        ScreenRegistry& reg = ScreenRegistry::instance();
        for (const Menu::Item& m : Menu::items()) {
            const QString name = QString::fromLatin1(m.screen);
            // Skips items without a screen, the one screen meant to stay unregistered, and names
            // already in the registry, which keep their existing entry.
            if (!m.screen || name == UnregisteredScreen || reg.has(name))
                continue;
            const bool dialog = m.act == Menu::Act::Dialog;
            // The factory returns the live widget while it exists. Opening the same screen
            // repeatedly therefore reaches the same widget and its counters.
            reg.add({name, [name, dialog]() -> QWidget* {
                         QPointer<QWidget>& p = instances()[name];
                         if (!p)
                             p = dialog ? static_cast<QWidget*>(new DummyDialog(name)) : new DummyScreen(name);
                         return p;
                     },
                     QString(), {}});
        }
        // These hooks only record their argument and return an invalid QVariant.
        for (const char* hook : {"LockMasterDataEditing", "ShowAlarm", "SaleCtrlKey", "SaleStaMaskProfit",
                                 "SaleStaDatePickers", "StorageCheckUnqualified", "ClearExhaustedStock"}) {
            const QString h = QString::fromLatin1(hook);
            reg.setHook(h, [h](const QVariant& arg) {
                hookCalls() << qMakePair(h, arg);
                return QVariant();
            });
        }
        // Records its argument and returns g_displayResult, so a test decides whether the display
        // opens, is not opened or reports an error text.
        reg.setHook(QStringLiteral("OpenCustomerDisplay"), [](const QVariant& arg) {
            hookCalls() << qMakePair(QStringLiteral("OpenCustomerDisplay"), arg);
            return g_displayResult;
        });
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    }

    void init()
    {
        // A new message recorder per test collects every message shown, for comparison through
        // texts() and records.
        rec = std::make_unique<Msg::Recorder>();
        hookCalls().clear();
        g_displayResult = true;
        CurrentOperator.clear();
        IsSQLServer = false;
        IsClientMode = false;
        BarcodeInputMode = false;
        MainTitle = QStringLiteral("Kelvaro_");
        // Start-up and login change these globals, so each is reset here. No Drug.ini is left, and
        // the default registrar succeeds without touching ODBC.
        writeIni(QByteArray());
        StartUp::SetDataSourceRegistrar([](const QString&, const QString&) { return true; });
        w = std::make_unique<TfrmMain>();
        // Set after the window is built, so the window's timer offers no login unless a test
        // clears this flag.
        LoginShown = true;
    }

    void cleanup()
    {
        LoginShown = true;
        // Clears the operator and destroys the window. Releasing the lock lets the next
        // makeLocalDatabase replace the database file.
        ClearCurrentOperator();
        w.reset();
        rec.reset();
        StartUp::SetDataSourceRegistrar(nullptr);
        StartUp::ReleaseDatabaseLock();
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // ---- Start-up ----------------------------------------------------------

    // No Drug.ini at all: local mode on DB/DrugDB.db with every default.
    void startUpWithoutIni()
    {
        makeLocalDatabase();
        // Stores a name and ButtonBar "1" in the file before start-up reads it, and copies a
        // picture from the source tree into the working folder.
        setStoreInFile(StartUp::LocalDatabasePath(), QStringLiteral("康宁大药房"), QStringLiteral("1"));
        QFile::copy(qEnvironmentVariable("KELVARO_SOURCE_DIR") + QStringLiteral("/data/Image.jpg"), WorkPath(QStringLiteral("Image.jpg")));
        // What a copy of the database killed half-way left beside it goes at the start.
        const QStringList leftovers{WorkPath(QStringLiteral("DB/.AutoSaveDB.db.Q7x2Lm.tmp")), WorkPath(QStringLiteral("DB/.AutoSaveDB.db.Q7x2Lm.tmp-journal"))};
        for (const QString& f : leftovers) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, 'x')) == 4096);
        }
        QStringList registered;
        // Records the path and data source name it is asked to register, so the test can check
        // that the local file is registered as DrugDB.
        StartUp::SetDataSourceRegistrar([&](const QString& path, const QString& dsn) {
            registered << path << dsn;
            return true;
        });

        QCOMPARE(runStartUp(), StartUp::Result::Connected);
        QVERIFY(rec->records.empty());
        for (const QString& f : leftovers)
            QVERIFY2(!QFile::exists(f), qPrintable(f));
        QCOMPARE(registered, (QStringList{StartUp::LocalDatabasePath(), QStringLiteral("DrugDB")}));
        QCOMPARE(DM().params().sqlitePath, StartUp::LocalDatabasePath());
        QVERIFY(!IsSQLServer);
        QVERIFY(!IsClientMode);
        // SqlToday follows the engine in use, here SQLite.
        QCOMPARE(SqlToday, Dialect(Engine::SQLite).today());
        QCOMPARE(MainTitle, QStringLiteral("Kelvaro_康宁大药房"));
        QCOMPARE(w->windowTitle(), MainTitle);
        QCOMPARE(CurStoreName, QStringLiteral("康宁大药房"));
        QCOMPARE(ReportStoreName, QString());
        QVERIFY(w->navigationBarVisible());
        // N105 is checked to match the stored ButtonBar "1". N19 stays hidden without the [Config]
        // switches, and N106 is disabled in local mode.
        QVERIFY(w->item(QStringLiteral("N105"))->isChecked());
        QVERIFY(!w->item(QStringLiteral("N19"))->isVisible());
        QVERIFY(!w->itemEnabled(QStringLiteral("N106")));
        // LockMasterDataEditing is not called without the [Config] switches; startUpSwitches
        // expects exactly one call with them.
        QVERIFY(hookArgs(QStringLiteral("LockMasterDataEditing")).isEmpty());
        QVERIFY(w->clientPanel()->hasPicture());
        QVERIFY(!LoginShown);
        // The display's opening is asked for port 0 (no port: none, as the settings dialog reads
        // it) at 2400 baud; the site is empty, so both items hide.
        const QList<QVariant> display = hookArgs(QStringLiteral("OpenCustomerDisplay"));
        QCOMPARE(display.size(), 1);
        QCOMPARE(display[0].toMap().value(QStringLiteral("port")).toInt(), 0);
        QCOMPARE(display[0].toMap().value(QStringLiteral("rate")).toInt(), 2400);
        QCOMPARE(CurLocation, QString());
        QVERIFY(!w->item(QStringLiteral("N31"))->isVisible());
        QVERIFY(!w->item(QStringLiteral("N32"))->isVisible());
        // The maintenance program cannot take the database while it is open.
        AppLock other;
        // While start-up holds the database lock, a second exclusive AppLock on the same file
        // fails. After ReleaseDatabaseLock, the same request succeeds.
        QVERIFY(!other.acquire(StartUp::LocalDatabasePath(), AppLock::Mode::Exclusive));
        StartUp::ReleaseDatabaseLock();
        QVERIFY(other.acquire(StartUp::LocalDatabasePath(), AppLock::Mode::Exclusive));
    }

    void startUpSwitches_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("buttonBar");
        QTest::addColumn<bool>("displayOpens");
        QTest::addColumn<QVariant>("displayResult");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("qualityItems");
        QTest::addColumn<QStringList>("messages");
        // All rows share these three [Config] switches. That is why startUpSwitches always expects
        // the lock hook once, N19 visible and ReportStoreName set.
        const QByteArray switches = "[Config]\nChainClient=1\nModifyStockInfo=1\nshowStoreName=1\n";
        // Port and rate come from [Display], and the location from [UserLocation]. With this site,
        // the quality items N31 and N32 stay visible.
        QTest::newRow("Velmark site, port 3 at 9600")
            << (switches + "[Display]\nCom=3\nRate=9600\n[UserLocation]\nLocation=Velmark\n") << QStringLiteral("1")
            << true << QVariant(true) << 3 << 9600 << QStringLiteral("Velmark") << true << QStringList();
        // With no [Display] section, the display is still opened, on port 0 at 2400. Another site
        // name hides the two quality items.
        QTest::newRow("other site hides the two quality items")
            << (switches + "[UserLocation]\nLocation=Talvick\n") << QStringLiteral("0")
            << true << QVariant(true) << 0 << 2400 << QStringLiteral("Talvick") << false << QStringList();
        // With a lower-case [display] section and com=null, the display hook is not called and the
        // location is not read. The items then stay visible.
        QTest::newRow("no display: site not read, items stay")
            << (switches + "[display]\ncom=null\n[UserLocation]\nLocation=Talvick\n") << QString()
            << false << QVariant(true) << 0 << 0 << QString() << true << QStringList();
        // A text returned by the display hook becomes one warning and start-up continues. Com=2
        // without Rate gives 2400, and no location leaves the items hidden.
        QTest::newRow("display raises an error: start-up goes on")
            << (switches + "[Display]\nCom=2\n") << QStringLiteral("1")
            << true << QVariant(QStringLiteral("cannot open /dev/ttyS1")) << 2 << 2400 << QString() << false << QStringList{QStringLiteral("打开端口失败！")};
        // When the hook returns false, no message appears. This is different from the error-text
        // row above.
        QTest::newRow("display simply not opened: no message")
            << (switches + "[Display]\nCom=0\n") << QStringLiteral("1")
            << true << QVariant(false) << 0 << 2400 << QString() << false << QStringList();
    }

    void startUpSwitches()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, buttonBar);
        QFETCH(bool, displayOpens);
        QFETCH(QVariant, displayResult);
        QFETCH(int, port);
        QFETCH(int, rate);
        QFETCH(QString, location);
        QFETCH(bool, qualityItems);
        QFETCH(QStringList, messages);
        makeLocalDatabase();
        setStoreInFile(StartUp::LocalDatabasePath(), QStringLiteral("百草堂"), buttonBar);
        writeIni(ini);
        g_displayResult = displayResult;

        QCOMPARE(runStartUp(), StartUp::Result::Connected);
        QCOMPARE(rec->texts(), messages);
        QCOMPARE(hookArgs(QStringLiteral("LockMasterDataEditing")).size(), 1);
        QVERIFY(w->item(QStringLiteral("N19"))->isVisible());
        QCOMPARE(ReportStoreName, QStringLiteral("百草堂"));
        // The bar's visibility and N105's check follow the stored ButtonBar. Only "1" turns them
        // on, so the empty value of the no-display row means off.
        QCOMPARE(w->navigationBarVisible(), buttonBar == QLatin1String("1"));
        QCOMPARE(w->item(QStringLiteral("N105"))->isChecked(), buttonBar == QLatin1String("1"));
        const QList<QVariant> display = hookArgs(QStringLiteral("OpenCustomerDisplay"));
        QCOMPARE(display.size(), displayOpens ? 1 : 0);
        if (displayOpens) {
            QCOMPARE(display[0].toMap().value(QStringLiteral("port")).toInt(), port);
            QCOMPARE(display[0].toMap().value(QStringLiteral("rate")).toInt(), rate);
        }
        QCOMPARE(CurLocation, location);
        QCOMPARE(w->item(QStringLiteral("N31"))->isVisible(), qualityItems);
        QCOMPARE(w->item(QStringLiteral("N32"))->isVisible(), qualityItems);
        QVERIFY(!LoginShown);
        // A display failure is reported as a warning, not as an error.
        if (!messages.isEmpty())
            QVERIFY(rec->records.front().kind == Msg::Kind::Warning);
    }

    // A missing or broken background picture never stops the login from being offered.
    void startUpPicture_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("broken") << QByteArray("not a picture at all");
    }
    void startUpPicture()
    {
        QFETCH(QByteArray, picture);
        makeLocalDatabase();
        // The picture is removed first. A null array then keeps it absent, and a non-null one
        // writes bytes that are not an image.
        QFile::remove(WorkPath(QStringLiteral("Image.jpg")));
        if (!picture.isNull())
            writeFile(WorkPath(QStringLiteral("Image.jpg")), picture);
        QCOMPARE(runStartUp(), StartUp::Result::Connected);
        QVERIFY(rec->records.empty());
        // In both cases the panel has no picture and no message is shown, yet the login is still
        // offered.
        QVERIFY(!w->clientPanel()->hasPicture());
        QVERIFY(!LoginShown);
    }

    void startUpFailures_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("registers");
        QTest::addColumn<bool>("localFile");
        QTest::addColumn<bool>("maintenanceHolds");
        QTest::addColumn<QString>("clientPath");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        // Columns: registers is the registrar's answer, localFile says whether the local database
        // exists, and maintenanceHolds makes another AppLock hold that file exclusively.
        // clientPath is the Database of the system DrugDBClient source, and a null value removes
        // that source.
        const QString failed = QStringLiteral("数据库连接失败！");
        const QString relocate = QStringLiteral("请选择系统菜单中的数据库设置项来重新定位数据库文件！");
        const QByteArray client = "[Client]\nIsClient=1\n";
        // A server setting whose address the rows expect start-up to fail to connect to.
        const QByteArray server = "[SQLServer]\nSQLServer=1\nServerName=127.0.0.1:1\nDatabaseName=DrugDB\nUserName=sa\nPassword=x\n";
        QTest::newRow("local registration fails: stays up")
            << QByteArray() << false << true << false << QString()
            << int(StartUp::Result::RegistrationFailed) << failed;
        QTest::newRow("local file missing: ends")
            << QByteArray() << true << false << false << QString() << int(StartUp::Result::Terminate) << failed;
        QTest::newRow("local file held by the maintenance program: ends")
            << QByteArray() << true << true << true << QString() << int(StartUp::Result::Terminate) << failed;
        QTest::newRow("client source names a missing file: relocate")
            << client << true << true << false << QStringLiteral("/nonexistent/x.db")
            << int(StartUp::Result::RelocateClientDatabase) << relocate;
        QTest::newRow("client source missing: relocate")
            << client << true << true << false << QString()
            << int(StartUp::Result::RelocateClientDatabase) << relocate;
        QTest::newRow("server unreachable: ends")
            << server << true << true << false << QString() << int(StartUp::Result::Terminate) << failed;
        QTest::newRow("server client unreachable: ends, nothing to relocate")
            << (server + client) << true << true << false << QString() << int(StartUp::Result::Terminate) << failed;
    }

    void startUpFailures()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, registers);
        QFETCH(bool, localFile);
        QFETCH(bool, maintenanceHolds);
        QFETCH(QString, clientPath);
        QFETCH(int, result);
        QFETCH(QString, message);
        makeLocalDatabase();
        if (!localFile)
            QFile::remove(StartUp::LocalDatabasePath());
        // Declared at test scope so its exclusive lock lasts through start-up whenever
        // maintenanceHolds is set.
        AppLock maintenance;
        if (maintenanceHolds)
            QVERIFY(maintenance.acquire(StartUp::LocalDatabasePath(), AppLock::Mode::Exclusive));
        writeIni(ini);
        // The user source is always removed so only the system source can be read. startUpClient
        // shows that a user source would take precedence over it.
        writeClientSource(ODBC_USER_DSN, QString());
        writeClientSource(ODBC_SYSTEM_DSN, clientPath);
        // The registrar's answer comes from the row. A false answer in local mode gives
        // RegistrationFailed with the connection message.
        StartUp::SetDataSourceRegistrar([registers](const QString&, const QString&) { return registers; });

        QCOMPARE(int(runStartUp()), result);
        QCOMPARE(rec->texts(), QStringList{message});
        QCOMPARE(rec->records.front().caption, QStringLiteral("错误"));
        QVERIFY(rec->records.front().kind == Msg::Kind::Error);
        QVERIFY(!DM().connected());
        QVERIFY(LoginShown); // the login is not offered
        QVERIFY(hookArgs(QStringLiteral("OpenCustomerDisplay")).isEmpty());
        // N106 is left enabled when the message asks for the database file to be relocated.
        if (result == int(StartUp::Result::RelocateClientDatabase))
            QVERIFY(w->itemEnabled(QStringLiteral("N106")));
        // QSQLITE would have created an empty file for a missing one.
        QCOMPARE(QFile::exists(StartUp::LocalDatabasePath()), localFile);
        QVERIFY(!QFile::exists(QStringLiteral("/nonexistent/x.db")));
    }

    // Client mode opens the file of "DrugDBClient"; a user source hides the system one.
    void startUpClient()
    {
        // Uses two separate fresh files, and only the user one gets a store name. The window title
        // then shows which file was opened.
        const ConnectionParams sys = freshDatabase(Engine::SQLite);
        const ConnectionParams user = freshDatabase(Engine::SQLite);
        setStoreInFile(user.sqlitePath, QStringLiteral("分店"), QStringLiteral("1"));
        writeClientSource(ODBC_SYSTEM_DSN, sys.sqlitePath);
        writeClientSource(ODBC_USER_DSN, user.sqlitePath);
        writeIni("[Client]\nIsClient=1\n");
        bool registered = false;
        // Client mode must not register a data source, so the flag stays false.
        StartUp::SetDataSourceRegistrar([&](const QString&, const QString&) { return registered = true; });

        QCOMPARE(runStartUp(), StartUp::Result::Connected);
        QVERIFY(rec->records.empty());
        QVERIFY(!registered);
        QVERIFY(IsClientMode);
        QCOMPARE(DM().params().sqlitePath, user.sqlitePath);
        // The title is MainTitle, then the store name from the user file, then the client suffix.
        QCOMPARE(w->windowTitle(), QStringLiteral("Kelvaro_分店_客户端"));
        QVERIFY(w->itemEnabled(QStringLiteral("N106")));
        // No automatic copy of someone else's database.
        QVERIFY(doLogin(QStringLiteral("administrator"), QStringLiteral("qofrav")));
        // Any earlier copy is removed first, so the check below sees only this logout. In client
        // mode, a logout after a change writes no copy.
        QFile::remove(WorkPath(QStringLiteral("DB/AutoSaveDB.db")));
        QVERIFY(addOperator(QStringLiteral("yjj"), QStringLiteral("x")));
        QVERIFY(Logout());
        QVERIFY(!QFile::exists(WorkPath(QStringLiteral("DB/AutoSaveDB.db"))));
    }

    // Server mode on PostgreSQL, as a client of the server: title, N106 and staff management.
    void startUpServer()
    {
        if (!engines().contains(Engine::PostgreSQL))
            QSKIP("KELVARO_TEST_PGURL not set");
        // Takes host, database, user and password of the PostgreSQL test server for the
        // [SQLServer] section, and adds the client switch.
        const ConnectionParams p = freshDatabase(Engine::PostgreSQL);
        writeIni("[SQLServer]\nSQLServer=1\nServerName=" + p.host.toUtf8() + "\nDatabaseName=" + p.database.toUtf8()
                 + "\nUserName=" + p.user.toUtf8() + "\nPassword=" + p.password.toUtf8() + "\n[Client]\nIsClient=1\n");
        bool registered = false;
        StartUp::SetDataSourceRegistrar([&](const QString&, const QString&) { return registered = true; });

        QCOMPARE(runStartUp(), StartUp::Result::Connected);
        QVERIFY(rec->records.empty());
        QVERIFY(!registered);
        QVERIFY(IsSQLServer);
        QCOMPARE(SqlToday, Dialect(Engine::PostgreSQL).today());
        QVERIFY(DM().dialect().isPostgres());
        // A fresh database has no store name, so the title holds nothing between the two
        // underscores.
        QCOMPARE(w->windowTitle(), QStringLiteral("Kelvaro__客户端"));
        QVERIFY(!w->itemEnabled(QStringLiteral("N106")));
        QVERIFY(doLogin(QStringLiteral("administrator"), QStringLiteral("qofrav")));
        // In server mode N403 is disabled even for the built-in administrator, while N404 stays
        // enabled.
        QVERIFY(!w->itemEnabled(QStringLiteral("N403")));
        w->item(QStringLiteral("N620"))->trigger(); // tests N403: nothing opens
        QVERIFY(!w->visibleScreen(QStringLiteral("TfrmOperManage")));
        QVERIFY(w->itemEnabled(QStringLiteral("N404")));
    }

    // The real set-up library registers "DrugDB" for the local file, and start-up opens it.
    void startUpRegistersLocalSource()
    {
        // Leaves an empty system odbc.ini and no user file, and resets the registrar to nullptr,
        // so registration goes through the ODBC installer into the temporary files.
        makeLocalDatabase();
        QFile::remove(odbcUserFile());
        writeFile(odbcSysDir() + QStringLiteral("/odbc.ini"), QByteArray());
        StartUp::SetDataSourceRegistrar(nullptr);
        QCOMPARE(runStartUp(), StartUp::Result::Connected);
        QVERIFY2(rec->records.empty(), qPrintable(rec->texts().join(QLatin1Char('|'))));
        QByteArray all;
        // Both files are read because the installer may write the source to either one.
        for (const QString& f : {odbcSysDir() + QStringLiteral("/odbc.ini"), odbcUserFile()}) {
            QFile file(f);
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        QVERIFY2(all.contains("[DrugDB]"), all.constData());
        QVERIFY2(all.contains(StartUp::LocalDatabasePath().toUtf8()), all.constData());
    }

    // ---- Login, rights, logout ---------------------------------------------

    void login_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("dropInspectorRow");
        QTest::addColumn<QString>("status"); // empty: refused
        // Builds one set of rows per configured engine. Each row name starts with the engine name,
        // so a failure shows where it happened.
        for (Engine e : engines()) {
            const QString n = engineName(e) + QLatin1Char(' ');
            auto row = [&](const char* name, const char* number, const char* pwd, bool drop, const char* status) {
                QTest::newRow(qPrintable(n + QLatin1String(name)))
                    << int(e) << QString::fromUtf8(number) << QString::fromUtf8(pwd) << drop << QString::fromUtf8(status);
            };
            row("owner", "001", "own1", false, "系统管理员:张店主");
            row("ordinary operator", "002", "pw2", false, "普通操作员:李四");
            row("inactive operator", "003", "pw3", false, "");
            row("wrong password", "002", "pw3", false, "");
            row("empty password, stored non-empty", "002", "", false, "");
            row("empty password, stored empty", "004", "", false, "普通操作员:赵六");
            // The stored password keeps its trailing blank and login compares it as typed. The
            // next row, without the blank, is refused.
            row("trailing blank as stored", "005", "pw5 ", false, "普通操作员:钱七");
            row("trailing blank missing", "005", "pw5", false, "");
            row("unknown number", "999", "pw2", false, "");
            // Quotes in the number and password must simply fail to match; they must not widen the
            // query.
            row("number with quote", "002' or '1'='1", "x' or '1'='1", false, "");
            // administrator and yjj are built-in accounts and show the same status. The number is
            // matched with its case, so "Administrator" is refused.
            row("administrator", "administrator", "qofrav", false, "系统管理员:管理员");
            row("administrator, wrong password", "administrator", "qofrav ", false, "");
            row("administrator in other case", "Administrator", "qofrav", false, "");
            row("inspector", "yjj", "qofrav", false, "系统管理员:管理员");
            row("inspector, empty password", "yjj", "", false, "");
            // Without its VersionInfo row, yjj cannot log in even with an empty password.
            row("inspector without its row", "yjj", "", true, "");
        }
    }

    void login()
    {
        QFETCH(int, engine);
        QFETCH(QString, number);
        QFETCH(QString, password);
        QFETCH(bool, dropInspectorRow);
        QFETCH(QString, status);
        // Each row gets a fresh database on its engine, seeded with the operators above.
        QVERIFY(connectFresh(static_cast<Engine>(engine)));
        QVERIFY(seedOperators());
        if (dropInspectorRow)
            QVERIFY(exec(QStringLiteral("DELETE FROM VersionInfo WHERE Name='Vostrel'")));
        // A visible N14 from an earlier built-in login is hidden by every attempt.
        w->item(QStringLiteral("N14"))->setVisible(true);

        const bool accepted = doLogin(number, password);
        // Both built-in accounts give this status, so it identifies a built-in login.
        const bool builtIn = status == QStringLiteral("系统管理员:管理员");
        if (status.isEmpty()) {
            QVERIFY(!accepted);
            QCOMPARE(rec->texts(), QStringList{QStringLiteral("用户名或密码错误！")});
            QVERIFY(CurrentOperator.Oper_ID.isEmpty());
            QVERIFY(w->itemEnabled(QStringLiteral("N101")));
            QVERIFY(!w->itemEnabled(QStringLiteral("N200")));
            QCOMPARE(w->statusPanelText(0), QString());
            QCOMPARE(frmLogin()->Edt_OperID->text(), number); // the dialog keeps the input
        } else {
            QVERIFY(accepted);
            QVERIFY(rec->records.empty());
            QCOMPARE(w->statusPanelText(0), status);
            // A built-in login is recorded under the operator number yjj, whichever built-in
            // number was typed.
            QCOMPARE(CurrentOperator.Oper_ID, builtIn ? QStringLiteral("yjj") : number);
            QVERIFY(CurrentOperator.OperPwd.isEmpty()); // no password is kept in memory
            QVERIFY(!w->itemEnabled(QStringLiteral("N101")));
            QVERIFY(w->itemEnabled(QStringLiteral("N102")));
        }
        // N14 is shown only after a built-in login. A refused attempt hides it as well.
        QCOMPARE(w->item(QStringLiteral("N14"))->isVisible(), builtIn);
    }

    // Menu items against the rights table, for an ordinary operator and for the owner.
    void rightsEnableMenus_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("password");
        QTest::newRow("ordinary operator with A1 A3 A7 A13") << QStringLiteral("002") << QStringLiteral("pw2");
        QTest::newRow("owner") << QStringLiteral("001") << QStringLiteral("own1");
    }
    // Builds the expected rule of each menu item from the menu table. It then compares the enabled
    // state of every listed item after login and again after logout.
    void rightsEnableMenus()
    {
        QFETCH(QString, number);
        QFETCH(QString, password);
        QVERIFY(connectFresh(Engine::SQLite));
        QVERIFY(seedOperators());
        // 0: any logged-in operator; -1: owner only; n: right An (or owner).
        std::map<QString, int> table;
        // Items whose access maps to no right number (rightNumber gives 0) are left out of the
        // table.
        for (const Menu::Item& i : Menu::items()) {
            if (i.access == Menu::Access::Operator)
                table[QString::fromLatin1(i.name)] = 0;
            else if (i.access == Menu::Access::Owner)
                table[QString::fromLatin1(i.name)] = -1;
            else if (const int n = Menu::rightNumber(i.access))
                table[QString::fromLatin1(i.name)] = n;
        }
        // A few rows as the rights list gives them, so a wrong row in the table shows here.
        QCOMPARE(table.at(QStringLiteral("N203")), 13);
        QCOMPARE(table.at(QStringLiteral("N616")), 6);
        QCOMPARE(table.at(QStringLiteral("N33")), -1);
        QCOMPARE(table.at(QStringLiteral("N_OperCabinet")), -1);
        QCOMPARE(table.at(QStringLiteral("N600")), 0);
        // 47 items carry a rule. A different count means the menu table gained or lost a rule.
        QCOMPARE(table.size(), size_t(47));
        QVERIFY(!w->itemEnabled(QStringLiteral("N600"))); // reports need a logged-in operator
        QVERIFY(doLogin(number, password));
        const Oper* o = nullptr;
        for (const Oper& op : operators())
            if (QString::fromUtf8(op.id) == number)
                o = &op;
        QVERIFY(o);
        for (const auto& [name, right] : table) {
            // Rule 0 means any operator, the owner gets everything, and otherwise right n is
            // needed. For operator 002 with rights 1, 3, 7 and 13, N203 (right 13) is on and N616
            // (right 6) is off.
            bool expected = right == 0 || o->owner || (right > 0 && o->rights.contains(right));
            if (name == QLatin1String("N402"))
                expected = false; // its screen is not registered
            if (name == QLatin1String("N19"))
                expected = false; // hidden (and so disabled) unless [Config] ModifyStockInfo is on
            QVERIFY2(w->itemEnabled(name) == expected, qPrintable(name));
        }
        // Once logged in, N101 is off. After logout N101 is back on, and every item in the table
        // is off.
        QVERIFY(!w->itemEnabled(QStringLiteral("N101")));
        QVERIFY(Logout());
        QVERIFY(w->itemEnabled(QStringLiteral("N101")));
        for (const auto& [name, right] : table)
            QVERIFY2(!w->itemEnabled(name), qPrintable(name));
        QCOMPARE(w->statusPanelText(0), QString());
        QVERIFY(CurrentOperator.Oper_ID.isEmpty());
    }

    // Login drops the operator's own leftover sale lines and opens the alarm window.
    void loginClearsOpenLines_data() { addEngineRows(); }
    void loginClearsOpenLines()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedOperators());
        // Alarm=1 makes a login by a table operator call ShowAlarm once.
        writeIni("[Config]\nAlarm=1\n");
        QVERIFY(addSaleLine(QStringLiteral("002")));
        QVERIFY(addSaleLine(QStringLiteral("001")));
        // Gives three operators one open line each, so the test can see whose lines a login
        // removes.
        QVERIFY(addSaleLine(QStringLiteral("yjj")));
        QVERIFY(doLogin(QStringLiteral("yjj"), QStringLiteral("qofrav")));
        QCOMPARE(saleLines(QStringLiteral("yjj")), 1); // built-in: nothing dropped, no alarm
        QVERIFY(hookArgs(QStringLiteral("ShowAlarm")).isEmpty());
        QCOMPARE(hookArgs(QStringLiteral("ClearExhaustedStock")).size(), 1); // every login clears stock rows
        QVERIFY(!Logout()); // the built-in account's own line blocks too
        QVERIFY(exec(QStringLiteral("DELETE FROM SaleTemp WHERE Oper_ID='yjj'")));
        QVERIFY(Logout());
        rec->clear();
        // Logging in as 002 removes only 002's line and leaves 001's. It also calls ShowAlarm and
        // makes the second ClearExhaustedStock call.
        QVERIFY(doLogin(QStringLiteral("002"), QStringLiteral("pw2")));
        QCOMPARE(saleLines(QStringLiteral("002")), 0);
        QCOMPARE(saleLines(QStringLiteral("001")), 1);
        QCOMPARE(hookArgs(QStringLiteral("ShowAlarm")).size(), 1);
        QCOMPARE(hookArgs(QStringLiteral("ClearExhaustedStock")).size(), 2);
        QVERIFY(rec->records.empty());
    }

    void logoutRefusedWithOwnOpenLine_data() { addEngineRows(); }
    void logoutRefusedWithOwnOpenLine()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedOperators());
        QVERIFY(doLogin(QStringLiteral("002"), QStringLiteral("pw2")));
        // Embeds the sale screen so the test can show that a refused logout leaves it shown and
        // the operator logged in.
        QVERIFY(w->EmbedScreen(QStringLiteral("TfrmSale"), QStringLiteral("_药品零售")));
        QVERIFY(addSaleLine(QStringLiteral("002")));
        QVERIFY(!Logout());
        // A refused logout shows exactly one error message.
        QCOMPARE(rec->texts(), QStringList{QStringLiteral("请先收费或退药！")});
        QVERIFY(rec->records.front().kind == Msg::Kind::Error);
        QCOMPARE(CurrentOperator.Oper_ID, QStringLiteral("002"));
        QVERIFY(!w->itemEnabled(QStringLiteral("N101")));
        QVERIFY(w->visibleScreen(QStringLiteral("TfrmSale")));
        // Another operator's line does not block.
        QVERIFY(exec(QStringLiteral("UPDATE SaleTemp SET Oper_ID='001'")));
        rec->clear();
        QVERIFY(Logout());
        QVERIFY(rec->records.empty());
        QVERIFY(!w->visibleScreen(QStringLiteral("TfrmSale")));
        QVERIFY(CurrentOperator.Oper_ID.isEmpty());
    }

    // Local mode: each logout of a table operator copies the database; built-in ones do not.
    void autoBackupAfterLogout()
    {
        // Start-up is needed to enter local mode, which is where logouts write DB/AutoSaveDB.db.
        // The old copy is removed first.
        makeLocalDatabase();
        QFile::remove(WorkPath(QStringLiteral("DB/AutoSaveDB.db")));
        QCOMPARE(runStartUp(), StartUp::Result::Connected);
        QVERIFY(seedOperators());
        // A built-in administrator's logout leaves no copy.
        QVERIFY(doLogin(QStringLiteral("administrator"), QStringLiteral("qofrav")));
        QVERIFY(Logout());
        QVERIFY(!QFile::exists(WorkPath(QStringLiteral("DB/AutoSaveDB.db"))));

        // A table operator's logout writes the copy.
        QVERIFY(doLogin(QStringLiteral("002"), QStringLiteral("pw2")));
        QVERIFY(Logout());
        const QString copy = WorkPath(QStringLiteral("DB/AutoSaveDB.db"));
        QVERIFY(QFile::exists(copy));
        QString err;
        // The copy must be a valid database and still hold the seeded operator, which is read
        // through its own connection.
        QVERIFY2(FileUtil::IsValidDatabase(copy, &err), qPrintable(err));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy_check"));
            db.setDatabaseName(copy);
            QVERIFY(db.open());
            QCOMPARE(scalar(db, QStringLiteral("SELECT OperName FROM OperInfo WHERE Oper_ID='002'")).toString(), QStringLiteral("李四"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("copy_check"));
        QVERIFY(rec->records.empty());
    }

    // ---- Main window -------------------------------------------------------

    void timerOffersLoginOnce()
    {
        int offered = 0;
        // Counts each login dialog the window runs modally and rejects it, so the dialog never
        // blocks the test.
        rec->modalHandler = [&](QDialog* d) {
            if (qobject_cast<TfrmLogin*>(d))
                ++offered;
            return int(QDialog::Rejected);
        };
        QTest::qWait(1300); // before start-up has finished, nothing is offered
        QCOMPARE(offered, 0);
        // While a message or a dialog is open the login waits; it comes once they are closed.
        QDialog open;
        // An application-modal dialog is shown to keep the login waiting.
        open.setWindowModality(Qt::ApplicationModal);
        open.show();
        // Clearing the flag lets the next tick offer the login. The offer still waits while the
        // modal dialog is shown.
        LoginShown = false;
        w->Timer1Timer();
        QCOMPARE(offered, 0);
        open.hide();
        // After the dialog closes, the offer must come within 2.5 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(offered, 1, 2500);
        // A further 2.2 seconds must bring no second offer, because the offer sets LoginShown.
        QTest::qWait(2200);
        QCOMPARE(offered, 1);
        QVERIFY(LoginShown);
        // Status panel 2 shows the input mode together with its key, F2.
        QVERIFY(w->statusPanelText(2).startsWith(QStringLiteral("普通输入(F2)  ")));
        // Start-up offers it at once, without waiting for a tick.
        LoginShown = false;
        // offerLogin offers the login at once, without a timer tick.
        w->offerLogin();
        QCOMPARE(offered, 2);
    }

    void keysReachTheirItems()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        QVERIFY(seedOperators());
        w->show();
        w->activateWindow();
        // Key clicks need the window to be active before they reach its shortcuts.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // F2 switches barcode input on and off, and panel 2's text follows the mode.
        QTest::keyClick(w.get(), Qt::Key_F2);
        QVERIFY(BarcodeInputMode);
        QVERIFY(w->statusPanelText(2).startsWith(QStringLiteral("条码输入(F2)  ")));
        QTest::keyClick(w.get(), Qt::Key_F2);
        QVERIFY(!BarcodeInputMode);
        QVERIFY(w->statusPanelText(2).startsWith(QStringLiteral("普通输入(F2)  ")));

        // Function keys do nothing before login.
        QTest::keyClick(w.get(), Qt::Key_F3);
        QVERIFY(!w->visibleScreen(QStringLiteral("TfrmSale")));
        QVERIFY(doLogin(QStringLiteral("002"), QStringLiteral("pw2")));
        QTest::keyClick(w.get(), Qt::Key_F3);
        QVERIFY(w->visibleScreen(QStringLiteral("TfrmSale")));
        // F7 replaces the sale screen with the storage query; only one screen stays shown.
        QTest::keyClick(w.get(), Qt::Key_F7);
        QVERIFY(w->visibleScreen(QStringLiteral("TfrmStorageQuery")));
        QVERIFY(!w->visibleScreen(QStringLiteral("TfrmSale")));
        // Operator 002 holds A3, so F5 opens receiving.
        QTest::keyClick(w.get(), Qt::Key_F5); // A3: receiving
        QVERIFY(w->visibleScreen(QStringLiteral("TfrmStockIn")));
        QTest::keyClick(w.get(), Qt::Key_F6); // no A5: nothing happens
        QVERIFY(!w->visibleScreen(QStringLiteral("Tfrm_ChangePrice")));
        QVERIFY(w->visibleScreen(QStringLiteral("TfrmStockIn")));

        // Ctrl+W, Ctrl+Q, Ctrl+E go to the sale screen only while it is shown.
        QTest::keyClick(dummy(QStringLiteral("TfrmStockIn")), Qt::Key_W, Qt::ControlModifier);
        // Ctrl+W pressed on another screen does not reach the sale hook.
        QVERIFY(hookArgs(QStringLiteral("SaleCtrlKey")).isEmpty());
        QTest::keyClick(w.get(), Qt::Key_F3);
        // A focused line edit inside the sale screen shows that these keys reach the screen from a
        // child widget.
        auto* edit = new QLineEdit(dummy(QStringLiteral("TfrmSale")));
        edit->show();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_W, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Q, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
        // Each key reaches the hook as its Qt key code, in the order pressed.
        QCOMPARE(hookArgs(QStringLiteral("SaleCtrlKey")), (QList<QVariant>{int(Qt::Key_W), int(Qt::Key_Q), int(Qt::Key_E)}));
        QVERIFY(rec->records.empty()); // Ctrl+E does not ask to exit
        delete edit;

        // The documented shortcuts sit on their items; nothing else takes Ctrl+E.
        const std::map<QString, QString> keys = {
            {"N501", "F1"}, {"F21", "F2"}, {"N201", "F3"}, {"N202", "F4"}, {"N301", "F5"}, {"N6", "F6"},
            {"N304", "F7"}, {"N305", "F8"}, {"N5", "F9"}, {"N401", "F10"}, {"N403", "F11"},
            {"N101", "Ctrl+L"}, {"N102", "Ctrl+O"}, {"N104", "Alt+X"},
        };
        // Every listed item carries exactly the shortcut given here.
        for (const auto& [name, key] : keys)
            QCOMPARE(w->item(name)->shortcut(), QKeySequence(key));
        // No action anywhere in the window is bound to Ctrl+E, so that key is left to the sale
        // screen.
        for (QAction* a : w->findChildren<QAction*>())
            QVERIFY2(a->shortcut() != QKeySequence(QStringLiteral("Ctrl+E")), qPrintable(a->objectName()));
    }

    // Choosing a function closes what is embedded (its own screen too) and shows it afresh.
    void embeddingReinitialises()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        QVERIFY(seedOperators());
        MainTitle = QStringLiteral("Kelvaro_百草堂");
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));

        // Before login nothing opens, not even the bar's 仓库变动表.
        w->findChild<QToolButton*>(QStringLiteral("bar_仓库变动表"))->click();
        // The bar button does nothing before login, like the menu items.
        QVERIFY(!w->visibleScreen(QStringLiteral("TfrmPack1")));

        QVERIFY(doLogin(QStringLiteral("001"), QStringLiteral("own1")));
        // The registry's factory returns the same live widget the menu will embed, so its counters
        // can be reset and read here.
        auto* s = static_cast<DummyScreen*>(ScreenRegistry::instance().find(QStringLiteral("TfrmStorageQuery"))->factory());
        s->shows = s->closes = 0;
        // The first choice of N304 shows the screen once.
        w->item(QStringLiteral("N304"))->trigger();
        QCOMPARE(s->shows, 1);
        s->tabs->setCurrentIndex(2); // the user moves on
        // The page is moved off 0 before choosing N304 again.
        w->item(QStringLiteral("N304"))->trigger();
        QCOMPARE(s->shows, 2);
        // After two choices there are two closes and two shows. Each choice closes the screen
        // before showing it again, and the show puts the page back to 0. The title gains the
        // item's caption.
        QCOMPARE(s->closes, 2);
        QCOMPARE(s->tabs->currentIndex(), 0);
        QCOMPARE(w->windowTitle(), QStringLiteral("Kelvaro_百草堂_药品库存查询"));

        // Page choice and the caption of the report items.
        w->item(QStringLiteral("N609"))->trigger();
        // N609 opens the same screen directly on page 2.
        QCOMPARE(s->tabs->currentIndex(), 2);
        w->item(QStringLiteral("N605"))->trigger();
        // N605 opens Tfrm_StorageCheck on page 1, and the title takes the report item's own
        // caption.
        QCOMPARE(dummy(QStringLiteral("Tfrm_StorageCheck"))->tabs->currentIndex(), 1);
        QCOMPARE(w->windowTitle(), QStringLiteral("Kelvaro_百草堂_库存药品养护"));
        // The screen shown before is hidden once another one is embedded.
        QVERIFY(s->isHidden());
        w->item(QStringLiteral("N28"))->trigger();
        // N28 calls the StorageCheckUnqualified hook once and puts its own caption in the title.
        QCOMPARE(hookArgs(QStringLiteral("StorageCheckUnqualified")).size(), 1);
        QCOMPARE(w->windowTitle(), QStringLiteral("Kelvaro_百草堂_不合格药品记录"));
        // After login, the bar button opens its screen.
        w->findChild<QToolButton*>(QStringLiteral("bar_仓库变动表"))->click();
        QVERIFY(w->visibleScreen(QStringLiteral("TfrmPack1")));

        // Only one working screen is shown at a time.
        int visible = 0;
        // Only direct children of the client panel are counted, and the hidden ones are skipped.
        for (QWidget* c : w->clientPanel()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            visible += c->isHidden() ? 0 : 1;
        QCOMPARE(visible, 1);
        // A screen that closes itself takes its name out of the title.
        dummy(QStringLiteral("TfrmPack1"))->close();
        // Closing the embedded screen takes its caption out of the title, and opening it again
        // puts the caption back.
        QCOMPARE(w->windowTitle(), QStringLiteral("Kelvaro_百草堂"));
        w->findChild<QToolButton*>(QStringLiteral("bar_仓库变动表"))->click();
        QCOMPARE(w->windowTitle(), QStringLiteral("Kelvaro_百草堂_仓库变动表"));

        // Logging out closes the screen and its title; buttons of items now off are off too.
        auto button = [this](const char* name) { return w->findChild<QToolButton*>(QString::fromUtf8(name)); };
        // Checked before logout, so the change afterwards is due to the logout.
        QVERIFY(button("LMDSpeedButton9")->isEnabled());
        QVERIFY(Logout());
        QCOMPARE(w->windowTitle(), QStringLiteral("Kelvaro_百草堂"));
        // These buttons follow items that logout disables.
        for (const char* off : {"LMDSpeedButton9", "LMDSpeedButton3", "bar_药物字典", "bar_注销", "bar_销售统计"})
            QVERIFY2(!button(off)->isEnabled(), off);
        // These buttons stay usable without an operator.
        for (const char* on : {"LMDSpeedButton4", "LMDSpeedButton10", "bar_登录", "bar_退出"})
            QVERIFY2(button(on)->isEnabled(), on);
    }

    // Sales statistics: A1 shows it, A2 unmasks the profit and frees the date pickers; without
    // A2 the period lock holds on every way in.
    void salesStatistics_data()
    {
        // The rights are the numbers n of An given to the operator.
        QTest::addColumn<QList<int>>("rights");
        QTest::addColumn<QString>("way"); // a menu item, or "button"
        QTest::addColumn<bool>("shown");
        // An invalid pickers value means SaleStaDatePickers must not be called at all.
        QTest::addColumn<QVariant>("pickers"); // invalid: left alone
        // A1 without A2 opens the screen, masks profit and locks the date pickers with false. The
        // three rows below show the same result by other items.
        QTest::newRow("A1 without A2, SaleStaVisual=1") << QList<int>{1} << "N202" << true << QVariant(false);
        QTest::newRow("A1 without A2, by drug") << QList<int>{1} << "N601" << true << QVariant(false);
        QTest::newRow("A1 without A2, sale lines") << QList<int>{1} << "N619" << true << QVariant(false);
        QTest::newRow("A1 without A2, customers") << QList<int>{1} << "N603" << true << QVariant(false);
        // With A2, profit is unmasked and the pickers are left alone.
        QTest::newRow("A1 and A2") << QList<int>{1, 2} << "N202" << true << QVariant();
        // The menu item needs A1, so A2 alone does not open it.
        QTest::newRow("A2 only, menu") << QList<int>{2} << "N202" << false << QVariant();
        // The button opens the screen with A2 alone.
        QTest::newRow("A2 only, button") << QList<int>{2} << "button" << true << QVariant();
        // With neither right, the button opens nothing, yet the mask and picker hooks are still
        // called.
        QTest::newRow("neither, button") << QList<int>{3} << "button" << false << QVariant(false);
    }
    void salesStatistics()
    {
        QFETCH(QList<int>, rights);
        QFETCH(QString, way);
        QFETCH(bool, shown);
        QFETCH(QVariant, pickers);
        QVERIFY(connectFresh(Engine::SQLite));
        writeIni("[Config]\nSaleStaVisual=1\n");
        // Sets the rights directly, without a login, and closes any embedded screen before opening
        // by the row's way.
        TUserInfo u;
        u.Oper_ID = QStringLiteral("010");
        // Right n is stored in A[n-1], so A2 sets A[1].
        for (int r : rights)
            u.A[size_t(r - 1)] = true;
        CurrentOperator = u;
        ApplyOperatorRights(u);
        w->CloseEmbeddedForms();
        if (way == QLatin1String("button"))
            w->findChild<QToolButton*>(QStringLiteral("LMDSpeedButton5"))->click();
        else
            w->item(way)->trigger();
        QCOMPARE(w->visibleScreen(QStringLiteral("Tfrm_SaleSta")) != nullptr, shown);
        // The mask hook is called once per opening attempt, with true unless A2 is held.
        QCOMPARE(hookArgs(QStringLiteral("SaleStaMaskProfit")), QList<QVariant>{!rights.contains(2)});
        // The picker hook is called only for rows with a valid value, and then once with that
        // value.
        QCOMPARE(hookArgs(QStringLiteral("SaleStaDatePickers")), pickers.isValid() ? QList<QVariant>{pickers} : QList<QVariant>{});
    }

    // Exit asks, then logs out; open sale lines keep the program running.
    void exitPath()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        QVERIFY(seedOperators());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(doLogin(QStringLiteral("002"), QStringLiteral("pw2")));
        QVERIFY(addSaleLine(QStringLiteral("002")));
        // N104 first asks to confirm, then tries to log out. The operator's open line refuses the
        // logout, so the window stays visible.
        w->item(QStringLiteral("N104"))->trigger();
        QVERIFY(w->isVisible());
        // The confirmation comes first and the refusal second. The caption belongs to the
        // confirmation.
        QCOMPARE(rec->texts(), (QStringList{QStringLiteral("确定要退出吗？"), QStringLiteral("请先收费或退药！")}));
        QCOMPARE(rec->records.front().caption, QStringLiteral("退出确认"));
        // The bar's 退出 logs out first, and only then asks.
        rec->clear();
        // With the open line still present, the bar button shows only the refusal.
        w->findChild<QToolButton*>(QStringLiteral("bar_退出"))->click();
        QCOMPARE(rec->texts(), QStringList{QStringLiteral("请先收费或退药！")});
        QVERIFY(w->isVisible());
        // Without open lines, the bar button logs out, asks, and hides the window.
        QVERIFY(exec(QStringLiteral("DELETE FROM SaleTemp")));
        rec->clear();
        w->findChild<QToolButton*>(QStringLiteral("bar_退出"))->click();
        QCOMPARE(rec->texts(), QStringList{QStringLiteral("确定要退出吗？")});
        QVERIFY(!w->isVisible());
        QVERIFY(CurrentOperator.Oper_ID.isEmpty());
    }

    void passwordChange_data() { addEngineRows(); }
    void passwordChange()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedOperators());
        QVERIFY(doLogin(QStringLiteral("002"), QStringLiteral("pw2")));
        // Fills the dialog's three edits and presses its confirm handler for each step.
        Tfrm_MdPwd* d = frm_MdPwd();
        struct Step { const char* old; const char* pwd; const char* confirm; const char* message; };
        // Blanks around the old and new passwords are trimmed. " pw2 " passes the old-password
        // check, "  " counts as empty, and " neu " matches "neu", which is what gets stored.
        const Step steps[] = {
            {"wrong", "neu", "neu", "密码输入错误!"},
            {" pw2 ", "neu", "neu2", "新密码重复错误!"},
            {"pw2", "  ", "", "新密码不能为空!"},
            {"pw2", " neu ", "neu", "密码修改成功"},
        };
        for (const Step& s : steps) {
            rec->clear();
            d->Edit1->setText(QString::fromUtf8(s.old));
            d->Edit2->setText(QString::fromUtf8(s.pwd));
            d->Edit3->setText(QString::fromUtf8(s.confirm));
            d->BitBtn1Click();
            QCOMPARE(rec->texts(), QStringList{QString::fromUtf8(s.message)});
        }
        // After the loop the recorder holds only the last step's message, so this is the caption
        // of the success message.
        QCOMPARE(rec->records.front().caption, QStringLiteral("恭喜"));
        const QString stored = scalar(QStringLiteral("SELECT OperPwd FROM OperInfo WHERE Oper_ID='002'")).toString();
        // The new password is stored as an argon2id hash, not as plain text.
        QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(VerifyOperatorPassword(DM().db(), QStringLiteral("002"), QStringLiteral("neu")));
        QVERIFY(!VerifyOperatorPassword(DM().db(), QStringLiteral("002"), QStringLiteral("pw2")));

        // The inspector password: only after a built-in login, and a missing row is a failure.
        QVERIFY(Logout());
        // The password dialog for yjj is reachable only after a built-in login, which enables N14.
        QVERIFY(doLogin(QStringLiteral("administrator"), QStringLiteral("qofrav")));
        QVERIFY(w->itemEnabled(QStringLiteral("N14")));
        Tfrm_YJJ* y = frm_YJJ();
        // This dialog has only the new password and its confirmation. The old field of each step
        // is unused.
        const Step yjj[] = {
            {"", "abc", "", "密码不能为空"},
            {"", "abc", "abd", "两次密码不一样！"},
            {"", "abc", "abc", "密码修改成功！"},
        };
        for (const Step& s : yjj) {
            rec->clear();
            y->Edit1->setText(QString::fromUtf8(s.pwd));
            y->Edit2->setText(QString::fromUtf8(s.confirm));
            y->BitBtn1Click();
            QCOMPARE(rec->texts(), QStringList{QString::fromUtf8(s.message)});
        }
        // The new password is checked against the same VersionInfo row that the login uses.
        QVERIFY(VerifySettingPassword(DM().db(), QStringLiteral("Vostrel"), QStringLiteral("abc")));
        // With that row deleted, the same valid input is rejected.
        QVERIFY(exec(QStringLiteral("DELETE FROM VersionInfo WHERE Name='Vostrel'")));
        rec->clear();
        y->BitBtn1Click();
        QCOMPARE(rec->texts(), QStringList{QStringLiteral("密码修改失败")});
        QVERIFY(Logout());
        // After logout N14 stays visible but is disabled.
        QVERIFY(w->item(QStringLiteral("N14"))->isVisible());
        QVERIFY(!w->itemEnabled(QStringLiteral("N14")));
    }

    void signatureCheck_data() { addEngineRows(); }
    void signatureCheck()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedOperators());
        const QSqlDatabase db = DM().db();
        // The signature check accepts an active operator's correct password.
        QVERIFY(VerifyOperatorPassword(db, QStringLiteral("001"), QStringLiteral("own1")));
        QVERIFY(!VerifyOperatorPassword(db, QStringLiteral("003"), QStringLiteral("pw3"))); // not in service
        // Passwords are compared with their case, so "OWN1" fails.
        QVERIFY(!VerifyOperatorPassword(db, QStringLiteral("001"), QStringLiteral("OWN1")));
        // An unknown operator number fails, even with an empty password.
        QVERIFY(!VerifyOperatorPassword(db, QStringLiteral("zzz"), QString()));
        // A plain stored text is no hash and never matches.
        QVERIFY(exec(QStringLiteral("UPDATE OperInfo SET OperPwd='own1' WHERE Oper_ID='001'")));
        // Plain text stored in OperPwd never matches.
        QVERIFY(!VerifyOperatorPassword(db, QStringLiteral("001"), QStringLiteral("own1")));
        // The optional flag tells a query error apart from a mismatch. Both return false.
        bool failed = false;
        QVERIFY(exec(QStringLiteral("DROP TABLE OperInfo")));
        QVERIFY(!VerifyOperatorPassword(db, QStringLiteral("001"), QStringLiteral("own1"), &failed));
        QVERIFY(failed);
    }

    // The navigation-bar switch is stored; help and About open.
    void barSwitchHelpAndAbout()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        // N105 flips the bar each time and stores the new state as "0" or "1" in ButtonBar.
        w->setNavigationBarVisible(true);
        w->item(QStringLiteral("N105"))->trigger();
        QVERIFY(!w->navigationBarVisible());
        QCOMPARE(scalar(QStringLiteral("SELECT Content FROM VersionInfo WHERE Name='ButtonBar'")).toString(), QStringLiteral("0"));
        w->item(QStringLiteral("N105"))->trigger();
        QVERIFY(w->navigationBarVisible());
        QCOMPARE(scalar(QStringLiteral("SELECT Content FROM VersionInfo WHERE Name='ButtonBar'")).toString(), QStringLiteral("1"));

        // The help page is written into the working folder. N501 must then open its local file URL
        // through openUrl.
        writeFile(WorkPath(QStringLiteral("help/index.html")), "<html></html>");
        m_opened.clear();
        w->item(QStringLiteral("N501"))->trigger();
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(WorkPath(QStringLiteral("help/index.html")))});

        QString aboutTitle;
        // Records the title of the dialog opened modally, and accepts it instead of showing it.
        rec->modalHandler = [&](QDialog* d) {
            aboutTitle = d->windowTitle();
            return int(QDialog::Accepted);
        };
        // The About item opens a dialog with this title and shows no message.
        w->item(QStringLiteral("N504"))->trigger();
        QCOMPARE(aboutTitle, QStringLiteral("关于Kelvaro"));
        QVERIFY(rec->records.empty());
    }
};

QTEST_MAIN(TestShell)
#include "test_shell.moc"
