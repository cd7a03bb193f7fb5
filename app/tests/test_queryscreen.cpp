// The streamed list model, the query screen (filters, totals, print) and the trend chart.
#include "Background.h"
#include "Common.h"
#include "DataModule.h"
#include "Msg.h"
#include "ReportPreview.h"
#include "TestSupport.h"
#include "ui/HeldRows.h"
#include "ui/PgConnection.h"
#include "ui/QueryScreen.h"
#include "ui/StreamModel.h"
#include "ui/TrendChart.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineSeries>
#include <QSignalBlocker>
#include <QSqlError>
#include <QtTest>

using namespace TestSupport;

namespace {

bool seedUnits(int n)
{
    return exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                               "INSERT INTO DrugUnit (Unit_ID, Name) SELECT i, 'u' || i FROM n")
                    .arg(n));
}

const QString UnitSql = QStringLiteral("select Unit_ID, Name from DrugUnit where Unit_ID > :min order by Unit_ID");

} // namespace

class TestQueryScreen : public QObject {
    Q_OBJECT

private slots:
    // Pages arrive as asked for; only a window of them stays in memory and rows that left
    // it are read again, in the same order.
    void streamsAWindowOfRows_data() { addEngineRows(); }
    void streamsAWindowOfRows()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedUnits(3000));
        StreamModel m;
        m.setPageSize(100);
        m.setWindowPages(4);
        QVERIFY2(m.setStatement(DM().db(), UnitSql, {{QStringLiteral(":min"), 0}}), qPrintable(m.lastError()));
        QCOMPARE(m.rowCount(), 100);
        QVERIFY(m.canFetchMore());
        QCOMPARE(m.record().count(), 2);
        QCOMPARE(m.fetchToEnd(), 3000);
        QVERIFY(m.atEnd());
        QVERIFY(m.cachedRows() <= 400);
        for (int row : {0, 2999, 1500, 99, 100, 0}) {
            QCOMPARE(m.rawData(row, 1).toString(), QStringLiteral("u%1").arg(row + 1));
            QVERIFY(m.cachedRows() <= 400);
        }
        QCOMPARE(m.record(5).value(QStringLiteral("name")).toString(), QStringLiteral("u6"));
        QVERIFY(!m.rawData(3000, 1).isValid());

        // A placeholder named twice, a quoted colon and an empty result with its fields.
        StreamModel two;
        QVERIFY2(two.setStatement(DM().db(),
                                  QStringLiteral("select Name, ':x' as T from DrugUnit where Unit_ID >= :a and Unit_ID <= :a + 1 order by Unit_ID"),
                                  {{QStringLiteral(":a"), 7}}),
                 qPrintable(two.lastError()));
        QCOMPARE(two.rowCount(), 2);
        QCOMPARE(two.rawData(1, 0).toString(), QStringLiteral("u8"));
        QCOMPARE(two.rawData(0, 1).toString(), QStringLiteral(":x"));
        QVERIFY(two.setStatement(DM().db(), UnitSql, {{QStringLiteral(":min"), 5000}}));
        QCOMPARE(two.rowCount(), 0);
        QCOMPARE(two.record().count(), 2);

        // A failing statement empties its own model only; the others read on.
        StreamModel bad;
        QVERIFY(!bad.setStatement(DM().db(), QStringLiteral("select * from NoSuchTable where x = :x"), {{QStringLiteral(":x"), 1}}));
        QVERIFY(!bad.lastError().isEmpty());
        QCOMPARE(bad.rowCount(), 0);
        QCOMPARE(m.rawData(2500, 1).toString(), QStringLiteral("u2501"));
        QCOMPARE(m.rawData(10, 0).toInt(), 11);
        // With no list open, a failing statement and then a good one (on PostgreSQL the
        // declaration that also starts the transaction).
        m.clear();
        two.clear();
        QVERIFY(!bad.setStatement(DM().db(), QStringLiteral("select * from NoSuchTable where x = :x"), {{QStringLiteral(":x"), 1}}));
        QVERIFY(!bad.lastError().isEmpty());
        QVERIFY2(two.setStatement(DM().db(), UnitSql, {{QStringLiteral(":min"), 0}}), qPrintable(two.lastError()));
        QCOMPARE(two.rawData(0, 1).toString(), QStringLiteral("u1"));
        QVERIFY2(m.setStatement(DM().db(), UnitSql, {{QStringLiteral(":min"), 0}}), qPrintable(m.lastError()));
        QCOMPARE(m.fetchToEnd(), 3000);
        QCOMPARE(m.rawData(2500, 1).toString(), QStringLiteral("u2501"));
        if (currentEngine() == Engine::PostgreSQL) {
            QVERIFY(two.setStatement(DM().db(), QStringLiteral("select Unit_ID::text || ':' as T from DrugUnit where Unit_ID = :id"),
                                     {{QStringLiteral(":id"), 42}}));
            QCOMPARE(two.rawData(0, 0).toString(), QStringLiteral("42:"));
            // Once no list holds a cursor, the lists' transaction has ended.
            m.clear();
            two.clear();
            QCOMPARE(scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database()"
                                           " and state like 'idle in transaction%'"))
                         .toInt(),
                     0);
        }
    }

    // A list's values are the driver's (type and null included), and a statement kept
    // prepared from an earlier search still runs after its connection was closed and opened
    // again.
    void valuesAsTheDriverGivesThem_data() { addEngineRows(); }
    void valuesAsTheDriverGivesThem()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedUnits(300));
        QVERIFY(exec(QStringLiteral("update DrugUnit set Name = null where Unit_ID = 2")));
        QVERIFY(exec(QStringLiteral("update DrugUnit set Name = '片剂·中文' where Unit_ID = 3")));
        const QString sql = QStringLiteral("select Unit_ID, Name, Unit_ID * 0.5 as Half, null as NoValue, '' as Empty "
                                           "from DrugUnit where Unit_ID <= :n order by Unit_ID");
        const Sql::Binds binds{{QStringLiteral(":n"), 280}};
        const auto compareWithDriver = [&](const StreamModel& m) {
            QSqlQuery q(DM().db());
            QVERIFY(q.prepare(sql));
            Bind(q, QStringLiteral(":n"), 280);
            QVERIFY(q.exec());
            int row = 0;
            for (; q.next(); ++row)
                for (int c = 0; c < q.record().count(); ++c) {
                    const QVariant mine = m.rawData(row, c), driver = q.value(c);
                    QVERIFY2(mine == driver && mine.typeId() == driver.typeId() && mine.isNull() == driver.isNull(),
                             qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(c)));
                }
            QCOMPARE(row, 280);
            QCOMPARE(m.record().count(), q.record().count());
            for (int c = 0; c < q.record().count(); ++c)
                QCOMPARE(m.record().fieldName(c), q.record().fieldName(c));
        };
        StreamModel m;
        m.setPageSize(64);
        QVERIFY2(m.setStatement(DM().db(), sql, binds), qPrintable(m.lastError()));
        QCOMPARE(m.fetchToEnd(), 280);
        compareWithDriver(m);
        QCOMPARE(m.rawData(2, 1).toString(), QStringLiteral("片剂·中文"));
        m.clear();

        QSqlDatabase db = DM().db();
        db.close();
        QVERIFY(db.open());
        QVERIFY2(m.setStatement(DM().db(), sql, binds), qPrintable(m.lastError()));
        QCOMPARE(m.fetchToEnd(), 280);
        compareWithDriver(m);
        // A list between pages whose connection is closed and opened again reads on.
        QVERIFY(m.setStatement(DM().db(), sql, binds));
        QVERIFY(!m.atEnd());
        db.close();
        QVERIFY(db.open());
        QCOMPARE(m.fetchToEnd(), 280);
        QCOMPARE(m.rawData(279, 0).toInt(), 280);
        if (currentEngine() != Engine::SQLite)
            return;
        // Between pages a list keeps the file read-locked; released (as after its idle
        // moment) or cleared, its kept statement lets another connection write. The first
        // run is the driver's, the next ones step on the engine's handle.
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            other.setDatabaseName(DM().db().databaseName());
            other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            QVERIFY(other.open());
            QSqlQuery w(other);
            const QString write = QStringLiteral("update DrugUnit set Name = 'x' where Unit_ID = 1");
            for (int run = 0; run < 2; ++run) {
                QVERIFY(m.setStatement(DM().db(), sql, binds));
                QVERIFY(!m.atEnd());
                QVERIFY(!w.exec(write));
                m.release();
                QVERIFY2(w.exec(write), qPrintable(w.lastError().text()));
                // Read on: run again and stepped past the rows held.
                QCOMPARE(m.fetchToEnd(), 280);
                QCOMPARE(m.rawData(100, 0).toInt(), 101);
                QCOMPARE(m.rawData(279, 0).toInt(), 280);
                m.clear();
                QVERIFY(m.setStatement(DM().db(), sql, binds));
                QVERIFY(!m.atEnd());
                m.clear();
                QVERIFY2(w.exec(write), qPrintable(w.lastError().text()));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    }

    // A statement run again with other values, of each kind a screen binds (null text and no
    // value included), finds what the statement says; after its table gains a column, the
    // same text shows the new column.
    void keptStatementRunsAgain_data() { addEngineRows(); }
    void keptStatementRunsAgain()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedUnits(50));
        const QString sql = QStringLiteral("select Unit_ID, Name from DrugUnit where (cast(:name as text) is null or Name like :name)"
                                           " and Unit_ID >= :min and Unit_ID * 1.0 < :max order by Unit_ID");
        const struct {
            QVariant name, min, max;
            QList<int> ids;
        } cases[] = {
            {QStringLiteral("u1%"), 1, 100, {1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
            {QVariant(QString()), 45, 48.5, {45, 46, 47, 48}},
            {QVariant(), qlonglong(49), 1000, {49, 50}},
            {QStringLiteral("u2_"), 0, 25.0, {20, 21, 22, 23, 24}},
            {QString(QLatin1String("")), 0, 10, {}},
            {QStringLiteral("u3%"), 30, 31, {30}},
        };
        StreamModel m;
        for (const auto& c : cases) {
            QVERIFY2(m.setStatement(DM().db(), sql,
                                    {{QStringLiteral(":name"), c.name}, {QStringLiteral(":min"), c.min}, {QStringLiteral(":max"), c.max}}),
                     qPrintable(m.lastError()));
            QList<int> ids;
            for (int row = 0; row < m.fetchToEnd(); ++row)
                ids << m.rawData(row, 0).toInt();
            QCOMPARE(ids, c.ids);
            QCOMPARE(m.record().fieldName(1).toLower(), QStringLiteral("name"));
        }
        const QString all = QStringLiteral("select * from DrugUnit where Unit_ID >= :min order by Unit_ID");
        QVERIFY(m.setStatement(DM().db(), all, {{QStringLiteral(":min"), 50}}));
        const int columns = m.record().count();
        m.clear();
        QVERIFY(exec(QStringLiteral("alter table DrugUnit add column Extra text")));
        QVERIFY(exec(QStringLiteral("update DrugUnit set Extra = 'e' where Unit_ID = 50")));
        QVERIFY2(m.setStatement(DM().db(), all, {{QStringLiteral(":min"), 50}}), qPrintable(m.lastError()));
        QCOMPARE(m.record().count(), columns + 1);
        QCOMPARE(m.record().fieldName(columns).toLower(), QStringLiteral("extra"));
        QCOMPARE(m.rawData(0, columns).toString(), QStringLiteral("e"));
    }

    // The server drops every connection of the program (a restart): a list open before reads
    // its later pages from a cursor declared anew, new lists, checks and counts run, and a list
    // over this connection's scratch table is run again on the program's connection opened
    // anew. Nothing that failed is reported: only the one "已恢复" of the program's connection.
    void listsAfterTheServerDroppedThem()
    {
        if (!engines().contains(Engine::PostgreSQL))
            QSKIP("no PostgreSQL test server");
        QVERIFY(connectFresh(Engine::PostgreSQL));
        QVERIFY(seedUnits(3000));
        QVERIFY(exec(QStringLiteral("insert into InOutInfo (Drug_ID, DrugName) values (1, 'x')")));
        Msg::Recorder rec;
        StreamModel open;
        open.setPageSize(100);
        QVERIFY(open.setStatement(DM().db(), UnitSql, {{QStringLiteral(":min"), 0}}));
        StreamModel scratch;
        QVERIFY(scratch.setStatement(DM().db(), QStringLiteral("select Drug_ID from InOutInfo order by Drug_ID")));
        QCOMPARE(scratch.rowCount(), 1);
        LateCount count;

        QVERIFY(exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity"
                                    " where datname = current_database() and pid <> pg_backend_pid()")));
        exec(QStringLiteral("select pg_terminate_backend(pg_backend_pid())")); // fails: its own connection goes
        QTest::qWait(100);

        QSignalSpy failed(&open, &StreamModel::readFailed);
        QCOMPARE(open.fetchToEnd(), 3000);
        QCOMPARE(open.rawData(2500, 0).toInt(), 2501);
        QCOMPARE(open.rawData(0, 0).toInt(), 1); // its page left the window: read again
        QCOMPARE(failed.count(), 0);
        StreamModel fresh;
        QVERIFY2(fresh.setStatement(DM().db(), UnitSql, {{QStringLiteral(":min"), 2990}}), qPrintable(fresh.lastError()));
        QCOMPARE(fresh.fetchToEnd(), 10);
        QCOMPARE(StreamModel::hasRow(DM().db(), UnitSql, {{QStringLiteral(":min"), 2999}}), std::optional<bool>(true));
        count.start(DM().db(), QStringLiteral("select count(*) from DrugUnit where Unit_ID > :min"), {{QStringLiteral(":min"), 2000}});
        QCOMPARE(count.value(), std::optional<qint64>(1000));
        // The scratch table is this connection's: the one opened anew starts empty.
        QVERIFY2(scratch.setStatement(DM().db(), QStringLiteral("select Drug_ID from InOutInfo order by Drug_ID")), qPrintable(scratch.lastError()));
        QCOMPARE(scratch.rowCount(), 0);
        QTest::qWait(0);
        QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(DbRestoredText)});

        // Rows held for a print or a sort, the program's connection gone without its knowing:
        // read again on the connection opened anew.
        const QVariant pid = Sql::scalar(DM().db(), QStringLiteral("select pg_backend_pid()")).value_or(QVariant());
        {
            QSqlDatabase other = QSqlDatabase::cloneDatabase(DM().db(), QStringLiteral("other"));
            QVERIFY(other.open());
            // (Gone when this returns; the program is told nothing before its next statement.)
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("select pg_terminate_backend(%1, 5000)").arg(pid.toInt())));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QString heldError;
        const auto held = HeldRows::read(DM().db(), UnitSql, {{QStringLiteral(":min"), 2990}}, &heldError);
        QVERIFY2(held, qPrintable(heldError));
        QCOMPARE(held->rowCount(), 10);
    }

    // Rows written meanwhile show after the next run; the list sees every row of the result.
    // A count beside a list: on the server it arrives through the event loop; a new start
    // drops the answer still on its way; a second count meanwhile, a failure and a statement
    // over this connection's scratch tables are answered at once where they must be.
    void countsArriveLate_data() { addEngineRows(); }
    void countsArriveLate()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedUnits(3000));
        const bool server = DM().dialect().isPostgres();
        const QString sql = QStringLiteral("select count(*) from DrugUnit where Unit_ID > :min");
        const auto above = [&](int min) { return Sql::Binds{{QStringLiteral(":min"), min}}; };

        LateCount c;
        QSignalSpy ready(&c, &LateCount::ready);
        c.start(DM().db(), sql, above(1000));
        QCOMPARE(c.pending(), server);
        if (server) {
            QVERIFY(ready.wait(5000));
            QVERIFY(!c.pending());
        }
        QCOMPARE(c.value(), std::optional<qint64>(2000));

        c.start(DM().db(), sql, above(0));
        c.start(DM().db(), sql, above(2500));
        LateCount other;
        other.start(DM().db(), sql, above(2990)); // the late connection is taken
        QVERIFY(!other.pending());
        QCOMPARE(other.value(), std::optional<qint64>(10));
        QCOMPARE(c.value(), std::optional<qint64>(500));

        c.start(DM().db(), QStringLiteral("select count(*) from NoSuchTable"));
        QVERIFY(!c.value());
        QVERIFY(!c.error().isEmpty());
        c.start(DM().db(), sql, above(2999));
        QCOMPARE(c.value(), std::optional<qint64>(1));

        if (server) {
            // The server drops the counts' connection (a restart): the count lost with it is
            // run at once on the program's connection; the next one on a connection opened anew.
            QVERIFY(exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity"
                                        " where datname = current_database() and pid <> pg_backend_pid()")));
            c.start(DM().db(), sql, above(2998));
            QCOMPARE(c.value(), std::optional<qint64>(2));
            c.start(DM().db(), sql, above(2997));
            QVERIFY(c.pending());
            QCOMPARE(c.value(), std::optional<qint64>(3));
        }

        // Rows of this connection's own scratch table, not yet seen by any other.
        QVERIFY(exec(QStringLiteral("insert into InOutInfo (Drug_ID, DrugName) values (1, 'x')")));
        c.start(DM().db(), QStringLiteral("select count(*) from InOutInfo"));
        QVERIFY(!c.pending());
        QCOMPARE(c.value(), std::optional<qint64>(1));
    }

    void listShowsEveryRow_data() { addEngineRows(); }
    void listShowsEveryRow()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedUnits(1000));
        Msg::Recorder rec;
        QueryList list;
        list.setColumns({{QStringLiteral("Name"), QStringLiteral("单位"), 80}});
        QVERIFY2(list.setQuery(QStringLiteral("select Unit_ID, Name from DrugUnit where 1=1"), {}, QStringLiteral("Unit_ID")),
                 qPrintable(list.lastError()));
        QVERIFY(list.model()->rowCount() < 1000);
        QVERIFY(list.locate(QStringLiteral("Name"), QStringLiteral("u777")));
        QCOMPARE(list.currentRowIndex(), 776);
        QVERIFY(exec(QStringLiteral("INSERT INTO DrugUnit (Unit_ID, Name) VALUES (1001, 'new')")));
        QVERIFY(list.refresh());
        QCOMPARE(list.rowCountAll(), 1001);
        QCOMPARE(list.valueAt(1000, QStringLiteral("Name")).toString(), QStringLiteral("new"));
    }

    // Day range and operator filter, totals by SQL over the same rows, and a print of the
    // rows in the list's order with the title, the range and the totals.
    void queryScreenFiltersTotalsAndPrint_data() { addEngineRows(); }
    void queryScreenFiltersTotalsAndPrint()
    {
        QVERIFY(connectFresh(currentEngine()));
        ReportStoreName = QStringLiteral("仁和药房");
        QVERIFY(exec(QStringLiteral("insert into OperInfo (Oper_ID, OperName, IsActive) values ('01', '张三', '是')")));
        QVERIFY(exec(QStringLiteral("insert into OperInfo (Oper_ID, OperName, IsActive) values ('02', '李四', '是')")));
        struct Line { const char* ticket; const char* time; const char* oper; double amount; double price; };
        const Line lines[] = {
            {"T0", "2024-03-09 23:59:59", "01", 1, 100}, // the day before
            {"T1", "2024-03-10 00:00:00", "01", 2, 1.5},
            {"T2", "2024-03-11 12:00:00", "02", 1, 10},
            {"T3", "2024-03-12 23:59:59", "01", 3, 2},
            {"T4", "2024-03-13 00:00:00", "02", 1, 100}, // the day after
            {"T5", "2024-03-11 08:00:00", "09", 4, 0.25}, // an operator since deleted
        };
        for (const Line& l : lines)
            QVERIFY(exec(QStringLiteral("insert into SaleDetail (TicketNo, SaleTime, Oper_ID, SaleAmount, OutPrice, SaleOnce) "
                                        "values ('%1', '%2', '%3', %4, %5, 1)")
                             .arg(QLatin1String(l.ticket), QLatin1String(l.time), QLatin1String(l.oper))
                             .arg(l.amount)
                             .arg(l.price)));

        QueryScreen q;
        auto [from, to] = q.filters()->dateRange(QStringLiteral("SD.SaleTime"));
        QComboBox* oper = q.filters()->operators(QStringLiteral("SD.Oper_ID"));
        q.statement(QStringLiteral("select SD.TicketNo, SD.SaleTime, O.OperName, SD.SaleAmount, SD.SaleAmount*SD.OutPrice as SaleSum"
                                   " from SaleDetail SD left join OperInfo O on O.Oper_ID=SD.Oper_ID where 1=1"),
                    QStringLiteral("SaleTime"))
            .columns({{QStringLiteral("TicketNo"), QStringLiteral("小票号"), 120},
                      {QStringLiteral("SaleTime"), QStringLiteral("销售时间"), 150, ColFmt::DateTime},
                      {QStringLiteral("OperName"), QStringLiteral("操作员"), 70},
                      {QStringLiteral("SaleAmount"), QStringLiteral("数量"), 60, ColFmt::Money},
                      {QStringLiteral("SaleSum"), QStringLiteral("金额"), 70, ColFmt::Money}})
            .totals({{QStringLiteral("合计数量："), QStringLiteral("SaleAmount")}, {QStringLiteral("合计金额："), QStringLiteral("SaleSum")}})
            .report(QStringLiteral("销售明细打印"), QStringLiteral("销售明细"));
        QCOMPARE(oper->count(), 3);
        QCOMPARE(oper->itemText(0), QStringLiteral("全部"));
        {
            const QSignalBlocker b(from);
            from->setDate(QDate(2024, 3, 10));
        }
        to->setDate(QDate(2024, 3, 12)); // a change runs the screen
        const auto tickets = [&q] {
            QStringList out;
            for (int r = 0; r < q.list()->rowCountAll(); ++r)
                out << q.list()->valueAt(r, QStringLiteral("TicketNo")).toString();
            return out;
        };
        QCOMPARE(tickets(), (QStringList{"T1", "T5", "T2", "T3"}));
        QCOMPARE(q.totalsBar()->texts(), (QStringList{"合计数量：10.00", "合计金额：20.00"}));

        oper->setCurrentIndex(oper->findText(QStringLiteral("张三")));
        emit oper->activated(oper->currentIndex());
        QCOMPARE(tickets(), (QStringList{"T1", "T3"}));
        QCOMPARE(q.totalsBar()->texts(), (QStringList{"合计数量：5.00", "合计金额：9.00"}));
        // A lighter totals statement sums the same rows under the same filters.
        q.totalsStatement(QStringLiteral("select SD.SaleAmount, SD.SaleAmount*SD.OutPrice as SaleSum from SaleDetail SD where 1=1"));
        QVERIFY(q.run());
        QCOMPARE(q.totalsBar()->texts(), (QStringList{"合计数量：5.00", "合计金额：9.00"}));

        // The print: the rows in the order the list shows after a title click.
        oper->setCurrentIndex(0);
        emit oper->activated(0);
        QVERIFY(q.list()->sortBy(4, Qt::DescendingOrder));
        Msg::Recorder rec;
        QStringList printed;
        Rpt::ReportDef def;
        rec.modalHandler = [&](QDialog* dlg) {
            auto* p = qobject_cast<Rpt::ReportPreview*>(dlg);
            if (!p)
                return int(QDialog::Rejected);
            def = p->report().def();
            for (int r = 0; r < p->report().data().rowCount(); ++r)
                printed << p->report().data().value(r, QStringLiteral("TicketNo")).toString();
            return int(QDialog::Accepted);
        };
        QVERIFY(q.print());
        QCOMPARE(printed, (QStringList{"T2", "T3", "T1", "T5"}));
        QCOMPARE(printed, tickets());
        QCOMPARE(def.caption, QStringLiteral("销售明细打印"));
        QCOMPARE(def.title, QStringLiteral("仁和药房销售明细"));
        QCOMPARE(def.headerLines.size(), size_t(1));
        QCOMPARE(def.headerLines[0].center, QStringLiteral("2024-03-10 至 2024-03-12"));
        QCOMPARE(def.columns.size(), size_t(5));
        QCOMPARE(def.columns[4].format, QStringLiteral("#0.00"));
        QCOMPARE(def.summary.size(), size_t(1));
        QCOMPARE(def.summary[0][1].label, QStringLiteral("合计金额：20.00"));
        QVERIFY(rec.texts().isEmpty());

        // A statement of the print's own reads the same rows under the same filters and puts
        // them in the list's order; the next run without one prints the list's own rows.
        const auto inPrint = [&q](const char* field) {
            QStringList out;
            const auto rows = q.list()->listedRows();
            for (int r = 0; rows && r < rows->rowCount(); ++r)
                out << rows->value(r, QLatin1String(field)).toString();
            return out;
        };
        oper->setCurrentIndex(oper->findText(QStringLiteral("张三")));
        q.printStatement(QStringLiteral("select SD.TicketNo, SD.SaleTime, 'print' as OperName, SD.SaleAmount,"
                                        " SD.SaleAmount*SD.OutPrice as SaleSum from SaleDetail SD where 1=1"),
                         {});
        QVERIFY(q.run());
        for (const Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
            QVERIFY(q.list()->sortBy(3, order));
            QCOMPARE(tickets(), order == Qt::DescendingOrder ? (QStringList{"T3", "T1"}) : (QStringList{"T1", "T3"}));
            QCOMPARE(inPrint("TicketNo"), tickets());
            QCOMPARE(inPrint("OperName"), (QStringList{"print", "print"}));
        }
        q.printStatement(QString(), {});
        QVERIFY(q.run());
        QCOMPARE(inPrint("OperName"), (QStringList{"张三", "张三"}));
        ReportStoreName.clear();
    }

    // A list with a whole statement holds its rows once they are all wanted: each value is the
    // driver's (type and null included), a sort by each title in either direction lists the
    // rows as the engine's ORDER BY does (equal values in the list's first order), and the
    // print takes the rows in the list's order. A refresh reads them again.
    void heldRowsSortAsTheEngine_data() { addEngineRows(); }
    void heldRowsSortAsTheEngine()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedUnits(120));
        QVERIFY(exec(QStringLiteral("update DrugUnit set Name = null where Unit_ID in (2, 50)")));
        QVERIFY(exec(QStringLiteral("update DrugUnit set Name = '片剂·中文' where Unit_ID = 3")));
        QVERIFY(exec(QStringLiteral("update DrugUnit set Name = '片剂' where Unit_ID = 7")));
        QVERIFY(exec(QStringLiteral("update DrugUnit set Name = '' where Unit_ID = 9")));
        QVERIFY(exec(QStringLiteral("insert into SaleDetail (TicketNo, SaleTime, SaleAmount, OutPrice, SaleOnce, Drug_ID) "
                                    "select 'T' || Unit_ID, '2024-03-10 08:00:00', Unit_ID % 7, 1.25, 1, Unit_ID from DrugUnit")));
        // Numbers of both kinds, a NULL number, texts, a date-time and a count of the engine's own type.
        const QString sql = QStringLiteral(
            "select U.Unit_ID as Unit_ID, U.Name as Name, U.Unit_ID % 5 as Five, case when U.Unit_ID % 4 = 0 then null else U.Unit_ID * 0.5 end as Half,"
            " S.SaleTime as SaleTime, (select count(*) from SaleDetail X where X.SaleAmount = S.SaleAmount) as Same"
            " from DrugUnit U join SaleDetail S on S.Drug_ID = U.Unit_ID where U.Unit_ID <= :n");
        const Sql::Binds binds{{QStringLiteral(":n"), 100}};
        const QString first = QStringLiteral("Unit_ID");
        const auto rows = HeldRows::read(DM().db(), sql + QStringLiteral(" order by ") + first, binds);
        QVERIFY(rows);
        QCOMPARE(rows->rowCount(), 100);
        {
            QSqlQuery q(DM().db());
            QVERIFY(Sql::run(q, sql + QStringLiteral(" order by ") + first, binds));
            for (int row = 0; q.next(); ++row)
                for (int c = 0; c < q.record().count(); ++c) {
                    const QVariant mine = rows->value(row, c), driver = q.value(c);
                    QVERIFY2(mine == driver && mine.typeId() == driver.typeId() && mine.isNull() == driver.isNull(),
                             qPrintable(QStringLiteral("row %1 column %2: %3 %5 %6 / %4 %7 %8").arg(row).arg(c).arg(mine.toString(), driver.toString(), mine.typeName(), QString::number(mine.isNull()), driver.typeName(), QString::number(driver.isNull()))));
                }
        }
        // The list's first order done in memory on rows read as they come, as the engine's
        // ORDER BY gives it: several keys, either direction, NULLs where the engine puts them;
        // an order of another form is left to the engine.
        for (const char* order : {"Half desc,Unit_ID", "Name,Five desc,Unit_ID", "Same DESC, SaleTime asc, Unit_ID desc", "Unit_ID % 5 desc,Unit_ID"}) {
            const auto mine = HeldRows::readOrdered(DM().db(), sql, QString::fromLatin1(order), binds);
            const auto engine = HeldRows::read(DM().db(), sql + QStringLiteral(" order by ") + QString::fromLatin1(order), binds);
            QVERIFY(mine && engine);
            const auto ids = [](const HeldRows& held) {
                QStringList out;
                for (int r : held.asRead())
                    out << held.value(r, 0).toString();
                return out;
            };
            QCOMPARE(ids(*mine), ids(*engine));
        }
        QueryList list;
        list.setColumns({{QStringLiteral("Unit_ID"), QStringLiteral("号"), 40},
                         {QStringLiteral("Name"), QStringLiteral("单位"), 80},
                         {QStringLiteral("Five"), QStringLiteral("五"), 40},
                         {QStringLiteral("Half"), QStringLiteral("半"), 40},
                         {QStringLiteral("SaleTime"), QStringLiteral("时间"), 80},
                         {QStringLiteral("Same"), QStringLiteral("同"), 40}});
        QVERIFY(list.setQuery(sql, binds, first));
        list.setWholeQuery(sql, binds);
        const auto listed = [&list](const QString& field) {
            QStringList out;
            for (int r = 0; r < list.rowCountAll(); ++r)
                out << list.valueAt(r, field).toString() + (list.valueAt(r, field).isNull() ? QStringLiteral("(null)") : QString());
            return out;
        };
        for (int c = 0; c < 6; ++c)
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                QVERIFY(list.sortBy(c, order));
                QVERIFY(list.heldRows(false));
                const QString field = list.listModel()->columns()[size_t(c)].field;
                // The engine's order of the same key, ties broken by the list's first order.
                QueryList engine;
                QVERIFY(engine.setQuery(sql, binds, QStringLiteral("%1 %2, %3").arg(field, order == Qt::AscendingOrder ? "asc" : "desc", first)));
                QCOMPARE(listed(field), [&] {
                    QStringList out;
                    for (int r = 0; r < engine.rowCountAll(); ++r)
                        out << engine.valueAt(r, field).toString() + (engine.valueAt(r, field).isNull() ? QStringLiteral("(null)") : QString());
                    return out;
                }());
                QCOMPARE(listed(first), [&] {
                    QStringList out;
                    for (int r = 0; r < engine.rowCountAll(); ++r)
                        out << engine.valueAt(r, first).toString();
                    return out;
                }());
                const auto printed = list.listedRows();
                QVERIFY(printed);
                QStringList inPrint;
                for (int r = 0; r < printed->rowCount(); ++r)
                    inPrint << printed->value(r, first).toString();
                QCOMPARE(inPrint, listed(first));
            }
        // Rows changed since: a refresh reads them again.
        QVERIFY(exec(QStringLiteral("update DrugUnit set Name = 'zz' where Unit_ID = 1")));
        QVERIFY(list.sortBy(0, Qt::AscendingOrder));
        QVERIFY(list.valueAt(0, QStringLiteral("Name")).toString() != QStringLiteral("zz"));
        QVERIFY(list.refresh());
        QCOMPARE(list.valueAt(0, QStringLiteral("Name")).toString(), QStringLiteral("zz"));
        // A new statement with a whole form drops the title sort and shows its first rows at
        // once, in its own order; a refresh keeps the sort.
        QVERIFY(list.sortBy(1, Qt::DescendingOrder));
        QVERIFY(list.refresh());
        QCOMPARE(list.sortColumn(), 1);
        QVERIFY(list.setQuery(sql, binds, first, sql, binds));
        QCOMPARE(list.sortColumn(), -1);
        QVERIFY(!list.heldRows(false));
        QVERIFY(!list.horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(list.valueAt(0, QStringLiteral("Unit_ID")).toInt(), 1);
        // A sort or a print while the rows are read beside the window waits for that read
        // (its result is in when the rows are given) instead of reading them again.
        int held = 0;
        connect(&list, &QueryList::rowsHeld, &list, [&held](const QString& error) { held += error.isEmpty() ? 1 : 100; });
        list.holdWholeBeside();
        const auto rowsNow = list.heldRows(true);
        QVERIFY(rowsNow);
        QCOMPARE(held, 1);
        QCOMPARE(rowsNow->rowCount(), 100);
    }

    // Rows held in blocks: values across the blocks' ends (cells and texts) read back as the
    // driver gives them, and sort as the engine does.
    void heldRowsAcrossBlocks_data() { addEngineRows(); }
    void heldRowsAcrossBlocks()
    {
        QVERIFY(connectFresh(currentEngine()));
        // On SQLite every read here gives its connection's page cache up after its first rows
        // and takes it back after its end, whether it ends well or fails.
        const bool lite = currentEngine() == Engine::SQLite;
        const auto cacheSize = [] { return Sql::scalar(DM().db(), QStringLiteral("PRAGMA cache_size")).value_or(QVariant()).toLongLong(); };
        const qint64 cache = lite ? cacheSize() : 0;
        HeldRows::setLiteCacheYieldBytes(1);
        const auto yieldBack = qScopeGuard([] { HeldRows::setLiteCacheYieldBytes(size_t(16) << 20); });
        const QString sql = QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 40000)"
            " select i as Id, case when i % 1000 = 0 then '' else '药品名称药品名称药品名称' || (i * 7919 % 40000) end as Name,"
            " i * 0.25 as Q from n");
        const auto rows = HeldRows::read(DM().db(), sql, {});
        QVERIFY(rows);
        QCOMPARE(rows->rowCount(), 40000);
        QSqlQuery q(DM().db());
        QVERIFY(Sql::run(q, sql, {}));
        for (int row = 0; q.next(); ++row)
            for (int c = 0; c < 3; ++c)
                QVERIFY2(rows->value(row, c) == q.value(c), qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(c)));
        const auto mine = HeldRows::readOrdered(DM().db(), sql, QStringLiteral("Name desc,Id"), {});
        const auto engine = HeldRows::read(DM().db(), sql + QStringLiteral(" order by Name desc,Id"), {});
        QVERIFY(mine && engine);
        const std::vector<int> a = mine->asRead(), b = engine->asRead();
        for (size_t i = 0; i < a.size(); ++i)
            QVERIFY2(mine->value(a[i], 0) == engine->value(b[i], 0), qPrintable(QString::number(i)));
        // A list that many rows long is put in a title's order beside the window: the same order.
        QueryList list;
        list.setColumns({{QStringLiteral("Id"), QStringLiteral("号"), 40}, {QStringLiteral("Name"), QStringLiteral("名称"), 80}});
        QVERIFY(list.setQuery(sql, {}, QStringLiteral("Id")));
        list.setWholeQuery(sql, {});
        QVERIFY(list.sortBy(1, Qt::DescendingOrder));
        QCOMPARE(list.rowCountAll(), 40000);
        for (int i = 0; i < 40000; ++i)
            QVERIFY2(list.valueAt(i, QStringLiteral("Id")) == engine->value(b[size_t(i)], 0), qPrintable(QString::number(i)));
        // A column's texts repeated far apart are held once (a maker here adds little more than
        // its cells), while one whose texts seldom repeat (a batch number) stops looking them up
        // past 65,536 rows; both read back as the driver gives them.
        const QString spread = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000)"
                                              " select i as Id, %1'批号' || i as Batch from n");
        const auto withMaker = HeldRows::read(DM().db(), spread.arg(QStringLiteral("'生产企业名称' || (i * 7919 % 1000) as Maker,")), {});
        const auto without = HeldRows::read(DM().db(), spread.arg(QString()), {});
        QVERIFY(withMaker && without);
        QVERIFY2(withMaker->bytes() < without->bytes() + (size_t(1) << 20),
                 qPrintable(QStringLiteral("%1 against %2").arg(withMaker->bytes()).arg(without->bytes())));
        QSqlQuery spreadRows(DM().db());
        QVERIFY(Sql::run(spreadRows, spread.arg(QStringLiteral("'生产企业名称' || (i * 7919 % 1000) as Maker,")), {}));
        for (int row = 0; spreadRows.next(); ++row)
            for (int c = 0; c < 3; ++c)
                QVERIFY2(withMaker->value(row, c) == spreadRows.value(c), qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(c)));
        // Equal texts held apart (their column gave its table up) tie in a sort, as in the engine.
        const QString apart = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000)"
                                             " select i as Id, '批号' || (i % 70000) as Batch from n");
        const auto tiedHere = HeldRows::readOrdered(DM().db(), apart, QStringLiteral("Batch,Id desc"), {});
        const auto tiedThere = HeldRows::read(DM().db(), apart + QStringLiteral(" order by Batch,Id desc"), {});
        QVERIFY(tiedHere && tiedThere);
        const std::vector<int> here = tiedHere->asRead(), there = tiedThere->asRead();
        QCOMPARE(here.size(), there.size());
        for (size_t i = 0; i < here.size(); ++i)
            QVERIFY2(tiedHere->value(here[i], 0) == tiedThere->value(there[i], 0), qPrintable(QString::number(i)));
        // A sort of rows held in an order of their own keeps that order among equal values.
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            if (!tiedHere->sortsAsEngine(1))
                break;
            const std::vector<int> resorted = tiedHere->sorted(1, order);
            const auto engine = HeldRows::read(DM().db(), apart + (order == Qt::AscendingOrder ? QStringLiteral(" order by Batch,Id desc")
                                                                                                : QStringLiteral(" order by Batch desc,Id desc")),
                                               {});
            QVERIFY(engine);
            const std::vector<int> inEngine = engine->asRead();
            QCOMPARE(resorted.size(), inEngine.size());
            for (size_t i = 0; i < resorted.size(); ++i)
                QVERIFY2(tiedHere->value(resorted[i], 0) == engine->value(inEngine[i], 0), qPrintable(QString::number(i)));
        }
        // Numbers at the edges of what a cell holds itself, amounts that are not whole cents,
        // texts repeated in a column and across columns, times (a server's are kept as their
        // milliseconds): read back as the driver gives them and sorted as the engine sorts them.
        const auto at = [lite](const char* time) {
            return time ? (lite ? QStringLiteral("'%1'") : QStringLiteral("cast('%1' as timestamp)")).arg(QLatin1String(time))
                        : QStringLiteral("null");
        };
        const QString edges =
            QStringLiteral("select 1 as K, 268435455 as N, 0.1 as R, 'a' as T, 'a' as U, %1 as D union all select 2, 268435456, 12.34, 'a', 'b', %2"
                           " union all select 3, -268435456, -0.5, '', 'a', %3 union all select 4, -268435457, 1e300, 'b', 'b', %4"
                           " union all select 5, 9007199254740993, 1.005, 'a', '', %5 union all select 6, 0, 2.675, null, 'a', %6"
                           " union all select 7, -1, 0.125, 'a', 'c', %7 union all select 8, 2, -2684354.56, 'c', 'b', %8")
                .arg(at("2019-03-04 10:20:30"), at("1969-12-31 23:59:59.999"), at(nullptr), at("2024-02-29 23:59:59.123456"),
                     at("2019-03-04 10:20:30"), at("2000-01-01 00:00:00"), at("2026-10-25 02:30:00"), at("1900-06-01 12:00:00.5"));
        const auto held = HeldRows::read(DM().db(), edges, {});
        QVERIFY(held);
        QSqlQuery e(DM().db());
        QVERIFY(Sql::run(e, edges, {}));
        for (int row = 0; e.next(); ++row)
            for (int c = 0; c < 6; ++c)
                QVERIFY2(held->value(row, c) == e.value(c) && held->value(row, c).typeId() == e.value(c).typeId()
                             && held->value(row, c).toString() == e.value(c).toString(),
                         qPrintable(QStringLiteral("row %1 column %2: %3").arg(row).arg(c).arg(held->value(row, c).toString())));
        for (const char* column : {"N", "R", "T", "U", "D"}) {
            const QString order = QString::fromLatin1(column) + QStringLiteral(",K");
            const auto mine = HeldRows::readOrdered(DM().db(), edges, order, {});
            const auto engine = HeldRows::read(DM().db(), QStringLiteral("select * from (") + edges + QStringLiteral(") E order by ") + order, {});
            QVERIFY(mine && engine);
            const std::vector<int> a = mine->asRead(), b = engine->asRead();
            for (size_t i = 0; i < a.size(); ++i)
                QVERIFY2(mine->value(a[i], 0) == engine->value(b[i], 0), column);
        }
        // A read that fails after some of its rows (the server reads them a batch at a time),
        // or at once, holds nothing and leaves the connection as it found it.
        for (const QString& failing : {QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 40000)"
                                                      " select i as Id, abs(case when i = 25000 then -9223372036854775807 - 1 else i end) as Q from n"),
                                       QStringLiteral("select NoSuchColumn from DrugInfo")}) {
            QString error;
            QVERIFY(!HeldRows::read(DM().db(), failing, {}, &error));
            QVERIFY(!error.isEmpty());
            QCOMPARE(Sql::scalar(DM().db(), QStringLiteral("select count(*) from (") + sql + QStringLiteral(") T"))
                         .value_or(QVariant())
                         .toInt(),
                     40000);
            if (currentEngine() == Engine::PostgreSQL)
                QCOMPARE(PQtransactionStatus(Stream::pgHandle(DM().db())), PQTRANS_IDLE);
            if (lite)
                QCOMPARE(cacheSize(), cache);
        }
        if (lite)
            QVERIFY(cache < -100000);
    }

    // On a server the rows held beside the window are planned as the lists' cursors plan, with
    // the work memory the list asks for (the server's when it asks none).
    void heldReadPlansAsTheLists()
    {
        if (!engines().contains(Engine::PostgreSQL))
            QSKIP("no PostgreSQL test server");
        QVERIFY(connectFresh(Engine::PostgreSQL));
        const QString serverMemory =
            Sql::scalar(DM().db(), QStringLiteral("select current_setting('work_mem')")).value_or(QVariant()).toString();
        const QString sql =
            QStringLiteral("select current_setting('work_mem') as W,current_setting('random_page_cost') as R,pg_backend_pid() as P");
        // One server process serves the reads one after another, and the work memory of one
        // list's read does not stay for the next list's. A server process that went away
        // between two reads is replaced, and the read answers.
        QList<int> processes;
        for (const int megabytes : {48, 0, 0}) {
            QueryList list;
            list.setWholeWorkMemory(megabytes);
            QVERIFY(list.setQuery(sql, {}, QString(), sql, {}));
            list.holdWholeBeside();
            QTRY_VERIFY(list.heldRows(false));
            const auto rows = list.heldRows(false);
            QCOMPARE(rows->recordAt(0).value(QStringLiteral("W")).toString(),
                     megabytes ? QStringLiteral("%1MB").arg(megabytes) : serverMemory);
            QCOMPARE(rows->recordAt(0).value(QStringLiteral("R")).toString(), QStringLiteral("1.1"));
            processes << rows->recordAt(0).value(QStringLiteral("P")).toInt();
            if (processes.size() == 2) {
                QCOMPARE(processes[1], processes[0]);
                const Sql::Binds pid{{QStringLiteral(":p"), processes[1]}};
                QVERIFY(Sql::exec(DM().db(), QStringLiteral("select pg_terminate_backend(:p)"), pid));
                QTRY_VERIFY(!Sql::scalar(DM().db(), QStringLiteral("select 1 from pg_stat_activity where pid=:p"), pid)
                                 .value_or(QVariant())
                                 .isValid());
            }
        }
        QVERIFY(processes[2] != processes[1]);
    }

    // A statement stopped from another thread ends at once on both engines: a list's read
    // beside the window that its next statement made stale no longer keeps the engine busy.
    void statementStopEndsRead_data() { addEngineRows(); }
    void statementStopEndsRead()
    {
        QVERIFY(connectFresh(currentEngine()));
        // Nearly a thousand million pairs: many seconds on either engine, in little memory.
        const QString slow = QStringLiteral("with recursive c(x) as (select 1 union all select x+1 from c where x < 30000)"
                                            " select count(*) from c a, c b where (a.x*b.x) % 7 = 3");
        const auto stop = std::make_shared<StatementStop>();
        QObject receiver;
        bool ended = false;
        QVariant counted;
        QElapsedTimer t;
        t.start();
        RunOnOwnConnection(
            &receiver,
            [stop, slow](const QSqlDatabase& db, QString*) {
                stop->bind(db);
                const auto n = Sql::scalar(db, slow);
                stop->unbind();
                return n ? *n : QVariant();
            },
            [&](const QVariant& result, const QString&) {
                ended = true;
                counted = result;
            });
        QTest::qWait(300);
        stop->stop();
        QTRY_VERIFY_WITH_TIMEOUT(ended, 5000);
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!counted.isValid()); // stopped, not finished
        QVERIFY(stop->stopped());
    }

    // Two series over dates with their value labels, drawn offscreen.
    void trendChartRendersOffscreen()
    {
        TrendChart chart;
        chart.setSeriesNames(QStringLiteral("销售额"), QStringLiteral("利润"));
        chart.setPoints({{QDate(2024, 1, 1), 120.5, 30.25}, {QDate(2024, 1, 2), 98, 21}, {QDate(2024, 1, 3), 150, 44.5}});
        chart.resize(640, 400);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        const QImage img = chart.grab().toImage();
        QVERIFY(!img.isNull());
        QCOMPARE(img.size(), QSize(640, 400));
        // Something besides the background was drawn: the series' own colour appears.
        const QColor line = chart.firstSeries()->color();
        int hits = 0;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                if (qAbs(QColor(img.pixel(x, y)).hue() - line.hue()) < 8 && QColor(img.pixel(x, y)).saturation() > 100)
                    ++hits;
        QVERIFY2(hits > 20, qPrintable(QString::number(hits)));
        QCOMPARE(chart.firstSeries()->count(), 3);
        QCOMPARE(chart.secondSeries()->at(2).y(), 44.5);
        QCOMPARE(chart.firstSeries()->at(1).y(), 98.0);
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(chart.firstSeries()->at(1).x())).date(), QDate(2024, 1, 2));
        QVERIFY(chart.firstSeries()->pointLabelsVisible());
        QVERIFY(chart.secondSeries()->pointLabelsVisible());
        chart.setPoints({});
        QCOMPARE(chart.firstSeries()->count(), 0);
    }
};

QTEST_MAIN(TestQueryScreen)
#include "test_queryscreen.moc"
