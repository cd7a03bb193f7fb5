/*
 * Loads the stock-out kinds, builds the batch-list statement the stock-out screen shows, rounds
 * totals, and posts stock outs. TakeStockOut checks the price first, then does all its writes
 * inside one Transaction. It lowers the storage row through TakeStock, inserts the StockOutInfo
 * row and, with a supplier, records the supplier movement, committing only when each step
 * succeeds. Every early return after begin() leaves the transaction uncommitted.
 */
#include "StockOutData.h"

#include "StockModel.h"
#include "app/Money.h"

#include <QSqlRecord>

namespace {

// A null error pointer discards the text.
void setError(QString* error, const Sql::Error& e)
{
    if (error)
        *error = e.text;
}

} // namespace

std::optional<std::vector<StockOutKind>> LoadStockOutKinds(const QSqlDatabase& db, Sql::Error* err)
{
    // Ordered by id; the screen relies on this order to map CBType indexes to kinds.
    const auto rows = Sql::rows(db, QStringLiteral("select OutType_ID,Name from StockOutType order by OutType_ID"), {}, err);
    if (!rows)
        return std::nullopt;
    std::vector<StockOutKind> kinds;
    kinds.reserve(rows->size());
    for (const QSqlRecord& r : *rows)
        kinds.push_back({r.value(0).toInt(), r.value(1).toString().trimmed()});
    return kinds;
}

StockList StockOutListQuery(const Dialect& d, const QString& operId, bool storeRoomsOnly, const QString& code)
{
    StockList l;
    l.sql = QStringLiteral(
        "select S.AutoIndex,S.OutPrice,S.StockAmount,S.Cabinet,S.Stock_Index,D.DrugName,D.SecondName,D.DrugSpec,D.DrugKind,"
        "D.IsRecipe,D.Manufacturer,D.PY_Code,ST.StockDate,ST.StockPrice,ST.ValidTime,coalesce(SP.Name,'') as SPName"
        " from StorageInfo S join StockInfo ST on S.Stock_Index=ST.Stock_Index"
        " join DrugInfo D on ST.Drug_ID=D.Drug_ID"
        " left join SupplyerInfo SP on ST.Supplyer_ID=SP.Supplyer_ID"
        " where ST.Conclusion=:ok");
    // Only batches whose Conclusion equals StockAccepted are listed.
    l.binds.push_back({QStringLiteral(":ok"), QString::fromUtf8(StockAccepted)});
    // Both branches bind the same :OperID. Only the branch without store rooms also lists rows
    // with an empty or null cabinet.
    if (storeRoomsOnly)
        l.sql += QStringLiteral(" and S.Cabinet in (select O.Cabinet_Name from OperCabinet O join Cabinet C on O.Cabinet_Name=C.Name"
                                " where O.Oper_ID=:OperID and C.isCabinet=1)");
    else
        l.sql += QStringLiteral(" and (S.Cabinet in (select Cabinet_Name from OperCabinet where Oper_ID=:OperID) or S.Cabinet='' or S.Cabinet is null)");
    l.binds.push_back({QStringLiteral(":OperID"), operId});
    if (!code.isEmpty()) {
        // The code "ab" becomes "ab%", a prefix match. Each of the four columns gets its own
        // placeholder, all bound to the same pattern.
        const QString pattern = code + QLatin1Char('%');
        l.sql += QStringLiteral(" and (%1 or %2 or %3 or %4)")
                     .arg(d.ciLike(QStringLiteral("D.PY_Code"), QStringLiteral(":c1")),
                          d.ciLike(QStringLiteral("D.D_Code"), QStringLiteral(":c2")),
                          d.ciLike(QStringLiteral("D.PY_Code_Sec"), QStringLiteral(":c3")),
                          d.ciLike(QStringLiteral("D.Item_Code"), QStringLiteral(":c4")));
        for (const char* p : {":c1", ":c2", ":c3", ":c4"})
            l.binds.push_back({QString::fromLatin1(p), pattern});
    }
    return l;
}

double StockOutTotal(double amount, double price)
{
    // For example, 3 at 2.345 gives 7.035 before Money::round takes it to cents.
    return Money::round(amount * price);
}

