#include "sales/SaleStaData.h"

#include "app/DataModule.h"
#include "app/Money.h"

#include <QSqlRecord>

namespace {

// Where a statement's lines come from: whole packs, or opened-pack parts in packs. The drug
// dictionary is joined only where the statement shows or filters by its columns: a drug with
// sale lines is never deleted, so the join drops no line and the sums skip a lookup per line.
struct SaleSource {
    bool part;
    QString from(bool withDrug) const
    {
        if (!part)
            return withDrug ? QStringLiteral(" from SaleDetail S join DrugInfo D on D.Drug_ID=S.Drug_ID")
                            : QStringLiteral(" from SaleDetail S");
        return withDrug ? QStringLiteral(" from PartSaleDetail S join DrugPart P on P.Part_ID=S.Part_ID join DrugInfo D on D.Drug_ID=P.Drug_ID")
                        : QStringLiteral(" from PartSaleDetail S join DrugPart P on P.Part_ID=S.Part_ID");
    }
    QString drug() const { return part ? QStringLiteral("P.Drug_ID") : QStringLiteral("S.Drug_ID"); }
    // Packs sold.
    QString quantity() const { return part ? QStringLiteral("S.SaleAmount/nullif(P.PartAmount,0)") : QStringLiteral("S.SaleAmount"); }
};
const SaleSource Whole{false};
const SaleSource Parts{true};

// Line sums on the line's own prices (parts: per part and in parts).
const QString SaleSumExpr = QStringLiteral("S.OutPrice*S.SaleOnce*S.SaleAmount");
const QString ProfitExpr = QStringLiteral("(S.OutPrice-S.InPrice)*S.SaleOnce*S.SaleAmount");
// The discount given: (list price - price sold) x quantity x doses; a line without a stored
// list price counts as sold at list price.
const QString DiscountExpr = QStringLiteral("(coalesce(S.OutPrice1,S.OutPrice)-S.OutPrice)*S.SaleOnce*S.SaleAmount");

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

// The period and filters of a sale line statement; operColumn compares the operator filter.
QString saleConditions(const SaleSource& src, const SaleStaFilter& f, const QString& operColumn, Sql::Binds& b)
{
    Conds c(b);
    c.period(QStringLiteral("S.SaleTime"), f.from, f.to);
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

// One group per drug or person from one table.
QString statisticsArm(const SaleSource& src, const SaleStaFilter& f, SaleStaMode mode, Sql::Binds& b)
{
    const QString key = mode == SaleStaMode::ByDrug    ? src.drug()
                        : mode == SaleStaMode::BySaler ? QStringLiteral("S.Sale_ID")
                                                       : QStringLiteral("S.Oper_ID");
    const QString operColumn = mode == SaleStaMode::ByCashier ? QStringLiteral("S.Oper_ID") : QStringLiteral("S.Sale_ID");
    const QString keyName = mode == SaleStaMode::ByDrug ? QStringLiteral("Drug_ID") : QStringLiteral("Oper_ID");
    return QStringLiteral("select %1 as %2,sum(S.SaleOnce*%3) as AmountSum,sum(%4) as SaleSum,sum(%5) as Profit,"
                          "sum(%6) as DiscountSum")
               .arg(key, keyName, src.quantity(), SaleSumExpr, ProfitExpr, DiscountExpr)
           + src.from(filtersByDrugColumns(f)) + QStringLiteral(" where 1=1") + saleConditions(src, f, operColumn, b)
           + QStringLiteral(" group by ") + key;
}

std::optional<QSqlRecord> sumsOver(const QSqlDatabase& db, const SaleStaQuery& q, const QStringList& sums, Sql::Error* err)
{
    QStringList cols;
    for (const QString& s : sums)
        cols << QStringLiteral("sum(%1)").arg(s);
    cols << QStringLiteral("count(*)");
    return Sql::firstRow(db, QStringLiteral("select ") + cols.join(QLatin1Char(',')) + QStringLiteral(" from (") + q.sql
                                 + QStringLiteral(") T"),
                         q.binds, err);
}

// Totals of a list whose sums are named amount, sale, profit (A2 only) and discount.
std::optional<SaleStaTotals> totalsOver(const QSqlDatabase& db, const SaleStaQuery& q, bool withProfit, const QString& amount,
                                        const QString& sale, const QString& profit, const QString& discount, Sql::Error* err)
{
    QStringList sums{amount, sale, discount};
    if (withProfit)
        sums << profit;
    const auto row = sumsOver(db, q, sums, err);
    if (!row)
        return std::nullopt;
    // No rows: NULL sums, shown as 0.
    SaleStaTotals t;
    t.amount = row->value(0).toDouble();
    t.sale = row->value(1).toDouble();
    t.discount = row->value(2).toDouble();
    if (withProfit)
        t.profit = row->value(3).toDouble();
    t.count = row->value(sums.size()).toLongLong();
    return t;
}

} // namespace

SaleStaQuery BuildSaleStatistics(const QSqlDatabase&, const SaleStaFilter& f, SaleStaMode mode)
{
    SaleStaQuery q;
    const QString arms = statisticsArm(Whole, f, mode, q.binds) + QStringLiteral(" union all ")
                         + statisticsArm(Parts, f, mode, q.binds);
    const QString profit = f.allSales ? QStringLiteral("X.Profit as Profit1,") : QString();
    if (mode == SaleStaMode::ByDrug) {
        q.sql = QStringLiteral("select X.Drug_ID as Drug_ID,D.DrugName as DrugName1,D.DrugSpec as DrugSpec1,"
                               "D.Manufacturer as Manufacturer1,D.PassNo as PassNo,X.AmountSum as AmountSum1,X.SaleSum as SaleSum1,")
                + profit + QStringLiteral("X.DiscountSum as DiscountSum from (") + arms
                + QStringLiteral(") X join DrugInfo D on D.Drug_ID=X.Drug_ID");
        q.order = QStringLiteral("DrugName1,Drug_ID");
    } else {
        q.sql = QStringLiteral("select X.Oper_ID as Oper_ID,coalesce(O.OperName,X.Oper_ID) as SaleMan1,"
                               "sum(X.AmountSum) as AmountSum1,sum(X.SaleSum) as SaleSum1,")
                + (f.allSales ? QStringLiteral("sum(X.Profit) as Profit1,") : QString())
                + QStringLiteral("sum(X.DiscountSum) as DiscountSum from (") + arms
                + QStringLiteral(") X left join OperInfo O on O.Oper_ID=X.Oper_ID group by X.Oper_ID,O.OperName");
        q.order = QStringLiteral("Oper_ID");
    }
    return q;
}

std::optional<std::vector<QSqlRecord>> ListSaleStatistics(const QSqlDatabase& db, const SaleStaFilter& f, SaleStaMode mode,
                                                          Sql::Error* err)
{
    const SaleStaQuery q = BuildSaleStatistics(db, f, mode);
    return Sql::rows(db, q.sql + QStringLiteral(" order by ") + q.order, q.binds, err);
}

std::optional<SaleStaTotals> ShowStatisticsTotals(const QSqlDatabase& db, const SaleStaFilter& f, SaleStaMode mode,
                                                  Sql::Error* err)
{
    return totalsOver(db, BuildSaleStatistics(db, f, mode), f.allSales, QStringLiteral("AmountSum1"),
                      QStringLiteral("SaleSum1"), QStringLiteral("Profit1"), QStringLiteral("DiscountSum"), err);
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
               .arg(src.quantity(), SaleSumExpr, f.allSales ? ProfitExpr : QStringLiteral("0"), DiscountExpr)
           + src.from(filtersByDrugColumns(f)) + QStringLiteral(" where 1=1") + saleConditions(src, f, QStringLiteral("S.Oper_ID"), b);
}

} // namespace

