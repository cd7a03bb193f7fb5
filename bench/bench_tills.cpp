// Many tills selling at once on one PostgreSQL server (run it with fsync on, as a store's server
// runs): each till its own connection and cashier, with no pause between sales of 2 to 4 lines
// (opened-pack lines among them; every other sale to a named customer), added as the till adds
// them and settled as the till settles them. Phases with the sale sums kept by their triggers
// and with those triggers switched off take turns in one run, so that both rates are measured on
// the same machine at the same time; the sales per second of each, their ratio and the
// settlements' spread are printed. The database is folded to the day as a login leaves it, so
// the tills' lines of the day are summed by the next day's fold, not by the sales.
//
// KELVARO_BENCH_COMPARE=path compares instead the way a workstation settles now with the way it
// settled before, the sums on: each till a process of its own; "new" settles as the till screen
// does (on the database thread the window waits on, a write token stored with each sale), "old"
// on a connection of the calling thread without a token. Measured 2026-12-15 on 8 processors at
// load 1.3, 15 s phases, 2 rounds: 73.8 sales/s the new path against 61.1 the old, settlement
// median 279.5 ms against 315.0 ms (the tills queue on the settlements' lock; fsync on).
//
// KELVARO_BENCH_TILLS (20), KELVARO_BENCH_SECONDS (15 per phase), KELVARO_BENCH_ROUNDS (2 of
// each). The sales are put back at the end: their lines deleted, the sums of the year rebuilt,
// the stock restored.
#include "BenchGen.h"
#include "Common.h"
#include "EngineTime.h"
#include "Summaries.h"
#include "Wait.h"
#include "sales/PartOpenData.h"
#include "sales/SaleData.h"
#include "sales/SettleData.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <latch>
#include <random>
#include <thread>
#include <vector>

namespace {

int setting(const char* name, int fallback)
{
    const int v = qEnvironmentVariableIntValue(name);
    return v > 0 ? v : fallback;
}

bool run(const QSqlDatabase& db, const QString& sql)
{
    return BenchGen::runSql(db, sql, "tills");
}

QString tillOper(int till)
{
    return QStringLiteral("TL%1").arg(till, 2, 10, QLatin1Char('0'));
}

// A stock row the tills sell from: a whole-pack batch row, or an opened pack.
struct Item {
    bool part = false;
    SaleStockRow whole;
    PartStockRow opened;
};

std::vector<Item> sellable(const QSqlDatabase& db)
{
    std::vector<Item> items;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("select S.AutoIndex,ST.Drug_ID,S.Cabinet,ST.StockPrice,ST.ProductNo,S.OutPrice from StorageInfo S"
                              " join StockInfo ST on ST.Stock_Index=S.Stock_Index join DrugInfo D on D.Drug_ID=ST.Drug_ID"
                              " where S.StockAmount>=5 and S.IsActive=1 and ST.Conclusion='合格' and D.IsHerbal=0 and S.OutPrice>0")))
        while (q.next()) {
            Item i;
            i.whole.AutoIndex = q.value(0).toInt();
            i.whole.Drug_ID = q.value(1).toInt();
            i.whole.CabinetName = q.value(2).toString();
            i.whole.InPrice = q.value(3).toDouble();
            i.whole.ProductNo = q.value(4).toString();
            i.whole.OutPrice = q.value(5).toDouble();
            items.push_back(i);
        }
    if (q.exec(QStringLiteral("select S.AutoIndex,ST.Drug_ID,S.InPrice,S.OutPrice,ST.ProductNo from PartStorageInfo S"
                              " join StockInfo ST on ST.Stock_Index=S.Stock_Index where S.StockAmount>=5 and S.OutPrice>0")))
        while (q.next()) {
            Item i;
            i.part = true;
            i.opened.AutoIndex = q.value(0).toInt();
            i.opened.Drug_ID = q.value(1).toInt();
            i.opened.InPrice = q.value(2).toDouble();
            i.opened.OutPrice = q.value(3).toDouble();
            i.opened.ProductNo = q.value(4).toString();
            items.push_back(i);
        }
    return items;
}

