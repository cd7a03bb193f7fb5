// Compounds, opened packs and their query on the benchmark database (200,000 storage rows,
// 1,000 compounds, 5,000 split settings, 20,000 opened-pack rows, 200,000 opened-pack sale
// lines a year, 500,000 customer movements): allocating a 12-component compound, the compound
// search and the opened-pack list per keystroke, a pack opening, a herbal line, a compound
// save, a 20-line settlement with 5 compounds, the opened-pack sales query of a month and a
// year with totals, its print of 1,000 rows, and the member upgrade.
#include "BenchGen.h"
#include "masterdata/MixtureData.h"
#include "sales/HerbalAllocator.h"
#include "sales/MemberUpgradeData.h"
#include "sales/PartOpenData.h"
#include "sales/PartSaleQry.h"
#include "sales/SettleData.h"

#include "app/Common.h"
#include "app/Report.h"
#include "app/Schema.h"
#include "app/ui/StreamModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The bench cashier; every temporary line and settlement below is made under this operator.
const QString Oper = QStringLiteral("H001");

// First column of the first row, or an invalid QVariant on failure or no row, read by callers as 0
// or empty.
QVariant scalar(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

bool run(const QSqlDatabase& db, const QString& sql)
{
    return BenchGen::runSql(db, sql, "bench");
}

// The bench cashier works at every place of operator 01.
bool prepareCashier(const QSqlDatabase& db)
{
    // Gives the cashier the same places as operator 01 and empties its temporary sale. The herbal
    // rows are deleted before their SaleTemp lines because their subquery finds them through those
    // lines; in the other order they could no longer be found. It also serves as clean-up after
    // each herbal line run and at the end.
    return run(db, QStringLiteral("delete from OperCabinet where Oper_ID='H001'"))
           && run(db, QStringLiteral("insert into OperCabinet (Oper_ID,Cabinet_Name) select 'H001',Cabinet_Name from OperCabinet where Oper_ID='01'"))
           && run(db, QStringLiteral("delete from SaleTempHerbal where Line_Index in (select AutoIndex from SaleTemp where Oper_ID='H001')"))
           && run(db, QStringLiteral("delete from SaleTemp where Oper_ID='H001'"));
}

// The median of n runs of fn, each giving the milliseconds of the part it times itself
// (its clean-up is not counted); -1 when a run failed (fn gives a negative time).
double medianTimed(int n, const std::function<double()>& fn)
{
    // Any failed run returns -1 at once, and the runs still left are not made.
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        const double one = fn();
        if (one < 0)
            return -1;
        ms.push_back(one);
    }
    std::sort(ms.begin(), ms.end());
    // The middle value of the sorted times; for 11 runs that is index 5.
    return ms[ms.size() / 2];
}

