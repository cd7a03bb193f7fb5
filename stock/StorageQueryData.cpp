#include "StorageQueryData.h"

namespace {

// Conditions with their values, joined with "and".
struct Conditions {
    QStringList parts;
    Sql::Binds binds;

    void add(const QString& cond, const QString& param, const QVariant& value)
    {
        parts << cond;
        binds.emplace_back(param, value);
    }
    void addText(const QString& column, const QString& param, const QString& value)
    {
        if (!value.isEmpty())
            add(column + QStringLiteral("=") + param, param, value);
    }
    QString sql() const
    {
        QString out;
        for (const QString& p : parts)
            out += QStringLiteral(" and ") + p;
        return out;
    }
};

bool hasDrug(const StockFilter& f)
{
    return f.drugId.isValid() && !f.drugId.isNull();
}

// The drug's own conditions: type, sub-type, the taken drug, kind.
Conditions drugConditions(const StockFilter& f, bool withDrug)
{
    Conditions c;
    c.addText(QStringLiteral("D.DrugType"), QStringLiteral(":drugtype"), f.drugType);
    c.addText(QStringLiteral("D.DrugType1"), QStringLiteral(":drugtype1"), f.drugType1);
    if (withDrug && hasDrug(f))
        c.add(QStringLiteral("D.Drug_ID=:drug"), QStringLiteral(":drug"), f.drugId.toInt());
    c.addText(QStringLiteral("D.DrugKind"), QStringLiteral(":drugkind"), f.drugKind);
    return c;
}

// Storage rows and their receipt lines in the order that reads fewest rows: through the drug's
// receipt lines when one drug is asked for, else every storage row once (the join conditions
// go into WHERE; the explicit order holds on SQLite, PostgreSQL plans its own).
QString stockJoin(bool oneDrug)
{
    return oneDrug ? QStringLiteral("StockInfo ST cross join StorageInfo S") : QStringLiteral("StorageInfo S cross join StockInfo ST");
}

QString drugColumns()
{
    return QStringLiteral("D.Drug_ID as Drug_ID,D.DrugName as DrugName,D.SecondName as SecondName,D.DrugSpec as DrugSpec,"
                          "D.DrugUnit as DrugUnit,D.Manufacturer as Manufacturer,D.PassNo as PassNo,D.DrugKind as DrugKind,"
                          "D.IsRecipe as IsRecipe,D.LowLevel as LowLevel,");
}

// Drugs with a minimum above 0 whose accepted stock total is at most that minimum: one
// indexed sum per such drug, of its storage rows alone (each carries its batch's drug and
// conclusion, kept by triggers: through the batches it took twice as long).
const char* const LowStockDrugs =
    " from DrugInfo D where D.LowLevel>0 and coalesce((select sum(S.StockAmount)"
    " from StorageInfo S where S.Drug_ID=D.Drug_ID and S.Conclusion='合格'),0)<=D.LowLevel";

} // namespace

