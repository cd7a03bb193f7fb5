#include "sales/SaleStaData.h"

#include "app/Money.h"
#include "app/SumFamilies.h"
#include "sales/SaleStaKit.h"

// The page "客户应收应付": the named customers' account movements of a period and their balances.

using namespace SaleStaKit;

namespace {

const QString RealExpr = SumFamilies::Over(SumFamilies::Formula::Real, QStringLiteral("CD"));
const QString NetExpr = SumFamilies::Over(SumFamilies::Formula::Net, QStringLiteral("CD"));

// The customer page's filters (operator, customer), on the columns of lines or of sums.
QString customerFilters(const SaleStaFilter& f, Conds& c, const QString& prefix)
{
    if (const auto oper = operatorOf(f))
        c.eq(prefix + QStringLiteral("Oper_ID"), *oper);
    if (f.customerId.isValid())
        c.eq(prefix + QStringLiteral("Customer_ID"), f.customerId);
    return c.text();
}

QString customerConditions(const SaleStaFilter& f, Sql::Binds& b)
{
    Conds c(b);
    c.period(QStringLiteral("CD.SaleDate"), f);
    return customerFilters(f, c, QStringLiteral("CD."));
}

// Rows (Customer_ID, Total, RealA, Ca, Net) of the period's settlements: the month and year sums
// per customer and operator, and the settlements of the days at the edges.
QString customerRows(const QSqlDatabase& db, const SaleStaFilter& f, Sql::Binds& b)
{
    QStringList arms;
    for (const Summaries::Piece& p : piecesOf(db, f, Summaries::Grain::MonthsAndYears,
                                              {{QStringLiteral("CustomerDetail"), QStringLiteral("SaleDate")}})) {
        Conds c(b);
        if (p.source == Summaries::Piece::Lines) {
            c.piece(QStringLiteral("CD.SaleDate"), p);
            arms << QStringLiteral("select CD.Customer_ID as Customer_ID,CD.AmountTotal as Total,%1 as RealA,CD.Cash as Ca,%2 as Net"
                                   " from CustomerDetail CD where 1=1")
                            .arg(RealExpr, NetExpr)
                        + customerFilters(f, c, QStringLiteral("CD."));
        } else {
            c.piece(QStringLiteral("SumStart"), p);
            arms << QStringLiteral("select nullif(Customer_ID,-1) as Customer_ID,AmountTotal as Total,RealAmount as RealA,Cash as Ca,Net"
                                   " from CustomerSum where Span=%1")
                            .arg(Summaries::SpanOf(p))
                        + customerFilters(f, c, QString());
        }
    }
    return arms.join(QStringLiteral(" union all "));
}

// A net split into what is received (net above 0) and what is paid back (below 0).
QString splitColumns(const QString& net, const char* receivable, const char* payable)
{
    return QStringLiteral("case when %1>0 then %1 else 0 end as %2,case when %1<0 then -(%1) else 0 end as %3")
        .arg(net, QLatin1String(receivable), QLatin1String(payable));
}

} // namespace

SaleStaQuery ListCustomerAccounts(const QSqlDatabase& db, const SaleStaFilter& f, bool perCustomer)
{
    SaleStaQuery q;
    if (perCustomer) {
        // Grouped by the customer's key first, the names joined to the grouped rows: joined to
        // every settlement, a busy half month's 40,000 rows were sorted with their names for the
        // grouping (on disk on PostgreSQL).
        q.sql = QStringLiteral("select X.Customer_ID as Customer_ID,coalesce(C.Name,'') as Name,X.Total as Total,X.RealA as RealA,X.Ca as Ca,")
                + splitColumns(QStringLiteral("X.Net"), "Ac", "Pa")
                + QStringLiteral(" from (select Y.Customer_ID as Customer_ID,sum(Y.Total) as Total,sum(Y.RealA) as RealA,sum(Y.Ca) as Ca,"
                                 "sum(Y.Net) as Net from (")
                + customerRows(db, f, q.binds)
                + QStringLiteral(") Y group by Y.Customer_ID) X left join Customer C on C.Customer_ID=X.Customer_ID");
        q.order = QStringLiteral("Name,Customer_ID");
    } else {
        q.sql = QStringLiteral("select CD.SaleDate as SaleDate,coalesce(C.Name,'') as Name,CD.AmountTotal as AmountTotal,"
                               "CD.Discount as Discount,%1 as RealAmount,CD.Cash as Cash,")
                    .arg(RealExpr)
                + splitColumns(NetExpr, "Accept", "Paid")
                + QStringLiteral(",O.OperName as Operator,CD.ActionMemo as Memo from CustomerDetail CD"
                                 " left join Customer C on C.Customer_ID=CD.Customer_ID left join OperInfo O on O.Oper_ID=CD.Oper_ID where 1=1")
                + customerConditions(f, q.binds);
        q.order = QStringLiteral("SaleDate");
    }
    return q;
}

std::optional<CustomerTotals> ShowCustomerPeriodTotals(const QSqlDatabase& db, const SaleStaFilter& f, Sql::Error* err)
{
    Sql::Binds b;
    const QString rows = customerRows(db, f, b);
    const auto net = Sql::scalar(db, QStringLiteral("select sum(Net) from (") + rows + QStringLiteral(") X"), b, err);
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

