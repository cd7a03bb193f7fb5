/*
 * Builds the SQL behind the receipt and supplier-account lists, each as a RecordStatement with its
 * text, binds and default order. Filters become SqlWhere fragments in anonymous-namespace helpers.
 * Each totals function reuses the same helper as its list, so its count and sums cover exactly the
 * listed rows. The line totals skip the name-only joins, and the account figures add the
 * suppliers' stored balances.
 */
#include "StockQueryData.h"

namespace {

// The period and the conditions the receipt notes share with the lines (on alias a).
SqlWhere noteConditions(const ReceiptFilter& f, const QString& a)
{
    SqlWhere c;
    // throughSecond makes f.to inclusive to the second, and the bounds are bound as :stime and
    // :etime.
    c.addPeriod(a + QStringLiteral(".StockDate"), Sql::Period::throughSecond(f.from, f.to));
    // This condition has no value, so it is appended as plain SQL with nothing bound.
    if (f.inspectedOnly)
        c.sql += QStringLiteral(" and ") + a + QStringLiteral(".Conclusion is not NULL");
    // An invalid or NULL key adds no condition. Otherwise the id is bound as an int.
    if (HasKey(f.supplierId))
        c.add(a + QStringLiteral(".Supplyer_ID=:supplier"), QStringLiteral(":supplier"), f.supplierId.toInt());
    return c;
}

// Every condition of the line page, on the receipt line ST and its drug D.
SqlWhere lineConditions(const QSqlDatabase& db, const ReceiptFilter& f)
{
    // The line page uses alias ST, so notes and lines share the period, inspection and supplier
    // conditions, parameter names included.
    SqlWhere c = noteConditions(f, QStringLiteral("ST"));
    if (f.specialOnly)
        c.sql += QStringLiteral(" and D.isSpecial=1");
    c.addText(QStringLiteral("D.DrugKind"), QStringLiteral(":kind"), f.drugKind);
    // Nation::All adds nothing. Domestic maps to DrugNation=1 and Imported to 0.
    if (f.nation == ReceiptFilter::Nation::Domestic)
        c.sql += QStringLiteral(" and D.DrugNation=1");
    else if (f.nation == ReceiptFilter::Nation::Imported)
        c.sql += QStringLiteral(" and D.DrugNation=0");
    if (HasKey(f.drugId))
        c.add(QStringLiteral("ST.Drug_ID=:drug"), QStringLiteral(":drug"), f.drugId.toInt());
    c.addText(QStringLiteral("D.DrugType"), QStringLiteral(":type"), f.drugType);
    c.addText(QStringLiteral("D.DrugType1"), QStringLiteral(":type1"), f.drugType1);
    // The dialect supplies a case-insensitive LIKE form for the connected database.
    const Dialect d = Dialect::of(db);
    if (!f.ticketNo.isEmpty())
        c.add(d.ciLike(QStringLiteral("ST.TicketNo"), QStringLiteral(":ticket")), QStringLiteral(":ticket"), f.ticketNo + QLatin1Char('%'));
    if (!f.stockNo.isEmpty())
        c.add(d.ciLike(QStringLiteral("ST.StockNo"), QStringLiteral(":stockno")), QStringLiteral(":stockno"),
              f.stockNo + QLatin1Char('%'));
    return c;
}

// A line may lie at several places after moves: it is listed once, with one of their retail
// prices (they agree unless a place was repriced alone).
const char* const RetailPrice = "(select max(SR.OutPrice) from StorageInfo SR where SR.Stock_Index=ST.Stock_Index)";

} // namespace

RecordStatement ReceiptNotesStatement(const ReceiptFilter& f)
{
    const SqlWhere c = noteConditions(f, QStringLiteral("S"));
    RecordStatement s;
    // Each distinct StockDate, operator and supplier forms one note. The outer select * over T
    // lets the list put an ORDER BY on the aliases.
    s.sql = QStringLiteral("select * from (select S.StockDate as StockDate,O.OperName as OperName,"
                           "coalesce(S.Supplyer_ID,0) as Supplyer_ID,coalesce(SP.Name,'') as Name,"
                           "sum(S.StockAmount) as Amount,sum(S.StockAmount*S.StockPrice) as CashAmount"
                           " from StockInfo S left join OperInfo O on O.Oper_ID=S.Oper_ID"
                           " left join SupplyerInfo SP on SP.Supplyer_ID=S.Supplyer_ID where 1=1")
            + c.sql + QStringLiteral(" group by S.StockDate,S.Oper_ID,O.OperName,S.Supplyer_ID,SP.Name) T");
    s.binds = c.binds;
    s.order = QStringLiteral("StockDate,Name");
    return s;
}

