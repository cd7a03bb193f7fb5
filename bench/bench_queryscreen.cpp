// A query screen over a year of sales (2,000,000 sale lines over operators, customers and
// days): first rows of the list, the totals by SQL, a whole run, and the list's memory after
// reading every row. The lines live in a private database of this benchmark (built once).
#include "BenchGen.h"
#include "Common.h"
#include "Schema.h"
#include "ui/QueryScreen.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <cstdio>

namespace {

// At 15 seconds per line, 2,000,000 lines span 30,000,000 s, about 347 days, so every sale time
// falls within 2025.
constexpr int SaleLines = 2000000;
constexpr int Drugs = 5000;
constexpr int Operators = 20;
// Drugs, Operators and Customers are the moduli in fill(), so every generated key points at a row
// that fill() also creates.
constexpr int Customers = 10000;

// Reads the resident set size from /proc/self/status, which exists only on Linux. For example,
// "VmRSS:  51200 kB" gives 51200 / 1024 = 50 MB. It returns 0 if the file cannot be opened or the
// line is absent, and then the memory difference reads as 0.
double rssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The error text carries the driver's message and the first 120 characters of the statement,
// enough to tell which fill statement failed.
bool run(const QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = q.lastError().text() + QStringLiteral(" in ") + sql.left(120);
    return false;
}

// Operators, drugs, customers and the sale lines, one statement each.
bool fill(const QSqlDatabase& db, bool pg, QString* error)
{
    // SQLite counts with a recursive CTE where PostgreSQL uses generate_series. {O}, {D}, {C} and
    // {L} are replaced with the counts below. The ticket is 20250101000000 + i/3 with integer
    // division, so i = 3, 4, 5 share ticket ...000001. The drug is (i*7919) % 5000 + 1, which is
    // always in 1..5000. Only every fifth line has a customer, which is why the screen's statement
    // joins Customer with a left join.
    const QStringList sqlite = {
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<{O}) "
                       "INSERT INTO OperInfo (Oper_ID,OperName,IsActive) SELECT printf('%02d',i-1), '操作员' || i, '是' FROM n"),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<{D}) "
                       "INSERT INTO DrugInfo (Drug_ID,DrugName,DrugSpec,DrugUnit,PY_Code,IsChecked,IsHerbal) "
                       "SELECT i, '药品' || i, '10片', '盒', 'YP' || i, 1, 0 FROM n"),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<{C}) "
                       "INSERT INTO Customer (Customer_ID,Name,py_code) SELECT i, '客户' || i, 'KH' || i FROM n"),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<{L}) "
                       "INSERT INTO SaleDetail (TicketNo,SaleTime,Drug_ID,ProductNo,SaleAmount,SaleOnce,InPrice,OutPrice,"
                       "Customer_ID,Oper_ID,Sale_ID,Discount,Cabinet) "
                       "SELECT printf('%014d', 20250101000000 + i / 3), datetime('2025-01-01', '+' || (i * 15) || ' seconds'), "
                       "(i * 7919) % {D} + 1, 'B' || (i % 50), i % 5 + 1, 1, (i % 97 + 1) * 0.4, (i % 97 + 1) * 0.5, "
                       "CASE WHEN i % 5 = 0 THEN i % {C} + 1 END, printf('%02d', i % {O}), printf('%02d', i % {O}), 100, '柜台' "
                       "FROM n")
            ,
    };
    // The cast to bigint comes before the multiply because 2,000,000 * 7919 = 15,838,000,000
    // exceeds the 32-bit range of generate_series' integers. The closing ANALYZE gives the planner
    // statistics for the freshly loaded tables.
    const QStringList postgres = {
        QStringLiteral("INSERT INTO OperInfo (Oper_ID,OperName,IsActive) SELECT to_char(i-1,'FM00'), '操作员' || i, '是' "
                       "FROM generate_series(1,{O}) i"),
        QStringLiteral("INSERT INTO DrugInfo (Drug_ID,DrugName,DrugSpec,DrugUnit,PY_Code,IsChecked,IsHerbal) "
                       "SELECT i, '药品' || i, '10片', '盒', 'YP' || i, 1, 0 FROM generate_series(1,{D}) i"),
        QStringLiteral("INSERT INTO Customer (Customer_ID,Name,py_code) SELECT i, '客户' || i, 'KH' || i "
                       "FROM generate_series(1,{C}) i"),
        QStringLiteral("INSERT INTO SaleDetail (TicketNo,SaleTime,Drug_ID,ProductNo,SaleAmount,SaleOnce,InPrice,OutPrice,"
                       "Customer_ID,Oper_ID,Sale_ID,Discount,Cabinet) "
                       "SELECT to_char(20250101000000 + i / 3, 'FM00000000000000'), timestamp '2025-01-01' + i * interval '15 seconds', "
                       "(i::bigint * 7919) % {D} + 1, 'B' || (i % 50), i % 5 + 1, 1, (i % 97 + 1) * 0.4, (i % 97 + 1) * 0.5, "
                       "CASE WHEN i % 5 = 0 THEN i % {C} + 1 END, to_char(i % {O},'FM00'), to_char(i % {O},'FM00'), 100, '柜台' "
                       "FROM generate_series(1,{L}) i")
            ,
        QStringLiteral("ANALYZE"),
    };
    // The loop copies each statement so replace() works on the copy. The first failure stops the
    // fill with its error set.
    for (QString s : pg ? postgres : sqlite) {
        s.replace(QLatin1String("{L}"), QString::number(SaleLines)).replace(QLatin1String("{D}"), QString::number(Drugs));
        s.replace(QLatin1String("{C}"), QString::number(Customers)).replace(QLatin1String("{O}"), QString::number(Operators));
        if (!run(db, s, error))
            return false;
    }
    return true;
}

