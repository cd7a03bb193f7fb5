/*
 * Builds the statements and bind lists for storage care and writes care records. The batch and
 * to-do lists share one select that joins storage row, batch and drug. NeverCared keeps only rows
 * for which neither the storage row nor its batch has a StorageCheck record. The history statement
 * is assembled from three parts: a base ending in "where 1=1", a date condition, and the filter's
 * conditions. The conditions are kept separate so that a query screen can add them itself.
 * RecordCare runs the optional IsActive update and the StorageCheck insert inside one transaction
 * and returns before the commit on any failure.
 */
#include "StorageCareData.h"

#include "ValidQueryData.h"

namespace {

// The columns of the batch and to-do lists (the same grid shows both).
const char* const RowColumns =
    "select S.AutoIndex as Storage_Index,S.Stock_Index,S.OutPrice,S.StockAmount,S.Cabinet,S.IsActive,"
    "D.Drug_ID,D.PY_Code,D.DrugName,D.SecondName,D.DrugSpec,D.DrugUnit,D.DrugKind,D.IsRecipe,D.MedicamentType,"
    "D.Manufacturer,ST.StockDate,ST.StockPrice,ST.ProductNo,ST.ValidTime"
    " from StorageInfo S join StockInfo ST on S.Stock_Index=ST.Stock_Index join DrugInfo D on ST.Drug_ID=D.Drug_ID";

// Neither the row nor its batch has any care record.
const char* const NeverCared =
    " where not exists (select 1 from StorageCheck C where C.Storage_Index=S.AutoIndex)"
    " and not exists (select 1 from StorageCheck C where C.Stock_Index=S.Stock_Index)";

} // namespace

CareList CareBatchListQuery(const Dialect& d, const QString& operId, const QString& code, CareKind kind)
{
    CareList l;
    // A row is listed when one of the operator's OperCabinet entries names its cabinet, or when
    // its cabinet is empty or null.
    l.sql = QString::fromLatin1(RowColumns)
            + QStringLiteral(" where (exists (select 1 from OperCabinet O where O.Oper_ID=:OperID and O.Cabinet_Name=S.Cabinet)"
                             " or S.Cabinet='' or S.Cabinet is null)");
    l.binds.push_back({QStringLiteral(":OperID"), operId});
    if (!code.isEmpty()) {
        // Prefix match: code "ab" becomes "ab%". The same text is bound under two names because
        // each placeholder needs its own bind.
        const QString pattern = code + QLatin1Char('%');
        l.sql += QStringLiteral(" and (%1 or %2)")
                     .arg(d.ciLike(QStringLiteral("D.PY_Code"), QStringLiteral(":c1")),
                          d.ciLike(QStringLiteral("D.D_Code"), QStringLiteral(":c2")));
        l.binds.push_back({QStringLiteral(":c1"), pattern});
        l.binds.push_back({QStringLiteral(":c2"), pattern});
    }
    if (kind == CareKind::Active)
        l.sql += QStringLiteral(" and S.IsActive=1");
    else if (kind == CareKind::Frozen)
        l.sql += QStringLiteral(" and S.IsActive=0");
    return l;
}

QDate CareQuarterDay(const QDate& today)
{
    return today.addMonths(-3);
}

CareList CareToDoQuery(CareToDo todo, const QDate& today, int nearDays)
{
    CareList l;
    // Unlike the batch list, the to-do lists have no cabinet or operator restriction and take no
    // code filter.
    l.sql = QString::fromLatin1(RowColumns);
    switch (todo) {
    case CareToDo::All:
        l.sql += QLatin1String(NeverCared);
        break;
    case CareToDo::Special:
        l.sql += QLatin1String(NeverCared) + QStringLiteral(" and D.IsSpecial=1");
        break;
    case CareToDo::NearExpiry:
        // Months compare as "yyyymm" texts; expired batches are due as well.
        l.sql += QLatin1String(NeverCared) + QStringLiteral(" and ST.ValidTime<=:limit");
        // ExpiryWindows works out the "yyyymm" limit from today plus nearDays. With nearDays 0 it
        // is today's month.
        l.binds.push_back({QStringLiteral(":limit"), ExpiryWindows(today, nearDays).nearTo});
        break;
    case CareToDo::Quarter:
        // A check on the quarter day itself or before it is due again; one from the next day on is not.
        l.sql += QStringLiteral(" where not exists (select 1 from StorageCheck C where C.Stock_Index=S.Stock_Index"
                                " and C.CheckDate>=:DayAfter)");
        // Example: today 2024-06-15 gives the quarter day 2024-03-15. The bound is then the
        // following day, so a check dated 2024-03-15 does not count and one dated 2024-03-16 does.
        // Only checks tied to the batch through Stock_Index count here; the storage-row link is
        // not consulted.
        l.binds.push_back({QStringLiteral(":DayAfter"), DbValue::dayAfter(CareQuarterDay(today))});
        break;
    }
    return l;
}

CareList CareRecordsQuery()
{
    // No ORDER BY and no binds; the caller orders it. The left join keeps records whose Oper_ID
    // matches no operator, with OperName null.
    return {QStringLiteral("select S.AutoIndex,S.CheckDate,S.Drug_ID,S.Storage_Index,S.Stock_Index,S.StorageAmount,S.StorageAddress,"
                           "S.ValidTime,S.ProductNo,S.Oper_ID,S.Package,S.ActionMemo1,S.ActionMemo2,S.Reason,"
                           "D.DrugName,D.DrugSpec,D.Manufacturer,D.DrugKind,D.IsRecipe,D.DrugUnit,O.OperName,D.MedicamentType"
                           " from StorageCheck S join DrugInfo D on S.Drug_ID=D.Drug_ID left join OperInfo O on O.Oper_ID=S.Oper_ID"),
            {}};
}

