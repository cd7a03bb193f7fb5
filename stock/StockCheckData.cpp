/*
 * Builds the SQL for receipt lines still awaiting inspection and performs the inspection window's
 * two writes: accepting a line into storage and returning goods to a supplier. The list statements
 * are layered: AwaitingLinesSql adds a period condition and an optional supplier condition to the
 * base statement, and AwaitingLinesOrder supplies the ordering text. AcceptLine and
 * ReturnToSupplier both check their money values with Money before opening a Transaction. On any
 * failed step they return without committing it.
 */
#include "StockCheckData.h"

#include "StockInData.h"
#include "StockModel.h"
#include "app/DataModule.h"
#include "app/Money.h"
#include "app/Sql.h"

#include <QSqlError>
#include <QSqlQuery>

QString AwaitingLinesBaseSql()
{
    return QStringLiteral(
        "select D.PY_Code,D.Drug_ID,D.DrugName,D.DrugSpec,D.IsSpecial, D.MedicamentType,D.DrugUnit,D.DrugKind,D.IsRecipe,D.PassNo,"
        " O.OperName,SP.Supplyer_ID,SP.Name,SP.Receive,SP.Pay,"
        " D.Manufacturer,ST.ProductNo,ST.Stock_Index,ST.StockDate,ST.StockAmount,ST.StockPrice,"
        " ST.StockAmount*ST.StockPrice as SumAmount,ST.ValidTime,"
        " ST.StockNo,ST.TicketNo,ST.Quality,ST.Package,ST.Conclusion"
        " from StockInfo ST join DrugInfo D on ST.Drug_ID=D.Drug_ID"
        " left join OperInfo O on ST.Oper_ID=O.Oper_ID"
        " left join SupplyerInfo SP on ST.Supplyer_ID=SP.Supplyer_ID"
        " where ST.Conclusion is Null");
}

QString AwaitingLinesSql(bool supplierFilter)
{
    // The base text ends inside its WHERE clause, so the period is joined with "and". With
    // supplierFilter the caller must bind :Supplyer_ID as well as :stime and :etime.
    QString sql = AwaitingLinesBaseSql() + QStringLiteral(" and ")
                  + Sql::Period::condition(QStringLiteral("ST.StockDate"), QStringLiteral(":stime"), QStringLiteral(":etime"));
    if (supplierFilter)
        sql += QStringLiteral(" and ST.Supplyer_ID=:Supplyer_ID");
    return sql;
}

QString AwaitingLinesOrder()
{
    // Stock_Index orders lines that share a receipt date, so their order is the same on every run.
    return QStringLiteral("StockDate, Stock_Index");
}

bool LastRetailPrice(const QSqlDatabase& db, int drugId, std::optional<double>* price)
{
    // The same newest storage row whose prices receiving proposes.
    std::optional<StoragePrices> prices;
    // A failed lookup returns false and leaves *price untouched. A successful lookup that finds no
    // storage row stores nullopt.
    if (!LastStoragePrices(db, drugId, &prices))
        return false;
    *price = prices ? std::optional<double>(prices->outPrice) : std::nullopt;
    return true;
}

