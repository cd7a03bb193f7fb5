// The maintenance program: whole-file backup and restore, compaction, the lock that keeps
// them away from a database in use, and the upgrade of an older database on both roads.
#include "AppLock.h"
#include "Config.h"
#include "maintenance/DatabaseFile.h"
#include "FileUtil.h"
#include "maintenance/MainWindow.h"
#include "maintenance/CleanupPage.h"
#include "maintenance/MasterTables.h"
#include "maintenance/MasterTablesPage.h"
#include "maintenance/PeriodCleanup.h"
#include "maintenance/LocatePage.h"
#include "maintenance/PromotePage.h"
#include "maintenance/WholeFilePage.h"
#include "RowCopy.h"
#include "Msg.h"
#include "Password.h"
#include "Sql.h"
#include "TableFile.h"
#include "TestSupport.h"
#include "maintenance/Upgrade.h"

#include <QComboBox>
#include <QDateEdit>
#include "ListQueryModel.h"
#include <QPushButton>
#include <QTableView>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QProgressBar>
#include <QMessageBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QProcess>

#include <atomic>
#include <csignal>
#include <sys/file.h>
#include <thread>

using namespace TestSupport;
using Corvessa::TfrmMain;

namespace {

// Hashes the whole file with SHA-256, so the tests can compare a database byte for byte before and
// after a refused operation. A file that cannot be opened yields an empty array instead of a hash.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    // addData on the device reads the file to its end in chunks, so a large database is never held
    // in memory whole.
    h.addData(&f);
    return h.result();
}

// A connection of the test's own, closed when the scope ends.
class Conn {
public:
    // Each instance registers its own numbered connection name, so two Conn objects on the same
    // database in one test (as in the refill test) never share a connection. A failed open only
    // warns; the test then fails at its first query on db().
    explicit Conn(const ConnectionParams& p)
        : m_name(QStringLiteral("test_conn_%1").arg(++s_count))
    {
        QString error;
        if (!Upgrade::OpenPlainConnection(m_name, p, &error))
            qWarning("cannot open a test connection: %s", qPrintable(error));
    }
    // The tests put a Conn in an inner brace block so its connection is closed before the window,
    // DatabaseFile or the upgrade works on the same file.
    ~Conn() { Upgrade::CloseConnection(m_name); }
    // Passing false only looks up the registered connection and never tries to open it again, so a
    // connection that failed in the constructor stays closed.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    // Shared by every Conn in the run and never reset, so each connection name is used once.
    static inline int s_count = 0;
    QString m_name;
};

// Makes a fresh folder under the temp directory for each call. Repeated calls with the same name
// still differ, for example "bk1" and then "bk2", so two backups in one test never land in the
// same folder. The result of mkpath is not checked.
QString newFolder(const QString& name)
{
    static int n = 0;
    const QString dir = QDir(tempDir()).filePath(name + QString::number(++n));
    QDir().mkpath(dir);
    return dir;
}

// Turns a database of the current layout into an older one: a legacy column with values, a
// table the old layout lacked, a column only the new layout has, a duplicate the new layout
// refuses, and the store's own settings.
bool makeOlder(const QSqlDatabase& db)
{
    // Single statements that make the legacy shape and its data. The trigger and index drops for
    // the copied storage columns are put in front of this list further down, because they must run
    // before those columns can be dropped.
    QStringList sql = {
        QStringLiteral("ALTER TABLE DrugInfo ADD COLUMN eBook TEXT"),
        QStringLiteral("DROP TABLE HerbCheck"),
        QStringLiteral("DROP INDEX ux_OperInfo_Oper_ID"),
        // An older database had neither the column nor the later index that names it.
        QStringLiteral("DROP INDEX ix_StorageInfo_Stock_Index_OutPrice"),
        QStringLiteral("DROP INDEX ix_StorageInfo_Stock_Index_IsActive"),
        QStringLiteral("ALTER TABLE StorageInfo DROP COLUMN IsActive"),
        QStringLiteral("UPDATE VersionInfo SET Content='老药房' WHERE Name='StoreName'"),
        // An older database lacked the administrator's setting and kept passwords in the clear.
        QStringLiteral("DELETE FROM VersionInfo WHERE Name='AdminPwd'"),
        QStringLiteral("UPDATE VersionInfo SET Content='old123' WHERE Name='Vostrel'"),
        QStringLiteral("UPDATE PowerSet SET Sale=0 WHERE Depart='销售部'"),
        QStringLiteral("INSERT INTO DrugInfo (Drug_ID, DrugName, eBook) VALUES (5, '阿莫西林', '说明书')"),
        QStringLiteral("INSERT INTO DrugInfo (Drug_ID, DrugName) VALUES (9, '板蓝根')"),
        QStringLiteral("INSERT INTO DrugInfo (Drug_ID, DrugName, eBook) VALUES (12, 'O''K', 'x')"),
        QStringLiteral("INSERT INTO OperInfo (Oper_ID, OperName, OperPwd) VALUES ('001', '张三', '123')"),
        QStringLiteral("INSERT INTO OperInfo (Oper_ID, OperName) VALUES ('001', '张三重复')"),
        QStringLiteral("INSERT INTO OperInfo (Oper_ID, OperName) VALUES ('002', '李四')"),
        QStringLiteral("INSERT INTO Cabinet (Cabinet_ID, Name, isCabinet) VALUES (3, '一号柜', NULL)"),
        QStringLiteral("INSERT INTO Cabinet (Cabinet_ID, Name, isCabinet) VALUES (7, '二号柜', 0)"),
        QStringLiteral("INSERT INTO StockInfo (Stock_Index, Drug_ID, StockPrice) VALUES ('S1', 5, 3.2)"),
        QStringLiteral("INSERT INTO StorageInfo (AutoIndex, Stock_Index, Cabinet, StockAmount) VALUES (4, 'S1', '一号柜', 10)"),
        QStringLiteral("INSERT INTO StorageInfo (AutoIndex, Stock_Index, Cabinet, StockAmount) VALUES (6, 'S2', '已撤柜', 2.5)"),
    };
    // Forty sale lines with keys 3, 6, … 120. Odd i gets Sale_ID '002' and even i gets NULL, so 20
    // lines lack a Sale_ID. For example i = 3 gives AutoIndex 9 and ChuFangHao 'CF9'. The first
    // arg fills both %1 places, and the second fills %2.
    for (int i = 1; i <= 40; ++i) {
        sql << QStringLiteral("INSERT INTO SaleDetail (AutoIndex, TicketNo, SaleTime, Drug_ID, SaleAmount, OutPrice, Oper_ID, Sale_ID, ChuFangHao) "
                              "VALUES (%1, '20091210100000', '2009-12-10 10:00:00', 5, 1, 12.5, '001', %2, 'CF%1')")
                   .arg(i * 3)
                   .arg(i % 2 ? QStringLiteral("'002'") : QStringLiteral("NULL"));
    }
    // The trigger drops differ by engine. PostgreSQL needs the owning table in DROP TRIGGER. The
    // SQLite layout has two more triggers to drop.
    const bool pg = Dialect::of(db).isPostgres();
    const QStringList copyGone =
        pg ? QStringList{QStringLiteral("DROP TRIGGER tr_StorageInfo_Batch ON StorageInfo"), QStringLiteral("DROP TRIGGER tr_StockInfo_Storage ON StockInfo")}
           : QStringList{QStringLiteral("DROP TRIGGER tr_StorageInfo_Batch"), QStringLiteral("DROP TRIGGER tr_StorageInfo_Batch_Key"),
                         QStringLiteral("DROP TRIGGER tr_StockInfo_Storage"), QStringLiteral("DROP TRIGGER tr_StockInfo_Storage_Change")};
    // Nor the storage row's copy of its batch's drug, purchase price, conclusion and expiry month.
    sql = copyGone
          + QStringList{QStringLiteral("DROP INDEX ix_StorageInfo_Drug_ID_Stock"), QStringLiteral("DROP INDEX ix_StorageInfo_ValidTime"),
                        QStringLiteral("DROP INDEX ix_StorageInfo_NoStock_Valid"), QStringLiteral("ALTER TABLE StorageInfo DROP COLUMN Drug_ID"),
                        QStringLiteral("ALTER TABLE StorageInfo DROP COLUMN StockPrice"), QStringLiteral("ALTER TABLE StorageInfo DROP COLUMN Conclusion"),
                        QStringLiteral("ALTER TABLE StorageInfo DROP COLUMN ValidTime")}
          + sql;
    // Runs outside a transaction and stops at the first failing statement. Statements already run
    // stay applied, and the caller only sees false.
    for (const QString& s : sql) {
        if (!exec(db, s))
            return false;
    }
    return true;
}

// Adds up the row counts of every table on the upgrade's list that exists in this database. Tables
// the older layout lacks, such as the dropped HerbCheck, are skipped. The tests compare this total
// with the upgrade's copied count, less the one refused operator row.
qint64 rowsInList(const QSqlDatabase& db)
{
    qint64 n = 0;
    for (const QString& t : Upgrade::PromoteTables()) {
        if (TableFile::TableExists(db, t))
            n += scalar(db, QStringLiteral("SELECT count(*) FROM ") + t).toLongLong();
    }
    return n;
}