namespace {

// The totals per drug in name order, each drug's accepted stock summed from its own storage rows
// (their copy of the batch's drug, price and conclusion: one range of ix_StorageInfo_Drug_ID_Stock,
// no table row read), so that the first rows come without every storage row grouped first. The
// same rows as the grouped statement.
QString totalsWalk(const StockFilter& f, const Conditions& drug, Sql::Binds& binds)
{
    Conditions rows;
    rows.addText(QStringLiteral("S.Cabinet"), QStringLiteral(":wplace"), f.place);
    binds.insert(binds.end(), rows.binds.begin(), rows.binds.end());
    const auto sum = [&rows](const QString& expr) {
        return QStringLiteral("(select sum(%1) from StorageInfo S where S.Drug_ID=D.Drug_ID and S.Conclusion='合格'%2)").arg(expr, rows.sql());
    };
    const QString amount = sum(QStringLiteral("S.StockAmount"));
    const QString inputSum = f.owner ? sum(QStringLiteral("S.StockAmount*S.StockPrice")) : QStringLiteral("0.0");
    const QString saleSum = sum(QStringLiteral("S.OutPrice*S.StockAmount"));
    QString sql = QStringLiteral("select ") + drugColumns();
    if (!f.belowMinimum) {
        sql += QStringLiteral("%1 as sum,%2 as InputSum,%3 as SaleSum from DrugInfo D where %1<=:max1 and %1>=:min1").arg(amount, inputSum, saleSum);
        binds.emplace_back(QStringLiteral(":max1"), f.maximum);
        binds.emplace_back(QStringLiteral(":min1"), f.minimum);
    } else {
        // A drug without accepted stock compares with total 0, but is listed only when it has a
        // minimum at all.
        sql += QStringLiteral("coalesce(%1,0) as sum,coalesce(%2,0) as InputSum,coalesce(%3,0) as SaleSum from DrugInfo D"
                              " where coalesce(%1,0)<=D.LowLevel and (%1 is not null or D.LowLevel>0)")
                   .arg(amount, inputSum, saleSum);
    }
    binds.insert(binds.end(), drug.binds.begin(), drug.binds.end());
    return sql + drug.sql();
}

} // namespace

StockStatement StockTotalsStatement(const StockFilter& f)
{
    StockStatement s;
    // The taken drug narrows the summed rows instead (below the minimum it plays no part).
    const Conditions drug = drugConditions(f, false);
    // Accepted stock per drug (at the chosen place), summed from the storage rows alone before
    // the drug's columns join: each row carries its batch's drug, price and conclusion (kept by
    // triggers; a batch's drug is never removed from the dictionary), so the grouping is one walk
    // of ix_StorageInfo_Drug_ID_Stock in drug order.
    Conditions rows;
    rows.addText(QStringLiteral("S.Cabinet"), QStringLiteral(":place"), f.place);
    const bool oneDrug = !f.belowMinimum && hasDrug(f);
    if (oneDrug)
        rows.add(QStringLiteral("S.Drug_ID=:drug"), QStringLiteral(":drug"), f.drugId.toInt());
    const QString perDrug = QStringLiteral("(select S.Drug_ID as Drug_ID,sum(S.StockAmount) as Amount,")
                            + (f.owner ? QStringLiteral("sum(S.StockAmount*S.StockPrice)") : QStringLiteral("0.0"))
                            + QStringLiteral(" as InputSum,sum(S.OutPrice*S.StockAmount) as SaleSum from StorageInfo S"
                                             " where S.Conclusion='合格' and S.Drug_ID is not null")
                            + rows.sql() + QStringLiteral(" group by S.Drug_ID) T");
    s.binds = rows.binds;
    s.binds.insert(s.binds.end(), drug.binds.begin(), drug.binds.end());
    s.order = QStringLiteral("DrugName,Drug_ID");
    if (!f.belowMinimum) {
        s.sql = QStringLiteral("select ") + drugColumns()
                + QStringLiteral("T.Amount as sum,T.InputSum as InputSum,T.SaleSum as SaleSum from DrugInfo D join ") + perDrug
                + QStringLiteral(" on T.Drug_ID=D.Drug_ID where T.Amount<=:max1 and T.Amount>=:min1") + drug.sql();
        s.binds.emplace_back(QStringLiteral(":max1"), f.maximum);
        s.binds.emplace_back(QStringLiteral(":min1"), f.minimum);
    } else {
        // A drug without accepted stock compares with total 0, but is listed only when it has a
        // minimum at all.
        s.sql = QStringLiteral("select ") + drugColumns()
                + QStringLiteral("coalesce(T.Amount,0) as sum,coalesce(T.InputSum,0) as InputSum,coalesce(T.SaleSum,0) as SaleSum"
                                 " from DrugInfo D left join ")
                + perDrug
                + QStringLiteral(" on T.Drug_ID=D.Drug_ID where coalesce(T.Amount,0)<=D.LowLevel and (T.Drug_ID is not null or D.LowLevel>0)")
                + drug.sql();
    }
    // Every drug: the list's first rows by walking the dictionary; the count and money totals,
    // a sort by a title and a print by the grouped statement.
    if (oneDrug)
        return s;
    s.summarySql = QStringLiteral("select count(*),sum(InputSum),sum(SaleSum) from (") + s.sql + QStringLiteral(") SQ");
    Sql::Binds summaryBinds;
    if (!f.belowMinimum && drug.parts.isEmpty()) {
        // Without conditions on the drug, the count and money totals need no drug row.
        s.summarySql = QStringLiteral("select count(*),sum(InputSum),sum(SaleSum) from ") + perDrug
                       + QStringLiteral(" where T.Amount<=:smax and T.Amount>=:smin");
        summaryBinds = rows.binds;
        summaryBinds.emplace_back(QStringLiteral(":smax"), f.maximum);
        summaryBinds.emplace_back(QStringLiteral(":smin"), f.minimum);
    }
    s.wholeSql = s.sql;
    s.wholeBinds = s.binds;
    s.binds.clear();
    s.sql = totalsWalk(f, drug, s.binds);
    s.summaryBinds = summaryBinds.empty() ? s.wholeBinds : summaryBinds;
    return s;
}

