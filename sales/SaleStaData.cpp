#include "sales/SaleStaData.h"

#include "app/DataModule.h"
#include "app/Money.h"

#include <QSqlRecord>

namespace {

// Where a statement's lines come from: whole packs, or opened-pack parts in packs. The drug
// dictionary is joined only where the statement shows or filters by its columns: a drug with
// sale lines is never deleted, so the join drops no line and the sums skip a lookup per line.
struct SaleSource {
    enum Tables { WholeLines, PartLines, BothMerged } tables;
    QString from(bool withDrug) const
    {
        switch (tables) {
        case WholeLines:
            return withDrug ? QStringLiteral(" from SaleDetail S join DrugInfo D on D.Drug_ID=S.Drug_ID")
                            : QStringLiteral(" from SaleDetail S");
        case PartLines:
            return withDrug ? QStringLiteral(" from PartSaleDetail S join DrugPart P on P.Part_ID=S.Part_ID join DrugInfo D on D.Drug_ID=P.Drug_ID")
                            : QStringLiteral(" from PartSaleDetail S join DrugPart P on P.Part_ID=S.Part_ID");
        case BothMerged:
            break;
        }
        // Both tables read bare under one name: the period and the line's own filters reach each
        // table as its own conditions, so PostgreSQL merges them in time order from their time
        // indexes (with a join inside a part it sorted the whole period before the first row).
        // The drug is always joined (the list shows its names): an opened-pack line whose split
        // setting is gone drops out, as in the part table's own join.
        static const QString columns = QStringLiteral("S.AutoIndex,S.SaleTime,S.TicketNo,S.ProductNo,S.SaleAmount,S.SaleOnce,S.InPrice,S.OutPrice,"
                                                      "S.OutPrice1,S.Customer_ID,S.Oper_ID,S.Sale_ID");
        return QStringLiteral(" from (select %1,S.Drug_ID,cast(null as integer) as Part_ID from SaleDetail S union all"
                              " select %1,cast(null as integer),S.Part_ID from PartSaleDetail S) S"
                              " left join DrugPart P on P.Part_ID=S.Part_ID")
                   .arg(columns)
               + QStringLiteral(" join DrugInfo D on D.Drug_ID=coalesce(P.Drug_ID,S.Drug_ID)");
    }
    QString drug() const
    {
        return tables == WholeLines ? QStringLiteral("S.Drug_ID") : tables == PartLines ? QStringLiteral("P.Drug_ID") : QStringLiteral("coalesce(P.Drug_ID,S.Drug_ID)");
    }
    // Packs sold.
    QString quantity() const
    {
        return tables == WholeLines  ? QStringLiteral("S.SaleAmount")
               : tables == PartLines ? QStringLiteral("S.SaleAmount/nullif(P.PartAmount,0)")
                                     : QStringLiteral("case when S.Part_ID is null then S.SaleAmount else S.SaleAmount/nullif(P.PartAmount,0) end");
    }
};
const SaleSource Whole{SaleSource::WholeLines};
const SaleSource Parts{SaleSource::PartLines};
const SaleSource Merged{SaleSource::BothMerged};

// Line sums on the line's own prices (parts: per part and in parts).
const QString SaleSumExpr = QStringLiteral("S.OutPrice*S.SaleOnce*S.SaleAmount");
const QString ProfitExpr = QStringLiteral("(S.OutPrice-S.InPrice)*S.SaleOnce*S.SaleAmount");
// The discount given: (list price - price sold) x quantity x doses; a line without a stored
// list price counts as sold at list price.
const QString DiscountExpr = QStringLiteral("(coalesce(S.OutPrice1,S.OutPrice)-S.OutPrice)*S.SaleOnce*S.SaleAmount");
// The same for sums: most lines are sold at list price, and a compare skips their arithmetic
// (they add 0, as the full expression gives them).
const QString DiscountSumExpr = QStringLiteral("case when S.OutPrice1=S.OutPrice then 0.0 else %1 end").arg(DiscountExpr);

// Conditions with their values; every value gets a name of its own, so the arms of a union
// can repeat a condition.
class Conds {
public:
    explicit Conds(Sql::Binds& b) : m_b(b) {}
    void add(const QString& expr, const QString& op, const QVariant& v)
    {
        const QString name = QStringLiteral(":p%1").arg(m_b.size());
        m_b.emplace_back(name, v);
        m_text += QStringLiteral(" and ") + expr + op + name;
    }
    void eq(const QString& expr, const QVariant& v) { add(expr, QStringLiteral("="), v); }
    void period(const QString& column, const QDate& from, const QDate& to)
    {
        add(column, QStringLiteral("<="), DbValue::dayEnd(to));
        add(column, QStringLiteral(">="), DbValue::dayStart(from));
    }
    QString text() const { return m_text; }

private:
    Sql::Binds& m_b;
    QString m_text;
};

// The operator a statement is restricted to: the filter's with A2, else always the own one.
std::optional<QString> operatorOf(const SaleStaFilter& f)
{
    if (!f.allSales)
        return f.ownOper;
    if (f.oper.isEmpty())
        return std::nullopt;
    return f.oper;
}

// Whether the filters test columns of the drug dictionary.
bool filtersByDrugColumns(const SaleStaFilter& f)
{
    return !f.type.isEmpty() || !f.subType.isEmpty() || !f.kind.isEmpty();
}

// The period and filters of a sale line statement; operColumn compares the operator filter,
// timeColumn the period.
QString saleConditions(const SaleSource& src, const SaleStaFilter& f, const QString& operColumn, Sql::Binds& b,
                       const QString& timeColumn = QStringLiteral("S.SaleTime"))
{
    Conds c(b);
    c.period(timeColumn, f.from, f.to);
    if (f.drugId.isValid())
        c.eq(src.drug(), f.drugId);
    if (const auto oper = operatorOf(f))
        c.eq(operColumn, *oper);
    if (f.allSales && !f.saler.isEmpty())
        c.eq(QStringLiteral("S.Sale_ID"), f.saler);
    if (!f.type.isEmpty())
        c.eq(QStringLiteral("D.DrugType"), f.type);
    if (!f.subType.isEmpty())
        c.eq(QStringLiteral("D.DrugType1"), f.subType);
    if (!f.kind.isEmpty())
        c.eq(QStringLiteral("D.DrugKind"), f.kind);
    return c.text();
}

// SQLite groups by sorting: a year of lines taken by the time index is sorted line by line,
// which costs several times more than reading the grouping key's sums index in its order
// (each line's time tested there). "+" keeps the time index out of the plan of a period
// longer than a quarter; a shorter one still narrows by it. By drug, the drugs are walked in
// key order and each one's period is a range of the drug's sums index, so no line's time is
// tested. The opened-pack lines are few and are read per pack from their own sums index.
// PostgreSQL groups by hashing.
constexpr qint64 LongPeriodDays = 92;
bool wholeLinesInKeyOrder(const QSqlDatabase& db, const SaleSource& src, const SaleStaFilter& f)
{
    return src.tables == SaleSource::WholeLines && !Dialect::of(db).isPostgres() && f.from.daysTo(f.to) > LongPeriodDays;
}

// One group per drug or person from one table.
QString statisticsArm(const QSqlDatabase& db, const SaleSource& src, const SaleStaFilter& f, SaleStaMode mode, Sql::Binds& b)
{
    const QString key = mode == SaleStaMode::ByDrug    ? src.drug()
                        : mode == SaleStaMode::BySaler ? QStringLiteral("S.Sale_ID")
                                                       : QStringLiteral("S.Oper_ID");
    const QString operColumn = mode == SaleStaMode::ByCashier ? QStringLiteral("S.Oper_ID") : QStringLiteral("S.Sale_ID");
    const QString keyName = mode == SaleStaMode::ByDrug ? QStringLiteral("Drug_ID") : QStringLiteral("Oper_ID");
    const QString sums = QStringLiteral("sum(S.SaleOnce*%1) as AmountSum,sum(%2) as SaleSum,sum(%3) as Profit,sum(%4) as DiscountSum")
                             .arg(src.quantity(), SaleSumExpr, ProfitExpr, DiscountSumExpr);
    if (wholeLinesInKeyOrder(db, src, f) && mode == SaleStaMode::ByDrug) {
        // A line whose drug is gone would be dropped by the list's own join to the dictionary.
        return QStringLiteral("select D.Drug_ID as Drug_ID,") + sums
               + QStringLiteral(" from DrugInfo D join SaleDetail S on S.Drug_ID=D.Drug_ID where 1=1")
               + saleConditions(src, f, operColumn, b) + QStringLiteral(" group by D.Drug_ID");
    }
    return QStringLiteral("select %1 as %2,").arg(key, keyName) + sums + src.from(filtersByDrugColumns(f)) + QStringLiteral(" where 1=1")
           + saleConditions(src, f, operColumn, b, wholeLinesInKeyOrder(db, src, f) ? QStringLiteral("+S.SaleTime") : QStringLiteral("S.SaleTime"))
           + QStringLiteral(" group by ") + key;
}

} // namespace

