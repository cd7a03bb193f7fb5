// An import cut off half-way (its process killed in the middle of the sale lines) leaves the
// target as it was, with the sums switched on: a sale made there afterwards is summed. A second
// import into a target that holds rows is refused, naming the tables; into the emptied target it
// copies every row once, with the sums of the lines.
#include "Sql.h"
#include "TestSupport.h"
#include "maintenance/Upgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <cstdio>

using namespace TestSupport;

namespace {

const char* const ChildWork = "KELVARO_IMPORT_CUT_WORK";
const char* const ChildTarget = "KELVARO_IMPORT_CUT_TARGET";
constexpr int Movements = 1500;
constexpr int SaleLines = 3000;

QString paramsText(const ConnectionParams& p)
{
    return QStringList{QString::number(int(p.engine)), p.sqlitePath, p.host, p.database, p.user, p.password}.join(QLatin1Char('\x1f'));
}

ConnectionParams paramsOf(const QString& text)
{
    const QStringList f = text.split(QLatin1Char('\x1f'));
    ConnectionParams p;
    p.engine = Engine(f.value(0).toInt());
    p.sqlitePath = f.value(1);
    p.host = f.value(2);
    p.database = f.value(3);
    p.user = f.value(4);
    p.password = f.value(5);
    return p;
}

// The child: imports, and in the middle of the sale lines says so and waits to be killed.
int importUntilKilled()
{
    QString error;
    if (!Upgrade::OpenPlainConnection(QStringLiteral("target"), paramsOf(qEnvironmentVariable(ChildTarget)), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    QString table;
    Upgrade::Progress progress;
    progress.status = [&table](const QString& text) { table = text; };
    progress.rows = [&table](qint64 done, qint64) {
        if (table.contains(QLatin1String("SaleDetail")) && done > 0) {
            std::printf("halfway\n");
            std::fflush(stdout);
            QThread::sleep(60);
        }
    };
    Upgrade::TempToPromote(QSqlDatabase::database(QStringLiteral("target"), false), qEnvironmentVariable(ChildWork), progress);
    return 3;
}

bool fillSource(const QSqlDatabase& db)
{
    const QString series = Dialect::of(db).isPostgres()
                               ? QStringLiteral("generate_series(1,%1) as s(i)")
                               : QStringLiteral("(with recursive s(i) as (select 1 union all select i+1 from s where i<%1) select i from s) s");
    return exec(db, QStringLiteral("insert into CustomerDetail (SaleDate,Customer_ID,AmountTotal,Discount,Cash,ActionMemo,Oper_ID)"
                                   " select '2026-03-01 00:00:00',i%7+1,10,100,5,'零售','01' from ") + series.arg(Movements))
           && exec(db, QStringLiteral("insert into SaleDetail (TicketNo,SaleTime,Drug_ID,SaleAmount,SaleOnce,InPrice,OutPrice,OutPrice1,"
                                      "Oper_ID,Sale_ID,Cabinet) select '20260301100000','2026-03-01 00:00:00',i%50+1,1,1,2,3,3,'01','01','柜台'"
                                      " from ") + series.arg(SaleLines));
}

int rows(const QSqlDatabase& db, const char* table)
{
    return scalar(db, QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt();
}

} // namespace

class TestImportCut : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tempDir(); }

    void cutImportLeavesNoTrace_data() { addEngineRows(); }
    void cutImportLeavesNoTrace()
    {
        const ConnectionParams source = freshDatabase(Engine::SQLite);
        const ConnectionParams target = freshDatabase(currentEngine());
        const QString work = QDir(tempDir()).filePath(QStringLiteral("work%1").arg(int(currentEngine())));
        QVERIFY(QDir().mkpath(work));
        {
            QString error;
            QVERIFY2(Upgrade::OpenPlainConnection(QStringLiteral("source"), source, &error), qPrintable(error));
            const QSqlDatabase s = QSqlDatabase::database(QStringLiteral("source"), false);
            QVERIFY(fillSource(s));
            const auto r = Upgrade::SourceToTemp(s, work);
            QVERIFY2(r.ok, qPrintable(r.error));
            Upgrade::CloseConnection(QStringLiteral("source"));
        }

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(ChildWork), work);
        env.insert(QLatin1String(ChildTarget), paramsText(target));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QElapsedTimer t;
        t.start();
        while (!child.readAllStandardOutput().contains("halfway") && t.elapsed() < 60000)
            QVERIFY2(child.waitForReadyRead(60000), qPrintable(QString::fromLocal8Bit(child.readAllStandardError())));
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        QString error;
        QVERIFY2(Upgrade::OpenPlainConnection(QStringLiteral("target"), target, &error), qPrintable(error));
        const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("target"), false);
        if (currentEngine() == Engine::PostgreSQL) {
            // Until the server has ended the killed import's session.
            t.restart();
            while (scalar(db, QStringLiteral("select count(*) from pg_stat_activity where datname=current_database() and pid<>pg_backend_pid()"))
                           .toInt() > 0
                   && t.elapsed() < 10000)
                QThread::msleep(20);
        }
        // Nothing of the cut import stayed, nor the switch of the sums: a sale is summed.
        QCOMPARE(rows(db, "CustomerDetail"), 0);
        QCOMPARE(rows(db, "SaleDetail"), 0);
        QCOMPARE(rows(db, "SumBulk"), 0);
        QVERIFY(exec(db, QStringLiteral("insert into SaleDetail (TicketNo,SaleTime,Drug_ID,SaleAmount,SaleOnce,InPrice,OutPrice,Oper_ID,Sale_ID,Cabinet)"
                                        " values ('20261201100000','2026-12-01 00:00:00',7,2,1,2,3,'01','01','柜台')")));
        QCOMPARE(scalar(db, QStringLiteral("select Lines from SaleSumDrug where Span=1 and Item=7")).toInt(), 1);

