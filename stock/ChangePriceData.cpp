/*
 * Builds the SQL for the price list and the price-change log, and writes one batch's new sale
 * prices. PriceListQuery takes its FROM and WHERE from priceRows, either directly for every row or
 * inside a key subquery that PriceListOrder sorts and a limit cuts when only the first rows are
 * wanted. ChangeBatchPrices checks the six prices, then in one transaction updates the batch's
 * storage rows, sums their stock and inserts one ChangePriceLog row whose stock passes through
 * LoggedStock. The query functions only return SQL text with its named binds; the caller runs
 * them.
 */
#include "ChangePriceData.h"

#include "app/Money.h"

#include <QStringList>

#include <cmath>

namespace {

// The rows of the price list from FROM on; placeholders start with prefix. The batch joins when
// its columns are shown (withBatch), the drug when a condition or the order reads it or the
// columns are shown. A storage row carries its batch's drug and purchase price, so the keys of
// the first rows are found with their margins from storage rows alone (by drug when a code is
// typed: ix_StorageInfo_Drug_ID_Stock).
QString priceRows(const Dialect& d, const QString& operId, PricePlaces places, const QString& code, const QString& drugType,
                  const QString& prefix, bool withBatch, bool withDrug, Sql::Binds& binds)
{
    // Placeholder names: with prefix "w", p("c1") gives ":wc1"; with an empty prefix it gives
    // ":c1".
    const auto p = [&](const char* name) { return QStringLiteral(":%1%2").arg(prefix, QLatin1String(name)); };
    // The operator's places as a subquery: for Any every place of the operator, otherwise only
    // those whose Cabinet row has isCabinet 1 (store rooms) or 0 (counters).
    const QString placeList =
        places == PricePlaces::Any
            ? QStringLiteral("select Cabinet_Name from OperCabinet where Oper_ID=%1").arg(p("OperID"))
            : QStringLiteral("select O.Cabinet_Name from OperCabinet O join Cabinet C on C.Name=O.Cabinet_Name where O.Oper_ID=%1 and C.isCabinet=%2")
                  .arg(p("OperID"))
                  .arg(places == PricePlaces::StoreRooms ? 1 : 0);
    QStringList conditions{QStringLiteral("Sto.IsActive=1")};
    // Any also admits rows with an empty or null place, which no place list could match.
    conditions << (places == PricePlaces::Any ? QStringLiteral("(Sto.Cabinet in (%1) or Sto.Cabinet='' or Sto.Cabinet is null)").arg(placeList)
                                              : QStringLiteral("Sto.Cabinet in (%1)").arg(placeList));
    // The single OperID bind serves the place subquery in every branch.
    binds.push_back({p("OperID"), operId});
    QString sql = QStringLiteral(" from StorageInfo Sto");
    if (withBatch)
        sql += QStringLiteral(" join StockInfo Sin on Sto.Stock_Index=Sin.Stock_Index");
    // The drug joins whenever a code or drug type is given, because both conditions read D
    // columns, even when withDrug is false.
    if (withDrug || !code.isEmpty() || !drugType.isEmpty())
        sql += QStringLiteral(" join DrugInfo D on Sto.Drug_ID=D.Drug_ID");
    if (!code.isEmpty()) {
        conditions << QStringLiteral("(%1 or %2 or %3)")
                          .arg(d.ciLike(QStringLiteral("D.PY_Code"), p("c1")), d.ciLike(QStringLiteral("D.PY_Code_Sec"), p("c2")),
                               d.ciLike(QStringLiteral("D.Item_Code"), p("c3")));
        // All three fields take the same prefix pattern: code "AB" binds "AB%" to c1, c2 and c3,
        // so a drug matches when any of its pinyin, second pinyin or item code starts with AB,
        // compared as the dialect's ciLike writes it.
        for (const char* c : {"c1", "c2", "c3"})
            binds.push_back({p(c), code + QLatin1Char('%')});
    }
    if (!drugType.isEmpty()) {
        conditions << QStringLiteral("D.DrugType=%1").arg(p("DrugType"));
        binds.push_back({p("DrugType"), drugType});
    }
    // The list always holds the active and place conditions, so the where clause is never empty.
    return sql + QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
}

} // namespace