SaleStaQuery BuildSaleStatistics(const QSqlDatabase& db, const SaleStaFilter& f, SaleStaMode mode)
{
    SaleStaQuery q;
    const QString arms = statisticsArm(db, Whole, f, mode, q.binds) + QStringLiteral(" union all ")
                         + statisticsArm(db, Parts, f, mode, q.binds);
    // The listed rows L are built once (a name used twice is materialised on both engines) and
    // the totals T are one pass over them, joined to every row: the grouping runs once for list
    // and totals alike, and window sums over the whole list cost more than that pass.
    QString cols = QStringLiteral("X.AmountSum as AmountSum1,X.SaleSum as SaleSum1,");
    QString totals = QStringLiteral("sum(L.AmountSum1) as StaAmount,sum(L.SaleSum1) as StaSale,");
    if (f.allSales) {
        cols += QStringLiteral("X.Profit as Profit1,");
        totals += QStringLiteral("sum(L.Profit1) as StaProfit,");
    }
    cols += QStringLiteral("X.DiscountSum as DiscountSum");
    totals += QStringLiteral("sum(L.DiscountSum) as StaDiscount,count(*) as StaRows");
    QString rows;
    if (mode == SaleStaMode::ByDrug) {
        rows = QStringLiteral("select X.Drug_ID as Drug_ID,D.DrugName as DrugName1,D.DrugSpec as DrugSpec1,"
                              "D.Manufacturer as Manufacturer1,D.PassNo as PassNo,")
               + cols + QStringLiteral(" from (") + arms + QStringLiteral(") X join DrugInfo D on D.Drug_ID=X.Drug_ID");
        q.order = QStringLiteral("DrugName1,Drug_ID");
    } else {
        // Whole and part lines of one person make one row.
        QString sums = QStringLiteral("sum(X.AmountSum) as AmountSum,sum(X.SaleSum) as SaleSum,");
        if (f.allSales)
            sums += QStringLiteral("sum(X.Profit) as Profit,");
        sums += QStringLiteral("sum(X.DiscountSum) as DiscountSum");
        rows = QStringLiteral("select X.Oper_ID as Oper_ID,coalesce(O.OperName,X.Oper_ID) as SaleMan1,") + cols
               + QStringLiteral(" from (select X.Oper_ID as Oper_ID,") + sums + QStringLiteral(" from (") + arms
               + QStringLiteral(") X group by X.Oper_ID) X left join OperInfo O on O.Oper_ID=X.Oper_ID");
        q.order = QStringLiteral("Oper_ID");
    }
    q.sql = QStringLiteral("with L as (") + rows + QStringLiteral("),T as (select ") + totals
            + QStringLiteral(" from L) select L.*,T.* from T cross join L");
    return q;
}

