// How the window waits for the database: a server busy with healthy work is waited for however
// long and never called lost; the window paints while a statement waits behind another
// workstation's lock, and says behind what; a workstation whose path dies inside a transaction
// does not hold its rows on the server for long; a write's outcome is looked up by its own
// token, never by a key another workstation can take.
#include "DataModule.h"
#include "LockKeys.h"
#include "Msg.h"
#include "Relay.h"
#include "Sql.h"
#include "TestSupport.h"
#include "Wait.h"
#include "WaitPanel.h"
#include "ui/QueryList.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

using namespace TestSupport;

namespace {

// A second workstation's connection to the same database, straight to the server.
struct Other {
    QSqlDatabase db;
    explicit Other(const ConnectionParams& params)
    {
        db = AddDatabase(QStringLiteral("other"), params);
        db.open();
    }
    ~Other()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }
};

// Counts the window's paints and the longest time between two ticks of a 20 ms timer.
struct Stopwatch {
    struct Canvas : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    } canvas;
    QTimer tick;
    QElapsedTimer since;
    qint64 longest = 0;
    Stopwatch()
    {
        canvas.resize(40, 40);
        canvas.show();
        tick.setInterval(20);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            longest = qMax(longest, since.restart());
            canvas.update();
        });
        since.start();
        tick.start();
    }
};

} // namespace

class TestWaits : public QObject {
    Q_OBJECT

private slots:
    // Short statements one after another in one slot: the window's queued events wait for them
    // together no longer than the quiet wait of one (each waited its 40 ms apart: five of 30 ms
    // held the window 150 ms).
    void shortStatementsInARow()
    {
        QCoreApplication::processEvents();
        QElapsedTimer held;
        held.start();
        qint64 answeredAfter = -1;
        QTimer::singleShot(0, [&] { answeredAfter = held.elapsed(); });
        for (int i = 0; i < 5; ++i)
            Wait::run(QSqlDatabase(), [] { QThread::msleep(30); });
        QVERIFY2(answeredAfter >= 0 && answeredAfter < 80, qPrintable(QString::number(answeredAfter)));
        // A slot that starts with the window just answered still waits its first statement quietly.
        QCoreApplication::processEvents();
        bool answered = false;
        QTimer::singleShot(0, [&] { answered = true; });
        Wait::run(QSqlDatabase(), [] { QThread::msleep(5); });
        QVERIFY(!answered);
        QCoreApplication::processEvents();
    }

    // A list going with its window closes its cursor without letting the window's events in
    // (they reached the list's children while they were being destroyed), even after its slot
    // has spent the quiet wait.
    void listGoesWithoutEvents_data() { addEngineRows(); }
    void listGoesWithoutEvents()
    {
        QVERIFY(connectFresh(currentEngine()));
        for (const char* unit : {"盒", "支", "瓶"})
            QVERIFY(Sql::exec(DM().db(), QStringLiteral("insert into DrugUnit (Name) values ('%1')").arg(QString::fromUtf8(unit))));
        auto* window = new QWidget;
        auto* list = new QueryList(window);
        list->setColumns({{QStringLiteral("Name"), QStringLiteral("单位"), 80}});
        list->setPageRows(1);
        QVERIFY(list->setQuery(QStringLiteral("select Unit_ID, Name from DrugUnit where 1=1"), {}, QStringLiteral("Name")));
        QCoreApplication::processEvents();
        bool answered = false;
        QTimer::singleShot(0, [&] { answered = true; });
        QThread::msleep(60);
        delete window;
        QVERIFY(!answered);
        QCoreApplication::processEvents();
        QVERIFY(answered);
    }