struct TillResult {
    std::vector<double> settleMs;
    int refused = 0;
    int failed = 0;
    QString error;
};

// Sales until the deadline: add the lines as the till does, settle, again. on(work) runs each
// step where the till runs it.
template <class On>
void sell(const QSqlDatabase& db, int n, const std::vector<Item>& whole, const std::vector<Item>& parts, int customers, qint64 seconds,
          TillResult& out, On on)
{
    const QString oper = tillOper(n);
    std::mt19937 random(static_cast<unsigned>(7919 * n + 17));
    QString error;
    {
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer timer;
        for (int sale = 0; clock.elapsed() < seconds * 1000; ++sale) {
            const int lines = 2 + static_cast<int>(random() % 3);
            bool added = true;
            for (int l = 0; l < lines && added; ++l) {
                // About one line in four from an opened pack.
                const bool part = !parts.empty() && random() % 4 == 0;
                const Item& it = part ? parts[random() % parts.size()] : whole[random() % whole.size()];
                AddLineResult r;
                if (part)
                    r = on([&] { return AddPartLineToTemp(db, NewPartLine{it.opened, 1, it.opened.OutPrice, oper, oper}, &error); });
                else
                    r = on([&] { return AddSaleLineToTemp(db, NewSaleLine{it.whole, 1, 1, it.whole.OutPrice, oper, oper}, &error); });
                added = r == AddLineResult::Added || r == AddLineResult::NotEnoughStock;
            }
            if (!added) {
                ++out.failed;
                out.error = error;
                on([&] { return Sql::exec(db, QStringLiteral("delete from SaleTemp where Oper_ID=:o"), {{QStringLiteral(":o"), oper}}); });
                continue;
            }
            SettleRequest r;
            const bool named = sale % 2 == 1;
            r.kind = named ? SettleKind::NamedCustomer : SettleKind::WalkIn;
            r.operId = oper;
            r.customerId = named ? 1 + static_cast<int>(random() % static_cast<unsigned>(customers)) : 0;
            r.cash = 100000;
            r.change = 0;
            timer.start();
            const SettleResult s = on([&] { return SettleSale(db, r); });
            const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            if (s.status == SettleStatus::Settled) {
                out.settleMs.push_back(ms);
                continue;
            }
            if (s.status == SettleStatus::NotEnoughStock || s.status == SettleStatus::NoLines)
                ++out.refused;
            else {
                ++out.failed;
                out.error = s.error;
            }
            on([&] { return Sql::exec(db, QStringLiteral("delete from SaleTemp where Oper_ID=:o"), {{QStringLiteral(":o"), oper}}); });
        }
    }
}

