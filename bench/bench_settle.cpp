// Settlement on the benchmark database (50,000 drugs, 200,000 storage rows, 2,000,000 sale
// lines): a 20-line sale in one transaction (ticket, decrements, sale lines, open lines
// deleted), walk-in and named customer, building the raw receipt bytes of 20 lines, and the
// invoice, delivery note and two-part form of a 300-line sale (layout, and drawn to a PDF).
#include "BenchGen.h"
#include "Summaries.h"
#include "EngineTime.h"
#include "ReplayTime.h"
#include "Common.h"
#include "sales/Receipt.h"
#include "sales/SettleData.h"
#include "sales/SettlementForms.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <cstdio>

namespace {

// KELVARO_BENCH_TRACE=1: where a settlement's time goes on SQLite, each statement's time per
// sale (the commit's disk syncs are in COMMIT).
std::map<std::string, std::pair<double, int>> g_profile;

int profileStatement(unsigned, void*, void* stmt, void* ns)
{
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    auto& e = g_profile[std::string(sql ? sql : "?").substr(0, 90)];
    e.first += static_cast<double>(*static_cast<sqlite3_int64*>(ns)) / 1e6;
    ++e.second;
    return 0;
}

void profOn(const QSqlDatabase& db)
{
    g_profile.clear();
    const QVariant h = db.driver()->handle();
    if (!qEnvironmentVariableIsEmpty("KELVARO_BENCH_TRACE") && qstrcmp(h.typeName(), "sqlite3*") == 0)
        sqlite3_trace_v2(*static_cast<sqlite3* const*>(h.data()), SQLITE_TRACE_PROFILE, profileStatement, nullptr);
}

void profDump(int sales)
{
    if (g_profile.empty())
        return;
    std::printf("    ms per sale, by statement (the open lines' inserts are the benchmark's own):\n");
    for (const auto& [sql, v] : g_profile)
        std::printf("    %8.3f  x%-5.1f %s\n", v.first / sales, double(v.second) / sales, sql.c_str());
    g_profile.clear();
}

// SQLite: the pages a settlement's transaction wrote to the file (its commit's cost grows with them).
int pagesWritten(const QSqlDatabase& db, bool reset)
{
    const QVariant h = db.driver()->handle();
    if (qstrcmp(h.typeName(), "sqlite3*") != 0)
        return 0;
    int current = 0, highest = 0;
    sqlite3_db_status(*static_cast<sqlite3* const*>(h.data()), SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, reset ? 1 : 0);
    return current;
}

const QString Oper = QStringLiteral("S001");
constexpr int Lines = 20;
constexpr int Runs = 60;
// Stock a batch needs to be drawn: two units a line, taken up to three times a draw (on the
// first pass, on the second and by the engine's replay).
constexpr int MinStock = 30;

QVariant scalar(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

bool run(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(120)), qPrintable(q.lastError().text()));
    return false;
}

// A storage row a sale takes its line from: a live batch of an ordinary drug.
struct SaleRow {
    int storage;
    int drug;
    QString cabinet;
};

// Every live batch of an ordinary drug with MinStock units or more.
std::vector<SaleRow> liveRows(const QSqlDatabase& db)
{
    std::vector<SaleRow> rows;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select S.AutoIndex,ST.Drug_ID,S.Cabinet from StorageInfo S join StockInfo ST on ST.Stock_Index=S.Stock_Index"
                               " join DrugInfo D on D.Drug_ID=ST.Drug_ID where S.StockAmount>=%1 and D.IsHerbal=0 order by S.AutoIndex").arg(MinStock))) {
        std::fprintf(stderr, "live rows: %s\n", qPrintable(q.lastError().text()));
        return {};
    }
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()});
    return rows;
}

// The 20 lines of one sale: batches of 20 different drugs drawn at random, as a till's sales
// fall on batches all over the stock (each line then changes pages of its own).
std::vector<SaleRow> drawSale(const std::vector<SaleRow>& live, std::mt19937& random)
{
    std::vector<SaleRow> lines;
    std::uniform_int_distribution<size_t> pick(0, live.size() - 1);
    while (lines.size() < size_t(Lines)) {
        const SaleRow& r = live[pick(random)];
        if (std::none_of(lines.begin(), lines.end(), [&](const SaleRow& l) { return l.drug == r.drug; }))
            lines.push_back(r);
    }
    return lines;
}

