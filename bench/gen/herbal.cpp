// Compounds, split settings, opened packs and member movements of the benchmark database:
// every herbal dictionary entry (about 1,000) becomes a compound of 5 to 15 ordinary drugs,
// split settings are topped up to 5,000, 20,000 opened-pack rows lie beside the storage rows
// of split drugs, opened-pack sale lines are topped up to 200,000 over the last year, what the
// compounds sold drew from their components' batches at the counters to 100,000 rows over the
// last year, and the customer movements to 500,000 (the member upgrade reads them).
#include "BenchGen.h"

#include <QDate>
#include <QSqlQuery>

#include <algorithm>

namespace {

constexpr qint64 SplitSettings = 5000;
constexpr qint64 OpenedPackRows = 20000;
constexpr qint64 PartSaleLines = 200000;
constexpr qint64 HerbalDraws = 100000;
constexpr qint64 CustomerMovements = 500000;

bool fillCompounds(const QSqlDatabase& db, QRandomGenerator& rng)
{
    if (BenchGen::count(db, QStringLiteral("select count(*) from Mixture")) > 0)
        return true;
    QList<int> compounds;
    QList<int> drugs;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select Drug_ID, IsHerbal from DrugInfo order by Drug_ID")))
        return false;
    while (q.next())
        (q.value(1).toInt() == 1 ? compounds : drugs) << q.value(0).toInt();
    if (drugs.isEmpty())
        return false;
    QSqlQuery ins(db);
    ins.prepare(QStringLiteral("insert into Mixture (Herbal_ID, Drug_ID, DrugAmount) values (:h, :d, :a)"));
    // The area runs inside the generator's transaction.
    for (qsizetype n = 0; n < compounds.size(); ++n) {
        // 5 to 15 components; every eleventh compound has exactly 12.
        const int parts = 5 + static_cast<int>(n % 11);
        for (int c = 0; c < parts; ++c) {
            ins.bindValue(QStringLiteral(":h"), compounds[n]);
            ins.bindValue(QStringLiteral(":d"), drugs.at(rng.bounded(static_cast<int>(drugs.size()))));
            ins.bindValue(QStringLiteral(":a"), rng.bounded(1, 4));
            if (!ins.exec())
                return false;
        }
    }
    return true;
}

// Adds rows to a table up to target, spread over the last year's opening hours: insertFor
// gives the INSERT ... SELECT (without FROM) over the series column i and the moment of row i;
// join, what the series is joined to.
bool topUpYear(const QSqlDatabase& db, const QString& table, qint64 target, const QString& secondsSpread,
               const std::function<QString(const QString& moment)>& insertFor, const QString& join = QString())
{
    const qint64 have = BenchGen::count(db, QStringLiteral("select count(*) from ") + table);
    if (have >= target)
        return true;
    const qint64 add = target - have;
    const QString moment = BenchGen::momentExpr(db, QDate::currentDate().addDays(-365), QStringLiteral("(i * 365 / %1)").arg(add),
                                                QStringLiteral("(28800 + %1 % 50400)").arg(secondsSpread));
    return BenchGen::runSql(db, insertFor(moment) + QStringLiteral(" from ") + BenchGen::series(db, 0, add - 1) + join, qPrintable(table));
}

bool fillHerbal(const QSqlDatabase& db, const BenchSizes&, QRandomGenerator& rng)
{
    if (!fillCompounds(db, rng))
        return false;
    const Dialect d = Dialect::of(db);
    // Split settings: the sales area made one for every fiftieth drug; more ordinary drugs up to
    // the number wanted.
    const qint64 splits = BenchGen::count(db, QStringLiteral("select count(*) from DrugPart"));
    if (splits < SplitSettings
        && !BenchGen::runSql(db, QStringLiteral("insert into DrugPart (Drug_ID,PartName,PartSpec,PartAmount,DrugUnit) "
                                                "select Drug_ID, DrugName || '(拆零)', '1片', 10, '片' from DrugInfo where IsHerbal=0 "
                                                "and Drug_ID % 10 = 5 and Drug_ID not in (select Drug_ID from DrugPart) order by Drug_ID")
                                     + d.limit(static_cast<int>(SplitSettings - splits)),
                             "split settings"))
        return false;
    // Opened packs: part rows beside the storage rows of split drugs (a second one where there
    // are too few rows), at a tenth of the pack's prices.
    for (int pass = 0; pass < 2; ++pass) {
        const qint64 opened = BenchGen::count(db, QStringLiteral("select count(*) from PartStorageInfo"));
        if (opened >= OpenedPackRows)
            break;
        if (!BenchGen::runSql(db, QStringLiteral("insert into PartStorageInfo (Stock_Index,Cabinet,InPrice,OutPrice,StockAmount) "
                                                 "select G.Stock_Index, G.Cabinet, %1, %2, 1 + G.AutoIndex % 9 "
                                                 "from StorageInfo G join StockInfo S on S.Stock_Index=G.Stock_Index "
                                                 "where S.Drug_ID in (select Drug_ID from DrugPart) order by G.AutoIndex")
                                      .arg(d.round(QStringLiteral("S.StockPrice / 10"), 4), d.round(QStringLiteral("G.OutPrice / 10"), 4))
                                  + d.limit(static_cast<int>(OpenedPackRows - opened)),
                              "opened packs"))
            return false;
    }
    // Opened-pack sale lines over the year's opening hours, in tickets of their own.
    const qint64 parts = BenchGen::count(db, QStringLiteral("select max(Part_ID) from DrugPart"));
    // Draws of the year from the counters' storage rows of the components, 1 to 3 each.
    const QString drawn = QStringLiteral("(select G.Stock_Index, G.Cabinet, G.OutPrice, row_number() over (order by G.AutoIndex) - 1 as N"
                                         " from StorageInfo G join StockInfo S on S.Stock_Index=G.Stock_Index"
                                         " where G.Cabinet like '柜台%' and S.Drug_ID in (select Drug_ID from Mixture))");
    const qint64 batches = BenchGen::count(db, QStringLiteral("select count(*) from ") + drawn + QStringLiteral(" B"));
    const qint64 compounds = BenchGen::count(db, QStringLiteral("select min(Herbal_ID) from Mixture"));
    // Customer movements of the year (purchases and top-ups), amounts 0 to 6,000.
    const qint64 customers = BenchGen::count(db, QStringLiteral("select max(Customer_ID) from Customer"));
    return (parts == 0
            || topUpYear(db, QStringLiteral("PartSaleDetail"), PartSaleLines, QStringLiteral("(i * 37)"), [&](const QString& moment) {
                   return QStringLiteral("insert into PartSaleDetail (TicketNo,SaleTime,ProductNo,SaleAmount,SaleOnce,Part_ID,InPrice,OutPrice,"
                                         "OutPrice1,Oper_ID,Sale_ID,Discount) select %1, %2, 'P' || (i % 1000), 1 + (i % 15), 1, "
                                         "1 + ((i * 7919) % %3), 0.3 + (i % 20) * 0.05, 0.5 + (i % 20) * 0.07, 0.5 + (i % 20) * 0.07, "
                                         "'0' || (1 + i % 5), '0' || (1 + (i / 7) % 5), 100")
                       .arg(BenchGen::clockKeyExpr(db, moment), moment)
                       .arg(parts);
               }))
           && (batches == 0
               || topUpYear(
                   db, QStringLiteral("HerbalDrawInfo"), HerbalDraws, QStringLiteral("(i * 41)"),
                   [&](const QString& moment) {
                       return QStringLiteral("insert into HerbalDrawInfo (TicketNo,Herbal_ID,Stock_Index,Cabinet,SaleTime,Amount,OutPrice) "
                                             "select %1, %2, B.Stock_Index, B.Cabinet, %3, 1 + i % 3, B.OutPrice")
                           .arg(BenchGen::clockKeyExpr(db, moment))
                           .arg(compounds)
                           .arg(moment);
                   },
                   QStringLiteral(" join %1 B on B.N = (i * 7919) % %2").arg(drawn).arg(batches)))
           && (customers == 0
               || topUpYear(db, QStringLiteral("CustomerDetail"), CustomerMovements, QStringLiteral("(i * 53)"), [&](const QString& moment) {
                      return QStringLiteral("insert into CustomerDetail (SaleDate,Customer_ID,AmountTotal,Discount,Cash,ActionMemo,Oper_ID) "
                                            "select %1, 1 + ((i * 31) % %2), ((i * 7919) % 600000) / 100.0, 100, 0, '零售', '0' || (1 + i % 5)")
                          .arg(moment)
                          .arg(customers);
                  }));
}

// Tops up only: rows the sales area wrote are kept.
const BenchGen::Registrar herbalArea({QStringLiteral("herbal"), 42, fillHerbal, 3});

} // namespace
