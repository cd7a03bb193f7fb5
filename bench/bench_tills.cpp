// Many tills selling at once on one PostgreSQL server (run it with fsync on, as a store's server
// runs): each till its own connection and cashier, with no pause between sales of 2 to 4 lines
// (opened-pack lines among them; every other sale to a named customer), added as the till adds
// them and settled as the till settles them. Phases with the sale sums kept by their triggers
// and with those triggers switched off take turns in one run, so that both rates are measured on
// the same machine at the same time; the sales per second of each, their ratio and the
// settlements' spread are printed. The database is folded to the day as a login leaves it, so
// the tills' lines of the day are summed by the next day's fold, not by the sales.
//
// KELVARO_BENCH_TILLS (20), KELVARO_BENCH_SECONDS (15 per phase), KELVARO_BENCH_ROUNDS (2 of
// each). The sales are put back at the end: their lines deleted, the sums of the year rebuilt,
// the stock restored.
#include "BenchGen.h"
#include "Common.h"
#include "EngineTime.h"
#include "Summaries.h"
#include "sales/PartOpenData.h"
#include "sales/SaleData.h"
#include "sales/SettleData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <cstdio>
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

// One till until the deadline: add the lines as the till does, settle, again.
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
        const QString oper = tillOper(n);
        std::mt19937 random(static_cast<unsigned>(7919 * n + 17));
        ready.count_down();
        while (!go.load())
            std::this_thread::yield();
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
                    r = AddPartLineToTemp(db, NewPartLine{it.opened, 1, it.opened.OutPrice, oper, oper}, &error);
                else
                    r = AddSaleLineToTemp(db, NewSaleLine{it.whole, 1, 1, it.whole.OutPrice, oper, oper}, &error);
                added = r == AddLineResult::Added || r == AddLineResult::NotEnoughStock;
            }
            if (!added) {
                ++out.failed;
                out.error = error;
                Sql::exec(db, QStringLiteral("delete from SaleTemp where Oper_ID=:o"), {{QStringLiteral(":o"), oper}});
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
            const SettleResult s = SettleSale(db, r);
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
            Sql::exec(db, QStringLiteral("delete from SaleTemp where Oper_ID=:o"), {{QStringLiteral(":o"), oper}});
        }
    }
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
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
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
        std::vector<Phase> phases;
        for (int r = 0; r < rounds; ++r)
            for (bool sums : {r % 2 == 0, r % 2 != 0})
                phases.push_back(Phase{sums});
        // A first phase of each, not counted, reads what the sales touch into memory and plans
        // the statements, as a store's server has them after its first sales of the day.
        phases.insert(phases.begin(), {Phase{true, 0, 0, 0, 0, {}, true}, Phase{false, 0, 0, 0, 0, {}, true}});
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
            std::printf("   %s sums %-3s  %6d sales in %5.1f s: %7.1f sales/s, settlement median %6.1f ms, p90 %6.1f ms, p99 %6.1f ms"
                        " (%d refused, %d failed)\n",
                        p.warmUp ? "(warm-up)" : "         ", p.sums ? "on" : "off", p.sales, p.seconds, p.sales / p.seconds, p.ms.median, p.ms.p90, p99, p.refused, p.failed);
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
        double on = 0, off = 0, onSeconds = 0, offSeconds = 0;
        int failed = 0;
        for (const Phase& p : phases) {
            failed += p.failed;
            if (p.warmUp)
                continue;
            (p.sums ? on : off) += p.sales;
            (p.sums ? onSeconds : offSeconds) += p.seconds;
        }
        const double onRate = on / onSeconds;
        const double offRate = off / offSeconds;
        std::printf("%-60s %7.1f sales/s with the sums, %7.1f without: ratio %.3f (the sums cost %.1f%%, target at most 10%%) %s\n",
                    qPrintable(QStringLiteral("%1 tills, sales a second").arg(tills)), onRate, offRate, onRate / offRate,
                    100.0 * (1 - onRate / offRate), onRate / offRate >= 0.9 ? "ok" : "SLOW");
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
             && run(db, QStringLiteral("drop table TillAmounts")) && run(db, QStringLiteral("drop table TillAccounts"));
        BenchGen::vacuumOnServer(db, {"SaleDetail", "PartSaleDetail", "CustomerDetail", "SaleTemp", "StorageInfo", "PartStorageInfo", "Customer",
                                      "SaleSumDrug", "SaleSumPerson", "CustomerSum"});
        return ok;
    });
}