bool addOpenLines(const QSqlDatabase& db, const std::vector<SaleRow>& lines)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into SaleTemp (Storage_Index,Drug_ID,Oper_ID,Sale_ID,Cabinet,ProductNo,SaleAmount,SaleOnce,InPrice,"
                             "OutPrice,OutPrice1,SaleTime,IsPart) values (:s,:d,:o,:o2,:c,'BENCH',2,1,3.5,5.5,5.5,:t,0)"));
    for (const SaleRow& l : lines) {
        Bind(q, QStringLiteral(":s"), l.storage);
        Bind(q, QStringLiteral(":d"), l.drug);
        Bind(q, QStringLiteral(":o"), Oper);
        Bind(q, QStringLiteral(":o2"), Oper);
        Bind(q, QStringLiteral(":c"), l.cabinet);
        Bind(q, QStringLiteral(":t"), QDateTime(QDate::currentDate(), QTime(0, 0)));
        if (!q.exec())
            return false;
    }
    return true;
}

// Settles Runs walk-in and Runs named-customer sales of 20 lines, taking turns, each over 20
// batches drawn anew (the same draws on every pass). Every sale adds its lines to the sale-line
// indexes at the same day, and turns give both kinds the same share of early and late sales.
// Each sale claims the ticket of a second of its own. With the engine, after each sale the
// engine runs the statements the program sent for it again, timed as the engine's own: the same
// ticket and stock taken twice, over the same open lines put back as they were. The first pass
// meets the batches' pages for the first time (read from disk unless the system kept them), as
// a store's first sale of a drug in the day does; the second finds them in memory, as the sales
// of a store's regular drugs do.
struct SettleFigures {
    Spread program[2]; // walk-in, named
    Spread engine[2];
    Spread pages; // SQLite: pages written per settlement
};
SettleFigures settleMs(const QSqlDatabase& db, const std::vector<SaleRow>& live, int customerId, const QDateTime& base, bool withEngine)
{
    std::mt19937 random(20261214);
    std::vector<double> times[2], engine[2], pages;
    QElapsedTimer timer;
    ReplayTime replay(db);
    run(db, QStringLiteral("create temp table BenchOpenLines as select * from SaleTemp where 1=0"));
    for (int i = 0; i < 2 * Runs; ++i) {
        const bool named = i % 2 == 1;
        if (!addOpenLines(db, drawSale(live, random)) || !run(db, QStringLiteral("delete from BenchOpenLines"))
            || !run(db, QStringLiteral("insert into BenchOpenLines select * from SaleTemp where Oper_ID='S001'")))
            return {};
        SettleRequest r;
        r.kind = named ? SettleKind::NamedCustomer : SettleKind::WalkIn;
        r.operId = Oper;
        r.customerId = named ? customerId : 0;
        r.cash = 1000;
        r.discount = 95;
        r.storeName = QStringLiteral("康宁大药房");
        r.now = base.addSecs(i);
        // The statement profile and the recording share the connection's one trace hook.
        const bool replaying = withEngine && qEnvironmentVariableIsEmpty("KELVARO_BENCH_TRACE");
        if (replaying)
            replay.record();
        pagesWritten(db, true);
        timer.start();
        const SettleResult res = SettleSale(db, r);
        times[named].push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        pages.push_back(pagesWritten(db, false));
        replay.stop();
        if (res.status != SettleStatus::Settled || res.lineCount != Lines) {
            std::fprintf(stderr, "settlement failed: %s\n", qPrintable(res.error));
            return {};
        }
        if (replaying && run(db, QStringLiteral("insert into SaleTemp select * from BenchOpenLines")))
            engine[named].push_back(replay.replay());
    }
    run(db, QStringLiteral("drop table BenchOpenLines"));
    return {{spreadOfTimes(times[0]), spreadOfTimes(times[1])}, {spreadOfTimes(engine[0]), spreadOfTimes(engine[1])}, spreadOfTimes(pages)};
}

