// The shared foundation: drug search, settings, Drug.ini, value binding, transactions and
// the small helpers every screen relies on.
#include "Common.h"
#include "Config.h"
#include "DataModule.h"
#include "DrugSearch.h"
#include "FileUtil.h"
#include "Gbk.h"
#include "Msg.h"
#include "Password.h"
#include "ClockKey.h"
#include "Money.h"
#include "Settings.h"
#include "Sql.h"
#include "TestSupport.h"
#include "ui/QueryList.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <limits>

using namespace TestSupport;

class TestFoundation : public QObject {
    Q_OBJECT

private:
    // Drugs: (id, py, py2, wubi, barcode, herbal, checked)
    void seedDrugs()
    {
        struct D { int id; const char* py; const char* py2; const char* wb; const char* bc; int herbal; int checked; };
        const D drugs[] = {
            {1, "AMXL", "", "BAST", "6901234567890", 0, 1},
            {2, "ABC", "XYZ", "QQQ", "1200", 0, 1},
            {3, "BLG", "ABD", "SAFC", "", 0, 1},
            {12, "ZZZ", "", "", "", 0, 1},
            {13, "ABX", "", "", "", 1, 1},   // compound: never found
            {14, "ABY", "", "", "", 0, 0},   // not approved: never found
            {15, "O'K", "", "", "", 0, 1},
            {16, "X12A", "", "", "", 0, 1},
            {17, "A1", "", "", "", 0, 1},
        };
        for (const D& d : drugs) {
            DrugSeed s;
            s.id = d.id;
            s.name = QStringLiteral("药%1").arg(d.id);
            s.py = QString::fromLatin1(d.py);
            s.barcode = QString::fromLatin1(d.bc);
            s.py2 = QString::fromLatin1(d.py2);
            s.wubi = QString::fromLatin1(d.wb);
            s.herbal = d.herbal;
            s.checked = d.checked;
            s.spec = s.unit = s.kind = s.maker = QVariant();
            QVERIFY(addDrug(s));
        }
    }

