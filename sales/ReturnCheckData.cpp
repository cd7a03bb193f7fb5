/*
 * Provides the SQL and the transaction behind the inspection screen: period queries for
 * uninspected and inspected returns, the suppliers and storage rows of a drug, and totals over the
 * inspected list. InspectReturn first checks the inputs each outcome needs. In one transaction it
 * then puts the quantity back on a storage row when needed, marks the return only if it is still
 * uninspected, and records which storage row took it. For a supplier return it also records a
 * supplier movement. Any failure before the commit returns without committing.
 */
#include "sales/ReturnCheckData.h"

#include "app/DataModule.h"
#include "app/Money.h"
#include "stock/StockModel.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

ReturnListQuery UninspectedReturnsQuery(const QDate& start, const QDate& end)
{
    ReturnListQuery q;
    q.sql = QStringLiteral("select R.AutoIndex,D.Drug_ID,D.DrugName,D.DrugSpec,D.DrugUnit,D.Manufacturer,R.inPrice,"
                           "R.ReturnTime,R.Amount from ReturnDrug R join DrugInfo D on R.Drug_ID=D.Drug_ID"
                           " where R.Conclusion is null and ");
    // The range is widened by one day on each side of the picked dates, whereas
    // InspectedReturnsQuery passes its dates unchanged; the condition appends its two binds to
    // q.binds.
    q.sql += Sql::Period::days(start.addDays(-1), end.addDays(1))
                 .condition(QStringLiteral("R.ReturnTime"), QStringLiteral(":RT1"), QStringLiteral(":RT2"), q.binds);
    return q;
}

QString UninspectedReturnsOrder()
{
    return QStringLiteral("R.ReturnTime,R.AutoIndex");
}

// Each supplier with a stock entry for the drug appears once, ordered by name then number, with
// its name trimmed. The result is nullopt only when the query fails, and an empty vector when
// there are no such suppliers.
std::optional<std::vector<ReturnSupplier>> SuppliersOfDrug(const QSqlDatabase& db, int drugId, Sql::Error* err)
{
    const auto rows = Sql::rows(db,
                                QStringLiteral("select distinct SP.Supplyer_ID,SP.Name from SupplyerInfo SP"
                                               " join StockInfo ST on ST.Supplyer_ID=SP.Supplyer_ID where ST.Drug_ID=:DrugID"
                                               " order by SP.Name,SP.Supplyer_ID"),
                                {{QStringLiteral(":DrugID"), drugId}}, err);
    if (!rows)
        return std::nullopt;
    std::vector<ReturnSupplier> out;
    out.reserve(rows->size());
    for (const QSqlRecord& r : *rows)
        out.push_back({r.value(0).toInt(), r.value(1).toString().trimmed()});
    return out;
}

QString StorageRowsOfDrugSql()
{
    // The supplier is left-joined, so a storage row whose stock has no matching supplier still
    // appears, with an empty name.
    return QStringLiteral("select S.AutoIndex,D.DrugName,D.DrugSpec,D.DrugUnit,D.Manufacturer,SP.Name,ST.StockPrice,"
                          "ST.StockDate,S.OutPrice,S.StockAmount,S.Cabinet from StorageInfo S"
                          " join StockInfo ST on ST.Stock_Index=S.Stock_Index join DrugInfo D on D.Drug_ID=ST.Drug_ID"
                          " left join SupplyerInfo SP on SP.Supplyer_ID=ST.Supplyer_ID where ST.Drug_ID=:Drug_ID");
}

double SupplierReturnAmount(double quantity, double price)
{
    // Example: 3 units at 2.5 give Money::round(7.5).
    return Money::round(quantity * price);
}