StockStatement StockDetailStatement(const StockFilter& f, const Dialect& dialect)
{
    StockStatement s;
    Conditions c = drugConditions(f, true);
    if (!f.place.isEmpty())
        c.add(QStringLiteral("S.Cabinet=:place"), QStringLiteral(":place"), f.place);
    else if (f.scope == StockFilter::Scope::StoreRooms)
        c.parts << QStringLiteral("S.Cabinet in (select Name from Cabinet where isCabinet=1)");
    else if (f.scope == StockFilter::Scope::Counters)
        c.parts << QStringLiteral("S.Cabinet in (select Name from Cabinet where isCabinet=0)");
    if (!f.includeZero)
        c.parts << QStringLiteral("S.StockAmount<>0");
    const QString prices = f.owner ? QStringLiteral("ST.StockPrice as StockPrice,ST.StockPrice*S.StockAmount as STotal,"
                                                    "ST.StockPrice*S.StockAmount as InputSum,")
                                   : QStringLiteral("0.0 as StockPrice,0.0 as STotal,0.0 as InputSum,");
    const QString columns =
        QStringLiteral("select S.AutoIndex as AutoIndex,D.Drug_ID as Drug_ID,D.DrugName as DrugName,D.SecondName as SecondName,"
                       "D.DrugSpec as DrugSpec,D.DrugUnit as DrugUnit,D.Manufacturer as Manufacturer,D.DrugKind as DrugKind,"
                       "D.IsRecipe as IsRecipe,S.StockAmount as StockAmount,S.OutPrice as OutPrice,S.Cabinet as Cabinet,")
        + prices
        + QStringLiteral("S.OutPrice*S.StockAmount as SaleSum,ST.StockDate as StockDate,ST.ProductNo as ProductNo,"
                         "ST.ValidTime as ValidTime,coalesce(SP.Name,'') as Name,S.OutPrice1 as OutPrice1,"
                         "S.OutPrice2 as OutPrice2,S.OutPrice3 as OutPrice3,S.OutPrice4 as OutPrice4,S.PFPrice as PFPrice");
    s.sql = columns
            + QStringLiteral(" from StorageInfo S join StockInfo ST on S.Stock_Index=ST.Stock_Index"
                             " join DrugInfo D on ST.Drug_ID=D.Drug_ID"
                             " left join SupplyerInfo SP on SP.Supplyer_ID=ST.Supplyer_ID"
                             " where 1=1")
            + c.sql();
    s.binds = c.binds;
    s.order = QStringLiteral("DrugName,AutoIndex");
    const bool rowsAlone = drugConditions(f, true).parts.isEmpty();
    // On SQLite the print reads every row, without conditions on the drug from the storage rows
    // walked in their batches' order, which meets the batches in theirs, and puts them in the
    // list's order in memory. In the list's order SQLite walked the dictionary and fetched each
    // drug's batches and storage rows from all over their tables (the stocktake sheet's 920,000
    // rows at ten years: 9-11 s against 2.7-3.2 s; its print's first page 19-26 s before, 16-21 s
    // after). PostgreSQL plans its own, and its first page came later so (13-14 s, 18-20 s).
    if (rowsAlone && !dialect.isPostgres()) {
        s.printSql = columns
                     + QStringLiteral(" from StorageInfo S cross join StockInfo ST cross join DrugInfo D"
                                      " left join SupplyerInfo SP on SP.Supplyer_ID=ST.Supplyer_ID"
                                      " where S.Stock_Index=ST.Stock_Index and ST.Drug_ID=D.Drug_ID")
                     + c.sql();
        s.printBinds = c.binds;
    }
    // The totals need neither the supplier nor a sorted read. The list shows every batch, the
    // money sums only accepted stock (batches awaiting inspection or rejected cannot be sold).
    // Without conditions on the drug the storage rows carry their batch's drug, price and
    // conclusion (kept by triggers; a batch's drug is never removed from the dictionary), so
    // neither a batch nor a drug row is visited.
    const QString accepted = rowsAlone ? QStringLiteral("S.Conclusion='合格'") : QStringLiteral("ST.Conclusion='合格'");
    const auto acceptedSum = [&accepted](const QString& value) {
        return QStringLiteral("sum(case when ") + accepted + QStringLiteral(" then ") + value + QStringLiteral(" else 0 end)");
    };
    const QString sums = QStringLiteral(",") + acceptedSum(QStringLiteral("S.OutPrice*S.StockAmount")) + QStringLiteral(",sum(case when ")
                         + accepted + QStringLiteral(" then 0 else 1 end)");
    if (rowsAlone) {
        s.summarySql = QStringLiteral("select count(*),") + (f.owner ? acceptedSum(QStringLiteral("S.StockPrice*S.StockAmount")) : QStringLiteral("0.0"))
                       + sums + QStringLiteral(" from StorageInfo S where S.Drug_ID is not null") + c.sql();
        return s;
    }
    s.summarySql = QStringLiteral("select count(*),") + (f.owner ? acceptedSum(QStringLiteral("ST.StockPrice*S.StockAmount")) : QStringLiteral("0.0"))
                   + sums + QStringLiteral(" from ") + stockJoin(hasDrug(f))
                   + QStringLiteral(" cross join DrugInfo D where S.Stock_Index=ST.Stock_Index and ST.Drug_ID=D.Drug_ID") + c.sql();
    return s;
}