    static QList<int> ids(QSqlQuery& q)
    {
        QList<int> out;
        while (q.next())
            out << q.value(QStringLiteral("Drug_ID")).toInt();
        return out;
    }

private Q_SLOTS:
    void drugSearch_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<int>>("expected");
        for (Engine e : engines()) {
            const QString n = engineName(e);
            auto row = [&](const char* name, const QString& key, QList<int> exp) {
                QTest::newRow(qPrintable(n + QLatin1Char(' ') + QLatin1String(name))) << static_cast<int>(e) << key << exp;
            };
            row("prefix of pinyin, second pinyin and wubi", QStringLiteral("AB"), {2, 3});
            row("lower case finds upper-case codes", QStringLiteral("amx"), {1});
            row("wubi code", QStringLiteral("sa"), {3});
            row("barcode prefix", QStringLiteral("690123"), {1});
            row("number also matches the drug number", QStringLiteral("12"), {2, 12});
            row("x-prefixed key never compares numbers", QStringLiteral("x12"), {16});
            row("X1 never compares numbers", QStringLiteral("X1"), {16});
            row("a1 is no number", QStringLiteral("a1"), {17});
            row("apostrophe is searched for", QStringLiteral("O'"), {15});
            row("empty key lists every approved ordinary drug", QString(), {17, 2, 1, 3, 15, 16, 12});
            row("no match", QStringLiteral("QWERT"), {});
        }
    }

    void drugSearch()
    {
        QFETCH(int, engine);
        QFETCH(QString, key);
        QFETCH(QList<int>, expected);
        QVERIFY(connectFresh(static_cast<Engine>(engine)));
        seedDrugs();
        Msg::Recorder rec;
        QSqlQuery q(DM().db());
        QVERIFY(OpenDrugSearch(q, key));
        QCOMPARE(ids(q), expected);
        QVERIFY(rec.records.empty());
    }

    // A one-letter key walks the code-order index, or sorts its matches when few codes start
    // with it: either way the same drugs in the same order as the match sorted by code, read
    // whole and through a streamed list, with a drug without a pinyin code, compounds,
    // unapproved drugs and drug numbers among them. Every barcode starts with 6: more
    // matches than the count stops at.
    void drugSearchWalkSameRows_data() { addEngineRows(); }
    void drugSearchWalkSameRows()
    {
        QVERIFY(connectFresh(currentEngine()));
        const QString letter = QStringLiteral("substr('ABCDE', %1 % 5 + 1, 1)");
        QVERIFY(exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1200) "
                                    "INSERT INTO DrugInfo (Drug_ID,DrugName,PY_Code,PY_Code_Sec,D_Code,Item_Code,IsHerbal,IsChecked) "
                                    "SELECT i, 'x', CASE WHEN i = 50 THEN NULL ELSE %1 || i END, %2 || 'S', %3 || 'W', '69' || i,"
                                    " CASE WHEN i % 17 = 0 THEN 1 ELSE 0 END, CASE WHEN i % 19 = 0 THEN 0 ELSE 1 END FROM n")
                         .arg(letter.arg(QStringLiteral("i")), letter.arg(QStringLiteral("i/5")), letter.arg(QStringLiteral("i/25")))));
        const Dialect d = DM().dialect();
        // One query kept for every key, as a screen keeps its list's: its statement serves
        // the next key of the same shape and is replaced for another.
        QSqlQuery kept(DM().db());
        for (const char* key : {"a", "B", "e", "1", "%", "c1", "A2", "as", "69", "6910", "zz"}) {
            const QString k = QString::fromLatin1(key);
            QString ref = QStringLiteral("select Drug_ID from DrugInfo where IsHerbal=0 and IsChecked=1 and (")
                          + d.ciLike(QStringLiteral("PY_Code"), QStringLiteral(":k")) + QStringLiteral(" or ")
                          + d.ciLike(QStringLiteral("PY_Code_Sec"), QStringLiteral(":k")) + QStringLiteral(" or ")
                          + d.ciLike(QStringLiteral("D_Code"), QStringLiteral(":k")) + QStringLiteral(" or ")
                          + d.ciLike(QStringLiteral("Item_Code"), QStringLiteral(":k"));
            Sql::Binds binds{{QStringLiteral(":k"), k + QLatin1Char('%')}};
            if (k.toInt() > 0) {
                ref += QStringLiteral(" or Drug_ID=:id");
                binds.push_back({QStringLiteral(":id"), k.toInt()});
            }
            QSqlQuery q(DM().db());
            QVERIFY(q.prepare(ref + QStringLiteral(") order by PY_Code")));
            for (const auto& [name, value] : binds)
                q.bindValue(name, value);
            QVERIFY2(q.exec(), key);
            const QList<int> expected = ids(q);
            QVERIFY(OpenDrugSearch(q, k));
            QVERIFY2(ids(q) == expected, key);
            QVERIFY(OpenDrugSearch(kept, k));
            QVERIFY2(ids(kept) == expected, key);
            for (const bool few : {false, true}) {
                const DrugSearchStatement s = DrugSearch(d, k, few);
                QueryList list;
                QVERIFY(list.setQuery(s.sql, s.binds, s.order));
                QList<int> streamed;
                for (int row = 0; row < list.rowCountAll(); ++row)
                    streamed << list.valueAt(row, QStringLiteral("Drug_ID")).toInt();
                QVERIFY2(streamed == expected, key);
            }
            QVERIFY2(!expected.isEmpty() || k == QLatin1String("zz"), key);
        }
        // Only SQLite counts, and only for one character: the server's statistics choose.
        const bool lite = !d.isPostgres();
        QSqlQuery q(DM().db());
        QCOMPARE(FewCodeMatches(q, QStringLiteral("1")), lite);
        QCOMPARE(FewCodeMatches(q, QStringLiteral("a")), lite);
        QCOMPARE(FewCodeMatches(q, QStringLiteral("6")), false);
        QCOMPARE(FewCodeMatches(q, QStringLiteral("6"), false), lite); // barcodes left out
        QCOMPARE(FewCodeMatches(q, QStringLiteral("12")), false);
        // The count's statement is kept per connection: it still counts once the connection
        // has been closed and opened again.
        if (lite) {
            QSqlDatabase db = DM().db();
            db.close();
            QVERIFY(db.open());
            QSqlQuery again(db);
            QCOMPARE(FewCodeMatches(again, QStringLiteral("1")), true);
            QCOMPARE(FewCodeMatches(again, QStringLiteral("6")), false);
        }
    }

    // The zone file is named only where TZ is not set at all (set but empty means UTC), and a
    // local time keeps its offset.
    void localZoneFileNamed()
    {
        const bool wasSet = qEnvironmentVariableIsSet("TZ");
        const QByteArray saved = qgetenv("TZ");
        qunsetenv("TZ");
        tzset();
        const auto offsets = [] {
            return QList<int>{QDateTime(QDate(2026, 1, 15), QTime(12, 0)).offsetFromUtc(),
                              QDateTime(QDate(2026, 7, 15), QTime(12, 0)).offsetFromUtc()};
        };
        const QList<int> before = offsets();
        NameLocalZoneFile();
        if (QFile::exists(QStringLiteral("/etc/localtime")))
            QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
        QCOMPARE(offsets(), before);
        for (const QByteArray& set : {QByteArray(""), QByteArray("Asia/Shanghai")}) {
            qputenv("TZ", set);
            NameLocalZoneFile();
            QCOMPARE(qgetenv("TZ"), set);
        }
        if (wasSet)
            qputenv("TZ", saved);
        else
            qunsetenv("TZ");
        tzset();
    }

    void readVersionInfo_data() { addEngineRows(); }
    void readVersionInfo()
    {
        QVERIFY(connectFresh(currentEngine()));
        Msg::Recorder rec;
        QVERIFY(exec(QStringLiteral("UPDATE VersionInfo SET Content='康宁药店' WHERE Name='StoreName'")));
        QCOMPARE(ReadVersionInfo(QStringLiteral("StoreName")), QStringLiteral("康宁药店"));
        QCOMPARE(ReadVersionInfo(QStringLiteral("NoSuchRow")), QString());
        QCOMPARE(ReadVersionInfo(QStringLiteral("x' or '1'='1")), QString());
        // Several rows in one read: an absent one is left out, a quote is only a name.
        const auto many = SettingRow::readMany(DM().db(), {QStringLiteral("StoreName"), QStringLiteral("NoSuchRow"),
                                                           QStringLiteral("x' or '1'='1"), QStringLiteral("ButtonBar")});
        QVERIFY(many.has_value());
        QCOMPARE(many->keys().size(), 2);
        QCOMPARE(many->value(QStringLiteral("StoreName")), QStringLiteral("康宁药店"));
        QCOMPARE(many->value(QStringLiteral("ButtonBar")), ReadVersionInfo(QStringLiteral("ButtonBar")));
        QVERIFY(rec.records.empty());
        // A failed read is reported and gives the empty text.
        QVERIFY(exec(QStringLiteral("DROP TABLE VersionInfo")));
        QVERIFY(!SettingRow::readMany(DM().db(), {QStringLiteral("StoreName")}).has_value());
        QCOMPARE(ReadVersionInfo(QStringLiteral("StoreName")), QString());
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("数据库连接出错,请检查!")});
        QCOMPARE(rec.records.front().caption, QStringLiteral("错误"));
        QVERIFY(rec.records.front().kind == Msg::Kind::Error);
    }

    // A found setting leaves no statement open: on SQLite an open statement holds a read lock
    // on the file, and no other workstation could write until the next setting is read.
    void readVersionInfoReleasesFile()
    {
        const ConnectionParams p = freshDatabase(Engine::SQLite);
        QVERIFY(DM().connect(p));
        QCOMPARE(ReadVersionInfo(QStringLiteral("ButtonBar")), QStringLiteral("1"));
        QCOMPARE(WriteFromOtherConnection(p), QString());
        DM().disconnect();
    }

    // Rows at the first second of the first day and the last second of the last day are in
    // range; rows written with the database's today are found by today's range.
    // A period is half-open: the last day's fractions of a second are inside, the next day's
    // first moment is not (a server column that keeps fractions, a text written with them);
    // picked moments include their whole last second.
    void dayRange_data() { addEngineRows(); }
    void dayRange()
    {
        QVERIFY(connectFresh(currentEngine()));
        QSqlDatabase db = DM().db();
        QVERIFY(exec(QStringLiteral("CREATE TABLE t_range (id INTEGER, d %1)").arg(DM().dialect().isPostgres() ? "TIMESTAMP(3)" : "TEXT")));
        const QList<QPair<int, const char*>> rows = {
            {1, "2026-03-01 00:00:00"},     {2, "2026-03-31 23:59:59"}, {3, "2026-02-28 23:59:59.500"},
            {4, "2026-04-01 00:00:00"},     {6, "2026-03-31 23:59:59.500"}, {7, "2026-03-15 10:20:30.900"},
        };
        for (const auto& r : rows)
            QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO t_range (id, d) VALUES (:id, :d)"),
                              {{QStringLiteral(":id"), r.first}, {QStringLiteral(":d"), QString::fromLatin1(r.second)}}));
        QVERIFY(exec(QStringLiteral("INSERT INTO t_range (id, d) VALUES (5, %1)").arg(DM().dialect().today())));
        const auto ids = [&](const Sql::Period& p) {
            Sql::Binds b;
            const QString within = p.condition(QStringLiteral("d"), QStringLiteral(":stime"), QStringLiteral(":etime"), b);
            QList<int> got;
            for (const QSqlRecord& r : Sql::rows(db, QStringLiteral("SELECT id FROM t_range WHERE ") + within + QStringLiteral(" ORDER BY id"), b).value_or(std::vector<QSqlRecord>{}))
                got << r.value(0).toInt();
            return got;
        };
        QCOMPARE(ids(Sql::Period::days(QDate(2026, 3, 1), QDate(2026, 3, 31))), (QList<int>{1, 2, 6, 7}));
        QCOMPARE(ids(Sql::Period::days(QDate::currentDate(), QDate::currentDate())), QList<int>{5});
        const QDateTime at(QDate(2026, 3, 15), QTime(10, 20, 30));
        QCOMPARE(ids(Sql::Period::throughSecond(at, at)), QList<int>{7});
        QCOMPARE(ids(Sql::Period::throughSecond(at.addSecs(-1), at.addSecs(-1))), QList<int>{});
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("SELECT count(*) FROM t_range WHERE ")
                          + Sql::Period::condition(QStringLiteral("d"), QStringLiteral(":stime"), QStringLiteral(":etime"))));
        Sql::Period::days(QDate(2026, 3, 31), QDate(2026, 3, 31)).bind(q, QStringLiteral(":stime"), QStringLiteral(":etime"));
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        q.finish();
        // Stored date-times read back the same on both engines.
        QCOMPARE(DbValue::toDateTime(scalar(QStringLiteral("SELECT d FROM t_range WHERE id=2"))), QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)));
        // Booleans are bound as 0/1.
        QSqlQuery b(db);
        QVERIFY(b.prepare(QStringLiteral("UPDATE DrugInfo SET IsChecked=:f")));
        Bind(b, QStringLiteral(":f"), true);
        QVERIFY2(b.exec(), qPrintable(b.lastError().text()));
    }

    // A transaction that fails half-way leaves nothing written.
    void transactionRollsBack_data() { addEngineRows(); }
    void transactionRollsBack()
    {
        QVERIFY(connectFresh(currentEngine()));
        QSqlDatabase db = DM().db();
        {
            Transaction tx(db);
            QVERIFY(tx.begin());
            QVERIFY(exec(QStringLiteral("INSERT INTO VersionInfo (Name, Content) VALUES ('T1', 'a')")));
            QVERIFY(!exec(QStringLiteral("INSERT INTO VersionInfo (Name, Content) VALUES ('StoreName', 'dup')")));
            // leaving the scope without commit rolls back
        }
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM VersionInfo WHERE Name='T1'")).toInt(), 0);
        {
            Transaction tx(db);
            QVERIFY(tx.begin());
            QVERIFY(exec(QStringLiteral("INSERT INTO VersionInfo (Name, Content) VALUES ('T2', 'b')")));
            QVERIFY(tx.commit());
        }
        QCOMPARE(scalar(QStringLiteral("SELECT Content FROM VersionInfo WHERE Name='T2'")).toString(), QStringLiteral("b"));
    }

    // The server drops the program's connection (as on a restart), cut from another
    // connection. Every statement and transaction opens it again by itself, whatever the caller
    // does: a read answers and says "已恢复" once; a transaction begins on the new connection; a
    // transaction cut off stores nothing and is told once, as not saved; a write that went out
    // is never sent again; a statement refused by the closed connection ("database not open")
    // counts as lost, and a server that stays away is asked again after a short wait.
    void lostConnectionRestored()
    {
        if (!engines().contains(Engine::PostgreSQL))
            QSKIP("no PostgreSQL test server");
        QVERIFY(connectFresh(Engine::PostgreSQL));
        QSqlDatabase db = DM().db();
        // Another connection, to another database of the server (so that it can close this one).
        ConnectionParams other = DM().params();
        other.database = QStringLiteral("postgres");
        QSqlDatabase killer = AddDatabase(QStringLiteral("killer"), other);
        auto dropKiller = qScopeGuard([&] {
            killer.close();
            killer = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("killer"));
            db = QSqlDatabase();
            DM().disconnect();
        });
        QVERIFY(killer.open());
        const auto kill = [&] {
            const QVariant pid = Sql::scalar(db, QStringLiteral("select pg_backend_pid()")).value_or(QVariant());
            QVERIFY(Sql::exec(killer, QStringLiteral("select pg_terminate_backend(:p)"), {{QStringLiteral(":p"), pid}}));
            QTest::qWait(100);
        };
        // No connection taken: the server stays away for this database (not preparable).
        const auto allow = [&](bool on) {
            QSqlQuery q(killer);
            const bool ok = q.exec(QStringLiteral("alter database %1 allow_connections %2").arg(DM().params().database, on ? "true" : "false"));
            if (!ok)
                qWarning("%s", qPrintable(q.lastError().text()));
            return ok;
        };
        const QString count = QStringLiteral("select count(*) from VersionInfo where Name like 'R%'");
        const QStringList restored{QString::fromUtf8(DbRestoredText)};
        Msg::Recorder rec;

        // A read, and the connection's scratch tables on the new connection.
        const quint64 generation = DM().generation();
        kill();
        QCOMPARE(Sql::scalar(db, count).value_or(-1).toInt(), 0);
        QTest::qWait(0); // the notice waits until the action is done
        QCOMPARE(rec.texts(), restored);
        QVERIFY(DM().generation() > generation);
        QVERIFY(Sql::exec(db, QStringLiteral("insert into SaleStaTemp (Drug_ID) values (1)")));
        QTest::qWait(0);
        QCOMPARE(rec.texts(), restored);

        // A transaction begun after the loss; nobody reports anything.
        rec.clear();
        kill();
        {
            Transaction tx(db);
            QVERIFY(tx.begin());
            QVERIFY(Sql::exec(db, QStringLiteral("insert into VersionInfo (Name, Content) values ('R1', 'a')")));
            QVERIFY(tx.commit());
        }
        QTest::qWait(0);
        QCOMPARE(rec.texts(), restored);

        // Cut off inside a transaction, the caller silent: nothing stored, told once (as not
        // saved) when the event loop runs, and the next statement and transaction just work.
        rec.clear();
        {
            Transaction tx(db);
            QVERIFY(tx.begin());
            QVERIFY(Sql::exec(db, QStringLiteral("insert into VersionInfo (Name, Content) values ('R2', 'b')")));
            kill();
            QVERIFY(!Sql::exec(db, QStringLiteral("insert into VersionInfo (Name, Content) values ('R3', 'c')")));
        }
        // Told once the window is free: a word said in the action before may hold it a moment.
        QTRY_COMPARE(rec.texts(), QStringList{QString::fromUtf8(DbRestoredUnsavedText)});
        QCOMPARE(Sql::scalar(db, count).value_or(-1).toInt(), 1);
        {
            Transaction tx(db);
            QVERIFY(tx.begin());
            QVERIFY(Sql::exec(db, QStringLiteral("insert into VersionInfo (Name, Content) values ('R4', 'd')")));
            QVERIFY(tx.commit());
        }
        QTest::qWait(0);
        QCOMPARE(rec.texts().size(), 1);

        // The same cut with the caller reporting inside the transaction: one message.
        rec.clear();
        {
            Transaction tx(db);
            QVERIFY(tx.begin());
            kill();
            QVERIFY(!Sql::exec(db, QStringLiteral("insert into VersionInfo (Name, Content) values ('R5', 'e')")));
            Notice::failed();
        }
        QTest::qWait(0);
        QCOMPARE(Sql::scalar(db, count).value_or(-1).toInt(), 2);
        QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(DbCutUnsavedText)});

        // A write whose connection broke while it ran is never sent again (a sequence counts
        // the runs, whatever was rolled back); it ran in a transaction of its own, cut before
        // its commit: not stored, and said so.
        QVERIFY(exec(QStringLiteral("create sequence kt_runs")));
        QVERIFY(exec(QStringLiteral("create function kt_cut() returns trigger as $$ begin perform nextval('kt_runs'); "
                                    "perform pg_terminate_backend(pg_backend_pid()); return new; end $$ language plpgsql")));
        QVERIFY(exec(QStringLiteral("create trigger kt_cut before insert on DrugUnit for each row execute function kt_cut()")));
        rec.clear();
        Sql::Error err;
        QVERIFY(!Sql::exec(db, QStringLiteral("insert into DrugUnit (Name) values ('x')"), {}, &err));
        QVERIFY(err.isConnection() && err.write);
        Notice::failed(err);
        QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(DbRestoredUnsavedText)});
        QCOMPARE(Sql::scalar(db, QStringLiteral("select last_value from kt_runs")).value_or(0).toInt(), 1);
        QCOMPARE(Sql::scalar(db, QStringLiteral("select count(*) from DrugUnit where Name='x'")).value_or(-1).toInt(), 0);
        QTest::qWait(0);
        QCOMPARE(rec.texts().size(), 1);

        // The server stays away: the read fails fast, the connection is left closed, and a
        // transaction's "database not open" counts as lost. Back, the next transaction opens it.
        rec.clear();
        QVERIFY(allow(false));
        kill();
        QElapsedTimer t;
        t.start();
        QVERIFY(!Sql::scalar(db, count, {}, &err));
        QVERIFY(err.isConnection());
        Notice::failed(err);
        QTest::qWait(0);
        QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(DbLostText)});
        QVERIFY(!db.isOpen());
        {
            Transaction tx(db);
            QVERIFY(!tx.begin());
        }
        QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(allow(true));
        QTest::qWait(2100); // past the longest wait between tries
        {
            Transaction tx(db);
            QVERIFY(tx.begin());
            QVERIFY(Sql::exec(db, QStringLiteral("insert into VersionInfo (Name, Content) values ('R6', 'f')")));
            QVERIFY(tx.commit());
        }
        QTest::qWait(0);
        // Told once while it was away; its return goes unsaid.
        QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(DbLostText)});
        QCOMPARE(Sql::scalar(db, count).value_or(-1).toInt(), 3);
    }

    // Bound helpers: a unique refusal is told apart from other failures; a delete is refused
    // while a reference names the key; one transaction per connection, savepoints inside it.
    void sqlHelpers_data() { addEngineRows(); }
    void sqlHelpers()
    {
        QVERIFY(connectFresh(currentEngine()));
        const QSqlDatabase db = DM().db();
        Sql::Error err;
        QVERIFY(!Sql::exec(db, QStringLiteral("INSERT INTO VersionInfo (Name, Content) VALUES (:n, 'x')"),
                           {{QStringLiteral(":n"), QStringLiteral("StoreName")}}, &err));
        QVERIFY(err.isUnique());
        QVERIFY(!Sql::exec(db, QStringLiteral("SELECT nosuchcolumn FROM VersionInfo"), {}, &err));
        QVERIFY(err.failed() && !err.isUnique() && !err.isBusy());
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT Content FROM VersionInfo WHERE Name=:n"),
                             {{QStringLiteral(":n"), QStringLiteral("none")}})->isValid(), false);

        QVERIFY(exec(QStringLiteral("INSERT INTO DrugType (Name) VALUES ('T1')")));
        QVERIFY(exec(QStringLiteral("INSERT INTO DrugType (Name) VALUES ('T2')")));
        QVERIFY(exec(QStringLiteral("INSERT INTO DrugInfo (Drug_ID, DrugName, DrugType) VALUES (1, 'a', 'T1')")));
        const std::vector<Sql::Reference> refs = {{QStringLiteral("DrugInfo"), QStringLiteral("DrugType")}};
        const auto del = [&](const char* name) {
            return Sql::DeleteIfUnreferenced(db, QStringLiteral("DrugType"), QStringLiteral("Name"),
                                             QString::fromLatin1(name), refs);
        };
        QVERIFY(del("T1") == Sql::DeleteOutcome::InUse);
        QVERIFY(del("T2") == Sql::DeleteOutcome::Deleted);
        QVERIFY(del("T2") == Sql::DeleteOutcome::NotFound);
        QVERIFY(!InTransaction(db)); // its own transaction is closed again
        {
            Transaction tx(db);
            QVERIFY(tx.begin());
            QVERIFY(InTransaction(db));
            Transaction nested(db);
            QVERIFY(!nested.begin()); // refused, the outer one goes on
            QVERIFY(exec(QStringLiteral("INSERT INTO DrugType (Name) VALUES ('T3')")));
            {
                Savepoint sp(db);
                QVERIFY(sp.begin());
                QVERIFY(exec(QStringLiteral("INSERT INTO DrugType (Name) VALUES ('T4')")));
                QVERIFY(del("T3") == Sql::DeleteOutcome::Deleted); // inside the caller's transaction
                // leaving the scope undoes T4 and the delete of T3
            }
            {
                Savepoint sp(db);
                QVERIFY(sp.begin());
                QVERIFY(exec(QStringLiteral("INSERT INTO DrugType (Name) VALUES ('T5')")));
                QVERIFY(sp.release());
            }
            QVERIFY(tx.commit());
        }
        QVERIFY(!InTransaction(db));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM DrugType WHERE Name IN ('T3','T5')")).toInt(), 2);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM DrugType WHERE Name='T4'")).toInt(), 0);
        Savepoint outside(db);
        QVERIFY(!outside.begin());
    }

    // The same typed text finds the same rows on both engines: a backslash is literal, % and _
    // stay wildcards.
    void likeEscapes_data() { addEngineRows(); }
    void likeEscapes()
    {
        QVERIFY(connectFresh(currentEngine()));
        const char* const codes[] = {"A\\B", "A%C", "AXB", "A_D"};
        int id = 100;
        for (const char* c : codes)
            QVERIFY(Sql::exec(DM().db(), QStringLiteral("INSERT INTO DrugInfo (Drug_ID, DrugName, PY_Code, IsHerbal, IsChecked) VALUES (:id, 'x', :py, 0, 1)"),
                              {{QStringLiteral(":id"), id++}, {QStringLiteral(":py"), QString::fromLatin1(c)}}));
        const struct { const char* typed; QList<int> found; } cases[] = {
            {"A\\", {100}}, {"a\\b", {100}}, {"%", {100, 101, 102, 103}}, {"A%", {100, 101, 102, 103}},
            {"A_B", {100, 102}}, {"A\\%", {100}},
        };
        for (const auto& c : cases) {
            QSqlQuery q(DM().db());
            QVERIFY(OpenDrugSearch(q, QString::fromLatin1(c.typed)));
            QList<int> got = ids(q);
            std::sort(got.begin(), got.end());
            QVERIFY2(got == c.found, c.typed);
        }
    }

    // A writer that finds the database busy past its wait is told that nothing was saved.
    void busyWriteReported()
    {
        const ConnectionParams p = freshDatabase(Engine::SQLite);
        QVERIFY(DM().connect(p));
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("impatient"));
            other.setDatabaseName(p.sqlitePath);
            other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            QVERIFY(other.open());
            Transaction holder(DM().db());
            QVERIFY(holder.begin());
            QVERIFY(exec(QStringLiteral("UPDATE VersionInfo SET Content='a' WHERE Name='Tel'")));
            QSqlQuery q(other);
            QVERIFY(!q.exec(QStringLiteral("UPDATE VersionInfo SET Content='b' WHERE Name='Tel'")));
            QVERIFY(Sql::errorOf(q).isBusy());
            Msg::Recorder rec;
            Notice::failed(q);
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("数据库忙,数据未保存,请稍后重试!")});
            Transaction second(other);
            QVERIFY(!second.begin());
            QVERIFY(second.busy());
            holder.rollback();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("impatient"));
        DM().disconnect();
    }

    // One rounding rule (half away from zero on the decimal value), the bounds, the split of
    // a net balance, the quantity rule.
    void moneyRules()
    {
        QCOMPARE(Money::round(1.005), 1.01);
        QCOMPARE(Money::round(-1.005), -1.01);
        QCOMPARE(Money::round(2.675), 2.68);
        QCOMPARE(Money::text(-0.001), QStringLiteral("0.00"));
        QCOMPARE(Money::fixed(1.005, 5), QStringLiteral(" 1.01"));
        QCOMPARE(Money::priceText(8.5), QStringLiteral("8.5000"));
        QCOMPARE(Money::splitNet(15).receivable, 15.0);
        QCOMPARE(Money::splitNet(-42.5).payable, 42.5);
        QCOMPARE(Money::splitNet(0).receivable + Money::splitNet(0).payable, 0.0);
        for (const char* bad : {"1e308", "1e5", "nan", "inf", "100000000", "1,5", ""})
            QVERIFY2(!Money::parseAmount(QString::fromLatin1(bad)), bad);
        QCOMPARE(Money::parseAmount(QStringLiteral("99999999.99")), std::optional<double>(99999999.99));
        // The price rule: 0 or above, below the money bound.
        for (const char* bad : {"-0.01", "-5", "100000000", "1e3", "abc"})
            QVERIFY2(!Money::parsePrice(QString::fromLatin1(bad)), bad);
        QCOMPARE(Money::parsePrice(QStringLiteral("0")), std::optional<double>(0));
        QCOMPARE(Money::parsePrice(QStringLiteral("-0")), std::optional<double>(0));
        QVERIFY(!Money::validPrice(std::numeric_limits<double>::quiet_NaN()));
        QVERIFY(!Money::parseQuantity(QStringLiteral("1000000")));
        QVERIFY(!ParseNumber(QStringLiteral("1e308")));
        QVERIFY(!Money::validAmounts({1, std::numeric_limits<double>::quiet_NaN()}));
        QVERIFY(Money::exhausted(0.1 + 0.2 - 0.3));
        QVERIFY(Money::exhausted(0.3 - 0.1 - 0.1 - 0.1));
        QVERIFY(!Money::exhausted(0.0001));
        QCOMPARE(Money::roundQuantity(0.1 + 0.2), 0.3);
    }

    // The next free clock key: now when nothing is used at or after it, else one second after
    // the newest key, with one statement (timed with 20,000 used seconds ahead).
    void clockKeyClaim_data() { addEngineRows(); }
    void clockKeyClaim()
    {
        QVERIFY(connectFresh(currentEngine()));
        const QSqlDatabase db = DM().db();
        QVERIFY(exec(QStringLiteral("CREATE TABLE t_keys (k VARCHAR(20))")));
        QVERIFY(exec(QStringLiteral("CREATE INDEX ix_t_keys ON t_keys (k)")));
        const QDateTime now(QDate(2024, 3, 15), QTime(12, 0, 0, 500));
        const std::vector<ClockKey::Source> src = {{QStringLiteral("t_keys"), QStringLiteral("k")},
                                                   {QStringLiteral("t_keys"), QStringLiteral("k"), QStringLiteral("9")}};
        const auto claim = [&]() {
            Transaction tx(db);
            if (!tx.begin())
                return QString();
            const auto m = ClockKey::claim(db, now, src, 1);
            return m ? ClockKey::text(*m) : QStringLiteral("failed");
        };
        QCOMPARE(claim(), QStringLiteral("20240315120000"));
        QVERIFY(exec(QStringLiteral("INSERT INTO t_keys VALUES ('20240315115959'), ('20240315120000001'), ('920240315120004')")));
        QCOMPARE(claim(), QStringLiteral("20240315120005"));
        {
            Transaction tx(db);
            QVERIFY(tx.begin());
            QSqlQuery ins(db);
            QVERIFY(ins.prepare(QStringLiteral("INSERT INTO t_keys VALUES (:k)")));
            for (int i = 0; i < 20000; ++i) {
                ins.bindValue(QStringLiteral(":k"), ClockKey::text(now.addSecs(10 + i)));
                QVERIFY(ins.exec());
            }
            QVERIFY(tx.commit());
        }
        if (DM().dialect().isPostgres())
            QVERIFY(exec(QStringLiteral("ANALYZE t_keys")));
        QCOMPARE(claim(), ClockKey::text(now.addSecs(20010)));
        // The best of many runs: other work on the machine only ever adds to a run's time.
        qint64 best = std::numeric_limits<qint64>::max();
        for (int i = 0; i < 30; ++i) {
            Transaction tx(db);
            QVERIFY(tx.begin());
            QElapsedTimer t;
            t.start();
            QVERIFY(ClockKey::claim(db, now, src, 1));
            best = std::min(best, t.nsecsElapsed());
        }
        qInfo("clock-key claim with 20,000 used seconds ahead: %.3f ms", best / 1e6);
        QVERIFY2(best < 2'000'000, qPrintable(QString::number(best / 1e6)));
    }

    // Two connections: the second writer waits for the first instead of failing.
    void sqliteWritersWait()
    {
        const ConnectionParams p = freshDatabase(Engine::SQLite);
        QString err;
        QVERIFY(OpenConnection(QStringLiteral("w1"), p, &err));
        QVERIFY(OpenConnection(QStringLiteral("w2"), p, &err));
        {
            QSqlDatabase a = QSqlDatabase::database(QStringLiteral("w1"));
            QSqlDatabase b = QSqlDatabase::database(QStringLiteral("w2"));
            Transaction ta(a);
            QVERIFY(ta.begin());
            QVERIFY(exec(a, QStringLiteral("UPDATE VersionInfo SET Content='x' WHERE Name='Tel'")));
            QVERIFY(ta.commit());
            Transaction tb(b);
            QVERIFY(tb.begin());
            QVERIFY(exec(b, QStringLiteral("UPDATE VersionInfo SET Content='y' WHERE Name='Tel'")));
            QVERIFY(tb.commit());
            QCOMPARE(scalar(a, QStringLiteral("SELECT Content FROM VersionInfo WHERE Name='Tel'")).toString(), QStringLiteral("y"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("w1"));
        QSqlDatabase::removeDatabase(QStringLiteral("w2"));
    }

    void drugIni()
    {
        const QString dir = tempDir();
        const QString path = WorkPath(QStringLiteral("Drug.ini"));
        QFile::remove(path);
        QCOMPARE(ReadDrugIni(QStringLiteral("Config"), QStringLiteral("Cabinet")), QString()); // no file
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("; comment kept\n[Config]\nCabinet = 1 \nPrint=InVoice\nPrint=second\n[Display]\nCom=null\n[Store]\nMemo=欢迎光临\n");
        }
        QCOMPARE(ReadDrugIni(QStringLiteral("config"), QStringLiteral("cabinet")), QStringLiteral("1")); // case, blanks
        QCOMPARE(ReadDrugIni(QStringLiteral("Config"), QStringLiteral("Print")), QStringLiteral("InVoice")); // first of duplicates
        QCOMPARE(ReadDrugIni(QStringLiteral("Config"), QStringLiteral("Missing")), QString());
        QCOMPARE(ReadDrugIni(QStringLiteral("Store"), QStringLiteral("Memo")), QStringLiteral("欢迎光临"));
        {
            DrugIni ini;
            QCOMPARE(ini.readInt(QStringLiteral("Display"), QStringLiteral("Com"), 1), 1); // "null" is no number
            QCOMPARE(ini.readOrWriteDefault(QStringLiteral("Print"), QStringLiteral("Left"), QStringLiteral("5")), QStringLiteral("5"));
            ini.write(QStringLiteral("CONFIG"), QStringLiteral("print"), QStringLiteral("0"));
            QVERIFY(ini.save());
        }
        QCOMPARE(ReadDrugIni(QStringLiteral("Print"), QStringLiteral("Left")), QStringLiteral("5"));
        QCOMPARE(ReadDrugIni(QStringLiteral("Config"), QStringLiteral("Print")), QStringLiteral("0"));
        QCOMPARE(ReadDrugIni(QStringLiteral("Display"), QStringLiteral("Com")), QStringLiteral("null"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("; comment kept"));
        QVERIFY(text.contains("Cabinet=1"));
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        Q_UNUSED(dir);
    }

    // Typed keys: defaults with no file, the stored forms each getter tests, sections and keys
    // in either casing, write-back of receipt layout defaults, setters saved with save().
    void settingsFile()
    {
        tempDir();
        const QString path = WorkPath(QStringLiteral("Drug.ini"));
        QFile::remove(path);
        {
            const Settings s;
            QVERIFY(!s.cabinetSplit());
            QVERIFY(!s.salePriceLocked());
            QVERIFY(!s.uniteSalerOper());
            QVERIFY(!s.uniteSalerOperOff());
            QVERIFY(!s.displayOff());
            QCOMPARE(s.displayCom(), QStringLiteral("0")); // no port: no display
            QCOMPARE(s.displayPort(), 0);
            QCOMPARE(s.displayRate(), 2400);
            QCOMPARE(s.pos58Connection(), QStringLiteral("LPT1"));
            QCOMPARE(s.validTimeDays(), std::optional<int>(Settings::DefaultValidTimeDays));
            QVERIFY(!s.printIsChecked());
        }
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[config]\ncabinet=1\nModifySalePrice=0\nUniteSalerOper=0\nPrint=InVoice\nChainClient=2\n"
                    "[Display]\nCom=null\nRate=9600\nSum=S\n[Print]\nLeft=abc\nSize=\n[Invoice]\nDrugIDl=7\n"
                    "[Pact]\nLB13=最后\n[ValidTime]\nValidTime=30\n[UserLocation]\nLocation=Merrisk\n");
        }
        {
            Settings s;
            QVERIFY(s.cabinetSplit());
            QVERIFY(s.salePriceLocked());
            QVERIFY(s.uniteSalerOperOff());
            QVERIFY(!s.uniteSalerOper());
            QVERIFY(s.chainClient()); // any non-zero number is true
            QCOMPARE(s.receiptMode(), QStringLiteral("InVoice"));
            QVERIFY(s.displayOff());
            QCOMPARE(s.displayPort(), 0);
            QCOMPARE(s.displayRate(), 9600);
            QCOMPARE(s.displayLamp(QStringLiteral("Sum")), QStringLiteral("S"));
            QCOMPARE(s.invoice(Settings::Invoice::DrugIDl), QStringLiteral("7"));
            QCOMPARE(s.pactClause(13), QStringLiteral("最后"));
            QCOMPARE(s.validTimeDays(), std::optional<int>(30));
            QCOMPARE(s.userLocation(), QStringLiteral("Merrisk"));
            QVERIFY(!s.changed());
            QCOMPARE(s.receiptLayout(Settings::Layout::Left, 200), 200);  // not a number: default, kept
            QCOMPARE(s.receiptLayout(Settings::Layout::Size, 60), 60);    // empty: default, written
            QVERIFY(s.changed());
            s.setPrintIsChecked(true);
            s.setCabinetSplit(false);
            QVERIFY(s.save());
        }
        const Settings s;
        QVERIFY(s.printIsChecked());
        QVERIFY(!s.cabinetSplit());
        QCOMPARE(ReadDrugIni(QStringLiteral("Print"), QStringLiteral("Size")), QStringLiteral("60"));
        QCOMPARE(ReadDrugIni(QStringLiteral("Print"), QStringLiteral("Left")), QStringLiteral("abc"));
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    }

    // Settings rows: read, update-only (a missing row stays missing) and upsert.
    void settingRows_data() { addEngineRows(); }
    void settingRows()
    {
        QVERIFY(connectFresh(currentEngine()));
        const QSqlDatabase db = DM().db();
        QCOMPARE(SettingRow::read(db, QStringLiteral("NoSuchRow")), std::optional<QString>(QString()));
        QCOMPARE(SettingRow::exists(db, QStringLiteral("NoSuchRow")), std::optional<bool>(false));
        QCOMPARE(SettingRow::update(db, QStringLiteral("NoSuchRow"), QStringLiteral("x")), std::optional<int>(0));
        QCOMPARE(SettingRow::exists(db, QStringLiteral("NoSuchRow")), std::optional<bool>(false));
        QVERIFY(SettingRow::upsert(db, QStringLiteral("NoSuchRow"), QStringLiteral("a'b")));
        QCOMPARE(SettingRow::read(db, QStringLiteral("NoSuchRow")), std::optional<QString>(QStringLiteral("a'b")));
        QVERIFY(SettingRow::upsert(db, QStringLiteral("NoSuchRow"), QStringLiteral("c")));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM VersionInfo WHERE Name='NoSuchRow'")).toInt(), 1);
        QCOMPARE(SettingRow::setButtonBar(db, false), std::optional<int>(1));
        QVERIFY(!SettingRow::buttonBar());
        QVERIFY(exec(QStringLiteral("DELETE FROM VersionInfo WHERE Name='ButtonBar'")));
        QCOMPARE(SettingRow::setButtonBar(db, true), std::optional<int>(0));
        QVERIFY(!SettingRow::buttonBar());
    }

    void findComboItem()
    {
        QComboBox c;
        c.addItems({QString(), QStringLiteral("仓库  "), QStringLiteral("柜台"), QStringLiteral("柜台")});
        QCOMPARE(FindComboItem(&c, QString()), -1);                    // even with an empty item
        QCOMPARE(FindComboItem(&c, QStringLiteral("仓库")), 1);         // item's trailing blanks ignored
        QCOMPARE(FindComboItem(&c, QStringLiteral("柜台 ")), -1);       // the text's are not
        QCOMPARE(FindComboItem(&c, QStringLiteral("柜台")), 2);         // first match
        QCOMPARE(FindComboItem(nullptr, QStringLiteral("柜台")), -1);
    }

    void isEditKey()
    {
        for (int k : {int(Qt::Key_Backspace), int(Qt::Key_Space), int(Qt::Key_Delete), int(Qt::Key_0), int(Qt::Key_9), int(Qt::Key_A), int(Qt::Key_Z)})
            QVERIFY2(IsEditKey(k), qPrintable(QString::number(k, 16)));
        for (int k : {int(Qt::Key_Left), int(Qt::Key_Up), int(Qt::Key_Right), int(Qt::Key_Down), int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape), int(Qt::Key_F1), int(Qt::Key_F12), int(Qt::Key_Tab), int(Qt::Key_Home)})
            QVERIFY2(!IsEditKey(k), qPrintable(QString::number(k, 16)));
        QVERIFY(IsEditKey(Qt::Key_5, Qt::KeypadModifier));
        QVERIFY(IsEditKey(Qt::Key_Period, Qt::KeypadModifier));
        QVERIFY(IsEditKey(Qt::Key_Plus, Qt::KeypadModifier));
        QVERIFY(!IsEditKey(Qt::Key_Enter, Qt::KeypadModifier));
    }

    void parseNumber()
    {
        QCOMPARE(ParseNumber(QStringLiteral(" 12.50 ")), std::optional<double>(12.5));
        QCOMPARE(ParseNumber(QStringLiteral("-3")), std::optional<double>(-3));
        for (const char* bad : {"", " ", "abc", "1,5", "12a", "nan", "inf"})
            QVERIFY2(!ParseNumber(QString::fromLatin1(bad)).has_value(), bad);
        QCOMPARE(ParseInt(QStringLiteral("7")), std::optional<int>(7));
        QVERIFY(!ParseInt(QStringLiteral("7.5")).has_value());
    }

    void gbk()
    {
        QCOMPARE(Gbk::byteLength(QStringLiteral("阿莫西林ab")), 10);
        QCOMPARE(Gbk::toUnicode(Gbk::fromUnicode(QStringLiteral("复方甘草片 10mg"))), QStringLiteral("复方甘草片 10mg"));
        QCOMPARE(Gbk::fromUnicode(QStringLiteral("¥5")), Gbk::fromUnicode(QStringLiteral("￥5")));
        QVERIFY(!Gbk::canEncode(QStringLiteral("😀")));
        QCOMPARE(Gbk::fromUnicode(QStringLiteral("a😀b")), QByteArray("a?b"));
    }

    void passwords()
    {
        const QString h = HashPassword(QStringLiteral("739"));
        QVERIFY(h.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(VerifyPassword(QStringLiteral("739"), h));
        QVERIFY(!VerifyPassword(QStringLiteral("7390"), h));
        QVERIFY(!VerifyPassword(QString(), h));
        QVERIFY(!VerifyPassword(QStringLiteral("739"), QStringLiteral("739"))); // a clear text is no hash
    }

    // The live copy yields a valid database; a failed replace leaves the old file whole.
    void fileHelpers()
    {
        const ConnectionParams p = freshDatabase(Engine::SQLite);
        QVERIFY(DM().connect(p));
        QVERIFY(exec(QStringLiteral("UPDATE VersionInfo SET Content='live' WHERE Name='Tel'")));
        const QString copy = tempDir() + QStringLiteral("/copy.db");
        // The copy is as private as the database it copies.
        QVERIFY(QFile::setPermissions(p.sqlitePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(FileUtil::CopyLiveDatabase(p.sqlitePath, copy));
        QVERIFY(FileUtil::IsValidDatabase(copy));
        QCOMPARE(QFile::permissions(copy) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString target = tempDir() + QStringLiteral("/target.bin");
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        QVERIFY(!FileUtil::ReplaceFile(tempDir() + QStringLiteral("/missing"), target));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
        f.close();
        QVERIFY(FileUtil::ReplaceFile(copy, target));
        QVERIFY(FileUtil::IsValidDatabase(target));
        DM().disconnect();
    }

    void failedConnectionLeavesNothing()
    {
        // A connection that cannot open is removed with no handle still using it, and no
        // empty database file is created in place of the missing one.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("still in use")));
        ConnectionParams p;
        p.sqlitePath = tempDir() + QStringLiteral("/none.db");
        QString err;
        QVERIFY(!OpenConnection(QStringLiteral("gone"), p, &err));
        QVERIFY(!err.isEmpty());
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("gone")));
        QVERIFY(!QFile::exists(p.sqlitePath));
    }
};

QTEST_MAIN(TestFoundation)
#include "test_foundation.moc"
#include "Notice.h"