InspectResult InspectReturn(const QSqlDatabase& db, const InspectInput& in, const QDateTime& now)
{
    InspectResult res;
    auto status = [&res](InspectStatus s, const QString& error = QString()) {
        res.status = s;
        res.error = error;
        return res;
    };
    // Destroy is the default conclusion. The other outcomes replace it only after their inputs
    // pass: a storage row for back to stock, or a supplier number and a price accepted by
    // Money::validPrice for the supplier.
    const char* conclusion = ReturnDestroyed;
    switch (in.outcome) {
    case InspectOutcome::BackToStock:
        if (in.storageRow == 0)
            return status(InspectStatus::NoStorageRow);
        conclusion = ReturnBackToStock;
        break;
    case InspectOutcome::ToSupplier:
        if (in.supplierId == 0)
            return status(InspectStatus::NoSupplier);
        if (!Money::validPrice(in.price))
            return status(InspectStatus::BadPrice);
        conclusion = ReturnToSupplier;
        break;
    case InspectOutcome::Destroy:
        break;
    }

    // Every early return from here on leaves the transaction uncommitted.
    Transaction t(db);
    if (!t.begin())
        return status(InspectStatus::Failed, t.lastError());
    Sql::Error err;
    if (in.outcome == InspectOutcome::BackToStock) {
        // The return's own quantity, not a rounded text of it; the bounds its return now has
        // hold for returns recorded before them too.
        const auto quantity = Sql::scalar(db, QStringLiteral("select Amount from ReturnDrug where AutoIndex=:AutoIndex and Conclusion is null"),
                                          {{QStringLiteral(":AutoIndex"), in.returnIndex}}, &err);
        if (!quantity)
            return status(InspectStatus::Failed, err.text);
        // An invalid value is taken to mean there is no uninspected return with that number, and
        // is reported as already inspected.
        if (!quantity->isValid())
            return status(InspectStatus::AlreadyInspected);
        // The quantity must be above zero and pass Money::validQuantity; a NaN quantity fails the
        // first test.
        if (!(quantity->toDouble() > 0) || !Money::validQuantity(quantity->toDouble()))
            return status(InspectStatus::BadQuantity);
        const auto raised = Sql::execCount(db, QStringLiteral("update StorageInfo set StockAmount=StockAmount+:Amount where AutoIndex=:AutoIndex"),
                                           {{QStringLiteral(":Amount"), quantity->toDouble()},
                                            {QStringLiteral(":AutoIndex"), in.storageRow}},
                                           &err);
        // Exactly one storage row must take the quantity; a count of zero is reported as the
        // storage row being gone.
        if (!raised || *raised != 1)
            return status(InspectStatus::StorageFailed, raised ? QStringLiteral("storage row %1 is gone").arg(in.storageRow) : err.text);
    }
    // Only a return still awaiting inspection is marked: one inspected meanwhile at another
    // workstation changes nothing (and the stock raised above goes back with the rollback).
    const auto marked = Sql::execCount(db,
                                       QStringLiteral("update ReturnDrug set Conclusion=:Conclusion,Oper_ID=:Oper_ID,"
                                                      "ReturnTime=:Rtime where AutoIndex=:AutoIndex and Conclusion is null"),
                                       {{QStringLiteral(":Conclusion"), QString::fromUtf8(conclusion)},
                                        {QStringLiteral(":Oper_ID"), in.inspectorId},
                                        {QStringLiteral(":Rtime"), now},
                                        {QStringLiteral(":AutoIndex"), in.returnIndex}},
                                       &err);
    if (!marked)
        return status(InspectStatus::Failed, err.text);
    // A count of zero means the return was no longer awaiting inspection.
    if (*marked != 1)
        return status(InspectStatus::AlreadyInspected);
    if (in.outcome == InspectOutcome::BackToStock) {
        // Where the return went back, so the stock history of that place accounts for it.
        if (!Sql::exec(db,
                       QStringLiteral("update ReturnDrug set Stock_Index=(select Stock_Index from StorageInfo where AutoIndex=:r1),"
                                      "Cabinet=(select Cabinet from StorageInfo where AutoIndex=:r2) where AutoIndex=:AutoIndex"),
                       {{QStringLiteral(":r1"), in.storageRow},
                        {QStringLiteral(":r2"), in.storageRow},
                        {QStringLiteral(":AutoIndex"), in.returnIndex}},
                       &err))
            return status(InspectStatus::Failed, err.text);
    }

    if (in.outcome == InspectOutcome::ToSupplier) {
        // The quantity is read again without the Conclusion condition, because the row has just
        // been marked.
        const auto quantity = Sql::scalar(db, QStringLiteral("select Amount from ReturnDrug where AutoIndex=:AutoIndex"),
                                          {{QStringLiteral(":AutoIndex"), in.returnIndex}}, &err);
        if (!quantity)
            return status(InspectStatus::Failed, err.text);
        res.amount = SupplierReturnAmount(quantity->toDouble(), in.price);
        SupplierMovement m;
        m.supplierId = in.supplierId;
        // The movement carries the negated amount as its total, the amount as its net change,
        // discount 100, no cash, and the supplier name as its memo. Example: amount 3 at price 2.5
        // gives a total of -7.5 and a net change of 7.5.
        m.amountTotal = -res.amount;
        m.discount = 100;
        m.cash = 0;
        m.actionMemo = in.supplierName;
        m.operId = in.operId;
        m.netChange = res.amount;
        QString error;
        if (!RecordSupplierMovement(db, m, &error))
            return status(InspectStatus::Failed, error);
    }
    if (!t.commit())
        return status(InspectStatus::Failed, t.lastError());
    res.status = InspectStatus::Done;
    return res;
}

ReturnListQuery InspectedReturnsQuery(const QDate& start, const QDate& end)
{
    ReturnListQuery q;
    q.sql = QStringLiteral("select D.DrugName,D.DrugSpec,D.DrugUnit,R.AutoIndex,R.Drug_ID,R.inPrice,R.Amount,R.ReturnTime,"
                           "R.ReturnPrice,R.Discount,R.Conclusion,R.Oper_ID,O.OperName,R.ReturnPrice*R.Amount as RSum,"
                           "(R.ReturnPrice-R.inPrice) as cPrice from ReturnDrug R join DrugInfo D on D.Drug_ID=R.Drug_ID"
                           " left join OperInfo O on O.Oper_ID=R.Oper_ID"
                           " where R.Conclusion is not null and ");
    q.sql += Sql::Period::days(start, end).condition(QStringLiteral("R.ReturnTime"), QStringLiteral(":ST"), QStringLiteral(":ET"), q.binds);
    return q;
}

QString InspectedReturnsOrder()
{
    return QStringLiteral("R.ReturnTime,R.AutoIndex");
}

QString InspectedTotalsSql(const QString& listSql)
{
    // The list query becomes subquery L, so the totals count and sum exactly its rows under the
    // same binds.
    return QStringLiteral("select count(*) as CountNo,sum(L.Amount*L.ReturnPrice) as ReturnSum,sum(L.Amount*L.inPrice) as inSum,"
                          "sum((L.ReturnPrice-L.inPrice)*L.Amount) as cSum from (")
        + listSql + QStringLiteral(") L");
}

std::optional<InspectedTotals> ReadInspectedTotals(const QSqlDatabase& db, const ReturnListQuery& list, Sql::Error* err)
{
    const auto row = Sql::firstRow(db, InspectedTotalsSql(list.sql), list.binds, err);
    if (!row)
        return std::nullopt;
    InspectedTotals t;
    // With no rows, the SQL sums come back null and read as 0.
    t.count = row->value(0).toInt();
    t.returnSum = row->value(1).toDouble();
    t.inSum = row->value(2).toDouble();
    t.cSum = row->value(3).toDouble();
    return t;
}