// One till on a thread of the benchmark, on a connection of its own.
void till(int n, const ConnectionParams& params, const std::vector<Item>& whole, const std::vector<Item>& parts, int customers,
          std::latch& ready, const std::atomic<bool>& go, qint64 seconds, TillResult& out)
{
    const QString name = QStringLiteral("till%1").arg(n);
    QString error;
    if (!OpenConnection(name, params, &error)) {
        out.error = error;
        ready.count_down();
        return;
    }
    {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        ready.count_down();
        while (!go.load())
            std::this_thread::yield();
        sell(db, n, whole, parts, customers, seconds, out, [](auto&& work) { return work(); });
    }
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

// One till as a workstation of its own (this program run with "--till n new|old seconds
// customers"): says "ready" once connected, sells from a line on its input on, then prints
// its settlements' times.
int tillProcess(int n, bool newPath, qint64 seconds, int customers)
{
    const ConnectionParams params = BenchGen::params(Engine::PostgreSQL);
    QString error;
    QSqlDatabase db;
    if (newPath) {
        if (!DM().connect(params, &error)) {
            std::printf("error %s\n", qPrintable(error));
            return 1;
        }
        db = DM().db();
    } else {
        if (!OpenConnection(QStringLiteral("till"), params, &error)) {
            std::printf("error %s\n", qPrintable(error));
            return 1;
        }
        db = QSqlDatabase::database(QStringLiteral("till"), false);
    }
    std::vector<Item> whole, parts;
    for (const Item& i : newPath ? Wait::run(db, [&db] { return sellable(db); }) : sellable(db))
        (i.part ? parts : whole).push_back(i);
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    TillResult out;
    if (newPath)
        sell(db, n, whole, parts, customers, seconds, out, [&db](auto&& work) { return Wait::run(db, work); });
    else
        sell(db, n, whole, parts, customers, seconds, out, [](auto&& work) { return work(); });
    std::printf("result %d %d\n", out.refused, out.failed);
    if (!out.error.isEmpty())
        std::printf("error %s\n", qPrintable(out.error));
    std::printf("ms");
    for (double ms : out.settleMs)
        std::printf(" %.3f", ms);
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}

// The tills as processes of their own, started together; their results as the threads' are.
std::vector<TillResult> tillProcesses(int tills, bool newPath, int seconds, int customers)
{
    std::vector<TillResult> results(static_cast<size_t>(tills));
    std::vector<std::unique_ptr<QProcess>> procs;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (int t = 0; t < tills; ++t) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--till"), QString::number(t + 1), newPath ? QStringLiteral("new") : QStringLiteral("old"),
                  QString::number(seconds), QString::number(customers)});
        procs.push_back(std::move(p));
    }
    for (size_t t = 0; t < procs.size(); ++t) {
        QProcess& p = *procs[t];
        while (!p.canReadLine() && p.state() != QProcess::NotRunning)
            p.waitForReadyRead(1000);
        const QByteArray first = p.readLine().trimmed();
        if (first != "ready")
            results[t].error = QString::fromUtf8(first.isEmpty() ? QByteArray("the till did not start") : first);
    }
    // Written out to every till before any is waited for: QProcess sends only inside a wait.
    for (auto& p : procs)
        p->write("go\n");
    for (auto& p : procs)
        p->waitForBytesWritten(5000);
    for (size_t t = 0; t < procs.size(); ++t) {
        QProcess& p = *procs[t];
        p.waitForFinished(static_cast<int>(seconds + 120) * 1000);
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.trimmed().split(' ');
            if (f.value(0) == "result" && f.size() == 3) {
                results[t].refused = f[1].toInt();
                results[t].failed = f[2].toInt();
            } else if (f.value(0) == "error") {
                results[t].error = QString::fromUtf8(line.mid(6));
            } else if (f.value(0) == "ms") {
                for (qsizetype i = 1; i < f.size(); ++i)
                    results[t].settleMs.push_back(f[i].toDouble());
            }
        }
    }
    return results;
}

// The sums' triggers on the tables of lines and split settings.
QStringList sumTriggers(const QSqlDatabase& db)
{
    QStringList out;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("select C.relname,T.tgname from pg_trigger T join pg_class C on C.oid=T.tgrelid where not T.tgisinternal"
                              " and C.relname in ('saledetail','partsaledetail','customerdetail','drugpart')")))
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
    return out;
}

bool switchTriggers(const QSqlDatabase& db, const QStringList& triggers, bool on)
{
    for (const QString& t : triggers)
        if (!run(db, QStringLiteral("alter table %1 %2 trigger %3").arg(t.section(QLatin1Char(' '), 0, 0), on ? "enable" : "disable",
                                                                          t.section(QLatin1Char(' '), 1, 1))))
            return false;
    return true;
}