std::optional<std::vector<QSqlRecord>> ListSaleStatistics(const QSqlDatabase& db, const SaleStaFilter& f, SaleStaMode mode,
                                                          Sql::Error* err)
{
    const SaleStaQuery q = BuildSaleStatistics(db, f, mode);
    return Sql::rows(db, q.sql + QStringLiteral(" order by ") + q.order, q.binds, err);
}

SaleStaTotals ShowStatisticsTotals(const QSqlRecord& anyRow, bool withProfit)
{
    // An empty list has no row: every total is 0.
    SaleStaTotals t;
    t.amount = anyRow.value(QStringLiteral("StaAmount")).toDouble();
    t.sale = anyRow.value(QStringLiteral("StaSale")).toDouble();
    t.discount = anyRow.value(QStringLiteral("StaDiscount")).toDouble();
    t.count = anyRow.value(QStringLiteral("StaRows")).toLongLong();
    if (withProfit)
        t.profit = anyRow.value(QStringLiteral("StaProfit")).toDouble();
    return t;
}

namespace {

QString detailArm(const SaleSource& src, const SaleStaFilter& f, Sql::Binds& b)
{
    const QString qty = src.quantity();
    QString cost = f.allSales ? QStringLiteral("S.InPrice as InPrice1,(S.OutPrice-S.InPrice) as cPrice,"
                                               "S.InPrice*S.SaleOnce*S.SaleAmount as InSum,")
                                    + ProfitExpr + QStringLiteral(" as SaleProfit,")
                              : QStringLiteral("'***' as SaleProfit,");
    return QStringLiteral("select S.AutoIndex as AutoIndex,S.SaleTime as SaleTime,S.TicketNo as TicketNo,%1 as SaleAmount,"
                          "S.SaleOnce as SaleOnce,S.OutPrice as OutPrice,S.ProductNo as ProductNo,%2 as SaleSum,")
               .arg(qty, SaleSumExpr)
           + cost
           + QStringLiteral("D.DrugName as DrugName,D.DrugSpec as DrugSpec,D.IsRecipe as IsRecipe,D.Manufacturer as Manufacturer,"
                            "D.PassNo as PassNo,D.DrugKind as DrugKind,D.DrugUnit as DrugUnit,O.OperName as OperName,"
                            "coalesce(C.Name,'') as CustomerName,S.SaleOnce*%1 as AmountSum,%2 as DisSum")
                 .arg(qty, DiscountExpr)
           + src.from(true)
           + QStringLiteral(" left join OperInfo O on O.Oper_ID=S.Sale_ID left join Customer C on C.Customer_ID=S.Customer_ID"
                            " where 1=1")
           + saleConditions(src, f, QStringLiteral("S.Oper_ID"), b);
}

// The sums of the same lines without the columns only shown (operator and customer joins
// drop no line: they are LEFT JOINs on unique keys).
QString detailSumsArm(const SaleSource& src, const SaleStaFilter& f, Sql::Binds& b)
{
    return QStringLiteral("select S.SaleOnce*%1 as AmountSum,%2 as SaleSum,%3 as SaleProfit,%4 as DisSum")
               .arg(src.quantity(), SaleSumExpr, f.allSales ? ProfitExpr : QStringLiteral("0"), DiscountSumExpr)
           + src.from(filtersByDrugColumns(f)) + QStringLiteral(" where 1=1") + saleConditions(src, f, QStringLiteral("S.Oper_ID"), b);
}

} // namespace