AcceptOutcome AcceptLine(const QSqlDatabase& db, const AcceptInput& in, QString* error)
{
    // Both prices are checked before the transaction begins, so an out-of-range price writes
    // nothing at all.
    if (!Money::validPrice(in.outPrice) || !Money::validPrice(in.outPrice1)) {
        if (error)
            *error = QString::fromLatin1(Money::OutOfRange);
        return AcceptOutcome::Failed;
    }
    Transaction tx(db);
    if (!tx.begin()) {
        if (error)
            *error = tx.lastError();
        return AcceptOutcome::Failed;
    }
    QSqlQuery up(db);
    // Only a line still awaiting inspection: a second acceptance would create its stock twice.
    up.prepare(in.secondInspector
                   ? QStringLiteral("update StockInfo set Quality=:Quality,Package=:Package ,Conclusion=:Conclusion,Oper_ID2=:Oper_ID2,Cabinet=:Cabinet"
                                    " where Stock_Index=:Stock_Index and Conclusion is Null")
                   : QStringLiteral("update StockInfo set Quality=:Quality,Package=:Package ,Conclusion=:Conclusion,Cabinet=:Cabinet"
                                    " where Stock_Index=:Stock_Index and Conclusion is Null"));
    up.bindValue(QStringLiteral(":Quality"), in.quality);
    up.bindValue(QStringLiteral(":Package"), in.package);
    up.bindValue(QStringLiteral(":Conclusion"), in.conclusion);
    // The receiving place of the batch is where acceptance puts it.
    up.bindValue(QStringLiteral(":Cabinet"), in.cabinet);
    // Oper_ID2 is bound only when the statement that names it was prepared; without a second
    // inspector that column is left as it was.
    if (in.secondInspector)
        up.bindValue(QStringLiteral(":Oper_ID2"), *in.secondInspector);
    up.bindValue(QStringLiteral(":Stock_Index"), in.stockIndex);
    if (!up.exec()) {
        Sql::setError(error, up);
        return AcceptOutcome::Failed;
    }
    // Zero rows means the line was already concluded or no longer exists. The function returns
    // before the storage insert and without committing.
    if (up.numRowsAffected() != 1)
        return AcceptOutcome::NotAwaiting;

    // The stock is the received amount as stored, not a rounded text of it.
    QSqlQuery ins(db);
    ins.prepare(QStringLiteral("insert into StorageInfo (Stock_Index,OutPrice,OutPrice1,StockAmount,Cabinet,IsActive)"
                               " select Stock_Index,:OutPrice,:OutPrice1,StockAmount,:Cabinet,1 from StockInfo where Stock_Index=:Stock_Index"));
    ins.bindValue(QStringLiteral(":OutPrice"), in.outPrice);
    ins.bindValue(QStringLiteral(":OutPrice1"), in.outPrice1);
    ins.bindValue(QStringLiteral(":Cabinet"), in.cabinet);
    ins.bindValue(QStringLiteral(":Stock_Index"), in.stockIndex);
    // The insert copies StockAmount from the row just updated. An insert that writes no row, for
    // example because the line vanished after the update, counts as a failure.
    if (!ins.exec() || ins.numRowsAffected() != 1) {
        Sql::setError(error, ins);
        return AcceptOutcome::Failed;
    }
    if (!tx.commit()) {
        if (error)
            *error = tx.lastError();
        return AcceptOutcome::Failed;
    }
    return AcceptOutcome::Accepted;
}

double ReturnAmount(double amount, double unitPrice, double discount)
{
    // Discount is a percent of the unit price. For amount 3, price 12.50 and discount 80: 12.50 ×
    // 80 / 100 = 10.00, times 3 = 30.00, then rounded by Money::round.
    return Money::round(amount * (unitPrice * discount / 100.0));
}

bool ReturnToSupplier(const QSqlDatabase& db, const ReturnInput& in, QString* error)
{
    // The return's value, discount and cash follow the price rule (the boxes take no sign).
    if (!Money::validPrice(in.returnAmount) || !Money::validPrice(in.discount) || !Money::validPrice(in.cash)
        || !Money::validAmount(in.returnAmount - in.cash)) {
        if (error)
            *error = QString::fromLatin1(Money::OutOfRange);
        return false;
    }
    Transaction tx(db);
    if (!tx.begin()) {
        if (error)
            *error = tx.lastError();
        return false;
    }
    SupplierMovement m;
    m.supplierId = in.supplierId;
    // The return's value is stored negated, so 30.00 returned is recorded as -30.00.
    m.amountTotal = -in.returnAmount;
    m.discount = in.discount;
    m.cash = in.cash;
    m.actionMemo = in.supplierName;
    m.operId = in.operId;
    // Return 30.00 with 10.00 paid in cash moves the balance by 20.00.
    m.netChange = in.returnAmount - in.cash;
    // On failure the error text is whatever RecordSupplierMovement set, and nothing is committed.
    if (!RecordSupplierMovement(db, m, error))
        return false;
    if (!tx.commit()) {
        if (error)
            *error = tx.lastError();
        return false;
    }
    return true;
}