StockList PriceListQuery(const Dialect& d, const QString& operId, PricePlaces places, const QString& code, const QString& drugType,
                         int firstRows, PriceOrder order)
{
    StockList l;
    l.sql = QStringLiteral(
        "select D.PY_Code,D.DrugName as drugname,D.SecondName as secondname,D.DrugSpec as drugspec,D.Manufacturer as manu,"
        "D.Drug_ID as drug_id,Sto.AutoIndex,Sto.Stock_Index as stock_index,Sin.StockPrice as inprice,Sto.OutPrice as outprice,"
        "(Sto.OutPrice-Sin.StockPrice) as profit,Sto.StockAmount as stockamount,Sin.StockDate as stockdate,"
        "Sin.ValidTime as validtime,Sto.Cabinet as cabinet,Sto.OutPrice1,Sto.OutPrice2,Sto.OutPrice3,Sto.OutPrice4,Sto.PFPrice");
    // Zero or a negative count reads every row in one flat statement, with no ORDER BY and no
    // limit.
    if (firstRows <= 0) {
        // Both joins are requested here because the select list reads Sin and D columns.
        l.sql += priceRows(d, operId, places, code, drugType, QString(), true, true, l.binds);
        return l;
    }
    // The keys of the first rows are sorted alone (they meet every condition); the names and
    // batch columns join for those rows only, and a statement this short plans fast per keystroke.
    l.sql += QStringLiteral(" from StorageInfo Sto join StockInfo Sin on Sto.Stock_Index=Sin.Stock_Index"
                            " join DrugInfo D on Sto.Drug_ID=D.Drug_ID where Sto.AutoIndex in (select Sto.AutoIndex")
             + priceRows(d, operId, places, code, drugType, QStringLiteral("w"), false, order == PriceOrder::Name, l.binds)
             + QStringLiteral(" order by ") + PriceListOrder(order) + d.limit(firstRows) + QLatin1Char(')');
    // In the limited form every bind carries the w prefix, e.g. :wOperID, and the outer statement
    // adds none; the limit follows the ORDER BY, so the keys are the first firstRows rows in that
    // order.
    return l;
}

QString PriceListOrder(PriceOrder order)
{
    // The row key last keeps rows of equal margin (or name) in one stable order, so that a
    // position saved by key is found again after a requery.
    switch (order) {
    // The margin is read as Sto.OutPrice-Sto.StockPrice from the storage row alone, so the key
    // subquery can sort without joining the batch.
    case PriceOrder::MarginAsc:
        return QStringLiteral("Sto.OutPrice-Sto.StockPrice asc, Sto.AutoIndex");
    case PriceOrder::Name:
        return QStringLiteral("D.DrugName, Sto.AutoIndex");
    // MarginDesc, and any value not listed, falls through to the descending order below.
    case PriceOrder::MarginDesc:
        break;
    }
    return QStringLiteral("Sto.OutPrice-Sto.StockPrice desc, Sto.AutoIndex");
}

// Example, with nearbyint in its default round-half-to-even mode: 2.5 becomes 2 and 3.5 becomes 4;
// 2.49999 first becomes 2.5 at four decimals and so also gives 2. Adding 0.0 turns a -0.0 result
// (from e.g. -0.3) into 0.0.
double LoggedStock(double stock)
{
    // The stored stock may sit a hair beside a half (0.1 steps): decide on its 4-decimal value.
    return std::nearbyint(Money::roundQuantity(stock)) + 0.0;
}