SaleStaQuery ListSaleDetail(const QSqlDatabase& db, const SaleStaFilter& f)
{
    SaleStaQuery q;
    // SQLite merges the two parts in time order by itself.
    q.sql = Dialect::of(db).isPostgres() ? detailArm(Merged, f, q.binds)
                                         : detailArm(Whole, f, q.binds) + QStringLiteral(" union all ") + detailArm(Parts, f, q.binds);
    q.order = QStringLiteral("SaleTime,TicketNo,AutoIndex");
    return q;
}

std::optional<SaleStaTotals> ShowDetailTotals(const QSqlDatabase& db, const SaleStaFilter& f, Sql::Error* err)
{
    Sql::Binds b;
    const QString lines = detailSumsArm(Whole, f, b) + QStringLiteral(" union all ") + detailSumsArm(Parts, f, b);
    const auto row = Sql::firstRow(db,
                                   QStringLiteral("select sum(AmountSum),sum(SaleSum),sum(DisSum),sum(SaleProfit),count(*) from (")
                                       + lines + QStringLiteral(") T"),
                                   b, err);
    if (!row)
        return std::nullopt;
    // No lines: NULL sums, shown as 0.
    SaleStaTotals t;
    t.amount = row->value(0).toDouble();
    t.sale = row->value(1).toDouble();
    t.discount = row->value(2).toDouble();
    if (f.allSales)
        t.profit = row->value(3).toDouble();
    t.count = row->value(4).toLongLong();
    return t;
}

namespace {

const QString RealExpr = QStringLiteral("CD.AmountTotal*CD.Discount/100");
const QString NetExpr = QStringLiteral("(CD.AmountTotal*CD.Discount/100-CD.Cash)");

QString customerConditions(const SaleStaFilter& f, Sql::Binds& b)
{
    Conds c(b);
    c.period(QStringLiteral("CD.SaleDate"), f.from, f.to);
    if (const auto oper = operatorOf(f))
        c.eq(QStringLiteral("CD.Oper_ID"), *oper);
    if (f.customerId.isValid())
        c.eq(QStringLiteral("CD.Customer_ID"), f.customerId);
    return c.text();
}

// A net split into what is received (net above 0) and what is paid back (below 0).
QString splitColumns(const QString& net, const char* receivable, const char* payable)
{
    return QStringLiteral("case when %1>0 then %1 else 0 end as %2,case when %1<0 then -(%1) else 0 end as %3")
        .arg(net, QLatin1String(receivable), QLatin1String(payable));
}

} // namespace