ConnectionParams privateParams(Engine e)
{
    ConnectionParams p = BenchGen::params(e);
    if (e == Engine::SQLite)
        p.sqlitePath = QFileInfo(p.sqlitePath).absolutePath() + QStringLiteral("/queryscreen.db");
    else
        p.database += QStringLiteral("_qs");
    return p;
}

// Opens the private database, building it when it is missing or incomplete.
bool openBuilt(Engine e, QString* error)
{
    ConnectionParams p = privateParams(e);
    bool build = false;
    if (e == Engine::SQLite) {
        // For SQLite, the only sign of a built database is the file's presence. Opening it
        // WriteOnly creates it empty, and it is removed again below if the build fails, so a
        // half-built file is never reused.
        build = !QFile::exists(p.sqlitePath);
        if (build) {
            QDir().mkpath(QFileInfo(p.sqlitePath).absolutePath());
            QFile f(p.sqlitePath);
            f.open(QIODevice::WriteOnly);
        }
    } else {
        ConnectionParams admin = p;
        // Checking for and creating a PostgreSQL database needs a connection to another database,
        // here the "postgres" one.
        admin.database = QStringLiteral("postgres");
        {
            QSqlDatabase a = AddDatabase(QStringLiteral("qs_admin"), admin);
            if (!a.open()) {
                *error = a.lastError().text();
                return false;
            }
            QSqlQuery q(a);
            q.exec(QStringLiteral("select 1 from pg_database where datname='%1'").arg(p.database));
            build = !q.next();
            // template0 with UTF8 lets the new database take that encoding whatever template1
            // uses, so the Chinese text stores as written.
            if (build && !q.exec(QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(p.database))) {
                *error = q.lastError().text();
                return false;
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("qs_admin"));
    }
    if (build) {
        std::printf("building %d sale lines on %s ...\n", SaleLines, qPrintable(BenchGen::engineName(e)));
        std::fflush(stdout);
        QElapsedTimer t;
        t.start();
        {
            QSqlDatabase db = AddDatabase(QStringLiteral("qs_build"), p);
            // The steps run in order and stop at the first failure: open, then the schema, then
            // the data.
            if (!db.open() || !Schema::build(db, QString(), error) || !fill(db, e == Engine::PostgreSQL, error)) {
                db.close();
                if (e == Engine::SQLite)
                    QFile::remove(p.sqlitePath);
                return false;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("qs_build"));
        std::printf("built in %.1f s\n", t.elapsed() / 1000.0);
    }
    if (!DM().connect(p, error))
        return false;
    bool changed = false;
    // Only a reused database is brought up to the current layout, since a fresh build already has
    // it. When that changes anything, statistics are refreshed: VACUUM ANALYZE on PostgreSQL,
    // ANALYZE on SQLite.
    if (!build && !BenchGen::catchUpLayout(DM().db(), e, &changed))
        return false;
    if (changed)
        QSqlQuery(DM().db()).exec(e == Engine::PostgreSQL ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    return true;
}

// The trailing "where 1=1" lets further conditions be appended as "and ..." without checking
// whether a where clause exists yet.
const QString SalesSql = QStringLiteral(
    "select SD.SaleTime, SD.TicketNo, D.DrugName, D.DrugSpec, SD.SaleAmount, SD.OutPrice, SD.SaleAmount*SD.OutPrice as SaleSum,"
    " O.OperName, C.Name as CustomerName"
    " from SaleDetail SD join DrugInfo D on D.Drug_ID=SD.Drug_ID left join OperInfo O on O.Oper_ID=SD.Oper_ID"
    " left join Customer C on C.Customer_ID=SD.Customer_ID where 1=1");

void declare(QueryScreen& q)
{
    // Each filter is tied to the SaleDetail column it restricts: the sale time, the operator and
    // the customer.
    q.filters()->dateRange(QStringLiteral("SD.SaleTime"));
    q.filters()->operators(QStringLiteral("SD.Oper_ID"));
    q.filters()->customers(QStringLiteral("SD.Customer_ID"));
    // The totals statement reads only SaleAmount and the computed SaleSum from SaleDetail, with
    // none of the list's joins.
    q.statement(SalesSql, QStringLiteral("SaleTime"))
        .columns({{QStringLiteral("SaleTime"), QStringLiteral("销售时间"), 150, ColFmt::DateTime},
                  {QStringLiteral("TicketNo"), QStringLiteral("小票号"), 120},
                  {QStringLiteral("DrugName"), QStringLiteral("药品通用名"), 140},
                  {QStringLiteral("SaleAmount"), QStringLiteral("数量"), 60, ColFmt::Money},
                  {QStringLiteral("OutPrice"), QStringLiteral("单价"), 70, ColFmt::Price4},
                  {QStringLiteral("SaleSum"), QStringLiteral("金额"), 70, ColFmt::Money},
                  {QStringLiteral("OperName"), QStringLiteral("操作员"), 70},
                  {QStringLiteral("CustomerName"), QStringLiteral("客户"), 100}})
        .totals({{QStringLiteral("合计数量："), QStringLiteral("SaleAmount")}, {QStringLiteral("合计金额："), QStringLiteral("SaleSum")}})
        .totalsStatement(QStringLiteral("select SD.SaleAmount, SD.SaleAmount*SD.OutPrice as SaleSum from SaleDetail SD where 1=1"))
        .report(QStringLiteral("销售明细打印"), QStringLiteral("销售明细"))
        .runOnChange(false);
}

void measure(QueryScreen& q, const QString& what)
{
    Sql::Binds b;
    const QString sql = q.sql(&b);
    // Times only setting the list's statement, which is what shows the first rows, by rebuilding
    // it 5 times from the same SQL and binds.
    const double first = BenchGen::medianMs(5, [&](int) { q.list()->setQuery(sql, b, QStringLiteral("SaleTime")); });
    BenchGen::printFigure(what + QStringLiteral(": first rows shown"), first, 200);
    // A full run comes before the totals are timed. The totals bar texts printed afterwards let
    // the timed figures be checked against the sums.
    q.run();
    const double totals = BenchGen::medianMs(5, [&](int) { q.totalValues(); });
    BenchGen::printFigure(what + QStringLiteral(": totals by SQL"), totals, 500);
    std::printf("    %s\n", qPrintable(q.totalsBar()->texts().join(QLatin1String("  "))));
}

void runEngine(Engine e)
{
    QueryScreen q;
    declare(q);
    {
        // Signals from the filters are blocked while the two dates are set. The range 2025-01-01
        // to 2025-12-31 covers every generated sale line.
        const QSignalBlocker block(q.filters());
        auto* from = q.filters()->findChildren<QDateEdit*>().value(0);
        auto* to = q.filters()->findChildren<QDateEdit*>().value(1);
        from->setDate(QDate(2025, 1, 1));
        to->setDate(QDate(2025, 12, 31));
    }
    // The line count falls back to 0 if the count statement fails.
    const int lines = Sql::scalar(DM().db(), QStringLiteral("select count(*) from SaleDetail")).value_or(0).toInt();
    std::printf("== Query screen over a year of sales on %s (%d sale lines)\n", qPrintable(BenchGen::engineName(e)), lines);
    measure(q, QStringLiteral("whole year, all operators"));
    auto* oper = q.filters()->findChildren<QComboBox*>().value(0);
    // Index 3 of the first combo box in the filters picks one operator. It is reset to 0
    // afterwards so the memory and whole-run figures cover all operators again.
    oper->setCurrentIndex(3);
    measure(q, QStringLiteral("whole year, one operator"));
    oper->setCurrentIndex(0);

    // Memory of the list whatever the row count: read every row, then jump about.
    q.run();
    // The list's memory is the growth in process RSS across reading every row, judged against 50
    // MB.
    const double before = rssMb();
    QElapsedTimer t;
    t.start();
    const int rows = q.list()->rowCountAll();
    const double readMs = t.elapsed();
    // Jumps about the result after it has been read to the end. With 2,000,000 rows the visits are
    // rows 0, 1,000,000, 1,999,999, 1000 and 666,666.
    for (int r : {0, rows / 2, rows - 1, 1000, rows / 3})
        q.list()->valueAt(r, QStringLiteral("TicketNo"));
    const double after = rssMb();
    std::printf("%-60s %9.1f MB   (target 50 MB) %s\n", "list memory after reading every row", after - before,
                after - before < 50 ? "ok" : "BIG");
    // cachedRows shows how many rows the list model keeps in memory beside the total read.
    std::printf("    %d rows read to the end in %.1f s (%d held); process RSS %.0f MB\n", rows, readMs / 1000.0,
                q.list()->listModel()->cachedRows(), after);
    // Each of the 3 runs repeats the list and the totals together.
    const double whole = BenchGen::medianMs(3, [&](int) { q.run(); });
    BenchGen::printFigure(QStringLiteral("whole run (list and totals)"), whole, 700);
    // The list's query is cleared before the caller disconnects.
    q.list()->clearQuery();
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen is set only when no platform is given, so another one can still be chosen from the
    // environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (Engine e : BenchGen::engines()) {
        QString err;
        // The first engine whose database cannot be opened or built ends the program with 1, and
        // the remaining engines are skipped.
        if (!openBuilt(e, &err)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(BenchGen::engineName(e)), qPrintable(err));
            return 1;
        }
        runEngine(e);
        // Disconnecting lets the next engine's openBuilt connect the main connection afresh.
        DM().disconnect();
    }
    return 0;
}