RecordStatement ReceiptLinesStatement(const QSqlDatabase& db, const ReceiptFilter& f)
{
    const SqlWhere c = lineConditions(db, f);
    RecordStatement s;
    // The derived columns are computed over T's OutPrice. A NULL retail price makes SumOutAmount,
    // CPrice and CSum NULL.
    s.sql = QStringLiteral("select T.*,T.StockAmount*T.OutPrice as SumOutAmount,(T.OutPrice-T.StockPrice) as CPrice,"
                           "(T.OutPrice-T.StockPrice)*T.StockAmount as CSum from ("
                           "select ST.Stock_Index as Stock_Index,D.DrugName as DrugName,D.SecondName as SecondName,"
                           "D.DrugSpec as DrugSpec,D.HaveRegBand as HaveRegBand,D.Drug_ID as Drug_ID,D.IsQualified as IsQualified,"
                           "D.RegisterNo as RegisterNo,")
            + QLatin1String(RetailPrice)
            + QStringLiteral(" as OutPrice,D.MedicamentType as MedicamentType,D.DrugUnit as DrugUnit,D.DrugKind as DrugKind,"
                             "D.IsRecipe as IsRecipe,D.PassNo as PassNo,ST.ProductDate as ProductDate,O.OperName as OperName,"
                             "O2.OperName as OperName1,coalesce(SP.Name,'') as Name,D.Manufacturer as Manufacturer,"
                             "ST.ProductNo as ProductNo,ST.Book as Book,ST.StockDate as StockDate,ST.StockAmount as StockAmount,"
                             "ST.StockPrice as StockPrice,ST.StockAmount*ST.StockPrice as SumAmount,ST.ValidTime as ValidTime,"
                             "ST.TicketNo as TicketNo,ST.StockNo as StockNo,ST.Quality as Quality,ST.Package as Package,"
                             "ST.Conclusion as Conclusion"
                             " from StockInfo ST join DrugInfo D on D.Drug_ID=ST.Drug_ID"
                             " left join OperInfo O on O.Oper_ID=ST.Oper_ID left join OperInfo O2 on O2.Oper_ID=ST.Oper_ID2"
                             " left join SupplyerInfo SP on SP.Supplyer_ID=ST.Supplyer_ID where 1=1")
            + c.sql + QStringLiteral(") T");
    s.binds = c.binds;
    s.order = QStringLiteral("StockDate,Stock_Index");
    return s;
}

std::optional<RecordTotals> ReceiptNoteTotals(const QSqlDatabase& db, const ReceiptFilter& f, Sql::Error* err)
{
    const RecordStatement s = ReceiptNotesStatement(f);
    // The totals wrap the grouped statement, so count(*) counts notes rather than lines, with the
    // same binds.
    const auto row = Sql::firstRow(db, QStringLiteral("select count(*),sum(Amount),sum(CashAmount) from (") + s.sql + QStringLiteral(") N"),
                                   s.binds, err);
    if (!row)
        return std::nullopt;
    // Notes carry no retail sum, so the fourth field is 0.
    return RecordTotals{row->value(0).toInt(), row->value(1).toDouble(), row->value(2).toDouble(), 0};
}

std::optional<RecordTotals> ReceiptLineTotals(const QSqlDatabase& db, const ReceiptFilter& f, Sql::Error* err)
{
    // The same rows as the list without the joins that only fetch names.
    const SqlWhere c = lineConditions(db, f);
    // DrugInfo stays joined because the conditions test D columns. Leaving out the left joins
    // keeps the same rows.
    const auto row = Sql::firstRow(db,
                                   QStringLiteral("select count(*),sum(ST.StockAmount),sum(ST.StockAmount*ST.StockPrice),"
                                                  "sum(ST.StockAmount*")
                                       + QLatin1String(RetailPrice)
                                       + QStringLiteral(") from StockInfo ST join DrugInfo D on D.Drug_ID=ST.Drug_ID where 1=1") + c.sql,
                                   c.binds, err);
    if (!row)
        return std::nullopt;
    return RecordTotals{row->value(0).toInt(), row->value(1).toDouble(), row->value(2).toDouble(), row->value(3).toDouble()};
}

