// Lists read beside the window: reading on after the last row read when rows were written
// between two pages, a stop that never waits for the server, painting that reads nothing, and
// the bound on every list's held rows.
#include "Background.h"
#include "DataModule.h"
#include "KeptStatements.h"
#include "Msg.h"
#include "Relay.h"
#include "ServerCancel.h"
#include "TestSupport.h"
#include "Wait.h"
#include "ui/HeldBound.h"
#include "ui/HeldRows.h"
#include "ui/ListOrder.h"
#include "ui/QueryList.h"
#include "ui/StreamModel.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlField>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace TestSupport;

namespace {

// Units 10, 20 ... 3000: room for a row between any two.
bool seedSpacedUnits()
{
    return exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
                               "INSERT INTO DrugUnit (Unit_ID, Name) SELECT i*10, 'u' || (i*10) FROM n"));
}

QList<int> ids(StreamModel& m)
{
    QList<int> out;
    const int rows = m.fetchToEnd();
    for (int row = 0; row < rows; ++row)
        out << m.rawData(row, 0).toInt();
    return out;
}

} // namespace

class TestLists : public QObject {
    Q_OBJECT

private slots:
    // SQLite: the program writes between two pages (its statement is reset for the write) and
    // the list reads on after the last row it read, by the statement's order: a row deleted
    // among those read hides no row after it, a row written before the rows read shows no row
    // twice, a row written after them shows once, and a changed last row is not shown again.
    // Orders by a unique key either way, by a computed key with equal values across the page's
    // end, and with NULL keys.
    void readsOnAfterTheLastRowRead_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("write");
        QTest::addColumn<QList<int>>("added");
        QTest::addColumn<QList<int>>("removed");
        const QString none;
        QTest::newRow("row 101 deleted") << "Unit_ID" << none << "delete from DrugUnit where Unit_ID = 1010" << QList<int>{} << QList<int>{};
        QTest::newRow("row after deleted") << "Unit_ID" << none << "delete from DrugUnit where Unit_ID = 1040" << QList<int>{} << QList<int>{1040};
        QTest::newRow("row 100 inserted") << "Unit_ID" << none << "insert into DrugUnit (Unit_ID, Name) values (995, 'n')" << QList<int>{}
                                          << QList<int>{};
        QTest::newRow("row after inserted") << "Unit_ID" << none << "insert into DrugUnit (Unit_ID, Name) values (1025, 'n')"
                                            << QList<int>{1025} << QList<int>{};
        QTest::newRow("last row read changed") << "Unit_ID" << none << "update DrugUnit set Name = 'changed' where Unit_ID = 1020"
                                               << QList<int>{} << QList<int>{};
        QTest::newRow("descending, row 101 deleted") << "Unit_ID desc" << none << "delete from DrugUnit where Unit_ID = 2000"
                                                     << QList<int>{} << QList<int>{};
        QTest::newRow("equal keys, one more") << "Grp" << none << "insert into DrugUnit (Unit_ID, Name) values (1015, 'n')"
                                              << QList<int>{1015} << QList<int>{};
        QTest::newRow("equal keys, one gone") << "Grp" << none << "delete from DrugUnit where Unit_ID = 1010" << QList<int>{}
                                              << QList<int>{};
        QTest::newRow("two terms, before the position") << "Grp desc, Unit_ID" << none
                                                        << "insert into DrugUnit (Unit_ID, Name) values (2005, 'n')" << QList<int>{}
                                                        << QList<int>{};
        QTest::newRow("NULL keys read") << "Nul, Unit_ID" << "update DrugUnit set Name = null where Unit_ID <= 1100"
                                        << "delete from DrugUnit where Unit_ID = 1010" << QList<int>{} << QList<int>{};
        QTest::newRow("NULL keys last, descending") << "Nul desc, Unit_ID desc" << "update DrugUnit set Name = null where Unit_ID <= 1990"
                                                    << "insert into DrugUnit (Unit_ID, Name) values (1985, null)" << QList<int>{1985}
                                                    << QList<int>{};
    }
    void readsOnAfterTheLastRowRead()
    {
        QFETCH(QString, order);
        QFETCH(QString, before);
        QFETCH(QString, write);
        QFETCH(QList<int>, added);
        QFETCH(QList<int>, removed);
        QVERIFY(connectFresh(Engine::SQLite));
        QVERIFY(seedSpacedUnits());
        if (!before.isEmpty())
            QVERIFY(exec(before));
        const QString sql = QStringLiteral("select Unit_ID, Name, Unit_ID / 50 as Grp, case when Name is null then null else Unit_ID end as Nul"
                                           " from DrugUnit where Unit_ID > :min order by ")
                            + order;
        const Sql::Binds binds{{QStringLiteral(":min"), 0}};
        StreamModel engine;
        QVERIFY(engine.setStatement(DM().db(), sql, binds));
        QList<int> expected = ids(engine);
        engine.clear();

        StreamModel m;
        m.setPageSize(102);
        QVERIFY2(m.setStatement(DM().db(), sql, binds), qPrintable(m.lastError()));
        QCOMPARE(m.rowCount(), 102);
        QVERIFY(m.canFetchMore());
        QVERIFY(Sql::exec(DM().db(), write)); // resets the list's statement for the write
        for (int id : removed)
            expected.removeOne(id);
        QList<int> listed = ids(m);
        for (int id : added) {
            QCOMPARE(listed.count(id), 1);
            listed.removeOne(id);
        }
        QCOMPARE(listed, expected);
    }

    // The terms a list's statement is read on by: its last ORDER BY, each term a column of the
    // result; anything else is read by position.
    void orderTerms()
    {
        const struct {
            const char* sql;
            const char* columns; // the result columns of the terms, "-" for none
        } cases[] = {
            {"select a, b from t order by b desc, a", "1,0"},
            {"select T.a, b from t T where x in (select y from u order by y) order by T.a", "0"},
            {"select T.a as a, b from t T order by T.a asc", "0"},
            {"select T.a as c, b from t T order by T.a", "-"},     // another column under that name
            {"select * from t order by b limit 5", "-"},
            {"select a, b from t order by a + b", "-"},
            {"select a, b from t order by a collate nocase", "-"},
            {"select a, 'order by b' as b from t", "-"},
            {"select a, b from t order by c", "-"},
            {"select a, b from t order by (a)", "-"},
        };
        QSqlRecord rec;
        rec.append(QSqlField(QStringLiteral("a")));
        rec.append(QSqlField(QStringLiteral("b")));
        for (const auto& c : cases) {
            const QString sql = QString::fromLatin1(c.sql);
            const auto terms = Stream::trailingOrder(sql);
            QStringList columns;
            for (int col : terms ? Stream::orderColumns(sql, *terms, rec) : std::vector<int>{})
                columns << QString::number(col);
            QCOMPARE(columns.isEmpty() ? QStringLiteral("-") : columns.join(QLatin1Char(',')), QString::fromLatin1(c.columns));
        }
    }

    // The kept statements are taken, given back and reset from several threads at once (the
    // window's, the database thread, the login's connection) without a fault.
    void keptStatementsAcrossThreads()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        const ConnectionParams p = DM().params();
        std::atomic<bool> stop{false};
        std::atomic<int> failures{0};
        std::thread other([&] {
            ThreadConnection c(QStringLiteral("kept_other"), p);
            if (!c.ok()) {
                ++failures;
                return;
            }
            const QSqlDatabase db = c.db();
            for (int i = 0; !stop; ++i) {
                // Many texts: entries come and go while the other thread walks them.
                auto q = LiteStatements::instance().take(db.driver(), QStringLiteral("select %1").arg(i % 97), false);
                if (!q || !q->query.exec())
                    ++failures;
                else
                    LiteStatements::instance().giveBack(q);
            }
        });
        QElapsedTimer t;
        t.start();
        for (int i = 0; t.elapsed() < 300; ++i) {
            auto q = LiteStatements::instance().take(DM().db().driver(), QStringLiteral("select %1 + 1").arg(i % 89), false);
            QVERIFY(q && q->query.exec() && q->query.next());
            LiteStatements::instance().interruptReads(DM().db().driver());
            LiteStatements::instance().giveBack(q);
        }
        stop = true;
        other.join();
        QCOMPARE(failures.load(), 0);
    }

    // Painting asks for a page that left the window and reads nothing: the rows are blank until
    // the page comes (through the event loop), then painted.
    void paintingReadsNothing_data() { addEngineRows(); }
    void paintingReadsNothing()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedSpacedUnits());
        StreamModel m;
        m.setPageSize(50);
        m.setWindowPages(2);
        QVERIFY(m.setStatement(DM().db(), QStringLiteral("select Unit_ID, Name from DrugUnit where Unit_ID > :min order by Unit_ID"),
                               {{QStringLiteral(":min"), 0}}));
        QCOMPARE(m.fetchToEnd(), 300);
        QSignalSpy changed(&m, &StreamModel::dataChanged);
        const QModelIndex first = m.index(0, 0);
        QVERIFY(!m.data(first).isValid()); // its page left the window: asked for, not read
        QCOMPARE(changed.count(), 0);
        QTRY_COMPARE(m.data(first).toInt(), 10);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 0);
        QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 49);
        // Code that needs a value reads it at once.
        QCOMPARE(m.rawData(120, 0).toInt(), 1210);
    }

    // A list's read beside the window is stopped without waiting for the server: on a path that
    // accepts connections but carries nothing the stop returns at once, and the statement ends
    // once the path carries again.
    void stopNeverWaits()
    {
        if (!engines().contains(Engine::PostgreSQL))
            QSKIP("no PostgreSQL test server");
        Relayed r;
        QVERIFY(r.start());
        Relay& relay = *r.relay;
        const auto stop = std::make_shared<StatementStop>();
        QObject receiver;
        std::atomic<bool> running{false};
        bool ended = false;
        RunOnOwnConnection(
            &receiver,
            [stop, &running](const QSqlDatabase& db, QString*) {
                stop->bind(db);
                running = true;
                const auto slept = Sql::scalar(db, QStringLiteral("select pg_sleep(20)"));
                stop->unbind();
                return slept ? *slept : QVariant();
            },
            [&ended](const QVariant&, const QString&) { ended = true; });
        QTRY_VERIFY(running.load());
        QTest::qWait(200);
        relay.setStopped(true);
        QElapsedTimer t;
        t.start();
        stop->stop();
        QVERIFY2(t.elapsed() < 100, qPrintable(QString::number(t.elapsed())));
        QVERIFY(stop->stopped());
        QCOMPARE(ServerCancel::onTheirWay(), 1);
        relay.setStopped(false);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 8000);
        QVERIFY2(t.elapsed() < 8000, qPrintable(QString::number(t.elapsed())));
        QTRY_COMPARE(ServerCancel::onTheirWay(), 0);
    }

    // Held rows past the bound on all lists together: the list shown least recently lets go of
    // its rows (never one on show), reads them again for a sort or a print, and a list that
    // showed them shows them again, read anew, when shown. A list whose window closed lets go
    // of its own.
    void heldRowsStayWithinTheBound()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        QVERIFY(seedSpacedUnits());
        const QString sql = QStringLiteral("select Unit_ID, Name from DrugUnit where Unit_ID > :min");
        const BindList binds{{QStringLiteral(":min"), 0}};
        auto bound = qScopeGuard([] { HeldBound::setBound(0); });
        const auto listOf = [&](QWidget& window) {
            auto* list = new QueryList(&window);
            list->setColumns({{QStringLiteral("Unit_ID"), QStringLiteral("号"), 60}, {QStringLiteral("Name"), QStringLiteral("单位"), 80}});
            return list;
        };
        QWidget windowA, windowB;
        QueryList* a = listOf(windowA);
        QueryList* b = listOf(windowB);
        QVERIFY(a->setQuery(sql, binds, QStringLiteral("Unit_ID"), sql, binds));
        QVERIFY(b->setQuery(sql, binds, QStringLiteral("Unit_ID"), sql, binds));
        windowA.show();
        QVERIFY(a->sortBy(1, Qt::DescendingOrder)); // shown from its held rows
        QCOMPARE(a->valueAt(0, QStringLiteral("Name")).toString(), QStringLiteral("u990"));
        const size_t one = a->heldRows(false)->bytes();
        HeldBound::setBound(one + one / 2);
        windowA.hide();
        windowB.show();
        QVERIFY(b->heldRows(true));
        QVERIFY(!a->heldRows(false)); // shown less recently: let go
        QCOMPARE(HeldBound::total(), b->heldRows(false)->bytes());
        // Shown again, the list reads its rows again in the order it showed.
        windowA.show();
        QTRY_COMPARE(a->valueAt(0, QStringLiteral("Name")).toString(), QStringLiteral("u990"));
        QVERIFY(a->heldRows(false));
        QVERIFY(b->heldRows(false)); // on show: kept past the bound
        // A window closed gives its rows up soon.
        windowB.hide();
        QTRY_VERIFY_WITH_TIMEOUT(!b->heldRows(false), 3000);
        const auto printed = b->listedRows(); // read again for the print
        QVERIFY(printed);
        QCOMPARE(printed->rowCount(), 300);
    }

    // A sort waiting for the rows read beside the window is given up with 取消: the read is
    // stopped, the list keeps its order and rows, and nothing is reported.
    void sortWaitGivenUp()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        // Does the wait show its panel in this build (with 取消)?
        Wait::setShowAfterMs(0);
        auto shown = qScopeGuard([] { Wait::setShowAfterMs(1000); });
        bool panel = false;
        QElapsedTimer probe;
        probe.start();
        Wait::until([&] { panel = panel || !Wait::shownText().isEmpty(); return panel || probe.elapsed() > 100; }, {QStringLiteral("x"), true});
        if (!panel)
            QSKIP("waits show no panel in this build");
        QVERIFY(seedSpacedUnits());
        const QString slow = QStringLiteral("select U.Unit_ID, U.Name from DrugUnit U where :min < (with recursive c(x) as (select 1 union all"
                                            " select x+1 from c where x < 3000000) select count(*) from c)");
        const BindList binds{{QStringLiteral(":min"), 0}};
        QueryList list;
        list.setColumns({{QStringLiteral("Unit_ID"), QStringLiteral("号"), 60}, {QStringLiteral("Name"), QStringLiteral("单位"), 80}});
        QVERIFY(list.setQuery(QStringLiteral("select Unit_ID, Name from DrugUnit where Unit_ID > :min"), binds, QStringLiteral("Unit_ID"),
                              slow, binds));
        list.holdWholeBeside();
        Msg::Recorder rec;
        QTimer::singleShot(300, [] { QVERIFY(Wait::pressCancel()); });
        QElapsedTimer t;
        t.start();
        QVERIFY(!list.sortBy(1, Qt::DescendingOrder));
        QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(list.cancelled());
        QCOMPARE(list.sortColumn(), -1);
        QCOMPARE(list.valueAt(0, QStringLiteral("Unit_ID")).toInt(), 10);
        QVERIFY(!list.heldRows(false));
        QVERIFY(rec.records.empty());
    }
};

QTEST_MAIN(TestLists)
#include "test_lists.moc"
