/*
 * Builds the SQL statements for the move and correction screens, and writes moves and corrections.
 * The list builders return a statement with its binds. Most start from the shared StorageColumns
 * select and add place and code conditions through addCodeCondition. MoveStock and CorrectStock
 * each open a Transaction, change StorageInfo only while the row still holds the expected stock,
 * remove an emptied row through deleteIfExhausted, and write one log row before committing.
 * CorrectionListQuery and MoveListQuery give a row statement and a lighter totals statement over
 * the same conditions, which SumRange counts and sums in one query.
 */
#include "CabinetChangeData.h"

#include "StockModel.h"
#include "app/Money.h"

#include <QSqlRecord>

#include <cmath>

namespace {

// The statement's error text is copied out only when the caller passed a non-null pointer, so
// every caller may leave error as nullptr.
void setError(QString* error, const Sql::Error& e)
{
    if (error)
        *error = e.text;
}

// " and (c1 like :xx1 or c2 like :xx2 ...)" with the code's prefix bound once per column.
void addCodeCondition(const Dialect& d, QString& sql, Sql::Binds& binds, const QString& code,
                      const QStringList& columns, const QString& prefix)
{
    // An empty code adds neither a condition nor binds, so the list is not narrowed by code at
    // all.
    if (code.isEmpty())
        return;
    QStringList parts;
    for (int i = 0; i < columns.size(); ++i) {
        // Placeholder names are the prefix plus a 1-based number. With prefix "c" and three
        // columns they are :c1, :c2 and :c3, each bound to the code followed by %, so "ab" matches
        // any value starting with "ab".
        const QString p = QStringLiteral(":%1%2").arg(prefix).arg(i + 1);
        parts << d.ciLike(columns[i], p);
        binds.push_back({p, code + QLatin1Char('%')});
    }
    // The column tests are joined with or and the whole group with and, so a row passes when any
    // one column starts with the code and the earlier conditions hold too.
    sql += QStringLiteral(" and (") + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// Drug code, item code, wubi code or the drug's number: the four ways the logs are searched.
// The number is compared as text so that the prefix search works on both engines.
const QStringList LogCodeColumns{QStringLiteral("D.PY_Code"), QStringLiteral("D.Item_Code"), QStringLiteral("D.D_Code"),
                                 QStringLiteral("cast(D.Drug_ID as varchar(20))")};

// Removes a storage row that a take has emptied; a row refilled meanwhile stays.
bool deleteIfExhausted(const QSqlDatabase& db, int row, Sql::Error* err)
{
    // Returns false only when the statement fails. A row that is kept because it holds stock
    // counts as success, so callers go on to write their log.
    return Sql::exec(db, QStringLiteral("delete from StorageInfo where AutoIndex=:a and ") + Money::sqlExhausted(QStringLiteral("StockAmount")),
                     {{QStringLiteral(":a"), row}}, err);
}

// The kind of place rows are taken from, as Cabinet.isCabinet: 1 for the two directions out of a
// store room, 0 for the others. The store-to-counter test in MoveListQuery reads 1 as store room
// and 0 as counter. Any also gives 0, but callers branch on Any before asking.
int sourceKind(MoveDirection dir)
{
    return dir == MoveDirection::StoreToCounter || dir == MoveDirection::StoreToStore ? 1 : 0;
}

// The kind of place rows go to: 0 for the two directions ending at a counter, 1 for those ending
// at a store room. Any would give 1, but MoveTargetsQuery handles Any without asking.
int targetKind(MoveDirection dir)
{
    return dir == MoveDirection::StoreToCounter || dir == MoveDirection::CounterToCounter ? 0 : 1;
}

// The text holds :ok, but nothing here binds it, so each statement built on these columns needs a
// :ok bind pushed by its caller. The supplier is outer-joined so batches without a supplier still
// list, with SPName ''.
const QString StorageColumns = QStringLiteral(
    "select S.AutoIndex,S.OutPrice,S.StockAmount,S.Cabinet,S.Stock_Index,D.Drug_ID,D.PY_Code,D.DrugName,D.SecondName,"
    "D.DrugSpec,D.DrugKind,D.IsRecipe,D.Manufacturer,ST.StockDate,ST.StockPrice,ST.ProductNo,ST.ValidTime,"
    "coalesce(SP.Name,'') as SPName,S.OutPrice1,S.OutPrice2,S.OutPrice3,S.OutPrice4,S.PFPrice,S.IsActive"
    " from StorageInfo S join StockInfo ST on S.Stock_Index=ST.Stock_Index"
    " join DrugInfo D on ST.Drug_ID=D.Drug_ID"
    " left join SupplyerInfo SP on ST.Supplyer_ID=SP.Supplyer_ID"
    " where ST.Conclusion=:ok");

} // namespace

StockList MoveTargetsQuery(const QString& operId, MoveDirection dir)
{
    StockList l;
    // Without separation every place assigned to the operator is a target. With separation only
    // places whose Cabinet row has the target kind are targets: StoreToCounter lists only
    // counters.
    if (dir == MoveDirection::Any)
        l.sql = QStringLiteral("select Cabinet_Name from OperCabinet where Oper_ID=:OperID order by Cabinet_Name");
    else
        l.sql = QStringLiteral("select O.Cabinet_Name from OperCabinet O join Cabinet C on O.Cabinet_Name=C.Name"
                               " where O.Oper_ID=:OperID and C.isCabinet=%1 order by O.Cabinet_Name")
                    .arg(targetKind(dir));
    l.binds.push_back({QStringLiteral(":OperID"), operId});
    return l;
}

StockList MovableListQuery(const Dialect& d, const QString& operId, MoveDirection dir, const QString& code)
{
    StockList l;
    // Only active rows can be moved, while CorrectableListQuery also shows frozen rows.
    l.sql = StorageColumns + QStringLiteral(" and S.IsActive=1");
    l.binds.push_back({QStringLiteral(":ok"), QString::fromUtf8(StockAccepted)});
    // Source places are narrowed the same way as targets but with sourceKind: StoreToStore lists
    // rows standing in the operator's store rooms.
    if (dir == MoveDirection::Any)
        l.sql += QStringLiteral(" and S.Cabinet in (select Cabinet_Name from OperCabinet where Oper_ID=:OperID)");
    else
        l.sql += QStringLiteral(" and S.Cabinet in (select O.Cabinet_Name from OperCabinet O join Cabinet C on C.Name=O.Cabinet_Name"
                                " where O.Oper_ID=:OperID and C.isCabinet=%1)")
                     .arg(sourceKind(dir));
    l.binds.push_back({QStringLiteral(":OperID"), operId});
    // The code is tested against pinyin, wubi and second pinyin code here, not against the item
    // code or number that the logs use.
    addCodeCondition(d, l.sql, l.binds, code,
                     {QStringLiteral("D.PY_Code"), QStringLiteral("D.D_Code"), QStringLiteral("D.PY_Code_Sec")}, QStringLiteral("c"));
    return l;
}

MoveOutcome MoveStock(const QSqlDatabase& db, const MoveInput& in, int* newIndex, QString* error)
{
    Transaction tx(db);
    if (!tx.begin()) {
        if (error)
            *error = tx.lastError();
        return MoveOutcome::Failed;
    }
    // The take runs first. A Short or Failed result returns before the commit below is reached and
    // before anything else is written.
    switch (TakeStock(db, in.sourceIndex, in.amount, error)) {
    case StockTake::Taken:
        break;
    case StockTake::Short:
        return MoveOutcome::NotEnoughStock;
    case StockTake::Failed:
        return MoveOutcome::Failed;
    }
    Sql::Error err;

    // The new row takes the source's prices as the database holds them.
    const auto inserted = Sql::scalar(
        db,
        QStringLiteral("insert into StorageInfo (Stock_Index,OutPrice,StockAmount,Cabinet,IsActive,OutPrice1,OutPrice2,OutPrice3,OutPrice4,PFPrice)"
                       " select Stock_Index,OutPrice,:StockAmount,:Cabinet,1,OutPrice1,OutPrice2,OutPrice3,OutPrice4,PFPrice"
                       " from StorageInfo where AutoIndex=:AutoIndex returning AutoIndex"),
        {{QStringLiteral(":StockAmount"), in.amount}, {QStringLiteral(":Cabinet"), in.toCabinet}, {QStringLiteral(":AutoIndex"), in.sourceIndex}},
        &err);
    // The insert selects from the source row, so it has to run before the delete below. No result,
    // or a null key, means no row came back and the move fails.
    if (!inserted || !inserted->isValid()) {
        setError(error, err);
        return MoveOutcome::Failed;
    }
    // The new row's key becomes the log row's AutoIndex and, after commit, *newIndex.
    const int target = inserted->toInt();

    // An emptied source row goes.
    if (!deleteIfExhausted(db, in.sourceIndex, &err)) {
        setError(error, err);
        return MoveOutcome::Failed;
    }

    // The log takes both place names, the batch and the purchase price from the input as given,
    // not read again from the database. Amount is the quantity moved.
    if (!Sql::exec(db,
                   QStringLiteral("insert into CabinetChangeInfo (AutoIndex,ChangeDate,Amount,Drug_ID,Cabinet1,Cabinet2,Price,Stock_Index)"
                                  " values(:AutoIndex,:ChangeDate,:Amount,:Drug_ID,:Cabinet1,:Cabinet2,:Price,:Stock_Index)"),
                   {{QStringLiteral(":AutoIndex"), target},
                    {QStringLiteral(":ChangeDate"), in.when},
                    {QStringLiteral(":Amount"), in.amount},
                    {QStringLiteral(":Drug_ID"), in.drugId},
                    {QStringLiteral(":Cabinet1"), in.fromCabinet},
                    {QStringLiteral(":Cabinet2"), in.toCabinet},
                    {QStringLiteral(":Price"), in.stockPrice},
                    {QStringLiteral(":Stock_Index"), in.stockIndex}},
                   &err)) {
        setError(error, err);
        return MoveOutcome::Failed;
    }
    if (!tx.commit()) {
        if (error)
            *error = tx.lastError();
        return MoveOutcome::Failed;
    }
    // Set only after a successful commit, so a failed move leaves the caller's *newIndex as it
    // was.
    if (newIndex)
        *newIndex = target;
    return MoveOutcome::Moved;
}

StockList CorrectableListQuery(const Dialect& d, const QString& operId, const QString& cabinet, const QString& code)
{
    StockList l;
    // There is no IsActive test, and rows with an empty or null place are let in, so stock without
    // a place can still be corrected.
    l.sql = StorageColumns
            + QStringLiteral(" and (S.Cabinet in (select Cabinet_Name from OperCabinet where Oper_ID=:OperID) or S.Cabinet='' or S.Cabinet is null)");
    l.binds.push_back({QStringLiteral(":ok"), QString::fromUtf8(StockAccepted)});
    l.binds.push_back({QStringLiteral(":OperID"), operId});
    addCodeCondition(d, l.sql, l.binds, code,
                     {QStringLiteral("D.PY_Code"), QStringLiteral("D.D_Code"), QStringLiteral("D.PY_Code_Sec")}, QStringLiteral("c"));
    // An empty place leaves every place the query allows. Otherwise the place test is added last,
    // after the code's binds.
    if (!cabinet.isEmpty()) {
        l.sql += QStringLiteral(" and S.Cabinet=:Cabinet");
        l.binds.push_back({QStringLiteral(":Cabinet"), cabinet});
    }
    return l;
}

QString CorrectionKey(const QDateTime& when)
{
    // The key is "10" followed by year, month, day, hour, minute and second, 16 characters in all.
    // It is written into the log's Stock_Index column in place of a batch key.
    return QStringLiteral("10") + when.toString(QStringLiteral("yyyyMMddHHmmss"));
}

CorrectionOutcome CorrectStock(const QSqlDatabase& db, const CorrectionInput& in, QString* error)
{
    // Checked before the transaction opens. A count that fails Money::validQuantity or is negative
    // returns BadInput before anything begins.
    if (!Money::validQuantity(in.counted) || in.counted < 0)
        return CorrectionOutcome::BadInput;
    const double counted = Money::roundQuantity(in.counted);
    Transaction tx(db);
    if (!tx.begin()) {
        if (error)
            *error = tx.lastError();
        return CorrectionOutcome::Failed;
    }
    Sql::Error err;
    const auto row = Sql::firstRow(db,
                                   QStringLiteral("select S.StockAmount,S.Cabinet,ST.Drug_ID,ST.StockPrice,ST.ProductNo,ST.ValidTime"
                                                  " from StorageInfo S join StockInfo ST on S.Stock_Index=ST.Stock_Index"
                                                  " where S.AutoIndex=:a"),
                                   {{QStringLiteral(":a"), in.storageIndex}}, &err);
    // firstRow gives no value when the statement fails, and an empty record when no row has the
    // index. A vanished row is reported as BookChanged, not as a failure.
    if (!row) {
        setError(error, err);
        return CorrectionOutcome::Failed;
    }
    if (row->isEmpty())
        return CorrectionOutcome::BookChanged;

    // Only while the row still holds the book amount the operator counted against (each
    // writing statement tests it itself). A count below the book takes stock like any other
    // writer; a count of 0 removes the row.
    const double book = Money::roundQuantity(in.bookAmount);
    // Both branches test the book amount. The take only succeeds while the row holds
    // in.bookAmount. The update only succeeds while the stock lies within half a quantity step of
    // it. Example: book 10 and counted 7.5 takes 2.5 through StockTaker, while counted 12 sets the
    // row to 12.
    if (counted < book) {
        // book - counted is positive on this branch. The unrounded book amount is passed as the
        // stock the row must still hold.
        switch (StockTaker(db).takeHolding(in.storageIndex, book - counted, in.bookAmount, error)) {
        case StockTake::Taken:
            break;
        case StockTake::Short:
            return CorrectionOutcome::BookChanged;
        case StockTake::Failed:
            return CorrectionOutcome::Failed;
        }
    } else {
        // Counts equal to or above the book are written directly. The window of plus or minus
        // QuantityHalfStep around the book amount absorbs rounding in the stored value.
        const auto changed = Sql::execCount(db,
                                            QStringLiteral("update StorageInfo set StockAmount=:q where AutoIndex=:a and StockAmount>=:lo"
                                                           " and StockAmount<=:hi"),
                                            {{QStringLiteral(":q"), counted},
                                             {QStringLiteral(":a"), in.storageIndex},
                                             {QStringLiteral(":lo"), in.bookAmount - Money::QuantityHalfStep},
                                             {QStringLiteral(":hi"), in.bookAmount + Money::QuantityHalfStep}},
                                            &err);
        if (!changed) {
            setError(error, err);
            return CorrectionOutcome::Failed;
        }
        // Any number of changed rows other than one is reported as BookChanged: the stock left the
        // window or the row is gone.
        if (*changed != 1)
            return CorrectionOutcome::BookChanged;
    }
    // A zero count leaves an empty row, which is removed here. The delete's own exhaustion test
    // keeps a row that holds stock again.
    if (counted == 0 && !deleteIfExhausted(db, in.storageIndex, &err)) {
        setError(error, err);
        return CorrectionOutcome::Failed;
    }

    // The logged amount is counted minus the stock read at the start, rounded: book 10 and counted
    // 7.5 logs -2.5, counted 12 logs 2. The drug, price, batch number, expiry and place also come
    // from that read.
    if (!Sql::exec(db,
                   QStringLiteral("insert into InferiorStockInfo (Stock_Index,StockDate,Drug_ID,Oper_ID,StockAmount,StockPrice,ProductNo,ValidTime,ActionMemo,Cabinet)"
                                  " Values(:Stock_Index,:StockDate,:Drug_ID,:Oper_ID,:StockAmount,:StockPrice,:ProductNo,:ValidTime,:ActionMemo,:Cabinet)"),
                   {{QStringLiteral(":Stock_Index"), CorrectionKey(in.when)},
                    {QStringLiteral(":StockDate"), in.when},
                    {QStringLiteral(":Drug_ID"), row->value(2)},
                    {QStringLiteral(":Oper_ID"), in.operId},
                    {QStringLiteral(":StockAmount"), Money::roundQuantity(counted - row->value(0).toDouble())},
                    {QStringLiteral(":StockPrice"), row->value(3)},
                    {QStringLiteral(":ProductNo"), row->value(4)},
                    {QStringLiteral(":ValidTime"), row->value(5)},
                    {QStringLiteral(":ActionMemo"), in.memo},
                    {QStringLiteral(":Cabinet"), row->value(1)}},
                   &err)) {
        setError(error, err);
        return CorrectionOutcome::Failed;
    }
    if (!tx.commit()) {
        if (error)
            *error = tx.lastError();
        return CorrectionOutcome::Failed;
    }
    return CorrectionOutcome::Corrected;
}

RangeQuery CorrectionListQuery(const Dialect& d, const QDate& from, const QDate& to, const QString& operId, const QString& code)
{
    RangeQuery r;
    // where holds the from clause shared by the rows and the totals. The conditions are kept apart
    // in conds.
    QString where = QStringLiteral(" from InferiorStockInfo Inf join DrugInfo D on Inf.Drug_ID=D.Drug_ID");
    // Period::days builds the date test on StockDate and pushes :STime and :ETime into r.binds.
    // The code and operator conditions are appended to this string afterwards.
    QString conds = QStringLiteral(" where ")
                    + Sql::Period::days(from, to).condition(QStringLiteral("Inf.StockDate"), QStringLiteral(":STime"),
                                                            QStringLiteral(":ETime"), r.binds);
    addCodeCondition(d, conds, r.binds, code, LogCodeColumns, QStringLiteral("c"));
    if (!operId.isEmpty()) {
        conds += QStringLiteral(" and Inf.Oper_ID=:OperID");
        r.binds.push_back({QStringLiteral(":OperID"), operId});
    }
    // The operator join is outer, so corrections by an operator missing from OperInfo still list.
    // It sits between the from clause and the conditions.
    r.sql = QStringLiteral("select D.DrugName,D.SecondName,D.DrugSpec,O.OperName,Inf.StockDate,Inf.StockAmount,Inf.StockPrice,"
                           "Inf.ProductNo,Inf.ActionMemo,Inf.Cabinet")
            + where + QStringLiteral(" left join OperInfo O on O.Oper_ID=Inf.Oper_ID") + conds;
    // The totals skip the operator join. Each row's value is its signed amount times its price, so
    // gains and losses offset each other in SumRange's sum.
    r.totalSql = QStringLiteral("select Inf.StockAmount*Inf.StockPrice as Value") + where + conds;
    return r;
}

RangeQuery MoveListQuery(const Dialect& d, const QDate& from, const QDate& to, const QString& code, bool storeToCounter)
{
    RangeQuery r;
    // Both statements keep the batch join, because the price in the rows and totals comes from
    // StockInfo, not from the log's own Price column.
    const QString rows = QStringLiteral(" from CabinetChangeInfo C join StockInfo ST on ST.Stock_Index=C.Stock_Index");
    // The dictionary keeps every drug a move names, so the drug's join only filters by code:
    // the totals leave it out when no code is typed.
    const QString drugs = QStringLiteral(" join DrugInfo D on D.Drug_ID=C.Drug_ID");
    QString conds = QStringLiteral(" where ")
                    + Sql::Period::days(from, to).condition(QStringLiteral("C.ChangeDate"), QStringLiteral(":SDate"),
                                                            QStringLiteral(":EDate"), r.binds);
    addCodeCondition(d, conds, r.binds, code, LogCodeColumns, QStringLiteral("c"));
    // Store room to counter keeps moves whose source place has isCabinet 1 and whose target place
    // has isCabinet 0. Moves naming a place no longer in Cabinet drop out.
    if (storeToCounter)
        conds += QStringLiteral(" and C.Cabinet1 in (select Name from Cabinet where isCabinet=1)"
                                " and C.Cabinet2 in (select Name from Cabinet where isCabinet=0)");
    r.sql = QStringLiteral("select D.DrugName,D.DrugSpec,D.DrugUnit,D.Manufacturer,ST.ProductNo,ST.StockDate,C.Cabinet1,C.Cabinet2,"
                           "C.Amount,ST.StockPrice as Price,C.ChangeDate,(C.Amount*ST.StockPrice) as Total")
            + rows + drugs + conds;
    // With a code typed, the drug join stays in the totals because the code conditions name D
    // columns.
    r.totalSql = QStringLiteral("select C.Amount*ST.StockPrice as Value") + rows + (code.isEmpty() ? QString() : drugs) + conds;
    return r;
}

std::optional<RangeTotals> SumRange(const QSqlDatabase& db, const QString& totalSql, const Sql::Binds& binds, Sql::Error* error)
{
    // The totals statement becomes a subquery aliased QT, so both numbers come back in one row
    // whatever columns the inner statement has.
    const auto row = Sql::firstRow(db, QStringLiteral("select count(*),sum(Value) from (") + totalSql + QStringLiteral(") QT"), binds, error);
    // A failed statement, or a result with no row, gives nullopt.
    if (!row || row->isEmpty())
        return std::nullopt;
    return RangeTotals{row->value(0).toLongLong(), row->value(1).toDouble()}; // no rows: NULL, 0
}

QString CorrectionTotalText(double total)
{
    // The sign picks the word and the value shows without it. Totals of 0 and above read 盘赢,
    // totals below 0 read 盘亏, so -3.5 gives 盘亏: followed by priceText of 3.5.
    const QString value = Money::priceText(std::fabs(total));
    return total >= 0 ? QStringLiteral("盘赢:") + value : QStringLiteral("盘亏:") + value;
}