SaleStaQuery ListCustomerAccounts(const QSqlDatabase&, const SaleStaFilter& f, bool perCustomer)
{
    SaleStaQuery q;
    const QString from = QStringLiteral(" from CustomerDetail CD left join Customer C on C.Customer_ID=CD.Customer_ID");
    if (perCustomer) {
        q.sql = QStringLiteral("select CD.Customer_ID as Customer_ID,coalesce(C.Name,'') as Name,sum(CD.AmountTotal) as Total,"
                               "sum(%1) as RealA,sum(CD.Cash) as Ca,")
                    .arg(RealExpr)
                + splitColumns(QStringLiteral("sum") + NetExpr, "Ac", "Pa") + from + QStringLiteral(" where 1=1")
                + customerConditions(f, q.binds) + QStringLiteral(" group by CD.Customer_ID,C.Name");
        q.order = QStringLiteral("Name,Customer_ID");
    } else {
        q.sql = QStringLiteral("select CD.SaleDate as SaleDate,coalesce(C.Name,'') as Name,CD.AmountTotal as AmountTotal,"
                               "CD.Discount as Discount,%1 as RealAmount,CD.Cash as Cash,")
                    .arg(RealExpr)
                + splitColumns(NetExpr, "Accept", "Paid")
                + QStringLiteral(",O.OperName as Operator,CD.ActionMemo as Memo") + from
                + QStringLiteral(" left join OperInfo O on O.Oper_ID=CD.Oper_ID where 1=1") + customerConditions(f, q.binds);
        q.order = QStringLiteral("SaleDate");
    }
    return q;
}

std::optional<CustomerTotals> ShowCustomerPeriodTotals(const QSqlDatabase& db, const SaleStaFilter& f, Sql::Error* err)
{
    Sql::Binds b;
    const QString where = customerConditions(f, b);
    const auto net = Sql::scalar(db, QStringLiteral("select sum") + NetExpr + QStringLiteral(" from CustomerDetail CD where 1=1") + where,
                                 b, err);
    if (!net)
        return std::nullopt;
    const Money::Split s = Money::splitNet(net->toDouble());
    return CustomerTotals{s.receivable, s.payable};
}

std::optional<CustomerTotals> ShowCustomerBalances(const QSqlDatabase& db, const QVariant& customerId, Sql::Error* err)
{
    Sql::Binds b;
    QString sql = QStringLiteral("select sum(Receive),sum(Pay) from Customer");
    if (customerId.isValid()) {
        sql += QStringLiteral(" where Customer_ID=:id");
        b.emplace_back(QStringLiteral(":id"), customerId);
    }
    const auto row = Sql::firstRow(db, sql, b, err);
    if (!row)
        return std::nullopt;
    return CustomerTotals{row->value(0).toDouble(), row->value(1).toDouble()};
}

std::optional<std::vector<SalesTrendPoint>> ShowSalesTrend(const QSqlDatabase& db, const SaleStaFilter& f, Sql::Error* err)
{
    // Each day of the period adds up its own range of the time index: grouping the lines by
    // their day instead would sort every line of the period (SQLite). Days without a sale
    // give no point, and a line's time part does not matter.
    const Dialect d = Dialect::of(db);
    const bool pg = d.isPostgres();
    Sql::Binds b{{QStringLiteral(":first"), DbValue::dayStart(f.from)}, {QStringLiteral(":last"), DbValue::dayStart(f.to)}};
    // A day's lines; each use names its own drug value.
    const auto dayLines = [&](const QString& sum) {
        QString sql = QStringLiteral("(select sum(%1) from SaleDetail S where S.SaleTime>=Days.DayStart and S.SaleTime<%2")
                          .arg(sum, d.addDays(QStringLiteral("Days.DayStart"), 1));
        if (f.drugId.isValid()) {
            const QString name = QStringLiteral(":drug%1").arg(b.size());
            sql += QStringLiteral(" and S.Drug_ID=") + name;
            b.emplace_back(name, f.drugId);
        }
        return sql + QLatin1Char(')');
    };
    const QString first = pg ? QStringLiteral("cast(:first as timestamp)") : QStringLiteral(":first");
    const QString last = pg ? QStringLiteral("cast(:last as timestamp)") : QStringLiteral(":last");
    const QString day = pg ? QStringLiteral("cast(DayStart as date)") : QStringLiteral("substr(DayStart,1,10)");
    const auto rows = Sql::rows(db,
                                QStringLiteral("with recursive Days(DayStart) as (select %1 union all select %2 from Days where DayStart<%3)"
                                               " select %4 as SaleDay,TotalAmount,TotalProfit from (select Days.DayStart as DayStart,"
                                               "%5 as TotalAmount,%6 as TotalProfit from Days) T where TotalAmount is not null"
                                               " order by DayStart")
                                    .arg(first, d.addDays(QStringLiteral("DayStart"), 1), last, day, dayLines(SaleSumExpr),
                                         dayLines(ProfitExpr)),
                                b, err);
    if (!rows)
        return std::nullopt;
    std::vector<SalesTrendPoint> out;
    out.reserve(rows->size());
    for (const QSqlRecord& r : *rows)
        out.push_back({r.value(0).toDate(), r.value(1).toDouble(), r.value(2).toDouble()});
    return out;
}
