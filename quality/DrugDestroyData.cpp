/*
 * Builds the SQL of the destruction screen's two lists and carries out a destruction. The query
 * builders return the statement without ORDER BY, its named binds and a separate order, for the
 * list widgets to run. DestroyDrug checks the amount and the operator before touching the
 * database. It then inserts the record and lowers the storage row inside one transaction,
 * committing only when both steps succeed.
 */
#include "DrugDestroyData.h"

#include "app/Money.h"
#include "stock/StockModel.h"

// Inner joins drop a finding whose drug, storage row or stock batch is missing. The operator join
// is a left join, so a finding by an unknown operator still lists with an empty name.
DestroyList DestroyCandidatesQuery(const Dialect& d, const QString& code)
{
    DestroyList l;
    l.sql = QStringLiteral(
        "select D.DrugName,D.Drug_ID,D.DrugSpec,D.DrugUnit,D.Manufacturer,SC.AutoIndex as SC_AutoIndex,S.StockAmount,S.AutoIndex,"
        "S.Cabinet,SC.CheckDate,SC.StorageAmount,SC.StorageAddress,SC.ValidTime,SC.ProductNo,SC.Package,SC.ActionMemo1,"
        "SC.ActionMemo2,ST.StockPrice,SC.Reason,SC.StorageAmount*ST.StockPrice as Amount,O.OperName"
        " from StorageCheck SC join DrugInfo D on SC.Drug_ID=D.Drug_ID"
        " join StorageInfo S on S.AutoIndex=SC.Storage_Index"
        " join StockInfo ST on ST.Stock_Index=S.Stock_Index"
        " left join OperInfo O on O.Oper_ID=SC.Oper_ID"
        " where SC.Package=:pkg");
    // Candidates are limited to findings whose Package equals UnqualifiedPackage.
    l.binds.push_back({QStringLiteral(":pkg"), QString::fromUtf8(UnqualifiedPackage)});
    if (!code.isEmpty()) {
        // A code such as ab binds ab% for a prefix match on the pinyin code, written through the
        // dialect's ciLike.
        l.sql += QStringLiteral(" and ") + d.ciLike(QStringLiteral("D.PY_Code"), QStringLiteral(":py"));
        l.binds.push_back({QStringLiteral(":py"), code + QLatin1Char('%')});
    }
    // Oldest check first, with ties broken by the finding's index so the order is stable.
    l.order = QStringLiteral("SC.CheckDate,SC.AutoIndex");
    return l;
}

DestroyList DestroyHistoryQuery(std::optional<QDate> first, std::optional<QDate> last)
{
    DestroyList l;
    l.sql = QStringLiteral(
        "select De.DTime,D.DrugName,D.Manufacturer,D.DrugSpec,D.DrugUnit,De.ProductNo,De.Amount,De.Sum,De.Reason,De.Site,De.Mode,"
        "De.Qopinion,De.Copinion,De.Mopinion,De.FrmMan,De.SupperMan,De.price,De.Drug_ID,De.Cabinet,De.Oper_ID,O.OperName"
        " from DestroyInfo De join DrugInfo D on D.Drug_ID=De.Drug_ID"
        " left join OperInfo O on O.Oper_ID=De.Oper_ID");
    // Both ends are needed; with only one given, the history is not filtered.
    if (first && last) {
        l.sql += QStringLiteral(" where ")
                 + Sql::Period::days(*first, *last).condition(QStringLiteral("De.DTime"), QStringLiteral(":BT"), QStringLiteral(":ET"), l.binds);
    }
    l.order = QStringLiteral("De.DTime");
    return l;
}

double DestroySum(double amount, double price)
{
    return Money::round(amount * price);
}

DestroyOutcome DestroyDrug(const QSqlDatabase& db, const DestroyInput& in, QString* error)
{
    // The negated comparison also rejects NaN, which fails every comparison.
    if (!(in.amount > 0) || !Money::validQuantity(in.amount))
        return DestroyOutcome::BadAmount;
    if (in.operId.trimmed().isEmpty())
        return DestroyOutcome::NoOperator;
    Transaction tx(db);
    if (!tx.begin()) {
        if (error)
            *error = tx.lastError();
        return DestroyOutcome::Failed;
    }
    Sql::Error err;
    // Sum is computed here from the amount and the price, not taken from the form, so the stored
    // 金额 always equals DestroySum. DTime is stored as the start of the chosen day.
    if (!Sql::exec(db,
                   QStringLiteral("insert into DestroyInfo( Drug_ID, ProductNo, Amount, Sum, Reason, DTime, Site, Mode, Qopinion, Copinion,"
                                  " Mopinion, FrmMan, SupperMan,price,Oper_ID,Cabinet)values(:Drug_ID,:ProductNo,:Amount,:Sum,:Reason,:DTime,"
                                  ":Site,:Mode,:Qopinion,:Copinion,:Mopinion,:FrmMan,:SupperMan,:price,:Oper_ID,:Cabinet)"),
                   {{QStringLiteral(":Drug_ID"), in.drugId},
                    {QStringLiteral(":ProductNo"), in.productNo},
                    {QStringLiteral(":Amount"), in.amount},
                    {QStringLiteral(":Sum"), DestroySum(in.amount, in.price)},
                    {QStringLiteral(":Reason"), in.reason},
                    {QStringLiteral(":DTime"), in.when.startOfDay()},
                    {QStringLiteral(":Site"), in.site},
                    {QStringLiteral(":Mode"), in.mode},
                    {QStringLiteral(":Qopinion"), in.qopinion},
                    {QStringLiteral(":Copinion"), in.copinion},
                    {QStringLiteral(":Mopinion"), in.mopinion},
                    {QStringLiteral(":FrmMan"), in.frmMan},
                    {QStringLiteral(":SupperMan"), in.supperMan},
                    {QStringLiteral(":price"), in.price},
                    {QStringLiteral(":Oper_ID"), in.operId},
                    {QStringLiteral(":Cabinet"), in.cabinet}},
                   &err)) {
        if (error)
            *error = err.text;
        return DestroyOutcome::Failed;
    }
    // The record is inserted before the stock falls. On Short or Failed the function returns
    // before commit, and the error pointer is passed through to TakeStock.
    switch (TakeStock(db, in.storageIndex, in.amount, error)) {
    case StockTake::Taken:
        break;
    case StockTake::Short:
        return DestroyOutcome::NotEnoughStock;
    case StockTake::Failed:
        return DestroyOutcome::Failed;
    }
    // Only a successful commit yields Done; a failed commit reports the transaction's error.
    if (!tx.commit()) {
        if (error)
            *error = tx.lastError();
        return DestroyOutcome::Failed;
    }
    return DestroyOutcome::Done;
}