        // A target that holds rows takes none: the import names them.
        auto r = Upgrade::TempToPromote(db, work);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(QLatin1String("SaleDetail")) && !r.error.contains(QLatin1String("CustomerDetail")), qPrintable(r.error));
        QCOMPARE(rows(db, "CustomerDetail"), 0);

        // Emptied, it takes every row once, and the sums are those of the lines.
        QVERIFY(exec(db, QStringLiteral("delete from SaleDetail")));
        r = Upgrade::TempToPromote(db, work);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(rows(db, "CustomerDetail"), Movements);
        QCOMPARE(rows(db, "SaleDetail"), SaleLines);
        QCOMPARE(rows(db, "SumBulk"), 0);
        QVERIFY(sumsAgreeWithLines(db));
        QCOMPARE(scalar(db, QStringLiteral("select sum(Moves) from CustomerSum where Span=2")).toInt(), Movements);
        if (currentEngine() == Engine::PostgreSQL) {
            // The planner knows the copied tables as copied, whatever the killed run left; the
            // sums' triggers, off for the copy, are on again.
            QCOMPARE(scalar(db, QStringLiteral("select reltuples from pg_class where relname='saledetail'")).toInt(), SaleLines);
            QCOMPARE(scalar(db, QStringLiteral("select count(*) from pg_trigger where tgname like 'tr_%sums%' and tgenabled='D'")).toInt(), 0);
        }
        QVERIFY(exec(db, QStringLiteral("insert into SaleDetail (TicketNo,SaleTime,Drug_ID,SaleAmount,SaleOnce,InPrice,OutPrice,Oper_ID,Sale_ID,Cabinet)"
                                        " values ('20261201100001','2026-12-01 00:00:00',7,2,1,2,3,'01','01','柜台')")));
        QVERIFY(sumsAgreeWithLines(db));
        Upgrade::CloseConnection(QStringLiteral("target"));
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(ChildWork)) {
        QCoreApplication app(argc, argv);
        return importUntilKilled();
    }
    QCoreApplication app(argc, argv);
    TestImportCut test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_import_cut.moc"