PriceChangeOutcome ChangeBatchPrices(const QSqlDatabase& db, const PriceChangeInput& in, QString* error)
{
    const SalePrices& p = in.prices;
    // Every price, not only retail, must pass validPrice before a transaction opens; retail must
    // also be above zero, so a zero retail price gives BadInput even when the other five are
    // valid.
    for (double v : {p.outPrice, p.outPrice1, p.outPrice2, p.outPrice3, p.outPrice4, p.pfPrice})
        if (!Money::validPrice(v))
            return PriceChangeOutcome::BadInput;
    if (!(p.outPrice > 0))
        return PriceChangeOutcome::BadInput;

    // The update, the stock read and the log insert share this transaction; every Failed or NoRows
    // return below leaves before commit.
    Transaction tx(db);
    if (!tx.begin()) {
        if (error)
            *error = tx.lastError();
        return PriceChangeOutcome::Failed;
    }
    Sql::Error err;
    // The update matches by Stock_Index only, so every storage row of the batch, in any place and
    // frozen or not, gets the six prices.
    const auto changed = Sql::execCount(
        db,
        QStringLiteral("update StorageInfo set OutPrice=:p0,OutPrice1=:p1,OutPrice2=:p2,OutPrice3=:p3,OutPrice4=:p4,PFPrice=:pf"
                       " where Stock_Index=:si"),
        {{QStringLiteral(":p0"), p.outPrice},
         {QStringLiteral(":p1"), p.outPrice1},
         {QStringLiteral(":p2"), p.outPrice2},
         {QStringLiteral(":p3"), p.outPrice3},
         {QStringLiteral(":p4"), p.outPrice4},
         {QStringLiteral(":pf"), p.pfPrice},
         {QStringLiteral(":si"), in.stockIndex}},
        &err);
    if (!changed) {
        if (error)
            *error = err.text;
        return PriceChangeOutcome::Failed;
    }
    // Zero rows updated means the batch has no storage row left; no log row is written.
    if (*changed == 0)
        return PriceChangeOutcome::NoRows;
    // The stock is summed after the update, over the same rows it changed.
    const auto stock = Sql::scalar(db, QStringLiteral("select sum(StockAmount) from StorageInfo where Stock_Index=:si"),
                                   {{QStringLiteral(":si"), in.stockIndex}}, &err);
    if (!stock) {
        if (error)
            *error = err.text;
        return PriceChangeOutcome::Failed;
    }
    // The change date is the dialect's today text spliced into the statement; PriceBefore is the
    // caller's value from when the row was taken, not read again here.
    if (!Sql::exec(db,
                   QStringLiteral("insert into ChangePriceLog (ChangeDate,Drug_ID,Stock_Index,PriceBefore,PriceAfter,StockAmount,Oper_ID)"
                                  " Values(%1,:Drug_ID,:Stock_Index,:PriceBefore,:PriceAfter,:StockAmount,:Oper_ID)")
                       .arg(Dialect::of(db).today()),
                   {{QStringLiteral(":Drug_ID"), in.drugId},
                    {QStringLiteral(":Stock_Index"), in.stockIndex},
                    {QStringLiteral(":PriceBefore"), in.priceBefore},
                    {QStringLiteral(":PriceAfter"), p.outPrice},
                    {QStringLiteral(":StockAmount"), LoggedStock(stock->toDouble())},
                    {QStringLiteral(":Oper_ID"), in.operId}},
                   &err)) {
        if (error)
            *error = err.text;
        return PriceChangeOutcome::Failed;
    }
    if (!tx.commit()) {
        if (error)
            *error = tx.lastError();
        return PriceChangeOutcome::Failed;
    }
    return PriceChangeOutcome::Changed;
}

PriceLogQuery PriceLogListQuery(const QDate& from, const QDate& to, std::optional<int> drugId, const QString& operId)
{
    PriceLogQuery q;
    // Inner joins to StockInfo and DrugInfo drop log rows whose batch or drug has no row; the left
    // join keeps rows whose operator is missing, with a null OperName.
    q.sql = QStringLiteral(
        "select D.DrugName as drugname,D.SecondName as secondname,D.DrugSpec as drugspec,D.Manufacturer as manu,"
        "Sin.StockPrice as inprice,CP.ChangeDate as ChangeDate,CP.PriceBefore as PriceBefore,CP.PriceAfter as PriceAfter,"
        "CP.StockAmount as StockAmount,OP.OperName as OperName"
        " from ChangePriceLog CP join StockInfo Sin on CP.Stock_Index=Sin.Stock_Index join DrugInfo D on CP.Drug_ID=D.Drug_ID"
        " left join OperInfo OP on CP.Oper_ID=OP.Oper_ID"
        " where ");
    // The day period writes its condition and adds the :stime and :etime binds to q.binds.
    q.sql += Sql::Period::days(from, to).condition(QStringLiteral("CP.ChangeDate"), QStringLiteral(":stime"),
                                                   QStringLiteral(":etime"), q.binds);
    if (drugId) {
        q.sql += QStringLiteral(" and CP.Drug_ID=:Drug_ID");
        q.binds.push_back({QStringLiteral(":Drug_ID"), *drugId});
    }
    // An empty operator id leaves all operators in.
    if (!operId.isEmpty()) {
        q.sql += QStringLiteral(" and CP.Oper_ID=:OperID");
        q.binds.push_back({QStringLiteral(":OperID"), operId});
    }
    return q;
}
