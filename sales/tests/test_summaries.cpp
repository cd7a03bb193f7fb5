// The engine's sums of the sale lines and customer movements give every figure of the sales
// statistics, the customer page, the trend chart and the warehouse change table's sales as the
// lines alone give them, to the cent, on both engines: random sales, returns, opened-pack sales
// (of parts whose setting has no amount, and of a part without one) and customer movements
// over fourteen months, sales settled as the tills settle them (herbal compounds among them),
// some changed or deleted afterwards (a repriced batch, split settings changed, given an
// amount, left without one and removed, lines removed one by one and a month in bulk), over
// whole-day and part-day periods; the sums kept line by line are those built anew. A list's
// statement kept and run again after later writes (lines beside its period, a fold moving the
// mark past them) still reads its period only: by drug, by person, the customer page and the
// change table.
#include "DataModule.h"
#include "Summaries.h"
#include "TestSupport.h"

#include "sales/SaleStaData.h"
#include "sales/SettleData.h"
#include "stock/PackData.h"

#include <QRandomGenerator>
#include <QSqlRecord>
#include <QTest>

#include <functional>
#include <map>

using namespace TestSupport;

namespace {

const QDate FirstDay(2025, 11, 20);
const int Days = 417; // to 2027-01-10
const QStringList Places{QStringLiteral("柜台1"), QStringLiteral("柜台2")};
const QStringList People{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")};

// A moment of a random day: most at midnight (as the till stores a sale's day), some at a time.
QString moment(QRandomGenerator& rng)
{
    QDateTime t(FirstDay.addDays(rng.bounded(Days)), QTime(0, 0));
    if (rng.bounded(3) == 0)
        t = t.addSecs(rng.bounded(86400));
    return DbValue::dateTimeText(t);
}

double cents(QRandomGenerator& rng, int from, int to)
{
    return rng.bounded(from, to) / 100.0;
}

// Four sales settled as the tills settle them, on four days from the first given: whole packs,
// opened packs, a herbal compound, to a named customer at a discount too.
bool settleSales(const QString& dayPattern, int firstDay)
{
    bool ok = true;
    const int whole = addStorage(QStringLiteral("S0"), Places[0], 100, retail(12.5));
    const int opened = whole ? addPartStorage(QStringLiteral("S0"), Places[0], 100, 0.9, 1.5) : 0;
    for (int sale = 0; sale < 4 && opened; ++sale) {
        OpenLineSeed l;
        l.operId = QStringLiteral("03");
        l.salerId = People[sale % 3];
        l.saleTime = dayPattern.arg(firstDay + sale);
        l.place = Places[0];
        l.storageIndex = whole;
        l.drugId = 1;
        l.amount = 2;
        l.price = 12.5;
        l.price1 = 13.8;
        ok = ok && addOpenLine(l);
        l.storageIndex = opened;
        l.isPart = 1;
        l.amount = 3;
        l.price = 1.5;
        l.price1 = QVariant();
        ok = ok && addOpenLine(l);
        l.storageIndex = 8;
        l.drugId = 8;
        l.isPart = 0;
        l.amount = 1;
        l.price = 20;
        ok = ok && addOpenLine(l)
             && exec(QStringLiteral("insert into SaleTempHerbal (Line_Index,Storage_Index,Drug_ID,Amount,InPrice,OutPrice)"
                                    " select max(AutoIndex),%1,1,1,4,6 from SaleTemp").arg(whole));
        SettleRequest r;
        r.kind = sale % 2 ? SettleKind::NamedCustomer : SettleKind::WalkIn;
        r.customerId = sale % 2 ? 2 : 0;
        r.discount = 90;
        r.operId = QStringLiteral("03");
        r.cash = 500;
        r.now = QDateTime(QDate(2026, 6, firstDay + sale), QTime(9, 0));
        ok = ok && SettleSale(DM().db(), r).status == SettleStatus::Settled;
    }
    return ok && opened;
}

bool seed()
{
    QRandomGenerator rng(53);
    bool ok = true;
    for (int i = 0; i < 3; ++i)
        ok = ok && addOperator(People[i], QStringLiteral("店员%1").arg(i));
    for (int d = 1; d <= 8; ++d)
        ok = ok && addDrug(d, QStringLiteral("药%1").arg(d), QStringLiteral("Y%1").arg(d))
             && exec(QStringLiteral("update DrugInfo set DrugType='%1',DrugUnit='盒' where Drug_ID=%2").arg(d % 2 ? "西药" : "中成药").arg(d));
    // Opened packs of drugs 1 to 4 (part 4's setting without an amount); part 5 has no setting.
    // Drug 8 is a herbal compound.
    ok = ok && addDrugPart(1, 1, QStringLiteral("药1(拆零)"), QStringLiteral("1片"), 10, QStringLiteral("片"))
         && addDrugPart(2, 2, QStringLiteral("药2(拆零)"), QStringLiteral("1片"), 12, QStringLiteral("片"))
         && addDrugPart(3, 3, QStringLiteral("药3(拆零)"), QStringLiteral("1片"), 6, QStringLiteral("片"))
         && exec(QStringLiteral("insert into DrugPart (Part_ID,Drug_ID,PartName,PartSpec,PartAmount,DrugUnit) values (4,4,'药4','1片',NULL,'片')"))
         && exec(QStringLiteral("update DrugInfo set IsHerbal=1 where Drug_ID=8"));
    for (int c = 1; c <= 4; ++c)
        ok = ok && addCustomer(c, QStringLiteral("客户%1").arg(c), QStringLiteral("K%1").arg(c), 0, 0);
    const auto person = [&]() -> QVariant {
        return rng.bounded(15) == 0 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(People[rng.bounded(3)]);
    };
    for (int i = 0; i < 600 && ok; ++i) {
        const bool part = i % 5 == 0;
        const double out = cents(rng, 100, 5000);
        const double list = rng.bounded(3) == 0 ? out + cents(rng, 1, 300) : out;
        // A return now and then; drug 9 is not in the dictionary (a line kept from a removed drug).
        const double qty = rng.bounded(12) == 0 ? -1 : rng.bounded(1, 6);
        const int item = part ? rng.bounded(1, 6) : (i == 7 ? 9 : rng.bounded(1, 9));
        const QString table = part ? QStringLiteral("PartSaleDetail") : QStringLiteral("SaleDetail");
        ok = Sql::exec(DM().db(),
                       QStringLiteral("insert into %1 (TicketNo,SaleTime,%2,ProductNo,SaleAmount,SaleOnce,InPrice,OutPrice,OutPrice1,Customer_ID,"
                                      "Oper_ID,Sale_ID%3) values (:t,:st,:d,:pn,:q,:o,:i,:p,:l,:c,:op,:s%4)")
                           .arg(table, part ? QStringLiteral("Part_ID") : QStringLiteral("Drug_ID"),
                                part ? QString() : QStringLiteral(",Cabinet"), part ? QString() : QStringLiteral(",:cab")),
                       {{":t", QStringLiteral("T%1").arg(i)}, {":st", moment(rng)}, {":d", item}, {":pn", QStringLiteral("B%1").arg(i % 4)},
                        {":q", qty}, {":o", rng.bounded(1, 4)}, {":i", cents(rng, 50, 3000)}, {":p", out}, {":l", list},
                        {":c", rng.bounded(4) == 0 ? QVariant(rng.bounded(1, 5)) : QVariant(QMetaType(QMetaType::Int))},
                        {":op", person()}, {":s", person()}, {":cab", Places[rng.bounded(2)]}});
    }
    for (int i = 0; i < 150 && ok; ++i)
        ok = Sql::exec(DM().db(),
                       QStringLiteral("insert into CustomerDetail (SaleDate,Customer_ID,AmountTotal,Discount,Cash,ActionMemo,Oper_ID)"
                                      " values (:d,:c,:t,:p,:k,'零售',:o)"),
                       {{":d", moment(rng)}, {":c", rng.bounded(1, 5)}, {":t", cents(rng, 100, 90000)}, {":p", rng.bounded(2) ? 100 : 90},
                        {":k", cents(rng, 0, 90000)}, {":o", People[rng.bounded(3)]}});
    // Batches received at both places, some of them still in stock there (the change table
    // lists a drug in stock at the place even without sales).
    for (int i = 0; i < 12 && ok; ++i)
        ok = Sql::exec(DM().db(),
                       QStringLiteral("insert into StockInfo (Stock_Index,Drug_ID,StockDate,StockAmount,StockPrice,ProductNo,Cabinet,Conclusion)"
                                      " values (:i,:d,:t,:a,:p,:pn,:c,'合格')"),
                       {{":i", QStringLiteral("S%1").arg(i)}, {":d", i % 8 + 1}, {":t", moment(rng)}, {":a", 20}, {":p", cents(rng, 50, 3000)},
                        {":pn", QStringLiteral("B%1").arg(i % 4)}, {":c", Places[i % 2]}})
             && Sql::exec(DM().db(),
                          QStringLiteral("insert into StorageInfo (Stock_Index,Drug_ID,Cabinet,StockAmount,IsActive) values (:i,:d,:c,:a,1)"),
                          {{":i", QStringLiteral("S%1").arg(i)}, {":d", i % 8 + 1}, {":c", Places[i % 2]}, {":a", i % 3 * 5}});
    // Sales settled as the tills settle them.
    ok = ok && settleSales(QStringLiteral("2026-06-%1 00:00:00"), 10);
    if (!ok)
        return false;
    // Afterwards: a batch repriced, lines removed, split settings changed (an amount set where
    // there was none, and taken away), one removed and set up again, and a month removed in
    // bulk (as the clean-up does).
    Summaries::BulkChange bulk(DM().db());
    Transaction tx(DM().db());
    return exec(QStringLiteral("update SaleDetail set InPrice=InPrice+0.37 where ProductNo='B1'"))
           && exec(QStringLiteral("delete from SaleDetail where AutoIndex % 17 = 3"))
           && exec(QStringLiteral("delete from PartSaleDetail where AutoIndex % 13 = 5"))
           && exec(QStringLiteral("delete from CustomerDetail where Cash > 85000"))
           && exec(QStringLiteral("update DrugPart set PartAmount=20 where Part_ID=2"))
           && exec(QStringLiteral("update DrugPart set PartAmount=5 where Part_ID=4"))
           && exec(QStringLiteral("update DrugPart set PartAmount=NULL where Part_ID=1"))
           && exec(QStringLiteral("delete from DrugPart where Part_ID=3"))
           && exec(QStringLiteral("insert into DrugPart (Part_ID,Drug_ID,PartName,PartSpec,PartAmount,DrugUnit) values (3,3,'药3','1片',5,'片')"))
           && tx.begin() && bulk.begin()
           && exec(QStringLiteral("delete from SaleDetail where SaleTime>='2026-05-01' and SaleTime<'2026-06-01'"))
           && bulk.finish(QDate(2026, 5, 1), QDate(2026, 5, 31)) && tx.commit();
}

// The mark in the middle of the data, then every kind of write on both sides of it: lines
// written before and after it, deleted, moved across it, split settings changed, sales settled,
// customer movements, a month cleaned up in bulk.
bool writeBesideTheMark()
{
    const QSqlDatabase db = DM().db();
    if (!Summaries::Fold(db, QDateTime(QDate(2026, 6, 15), QTime(0, 0))) || !sumsAgreeWithLines(db))
        return false;
    bool ok = true;
    for (const char* day : {"2026-06-14 00:00:00", "2026-06-15 00:00:00", "2026-08-03 09:30:00", "2026-01-07 00:00:00"})
        ok = ok && Sql::exec(db, QStringLiteral("insert into SaleDetail (TicketNo,SaleTime,Drug_ID,SaleAmount,SaleOnce,InPrice,OutPrice,OutPrice1,"
                                               "Oper_ID,Sale_ID,Cabinet) values ('M1',:t,2,3,1,4.5,7.25,8,'01','02',:c)"),
                             {{QStringLiteral(":t"), QLatin1String(day)}, {QStringLiteral(":c"), Places[1]}})
                  && Sql::exec(db, QStringLiteral("insert into PartSaleDetail (TicketNo,SaleTime,Part_ID,SaleAmount,SaleOnce,InPrice,OutPrice,"
                                                  "OutPrice1,Oper_ID,Sale_ID) values ('M1',:t,4,2,1,0.5,1.25,1.25,'03','03')"),
                                {{QStringLiteral(":t"), QLatin1String(day)}})
                  && Sql::exec(db, QStringLiteral("insert into CustomerDetail (SaleDate,Customer_ID,AmountTotal,Discount,Cash,ActionMemo,Oper_ID)"
                                                  " values (:t,3,55.5,90,20,'零售','02')"),
                                {{QStringLiteral(":t"), QLatin1String(day)}});
    return ok && exec(QStringLiteral("delete from SaleDetail where AutoIndex % 19 = 4"))
           && exec(QStringLiteral("delete from CustomerDetail where Cash < 5000"))
           && exec(QStringLiteral("update SaleDetail set SaleTime='2026-09-01 00:00:00' where AutoIndex % 23 = 1 and SaleTime<'2026-06-15'"))
           && exec(QStringLiteral("update SaleDetail set SaleTime='2026-02-02 00:00:00' where AutoIndex % 23 = 2 and SaleTime>='2026-06-15'"))
           && exec(QStringLiteral("update PartSaleDetail set SaleAmount=SaleAmount+1 where AutoIndex % 7 = 3"))
           && exec(QStringLiteral("update CustomerDetail set SaleDate='2026-07-01 00:00:00' where Customer_ID=1"))
           && exec(QStringLiteral("update DrugPart set PartAmount=8 where Part_ID=2"))
           && exec(QStringLiteral("update DrugPart set PartAmount=NULL where Part_ID=3"))
           && settleSales(QStringLiteral("2026-06-%1 00:00:00"), 13) && settleSales(QStringLiteral("2026-06-%1 00:00:00"), 16)
           && [&] {
                  Summaries::BulkChange bulk(db);
                  Transaction tx(db);
                  return tx.begin() && bulk.begin()
                         && exec(QStringLiteral("delete from PartSaleDetail where SaleTime>='2026-06-01' and SaleTime<'2026-07-01'"))
                         && bulk.finish(QDate(2026, 6, 1), QDate(2026, 6, 30)) && tx.commit();
              }()
           && sumsAgreeWithLines(db);
}

// Key of a row -> its figures.
using Figures = std::map<QString, std::vector<double>>;

Figures figuresOf(const std::vector<QSqlRecord>& rows, const QStringList& keys, const QStringList& values)
{
    Figures out;
    for (const QSqlRecord& r : rows) {
        QStringList k;
        for (const QString& c : keys)
            k << r.value(c).toString();
        std::vector<double> v;
        for (const QString& c : values)
            v.push_back(r.value(c).toDouble());
        out[k.join(QLatin1Char('|'))] = v;
    }
    return out;
}

QString differences(const Figures& sums, const Figures& lines)
{
    QStringList out;
    for (const auto& [key, v] : lines) {
        const auto it = sums.find(key);
        if (it == sums.end()) {
            out << QStringLiteral("missing ") + key;
            continue;
        }
        for (size_t i = 0; i < v.size(); ++i)
            if (qAbs(v[i] - it->second[i]) >= 0.005)
                out << QStringLiteral("%1 #%2: %3 against %4").arg(key).arg(i).arg(it->second[i]).arg(v[i]);
    }
    for (const auto& [key, v] : sums)
        if (!lines.count(key))
            out << QStringLiteral("extra ") + key;
    return out.join(QLatin1Char('\n'));
}

Figures totalsFigures(const std::optional<SaleStaTotals>& t)
{
    if (!t)
        return {{QStringLiteral("failed"), {}}};
    return {{QStringLiteral("totals"), {double(t->count), t->amount, t->sale, t->profit.value_or(0), t->discount}}};
}

// One screen figure computed from the sums and from the lines alone.
struct Check {
    const char* what;
    std::function<Figures(const SaleStaFilter&)> figures;
};

const std::vector<Check>& checks()
{
    static const std::vector<Check> all = [] {
        std::vector<Check> c;
        const QStringList sums{QStringLiteral("AmountSum1"), QStringLiteral("SaleSum1"), QStringLiteral("Profit1"),
                               QStringLiteral("DiscountSum"), QStringLiteral("StaRows"), QStringLiteral("StaAmount"),
                               QStringLiteral("StaSale"), QStringLiteral("StaProfit"), QStringLiteral("StaDiscount")};
        for (const auto& [mode, name, keys] :
             {std::tuple{SaleStaMode::ByDrug, "by drug", QStringList{"Drug_ID", "Unit1"}},
              std::tuple{SaleStaMode::BySaler, "by salesperson", QStringList{"Oper_ID"}},
              std::tuple{SaleStaMode::ByCashier, "by cashier", QStringList{"Oper_ID"}}}) {
            c.push_back({name, [mode, keys, sums](const SaleStaFilter& f) {
                             const auto rows = ListSaleStatistics(DM().db(), f, mode);
                             return rows ? figuresOf(*rows, keys, sums) : Figures{{QStringLiteral("failed"), {}}};
                         }});
        }
        // The list's first rows come from their own statement (over many lines a drug, the
        // dictionary walked in name order); its rows must hold the grouped statement's figures,
        // which the lines' side reads. (Its totals come from the day sums per person, which also
        // count lines of drugs gone from the dictionary: the grouped list leaves those out.)
        const QStringList rowSums{QStringLiteral("AmountSum1"), QStringLiteral("SaleSum1"), QStringLiteral("Profit1"),
                                  QStringLiteral("DiscountSum")};
        for (const auto& [name, type] : {std::pair{"by drug, the list's statement", QString()},
                                         std::pair{"by drug of one type, the list's statement", QStringLiteral("西药")}}) {
            c.push_back({name, [rowSums, type](SaleStaFilter f) {
                             f.type = type;
                             const SaleStaQuery q = BuildSaleStatistics(DM().db(), f, SaleStaMode::ByDrug);
                             const bool grouped = f.fromLines && !q.wholeSql.isEmpty();
                             const auto rows = Sql::rows(DM().db(), (grouped ? q.wholeSql : q.sql) + QStringLiteral(" order by ") + q.order,
                                                         grouped ? q.wholeBinds : q.binds);
                             return rows ? figuresOf(*rows, {QStringLiteral("Drug_ID"), QStringLiteral("Unit1")}, rowSums) : Figures{};
                         }});
        }
        c.push_back({"by drug of one type", [sums](SaleStaFilter f) {
                         f.type = QStringLiteral("西药");
                         const auto rows = ListSaleStatistics(DM().db(), f, SaleStaMode::ByDrug);
                         return rows ? figuresOf(*rows, {QStringLiteral("Drug_ID"), QStringLiteral("Unit1")}, sums) : Figures{};
                     }});
        c.push_back({"detail totals", [](const SaleStaFilter& f) { return totalsFigures(ShowDetailTotals(DM().db(), f)); }});
        c.push_back({"detail totals of a cashier and a salesperson", [](SaleStaFilter f) {
                         f.oper = People[1];
                         f.saler = People[0];
                         return totalsFigures(ShowDetailTotals(DM().db(), f));
                     }});
        c.push_back({"detail totals of one type", [](SaleStaFilter f) {
                         f.type = QStringLiteral("中成药");
                         return totalsFigures(ShowDetailTotals(DM().db(), f));
                     }});
        c.push_back({"customer accounts", [](const SaleStaFilter& f) {
                         const SaleStaQuery q = ListCustomerAccounts(DM().db(), f, true);
                         const auto rows = Sql::rows(DM().db(), q.sql, q.binds);
                         const auto t = ShowCustomerPeriodTotals(DM().db(), f);
                         if (!rows || !t)
                             return Figures{{QStringLiteral("failed"), {}}};
                         Figures out = figuresOf(*rows, {QStringLiteral("Customer_ID")},
                                                 {QStringLiteral("Total"), QStringLiteral("RealA"), QStringLiteral("Ca"), QStringLiteral("Ac"),
                                                  QStringLiteral("Pa")});
                         out[QStringLiteral("period")] = {t->receivable, t->payable};
                         return out;
                     }});
        c.push_back({"customer accounts of one operator", [](SaleStaFilter f) {
                         f.oper = People[2];
                         const auto t = ShowCustomerPeriodTotals(DM().db(), f);
                         return t ? Figures{{QStringLiteral("period"), {t->receivable, t->payable}}} : Figures{};
                     }});
        c.push_back({"trend", [](const SaleStaFilter& f) {
                         const auto points = ShowSalesTrend(DM().db(), f);
                         Figures out;
                         if (points)
                             for (const SalesTrendPoint& p : *points)
                                 out[p.day.toString(Qt::ISODate)] = {p.amount, p.profit};
                         return out;
                     }});
        return c;
    }();
    return all;
}

// The change table's rows of a place: as InOutInfo holds them (from the sums or the lines alone),
// or as the screen's walk of the dictionary gives them.
enum class ChangeSource { Sums, Lines, Walk };
Figures changeTable(const QString& place, const QDate& from, const QDate& to, ChangeSource source)
{
    std::optional<std::vector<QSqlRecord>> rows;
    if (source == ChangeSource::Walk) {
        const ChangeTableQuery q = ChangeTableStatement(DM().db(), place, from, to);
        if (!q.walks)
            return {{QStringLiteral("failed"), {}}};
        rows = Sql::rows(DM().db(), q.sql, q.binds);
    } else {
        if (!BuildWarehouseChangeTable(DM().db(), place, from, to, nullptr, source == ChangeSource::Lines))
            return {{QStringLiteral("failed"), {}}};
        rows = Sql::rows(DM().db(), ChangeTableSql());
    }
    return rows ? figuresOf(*rows, {QStringLiteral("Drug_ID")},
                            {QStringLiteral("SAmount"), QStringLiteral("SSumprice"), QStringLiteral("SalAmount"), QStringLiteral("SalSumprice"),
                             QStringLiteral("BAmount"), QStringLiteral("BSumprice")})
                : Figures{};
}

// A list's statement as the list keeps it, with the columns compared.
struct Kept {
    QString what;
    QString sql;
    Sql::Binds binds;
    QStringList keys;
    QStringList values;
    std::function<Figures()> expected; // the period's figures from the lines alone, now
};

const QStringList StaValues{QStringLiteral("AmountSum1"), QStringLiteral("SaleSum1"), QStringLiteral("Profit1"), QStringLiteral("DiscountSum")};
const QStringList ChangeValues{QStringLiteral("SAmount"), QStringLiteral("SSumprice"), QStringLiteral("SalAmount"),
                               QStringLiteral("SalSumprice"), QStringLiteral("BAmount"), QStringLiteral("BSumprice")};

// The statements the lists of a period keep: by drug (its first rows and its whole statement), by
// person (both modes read the same pieces), the customer page, and for whole days the change
// table of the place the later lines go to.
std::vector<Kept> keptStatements(const SaleStaFilter& f)
{
    std::vector<Kept> out;
    SaleStaFilter lines = f;
    lines.fromLines = true;
    for (const auto& [mode, name, key] : {std::tuple{SaleStaMode::ByDrug, "by drug", QStringList{"Drug_ID", "Unit1"}},
                                          std::tuple{SaleStaMode::BySaler, "by salesperson", QStringList{"Oper_ID"}}}) {
        const SaleStaQuery q = BuildSaleStatistics(DM().db(), f, mode);
        const auto expected = [lines, mode, key] {
            const auto rows = ListSaleStatistics(DM().db(), lines, mode);
            return rows ? figuresOf(*rows, key, StaValues) : Figures{{QStringLiteral("failed"), {}}};
        };
        out.push_back({QLatin1String(name), q.sql, q.binds, key, StaValues, expected});
        if (!q.wholeSql.isEmpty())
            out.push_back({QLatin1String(name) + QStringLiteral(" (whole)"), q.wholeSql, q.wholeBinds, key, StaValues, expected});
    }
    const QStringList customerValues{QStringLiteral("Total"), QStringLiteral("RealA"), QStringLiteral("Ca"), QStringLiteral("Ac"), QStringLiteral("Pa")};
    const SaleStaQuery c = ListCustomerAccounts(DM().db(), f, true);
    out.push_back({QStringLiteral("customers"), c.sql, c.binds, {QStringLiteral("Customer_ID")}, customerValues, [lines, customerValues] {
                       const SaleStaQuery q = ListCustomerAccounts(DM().db(), lines, true);
                       const auto rows = Sql::rows(DM().db(), q.sql, q.binds);
                       return rows ? figuresOf(*rows, {QStringLiteral("Customer_ID")}, customerValues) : Figures{{QStringLiteral("failed"), {}}};
                   }});
    if (f.startAt.time() == QTime(0, 0) && f.endBefore.time() == QTime(0, 0))
        for (const QString& place : {Places[0]}) {
            const ChangeTableQuery q = ChangeTableStatement(DM().db(), place, f.from, f.to);
            const auto expected = [place, f] { return changeTable(place, f.from, f.to, ChangeSource::Lines); };
            out.push_back({QStringLiteral("change table of ") + place, q.sql, q.binds, {QStringLiteral("Drug_ID")}, ChangeValues, expected});
            out.push_back({QStringLiteral("change table of %1 (whole)").arg(place), q.wholeSql, q.wholeBinds, {QStringLiteral("Drug_ID")},
                           ChangeValues, expected});
        }
    return out;
}

// Every kept statement run again gives what the lines give now; the differences otherwise.
QString keptDifferences(const std::vector<Kept>& kept)
{
    QStringList out;
    for (const Kept& k : kept) {
        const auto rows = Sql::rows(DM().db(), k.sql, k.binds);
        const QString diff = rows ? differences(figuresOf(*rows, k.keys, k.values), k.expected()) : QStringLiteral("failed");
        if (!diff.isEmpty())
            out << k.what + QStringLiteral(":\n") + diff;
    }
    return out.join(QLatin1Char('\n'));
}

// Lines and a customer movement written at a moment, as a till or a restore would.
bool writeAt(const QDateTime& t, int drug)
{
    const Sql::Binds b{{QStringLiteral(":t"), DbValue::dateTimeText(t)}, {QStringLiteral(":d"), drug}, {QStringLiteral(":c"), Places[0]}};
    return Sql::exec(DM().db(), QStringLiteral("insert into SaleDetail (TicketNo,SaleTime,Drug_ID,SaleAmount,SaleOnce,InPrice,OutPrice,OutPrice1,"
                                               "Oper_ID,Sale_ID,Cabinet) values ('K1',:t,:d,2,1,3,5.5,6,'01','02',:c)"),
                     b)
           && Sql::exec(DM().db(), QStringLiteral("insert into PartSaleDetail (TicketNo,SaleTime,Part_ID,SaleAmount,SaleOnce,InPrice,OutPrice,"
                                                  "OutPrice1,Oper_ID,Sale_ID) values ('K1',:t,2,3,1,0.5,1.25,1.25,'03','03')"),
                        b)
           && Sql::exec(DM().db(), QStringLiteral("insert into CustomerDetail (SaleDate,Customer_ID,AmountTotal,Discount,Cash,ActionMemo,Oper_ID)"
                                                  " values (:t,2,30.5,90,10,'零售','02')"),
                        b);
}

// A period's statements kept, then writes beside the period: lines just after its end and just
// before its start, and the mark moved past them (into the sums of the months read whole).
QString keptAfterLaterWrites(const SaleStaFilter& f)
{
    const std::vector<Kept> kept = keptStatements(f);
    const auto mark = Summaries::Mark(DM().db());
    if (!mark || !writeAt(f.endBefore, 3) || !writeAt(f.startAt.addSecs(-1), 4))
        return QStringLiteral("writes failed");
    const QString written = keptDifferences(kept);
    if (!written.isEmpty() || mark->date().year() == 9999)
        return written;
    // (In one step, as a transaction of the caller's takes it.)
    const auto fold = [](const QDateTime& to) {
        Transaction t(DM().db());
        return t.begin() && Summaries::Fold(DM().db(), to) && t.commit();
    };
    const QDateTime past = std::max(*mark, QDateTime(f.endBefore.date().addDays(1), QTime(0, 0)));
    if (!fold(past))
        return QStringLiteral("fold failed");
    const QString folded = keptDifferences(kept);
    return folded.isEmpty() && fold(*mark) ? QString() : QStringLiteral("after the fold:\n") + folded;
}

} // namespace

class TestSummaries : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tempDir(); }

    // The sums hold every line (as delivered), or the lines before a mark in the middle of the
    // data with every kind of write on both sides of it afterwards, or the lines before a mark
    // moved forward and back.
    void sumsGiveTheLinesFigures_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<int>("mark");
        for (Engine e : engines())
            for (const auto& [name, mark] : {std::pair{"every line summed", 0}, std::pair{"written beside the mark", 1},
                                              std::pair{"mark moved back and forth", 2}})
                QTest::addRow("%s, %s", qPrintable(engineName(e)), name) << int(e) << mark;
    }
    void sumsGiveTheLinesFigures()
    {
        QFETCH(int, mark);
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seed());
        if (mark == 1)
            QVERIFY(writeBesideTheMark());
        if (mark == 2)
            for (const QDate& to : {QDate(2026, 6, 15), QDate(2026, 11, 2), QDate(2026, 3, 10), QDate(2027, 2, 1), QDate(2026, 1, 1)})
                QVERIFY(Summaries::Fold(DM().db(), QDateTime(to, QTime(0, 0))) && sumsAgreeWithLines(DM().db()));
        struct Period {
            const char* what;
            QDateTime start;
            QDateTime end;
        };
        const auto days = [](const QDate& a, const QDate& b) { return std::pair{QDateTime(a, QTime(0, 0)), QDateTime(b.addDays(1), QTime(0, 0))}; };
        std::vector<Period> periods;
        for (const auto& [what, a, b] : {std::tuple{"one day", QDate(2026, 3, 4), QDate(2026, 3, 4)},
                                         std::tuple{"a whole month", QDate(2026, 1, 1), QDate(2026, 1, 31)},
                                         std::tuple{"parts of two months", QDate(2026, 2, 10), QDate(2026, 3, 20)},
                                         std::tuple{"across the new year", QDate(2025, 12, 15), QDate(2026, 1, 20)},
                                         std::tuple{"a calendar year", QDate(2026, 1, 1), QDate(2026, 12, 31)},
                                         std::tuple{"the year to the last sale", QDate(2026, 1, 11), QDate(2027, 1, 10)},
                                         std::tuple{"the months around the bulk delete", QDate(2026, 4, 2), QDate(2026, 7, 9)},
                                         std::tuple{"from before the first sale on", QDate(2025, 1, 1), QDate(2027, 6, 30)},
                                         std::tuple{"before any sale", QDate(2024, 1, 1), QDate(2024, 12, 31)}}) {
            const auto [s, e] = days(a, b);
            periods.push_back({what, s, e});
        }
        periods.push_back({"from a time to a time", QDateTime(QDate(2026, 3, 5), QTime(10, 0)), QDateTime(QDate(2026, 8, 7), QTime(15, 30))});
        periods.push_back({"noon to noon over the new year", QDateTime(QDate(2025, 12, 31), QTime(12, 0)), QDateTime(QDate(2026, 1, 1), QTime(12, 0))});
        periods.push_back({"a morning", QDateTime(QDate(2026, 6, 1), QTime(0, 0)), QDateTime(QDate(2026, 6, 1), QTime(8, 0))});
        periods.push_back({"a day and a half to the end", QDateTime(QDate(2027, 1, 9), QTime(12, 0)), QDateTime(QDate(2027, 2, 1), QTime(0, 0))});

        int compared = 0;
        for (const Period& p : periods) {
            SaleStaFilter f;
            f.from = p.start.date();
            f.to = p.end.addSecs(-1).date();
            f.startAt = p.start;
            f.endBefore = p.end;
            f.allSales = true;
            SaleStaFilter lines = f;
            lines.fromLines = true;
            for (const Check& c : checks()) {
                const Figures expected = c.figures(lines);
                QVERIFY2(!expected.count(QStringLiteral("failed")), c.what);
                const QString diff = differences(c.figures(f), expected);
                QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("%1, %2:\n%3").arg(QLatin1String(p.what), QLatin1String(c.what), diff)));
                compared += static_cast<int>(expected.size());
            }
            // The lists' statements kept and run again after later writes beside the period.
            const QString kept = keptAfterLaterWrites(f);
            QVERIFY2(kept.isEmpty(), qPrintable(QStringLiteral("%1, kept:\n%2").arg(QLatin1String(p.what), kept)));
            // The change table takes whole days.
            if (p.start.time() == QTime(0, 0) && p.end.time() == QTime(0, 0)) {
                for (const QString& place : Places) {
                    const Figures expected = changeTable(place, f.from, f.to, ChangeSource::Lines);
                    for (const ChangeSource source : {ChangeSource::Sums, ChangeSource::Walk}) {
                        const QString diff = differences(changeTable(place, f.from, f.to, source), expected);
                        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("%1, change table of %2 (%3):\n%4")
                                                                .arg(QLatin1String(p.what), place,
                                                                     source == ChangeSource::Walk ? QStringLiteral("walk") : QStringLiteral("sums"), diff)));
                    }
                    compared += static_cast<int>(expected.size());
                }
            }
        }
        // The periods held figures at all.
        QVERIFY(compared > 500);

        // The sums rebuilt from nothing are the sums kept line by line.
        QVERIFY(sumsAgreeWithLines(DM().db()));
    }

    // Sales on 12 to 14 December only, the mark at the 15th: the lists of those days keep their
    // statements; three sales on the 15th, the mark moved past them, and a line dated back to the
    // 11th leave what each kept statement reads as the lines give it.
    void keptStatementsReadTheirPeriod_data() { addEngineRows(); }
    void keptStatementsReadTheirPeriod()
    {
        QVERIFY(connectFresh(currentEngine()));
        for (int i = 0; i < 3; ++i)
            QVERIFY(addOperator(People[i], QStringLiteral("店员%1").arg(i)));
        for (int d = 1; d <= 4; ++d)
            QVERIFY(addDrug(d, QStringLiteral("药%1").arg(d), QStringLiteral("Y%1").arg(d)));
        QVERIFY(addDrugPart(2, 2, QStringLiteral("药2(拆零)"), QStringLiteral("1片"), 12, QStringLiteral("片")));
        for (int c = 1; c <= 3; ++c)
            QVERIFY(addCustomer(c, QStringLiteral("客户%1").arg(c), QStringLiteral("K%1").arg(c), 0, 0));
        for (int day = 12; day <= 14; ++day)
            QVERIFY(writeAt(QDateTime(QDate(2026, 12, day), QTime(0, 0)), day % 3 + 1));
        QVERIFY(Summaries::Fold(DM().db(), QDateTime(QDate(2026, 12, 15), QTime(0, 0))));
        SaleStaFilter f;
        f.from = QDate(2026, 12, 12);
        f.to = QDate(2026, 12, 14);
        f.startAt = QDateTime(f.from, QTime(0, 0));
        f.endBefore = QDateTime(f.to.addDays(1), QTime(0, 0));
        f.allSales = true;
        const std::vector<Kept> kept = keptStatements(f);
        const auto before = [&kept] {
            QStringList all;
            for (const Kept& k : kept)
                all << k.what + QStringLiteral(" ") + QString::number(k.expected().size());
            return all;
        }();
        QCOMPARE(keptDifferences(kept), QString());
        for (int sale = 0; sale < 3; ++sale)
            QVERIFY(writeAt(QDateTime(QDate(2026, 12, 15), QTime(9 + sale, 0)), sale + 1));
        QCOMPARE(keptDifferences(kept), QString());
        QVERIFY(Summaries::Fold(DM().db(), QDateTime(QDate(2026, 12, 16), QTime(0, 0))));
        QCOMPARE(keptDifferences(kept), QString());
        QVERIFY(writeAt(QDateTime(QDate(2026, 12, 11), QTime(12, 0)), 4));
        QCOMPARE(keptDifferences(kept), QString());
        // The period's figures are still those of its three days.
        QStringList after;
        for (const Kept& k : kept)
            after << k.what + QStringLiteral(" ") + QString::number(k.expected().size());
        QCOMPARE(after, before);
        QVERIFY(sumsAgreeWithLines(DM().db()));
    }

    // A login moves the mark forward to the start of its day, and back from where the
    // delivered database leaves it; a mark a later day set stays.
    void loginFoldsForward_data() { addEngineRows(); }
    void loginFoldsForward()
    {
        QVERIFY(connectFresh(currentEngine()));
        const QDateTime today(QDate::currentDate(), QTime(0, 0));
        SaleSeed line;
        line.ticket = QStringLiteral("T1");
        line.drugId = 1;
        line.price = 3;
        line.saleTime = DbValue::dateTimeText(today);
        QVERIFY(addSale(line));
        line.saleTime = DbValue::dateTimeText(today.addDays(-1));
        QVERIFY(addSale(line));
        const auto summed = [] { return count(QStringLiteral("select sum(Lines) from SaleSumPerson")); };
        QCOMPARE(Summaries::Mark(DM().db())->date(), QDate(9999, 12, 31));
        QCOMPARE(summed(), 2);
        // Back to today from the delivered mark: today's line is read from the lines.
        QVERIFY(Summaries::FoldToToday(DM().db()));
        QCOMPARE(*Summaries::Mark(DM().db()), today);
        QCOMPARE(summed(), 1);
        // Forward from three days back; not back from the day after tomorrow.
        for (const QDateTime& from : {today.addDays(-3), today.addDays(2)}) {
            QVERIFY(Summaries::Fold(DM().db(), from));
            QVERIFY(Summaries::FoldToToday(DM().db()));
            QCOMPARE(*Summaries::Mark(DM().db()), std::max(from, today));
            QCOMPARE(summed(), from > today ? 2 : 1);
            QVERIFY(sumsAgreeWithLines(DM().db()));
        }
    }
};

QTEST_MAIN(TestSummaries)
#include "test_summaries.moc"