StockStatement PartStockStatement(const StockFilter& f)
{
    StockStatement s;
    Conditions c;
    c.addText(QStringLiteral("D.DrugType"), QStringLiteral(":drugtype"), f.drugType);
    c.addText(QStringLiteral("D.DrugType1"), QStringLiteral(":drugtype1"), f.drugType1);
    // "全部" still means the known storage places only.
    if (!f.place.isEmpty())
        c.add(QStringLiteral("PS.Cabinet=:place"), QStringLiteral(":place"), f.place);
    else
        c.parts << QStringLiteral("PS.Cabinet in (select Name from Cabinet)");
    const QString inPrice = f.owner ? QStringLiteral("PS.InPrice as InPrice,PS.InPrice*PS.StockAmount as InputSum,")
                                    : QStringLiteral("0.0 as InPrice,0.0 as InputSum,");
    s.sql = QStringLiteral("select PS.AutoIndex as AutoIndex,P.PartName as PartName,P.PartSpec as PartSpec,P.DrugUnit as DrugUnit,"
                           "D.Manufacturer as Manufacturer,D.DrugKind as DrugKind,D.IsRecipe as IsRecipe,"
                           "PS.StockAmount as StockAmount,")
            + inPrice
            + QStringLiteral("PS.OutPrice as OutPrice,PS.OutPrice*PS.StockAmount as SaleSum,PS.Cabinet as Cabinet,"
                             "ST.StockDate as StockDate,ST.ProductNo as ProductNo,coalesce(SP.Name,'') as Name"
                             " from PartStorageInfo PS join StockInfo ST on PS.Stock_Index=ST.Stock_Index"
                             " join DrugInfo D on ST.Drug_ID=D.Drug_ID"
                             " join DrugPart P on P.Drug_ID=D.Drug_ID"
                             " left join SupplyerInfo SP on SP.Supplyer_ID=ST.Supplyer_ID"
                             " where 1=1")
            + c.sql();
    s.binds = c.binds;
    s.order = QStringLiteral("PartName,AutoIndex");
    return s;
}