struct Phase {
    bool sums;
    int sales = 0;
    int refused = 0;
    int failed = 0;
    double seconds = 0;
    Spread ms;
    bool warmUp = false;
    bool newPath = false; // compared by path: the way a workstation settles now
    const char* name() const { return newPath ? "new path" : sums ? "sums on" : "sums off"; }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && qstrcmp(argv[1], "--till") == 0) {
        QApplication app(argc, argv); // the wait shows its panel after a second, as on a till
        return tillProcess(QByteArray(argv[2]).toInt(), qstrcmp(argv[3], "new") == 0, QByteArray(argv[4]).toInt(),
                           QByteArray(argv[5]).toInt());
    }
    QCoreApplication app(argc, argv);
    const bool byPath = qgetenv("KELVARO_BENCH_COMPARE") == "path";
    const int tills = setting("KELVARO_BENCH_TILLS", 20);
    const int seconds = setting("KELVARO_BENCH_SECONDS", 15);
    const int rounds = setting("KELVARO_BENCH_ROUNDS", 2);
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {BenchGen::Via::Generator}, [&](const BenchGen::EngineRun& turn) {
        if (turn.engine != Engine::PostgreSQL) {
            std::printf("== Tills: %s writes one sale at a time whatever the tills; measured on PostgreSQL only\n", qPrintable(turn.name));
            return true;
        }
        QSqlDatabase db = turn.db();
        const ConnectionParams params = BenchGen::params(turn.engine);
        QSqlQuery show(db);
        show.exec(QStringLiteral("select current_setting('fsync'),current_setting('synchronous_commit'),current_setting('shared_buffers')"));
        show.next();
        std::printf("== %d tills on PostgreSQL (fsync %s, synchronous_commit %s, shared_buffers %s), %d s a phase, %d rounds\n", tills,
                    qPrintable(show.value(0).toString()), qPrintable(show.value(1).toString()), qPrintable(show.value(2).toString()),
                    seconds, rounds);
        show.finish();

        std::vector<Item> whole, parts;
        for (const Item& i : sellable(db))
            (i.part ? parts : whole).push_back(i);
        const int customers = static_cast<int>(BenchGen::count(db, QStringLiteral("select count(*) from Customer where Customer_ID<=200")));
        if (whole.size() < 1000 || customers < 20) {
            std::fprintf(stderr, "too few stock rows (%zu) or customers (%d)\n", whole.size(), customers);
            return false;
        }
        std::printf("   %zu whole-pack rows and %zu opened packs to sell from, %d customers\n", whole.size(), parts.size(), customers);
        // Every till's cashier may sell at every place; the stock taken is put back at the end.
        bool ok = run(db, QStringLiteral("delete from SaleTemp where Oper_ID like 'TL%'"))
                  && run(db, QStringLiteral("create temp table TillAmounts as select 0 as Part,AutoIndex,StockAmount from StorageInfo"
                                            " union all select 1,AutoIndex,StockAmount from PartStorageInfo"))
                  && run(db, QStringLiteral("create temp table TillAccounts as select Customer_ID,Receive,Pay from Customer where Customer_ID<=200"))
                  && run(db, QStringLiteral("update StorageInfo set StockAmount=StockAmount+100000 where StockAmount>=5"))
                  && run(db, QStringLiteral("update PartStorageInfo set StockAmount=StockAmount+100000 where StockAmount>=5"));
        for (int t = 1; ok && t <= tills; ++t)
            ok = Sql::exec(db, QStringLiteral("insert into OperInfo (Oper_ID,OperName,IsActive) select :o,:n,'是' where not exists"
                                              " (select 1 from OperInfo where Oper_ID=:o2)"),
                           {{QStringLiteral(":o"), tillOper(t)}, {QStringLiteral(":n"), QStringLiteral("收银%1").arg(t)},
                            {QStringLiteral(":o2"), tillOper(t)}});
        const QStringList triggers = sumTriggers(db);
        if (!ok || triggers.isEmpty())
            return false;
        // What a sale reads and writes is read into the server's memory first (pg_prewarm where
        // the server has it), as a store's server holds it after the day's first sales: the
        // phases then compare the work of a sale, not the machine's disk.
        QSqlQuery warm(db);
        if (warm.exec(QStringLiteral("create extension if not exists pg_prewarm"))
            && warm.exec(QStringLiteral("select sum(pg_prewarm(C.oid)) from pg_class C where C.relname in (%1) or C.oid in (select"
                                        " indexrelid from pg_index where indrelid in (select oid from pg_class where relname in (%1)))")
                             .arg(QStringLiteral("'druginfo','storageinfo','stockinfo','partstorageinfo','drugpart','salesumdrug','salesumperson',"
                                                 "'customersum','customer','operinfo','saletemp','saletempherbal','sumbulk'")))
            && warm.next())
            std::printf("   %lld pages read into the server's memory first\n", warm.value(0).toLongLong());
        warm.finish();
        const QString firstTicket = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));

        // On and off take turns, each first in every other round, so that neither gains from
        // coming later (a warmer cache, the machine's other work).
        // By path the sums stay on and the phases compare the new path (flagged) with the old.
        const auto phase = [](bool sums, bool warmUp, bool newPath) {
            Phase p;
            p.sums = sums;
            p.warmUp = warmUp;
            p.newPath = newPath;
            return p;
        };
        std::vector<Phase> phases;
        for (int r = 0; r < rounds; ++r)
            for (bool first : {r % 2 == 0, r % 2 != 0})
                phases.push_back(byPath ? phase(true, false, first) : phase(first, false, false));
        // A first phase of each, not counted, reads what the sales touch into memory and plans
        // the statements, as a store's server has them after its first sales of the day.
        phases.insert(phases.begin(), {phase(true, true, byPath), phase(byPath, true, false)});
        // KELVARO_BENCH_STATEMENTS=1 with pg_stat_statements loaded (track=all): where each phase's
        // time went, by statement (the triggers' own statements among them).
        const bool statements = qEnvironmentVariableIntValue("KELVARO_BENCH_STATEMENTS") == 1
                                && BenchGen::count(db, QStringLiteral("select count(*) from pg_extension where extname='pg_stat_statements'")) == 1;
        for (Phase& p : phases) {
            if (!switchTriggers(db, triggers, p.sums))
                return false;
            if (statements)
                run(db, QStringLiteral("select pg_stat_statements_reset()"));
            std::vector<TillResult> results(static_cast<size_t>(tills));
            if (byPath) {
                results = tillProcesses(tills, p.newPath, seconds, customers);
                p.seconds = seconds; // each till sells for its seconds from the same start
            } else {
                std::latch ready(tills);
                std::atomic<bool> go{false};
                std::vector<std::thread> threads;
                for (int t = 0; t < tills; ++t)
                    threads.emplace_back(till, t + 1, params, std::cref(whole), std::cref(parts), customers, std::ref(ready), std::cref(go),
                                         seconds, std::ref(results[static_cast<size_t>(t)]));
                ready.wait();
                QElapsedTimer clock;
                clock.start();
                go = true;
                for (std::thread& t : threads)
                    t.join();
                p.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            }
            std::vector<double> all;
            for (const TillResult& r : results) {
                all.insert(all.end(), r.settleMs.begin(), r.settleMs.end());
                p.refused += r.refused;
                p.failed += r.failed;
                if (!r.error.isEmpty())
                    std::fprintf(stderr, "   a till: %s\n", qPrintable(r.error));
            }
            p.sales = static_cast<int>(all.size());
            p.ms = spreadOfTimes(all);
            std::vector<double> sorted = all;
            std::sort(sorted.begin(), sorted.end());
            const double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
            std::printf("   %s %-9s %6d sales in %5.1f s: %7.1f sales/s, settlement median %6.1f ms, p90 %6.1f ms, p99 %6.1f ms"
                        " (%d refused, %d failed)\n",
                        p.warmUp ? "(warm-up)" : "         ", byPath && !p.newPath ? "old path" : p.name(), p.sales, p.seconds,
                        p.sales / p.seconds, p.ms.median, p.ms.p90, p99, p.refused, p.failed);
            if (statements) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("select total_exec_time/%1,calls*1.0/%1,left(regexp_replace(query,'\\s+',' ','g'),110) from pg_stat_statements"
                                      " where dbid=(select oid from pg_database where datname=current_database()) order by total_exec_time desc limit 14")
                           .arg(std::max(1, p.sales)));
                std::printf("      ms a sale  calls a sale  statement\n");
                while (q.next())
                    std::printf("      %8.3f  %8.2f      %s\n", q.value(0).toDouble(), q.value(1).toDouble(), qPrintable(q.value(2).toString()));
            }
            std::fflush(stdout);
        }
        // "a" is the side measured (sums on, or the new path), "b" the one it is compared with.
        double a = 0, b = 0, aSeconds = 0, bSeconds = 0;
        std::vector<double> aMedians, bMedians;
        int failed = 0;
        for (const Phase& p : phases) {
            failed += p.failed;
            if (p.warmUp)
                continue;
            const bool side = byPath ? p.newPath : p.sums;
            (side ? a : b) += p.sales;
            (side ? aSeconds : bSeconds) += p.seconds;
            (side ? aMedians : bMedians).push_back(p.ms.median);
        }
        const double aRate = a / aSeconds;
        const double bRate = b / bSeconds;
        if (byPath) {
            const double aMs = spreadOfTimes(aMedians).median;
            const double bMs = spreadOfTimes(bMedians).median;
            std::printf("%-60s %7.1f sales/s the new path, %7.1f the old: ratio %.3f; settlement median %.1f ms against %.1f ms"
                        " (%.1f%% slower, target at most 5%%) %s\n",
                        qPrintable(QStringLiteral("%1 tills, the way a till settles").arg(tills)), aRate, bRate, aRate / bRate, aMs, bMs,
                        100.0 * (aMs / bMs - 1), aMs <= bMs * 1.05 && aRate >= bRate * 0.95 ? "ok" : "SLOW");
        } else {
            std::printf("%-60s %7.1f sales/s with the sums, %7.1f without: ratio %.3f (the sums cost %.1f%%, target at most 10%%) %s\n",
                        qPrintable(QStringLiteral("%1 tills, sales a second").arg(tills)), aRate, bRate, aRate / bRate,
                        100.0 * (1 - aRate / bRate), aRate / bRate >= 0.9 ? "ok" : "SLOW");
        }
        if (failed > 0)
            std::printf("   %d sales FAILED\n", failed);

        // Put everything back: the lines go, the year's sums are built again from the rest.
        std::printf("   putting the sales back...\n");
        std::fflush(stdout);
        ok = switchTriggers(db, triggers, true);
        {
            Transaction tx(db);
            Summaries::BulkChange bulk(db);
            QString error;
            const Sql::Binds t{{QStringLiteral(":t"), firstTicket}};
            ok = ok && tx.begin() && bulk.begin(&error)
                 && Sql::exec(db, QStringLiteral("delete from SaleDetail where Oper_ID like 'TL%' and TicketNo>=:t"), t)
                 && Sql::exec(db, QStringLiteral("delete from PartSaleDetail where Oper_ID like 'TL%' and TicketNo>=:t"), t)
                 && Sql::exec(db, QStringLiteral("delete from CustomerDetail where Oper_ID like 'TL%'"))
                 && bulk.finish(QDate::currentDate(), QDate::currentDate(), &error) && tx.commit();
            if (!error.isEmpty())
                std::fprintf(stderr, "sums: %s\n", qPrintable(error));
        }
        ok = ok && run(db, QStringLiteral("delete from SaleTemp where Oper_ID like 'TL%'"))
             && run(db, QStringLiteral("update StorageInfo set StockAmount=A.StockAmount from TillAmounts A where A.Part=0 and"
                                       " A.AutoIndex=StorageInfo.AutoIndex and A.StockAmount<>StorageInfo.StockAmount"))
             && run(db, QStringLiteral("update PartStorageInfo set StockAmount=A.StockAmount from TillAmounts A where A.Part=1 and"
                                       " A.AutoIndex=PartStorageInfo.AutoIndex and A.StockAmount<>PartStorageInfo.StockAmount"))
             && run(db, QStringLiteral("update Customer set Receive=A.Receive,Pay=A.Pay from TillAccounts A where A.Customer_ID=Customer.Customer_ID"))
             && run(db, QStringLiteral("drop table TillAmounts")) && run(db, QStringLiteral("drop table TillAccounts"))
             && run(db, QStringLiteral("delete from WriteToken where Written>=to_timestamp('%1','YYYYMMDDHH24MISS')").arg(firstTicket));
        BenchGen::vacuumOnServer(db, {"SaleDetail", "PartSaleDetail", "CustomerDetail", "SaleTemp", "StorageInfo", "PartStorageInfo", "Customer",
                                      "SaleSumDrug", "SaleSumPerson", "CustomerSum"});
        return ok;
    });
}