QString PayableExpression(const QString& alias)
{
    // NULLs count as 0. A receipt of 100 with 30 cash gives 70; a return of -50 with 10 cash gives
    // -40.
    return QStringLiteral("(case when coalesce(%1.AmountTotal,0)<0 then coalesce(%1.AmountTotal,0)+coalesce(%1.Cash,0)"
                          " else coalesce(%1.AmountTotal,0)-coalesce(%1.Cash,0) end)")
        .arg(alias);
}

namespace {

SqlWhere accountConditions(const AccountFilter& f)
{
    SqlWhere c;
    // The account filters SupplyerDetail by its StockDate, using the same inclusive-to-the-second
    // period as the receipts.
    c.addPeriod(QStringLiteral("S.StockDate"), Sql::Period::throughSecond(f.from, f.to));
    if (HasKey(f.supplierId))
        c.add(QStringLiteral("S.Supplyer_ID=:supplier"), QStringLiteral(":supplier"), f.supplierId.toInt());
    return c;
}

} // namespace

RecordStatement SupplierAccountStatement(const AccountFilter& f)
{
    const SqlWhere c = accountConditions(f);
    const QString pay = PayableExpression(QStringLiteral("S"));
    RecordStatement s;
    s.binds = c.binds;
    // Statistics mode groups by supplier; a missing supplier shows as id 0 with an empty name.
    if (!f.detail) {
        s.sql = QStringLiteral("select * from (select coalesce(S.Supplyer_ID,0) as Supplyer_ID,coalesce(SP.Name,'') as Name,"
                               "sum(S.AmountTotal) as Total,sum(S.Cash) as Ca,sum(")
                + pay
                + QStringLiteral(") as Pa from SupplyerDetail S left join SupplyerInfo SP on SP.Supplyer_ID=S.Supplyer_ID where 1=1")
                + c.sql + QStringLiteral(" group by S.Supplyer_ID,SP.Name) T");
        s.order = QStringLiteral("Name,Supplyer_ID");
        return s;
    }
    s.sql = QStringLiteral("select * from (select coalesce(SP.Name,'') as Name,S.Supplyer_ID as Supplyer_ID,S.StockDate as StockDate,"
                           "S.AmountTotal as AmountTotal,S.Discount as Discount,S.Cash as Cash,S.ActionMemo as ActionMemo,"
                           "S.Oper_ID as Oper_ID,")
            + pay
            + QStringLiteral(" as TPay,O.OperName as OperName from SupplyerDetail S"
                             " left join SupplyerInfo SP on SP.Supplyer_ID=S.Supplyer_ID left join OperInfo O on O.Oper_ID=S.Oper_ID"
                             " where 1=1")
            + c.sql + QStringLiteral(") T");
    s.order = QStringLiteral("StockDate");
    return s;
}

std::optional<AccountFigures> SupplierAccountFigures(const QSqlDatabase& db, const AccountFilter& f, Sql::Error* err)
{
    const SqlWhere c = accountConditions(f);
    // The period figure is the summed payable over the same rows the list shows.
    const auto period = Sql::scalar(db, QStringLiteral("select sum(") + PayableExpression(QStringLiteral("S"))
                                            + QStringLiteral(") from SupplyerDetail S where 1=1") + c.sql,
                                    c.binds, err);
    if (!period)
        return std::nullopt;
    Sql::Binds binds;
    QString where;
    // The balances are filtered by supplier only, not by period, so they are the totals stored on
    // SupplyerInfo.
    if (HasKey(f.supplierId)) {
        where = QStringLiteral(" where Supplyer_ID=:supplier");
        binds.emplace_back(QStringLiteral(":supplier"), f.supplierId.toInt());
    }
    const auto balances = Sql::firstRow(db, QStringLiteral("select sum(Receive),sum(Pay) from SupplyerInfo") + where, binds, err);
    if (!balances)
        return std::nullopt;
    AccountFigures out;
    // A positive sum is owed to the supplier. Otherwise its magnitude is receivable: -25 gives
    // receive 25 and pay 0.
    const double d = period->toDouble();
    if (d > 0)
        out.pay = d;
    else
        out.receive = -d;
    // NULL sums, as for no matching supplier, read as 0.
    out.totalReceive = balances->value(0).toDouble();
    out.totalPay = balances->value(1).toDouble();
    return out;
}
