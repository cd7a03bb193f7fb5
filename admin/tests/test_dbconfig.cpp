// The client database location: registering the data source, testing a file, switching to it.
#include "TestSupport.h"

#include "admin/DBConfig.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/shell/MainWindow.h"
#include "app/shell/StartUp.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace TestSupport;

namespace {

// Names the store of a database file, through a connection of its own.
void nameStore(const QString& path, const QString& name)
{
    {
        // A connection of its own, named "name", leaves the program's connection untouched. The
        // inner block ends db and q before removeDatabase, so no handle of it is still alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("name"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("update VersionInfo set Content='%1' where Name='StoreName'").arg(name)));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("name"));
}

QString storeName()
{
    // The store name tells which of the two files the program is connected to.
    return scalar(QStringLiteral("select Content from VersionInfo where Name='StoreName'")).toString();
}

} // namespace

class TestDBConfig : public QObject {
    Q_OBJECT

    QString m_a, m_b;

private slots:
    void initTestCase();
    void init();
    void registersTheSource();
    void switchesToAnotherDatabase();
};

void TestDBConfig::initTestCase()
{
    const QString dir = tempDir();
    QDir().mkpath(dir + QStringLiteral("/odbcsys"));
    QDir().mkpath(dir + QStringLiteral("/odbcuser"));
    // ODBCSYSINI and ODBCINI send unixODBC's system and user configuration into the temporary
    // folder.
    qputenv("ODBCSYSINI", (dir + QStringLiteral("/odbcsys")).toUtf8());
    qputenv("ODBCINI", (dir + QStringLiteral("/odbcuser/odbc.ini")).toUtf8());
    // Creates the main window once, whose title the switch test reads afterwards.
    frmMain();
}

void TestDBConfig::init()
{
    // Two fresh SQLite files per test, named 总店 and 分店 so storeName shows which one is in use.
    m_a = freshDatabase(Engine::SQLite).sqlitePath;
    m_b = freshDatabase(Engine::SQLite).sqlitePath;
    nameStore(m_a, QStringLiteral("总店"));
    nameStore(m_b, QStringLiteral("分店"));
    ConnectionParams p;
    p.sqlitePath = m_a;
    // Each test starts connected to A, with A registered as DrugDBClient, named in Drug.ini as the
    // client location, and client mode on.
    QVERIFY(DM().connect(p));
    QVERIFY(StartUp::RegisterDataSource(m_a, QStringLiteral("DrugDBClient")));
    QCOMPARE(StartUp::ClientDatabasePath(), m_a);
    writeDrugIni(QStringLiteral("[Client]\nIsClient=1\nDBLocation=") + m_a + QStringLiteral("\n"));
    IsClientMode = true;
}

void TestDBConfig::registersTheSource()
{
    Msg::Recorder rec;
    Tfrm_DBConfig dlg;
    dlg.show();
    QCOMPARE(dlg.edt_FileName->text(), m_a);

    // A refused registration is said and remembers nothing.
    StartUp::SetDataSourceRegistrar([](const QString&, const QString&) { return false; });
    dlg.edt_FileName->setText(m_b);
    dlg.BitBtn1->click();
    StartUp::SetDataSourceRegistrar({});
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("数据库配置失败!")});
    // After the refusal both Drug.ini and the registration still point at A.
    QCOMPARE(Settings().dbLocation(), m_a);
    QCOMPARE(StartUp::ClientDatabasePath(), m_a);

    rec.clear();
    // The field still holds B, and this time the registration goes through.
    dlg.BitBtn1->click();
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("数据库配置成功!")});
    QCOMPARE(Settings().dbLocation(), m_b);
    QCOMPARE(StartUp::ClientDatabasePath(), m_b);
    // Registering does not switch: the program still works on the first database.
    QCOMPARE(storeName(), QStringLiteral("总店"));
}

void TestDBConfig::switchesToAnotherDatabase()
{
    QVERIFY(addOperator(QStringLiteral("01"), QStringLiteral("王")));
    CurrentOperator.Oper_ID = QStringLiteral("01");
    Msg::Recorder rec;
    Tfrm_DBConfig dlg;
    dlg.show();

    // An empty field is refused with a request to choose a database.
    dlg.edt_FileName->clear();
    dlg.BitBtn2->click();
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("请选择数据库!")});

    // A file that is not a database, and one that is missing: the old connection stays.
    const QString junk = tempDir() + QStringLiteral("/junk.db");
    {
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x', a file that exists but is no SQLite database.
        f.write(QByteArray(4096, 'x'));
    }
    for (const QString& path : {junk, tempDir() + QStringLiteral("/missing.db")}) {
        rec.clear();
        dlg.edt_FileName->setText(path);
        dlg.BitBtn2->click();
        QCOMPARE(rec.records.size(), size_t(1));
        QCOMPARE(rec.records.front().kind, Msg::Kind::Error);
        // The prefix is 8 characters; a size above 9 means a reason of at least two characters
        // follows it.
        QVERIFY2(rec.last().startsWith(QStringLiteral("数据库联接失败!")) && rec.last().size() > 9, qPrintable(rec.last()));
        if (path != junk) // said in the program's words, not the engine's
            QCOMPARE(rec.last(), QStringLiteral("数据库联接失败!数据库文件不存在：") + path);
        QCOMPARE(storeName(), QStringLiteral("总店"));
        QCOMPARE(StartUp::ClientDatabasePath(), m_a);
        QCOMPARE(CurrentOperator.Oper_ID, QStringLiteral("01"));
    }
    // SQLite creates a file when it opens a missing path, and the failed attempt left none behind.
    QVERIFY(!QFile::exists(tempDir() + QStringLiteral("/missing.db")));

    // Open sale lines refuse the logout, and so the switch.
    QVERIFY(addOpenLine(QStringLiteral("01"), 1, 1, 1, 2));
    rec.clear();
    dlg.edt_FileName->setText(m_b);
    dlg.BitBtn2->click();
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("请先收费或退药！")});
    QCOMPARE(storeName(), QStringLiteral("总店"));
    QCOMPARE(StartUp::ClientDatabasePath(), m_a);

    // Clearing SaleTemp lets the logout, and so the switch, go ahead.
    QVERIFY(exec(QStringLiteral("delete from SaleTemp")));
    rec.clear();
    QVERIFY(dlg.isVisible());
    dlg.BitBtn2->click();
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("数据库联接成功!")});
    // Done: the dialog closes after its message, before the shell offers the login.
    QVERIFY(!dlg.isVisible());
    QCOMPARE(DM().params().sqlitePath, m_b);
    QCOMPARE(storeName(), QStringLiteral("分店"));
    // The switch reloads the store name into CurStoreName, and the window title carries it.
    QCOMPARE(CurStoreName, QStringLiteral("分店"));
    QCOMPARE(frmMain()->windowTitle(), QStringLiteral("Kelvaro_分店_客户端"));
    // The operator is logged out, so a login must follow.
    QVERIFY(CurrentOperator.Oper_ID.isEmpty());
    QCOMPARE(StartUp::ClientDatabasePath(), m_b);
    QCOMPARE(Settings().dbLocation(), m_b);
}

QTEST_MAIN(TestDBConfig)
#include "test_dbconfig.moc"