// What every upgrade must keep, on either engine.
void verifyUpgraded(const QSqlDatabase& db, qint64 chineseRows)
{
    // Drugs 5, 9 and 12 from makeOlder.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM DrugInfo")).toInt(), 3);
    // PostgreSQL folds unquoted names to lower case, so its table record is looked up as
    // "druginfo".
    QVERIFY(!db.record(Dialect::of(db).isPostgres() ? QStringLiteral("druginfo") : QStringLiteral("DrugInfo")).contains(QStringLiteral("eBook")));
    // The doubled quote in makeOlder's 'O''K' must come through export and import as a single
    // quote.
    QCOMPARE(scalar(db, QStringLiteral("SELECT DrugName FROM DrugInfo WHERE Drug_ID=12")).toString(), QStringLiteral("O'K"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM SaleDetail")).toInt(), 40);
    QCOMPARE(scalar(db, QStringLiteral("SELECT max(AutoIndex) FROM SaleDetail")).toInt(), 120);
    // AutoIndex 9 is the line made with i = 3.
    QCOMPARE(scalar(db, QStringLiteral("SELECT ChuFangHao FROM SaleDetail WHERE AutoIndex=9")).toString(), QStringLiteral("CF9"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT OutPrice FROM SaleDetail WHERE AutoIndex=9")).toDouble(), 12.5);
    QCOMPARE(DbValue::toDateTime(scalar(db, QStringLiteral("SELECT SaleTime FROM SaleDetail WHERE AutoIndex=9"))),
             QDateTime(QDate(2009, 12, 10), QTime(10, 0)));
    // '001' and '002' survive. The second '001' row is the duplicate the new layout refuses.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM OperInfo")).toInt(), 2);
    // The first '001' row is the one kept, not the refused duplicate.
    QCOMPARE(scalar(db, QStringLiteral("SELECT OperName FROM OperInfo WHERE Oper_ID='001'")).toString(), QStringLiteral("张三"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM HerbCheck")).toInt(), 0);
    // The store's settings win over the delivered ones; delivered settings it lacked stay.
    QCOMPARE(scalar(db, QStringLiteral("SELECT Content FROM VersionInfo WHERE Name='StoreName'")).toString(), QStringLiteral("老药房"));
    // Vostrel came from the store and AdminPwd from the delivered template, because makeOlder
    // deleted it. NewOperPwd is not touched by makeOlder.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM VersionInfo WHERE Name IN ('Vostrel','AdminPwd','NewOperPwd')")).toInt(), 3);
    // Clear-text passwords arrive as their hashes, so the operators can still log in.
    QVERIFY(VerifyPassword(QStringLiteral("123"), scalar(db, QStringLiteral("SELECT OperPwd FROM OperInfo WHERE Oper_ID='001'")).toString()));
    QVERIFY(VerifyPassword(QStringLiteral("old123"), scalar(db, QStringLiteral("SELECT Content FROM VersionInfo WHERE Name='Vostrel'")).toString()));
    // AdminPwd was removed from the store, so this hash comes from the delivered settings.
    QVERIFY(VerifyPassword(QStringLiteral("qofrav"), scalar(db, QStringLiteral("SELECT Content FROM VersionInfo WHERE Name='AdminPwd'")).toString()));
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM PowerSet")).toInt(), 4);
    // makeOlder set this flag to 0. The store's value must win over the delivered one.
    QCOMPARE(scalar(db, QStringLiteral("SELECT Sale FROM PowerSet WHERE Depart='销售部'")).toInt(), 0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM StockOutType")).toInt(), 6);
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM Chinese")).toLongLong(), chineseRows);
    // A column only the new layout has takes its default.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM StorageInfo WHERE IsActive=1")).toInt(), 2);
    // The upgraded rows carry their batch's drug and purchase price (none for a row without a batch).
    QCOMPARE(scalar(db, QStringLiteral("SELECT Drug_ID FROM StorageInfo WHERE Stock_Index='S1'")).toInt(), 5);
    QCOMPARE(scalar(db, QStringLiteral("SELECT StockPrice FROM StorageInfo WHERE Stock_Index='S1'")).toDouble(), 3.2);
    // Batch 'S2' has no StockInfo row, so there is nothing to copy from.
    QVERIFY(scalar(db, QStringLiteral("SELECT Drug_ID FROM StorageInfo WHERE Stock_Index='S2'")).isNull());
    // Inserts without a key get the next free one.
    QVERIFY(exec(db, QStringLiteral("INSERT INTO SaleDetail (TicketNo, Drug_ID) VALUES ('20240101000000', 5)")));
    QCOMPARE(scalar(db, QStringLiteral("SELECT AutoIndex FROM SaleDetail WHERE TicketNo='20240101000000'")).toInt(), 121);
    QVERIFY(exec(db, QStringLiteral("INSERT INTO DrugInfo (DrugName) VALUES ('新药')")));
    // makeOlder's highest drug key is 12, so the next one is 13.
    QCOMPARE(scalar(db, QStringLiteral("SELECT Drug_ID FROM DrugInfo WHERE DrugName='新药'")).toInt(), 13);
    QVERIFY(exec(db, QStringLiteral("INSERT INTO Cabinet (Name) VALUES ('三号柜')")));
    // Cabinet keys 3 and 7 exist, so the next free key is 8.
    QCOMPARE(scalar(db, QStringLiteral("SELECT Cabinet_ID FROM Cabinet WHERE Name='三号柜'")).toInt(), 8);
}

// Points the window at the database as page 0 would: a located file, or a connected server.
bool connectWindow(TfrmMain& w, const ConnectionParams& p)
{
    // A SQLite target is located by path and then opened. A server target is typed into the locate
    // page's server fields and connected with its button, as a user would. Success is read back
    // from the window in both cases.
    if (p.engine == Engine::SQLite) {
        w.locateDatabase(p.sqlitePath);
        return w.adoConnect().isValid();
    }
    w.locate->Rb_SQLServer->setChecked(true);
    w.locate->Rb_SQLServerClick();
    w.locate->edt_ServerName->setText(p.host);
    w.locate->edt_DbName->setText(p.database);
    w.locate->edt_UserName->setText(p.user);
    w.locate->edt_Psw->setText(p.password);
    w.locate->Button1Click();
    return w.adoConnected();
}

} // namespace

class TestMaintenance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The data source registration writes only into the test's own ODBC files.
        const QString odbc = QDir(tempDir()).filePath(QStringLiteral("odbc"));
        // The two ODBC variables point at a folder inside the temp directory, so a data source
        // registered by the program does not land in the user's or system's ODBC files.
        QDir().mkpath(odbc);
        qputenv("ODBCSYSINI", QFile::encodeName(odbc));
        qputenv("ODBCINI", QFile::encodeName(odbc + QStringLiteral("/odbc.ini")));
        // The template the upgrade copies, in the working folder where the program looks first.
        QFile::remove(WorkPath(QStringLiteral("NewDrugDB.db")));
        // QFile::copy does not overwrite an existing file, so any template left from an earlier
        // run is removed first.
        QVERIFY(QFile::copy(freshDatabase(Engine::SQLite).sqlitePath, WorkPath(QStringLiteral("NewDrugDB.db"))));
        // Checks that the upgrade will find the copy just made and not some other template.
        QCOMPARE(DatabaseFile::TemplatePath(), WorkPath(QStringLiteral("NewDrugDB.db")));
    }

    void backupRestoreRoundTrip()
    {
        // The recorder captures each message the window shows. rec.last() is the newest one, and
        // queued answers stand in for the user's clicks.
        Msg::Recorder rec;
        const ConnectionParams p = freshDatabase(Engine::SQLite);
        {
            Conn c(p);
            QVERIFY(exec(c.db(), QStringLiteral("INSERT INTO DrugInfo (Drug_ID, DrugName) VALUES (1, '备份前')")));
        }
        TfrmMain w;
        w.locateDatabase(p.sqlitePath);
        // Locating a file also fills the compaction page's file field with it.
        QCOMPARE(w.DBFileName, p.sqlitePath);
        QCOMPARE(w.wholeFile->edtPackFile->text(), p.sqlitePath);

        // A missing target folder is refused before anything is copied.
        w.wholeFile->edtBackUpFile->setText(QDir(tempDir()).filePath(QStringLiteral("no/such/folder/b.db")));
        // The folder check runs before any copy, so IsBackedUp stays false.
        w.wholeFile->bbtnDBBackUpClick();
        QCOMPARE(rec.last(), QStringLiteral("指定的位置文件夹不存在, 请创建文件夹或指定其它位置"));
        QVERIFY(!w.IsBackedUp);

        // A backup onto the database itself is refused: a program that has the file open
        // would otherwise go on writing to a file no longer in its place.
        {
            // This connection stays open through the refused backup. A successful insert on it
            // afterwards shows the file it holds is still the database in place.
            Conn open(p);
            QVERIFY(exec(open.db(), QStringLiteral("SELECT count(*) FROM DrugInfo")));
            w.wholeFile->edtBackUpFile->setText(p.sqlitePath);
            w.wholeFile->bbtnDBBackUpClick();
            QCOMPARE(rec.last(), QStringLiteral("数据库备份失败!"));
            QVERIFY(!w.IsBackedUp);
            QVERIFY(exec(open.db(), QStringLiteral("INSERT INTO DrugInfo (Drug_ID, DrugName) VALUES (3, '同一文件')")));
        }
        {
            // A second connection sees the row written after the refusal, which confirms it
            // reached the real file. The row is then removed so the later restore check sees only
            // the first drug.
            Conn c(p);
            QCOMPARE(scalar(c.db(), QStringLiteral("SELECT count(*) FROM DrugInfo WHERE Drug_ID=3")).toInt(), 1);
            QVERIFY(exec(c.db(), QStringLiteral("DELETE FROM DrugInfo WHERE Drug_ID=3")));
        }

        // The name is only the destination. The window copies to exactly this path.
        const QString backup = QDir(newFolder(QStringLiteral("bk"))).filePath(QStringLiteral("DrugDB(09-12-10).db"));
        w.wholeFile->edtBackUpFile->setText(backup);
        w.wholeFile->bbtnDBBackUpClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库备份成功"));
        QVERIFY(w.IsBackedUp);
        // The backup must not be readable by group or others. Masking with those two bits must
        // leave nothing.
        QCOMPARE(QFile::permissions(backup) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

        {
            Conn c(p);
            // The database now holds a different row, so after the restore the first row can only
            // have come from the backup.
            QVERIFY(exec(c.db(), QStringLiteral("DELETE FROM DrugInfo")));
            QVERIFY(exec(c.db(), QStringLiteral("INSERT INTO DrugInfo (Drug_ID, DrugName) VALUES (2, '备份后')")));
        }
        // A file that is no database never replaces the database.
        const QString junk = QDir(tempDir()).filePath(QStringLiteral("junk.db"));
        {
            // A plain text file with a .db name.
            QFile f(junk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a database");
        }
        w.wholeFile->edtRestoreFile->setText(junk);
        w.wholeFile->bbtnDBRestoreClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库恢复失败!"));
        // The refused restore must leave the current database still usable.
        QVERIFY(FileUtil::IsValidDatabase(p.sqlitePath));

        // A damaged database is what a restore mends; the journal it left behind goes with it.
        {
            // ReadWrite does not truncate, so the write replaces the first 4096 bytes in place.
            // That destroys the database header while the file keeps its length. The extra file
            // mimics a rollback journal that a crash left beside it.
            QFile f(p.sqlitePath);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.write(QByteArray(4096, '\xAB'));
            QFile j(p.sqlitePath + QStringLiteral("-journal"));
            QVERIFY(j.open(QIODevice::WriteOnly));
            j.write(QByteArray(1024, '\xCD'));
        }
        QVERIFY(!FileUtil::IsValidDatabase(p.sqlitePath));

        w.wholeFile->edtRestoreFile->setText(backup);
        w.wholeFile->bbtnDBRestoreClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库恢复成功"));
        // A journal left next to the restored file would be taken by SQLite as belonging to it on
        // the next open. The restore must therefore remove it.
        QVERIFY(!QFile::exists(p.sqlitePath + QStringLiteral("-journal")));
        Conn c(p);
        // Only the row written before the backup exists, and there is exactly one of it.
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT DrugName FROM DrugInfo")).toString(), QStringLiteral("备份前"));
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT count(*) FROM DrugInfo")).toInt(), 1);
    }

    void refusedWhileMainProgramHoldsTheDatabase()
    {
        Msg::Recorder rec;
        const ConnectionParams p = freshDatabase(Engine::SQLite);
        const QString backup = QDir(newFolder(QStringLiteral("bk"))).filePath(QStringLiteral("b.db"));
        // A backup made before the lock is taken gives the restore below a valid source.
        QVERIFY(DatabaseFile::Backup(p.sqlitePath, backup).ok());
        const QByteArray before = fileHash(p.sqlitePath);

        // A shared lock from a second AppLock stands in for the main program holding the database.
        AppLock mainProgram;
        QVERIFY(mainProgram.acquire(p.sqlitePath, AppLock::Mode::Shared));
        TfrmMain w;
        w.locateDatabase(p.sqlitePath);
        // Marking the database as backed up means the upgrade button goes straight to its lock
        // check instead of first asking whether to back up.
        w.IsBackedUp = true;

        // A backup copies a database in use safely, so it is allowed.
        w.wholeFile->edtBackUpFile->setText(backup);
        w.wholeFile->bbtnDBBackUpClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库备份成功"));

        w.wholeFile->edtRestoreFile->setText(backup);
        w.wholeFile->bbtnDBRestoreClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库恢复失败!"));
        w.showPage(TfrmMain::PageWholeFile);
        w.wholeFile->bbtnPackClick();
        // Only the start is compared, because the failure detail is appended after the newline.
        QVERIFY(rec.last().startsWith(QStringLiteral("数据库压缩失败！\n")));
        w.showPage(TfrmMain::PagePromote);
        w.promote->BitBtnPromoteClick();
        QCOMPARE(rec.last(), QStringLiteral("此数据库当前以独占方式打开，无法进行升级! 请先关闭本程序，然后重新启动本程序"));

        // After the refused restore, compaction and upgrade, the file is byte for byte unchanged.
        // No safety copy was made in the work folder either.
        QCOMPARE(fileHash(p.sqlitePath), before);
        QVERIFY(QFile::exists(AppLock::lockPathFor(p.sqlitePath)));
        QVERIFY(!QFile::exists(DatabaseFile::SafetyCopyPath(WorkDir())));

        // Once the main program has gone, the same restore goes through; the lock file stays.
        mainProgram.release();
        w.wholeFile->bbtnDBRestoreClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库恢复成功"));
        QVERIFY(QFile::exists(AppLock::lockPathFor(p.sqlitePath)));
    }

    // Work on the located file leaves the connection to the server database alone.
    void serverConnectionOutlivesFileWork()
    {
        // Runs only when a PostgreSQL server has been configured for the run.
        if (!engines().contains(Engine::PostgreSQL))
            QSKIP("KELVARO_TEST_PGURL is not set");
        Msg::Recorder rec;
        const ConnectionParams server = freshDatabase(Engine::PostgreSQL);
        const ConnectionParams file = freshDatabase(Engine::SQLite);
        const QString backup = QDir(newFolder(QStringLiteral("bk"))).filePath(QStringLiteral("b.db"));
        QVERIFY(DatabaseFile::Backup(file.sqlitePath, backup).ok());
        TfrmMain w;
        // The window holds both a located SQLite file and a live server connection. Restore and
        // compaction work on the file, and the server connection must still be up afterwards.
        w.locateDatabase(file.sqlitePath);
        w.locate->Rb_SQLServer->setChecked(true);
        w.locate->Rb_SQLServerClick();
        w.locate->edt_ServerName->setText(server.host);
        w.locate->edt_DbName->setText(server.database);
        w.locate->edt_UserName->setText(server.user);
        w.locate->edt_Psw->setText(server.password);
        w.locate->Button1Click();
        QCOMPARE(rec.last(), QStringLiteral("SQLServer数据库连接成功！"));
        w.wholeFile->edtRestoreFile->setText(backup);
        w.wholeFile->bbtnDBRestoreClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库恢复成功"));
        w.showPage(TfrmMain::PageWholeFile);
        w.wholeFile->bbtnPackClick();
        QCOMPARE(rec.last(), QStringLiteral("提示：数据库压缩成功！"));
        QVERIFY(w.adoConnected());
    }

    void compactionFailureLeavesTheDatabase_data()
    {
        // Each row names the step of Compact that is made to fail, so every stage's failure path
        // is checked for leaving the original untouched.
        QTest::addColumn<int>("step");
        QTest::newRow("safety copy") << static_cast<int>(DatabaseFile::CompactStep::SafetyCopy);
        QTest::newRow("vacuum") << static_cast<int>(DatabaseFile::CompactStep::Vacuum);
        QTest::newRow("check finds a damaged output") << static_cast<int>(DatabaseFile::CompactStep::Check);
        QTest::newRow("replace") << static_cast<int>(DatabaseFile::CompactStep::Replace);
    }

    void compactionFailureLeavesTheDatabase()
    {
        QFETCH(int, step);
        const auto failing = static_cast<DatabaseFile::CompactStep>(step);
        const ConnectionParams p = freshDatabase(Engine::SQLite);
        {
            Conn c(p);
            // Deleting every second row leaves free pages, so the compaction has something to
            // reclaim.
            QVERIFY(exec(c.db(), QStringLiteral("DELETE FROM Chinese WHERE rowid % 2 = 0")));
        }
        const QByteArray before = fileHash(p.sqlitePath);
        const QString work = newFolder(QStringLiteral("compact"));
        const QString output = DatabaseFile::CompactOutputPath(work);
        // The callback is asked at each step. Returning true makes that step fail. For Check it
        // instead damages the compacted output and returns false, so the real integrity check must
        // catch the damage itself.
        const auto r = DatabaseFile::Compact(p.sqlitePath, work, [&](DatabaseFile::CompactStep s) {
            if (s != failing)
                return false;
            if (s == DatabaseFile::CompactStep::Check) {
                // A real fault for the real check: the compacted file is damaged.
                QFile f(output);
                f.open(QIODevice::ReadWrite);
                // The write skips the first page and overwrites the 8192 bytes after it, so the
                // file still opens but its content is broken.
                f.seek(4096);
                f.write(QByteArray(8192, '\xAB'));
                return false;
            }
            return true;
        });
        // Whatever step fails, the result is Failed, the database keeps its hash and the compacted
        // output is removed.
        QCOMPARE(r.status, DatabaseFile::Status::Failed);
        QCOMPARE(fileHash(p.sqlitePath), before);
        QVERIFY(!QFile::exists(output));
        const QString safety = DatabaseFile::SafetyCopyPath(work);
        // A failure at the safety-copy step leaves no copy behind. After any later step, the
        // safety copy must still be a valid database.
        if (failing == DatabaseFile::CompactStep::SafetyCopy) {
            QVERIFY(!QFile::exists(safety));
        } else {
            QVERIFY(FileUtil::IsValidDatabase(safety));
        }
    }

    void compactionShrinksAndKeepsRows()
    {
        const ConnectionParams p = freshDatabase(Engine::SQLite);
        qint64 kept = 0;
        {
            Conn c(p);
            // Deleting even rowids frees about half the table's pages. The count of what is left
            // is the number the compacted file must still hold.
            QVERIFY(exec(c.db(), QStringLiteral("DELETE FROM Chinese WHERE rowid % 2 = 0")));
            kept = scalar(c.db(), QStringLiteral("SELECT count(*) FROM Chinese")).toLongLong();
        }
        const qint64 sizeBefore = QFileInfo(p.sqlitePath).size();
        const QString work = newFolder(QStringLiteral("compact"));
        // Leftovers of an interrupted compaction do not stand in the way.
        QFile(DatabaseFile::CompactOutputPath(work)).open(QIODevice::WriteOnly);
        QVERIFY(DatabaseFile::Compact(p.sqlitePath, work).ok());
        // Smaller, still valid, and with no safety copy or output file left in the work folder.
        QVERIFY(QFileInfo(p.sqlitePath).size() < sizeBefore);
        QVERIFY(FileUtil::IsValidDatabase(p.sqlitePath));
        QVERIFY(!QFile::exists(DatabaseFile::SafetyCopyPath(work)));
        QVERIFY(!QFile::exists(DatabaseFile::CompactOutputPath(work)));
        Conn c(p);
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT count(*) FROM Chinese")).toLongLong(), kept);
        // The planner's statistics come fresh with the compacted file.
        QVERIFY(scalar(c.db(), QStringLiteral("SELECT count(*) FROM sqlite_stat1 WHERE tbl='Chinese'")).toLongLong() > 0);
    }

    // The local road, driven from the upgrade page.
    void upgradeOlderLocalDatabase()
    {
        Msg::Recorder rec;
        const ConnectionParams p = freshDatabase(Engine::SQLite);
        qint64 exported = 0;
        qint64 chinese = 0;
        {
            Conn c(p);
            // The older shape is made through the test's own connection, and the expected numbers
            // are read before that connection closes.
            QVERIFY(makeOlder(c.db()));
            exported = rowsInList(c.db());
            chinese = scalar(c.db(), QStringLiteral("SELECT count(*) FROM Chinese")).toLongLong();
        }
        const QByteArray before = fileHash(p.sqlitePath);
        TfrmMain w;
        w.locateDatabase(p.sqlitePath);
        w.showPage(TfrmMain::PagePromote);
        QCOMPARE(w.promote->EditDBPathName->text(), p.sqlitePath);

        // "Back up first?" answered yes: the backup page, nothing touched.
        rec.answer(QMessageBox::Yes);
        w.promote->BitBtnPromoteClick();
        QCOMPARE(w.PageControl1->currentIndex(), int(TfrmMain::PageWholeFile));
        QCOMPARE(fileHash(p.sqlitePath), before);

        // Answers are used in the order the questions come. No skips the backup question, and the
        // following Yes continues past the list of refused rows.
        rec.answer(QMessageBox::No);
        // The refused duplicate operator is shown before anything is replaced; going on.
        rec.answer(QMessageBox::Yes);
        w.showPage(TfrmMain::PagePromote);
        w.promote->BitBtnPromoteClick();
        QVERIFY(rec.texts().contains(QStringLiteral("以下数据行无法写入新数据库：\nOperInfo：1 行（重复的键）"
                                                    "\n\n单击'是'，继续升级：这些数据行和原数据库都保存在备份目录中，以后可以再导入；"
                                                    "\n单击'否'，停止升级：数据库保持原样。")));
        // Every exported row is copied except the duplicate operator. The refused row is saved
        // under the window's backup path.
        QVERIFY(rec.last().startsWith(QStringLiteral("升级完成\n已复制 %1 行，拒绝 1 行\n被拒绝的行保存在 %2").arg(exported - 1).arg(w.BackUpPath)));
        QVERIFY(w.PageControl1->isEnabled());
        // The temporary work folder is gone after a successful upgrade, and the lock file stays.
        QVERIFY(!QFileInfo::exists(WorkPath(QStringLiteral("temp"))));
        QVERIFY(QFile::exists(AppLock::lockPathFor(p.sqlitePath)));

        Conn c(p);
        verifyUpgraded(c.db(), chinese);
        // A failed QCOMPARE inside verifyUpgraded returns only from that helper, so the test
        // checks for failure itself before going on.
        if (QTest::currentTestFailed())
            return;
        // The local road makes no server corrections.
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT count(*) FROM SaleDetail WHERE Sale_ID IS NULL AND AutoIndex <= 120")).toInt(), 20);
    }

    void upgradeStopsBeforeReplacingOnFailure()
    {
        const ConnectionParams p = freshDatabase(Engine::SQLite);
        {
            Conn c(p);
            QVERIFY(makeOlder(c.db()));
        }
        const QByteArray before = fileHash(p.sqlitePath);
        const QString work = newFolder(QStringLiteral("work"));
        // No template: the old file stays as it was.
        auto r = Upgrade::UpgradeLocalFile(p.sqlitePath, QDir(work).filePath(QStringLiteral("missing.db")), work);
        QCOMPARE(r.status, Upgrade::Status::TemplateFailed);
        QCOMPARE(fileHash(p.sqlitePath), before);
        // A template that lacks a table the work files need: the import stops, nothing replaced.
        const QString broken = QDir(work).filePath(QStringLiteral("broken.db"));
        // A copy of the real template with SaleDetail dropped. The import stops at that table and
        // reports it, and the old file keeps its hash.
        QVERIFY(QFile::copy(DatabaseFile::TemplatePath(), broken));
        {
            // Only the path is set, so this connection opens the broken template file.
            ConnectionParams b;
            b.sqlitePath = broken;
            Conn c(b);
            QVERIFY(exec(c.db(), QStringLiteral("DROP TABLE SaleDetail")));
        }
        r = Upgrade::UpgradeLocalFile(p.sqlitePath, broken, work);
        QCOMPARE(r.status, Upgrade::Status::ImportFailed);
        QCOMPARE(r.table, QStringLiteral("SaleDetail"));
        QCOMPARE(fileHash(p.sqlitePath), before);
    }

    // A row without a value for any column the table has is refused and counted, never
    // inserted as a row of defaults; a legacy column alone does not make a row.
    void rowWithoutValuesIsRefused_data()
    {
        TestSupport::addEngineRows();
    }

    void rowWithoutValuesIsRefused()
    {
        const ConnectionParams p = freshDatabase(currentEngine());
        const QString file = Upgrade::WorkFile(newFolder(QStringLiteral("rows")), QStringLiteral("Mixture"));
        {
            TableFile::Writer w;
            QVERIFY(w.open(file, QStringLiteral("Mixture"),
                           {{QStringLiteral("Herbal_ID"), QStringLiteral("INTEGER")},
                            {QStringLiteral("Drug_ID"), QStringLiteral("INTEGER")},
                            {QStringLiteral("OldNote"), QStringLiteral("TEXT")}}));
            // Three rows: one with real values; one entirely NULL; and one whose only value is in
            // OldNote, a column the table lacks. Only the first may be inserted.
            QVERIFY(w.addRow({1, 2, QVariant()}));
            QVERIFY(w.addRow({QVariant(), QVariant(), QVariant()}));
            QVERIFY(w.addRow({QVariant(), QVariant(), QStringLiteral("旧列")}));
            QVERIFY(w.commit());
        }
        TableFile::Reader rows;
        QVERIFY2(rows.open(file), qPrintable(rows.lastError()));
        Conn c(p);
        // OldNote is not a column of the target table, so it is dropped and reported. The two rows
        // without values are counted as refused.
        const RowCopy::Result r = RowCopy::CopyRows(c.db(), QStringLiteral("Mixture"), rows);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.copied, qint64(1));
        QCOMPARE(r.refused, qint64(2));
        QCOMPARE(r.droppedColumns, QStringList{QStringLiteral("OldNote")});
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT count(*) FROM Mixture")).toInt(), 1);
    }

    // The refused rows name their tables as the schema spells them, whatever spelling the
    // upgrade's own list keeps ("cabinet").
    void refusalsNameTablesAsTheSchema()
    {
        // The lower-case "cabinet" comes out spelled "Cabinet". The entries keep their order, one
        // per line.
        QCOMPARE(Upgrade::RefusalsText({{QStringLiteral("cabinet"), QStringLiteral("重复的键"), 2}, {QStringLiteral("OperInfo"), QStringLiteral("重复的键"), 1}}),
                 QStringLiteral("Cabinet：2 行（重复的键）\nOperInfo：1 行（重复的键）"));
    }

    // Rows the table refuses (here: keys it holds) each end their savepoint: the server keeps a
    // lock per savepoint left open, and a large file of refused rows ran out of lock space.
    void refusedRowsEndTheirSavepoints_data()
    {
        TestSupport::addEngineRows();
    }

    void refusedRowsEndTheirSavepoints()
    {
        const ConnectionParams p = freshDatabase(currentEngine());
        Conn c(p);
        // Key 1 now exists, so each of the 40 rows carrying key 1 collides. Only the row with key
        // 2 can go in.
        QVERIFY(exec(c.db(), QStringLiteral("INSERT INTO Cabinet (Cabinet_ID, Name, CType) VALUES (1, '一号柜', '')")));
        const QString file = Upgrade::WorkFile(newFolder(QStringLiteral("refused")), QStringLiteral("Cabinet"));
        constexpr int Refused = 40;
        {
            TableFile::Writer w;
            QVERIFY(w.open(file, QStringLiteral("Cabinet"),
                           {{QStringLiteral("Cabinet_ID"), QStringLiteral("INTEGER")}, {QStringLiteral("Name"), QStringLiteral("TEXT")}}));
            for (int i = 0; i < Refused; ++i)
                QVERIFY(w.addRow({1, QStringLiteral("重复")}));
            QVERIFY(w.addRow({2, QStringLiteral("二号柜")}));
            QVERIFY(w.commit());
        }
        TableFile::Reader rows;
        QVERIFY2(rows.open(file), qPrintable(rows.lastError()));
        const bool pg = Dialect::of(c.db()).isPostgres();
        int mostLocks = 0;
        RowCopy::Options o;
        // On PostgreSQL each refusal samples how many transaction-id locks this session holds. The
        // maximum must stay at 2 rather than grow with the 40 refusals. On SQLite the callback
        // does nothing and mostLocks stays 0.
        o.rowRefused = [&](const QString&) {
            if (pg)
                mostLocks = std::max(mostLocks, scalar(c.db(), QStringLiteral("SELECT count(*) FROM pg_locks WHERE pid = pg_backend_pid() AND locktype = 'transactionid'")).toInt());
        };
        const RowCopy::Result r = RowCopy::CopyRows(c.db(), QStringLiteral("Cabinet"), rows, o);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.copied, qint64(1));
        QCOMPARE(r.refused, qint64(Refused));
        QVERIFY2(mostLocks <= 2, qPrintable(QString::number(mostLocks)));
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT Name FROM Cabinet WHERE Cabinet_ID = 2")).toString(), QStringLiteral("二号柜"));
    }

    // The server road: export from a local file or a server database, import into a server
    // database made from the current layout, then the corrections.
    void upgradeIntoServer_data()
    {
        TestSupport::addEngineRows();
    }

    void upgradeIntoServer()
    {
        if (!engines().contains(Engine::PostgreSQL))
            QSKIP("KELVARO_TEST_PGURL is not set");
        // The source comes from whichever engine the data row picks. The target is always a fresh
        // PostgreSQL database.
        const ConnectionParams source = freshDatabase(currentEngine());
        const ConnectionParams target = freshDatabase(Engine::PostgreSQL);
        const QString work = newFolder(QStringLiteral("work"));
        qint64 exported = 0;
        qint64 chinese = 0;
        {
            Conn s(source);
            QVERIFY(makeOlder(s.db()));
            exported = rowsInList(s.db());
            chinese = scalar(s.db(), QStringLiteral("SELECT count(*) FROM Chinese")).toLongLong();
            // The export writes one work file per table present in the source. HerbCheck was
            // dropped by makeOlder, so it gets no file.
            const auto r = Upgrade::SourceToTemp(s.db(), work);
            QVERIFY2(r.ok, qPrintable(r.error));
        }
        QVERIFY(!QFile::exists(Upgrade::WorkFile(work, QStringLiteral("HerbCheck"))));
        const QString saleFile = Upgrade::WorkFile(work, QStringLiteral("SaleDetail"));
        // Work files must be neither readable nor writable by group or others.
        QCOMPARE(QFile::permissions(saleFile) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());

        Conn t(target);
        QStringList refusedTables;
        QStringList refusedRows;
        Upgrade::ImportOptions o;
        // With stopOnTableError off, a refused row is reported through the callback and the import
        // goes on to the remaining tables.
        o.stopOnTableError = false;
        o.rowRefused = [&](const QString& table, const QString& e) {
            refusedTables << table;
            refusedRows << e;
        };
        const auto r = Upgrade::TempToPromote(t.db(), work, {}, o);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.refused, qint64(1));
        QCOMPARE(refusedTables, QStringList{QStringLiteral("OperInfo")});
        // The row is named by its place in the file and its first value.
        QVERIFY2(refusedRows.front().contains(QRegularExpression(QStringLiteral("^第\\d+行（\\w+=.*）："))), qPrintable(refusedRows.front()));
        QCOMPARE(r.copied, exported - 1);
        QString error;
        // The corrections run after the import, on the same target connection.
        QVERIFY2(Upgrade::ApplyServerCorrections(t.db(), &error), qPrintable(error));
        // The copied lines are summed, and the triggers keep the sums again.
        QVERIFY(scalar(t.db(), QStringLiteral("SELECT count(*) FROM SaleSumDrug")).toInt() > 0);
        QCOMPARE(scalar(t.db(), QStringLiteral("SELECT count(*) FROM SumBulk")).toInt(), 0);
        // The summary table is filled from the copied sale lines, SumBulk is left empty, and the
        // helper checks that the sums match the lines.
        QVERIFY(TestSupport::sumsAgreeWithLines(t.db()));
        // Clearing the temporary data removes the whole work folder.
        QVERIFY(Upgrade::ClearTempData(work));
        QVERIFY(!QFileInfo::exists(work));

        verifyUpgraded(t.db(), chinese);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(scalar(t.db(), QStringLiteral("SELECT count(*) FROM SaleDetail WHERE Sale_ID IS NULL AND AutoIndex <= 120")).toInt(), 0);
        QCOMPARE(scalar(t.db(), QStringLiteral("SELECT Sale_ID FROM SaleDetail WHERE AutoIndex=6")).toString(), QStringLiteral("001"));
        // Storage row 6 named a cabinet that is not in Cabinet. After the corrections it names
        // '一号柜'.
        QCOMPARE(scalar(t.db(), QStringLiteral("SELECT Cabinet FROM StorageInfo WHERE AutoIndex=6")).toString(), QStringLiteral("一号柜"));
        // Cabinet 3 had NULL isCabinet and now holds 1. Cabinet 7's explicit 0 stays 0.
        QCOMPARE(scalar(t.db(), QStringLiteral("SELECT isCabinet FROM Cabinet WHERE Cabinet_ID=3")).toInt(), 1);
        QCOMPARE(scalar(t.db(), QStringLiteral("SELECT isCabinet FROM Cabinet WHERE Cabinet_ID=7")).toInt(), 0);
    }

    // Only a database of this system replaces the database; the replaced one is kept.
    void restoreTakesOnlyADatabaseOfThisSystem()
    {
        Msg::Recorder rec;
        const ConnectionParams p = freshDatabase(Engine::SQLite);
        {
            Conn c(p);
            QVERIFY(exec(c.db(), QStringLiteral("INSERT INTO DrugInfo (Drug_ID, DrugName) VALUES (1, '恢复前')")));
        }
        const QString folder = newFolder(QStringLiteral("foreign"));
        // Two sources that are not of this system: a zero-byte file, and a valid SQLite file whose
        // tables do not match the layout.
        const QString empty = QDir(folder).filePath(QStringLiteral("empty.db"));
        QVERIFY(QFile(empty).open(QIODevice::WriteOnly));
        const QString foreign = QDir(folder).filePath(QStringLiteral("foreign.db"));
        {
            ConnectionParams f;
            f.sqlitePath = foreign;
            QSqlDatabase db = AddDatabase(QStringLiteral("foreign_db"), f);
            QVERIFY(db.open());
            QVERIFY(exec(db, QStringLiteral("CREATE TABLE DrugInfo (Drug_ID INTEGER)")));
            QVERIFY(exec(db, QStringLiteral("CREATE TABLE Notes (t TEXT)")));
            db.close();
        }
        // The QSqlDatabase handle has left its block, so the named connection can be removed
        // without Qt warning that it is still in use.
        QSqlDatabase::removeDatabase(QStringLiteral("foreign_db"));
        const QByteArray before = fileHash(p.sqlitePath);
        TfrmMain w;
        // A fresh backup folder, so the test can check exactly which files a restore leaves in it.
        w.BackUpPath = newFolder(QStringLiteral("bk")) + QLatin1Char('/');
        w.locateDatabase(p.sqlitePath);
        for (const QString& source : {empty, foreign}) {
            w.wholeFile->edtRestoreFile->setText(source);
            w.wholeFile->bbtnDBRestoreClick();
            QCOMPARE(rec.last(), QStringLiteral("数据库恢复失败!"));
            QCOMPARE(fileHash(p.sqlitePath), before);
        }
        // A refused restore keeps no copy of the current database.
        QVERIFY(QDir(w.BackUpPath).entryList(QDir::Files).isEmpty());
        // The upgrade refuses such a source as well, before anything is written.
        const auto up = Upgrade::UpgradeLocalFile(foreign, DatabaseFile::TemplatePath(), newFolder(QStringLiteral("work")));
        QCOMPARE(up.status, Upgrade::Status::ExportFailed);

        const QString backup = QDir(newFolder(QStringLiteral("bk"))).filePath(QStringLiteral("b.db"));
        QVERIFY(DatabaseFile::Backup(freshDatabase(Engine::SQLite).sqlitePath, backup).ok());
        w.wholeFile->edtRestoreFile->setText(backup);
        w.wholeFile->bbtnDBRestoreClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库恢复成功"));
        // A successful restore keeps exactly one copy of the database it replaced. The copy's name
        // starts with the prefix used for copies kept before a restore, and it still holds the row
        // written before.
        const QStringList kept = QDir(w.BackUpPath).entryList(QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept.first().startsWith(QStringLiteral("DrugDB(恢复前")));
        ConnectionParams s;
        s.sqlitePath = QDir(w.BackUpPath).filePath(kept.first());
        Conn c(s);
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT DrugName FROM DrugInfo WHERE Drug_ID=1")).toString(), QStringLiteral("恢复前"));
    }

    // A restore killed while it keeps the safety copy, and the main program's automatic copy
    // killed half-way, leave half-made copies (each with its journal) in the safety folder and
    // beside the database; the next restore removes them, and keeps a copy another process is
    // still writing there, and files that are none of these.
    void interruptedRestoresLeaveNothingBehind()
    {
        const QString folder = newFolder(QStringLiteral("DB"));
        const QString database = QDir(folder).filePath(QStringLiteral("DrugDB.db"));
        const QString safety = newFolder(QStringLiteral("safety"));
        const QString backup = QDir(newFolder(QStringLiteral("bk"))).filePath(QStringLiteral("b.db"));
        // Large enough that each copy takes a while.
        for (const QString& path : {database, backup}) {
            QVERIFY(QFile::copy(freshDatabase(Engine::SQLite).sqlitePath, path));
            ConnectionParams big;
            big.sqlitePath = path;
            Conn c(big);
            QVERIFY(exec(c.db(), QStringLiteral("CREATE TABLE Filler (b BLOB)")));
            QVERIFY(exec(c.db(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000)"
                                                " INSERT INTO Filler SELECT randomblob(20000) FROM n")));
        }
        // Lists the hidden files whose names start with a dot and have ".db." inside them, ending
        // in ".tmp" or ".tmp-journal". These are what the copies being written are named.
        const auto halfMade = [](const QString& dir) {
            return QDir(dir).entryList({QStringLiteral(".*.db.*.tmp"), QStringLiteral(".*.db.*.tmp-journal")}, QDir::Files | QDir::Hidden);
        };
        // A step in a process of its own, killed once a journal named `journal` shows in `watched`.
        const auto killed = [&](const QStringList& step, const QString& watched, const QString& journal = QStringLiteral(".*.tmp-journal")) {
            for (int attempt = 0; attempt < 10; ++attempt) {
                QProcess child;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QStringLiteral("KELVARO_TEST_CHILD"), step.join(QLatin1Char('|')));
                child.setProcessEnvironment(env);
                child.start(QCoreApplication::applicationFilePath(), {});
                if (!child.waitForStarted())
                    return false;
                while (!child.waitForFinished(0)) {
                    const QStringList made = QDir(watched).entryList({journal}, QDir::Files | QDir::Hidden);
                    // Waiting for a non-zero size means the copy has really started writing, not
                    // just created its journal.
                    if (!made.isEmpty() && QFileInfo(QDir(watched).filePath(made.first())).size() > 0) {
                        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
                        child.waitForFinished();
                        return true;
                    }
                    QThread::usleep(100);
                }
            }
            return false;
        };
        // A killed restore leaves its unfinished safety copy, with its journal, in the safety
        // folder. A killed live copy leaves two files next to the database.
        QVERIFY(killed({QStringLiteral("restore"), backup, database, safety}, safety));
        QVERIFY(killed({QStringLiteral("copy"), database, QDir(folder).filePath(QStringLiteral("AutoSaveDB.db"))}, folder));
        QCOMPARE(halfMade(safety).size(), 2);
        QCOMPARE(halfMade(folder).size(), 2);
        // Another process making a copy beside the database holds its file.
        QFile live(QDir(folder).filePath(QStringLiteral(".AutoSaveDB.db.a1b2c3.tmp")));
        QVERIFY(live.open(QIODevice::WriteOnly));
        QCOMPARE(::flock(live.handle(), LOCK_EX | LOCK_NB), 0);
        // Neither name fits the pattern: one lacks ".db." and the other lacks the leading dot. The
        // restore must leave both in place.
        const QStringList unrelated = {QStringLiteral(".notes.a1b2c3.tmp"), QStringLiteral("DrugDB.db.a1b2c3.tmp")};
        for (const QString& name : unrelated)
            QVERIFY(QFile(QDir(folder).filePath(name)).open(QIODevice::WriteOnly));

        QVERIFY(DatabaseFile::Restore(backup, database, safety).ok());
        // The restore removes both folders' leftovers except the file still under flock. The
        // database then matches the backup byte for byte.
        QCOMPARE(halfMade(folder), QStringList{QStringLiteral(".AutoSaveDB.db.a1b2c3.tmp")});
        QVERIFY(halfMade(safety).isEmpty());
        for (const QString& name : unrelated)
            QVERIFY2(QFile::exists(QDir(folder).filePath(name)), qPrintable(name));
        QCOMPARE(fileHash(database), fileHash(backup));
        // Once its writer has gone, the next compaction takes it; a compaction killed while it
        // writes the compacted file leaves nothing to the next one either.
        live.close();
        const QString work = newFolder(QStringLiteral("work"));
        // A compaction killed while its journal is in the work folder leaves files there. The next
        // Compact must succeed and leave both the work folder and the database folder free of
        // leftovers.
        QVERIFY(killed({QStringLiteral("compact"), database, work}, work, QStringLiteral("temp.db-journal")));
        QVERIFY(!QDir(work).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(DatabaseFile::Compact(database, work).ok());
        QVERIFY(halfMade(folder).isEmpty());
        QCOMPARE(QDir(work).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // An older database wrote two receipt lines with one key in the same second. A key that
    // nothing else names takes the next free key; one that a stock row names cannot be
    // told apart, so its later row is refused: the user stops (nothing changes) or goes on
    // (the row is kept in an importable file, the old database as a safety copy).
    void upgradeKeepsDuplicateClockKeys_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("stop") << false;
        QTest::newRow("go on") << true;
    }

    void upgradeKeepsDuplicateClockKeys()
    {
        QFETCH(bool, goOn);
        Msg::Recorder rec;
        const ConnectionParams p = freshDatabase(Engine::SQLite);
        {
            Conn c(p);
            // Dropping the unique index lets duplicate keys in. Key ...100000001 gets amounts 5
            // and 7, and key ...110000001 gets 5 and 12. Only the second of these keys is named by
            // a storage row.
            for (const char* sql : {
                     "DROP INDEX ux_StockInfo_Stock_Index",
                     "INSERT INTO StockInfo (Stock_Index, Drug_ID, StockAmount) VALUES ('20091210100000001', 1, 5)",
                     "INSERT INTO StockInfo (Stock_Index, Drug_ID, StockAmount) VALUES ('20091210100000001', 2, 7)",
                     "INSERT INTO StockInfo (Stock_Index, Drug_ID, StockAmount) VALUES ('20091210100000002', 3, 1)",
                     "INSERT INTO StockInfo (Stock_Index, Drug_ID, StockAmount) VALUES ('20091210110000001', 4, 5)",
                     "INSERT INTO StockInfo (Stock_Index, Drug_ID, StockAmount) VALUES ('20091210110000001', 5, 12)",
                     "INSERT INTO StorageInfo (Stock_Index, Cabinet, StockAmount) VALUES ('20091210110000001', '一号柜', 3)",
                 })
                QVERIFY(exec(c.db(), QString::fromUtf8(sql)));
        }
        const QByteArray before = fileHash(p.sqlitePath);
        TfrmMain w;
        w.BackUpPath = newFolder(QStringLiteral("bk")) + QLatin1Char('/');
        w.locateDatabase(p.sqlitePath);
        w.IsBackedUp = true;
        // The single answer decides the question listing the refused rows. It is Yes or No
        // depending on the data row.
        rec.answer(goOn ? QMessageBox::Yes : QMessageBox::No);
        w.promote->BitBtnPromoteClick();
        QVERIFY(rec.texts().contains(QStringLiteral("以下数据行无法写入新数据库：\nStockInfo：1 行（重复的键）"
                                                    "\n\n单击'是'，继续升级：这些数据行和原数据库都保存在备份目录中，以后可以再导入；"
                                                    "\n单击'否'，停止升级：数据库保持原样。")));
        QVERIFY(!QFileInfo::exists(WorkPath(QStringLiteral("temp"))));
        // Stopping leaves the old file byte for byte and writes nothing into the backup folder.
        if (!goOn) {
            QCOMPARE(rec.last(), QStringLiteral("升级已停止，数据库保持原样。"));
            QCOMPARE(fileHash(p.sqlitePath), before);
            QVERIFY(QDir(w.BackUpPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
            return;
        }
        const QDir bk(w.BackUpPath);
        // Going on writes one folder into the backup path holding the refused StockInfo work file.
        // The final message names that folder, and a valid copy of the old database is kept beside
        // it.
        const QStringList folders = bk.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(folders.size(), 1);
        const QString refusedFile = Upgrade::WorkFile(bk.filePath(folders.first()), QStringLiteral("StockInfo"));
        QVERIFY(rec.last().contains(bk.filePath(folders.first())));
        QVERIFY(FileUtil::IsValidDatabase(bk.filePath(bk.entryList({QStringLiteral("DrugDB(升级前*")}, QDir::Files).value(0))));

        Conn c(p);
        // 5 + 7 + 1 + 5 of the rows that could be kept; the stock row keeps its receipt line.
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT count(*) FROM StockInfo")).toInt(), 4);
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT StockAmount FROM StockInfo WHERE Stock_Index='20091210100000001'")).toInt(), 5);
        // The second row with key ...100000001 moves to ...100000003, because ...100000002 was
        // already taken.
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT StockAmount FROM StockInfo WHERE Stock_Index='20091210100000003'")).toInt(), 7);
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT StockAmount FROM StockInfo WHERE Stock_Index='20091210110000001'")).toInt(), 5);
        // The kept row goes back in once the user has settled which receipt the key means.
        QVERIFY(exec(c.db(), QStringLiteral("DELETE FROM StockInfo WHERE Stock_Index='20091210110000001'")));
        TableFile::Reader rows;
        QVERIFY2(rows.open(refusedFile), qPrintable(rows.lastError()));
        QCOMPARE(rows.table(), QStringLiteral("StockInfo"));
        const RowCopy::Result r = RowCopy::CopyRows(c.db(), QStringLiteral("StockInfo"), rows);
        QCOMPARE(r.copied, qint64(1));
        QCOMPARE(r.droppedColumns, QStringList{QStringLiteral("RefusedReason")});
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT StockAmount FROM StockInfo WHERE Stock_Index='20091210110000001'")).toInt(), 12);
    }

    // A lost work file of an exported table stops the import before anything is written; the
    // work files hold no password in the clear.
    void importNeedsEveryExportedWorkFile_data()
    {
        TestSupport::addEngineRows();
    }

    void importNeedsEveryExportedWorkFile()
    {
        const ConnectionParams source = freshDatabase(Engine::SQLite);
        const ConnectionParams target = freshDatabase(currentEngine());
        const QString work = newFolder(QStringLiteral("work"));
        Conn t(target);
        // Nothing exported yet.
        auto r = Upgrade::TempToPromote(t.db(), work);
        QVERIFY(!r.ok);
        {
            Conn s(source);
            QVERIFY(makeOlder(s.db()));
            QVERIFY(Upgrade::SourceToTemp(s.db(), work).ok);
        }
        // Scans every value in the exported operator and settings files. Neither clear-text
        // password that makeOlder wrote may appear in them.
        for (const QString& table : {QStringLiteral("OperInfo"), QStringLiteral("VersionInfo")}) {
            TableFile::Reader rows;
            QVERIFY(rows.open(Upgrade::WorkFile(work, table)));
            while (rows.next()) {
                for (int i = 0; i < rows.columns().size(); ++i) {
                    const QString v = rows.value(i).toString();
                    QVERIFY2(v != QLatin1String("123") && v != QLatin1String("old123"), qPrintable(table));
                }
            }
        }
        // With one exported table's file gone, the import fails and names it. Cabinet and OperInfo
        // stay empty even though the source held rows for both, which shows nothing was imported
        // before the check.
        QVERIFY(QFile::remove(Upgrade::WorkFile(work, QStringLiteral("DrugInfo"))));
        r = Upgrade::TempToPromote(t.db(), work);
        QVERIFY(!r.ok);
        QCOMPARE(r.table, QStringLiteral("DrugInfo"));
        QCOMPARE(scalar(t.db(), QStringLiteral("SELECT count(*) FROM Cabinet")).toInt(), 0);
        QCOMPARE(scalar(t.db(), QStringLiteral("SELECT count(*) FROM OperInfo")).toInt(), 0);
    }

    // The server road's import with a work file gone or unreadable: the page names the table
    // and the reason, and nothing is imported.
    void importPageShowsAMissingWorkFile_data()
    {
        // Each data row sets what replaces the DrugInfo work file (nothing, or junk bytes) and the
        // start of the reason the error message must give.
        QTest::addColumn<QByteArray>("content"); // empty: the file is removed
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("备份文件不存在: ");
        QTest::newRow("unreadable") << QByteArray("not a table file") << QStringLiteral("备份文件无法读取: ");
    }

    void importPageShowsAMissingWorkFile()
    {
        if (!engines().contains(Engine::PostgreSQL))
            QSKIP("KELVARO_TEST_PGURL is not set");
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const ConnectionParams target = freshDatabase(Engine::PostgreSQL);
        TfrmMain w;
        // The export goes into the window's own work folder, which is where the page's import
        // reads.
        QVERIFY(w.checkWorkFolder());
        {
            Conn s(freshDatabase(Engine::SQLite));
            QVERIFY(makeOlder(s.db()));
            QVERIFY(Upgrade::SourceToTemp(s.db(), w.workFolder()).ok);
        }
        const QString file = Upgrade::WorkFile(w.workFolder(), QStringLiteral("DrugInfo"));
        QVERIFY(QFile::remove(file));
        if (!content.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        w.showPage(TfrmMain::PagePromote);
        w.promote->RB_DestSQL->click();
        w.promote->EditServer->setText(target.host);
        w.promote->EditDB->setText(target.database);
        w.promote->EditUser->setText(target.user);
        w.promote->EditPassword->setText(target.password);
        // The recorder is created only after the export, so it sees just the two messages the
        // import button produces: the connection success, then an error naming the table, the
        // reason and the file path.
        Msg::Recorder rec;
        w.promote->BitBtn2Click();
        QCOMPARE(rec.records.size(), size_t(2));
        QCOMPARE(rec.records[0].text, QStringLiteral("连接SQLServer数据库成功!"));
        QCOMPARE(rec.records[1].kind, Msg::Kind::Error);
        QVERIFY2(rec.records[1].text.startsWith(QStringLiteral("升级表格DrugInfo出现异常 | ") + reason + file), qPrintable(rec.last()));
        Conn t(target);
        QCOMPARE(scalar(t.db(), QStringLiteral("SELECT count(*) FROM Cabinet")).toInt(), 0);
        QVERIFY(Upgrade::ClearTempData(w.workFolder()));
    }

    // Each master table: back up, empty, restore gives the same rows; a second restore adds
    // nothing and says so; a file of another table is refused.
    void masterTablesRoundTrip_data()
    {
        TestSupport::addEngineRows();
    }

    void masterTablesRoundTrip()
    {
        const ConnectionParams p = freshDatabase(currentEngine());
        Conn c(p);
        const QString hash = HashPassword(QStringLiteral("pw"));
        // One row in each master table, with values that are easy to lose: empty strings, NULLs,
        // the fractions 0.1 and 1e-7, a time of day, and an operator password already hashed.
        for (const QString& sql : {
                 QStringLiteral("INSERT INTO DrugInfo (Drug_ID, DrugName, DrugSpec, Manufacturer) VALUES (7, '阿莫西林', '', NULL)"),
                 QStringLiteral("INSERT INTO ManufactureInfo (manu_ID, Manu_Name, zip_code) VALUES (3, '某制药', '')"),
                 QStringLiteral("INSERT INTO Customer (Customer_ID, Name, py_code) VALUES (4, '张三', 'ZS')"),
                 QStringLiteral("INSERT INTO SupplyerInfo (Supplyer_ID, Name, Receive, Pay, FR_BookVTime) VALUES (5, '供应商', 0.1, 1e-7, '2009-12-10 08:30:00')"),
                 QStringLiteral("INSERT INTO OperInfo (Oper_ID, OperName, OperPwd) VALUES ('009', '李四', '%1')").arg(hash),
                 QStringLiteral("INSERT INTO DrugType (Type_ID, Name) VALUES (8, '西药')"),
                 QStringLiteral("INSERT INTO MedicamentType (MedicamentType_ID, Name) VALUES (9, '片剂')"),
                 QStringLiteral("INSERT INTO Cabinet (Cabinet_ID, Name, CType) VALUES (6, '一号柜', '')"),
             })
            QVERIFY2(exec(c.db(), sql), qPrintable(sql));
        // Renders each row as one string, ordered by the first column. NULL gets a marker of its
        // own, and doubles are printed to 17 significant digits, so a value that changes by one
        // bit no longer compares equal.
        const auto snapshot = [&c](const QString& table) {
            QStringList out;
            QSqlQuery q(c.db());
            q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i) {
                    const QVariant v = q.value(i);
                    row << (v.isNull() ? QStringLiteral("<null>")
                            : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                              : v.toString());
                }
                out << row.join(QLatin1Char('|'));
            }
            return out;
        };
        const QString folder = newFolder(QStringLiteral("master"));
        // For every master table: back up, check the file's permissions, empty the table, and
        // restore. The restore must add exactly the old rows. A second restore must add none and
        // skip them all. The empty path passed means no lock is checked.
        for (const auto& item : MasterTables::Items()) {
            const QStringList before = snapshot(item.table);
            QVERIFY2(!before.isEmpty(), qPrintable(item.table));
            // The name is the folder, the item's text, then the date as yy-MM-dd and ".dat". For
            // 2009-12-10 that gives the name checked further down.
            const QString file = MasterTables::ProposedFileName(folder + QLatin1Char('/'), item.text, QDate(2009, 12, 10));
            const auto b = MasterTables::BackupMasterTable(c.db(), item.table, file);
            QVERIFY2(b.ok, qPrintable(b.error));
            QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
            QVERIFY(exec(c.db(), QStringLiteral("DELETE FROM ") + item.table));
            auto r = MasterTables::RestoreMasterTable(c.db(), item.table, file, QString());
            QVERIFY2(r.ok(), qPrintable(r.error));
            QCOMPARE(r.added, qint64(before.size()));
            QCOMPARE(snapshot(item.table), before);
            r = MasterTables::RestoreMasterTable(c.db(), item.table, file, QString());
            QCOMPARE(r.added, qint64(0));
            QCOMPARE(r.skipped, qint64(before.size()));
        }
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/药品基本信息表09-12-10.dat")));
        // A file of another table never goes into the chosen one.
        const auto wrong = MasterTables::RestoreMasterTable(
            c.db(), QStringLiteral("Cabinet"), MasterTables::ProposedFileName(folder + QLatin1Char('/'), QStringLiteral("药品基本信息表"), QDate(2009, 12, 10)),
            QString());
        // The drug-information file is offered to Cabinet and refused as WrongFile. Cabinet keeps
        // its one row.
        QCOMPARE(wrong.status, MasterTables::RestoreResult::WrongFile);
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT count(*) FROM Cabinet")).toInt(), 1);
        // The restored keys leave the next insert a free key.
        QVERIFY(exec(c.db(), QStringLiteral("INSERT INTO DrugInfo (DrugName) VALUES ('新药')")));
        // The restored drug key was 7, so the next insert must get 8.
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT Drug_ID FROM DrugInfo WHERE DrugName='新药'")).toInt(), 8);

        // A crafted operator file with a clear password and a foreign column: the row arrives
        // with the password as a hash that logs in.
        const QString crafted = QDir(folder).filePath(QStringLiteral("crafted.dat"));
        {
            TableFile::Writer w;
            // The file claims to be OperInfo. Foreign1 is not a column of the table, and the
            // password is stored in the clear.
            QVERIFY(w.open(crafted, QStringLiteral("OperInfo"),
                           {{QStringLiteral("Oper_ID"), QStringLiteral("TEXT")}, {QStringLiteral("OperName"), QStringLiteral("TEXT")},
                            {QStringLiteral("OperPwd"), QStringLiteral("TEXT")}, {QStringLiteral("Foreign1"), QStringLiteral("TEXT")}}));
            QVERIFY(w.addRow({QStringLiteral("010"), QStringLiteral("王五"), QStringLiteral("secret"), QStringLiteral("x")}));
            QVERIFY(w.commit());
        }
        const auto r = MasterTables::RestoreMasterTable(c.db(), QStringLiteral("OperInfo"), crafted, QString());
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.added, qint64(1));
        const QString stored = scalar(c.db(), QStringLiteral("SELECT OperPwd FROM OperInfo WHERE Oper_ID='010'")).toString();
        QVERIFY(stored != QLatin1String("secret"));
        QVERIFY(VerifyPassword(QStringLiteral("secret"), stored));
    }

    void masterTableRestoreRefusedWhileInUse()
    {
        const ConnectionParams p = freshDatabase(Engine::SQLite);
        Conn c(p);
        const QString file = QDir(newFolder(QStringLiteral("master"))).filePath(QStringLiteral("c.dat"));
        // A table backup made through this connection, with no lock held yet.
        QVERIFY(MasterTables::BackupMasterTable(c.db(), QStringLiteral("Cabinet"), file).ok);
        AppLock mainProgram;
        QVERIFY(mainProgram.acquire(p.sqlitePath, AppLock::Mode::Shared));
        // Given the database path, the restore checks the lock and refuses while another holder
        // has it shared. It succeeds once that lock is released.
        QCOMPARE(MasterTables::RestoreMasterTable(c.db(), QStringLiteral("Cabinet"), file, p.sqlitePath).status,
                 MasterTables::RestoreResult::Locked);
        mainProgram.release();
        QVERIFY(MasterTables::RestoreMasterTable(c.db(), QStringLiteral("Cabinet"), file, p.sqlitePath).ok());
    }

    // Page 2 on either road: its checks and messages, the table chosen in the list (never
    // one named in the file's path), a file of another table refused, the lock respected.
    void masterTablesPage_data()
    {
        TestSupport::addEngineRows();
    }

    void masterTablesPage()
    {
        Msg::Recorder rec;
        const ConnectionParams p = freshDatabase(currentEngine());
        const bool local = p.engine == Engine::SQLite;
        TfrmMain w;
        // A backup folder whose name is an item text must not decide the target table.
        w.BackUpPath = newFolder(QStringLiteral("货柜信息表")) + QLatin1Char('/');
        auto* page = w.baseTables;
        // On the local road, pressing backup with no database located asks for one and switches to
        // the locate page.
        if (local) {
            page->bbtnBaseBackUpClick();
            QCOMPARE(rec.last(), QStringLiteral("请先输入数据库所在位置"));
            QCOMPARE(w.PageControl1->currentIndex(), int(TfrmMain::PageLocate));
        }
        QVERIFY(connectWindow(w, p));
        const QSqlDatabase db = w.adoConnect();
        QVERIFY(exec(db, QStringLiteral("INSERT INTO DrugType (Type_ID, Name) VALUES (8, '西药')")));
        QVERIFY(exec(db, QStringLiteral("INSERT INTO Cabinet (Cabinet_ID, Name) VALUES (6, '一号柜')")));

        page->bbtnBaseBackUpClick();
        QCOMPARE(rec.last(), QStringLiteral("请选择要备份的表名"));
        // Index 5 is the DrugType item, as the restore at the end shows. Choosing it without a
        // file name is refused first.
        page->cbbxBaseTable->setCurrentIndex(5);
        page->bbtnBaseBackUpClick();
        QCOMPARE(rec.last(), QStringLiteral("请指定要备份的文件名"));
        // The table change proposes a file in the backup folder, named after the table and today's
        // date as yy-MM-dd.
        page->cbbxBaseTableChange();
        const QString file = w.BackUpPath + QStringLiteral("药品类型表") + QDate::currentDate().toString(QStringLiteral("yy-MM-dd"))
                             + QStringLiteral(".dat");
        QCOMPARE(page->edtBackUpFile->text(), file);
        // A file that cannot be written is reported and leaves nothing behind.
        QVERIFY(QDir().mkpath(w.BackUpPath + QStringLiteral("blocked.dat")));
        page->edtBackUpFile->setText(w.BackUpPath + QStringLiteral("blocked.dat"));
        page->bbtnBaseBackUpClick();
        QVERIFY(rec.last().startsWith(QStringLiteral("药品类型表备份失败!")));
        QVERIFY(QDir(w.BackUpPath).entryList(QDir::Files | QDir::Hidden).isEmpty());
        page->cbbxBaseTableChange();
        page->bbtnBaseBackUpClick();
        QCOMPARE(rec.last(), QStringLiteral("药品类型表备份成功"));

        // Both file dialogs open in the backup folder with the backup files' filter.
        rec.modalHandler = [&](QDialog* d) {
            auto* fd = qobject_cast<QFileDialog*>(d);
            if (!fd || fd->directory().absolutePath() != QDir(w.BackUpPath).absolutePath()
                || fd->nameFilters() != QStringList{QStringLiteral("数据库备份文件(*.dat)")})
                return int(QDialog::Rejected);
            fd->selectFile(file);
            return int(QDialog::Accepted);
        };
        page->edtBackUpFile->clear();
        page->SpeedButton2Click();
        QCOMPARE(page->edtBackUpFile->text(), file);
        page->SpeedButton1Click();
        QCOMPARE(page->edtRestoreFile->text(), file);

        // DrugType is emptied so the restore's count of added rows can be checked.
        QVERIFY(exec(db, QStringLiteral("DELETE FROM DrugType")));
        page->edtRestoreFile->clear();
        page->bbtnBaseRestoreClick();
        QCOMPARE(rec.last(), QStringLiteral("请选择备份文件"));
        page->edtRestoreFile->setText(w.BackUpPath + QStringLiteral("missing.dat"));
        page->bbtnBaseRestoreClick();
        QCOMPARE(rec.last(), QStringLiteral("指定的位置文件不存在, 请重新输入"));
        page->edtRestoreFile->setText(file);
        // The checks come in order: no file, missing file, no table chosen, then a file of another
        // table. Index 7 is the cabinet item, and choosing it must be refused without touching
        // Cabinet.
        page->cbbxBaseTable->setCurrentIndex(-1);
        page->bbtnBaseRestoreClick();
        QCOMPARE(rec.last(), QStringLiteral("请选择要恢复的表名"));
        page->cbbxBaseTable->setCurrentIndex(7);
        page->bbtnBaseRestoreClick();
        QCOMPARE(rec.last(), QStringLiteral("所选文件不是货柜信息表的备份文件"));
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM Cabinet")).toInt(), 1);

        // On the local road, a shared lock held elsewhere blocks the restore, and DrugType stays
        // empty.
        if (local) {
            AppLock mainProgram;
            QVERIFY(mainProgram.acquire(p.sqlitePath, AppLock::Mode::Shared));
            page->cbbxBaseTable->setCurrentIndex(5);
            page->bbtnBaseRestoreClick();
            QCOMPARE(rec.last(), QStringLiteral("Kelvaro程序正在使用此数据库，请先关闭Kelvaro程序再恢复"));
            QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM DrugType")).toInt(), 0);
        }
        page->cbbxBaseTable->setCurrentIndex(5);
        page->bbtnBaseRestoreClick();
        // The message reports one row added and none skipped. The unrelated Cabinet row is
        // untouched and the progress bar ends full. Running again reports zero added and one
        // skipped.
        QCOMPARE(rec.last(), QStringLiteral("药品类型表恢复成功\n新增1条记录，跳过0条已有或不能接受的记录"));
        QCOMPARE(scalar(db, QStringLiteral("SELECT Name FROM DrugType WHERE Type_ID=8")).toString(), QStringLiteral("西药"));
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM Cabinet")).toInt(), 1);
        QCOMPARE(page->ProgressBar->value(), page->ProgressBar->maximum());
        page->bbtnBaseRestoreClick();
        QCOMPARE(rec.last(), QStringLiteral("药品类型表恢复成功\n新增0条记录，跳过1条已有或不能接受的记录"));
    }

    // Page 3 on either road, every sub-page: the pickers start at the start day; "删除" waits
    // for a listing of the pickers' period and asks with the count; "删除单条" takes the
    // chosen row; a refused delete changes nothing and says so.
    void cleanupPage_data()
    {
        TestSupport::addEngineRows();
    }

    void cleanupPage()
    {
        Msg::Recorder rec;
        const ConnectionParams p = freshDatabase(currentEngine());
        TfrmMain w;
        // Every sub-page's start and end pickers open on today's date.
        for (auto* s : w.business->sheets) {
            QCOMPARE(s->dtpStart->date(), QDate::currentDate());
            QCOMPARE(s->dtpEnd->date(), QDate::currentDate());
        }
        QVERIFY(connectWindow(w, p));
        const QSqlDatabase db = w.adoConnect();
        const bool pg = Dialect::of(db).isPostgres();
        QVERIFY(exec(db, QStringLiteral("INSERT INTO DrugInfo (Drug_ID, DrugName) VALUES (1, '阿莫西林')")));
        QVERIFY(exec(db, QStringLiteral("INSERT INTO DrugPart (Part_ID, Drug_ID, PartName) VALUES (1, 1, '阿莫西林散')")));
        const QDate d(2024, 3, 10);
        // Four timestamps around 2024-03-10: the last second of the day before, the first and last
        // second of the day itself, and the first second of the next day. A period of that one day
        // must take the middle two.
        const QStringList stamps = {QStringLiteral("2024-03-09 23:59:59"), QStringLiteral("2024-03-10 00:00:00"),
                                    QStringLiteral("2024-03-10 23:59:59"), QStringLiteral("2024-03-11 00:00:00")};
        for (auto* s : w.business->sheets) {
            const auto& page = s->subPage();
            // The insert is chosen by the sub-page's kind, so the order of this array follows the
            // order of the Kind values. Receipts need their own key, K0 to K3.
            const char* const insert[] = {
                "INSERT INTO SaleDetail (SaleTime, Drug_ID) VALUES (:d, 1)",
                "INSERT INTO StockInfo (Stock_Index, StockDate, Drug_ID) VALUES (:k, :d, 1)",
                "INSERT INTO PartSaleDetail (SaleTime, Part_ID) VALUES (:d, 1)",
                "INSERT INTO StorageCheck (CheckDate, Drug_ID) VALUES (:d, 1)",
                "INSERT INTO StockOutInfo (StockOutDate, Stock_Index) VALUES (:d, 'K1')",
            };
            for (int i = 0; i < stamps.size(); ++i)
                QVERIFY(Sql::exec(db, QString::fromUtf8(insert[int(page.kind)]),
                                  {{QStringLiteral(":d"), stamps.at(i)}, {QStringLiteral(":k"), QStringLiteral("K%1").arg(i)}}));
            const auto count = [&] { return scalar(db, QStringLiteral("SELECT count(*) FROM ") + page.table).toInt(); };

            // Setting the days disables both delete buttons until a listing has been made.
            s->setDays(d);
            QVERIFY2(!s->btnDelete->isEnabled() && !s->btnDeleteOne->isEnabled(), qPrintable(page.tab));
            QVERIFY(s->Query());
            QCOMPARE(s->model->rowCount(), 2);
            QVERIFY(s->btnDelete->isEnabled());
            // One row is deleted only once the user has picked it: none is picked by listing.
            QVERIFY(!s->btnDeleteOne->isEnabled());
            s->list->selectRow(0);
            QVERIFY(s->btnDeleteOne->isEnabled());
            // Another period in the pickers: nothing is deleted until it has been listed.
            s->dtpEnd->setDate(d.addDays(1));
            QVERIFY(!s->btnDelete->isEnabled());
            s->dtpEnd->setDate(d);
            QVERIFY(!s->btnDelete->isEnabled());
            QVERIFY(s->Query());
            QVERIFY(!s->btnDeleteOne->isEnabled()); // each listing starts with no row picked

            // Answering No to the confirmation deletes nothing. For receipts the question adds a
            // note about receipt lines that are kept.
            rec.answer(QMessageBox::No);
            s->deleteClick();
            QCOMPARE(rec.last(), QStringLiteral("确定删除%1中2024-03-10至2024-03-10的2条记录吗？删除后无法恢复。").arg(page.tab)
                                     + (page.kind == PeriodCleanup::Kind::Receipts
                                            ? QStringLiteral("\n仍有库存或被未结算的销售使用的入库记录将保留。")
                                            : QString()));
            QCOMPARE(count(), 4);

            // A delete the database refuses changes nothing and is reported.
            const QString refused = page.kind == PeriodCleanup::Kind::Receipts ? QStringLiteral("StorageInfo") : page.table;
            if (page.kind == PeriodCleanup::Kind::Receipts)
                QVERIFY(exec(db, QStringLiteral("INSERT INTO StorageInfo (Stock_Index, StockAmount) VALUES ('K2', 0)")));
            const QStringList trigger = pg
                ? QStringList{QStringLiteral("CREATE OR REPLACE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"),
                              QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION refuse()").arg(refused)}
                : QStringList{QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(refused)};
            for (const QString& t : trigger)
                QVERIFY(exec(db, t));
            s->deleteClick();
            // The refused delete is reported. Both the table and the listing keep their two rows.
            QCOMPARE(rec.last(), QStringLiteral("数据库删除出错,请检查!"));
            QCOMPARE(count(), 4);
            QCOMPARE(s->model->rowCount(), 2);
            QVERIFY(exec(db, pg ? QStringLiteral("DROP TRIGGER refuse ON ") + refused : QStringLiteral("DROP TRIGGER refuse")));

            // One row: the chosen one; a receipt line says so.
            s->list->selectRow(1);
            // The raw key of the picked row is read before the delete, so the test can check that
            // exactly that row is gone.
            const QVariant key = s->model->rawValue(1, page.keyField);
            s->deleteOneClick();
            if (page.kind == PeriodCleanup::Kind::Receipts)
                QCOMPARE(rec.last(), QStringLiteral("入库信息删除成功!"));
            QCOMPARE(count(), 3);
            // value_or(true) counts a failed query as the row still being there, so an error
            // cannot pass as a deletion.
            QVERIFY(!Sql::hasRow(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :k").arg(page.table, page.keyColumn), {{QStringLiteral(":k"), key}})
                         .value_or(true));
            QCOMPARE(s->model->rowCount(), 1);

            // Deleting the rest of the period leaves the two rows outside it, including the one
            // from the last second of the day before. It also empties the listing and disables
            // single delete.
            s->deleteClick();
            QCOMPARE(count(), 2);
            QCOMPARE(s->model->rowCount(), 0);
            QVERIFY(!s->btnDeleteOne->isEnabled());
            QVERIFY(Sql::hasRow(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :d").arg(page.table, page.dateColumn),
                                {{QStringLiteral(":d"), DbValue::toDb(QDateTime(QDate(2024, 3, 9), QTime(23, 59, 59)))}}).value_or(false));
        }
        // A receipt line that still holds stock is kept, by either delete.
        auto* receipts = w.business->sheet(PeriodCleanup::Kind::Receipts);
        // Receipt 'HELD' still has 2 units in storage, so single delete refuses it. The period
        // delete reports zero deleted and one kept, and the row stays listed.
        QVERIFY(exec(db, QStringLiteral("INSERT INTO StockInfo (Stock_Index, StockDate, Drug_ID) VALUES ('HELD', '2024-03-10 08:00:00', 1)")));
        QVERIFY(exec(db, QStringLiteral("INSERT INTO StorageInfo (Stock_Index, StockAmount) VALUES ('HELD', 2)")));
        QVERIFY(receipts->Query());
        receipts->list->selectRow(0);
        receipts->deleteOneClick();
        QCOMPARE(rec.last(), QStringLiteral("无法删除数据"));
        receipts->deleteClick();
        QCOMPARE(rec.last(), QStringLiteral("已删除0条入库记录；1条入库记录仍有库存或被未结算的销售使用，未删除。"));
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM StockInfo WHERE Stock_Index='HELD'")).toInt(), 1);
        QCOMPARE(receipts->model->rowCount(), 1);
    }

    // Rows at D-1 23:59:59.5, D 00:00:00, D 23:59:59.5 and D+1 00:00:00 on every sub-page:
    // the period D..D lists and deletes exactly D's two rows; sale lines take what their herbal
    // compounds drew along, in the period and one by one.
    void periodCleanupTakesWholeDays_data()
    {
        TestSupport::addEngineRows();
    }

    void periodCleanupTakesWholeDays()
    {
        const ConnectionParams p = freshDatabase(currentEngine());
        Conn c(p);
        const QDate d(2024, 3, 10);
        // The last half second of a day is in it (a server column that keeps fractions of a
        // second is modelled by widening it), the next day's first moment is not.
        const QStringList stamps = {QStringLiteral("2024-03-09 23:59:59.500"), QStringLiteral("2024-03-10 00:00:00"),
                                    QStringLiteral("2024-03-10 23:59:59.500"), QStringLiteral("2024-03-11 00:00:00")};
        for (const auto& page : PeriodCleanup::SubPages()) {
            // Widening the column lets the half-second stamps keep their fraction. The period must
            // then include 23:59:59.5 and exclude the next midnight.
            QVERIFY(TestSupport::keepFractionsOfSeconds(c.db(), page.table, page.dateColumn));
            for (int i = 0; i < stamps.size(); ++i) {
                const QString sql = page.kind == PeriodCleanup::Kind::Receipts
                    ? QStringLiteral("INSERT INTO StockInfo (Stock_Index, StockDate) VALUES ('K%1', :d)").arg(i)
                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (:d)").arg(page.table, page.dateColumn);
                QVERIFY(Sql::exec(c.db(), sql, {{QStringLiteral(":d"), stamps.at(i)}}));
            }
            // Each sale line gets two herbal draws (amounts 1 and 2), eight in all. Deleting the
            // period's two lines must take their four draws with them, and deleting one more line
            // takes two more.
            const bool sales = page.kind == PeriodCleanup::Kind::Sales;
            if (sales)
                QVERIFY(TestSupport::keepFractionsOfSeconds(c.db(), QStringLiteral("HerbalDrawInfo"), QStringLiteral("SaleTime"))
                        && exec(c.db(), QStringLiteral("INSERT INTO HerbalDrawInfo (Sale_Index, SaleTime, Amount) SELECT AutoIndex, SaleTime, 1"
                                                       " FROM SaleDetail UNION ALL SELECT AutoIndex, SaleTime, 2 FROM SaleDetail")));
            // The listing statement comes with its own order clause and binds, and is run here the
            // way a sheet would run it.
            const auto st = PeriodCleanup::ListPeriod(c.db(), page, d, d);
            const auto listed = Sql::rows(c.db(), st.sql + QStringLiteral(" ORDER BY ") + st.order, st.binds);
            QVERIFY2(listed, qPrintable(page.table));
            QCOMPARE(int(listed->size()), 2);
            QCOMPARE(PeriodCleanup::CountPeriod(c.db(), page, d, d).value_or(-1), qint64(2));
            // A start day after the end day counts nothing.
            QCOMPARE(PeriodCleanup::CountPeriod(c.db(), page, d.addDays(1), d).value_or(-1), qint64(0));
            const auto r = PeriodCleanup::DeletePeriod(c.db(), page, d, d);
            QVERIFY2(r.ok, qPrintable(r.error.text));
            QCOMPARE(r.deleted, qint64(2));
            QVERIFY2(TestSupport::sumsAgreeWithLines(c.db()), qPrintable(page.table));
            QCOMPARE(scalar(c.db(), QStringLiteral("SELECT count(*) FROM ") + page.table).toInt(), 2);
            // Only the two rows outside the period remain, and a wider period around them finds
            // exactly those.
            QCOMPARE(PeriodCleanup::CountPeriod(c.db(), page, d.addDays(-1), d.addDays(1)).value_or(-1), qint64(2));
            if (sales) {
                const QString draws = QStringLiteral("SELECT count(*) FROM HerbalDrawInfo H JOIN SaleDetail S ON S.AutoIndex = H.Sale_Index");
                QCOMPARE(scalar(c.db(), QStringLiteral("SELECT count(*) FROM HerbalDrawInfo")).toInt(), 4);
                QCOMPARE(scalar(c.db(), draws).toInt(), 4);
                const QVariant line = scalar(c.db(), QStringLiteral("SELECT min(AutoIndex) FROM SaleDetail"));
                QVERIFY(PeriodCleanup::DeleteOne(c.db(), page, line).ok);
                QCOMPARE(scalar(c.db(), QStringLiteral("SELECT count(*) FROM HerbalDrawInfo")).toInt(), 2);
                QCOMPARE(scalar(c.db(), draws).toInt(), 2);
            }
        }
    }

    // Receipt lines that still hold stock, opened-pack stock or stand under an open sale line
    // are kept; the exhausted storage rows of removed lines go with them; a failure half-way
    // changes nothing.
    void receiptCleanupKeepsStock_data()
    {
        TestSupport::addEngineRows();
    }

    void receiptCleanupKeepsStock()
    {
        const ConnectionParams p = freshDatabase(currentEngine());
        Conn c(p);
        // Five receipts on the same day. GONE has an empty storage row. STOCK still has 3 units.
        // PART has opened-pack stock. OPEN has a storage row used by an open sale line. HERB's
        // storage row 5 is used by an open herbal allocation.
        for (const char* sql : {
                 "INSERT INTO StockInfo (Stock_Index, StockDate) VALUES ('GONE', '2024-03-10 09:00:00')",
                 "INSERT INTO StockInfo (Stock_Index, StockDate) VALUES ('STOCK', '2024-03-10 09:00:00')",
                 "INSERT INTO StockInfo (Stock_Index, StockDate) VALUES ('PART', '2024-03-10 09:00:00')",
                 "INSERT INTO StockInfo (Stock_Index, StockDate) VALUES ('OPEN', '2024-03-10 09:00:00')",
                 "INSERT INTO StorageInfo (AutoIndex, Stock_Index, StockAmount) VALUES (1, 'GONE', 0)",
                 "INSERT INTO StorageInfo (AutoIndex, Stock_Index, StockAmount) VALUES (2, 'STOCK', 3)",
                 "INSERT INTO StorageInfo (AutoIndex, Stock_Index, StockAmount) VALUES (3, 'PART', 0)",
                 "INSERT INTO PartStorageInfo (Stock_Index, StockAmount) VALUES ('PART', 1)",
                 "INSERT INTO StorageInfo (AutoIndex, Stock_Index, StockAmount) VALUES (4, 'OPEN', 0)",
                 "INSERT INTO SaleTemp (Storage_Index, SaleAmount) VALUES (4, 1)",
                 // An open herbal line's allocation takes row 5; its line names another row.
                 "INSERT INTO StockInfo (Stock_Index, StockDate) VALUES ('HERB', '2024-03-10 09:00:00')",
                 "INSERT INTO StorageInfo (AutoIndex, Stock_Index, StockAmount) VALUES (5, 'HERB', 0)",
                 "INSERT INTO SaleTempHerbal (Line_Index, Storage_Index, Amount) VALUES (77, 5, 2)",
             })
            QVERIFY(exec(c.db(), QString::fromUtf8(sql)));
        const auto& receipts = PeriodCleanup::SubPageOf(PeriodCleanup::Kind::Receipts);
        const QDate d(2024, 3, 10);
        // A single delete of a receipt that still holds stock is not done and is counted as kept.
        QCOMPARE(PeriodCleanup::DeleteOne(c.db(), receipts, QStringLiteral("STOCK")).kept, qint64(1));

        // A refused storage-row delete half-way: nothing changes.
        const bool pg = Dialect::of(c.db()).isPostgres();
        const QStringList trigger = pg
            ? QStringList{QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"),
                          QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON StorageInfo FOR EACH ROW EXECUTE FUNCTION refuse()")}
            : QStringList{QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON StorageInfo BEGIN SELECT RAISE(ABORT, 'refused'); END")};
        for (const QString& t : trigger)
            QVERIFY(exec(c.db(), t));
        // A refused delete of the storage rows makes the whole period delete fail. All five
        // receipts and all five storage rows stay.
        QVERIFY(!PeriodCleanup::DeletePeriod(c.db(), receipts, d, d).ok);
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT count(*) FROM StockInfo")).toInt(), 5);
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT count(*) FROM StorageInfo")).toInt(), 5);
        QVERIFY(exec(c.db(), pg ? QStringLiteral("DROP TRIGGER refuse ON StorageInfo") : QStringLiteral("DROP TRIGGER refuse")));

        // Only GONE goes, along with its empty storage row, so 4 storage rows remain. The other
        // four receipts are kept, and row 5 and the opened-pack stock remain.
        const auto r = PeriodCleanup::DeletePeriod(c.db(), receipts, d, d);
        QVERIFY2(r.ok, qPrintable(r.error.text));
        QCOMPARE(r.deleted, qint64(1));
        QCOMPARE(r.kept, qint64(4));
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT count(*) FROM StockInfo WHERE Stock_Index='GONE'")).toInt(), 0);
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT count(*) FROM StorageInfo")).toInt(), 4);
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT count(*) FROM StorageInfo WHERE AutoIndex=5")).toInt(), 1);
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT count(*) FROM PartStorageInfo")).toInt(), 1);
    }

    // PostgreSQL: a return put back into an empty storage row while the clean-up waits for
    // that row commits first; the row keeps the unit and its receipt line is kept and counted.
    void receiptCleanupKeepsARowRefilledMeanwhile()
    {
        if (!engines().contains(Engine::PostgreSQL))
            QSKIP("KELVARO_TEST_PGURL is not set");
        const ConnectionParams p = freshDatabase(Engine::PostgreSQL);
        Conn c(p);
        Conn inspection(p);
        for (const char* sql : {"INSERT INTO StockInfo (Stock_Index, StockDate) VALUES ('BACK', '2024-03-10 09:00:00')",
                                "INSERT INTO StorageInfo (AutoIndex, Stock_Index, StockAmount) VALUES (1, 'BACK', 0)"})
            QVERIFY(exec(c.db(), QString::fromUtf8(sql)));
        // An open transaction on the second connection refills the empty storage row without
        // committing, so it holds that row's lock while the cleanup runs.
        Transaction putBack(inspection.db());
        QVERIFY(putBack.begin());
        QVERIFY(exec(inspection.db(), QStringLiteral("UPDATE StorageInfo SET StockAmount=StockAmount+1 WHERE AutoIndex=1")));

        std::atomic<bool> finished{false};
        PeriodCleanup::DeleteResult r;
        // The cleanup runs on its own thread with a connection opened there. Qt connections are
        // used only from the thread that created them. The connection closes before finished is
        // set.
        std::thread cleanup([&] {
            {
                Conn own(p);
                const QDate d(2024, 3, 10);
                r = PeriodCleanup::DeletePeriod(own.db(), PeriodCleanup::SubPageOf(PeriodCleanup::Kind::Receipts), d, d);
            }
            finished = true;
        });
        QElapsedTimer t;
        t.start();
        // Polls every 5 ms, for up to 10 s, until some session in this database waits on a lock,
        // meaning the cleanup is blocked on the refilled row. It then commits the refill.
        while (!finished && t.elapsed() < 10000
               && scalar(c.db(), QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname=current_database()"
                                                " AND wait_event_type='Lock'")).toInt() == 0)
            QThread::msleep(5);
        const bool committed = putBack.commit();
        cleanup.join();
        QVERIFY(committed);

        // The cleanup sees the committed unit, so it deletes nothing, counts the receipt as kept
        // and leaves the stock at 1.
        QVERIFY2(r.ok, qPrintable(r.error.text));
        QCOMPARE(r.deleted, qint64(0));
        QCOMPARE(r.kept, qint64(1));
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT StockAmount FROM StorageInfo WHERE AutoIndex=1")).toDouble(), 1.0);
        QCOMPARE(scalar(c.db(), QStringLiteral("SELECT count(*) FROM StockInfo")).toInt(), 1);
    }
};

int main(int argc, char** argv)
{
    // A step for a test to kill half-way: a restore (backup, database, safety folder), a copy
    // of the database in use (source, target) or a compaction (database, work folder).
    const QStringList step = qEnvironmentVariable("KELVARO_TEST_CHILD").split(QLatin1Char('|'));
    // A child process runs one step and exits with 0 or 1 before any test setup, so a killed child
    // never runs the test cases.
    if (step.size() == 4 && step[0] == QLatin1String("restore"))
        return DatabaseFile::Restore(step[1], step[2], step[3]).ok() ? 0 : 1;
    if (step.size() == 3 && step[0] == QLatin1String("copy"))
        return FileUtil::CopyLiveDatabase(step[1], step[2]) ? 0 : 1;
    if (step.size() == 3 && step[0] == QLatin1String("compact"))
        return DatabaseFile::Compact(step[1], step[2]).ok() ? 0 : 1;
    QTEST_MAIN_SETUP()
    TestMaintenance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_maintenance.moc"