SaleStaQuery ListSaleDetail(const QSqlDatabase&, const SaleStaFilter& f)
{
    SaleStaQuery q;
    q.sql = detailArm(Whole, f, q.binds) + QStringLiteral(" union all ") + detailArm(Parts, f, q.binds);
    q.order = QStringLiteral("SaleTime,TicketNo,AutoIndex");
    return q;
}

std::optional<SaleStaTotals> ShowDetailTotals(const QSqlDatabase& db, const SaleStaFilter& f, Sql::Error* err)
{
    SaleStaQuery q;
    q.sql = detailSumsArm(Whole, f, q.binds) + QStringLiteral(" union all ") + detailSumsArm(Parts, f, q.binds);
    return totalsOver(db, q, f.allSales, QStringLiteral("AmountSum"), QStringLiteral("SaleSum"),
                      QStringLiteral("SaleProfit"), QStringLiteral("DisSum"), err);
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
    Sql::Binds b;
    Conds c(b);
    c.period(QStringLiteral("S.SaleTime"), f.from, f.to);
    if (f.drugId.isValid())
        c.eq(QStringLiteral("S.Drug_ID"), f.drugId);
    // The day of a sale whatever its time part: a date on PostgreSQL, the date text on SQLite.
    const QString day = Dialect::of(db).isPostgres() ? QStringLiteral("cast(S.SaleTime as date)") : QStringLiteral("substr(S.SaleTime,1,10)");
    const auto rows = Sql::rows(db,
                                QStringLiteral("select %1 as SaleDay,sum(%2) as TotalAmount,sum(%3) as TotalProfit"
                                               " from SaleDetail S where 1=1")
                                        .arg(day, SaleSumExpr, ProfitExpr)
                                    + c.text() + QStringLiteral(" group by %1 order by 1").arg(day),
                                b, err);
    if (!rows)
        return std::nullopt;
    std::vector<SalesTrendPoint> out;
    out.reserve(rows->size());
    for (const QSqlRecord& r : *rows)
        out.push_back({r.value(0).toDate(), r.value(1).toDouble(), r.value(2).toDouble()});
    return out;
}