TPrntInfo sampleRecord()
{
    TPrntInfo p;
    p.StoreName = QStringLiteral("康宁大药房");
    p.CustomerText = QStringLiteral("C001");
    p.SalerName = QStringLiteral("张三");
    p.Due = 1234.56f;
    p.Cash = 1300;
    p.Change = 65.44f;
    for (int i = 0; i < Lines; ++i) {
        TPrntDrugDetail d;
        d.DrugName = QStringLiteral("复方甘草片(含长名称的药品%1)").arg(i);
        d.DrugSpec = PrintDrugSpec(QStringLiteral("100片/瓶装"));
        d.DrugUnit = QStringLiteral("瓶");
        d.ProductNo = QStringLiteral("P2024%1").arg(i);
        d.Price = 12.5f;
        d.Amount = 2;
        d.Sum = 25;
        p.Lines.push_back(d);
    }
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the forms lay out text
    BenchSizes sizes;
    const int rc = BenchGen::forEachEngine(sizes, {BenchGen::Via::Generator}, [&](const BenchGen::EngineRun& turn) {
        const bool pg = turn.engine == Engine::PostgreSQL;
        QSqlDatabase db = turn.db();
        const std::vector<SaleRow> live = liveRows(db);
        if (scalar(db, QStringLiteral("select count(*) from Customer where Name='结算测试客户'")).toInt() == 0)
            run(db, QStringLiteral("insert into Customer (Name,d_code,Receive,Pay,Credit,Discount,type,type1) values ('结算测试客户','SETTLE',0,0,0,95,0,0)"));
        const int customer = scalar(db, QStringLiteral("select min(Customer_ID) from Customer where Name='结算测试客户'")).toInt();
        std::set<int> drugs;
        for (const SaleRow& r : live)
            drugs.insert(r.drug);
        if (drugs.size() < size_t(2 * Lines) || customer == 0) {
            std::fprintf(stderr, "%s: too few drugs in stock, or no customer\n", qPrintable(turn.name));
            return false;
        }
        // The stock the sales take is put back at the end.
        run(db, QStringLiteral("create temp table BenchAmounts (AutoIndex integer primary key, StockAmount %1)").arg(pg ? "double precision" : "real"));
        run(db, QStringLiteral("insert into BenchAmounts select AutoIndex,StockAmount from StorageInfo where StockAmount>=%1").arg(MinStock));
        run(db, QStringLiteral("delete from SaleTemp where Oper_ID='S001'"));
        std::printf("== Settlement on %s (%lld storage rows, %lld sale lines; median of %d sales of %d lines of each kind, in turns)\n", qPrintable(turn.name),
                    scalar(db, QStringLiteral("select count(*) from StorageInfo")).toLongLong(),
                    scalar(db, QStringLiteral("select count(*) from SaleDetail")).toLongLong(), Runs, Lines);
        // KELVARO_BENCH_NOSUMS=1: the triggers leave the sums alone during the sales (their cost
        // told apart); the sums are built again at the end.
        const bool noSums = qEnvironmentVariableIntValue("KELVARO_BENCH_NOSUMS") == 1;
        if (noSums)
            run(db, QStringLiteral("insert into SumBulk (Active) values (1)"));
        // Tickets of days in the future: no real sale is there, and each run's second is free.
        const SettleFigures first = settleMs(db, live, customer, QDateTime(QDate(2099, 1, 1), QTime(8, 0)), false);
        profOn(db);
        const SettleFigures f = settleMs(db, live, customer, QDateTime(QDate(2099, 1, 2), QTime(8, 0)), true);
        std::printf("first pass over the same batches, walk-in / named: median %.3f / %.3f ms, p90 %.3f / %.3f ms\n", first.program[0].median,
                    first.program[1].median, first.program[0].p90, first.program[1].p90);
        printBeside(QStringLiteral("walk-in settlement of 20 lines (its clean-up included)"), f.program[0], f.engine[0], pg ? 25 : 10);
        printBeside(QStringLiteral("named-customer settlement of 20 lines (account too)"), f.program[1], f.engine[1], pg ? 25 : 10);
        if (!pg)
            std::printf("    pages written per settlement: median %.0f, p90 %.0f\n", f.pages.median, f.pages.p90);
        profDump(2 * Runs);

        // Leave the database as it was.
        run(db, QStringLiteral("delete from SaleDetail where Oper_ID='S001'"));
        run(db, QStringLiteral("delete from CustomerDetail where Oper_ID='S001'"));
        if (noSums) {
            run(db, QStringLiteral("delete from SumBulk"));
            Summaries::Rebuild(db, QDate::currentDate(), QDate::currentDate());
        }
        run(db, QStringLiteral("update StorageInfo set StockAmount=B.StockAmount from BenchAmounts B"
                               " where B.AutoIndex=StorageInfo.AutoIndex and B.StockAmount<>StorageInfo.StockAmount"));
        run(db, QStringLiteral("drop table BenchAmounts"));
        run(db, QStringLiteral("update Customer set Receive=0,Pay=0 where Name='结算测试客户'"));
        // The next run's ticket claims would step over the deleted tickets at the index's top.
        BenchGen::vacuumOnServer(db, {"SaleDetail", "CustomerDetail", "SaleTemp", "StorageInfo", "Customer"});
        db.close();
        return true;
    });
    if (rc != 0)
        return rc;

    const TPrntInfo record = sampleRecord();
    const ReceiptFooter footer{QStringLiteral("0571-88886666"), QStringLiteral("杭州市西湖区文三路100号"), QStringLiteral("谢谢惠顾")};
    qint64 bytes = 0;
    const double raw = BenchGen::medianMs(500, [&](int) {
        bytes += Pos58ReceiptBytes(record, QStringLiteral("20240315103045"), ReceiptVariant::WalkIn, footer).size();
    });
    std::printf("== Receipt (%lld bytes built)\n", static_cast<long long>(bytes));
    BenchGen::printFigure(QStringLiteral("raw receipt bytes of 20 lines"), raw, 1);

    TPrntInfo big = record;
    big.Lines.clear();
    for (int i = 0; i < 300; ++i)
        big.Lines.push_back(record.Lines[static_cast<size_t>(i) % record.Lines.size()]);
    FormSettings fs;
    fs.pageWidth = 3800;
    fs.pageHeight = 2000;
    fs.top = 200;
    fs.bTop = 700;
    fs.pageLeft = 900;
    fs.pageGap = 300;
    const FormContext fc{QStringLiteral("01"), QDateTime::currentDateTime(), footer.tel, footer.address};
    const QString ticket = QStringLiteral("20240315103045");
    const struct {
        const char* name;
        std::function<FormLayout()> layout;
    } forms[] = {
        {"invoice", [&] { return InvoiceLayout(big, ticket, ReceiptVariant::WalkIn, fs, fc); }},
        {"delivery note", [&] { return DeliveryNoteLayout(big, ReceiptVariant::WalkIn, fs, fc); }},
        {"two-part form", [&] { return TwoPartFormLayout(big, ticket, fs, fc); }},
    };
    std::printf("== Settlement forms of a 300-line sale\n");
    const QString pdf = QDir::temp().filePath(QStringLiteral("kelvaro-bench-form.pdf"));
    for (const auto& form : forms) {
        FormLayout l;
        const double layoutMs = BenchGen::medianMs(50, [&](int) { l = form.layout(); });
        BenchGen::printFigure(QStringLiteral("%1 layout").arg(QLatin1String(form.name)), layoutMs, 5);
        bool ok = true;
        const double pdfMs = BenchGen::medianMs(3, [&](int) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            ok = ok && PrintFormLayout(printer, l);
        });
        BenchGen::printFigure(QStringLiteral("%1 drawn to PDF").arg(QLatin1String(form.name)), ok ? pdfMs : -1, 1000);
    }
    QFile::remove(pdf);
    return 0;
}