StockOutOutcome TakeStockOut(const QSqlDatabase& db, const StockOutInput& in, QString* error)
{
    // An out-of-range price fails before any transaction is opened.
    if (!Money::validPrice(in.price)) {
        if (error)
            *error = QString::fromLatin1(Money::OutOfRange);
        return StockOutOutcome::Failed;
    }
    Transaction tx(db);
    if (!tx.begin()) {
        if (error)
            *error = tx.lastError();
        return StockOutOutcome::Failed;
    }
    // The stock is lowered first, so a short row returns NotEnoughStock before anything is
    // inserted.
    switch (TakeStock(db, in.storageIndex, in.amount, error)) {
    case StockTake::Taken:
        break;
    case StockTake::Short:
        return StockOutOutcome::NotEnoughStock;
    case StockTake::Failed:
        return StockOutOutcome::Failed;
    }
    Sql::Error err;

    const QString today = Dialect::of(db).today();
    // The place the stock left, for the warehouse change table.
    const QString rowPlace = QStringLiteral("(select Cabinet from StorageInfo where AutoIndex=:Storage_Index)");
    Sql::Binds b{{QStringLiteral(":Storage_Index"), in.storageIndex},
                 {QStringLiteral(":Stock_Index"), in.stockIndex},
                 {QStringLiteral(":StockOutAmount"), in.amount},
                 {QStringLiteral(":StockOutPrice"), in.price},
                 {QStringLiteral(":StockOutType"), in.kindId},
                 {QStringLiteral(":Oper_ID"), in.operId},
                 {QStringLiteral(":ActionMemo"), in.memo}};
    QString sql;
    // There are three statement shapes. Supplier with site omits OutPrice; supplier alone adds
    // OutPrice; no supplier omits Supplyer_ID.
    if (in.supplier && in.site) {
        sql = QStringLiteral("insert into StockOutInfo (Stock_Index,Supplyer_ID,StockOutDate,StockOutAmount,StockOutPrice,StockOutType,Oper_ID,ActionMemo,Cabinet)"
                             " Values(:Stock_Index,:Supplyer_ID,%1,:StockOutAmount,:StockOutPrice,:StockOutType,:Oper_ID,:ActionMemo,%2)")
                  .arg(today, rowPlace);
        b.push_back({QStringLiteral(":Supplyer_ID"), in.supplier->id});
    } else if (in.supplier) {
        sql = QStringLiteral("insert into StockOutInfo (Stock_Index,StockOutDate,Supplyer_ID,StockOutAmount,StockOutPrice,StockOutType,Oper_ID,ActionMemo,OutPrice,Cabinet)"
                             " Values(:Stock_Index,%1,:Supplyer_ID,:StockOutAmount,:StockOutPrice,:StockOutType,:Oper_ID,:ActionMemo,:OutPrice,%2)")
                  .arg(today, rowPlace);
        b.push_back({QStringLiteral(":Supplyer_ID"), in.supplier->id});
        b.push_back({QStringLiteral(":OutPrice"), in.outPrice});
    } else {
        sql = QStringLiteral("insert into StockOutInfo (Stock_Index,StockOutDate,StockOutAmount,StockOutPrice,StockOutType,Oper_ID,ActionMemo,OutPrice,Cabinet)"
                             " Values(:Stock_Index,%1,:StockOutAmount,:StockOutPrice,:StockOutType,:Oper_ID,:ActionMemo,:OutPrice,%2)")
                  .arg(today, rowPlace);
        b.push_back({QStringLiteral(":OutPrice"), in.outPrice});
    }
    // A failed insert returns RecordFailed; the uncommitted lowering of the stock goes with it.
    if (!Sql::exec(db, sql, b, &err)) {
        setError(error, err);
        return StockOutOutcome::RecordFailed;
    }

    if (in.supplier) {
        const double total = StockOutTotal(in.amount, in.price);
        SupplierMovement m;
        m.supplierId = in.supplier->id;
        // The movement carries the total with opposite signs: a total of 7.04 gives AmountTotal
        // -7.04 and netChange +7.04, with discount 100, cash 0, and the supplier's name as memo.
        m.amountTotal = -total;
        m.discount = 100;
        m.cash = 0;
        m.actionMemo = in.supplier->name;
        m.operId = in.operId;
        m.netChange = total;
        if (!RecordSupplierMovement(db, m, error))
            return StockOutOutcome::Failed;
    }
    // A failed commit reports Failed with the transaction's error.
    if (!tx.commit()) {
        if (error)
            *error = tx.lastError();
        return StockOutOutcome::Failed;
    }
    return StockOutOutcome::Done;
}