QString CareHistoryBaseSql()
{
    // "where 1=1" lets every later condition be appended as " and ...". The left join to StockInfo
    // leaves Amount null when the batch row is missing.
    return QStringLiteral(
        "select D.DrugName,D.DrugSpec,D.DrugUnit,D.Manufacturer,SC.AutoIndex,D.MedicamentType,SC.CheckDate,SC.StorageAmount,"
        "SC.StorageAddress,SC.ValidTime,SC.ProductNo,SC.Package,SC.ActionMemo1,SC.ActionMemo2,SC.Reason,"
        "SC.StorageAmount*ST.StockPrice as Amount,O.OperName"
        " from StorageCheck SC join DrugInfo D on SC.Drug_ID=D.Drug_ID"
        " left join StockInfo ST on SC.Stock_Index=ST.Stock_Index"
        " left join OperInfo O on O.Oper_ID=SC.Oper_ID where 1=1");
}

// Adds a condition only for a non-empty text field, or for otc 1 or 2. Any other otc value adds
// nothing. Values are appended to the caller's binds, so names must not clash with that list.
QStringList CareHistoryConditions(const Dialect& d, const CareHistoryFilter& f, Sql::Binds& binds)
{
    QStringList c;
    if (!f.py.isEmpty()) {
        c << d.ciLike(QStringLiteral("D.PY_Code"), QStringLiteral(":hpy"));
        // Prefix match on the pinyin code, case handled by the dialect's ciLike.
        binds.push_back({QStringLiteral(":hpy"), f.py + QLatin1Char('%')});
    }
    if (!f.drugType.isEmpty()) {
        c << QStringLiteral("D.DrugType=:htype");
        binds.push_back({QStringLiteral(":htype"), f.drugType});
    }
    if (f.otc == 1)
        c << QStringLiteral("D.IsRecipe=1");
    else if (f.otc == 2)
        c << QStringLiteral("D.IsRecipe=0");
    if (!f.quality.isEmpty()) {
        c << QStringLiteral("SC.Package=:hquality");
        binds.push_back({QStringLiteral(":hquality"), f.quality});
    }
    return c;
}

CareList CareHistoryQuery(const Dialect& d, const CareHistoryFilter& f)
{
    CareList l;
    // The period binds :STime and :ETime into l.binds first; the filter conditions then append
    // theirs to the same list.
    l.sql = CareHistoryBaseSql() + QStringLiteral(" and ")
            + Sql::Period::days(f.from, f.to).condition(QStringLiteral("SC.CheckDate"), QStringLiteral(":STime"),
                                                        QStringLiteral(":ETime"), l.binds);
    for (const QString& c : CareHistoryConditions(d, f, l.binds))
        l.sql += QStringLiteral(" and ") + c;
    return l;
}

CareOutcome RecordCare(const QSqlDatabase& db, const CareInput& in, QString* error)
{
    // Every failure path goes through here: it stores the text only when the caller passed an
    // error pointer, and always yields Failed.
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return CareOutcome::Failed;
    };
    Transaction tx(db);
    if (!tx.begin())
        return fail(tx.lastError());
    Sql::Error err;
    if (in.freeze) {
        // freeze true writes IsActive 0 (frozen); false writes 1 (released).
        const auto changed = Sql::execCount(db, QStringLiteral("update StorageInfo set IsActive=:IsActive where AutoIndex=:AutoIndex"),
                                            {{QStringLiteral(":IsActive"), *in.freeze ? 0 : 1},
                                             {QStringLiteral(":AutoIndex"), in.storageIndex}},
                                            &err);
        // An empty result means the update itself failed, and err holds the reason.
        if (!changed)
            return fail(err.text);
        // Zero rows (or any count other than one) returns before the insert and the commit, so no
        // care record is written for a vanished row.
        if (*changed != 1)
            return CareOutcome::RowGone;
    }
    // The check date is the database's own today expression, spliced into the text because it is
    // SQL rather than a bound value.
    const QString sql =
        QStringLiteral("insert into StorageCheck (CheckDate,Drug_ID,Storage_Index,Stock_Index,StorageAmount,StorageAddress,ValidTime,"
                       "ProductNo,Oper_ID,Package,ActionMemo1,ActionMemo2,Reason) values (%1,:Drug_ID,:Storage_Index,:Stock_Index,"
                       ":StorageAmount,:StorageAddress,:ValidTime,:ProductNo,:Oper_ID,:Package,:ActionMemo1,:ActionMemo2,:Reason)")
            .arg(Dialect::of(db).today());
    if (!Sql::exec(db, sql,
                   {{QStringLiteral(":Drug_ID"), in.drugId},
                    {QStringLiteral(":Storage_Index"), in.storageIndex},
                    {QStringLiteral(":Stock_Index"), in.stockIndex},
                    {QStringLiteral(":StorageAmount"), in.amount},
                    {QStringLiteral(":StorageAddress"), in.place},
                    {QStringLiteral(":ValidTime"), in.validTime},
                    {QStringLiteral(":ProductNo"), in.productNo},
                    {QStringLiteral(":Oper_ID"), in.operId},
                    {QStringLiteral(":Package"), in.package},
                    {QStringLiteral(":ActionMemo1"), in.advice},
                    {QStringLiteral(":ActionMemo2"), in.memo},
                    {QStringLiteral(":Reason"), in.reason}},
                   &err))
        return fail(err.text);
    // Nothing becomes final until here; a failed commit is reported as Failed with the
    // transaction's error.
    if (!tx.commit())
        return fail(tx.lastError());
    return CareOutcome::Done;
}