std::optional<StockSummary> SummariseStock(const QSqlDatabase& db, const StockStatement& s, Sql::Error* err)
{
    const QString sql = s.summarySql.isEmpty()
                            ? QStringLiteral("select count(*),sum(InputSum),sum(SaleSum) from (") + s.sql + QStringLiteral(") SQ")
                            : s.summarySql;
    const auto row = Sql::firstRow(db, sql, s.summarySql.isEmpty() || s.summaryBinds.empty() ? s.binds : s.summaryBinds, err);
    if (!row)
        return std::nullopt;
    StockSummary out;
    out.count = row->value(0).toInt();
    out.inputSum = row->value(1).toDouble(); // no rows: NULL, 0
    out.saleSum = row->value(2).toDouble();
    if (row->count() > 3)
        out.uncounted = row->value(3).toInt();
    return out;
}

QString StockTotalLabel(const QString& name, const QString& colon, const StockSummary& s)
{
    return s.uncounted > 0 ? name + QStringLiteral("(仅合格库存)") + colon : name + colon;
}

StockStatement LowStockStatement()
{
    StockStatement s;
    s.sql = QStringLiteral("select D.Drug_ID as Drug_ID,S.AutoIndex as AutoIndex,ST.StockDate as StockDate,D.DrugName as DrugName,"
                           "D.DrugSpec as DrugSpec,D.DrugUnit as DrugUnit,D.Manufacturer as Manufacturer,D.DrugType as DrugType,"
                           "coalesce(SP.Name,'') as Name,ST.ProductNo as ProductNo,D.LowLevel as LowLevel,"
                           "coalesce(S.StockAmount,0) as StockAmount,ST.StockPrice as StockPrice,S.OutPrice as OutPrice,"
                           "S.Cabinet as Cabinet"
                           " from DrugInfo D"
                           " left join (StockInfo ST join StorageInfo S on S.Stock_Index=ST.Stock_Index and S.StockAmount>0)"
                           " on ST.Drug_ID=D.Drug_ID and ST.Conclusion='合格'"
                           " left join SupplyerInfo SP on SP.Supplyer_ID=ST.Supplyer_ID"
                           " where D.Drug_ID in (")
            + QStringLiteral("select D.Drug_ID") + QString::fromUtf8(LowStockDrugs) + QStringLiteral(")");
    s.order = QStringLiteral("DrugName,Drug_ID,AutoIndex");
    return s;
}

std::optional<int> LowStockRowCount(const QSqlDatabase& db, Sql::Error* err)
{
    // The list's lines without building them: each drug below its minimum shows its accepted
    // storage rows with stock, or one line when it has none, counted from the storage rows'
    // copy of their batch's drug and conclusion in ix_StorageInfo_Drug_ID_Stock alone. (Counting
    // the list itself read four times as long at a store's size.)
    const auto n = Sql::scalar(db,
                               QStringLiteral("select coalesce(sum(case when n>0 then n else 1 end),0) from (select (select count(*)"
                                              " from StorageInfo S where S.Drug_ID=D.Drug_ID and S.Conclusion='合格' and S.StockAmount>0) as n")
                                   + QString::fromUtf8(LowStockDrugs) + QStringLiteral(") Q"),
                               {}, err);
    if (!n)
        return std::nullopt;
    return n->toInt();
}