    // Healthy long work is not cut: two 6 s statements back to back and a run of 200 ms ones,
    // longer than any limit a watch of many statements once used; the window paints meanwhile.
    void busyServerWaited()
    {
        if (!engines().contains(Engine::PostgreSQL))
            QSKIP("no PostgreSQL test server");
        Relayed r;
        QVERIFY(r.start());
        Msg::Recorder rec;
        Stopwatch watch;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 2; ++i) {
            Sql::Error err;
            QVERIFY2(Sql::scalar(DM().db(), QStringLiteral("select pg_sleep(6)"), {}, &err), qPrintable(err.text));
        }
        QVERIFY(t.elapsed() >= 12000);
        QVERIFY2(watch.longest < 1000, qPrintable(QString::number(watch.longest)));
        QVERIFY(watch.canvas.paints > 50);
        for (int i = 0; i < 100; ++i) {
            Sql::Error err;
            QVERIFY2(Sql::scalar(DM().db(), QStringLiteral("select pg_sleep(0.2)"), {}, &err), qPrintable(err.text));
        }
        QCOMPARE(int(DM().outage()), int(Outage::State::Up));
        QTest::qWait(0);
        QVERIFY(rec.texts().isEmpty());
    }

    // A write waits 3 s behind a row (PostgreSQL) or the file (SQLite) another workstation holds:
    // the window paints all along, and is told behind what after the server was asked; the
    // write then stores.
    void paintsDuringLockWait_data() { addEngineRows(); }
    void paintsDuringLockWait()
    {
        QVERIFY(connectFresh(currentEngine()));
        const bool server = currentEngine() == Engine::PostgreSQL;
        QVERIFY(Sql::exec(DM().db(), QStringLiteral("insert into DrugUnit (Name) values ('盒')")));
        Other other(DM().params());
        QVERIFY(other.db.isOpen());
        QVERIFY(other.db.transaction());
        std::optional<AnnounceActivity> named;
        if (server) {
            named.emplace(other.db, Activity::Restore);
            QVERIFY(Sql::exec(other.db, QStringLiteral("update DrugUnit set Name='盒' where Name='盒'")));
        } else {
            QVERIFY(Sql::exec(other.db, QStringLiteral("insert into DrugUnit (Name) values ('支')")));
        }
        QString shown;
        QTimer look;
        look.setInterval(100);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (WaitPanel::visible())
                shown = WaitPanel::text();
        });
        look.start();
        QTimer::singleShot(3500, [&] {
            named.reset();
            other.db.commit();
        });
        Stopwatch watch;
        Msg::Recorder rec;
        QElapsedTimer t;
        t.start();
        Sql::Error err;
        QVERIFY2(Sql::exec(DM().db(), QStringLiteral("update DrugUnit set Name='瓶' where Name='盒'"), {}, &err), qPrintable(err.text));
        QVERIFY(t.elapsed() >= 3000);
        QVERIFY(watch.canvas.paints >= 20);
        QVERIFY2(watch.longest < 1000, qPrintable(QString::number(watch.longest)));
        QVERIFY2(shown.startsWith(server ? QStringLiteral("等待另一工作站完成数据恢复…") : QStringLiteral("等待另一工作站…")),
                 qPrintable(shown));
        QCOMPARE(count(QStringLiteral("select count(*) from DrugUnit where Name='瓶'")), 1);
        QTest::qWait(0);
        QVERIFY(rec.texts().isEmpty());
    }

    // The path dies between two statements of a transaction that holds a row: the server ends
    // the idle transaction by itself, and another workstation gets the row within ~15 s.
    void deadPathFreesRow()
    {
        if (!engines().contains(Engine::PostgreSQL))
            QSKIP("no PostgreSQL test server");
        Relayed r;
        QVERIFY(r.start());
        QVERIFY(Sql::exec(DM().db(), QStringLiteral("insert into DrugUnit (Name) values ('盒')")));
        ConnectionParams direct = DM().params();
        direct.host = QString::fromLatin1(qgetenv("KELVARO_TEST_PGURL")).section(QLatin1Char('@'), 1).section(QLatin1Char('/'), 0, 0);
        Other other(direct);
        QVERIFY(other.db.isOpen());
        QVERIFY(QSqlQuery(other.db).exec(QStringLiteral("set lock_timeout = '40s'")));
        {
            Transaction tx(DM().db());
            QVERIFY(tx.begin());
            QVERIFY(Sql::exec(DM().db(), QStringLiteral("update DrugUnit set Name='瓶' where Name='盒'")));
            r.relay->setStopped(true);
            QElapsedTimer t;
            t.start();
            Sql::Error err;
            QVERIFY2(Sql::exec(other.db, QStringLiteral("update DrugUnit set Name='袋' where Name='盒'"), {}, &err), qPrintable(err.text));
            QVERIFY2(t.elapsed() < 20000, qPrintable(QString::number(t.elapsed())));
        }
        QCOMPARE(Sql::scalar(other.db, QStringLiteral("select count(*) from DrugUnit where Name='袋'")).value_or(QVariant()).toInt(), 1);
        r.relay->setStopped(false);
    }

    // A list refreshed on a path that carries nothing (the program's own connection idle and
    // unaware): given up within seconds, and the word says the connection is lost, never that
    // it came back.
    void listRefreshOnDeadPath()
    {
        if (!engines().contains(Engine::PostgreSQL))
            QSKIP("no PostgreSQL test server");
        Relayed r;
        QVERIFY(r.start());
        QVERIFY(Sql::exec(DM().db(), QStringLiteral("insert into DrugUnit (Name) values ('盒')")));
        QueryList list;
        list.setColumns({{QStringLiteral("Name"), QStringLiteral("单位"), 80}});
        QVERIFY(list.setQuery(QStringLiteral("select Unit_ID, Name from DrugUnit where 1=1"), {}, QStringLiteral("Name")));
        QCOMPARE(list.model()->rowCount(), 1);
        Msg::Recorder rec;
        r.relay->setStopped(true);
        QElapsedTimer t;
        t.start();
        QVERIFY(!list.refresh());
        QTRY_VERIFY_WITH_TIMEOUT(!rec.texts().isEmpty(), 15000);
        QVERIFY2(t.elapsed() < 12000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(DbLostText)});
        QCOMPARE(list.model()->rowCount(), 1);
        r.relay->setStopped(false);
    }

    // A write's outcome is found by its token: another workstation's row under the same clock key
    // (a ticket taken in the same second after a rollback) does not make an unsaved write stored.
    void lookUpByToken_data() { addEngineRows(); }
    void lookUpByToken()
    {
        QVERIFY(connectFresh(currentEngine()));
        PendingWrite unsaved;
        {
            Transaction tx(DM().db());
            QVERIFY(tx.begin());
            QVERIFY(Sql::exec(DM().db(), QStringLiteral("insert into DrugUnit (Name) values ('20261215120000')")));
            unsaved = tx.pending();
            // rolled back
        }
        QVERIFY(!unsaved.token.isEmpty());
        // Another workstation stores a row under the same key.
        QVERIFY(Sql::exec(DM().db(), QStringLiteral("insert into DrugUnit (Name) values ('20261215120000')")));
        QCOMPARE(int(DM().lookUp(unsaved)), int(Outcome::NotStored));
        PendingWrite stored;
        {
            Transaction tx(DM().db());
            QVERIFY(tx.begin());
            QVERIFY(Sql::exec(DM().db(), QStringLiteral("insert into DrugUnit (Name) values ('x')")));
            stored = tx.pending();
            QVERIFY(tx.commit());
        }
        QCOMPARE(int(DM().lookUp(stored)), int(Outcome::Stored));
    }
};

QTEST_MAIN(TestWaits)
#include "test_waits.moc"
