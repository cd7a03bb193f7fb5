/*
 * Builds the stock-out list and its totals from one shared set of filter conditions, so the totals
 * always cover the same rows the list shows. The conditions function turns a StockOutFilter into
 * SQL conditions and bound values. StockOutStatement wraps the joined rows in a select for the
 * list and leaves sorting to the caller through its order field. StockOutTotals runs the same
 * joins and conditions once and returns count, quantity, purchase value and retail value.
 */
#include "StockOutQueryData.h"

namespace {

// Both the statement and the totals call this, so a condition added here changes the list and its
// totals together. A filter field that is empty or has no key adds nothing.
SqlWhere conditions(const StockOutFilter& f)
{
    SqlWhere w;
    w.addPeriod(QStringLiteral("SO.StockOutDate"), Sql::Period::throughSecond(f.from, f.to));
    if (HasKey(f.supplierId))
        w.add(QStringLiteral("ST.Supplyer_ID=:supplier"), QStringLiteral(":supplier"), f.supplierId.toInt());
    w.addText(QStringLiteral("D.DrugType"), QStringLiteral(":type"), f.drugType);
    w.addText(QStringLiteral("D.DrugType1"), QStringLiteral(":type1"), f.drugType1);
    if (HasKey(f.drugId))
        w.add(QStringLiteral("ST.Drug_ID=:drug"), QStringLiteral(":drug"), f.drugId.toInt());
    if (HasKey(f.kind))
        w.add(QStringLiteral("SO.StockOutType=:kind"), QStringLiteral(":kind"), f.kind.toInt());
    return w;
}

// Only these two joins are inner joins, so they alone decide which stock outs exist. The list adds
// only left joins, which lets a stock out without a kind, operator or supplier still show.
const char* const Rows = " from StockOutInfo SO join StockInfo ST on ST.Stock_Index=SO.Stock_Index"
                         " join DrugInfo D on D.Drug_ID=ST.Drug_ID";

} // namespace

RecordStatement StockOutStatement(const StockOutFilter& f)
{
    const SqlWhere w = conditions(f);
    RecordStatement s;
    // The inner select is wrapped as T so that the order "StockOutDate,AutoIndex" names the output
    // columns. AutoIndex breaks ties between stock outs at the same second.
    s.sql = QStringLiteral("select * from (select SO.AutoIndex as AutoIndex,ST.StockPrice as InPrice,SO.StockOutPrice as StockOutPrice,"
                           "coalesce(SP1.Name,'') as SName,(SO.OutPrice-ST.StockPrice) as price,SO.OutPrice as OutPrice,"
                           "ST.ProductNo as ProductNo,coalesce(SP.Name,'') as Name,SO.ActionMemo as ActionMemo,"
                           "SO.StockOutDate as StockOutDate,SO.StockOutAmount as StockOutAmount,SOT.Name as StockOutType,"
                           "D.DrugName as DrugName,D.DrugSpec as DrugSpec,D.DrugUnit as DrugUnit,D.IsRecipe as IsRecipe,"
                           "D.PassNo as PassNo,D.Manufacturer as Manufacturer,O.OperName as OperName")
            + QLatin1String(Rows)
            + QStringLiteral(" left join StockOutType SOT on SOT.OutType_ID=SO.StockOutType"
                             " left join OperInfo O on O.Oper_ID=SO.Oper_ID"
                             " left join SupplyerInfo SP on SP.Supplyer_ID=SO.Supplyer_ID"
                             " left join SupplyerInfo SP1 on SP1.Supplyer_ID=ST.Supplyer_ID where 1=1")
            + w.sql + QStringLiteral(") T");
    s.binds = w.binds;
    s.order = QStringLiteral("StockOutDate,AutoIndex");
    return s;
}

std::optional<RecordTotals> StockOutTotals(const QSqlDatabase& db, const StockOutFilter& f, Sql::Error* err)
{
    const SqlWhere w = conditions(f);
    const auto row = Sql::firstRow(db,
                                   QStringLiteral("select count(*),sum(SO.StockOutAmount),sum(SO.StockOutAmount*ST.StockPrice),"
                                                  "sum(SO.StockOutAmount*SO.OutPrice)")
                                       + QLatin1String(Rows) + QStringLiteral(" where 1=1") + w.sql,
                                   w.binds, err);
    if (!row)
        return std::nullopt;
    // Sums over no rows come back null, and null reads here as 0, so an empty period gives count 0
    // and zero totals instead of failing.
    return RecordTotals{row->value(0).toInt(), row->value(1).toDouble(), row->value(2).toDouble(), row->value(3).toDouble()};
}
