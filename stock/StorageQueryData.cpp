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

// The drug's own conditions: type, sub-type, the taken drug, kind.
Conditions drugConditions(const StockFilter& f, bool withDrug)
{
    Conditions c;
    c.addText(QStringLiteral("D.DrugType"), QStringLiteral(":drugtype"), f.drugType);
    c.addText(QStringLiteral("D.DrugType1"), QStringLiteral(":drugtype1"), f.drugType1);
    if (withDrug && f.drugId.isValid() && !f.drugId.isNull())
        c.add(QStringLiteral("D.Drug_ID=:drug"), QStringLiteral(":drug"), f.drugId.toInt());
    c.addText(QStringLiteral("D.DrugKind"), QStringLiteral(":drugkind"), f.drugKind);
    return c;
}

const char* const DrugGroup =
    " group by D.Drug_ID,D.DrugName,D.SecondName,D.DrugSpec,D.DrugUnit,D.Manufacturer,D.PassNo,D.DrugKind,D.IsRecipe,D.LowLevel";

QString drugColumns()
{
    return QStringLiteral("D.Drug_ID as Drug_ID,D.DrugName as DrugName,D.SecondName as SecondName,D.DrugSpec as DrugSpec,"
                          "D.DrugUnit as DrugUnit,D.Manufacturer as Manufacturer,D.PassNo as PassNo,D.DrugKind as DrugKind,"
                          "D.IsRecipe as IsRecipe,D.LowLevel as LowLevel,");
}

// Drugs with a minimum above 0 whose accepted stock total is at most that minimum.
const char* const LowStockDrugs =
    "select D.Drug_ID from DrugInfo D"
    " left join (StockInfo ST join StorageInfo S on S.Stock_Index=ST.Stock_Index)"
    " on ST.Drug_ID=D.Drug_ID and ST.Conclusion='合格'"
    " where D.LowLevel>0"
    " group by D.Drug_ID,D.LowLevel"
    " having coalesce(sum(S.StockAmount),0)<=D.LowLevel";

} // namespace

StockStatement StockTotalsStatement(const StockFilter& f)
{
    StockStatement s;
    const Conditions drug = drugConditions(f, !f.belowMinimum);
    s.binds = drug.binds;
    s.order = QStringLiteral("DrugName,Drug_ID");
    const QString inputSum = f.owner ? QStringLiteral("sum(S.StockAmount*ST.StockPrice)") : QStringLiteral("0.0");
    if (!f.belowMinimum) {
        Conditions place;
        place.addText(QStringLiteral("S.Cabinet"), QStringLiteral(":place"), f.place);
        s.sql = QStringLiteral("select ") + drugColumns()
                + QStringLiteral("sum(S.StockAmount) as sum,") + inputSum
                + QStringLiteral(" as InputSum,sum(S.OutPrice*S.StockAmount) as SaleSum"
                                 " from StorageInfo S join StockInfo ST on S.Stock_Index=ST.Stock_Index"
                                 " join DrugInfo D on ST.Drug_ID=D.Drug_ID"
                                 " where ST.Conclusion='合格'")
                + drug.sql() + place.sql() + QLatin1String(DrugGroup)
                + QStringLiteral(" having sum(S.StockAmount)<=:max1 and sum(S.StockAmount)>=:min1");
        s.binds.insert(s.binds.end(), place.binds.begin(), place.binds.end());
        s.binds.emplace_back(QStringLiteral(":max1"), f.maximum);
        s.binds.emplace_back(QStringLiteral(":min1"), f.minimum);
        return s;
    }
    // Per drug, over its accepted rows (at the chosen place): a drug without any is compared
    // with total 0, but listed only when it has a minimum at all.
    QString placeJoin;
    if (!f.place.isEmpty()) {
        placeJoin = QStringLiteral(" and S.Cabinet=:place");
        s.binds.emplace_back(QStringLiteral(":place"), f.place);
    }
    s.sql = QStringLiteral("select ") + drugColumns()
            + QStringLiteral("coalesce(sum(S.StockAmount),0) as sum,coalesce(") + inputSum
            + QStringLiteral(",0) as InputSum,coalesce(sum(S.OutPrice*S.StockAmount),0) as SaleSum"
                             " from DrugInfo D"
                             " left join (StockInfo ST join StorageInfo S on S.Stock_Index=ST.Stock_Index")
            + placeJoin
            + QStringLiteral(") on ST.Drug_ID=D.Drug_ID and ST.Conclusion='合格'"
                             " where 1=1")
            + drug.sql() + QLatin1String(DrugGroup)
            + QStringLiteral(" having coalesce(sum(S.StockAmount),0)<=D.LowLevel and (count(S.AutoIndex)>0 or D.LowLevel>0)");
    return s;
}

StockStatement StockDetailStatement(const StockFilter& f)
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
    s.sql = QStringLiteral("select S.AutoIndex as AutoIndex,D.Drug_ID as Drug_ID,D.DrugName as DrugName,D.SecondName as SecondName,"
                           "D.DrugSpec as DrugSpec,D.DrugUnit as DrugUnit,D.Manufacturer as Manufacturer,D.DrugKind as DrugKind,"
                           "D.IsRecipe as IsRecipe,S.StockAmount as StockAmount,S.OutPrice as OutPrice,S.Cabinet as Cabinet,")
            + prices
            + QStringLiteral("S.OutPrice*S.StockAmount as SaleSum,ST.StockDate as StockDate,ST.ProductNo as ProductNo,"
                             "ST.ValidTime as ValidTime,coalesce(SP.Name,'') as Name,S.OutPrice1 as OutPrice1,"
                             "S.OutPrice2 as OutPrice2,S.OutPrice3 as OutPrice3,S.OutPrice4 as OutPrice4,S.PFPrice as PFPrice"
                             " from StorageInfo S join StockInfo ST on S.Stock_Index=ST.Stock_Index"
                             " join DrugInfo D on ST.Drug_ID=D.Drug_ID"
                             " left join SupplyerInfo SP on SP.Supplyer_ID=ST.Supplyer_ID"
                             " where 1=1")
            + c.sql();
    s.binds = c.binds;
    s.order = QStringLiteral("DrugName,AutoIndex");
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
    const auto row = Sql::firstRow(db, QStringLiteral("select count(*),sum(InputSum),sum(SaleSum) from (") + s.sql
                                           + QStringLiteral(") SQ"),
                                   s.binds, err);
    if (!row)
        return std::nullopt;
    StockSummary out;
    out.count = row->value(0).toInt();
    out.inputSum = row->value(1).toDouble(); // no rows: NULL, 0
    out.saleSum = row->value(2).toDouble();
    return out;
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
            + QString::fromUtf8(LowStockDrugs) + QStringLiteral(")");
    s.order = QStringLiteral("DrugName,Drug_ID,AutoIndex");
    return s;
}

std::optional<int> LowStockDrugCount(const QSqlDatabase& db, Sql::Error* err)
{
    const auto n = Sql::scalar(db, QStringLiteral("select count(*) from (") + QString::fromUtf8(LowStockDrugs)
                                       + QStringLiteral(") LS"),
                               {}, err);
    if (!n)
        return std::nullopt;
    return n->toInt();
}
