// The data module across faults as they happen on a network and on a shared file: a reply lost
// after the server did the work (a relay drops it), a path that carries nothing, a restart,
// and on SQLite a list holding its read while another connection writes. What the user is told
// is only what the program knows, once.
#include "DataModule.h"
#include "Msg.h"
#include "Relay.h"
#include "Sql.h"
#include "TestSupport.h"
#include "ui/QueryList.h"
#include "ui/StreamModel.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>

#include <atomic>
#include <thread>

using namespace TestSupport;

namespace {

QStringList texts(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* t : list)
        out << QString::fromUtf8(t);
    return out;
}

int units(const QString& name)
{
    return count(QStringLiteral("select count(*) from DrugUnit where Name=:n"), {{QStringLiteral(":n"), name}});
}

bool addUnit(const QString& name, Sql::Error* err = nullptr)
{
    return Sql::exec(DM().db(), QStringLiteral("insert into DrugUnit (Name) values (:n)"), {{QStringLiteral(":n"), name}}, err);
}

} // namespace

class TestOutage : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        const QByteArray name = QTest::currentTestFunction();
        if (name != "writeWaitsBehindOpenList" && name != "listKeepsRowsWhenLost" && !engines().contains(Engine::PostgreSQL))
            QSKIP("no PostgreSQL test server");
    }

    // The server did the write and its reply was lost: the data module looks the write up by
    // its transaction's id and the caller goes on as after a commit; a write cut before its
    // COMMIT is told as not saved and stores once when done again; with the server away the
    // outcome is told as unknown, and found once it is back.
    void lostReplyLookedUp()
    {
        Relayed r;
        QVERIFY(r.start());
        const QSqlDatabase db = DM().db();
        Msg::Recorder rec;

        {
            Transaction t(db);
            QVERIFY(t.begin());
            QVERIFY(addUnit(QStringLiteral("a")));
            r.relay->dropReplyTo("COMMIT");
            QVERIFY(t.commit());
            QVERIFY(t.foundStored());
        }
        QCOMPARE(r.relay->dropped(), 1);
        QCOMPARE(units(QStringLiteral("a")), 1);
        QTest::qWait(0);
        QCOMPARE(rec.texts(), texts({DbRestoredText}));

        // A write of its own, the same (its COMMIT is the data module's).
        rec.clear();
        r.relay->dropReplyTo("COMMIT");
        QVERIFY(addUnit(QStringLiteral("b")));
        QCOMPARE(r.relay->dropped(), 2);
        QCOMPARE(units(QStringLiteral("b")), 1);
        QTest::qWait(0);
        QCOMPARE(rec.texts(), texts({DbRestoredText}));

        // Cut before the COMMIT went out: not stored, and said so; done again, stored once.
        rec.clear();
        r.relay->dropReplyTo("insert into DrugUnit", Relay::Match::Anywhere);
        Sql::Error err;
        QVERIFY(!addUnit(QStringLiteral("c"), &err));
        QVERIFY(err.isConnection() && err.write && !err.unknownOutcome);
        Notice::failed(err);
        QTest::qWait(0);
        QCOMPARE(rec.texts(), texts({DbRestoredUnsavedText}));
        QCOMPARE(units(QStringLiteral("c")), 0);
        QVERIFY(addUnit(QStringLiteral("c")));
        QCOMPARE(units(QStringLiteral("c")), 1);

        // The server away as the reply is lost: unknown, told so; back, it is found stored.
        rec.clear();
        PendingWrite pending;
        {
            Transaction t(db);
            QVERIFY(t.begin());
            QVERIFY(addUnit(QStringLiteral("d")));
            r.relay->setRefusing(true);
            r.relay->dropReplyTo("COMMIT");
            QVERIFY(!t.commit());
            QCOMPARE(int(t.outcome()), int(Outcome::Unknown));
            QVERIFY(t.error().unknownOutcome);
            Notice::failed(t.error());
            pending = t.pending();
        }
        QTest::qWait(0);
        QCOMPARE(rec.texts(), texts({DbLostUnknownText}));
        QCOMPARE(int(DM().lookUp(pending)), int(Outcome::Unknown));
        r.relay->setRefusing(false);
        QCOMPARE(int(DM().lookUp(pending)), int(Outcome::Stored));
        DM().restoreForInput();
        QCOMPARE(units(QStringLiteral("d")), 1);
        // Back, the write is looked up at once and the user told what became of it.
        QTRY_COMPARE(rec.texts(), texts({DbLostUnknownText}) << QString::fromUtf8(DbWasStoredText).arg(QStringLiteral("操作")));
    }

    // A statement the server is busy with is waited for, however long; a path that carries
    // nothing is given up within a few seconds (the server asked beside it cannot be reached)
    // and told as a lost connection at once. A transaction cut there that the old server
    // process still holds open is ended by the look-up, so that it can never commit later.
    void deadPathGivenUp()
    {
        Relayed r;
        QVERIFY(r.start());
        const QSqlDatabase db = DM().db();
        Msg::Recorder rec;

        Sql::Error err;
        QVERIFY(Sql::scalar(db, QStringLiteral("select pg_sleep(3)"), {}, &err));
        QVERIFY(Sql::scalar(db, QStringLiteral("select 1")));

        r.relay->setStopped(true);
        QElapsedTimer t;
        t.start();
        QVERIFY(!Sql::scalar(db, QStringLiteral("select 1"), {}, &err));
        QVERIFY(err.isConnection());
        Notice::failed(err);
        QVERIFY2(t.elapsed() < 7000, qPrintable(QString::number(t.elapsed())));
        QTest::qWait(0);
        QCOMPARE(rec.texts(), texts({DbLostText}));
        r.relay->setStopped(false);
        DM().restoreForInput();
        QVERIFY(Sql::scalar(db, QStringLiteral("select 1")));

        // The COMMIT held in the dead path: unknown here; asked past the path, the old process
        // is ended and the transaction found not stored.
        PendingWrite pending;
        {
            Transaction tx(db);
            QVERIFY(tx.begin());
            QVERIFY(addUnit(QStringLiteral("held")));
            r.relay->setStopped(true);
            QVERIFY(!tx.commit());
            QCOMPARE(int(tx.outcome()), int(Outcome::Unknown));
            pending = tx.pending();
        }
        QVERIFY(pending.txid > 0 && pending.backend > 0);
        ConnectionParams direct = DM().params();
        direct.host = QString::fromLatin1(qgetenv("KELVARO_TEST_PGURL")).section(QLatin1Char('@'), 1).section(QLatin1Char('/'), 0, 0);
        QSqlDatabase other = AddDatabase(QStringLiteral("direct"), direct);
        auto dropOther = qScopeGuard([&] {
            other.close();
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("direct"));
        });
        QVERIFY(other.open());
        pending.connection = other.connectionName();
        QCOMPARE(int(DM().lookUp(pending)), int(Outcome::NotStored));
        r.relay->setStopped(false); // the COMMIT it held reaches a process that is gone
        DM().restoreForInput();
        QTest::qWait(200);
        QCOMPARE(units(QStringLiteral("held")), 0);
    }

    // The first action after a restart (the server ends its processes, each with its last
    // words): the connection is opened again before it runs, reads go on, and the one notice
    // waits until no question is open.
    void restartTellsOnlyTheRestore()
    {
        Relayed r;
        QVERIFY(r.start());
        Msg::Recorder rec;
        const QVariant pid = Sql::scalar(DM().db(), QStringLiteral("select pg_backend_pid()")).value_or(QVariant());
        {
            ConnectionParams other = DM().params();
            other.database = QStringLiteral("postgres");
            QSqlDatabase admin = AddDatabase(QStringLiteral("restarter"), other);
            QVERIFY(admin.open());
            // Returns once the process is gone (a busy machine may take a while).
            QVERIFY(Sql::exec(admin, QStringLiteral("select pg_terminate_backend(:p, 10000)"), {{QStringLiteral(":p"), pid}}));
            admin.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("restarter"));
        QTest::qWait(100); // the relay passes the end of the stream on
        QDialog question;
        question.setModal(true);
        question.show();
        DM().restoreForInput();
        QSqlQuery q(DM().db());
        QVERIFY(q.exec(QStringLiteral("select count(*) from DrugUnit")));
        QVERIFY(Sql::scalar(DM().db(), QStringLiteral("select count(*) from DrugUnit")));
        QTest::qWait(300);
        QVERIFY(rec.texts().isEmpty());
        question.close();
        QTRY_COMPARE(rec.texts(), texts({DbRestoredText}));

        // A read that failed and was abandoned says so, never a word of saving.
        rec.clear();
        r.relay->closeAll();
        QTest::qWait(100);
        QSqlQuery raw(DM().db());
        QVERIFY(!raw.exec(QStringLiteral("select count(*) from DrugUnit")));
        Notice::failed(raw);
        QTest::qWait(0);
        QCOMPARE(rec.texts(), texts({DbRestoredRedoText}));
    }

    // A list whose database goes away keeps the rows it showed when a refresh fails, and the
    // one message says the connection is lost; back, the refresh reads again.
    void listKeepsRowsWhenLost_data() { addEngineRows(); }
    void listKeepsRowsWhenLost()
    {
        QVERIFY(connectFresh(currentEngine()));
        auto done = qScopeGuard([] { DM().disconnect(); });
        for (int i = 0; i < 30; ++i)
            QVERIFY(addUnit(QStringLiteral("u%1").arg(i, 2, 10, QLatin1Char('0'))));
        const bool server = currentEngine() == Engine::PostgreSQL;
        const QString file = DM().params().sqlitePath;
        const QString database = DM().params().database;
        ConnectionParams other = DM().params();
        other.database = QStringLiteral("postgres");
        QSqlDatabase admin = server ? AddDatabase(QStringLiteral("outage_admin"), other) : QSqlDatabase();
        auto dropAdmin = qScopeGuard([&] {
            if (!server) {
                QFile::rename(file + QStringLiteral(".away"), file);
                return;
            }
            QSqlQuery(admin).exec(QStringLiteral("alter database %1 allow_connections true").arg(database));
            admin.close();
            admin = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("outage_admin"));
        });
        QVERIFY(!server || admin.open());
        Msg::Recorder rec;
        QueryList list;
        list.setColumns({{QStringLiteral("Name"), QStringLiteral("单位"), 80}});
        QVERIFY(list.setQuery(QStringLiteral("select Unit_ID, Name from DrugUnit where 1=1"), {}, QStringLiteral("Name")));
        QCOMPARE(list.model()->rowCount(), 30);

        if (server) {
            QSqlQuery q(admin);
            QVERIFY(q.exec(QStringLiteral("alter database %1 allow_connections false").arg(database)));
            QVERIFY(q.exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname = '%1'").arg(database)));
            QTest::qWait(100);
        } else {
            QVERIFY(QFile::rename(file, file + QStringLiteral(".away")));
            QVERIFY(!DM().restore(true)); // the program found it gone
        }
        QVERIFY(!list.refresh());
        QCOMPARE(list.model()->rowCount(), 30);
        QCOMPARE(shownText(list.model(), 29, QStringLiteral("单位")), QStringLiteral("u29"));
        QTest::qWait(0);
        QCOMPARE(rec.texts(), texts({DbLostText}));

        if (server)
            QVERIFY(QSqlQuery(admin).exec(QStringLiteral("alter database %1 allow_connections true").arg(database)));
        else
            QVERIFY(QFile::rename(file + QStringLiteral(".away"), file));
        DM().restoreForInput();
        QVERIFY(addUnit(QStringLiteral("v")));
        QVERIFY(list.refresh());
        QCOMPARE(list.model()->rowCount(), 31);
        QTest::qWait(0);
        QCOMPARE(rec.texts().size(), 1);
    }

    // SQLite: a list holds its statement open between pages while another connection writes;
    // a write of the program's waits its turn and succeeds, and the list reads on where it was.
    void writeWaitsBehindOpenList()
    {
        const ConnectionParams p = freshDatabase(Engine::SQLite);
        QVERIFY(DM().connect(p));
        auto done = qScopeGuard([] { DM().disconnect(); });
        for (int i = 0; i < 40; ++i)
            QVERIFY(addUnit(QStringLiteral("u%1").arg(i, 2, 10, QLatin1Char('0'))));
        StreamModel list;
        list.setPageSize(10);
        QVERIFY(list.setStatement(DM().db(), QStringLiteral("select Name from DrugUnit order by Name")));
        QCOMPARE(list.rowCount(), 10);

        for (const bool ownTransaction : {true, false}) {
            std::atomic<bool> holding{false};
            std::thread other([&] {
                {
                    QSqlDatabase w = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other_writer"));
                    w.setDatabaseName(p.sqlitePath);
                    w.open();
                    QSqlQuery q(w);
                    q.exec(QStringLiteral("BEGIN IMMEDIATE"));
                    q.exec(QStringLiteral("update VersionInfo set Content='x' where Name='Tel'"));
                    holding = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(400));
                    q.exec(QStringLiteral("COMMIT"));
                    w.close();
                }
                QSqlDatabase::removeDatabase(QStringLiteral("other_writer"));
            });
            while (!holding)
                std::this_thread::yield();
            QElapsedTimer t;
            t.start();
            bool ok = false;
            if (ownTransaction) {
                Transaction tx(DM().db());
                ok = tx.begin() && addUnit(QStringLiteral("w1")) && tx.commit();
            } else {
                ok = addUnit(QStringLiteral("w2"));
            }
            other.join();
            QVERIFY2(ok, ownTransaction ? "transaction" : "own write");
            QVERIFY(t.elapsed() >= 300);
            list.fetchMore();
            QCOMPARE(list.rowCount(), ownTransaction ? 20 : 30);
            QCOMPARE(list.rawData(ownTransaction ? 10 : 20, 0).toString(), ownTransaction ? QStringLiteral("u10") : QStringLiteral("u20"));
        }
        QCOMPARE(units(QStringLiteral("w1")) + units(QStringLiteral("w2")), 2);
    }
};

QTEST_MAIN(TestOutage)
#include "test_outage.moc"
#include "Notice.h"