// Nanoseconds to milliseconds, keeping the fraction.
double elapsedMs(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The first page of a statement with its order as the screens' lists read it: the streamed
// list opens the statement (on PostgreSQL a cursor) and reads one page, never the whole result.
bool firstPage(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, int* rows)
{
    // One model is kept for every call and never deleted; clearing it first drops the previous
    // statement's rows before the new one opens.
    static StreamModel* list = new StreamModel; // one list, as on the screen: each run replaces the last
    list->clear();
    if (!list->setStatement(db, sql, binds)) {
        std::fprintf(stderr, "list: %s\n", qPrintable(list->lastError()));
        *rows = -1;
        return false;
    }
    *rows = list->rowCount();
    for (int r = 0; r < *rows; ++r)
        list->rawData(r, 0);
    return true;
}

double firstRowsMs(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, int* rows)
{
    // firstPage's result is not used here; a failure shows through *rows being -1.
    return BenchGen::medianMs(11, [&](int) { firstPage(db, sql, binds, rows); });
}

void benchCompounds(const QSqlDatabase& db)
{
    SaleStockSearch places;
    places.operId = Oper;
    // The 12-component compounds whose stock covers a dose (most components have some).
    QList<int> compounds;
    {
        QSqlQuery c(db);
        // Only compounds with exactly 12 Mixture rows are candidates.
        c.exec(QStringLiteral("select Herbal_ID from Mixture group by Herbal_ID having count(*)=12 order by Herbal_ID"));
        while (c.next()) {
            const auto stock = LoadHerbalStock(db, c.value(0).toInt(), places);
            // A compound is kept only when its stock at the cashier's places allocates one dose.
            if (stock && HerbalAllocator::allocate(*stock, 1).ok())
                compounds << c.value(0).toInt();
        }
    }
    // 0 when none can be sold; ok is then false, and every figure that uses the compound prints
    // -1.
    const int compound = compounds.isEmpty() ? 0 : compounds.first();
    std::printf("  %lld compounds of 12 components can be sold\n", static_cast<long long>(compounds.size()));
    bool ok = compound > 0;
    double ms = BenchGen::medianMs(11, [&](int) {
        const auto stock = LoadHerbalStock(db, compound, places);
        ok = ok && stock && HerbalAllocator::allocate(*stock, 1).ok();
    });
    BenchGen::printFigure(QStringLiteral("allocating a 12-component compound"), ok ? ms : -1, 20);

    // The first letter of the first herbal drug's code, as typed for the search keystroke.
    const QString code = scalar(db, QStringLiteral("select PY_Code from DrugInfo where IsHerbal=1 order by Drug_ID") + Dialect::of(db).limit(1))
                             .toString()
                             .left(1);
    const DrugDictQuery q = CompoundListQuery(Dialect::of(db), code, QString());
    int rows = 0;
    ms = firstRowsMs(db, q.sql + QStringLiteral(" order by ") + q.defaultOrder, q.binds, &rows);
    BenchGen::printFigure(QStringLiteral("compound search keystroke, code %1").arg(code), rows < 0 ? -1 : ms, 20);

    // A herbal line of that compound, removed again after each run.
    NewHerbalLine line;
    line.compoundId = compound;
    line.doses = 1;
    line.outPrice = 10;
    line.operId = Oper;
    line.salerId = Oper;
    // Only the add is timed. prepareCashier then removes the line outside the timing, and its
    // failure also fails the run.
    ms = medianTimed(11, [&]() -> double {
        QElapsedTimer t;
        t.start();
        const bool added = compound > 0 && AddHerbalLineToTemp(db, line).status == AddLineResult::Added;
        const double one = elapsedMs(t);
        return added && prepareCashier(db) ? one : -1;
    });
    BenchGen::printFigure(QStringLiteral("herbal line of 12 components"), ms, 100);

    // A new compound of 12 components, deleted again.
    const auto parts = CompoundComponents(db, compound);
    CompoundFields f;
    f.DrugName = QStringLiteral("测试合剂");
    f.PY_Code = QStringLiteral("CSHJ");
    // The save alone is timed; the new compound is deleted by the id CompoundAdd returns, and a
    // failed delete fails the run.
    ms = medianTimed(11, [&]() -> double {
        QVariant id;
        QElapsedTimer t;
        t.start();
        const bool added = parts && CompoundAdd(db, f, *parts, &id) == DataResult::Ok;
        const double one = elapsedMs(t);
        return added && CompoundDelete(db, id) == DataResult::Ok ? one : -1;
    });
    BenchGen::printFigure(QStringLiteral("compound save, 12 components"), ms, 100);

    // 15 ordinary lines and 5 compounds of one sale settled; the stock taken is put back.
    compounds = compounds.mid(0, 5);
    QList<int> rowsToSell;
    {
        QSqlQuery c(db);
        // Up to 15 active rows with stock above 10 whose receipt has the conclusion the statement
        // names, so each can give one unit.
        c.exec(QStringLiteral("select G.AutoIndex from StorageInfo G join StockInfo S on S.Stock_Index=G.Stock_Index "
                              "where G.StockAmount > 10 and G.IsActive=1 and S.Conclusion='合格' order by G.AutoIndex")
               + Dialect::of(db).limit(15));
        while (c.next())
            rowsToSell << c.value(0).toInt();
    }
    ok = compounds.size() == 5 && rowsToSell.size() == 15;
    double total = 0;
    int settled = 0;
    // Seven settlements, stopping at the first failure.
    for (int runNo = 0; runNo < 7 && ok; ++runNo) {
        // Each row goes in as one ordinary line of one unit, using the current local time in the
        // engine's own syntax. The short-circuit skips later inserts once one fails.
        for (int g : rowsToSell)
            ok = ok && run(db, QStringLiteral("insert into SaleTemp (Storage_Index,Drug_ID,SaleAmount,SaleOnce,InPrice,OutPrice,outprice1,SaleTime,"
                                              "Oper_ID,Sale_ID,IsPart) select G.AutoIndex, S.Drug_ID, 1, 1, S.StockPrice, G.OutPrice, G.OutPrice, "
                                              "%1, 'H001', 'H001', 0 from StorageInfo G join StockInfo S on S.Stock_Index=G.Stock_Index "
                                              "where G.AutoIndex=%2")
                                   .arg(Dialect::of(db).isPostgres() ? QStringLiteral("LOCALTIMESTAMP(0)") : QStringLiteral("datetime('now','localtime')"))
                                   .arg(g));
        // The same herbal line is reused with each compound in turn, giving 5 compound lines
        // beside the 15 ordinary ones.
        for (int c : compounds) {
            line.compoundId = c;
            ok = ok && AddHerbalLineToTemp(db, line).status == AddLineResult::Added;
        }
        // The stock of every row the sale takes, to be put back afterwards.
        std::vector<std::pair<int, double>> before;
        {
            QSqlQuery c(db);
            // The stock of every row the sale will take, both the ordinary lines and the
            // compounds' component rows, is recorded before settling.
            c.exec(QStringLiteral("select AutoIndex, StockAmount from StorageInfo where AutoIndex in (select Storage_Index from SaleTemp "
                                  "where Oper_ID='H001') or AutoIndex in (select H.Storage_Index from SaleTempHerbal H join SaleTemp T "
                                  "on T.AutoIndex=H.Line_Index where T.Oper_ID='H001')"));
            while (c.next())
                before.emplace_back(c.value(0).toInt(), c.value(1).toDouble());
        }
        SettleRequest r;
        r.operId = Oper;
        r.cash = 1000000;
        // About 400 days back, one second earlier for each run, so no two runs settle at the same
        // time.
        r.now = QDateTime::currentDateTime().addSecs(-86400 * 400 - runNo);
        QElapsedTimer t;
        t.start();
        const SettleResult res = SettleSale(db, r);
        const double one = elapsedMs(t);
        // A failed settlement ends the loop; its status and error are printed.
        if (res.status != SettleStatus::Settled) {
            std::fprintf(stderr, "settlement: status %d %s\n", int(res.status), qPrintable(res.error));
            ok = false;
            break;
        }
        // Runs 1 to 6 are counted, so the mean is their total divided by 6.
        if (runNo > 0) { // the first run warms the caches
            total += one;
            ++settled;
        }
        // The recorded amounts are written back, undoing what the settlement took.
        for (const auto& [row, amount] : before)
            ok = ok && Sql::exec(db, QStringLiteral("update StorageInfo set StockAmount=:a where AutoIndex=:r"),
                                 {{QStringLiteral(":a"), amount}, {QStringLiteral(":r"), row}});
        // The ticket's sale lines and herbal draw rows are removed, so each run leaves no sale
        // behind.
        ok = ok && Sql::exec(db, QStringLiteral("delete from SaleDetail where TicketNo=:t"), {{QStringLiteral(":t"), res.ticket}})
             && Sql::exec(db, QStringLiteral("delete from HerbalDrawInfo where TicketNo=:t"), {{QStringLiteral(":t"), res.ticket}});
    }
    // With no counted settlement, or any failure, the figure is -1.
    BenchGen::printFigure(QStringLiteral("settling 20 lines with 5 compounds (mean)"), ok && settled ? total / settled : -1, 60);
}

void benchOpenedPacks(const QSqlDatabase& db)
{
    PartStockSearch s;
    s.operId = Oper;
    s.byCode = true;
    // The first letter of the code of the first drug with a split setting, ordered by Part_ID.
    s.text = scalar(db, QStringLiteral("select D.PY_Code from DrugPart P join DrugInfo D on D.Drug_ID=P.Drug_ID order by P.Part_ID")
                            + Dialect::of(db).limit(1))
                 .toString()
                 .left(1);
    int rows = 0;
    double ms = firstRowsMs(db, PartStockSql(Dialect::of(db), s) + QStringLiteral(" order by ") + PartStockOrder(), PartStockBinds(s), &rows);
    BenchGen::printFigure(QStringLiteral("opened-pack list keystroke, code %1").arg(s.text), rows < 0 ? -1 : ms, 20);

    // Opening one pack of a split drug's storage row; the pack is put back after each run.
    const auto row = Sql::firstRow(db, QStringLiteral("select G.AutoIndex, G.Stock_Index, S.Drug_ID, P.PartAmount from StorageInfo G "
                                                      "join StockInfo S on S.Stock_Index=G.Stock_Index join DrugPart P on P.Drug_ID=S.Drug_ID "
                                                      "where G.StockAmount > 5 order by G.AutoIndex")
                                           + Dialect::of(db).limit(1));
    // Without such a row, ok is false and every opening run gives -1.
    bool ok = row.has_value() && !row->isEmpty();
    PackOpening o;
    if (ok) {
        o.row.AutoIndex = row->value(0).toInt();
        o.row.Stock_Index = row->value(1).toString();
        o.row.Drug_ID = row->value(2).toInt();
        o.packs = 1;
        o.partAmount = row->value(3).toDouble();
        o.partInPrice = 0.1;
        o.partOutPrice = 0.2;
    }
    // Only OpenPacks is timed. Its new PartStorageInfo row is deleted and one pack is given back
    // to the storage row, so every run starts from the same stock.
    ms = medianTimed(11, [&]() -> double {
        int newRow = 0;
        QElapsedTimer t;
        t.start();
        const bool opened = ok && OpenPacks(db, o, &newRow) == OpenPacksResult::Opened;
        const double one = elapsedMs(t);
        return opened && run(db, QStringLiteral("delete from PartStorageInfo where AutoIndex=%1").arg(newRow))
                       && run(db, QStringLiteral("update StorageInfo set StockAmount=StockAmount+1 where AutoIndex=%1").arg(o.row.AutoIndex))
                   ? one
                   : -1;
    });
    BenchGen::printFigure(QStringLiteral("pack opening"), ms, 30);
}

void benchQuery(const QSqlDatabase& db, const QString& label, int days, double target)
{
    Sql::Binds binds;
    // The condition fills binds with the period's start and end under :stime and :etime; the same
    // text and binds serve both statements below.
    const QString range = QStringLiteral(" and ")
                          + Sql::Period::days(QDate::currentDate().addDays(-days), QDate::currentDate())
                                .condition(QStringLiteral("S.SaleTime"), QStringLiteral(":stime"), QStringLiteral(":etime"), binds);
    int rows = 0;
    bool ok = true;
    // Each run reads the first page of the list and then the totals.
    const double ms = BenchGen::medianMs(5, [&](int) {
        ok = ok && firstPage(db, PartSaleQuery::ListSql() + range + QStringLiteral(" order by SaleTime,AutoIndex"), binds, &rows);
        // The totals statement is wrapped as a subquery, so its sums and count cover the same
        // period as the list.
        const auto totals = Sql::firstRow(db, QStringLiteral("select sum(PackSum),sum(SaleSum),sum(SaleProfit),count(*) from (")
                                                  + PartSaleQuery::TotalsSql() + range + QStringLiteral(") QT"),
                                          binds);
        ok = ok && totals.has_value();
    });
    BenchGen::printFigure(QStringLiteral("opened-pack sales query, first rows, totals and count, %1").arg(label), ok ? ms : -1, target);
}

void benchPrint(const QSqlDatabase& db)
{
    Sql::Binds period;
    // The period is built without a leading "and"; its binds are then copied into the QVariantMap
    // that DataSet::fromSql takes.
    const QString range = Sql::Period::days(QDate::currentDate().addDays(-30), QDate::currentDate())
                              .condition(QStringLiteral("S.SaleTime"), QStringLiteral(":stime"), QStringLiteral(":etime"), period);
    QVariantMap binds;
    for (const auto& [name, value] : period)
        binds.insert(name, value);
    QTemporaryDir dir;
    bool ok = true;
    const double ms = BenchGen::medianMs(3, [&](int) {
        // A limit of 1000 rows; a month with fewer lines fails the figure through the row-count
        // check.
        auto data = Rpt::DataSet::fromSql(db, PartSaleQuery::ListSql() + QStringLiteral(" and ") + range
                                                  + QStringLiteral(" order by SaleTime,AutoIndex")
                                                  + Dialect::of(db).limit(1000),
                                          binds);
        ok = ok && data && data->rowCount() == 1000;
        // Without data there is nothing to print, and ok is already false.
        if (!data)
            return;
        // The query screen's report definition is used, so the PDF is laid out as that screen
        // prints it.
        TFrm_PartSaleQry* f = frm_PartSaleQry();
        ok = ok && Rpt::Report(f->reportDef(), std::move(*data)).exportPdf(dir.filePath(QStringLiteral("parts.pdf")));
    });
    BenchGen::printFigure(QStringLiteral("print of 1,000 opened-pack sale lines"), ok ? ms : -1, 3000);
}

void benchMemberUpgrade(const QSqlDatabase& db)
{
    // The ranges are checked once, outside the timing; the upgrade runs only when the check is Ok.
    const MemberRangeCheck c = CheckMemberRanges({QStringLiteral("0"), QStringLiteral("500"), QStringLiteral("500"), QStringLiteral("2000"),
                                                  QStringLiteral("2000"), QStringLiteral("5000"), QStringLiteral("5000")});
    bool ok = c.outcome == MemberRangeCheck::Outcome::Ok;
    // Five upgrades with the same ranges on the same members.
    const double ms = BenchGen::medianMs(5, [&](int) { ok = ok && UpgradeMembers(db, c.ranges); });
    BenchGen::printFigure(QStringLiteral("member upgrade, %1 members").arg(scalar(db, QStringLiteral("select count(*) from Customer where type=1")).toInt()),
                          ok ? ms : -1, 1000);
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets QApplication start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the print lays out text
    BenchSizes sizes;
    // The screens' statements run on the program's connection, the set-up on the generator's.
    return BenchGen::forEachEngine(sizes, {BenchGen::Via::Both}, [&](const BenchGen::EngineRun& turn) {
        QSqlDatabase db = turn.db();
        std::printf("== Compounds and opened packs on %s: %lld storage rows, %lld compounds, %lld split settings, %lld opened-pack rows, "
                    "%lld opened-pack sale lines, %lld customer movements\n",
                    qPrintable(turn.name), scalar(db, QStringLiteral("select count(*) from StorageInfo")).toLongLong(),
                    scalar(db, QStringLiteral("select count(distinct Herbal_ID) from Mixture")).toLongLong(),
                    scalar(db, QStringLiteral("select count(*) from DrugPart")).toLongLong(),
                    scalar(db, QStringLiteral("select count(*) from PartStorageInfo")).toLongLong(),
                    scalar(db, QStringLiteral("select count(*) from PartSaleDetail")).toLongLong(),
                    scalar(db, QStringLiteral("select count(*) from CustomerDetail")).toLongLong());
        // An engine whose cashier cannot be prepared is reported as failed, and none of its
        // figures run.
        if (!prepareCashier(db))
            return false;
        benchCompounds(db);
        benchOpenedPacks(db);
        benchQuery(db, QStringLiteral("a month"), 30, 200);
        benchQuery(db, QStringLiteral("a year"), 366, 1000);
        benchPrint(db);
        benchMemberUpgrade(db);
        // Removes the cashier's leftover temporary lines; its result is not checked.
        prepareCashier(db);
        return true;
    });
}
