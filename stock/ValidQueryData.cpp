#include "ValidQueryData.h"

namespace {

const char* const ValidFrom =
    " from StorageInfo sto"
    " join StockInfo sin on sin.Stock_Index=sto.Stock_Index"
    " join DrugInfo d on d.Drug_ID=sin.Drug_ID"
    " left join SupplyerInfo sup on sup.Supplyer_ID=sin.Supplyer_ID"
    " where sto.StockAmount>0 and sin.ValidTime>=:stime and sin.ValidTime<=:etime";
// The same rows counted from the storage rows alone: each carries its batch's drug and expiry
// month (kept by triggers; a row without a batch has neither), a batch's drug is never removed
// from the dictionary, and the supplier (a left join) changes no count. The rows of the months
// less those without stock (StockAmount>0 not true: at or below 0, or none), each count read
// from an index alone (data/schema/84_alarm_index.sql; the second spells its index's condition).
// Joined to the batches and drugs, a decade's 800,000 expired rows took seconds to count.
const char* const ValidCount =
    "select (select count(*) from StorageInfo where ValidTime>=:stime and ValidTime<=:etime and Drug_ID is not null)"
    "-(select count(*) from StorageInfo where (StockAmount>0) IS NOT TRUE"
    " and ValidTime>=:stime2 and ValidTime<=:etime2 and Drug_ID is not null)";

Sql::Binds monthBinds(const QString& firstMonth, const QString& lastMonth)
{
    return {{QStringLiteral(":stime"), firstMonth}, {QStringLiteral(":etime"), lastMonth}};
}

} // namespace

QString ExpiryMonth(const QDate& day)
{
    return day.toString(QStringLiteral("yyyyMM"));
}

ExpiryWindow ExpiryWindows(const QDate& today, int days)
{
    ExpiryWindow w;
    const QDate first(today.year(), today.month(), 1);
    w.expiredTo = ExpiryMonth(first.addMonths(-1));
    w.nearFrom = ExpiryMonth(today);
    w.nearTo = ExpiryMonth(today.addDays(days));
    return w;
}

ValidQuery ValidQueryStatement(const QString& firstMonth, const QString& lastMonth)
{
    ValidQuery q;
    q.sql = QStringLiteral("select d.DrugName as drugname,d.SecondName as secondname,d.DrugSpec as drugspec,"
                           "d.DrugUnit as drugunit,d.Manufacturer as manufacturer,sin.StockDate as stockdate,"
                           "sto.StockAmount as amount,sin.ProductNo as productno,coalesce(sup.Name,'') as supplyername,"
                           "sin.ValidTime as validtime,sto.Cabinet as cabinet,sin.StockPrice as inprice,"
                           "sto.OutPrice as outprice")
            + QLatin1String(ValidFrom);
    q.binds = monthBinds(firstMonth, lastMonth);
    return q;
}

std::optional<std::vector<QSqlRecord>> RunValidQuery(const QSqlDatabase& db, const QString& firstMonth,
                                                     const QString& lastMonth, Sql::Error* err)
{
    const ValidQuery q = ValidQueryStatement(firstMonth, lastMonth);
    return Sql::rows(db, q.sql + QStringLiteral(" order by ") + q.order, q.binds, err);
}

std::optional<int> ValidQueryCount(const QSqlDatabase& db, const QString& firstMonth, const QString& lastMonth,
                                   Sql::Error* err)
{
    Sql::Binds binds = monthBinds(firstMonth, lastMonth);
    binds.emplace_back(QStringLiteral(":stime2"), firstMonth);
    binds.emplace_back(QStringLiteral(":etime2"), lastMonth);
    const auto n = Sql::scalar(db, QString::fromLatin1(ValidCount), binds, err);
    if (!n)
        return std::nullopt;
    return n->toInt();
}
