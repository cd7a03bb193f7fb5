/*
 * Reads opened-pack stock and writes pack openings and opened-pack sale lines. The list statement,
 * its binds and its order come from separate functions that apply the same code-search condition,
 * and PartStockRows runs them together. OpenPacks and AddPartLineToTemp follow the same order:
 * validate the input, begin a transaction, take the row's advisory lock, test the request against
 * the free stock, write, commit. Storage rows lock on their AutoIndex and opened-pack rows on its
 * negation, both under one key class.
 */
#include "sales/PartOpenData.h"

#include "app/DataModule.h"
#include "app/LockKeys.h"
#include "app/Money.h"
#include "app/Sql.h"
#include "stock/StockModel.h"

#include <QDateTime>
#include <QSqlQuery>

namespace {

// Serialises the tests and inserts of one row between tills (PostgreSQL; SQLite's writing
// transactions are serial already). Opened-pack rows take the negative key of the same class,
// so they never meet a storage row's key.
bool lockRow(const QSqlDatabase& db, int key, QString* error)
{
    if (!Dialect::of(db).isPostgres())
        return true;
    Sql::Error err;
    // pg_advisory_xact_lock is held until the transaction ends, so this must run after begin() and
    // needs no unlock; a second till with the same key waits here until the first commits or rolls
    // back.
    if (Sql::exec(db, QStringLiteral("select pg_advisory_xact_lock(%1,:k)").arg(LockKey::SaleRowClass), {{QStringLiteral(":k"), key}}, &err))
        return true;
    if (error)
        *error = err.text;
    return false;
}

QString text(const QSqlRecord& r, const char* f)
{
    // Fields are trimmed, so padded text columns come back without surrounding spaces.
    return r.value(QLatin1String(f)).toString().trimmed();
}

} // namespace

QString PartStockSql(const Dialect& d, const PartStockSearch& s)
{
    // A row is listed when its cabinet is one of the operator's places in OperCabinet or when it
    // has no cabinet, null or empty.
    QString sql = QStringLiteral(
        "select S.AutoIndex,S.StockAmount,S.InPrice,S.OutPrice,S.Cabinet as CabinetName, D.Drug_ID,D.DrugName,D.DrugSpec,"
        "D.SecondName,D.DrugKind,D.IsRecipe,D.PY_Code,D.d_Code,D.item_code,D.Manufacturer, P.Part_ID,P.PartName,P.DrugUnit,"
        "P.PartSpec, ST.StockDate,ST.ValidTime,ST.ProductNo from PartStorageInfo S,StockInfo ST,DrugInfo D,DrugPart P"
        " where S.Stock_Index=ST.Stock_Index and (exists (select 1 from OperCabinet O where O.Oper_ID=:OperID and"
        " O.Cabinet_Name=S.Cabinet) or coalesce(S.Cabinet,'')='') and ST.Drug_ID=D.Drug_ID and P.Drug_ID=D.Drug_ID");
    // This condition must match PartStockBinds exactly: CodeMatchSql's placeholders are bound only
    // there, under the same byCode and non-empty test.
    if (s.byCode && !s.text.isEmpty()) {
        sql += QStringLiteral(" and ") + CodeMatchSql(d, s.text, QStringLiteral("D.PY_Code"), QStringLiteral("D.PY_Code_Sec"), QStringLiteral("D.Item_Code"));
    }
    return sql;
}

std::vector<std::pair<QString, QVariant>> PartStockBinds(const PartStockSearch& s)
{
    std::vector<std::pair<QString, QVariant>> b{{QStringLiteral(":OperID"), s.operId}};
    if (s.byCode && !s.text.isEmpty()) {
        // Each code column is matched as a prefix: "abc" binds "abc%" to :p1 to :p3; :id is added
        // only when the text reads as a drug number.
        const QString p = s.text + QLatin1Char('%');
        b.emplace_back(QStringLiteral(":p1"), p);
        b.emplace_back(QStringLiteral(":p2"), p);
        b.emplace_back(QStringLiteral(":p3"), p);
        if (const auto id = SearchTextDrugNumber(s.text))
            b.emplace_back(QStringLiteral(":id"), *id);
    }
    return b;
}

QString PartStockOrder()
{
    // AutoIndex comes last so rows with the same drug name and batch still have a fixed order.
    return QStringLiteral("DrugName,ProductNo,AutoIndex");
}

PartStockRow PartStockRowFrom(const QSqlRecord& r)
{
    PartStockRow row;
    row.AutoIndex = r.value(QStringLiteral("AutoIndex")).toInt();
    row.StockAmount = r.value(QStringLiteral("StockAmount")).toDouble();
    row.InPrice = r.value(QStringLiteral("InPrice")).toDouble();
    row.OutPrice = r.value(QStringLiteral("OutPrice")).toDouble();
    row.CabinetName = text(r, "CabinetName");
    row.Drug_ID = r.value(QStringLiteral("Drug_ID")).toInt();
    row.DrugName = text(r, "DrugName");
    row.DrugSpec = text(r, "DrugSpec");
    row.SecondName = text(r, "SecondName");
    row.DrugKind = text(r, "DrugKind");
    row.PY_Code = text(r, "PY_Code");
    row.item_code = text(r, "item_code");
    row.Manufacturer = text(r, "Manufacturer");
    row.Part_ID = r.value(QStringLiteral("Part_ID")).toInt();
    row.PartName = text(r, "PartName");
    row.PartSpec = text(r, "PartSpec");
    row.DrugUnit = text(r, "DrugUnit");
    row.ValidTime = text(r, "ValidTime");
    row.ProductNo = text(r, "ProductNo");
    return row;
}

std::optional<std::vector<PartStockRow>> PartStockRows(const QSqlDatabase& db, const PartStockSearch& s, QString* error)
{
    Sql::Error err;
    const auto rows = Sql::rows(db, PartStockSql(Dialect::of(db), s) + QStringLiteral(" order by ") + PartStockOrder(), PartStockBinds(s), &err);
    if (!rows) {
        if (error)
            *error = err.text;
        return std::nullopt;
    }
    std::vector<PartStockRow> out;
    for (const QSqlRecord& r : *rows)
        out.push_back(PartStockRowFrom(r));
    return out;
}

std::optional<std::optional<PartSetting>> DrugPartSetting(const QSqlDatabase& db, int drugId, QString* error)
{
    Sql::Error err;
    const auto r = Sql::firstRow(db, QStringLiteral("select PartName,PartSpec,PartAmount,DrugUnit from DrugPart where Drug_ID=:Drug_ID"),
                                 {{QStringLiteral(":Drug_ID"), drugId}}, &err);
    if (!r) {
        if (error)
            *error = err.text;
        return std::nullopt;
    }
    // An empty record means the drug has no setting row, and a record without PartAmount is
    // treated the same, so any setting returned carries a PartAmount.
    if (r->isEmpty() || !r->contains(QStringLiteral("PartAmount")))
        return std::optional<PartSetting>();
    return std::optional<PartSetting>(PartSetting{text(*r, "PartName"), text(*r, "PartSpec"), text(*r, "DrugUnit"),
                                                  r->value(QStringLiteral("PartAmount")).toDouble()});
}

double PartsOfPacks(double packs, double partAmount)
{
    // Rounded to quantity precision, so the parts inserted are the parts tested; e.g. 3 packs of
    // 12 give 36 parts.
    return Money::roundQuantity(packs * partAmount);
}

OpenPacksResult OpenPacks(const QSqlDatabase& db, const PackOpening& o, int* newRow, QString* error)
{
    const double parts = PartsOfPacks(o.packs, o.partAmount);
    // !(x > 0) also refuses NaN; parts is tested after rounding, since a tiny pack count times the
    // part amount can round to 0.
    if (!(o.packs > 0) || !(o.partAmount > 0) || !(parts > 0) || !Money::validQuantity(o.packs) || !Money::validQuantity(parts))
        return OpenPacksResult::BadQuantity;
    // The in price may be 0 but not negative; the out price must be above 0.
    if (!(o.partOutPrice > 0) || !Money::validAmount(o.partOutPrice) || !Money::validAmount(o.partInPrice) || o.partInPrice < 0)
        return OpenPacksResult::BadPrice;
    Transaction t(db);
    if (!t.begin()) {
        if (error)
            *error = t.lastError();
        return OpenPacksResult::Failed;
    }
    // The lock comes before the free-stock read, so two tills opening the same row cannot both
    // pass the test on the same packs.
    if (!lockRow(db, o.row.AutoIndex, error))
        return OpenPacksResult::Failed;
    const auto free = FreeSaleStock(db, o.row.AutoIndex, o.row.Drug_ID, error);
    if (!free)
        return OpenPacksResult::Failed;
    // Both sides are rounded the same way, so the test runs at quantity precision; e.g. 4 packs
    // against 3 free gives NotEnoughStock.
    if (Money::roundQuantity(o.packs) > Money::roundQuantity(*free))
        return OpenPacksResult::NotEnoughStock;
    // The test above counts the open lines; the take itself still refuses stock that another
    // writer took after it (a stock out or a move does not wait for the till's lock).
    switch (TakeStock(db, o.row.AutoIndex, o.packs, error)) {
    case StockTake::Taken:
        break;
    case StockTake::Short:
        return OpenPacksResult::NotEnoughStock;
    case StockTake::Failed:
        return OpenPacksResult::Failed;
    }
    Sql::Error err;
    QSqlQuery q(db);
    if (!Sql::run(q,
                  QStringLiteral("insert into PartStorageInfo (Stock_Index,InPrice,OutPrice,StockAmount,Cabinet) "
                                 "Values(:Stock_Index,:InPrice,:OutPrice,:StockAmount,:Cabinet)"),
                  {{QStringLiteral(":Stock_Index"), o.row.Stock_Index},
                   {QStringLiteral(":InPrice"), o.partInPrice},
                   {QStringLiteral(":OutPrice"), o.partOutPrice},
                   {QStringLiteral(":StockAmount"), parts},
                   {QStringLiteral(":Cabinet"), o.cabinet.isNull() ? QStringLiteral("") : o.cabinet}},
                  &err)) {
        if (error)
            *error = err.text;
        return OpenPacksResult::Failed;
    }
    // The id is read before finish(), while q still holds the insert's result.
    const int id = q.lastInsertId().toInt();
    q.finish();
    // The stock history needs the opening itself: the opened-pack row falls as parts sell.
    if (!Sql::exec(db,
                   QStringLiteral("insert into PackOpenInfo (Stock_Index,Cabinet,OpenTime,Amount) select Stock_Index,Cabinet,:t,:n"
                                  " from StorageInfo where AutoIndex=:AutoIndex"),
                   {{QStringLiteral(":t"), QDateTime::currentDateTime()},
                    {QStringLiteral(":n"), Money::roundQuantity(o.packs)},
                    {QStringLiteral(":AutoIndex"), o.row.AutoIndex}},
                   &err)) {
        if (error)
            *error = err.text;
        return OpenPacksResult::Failed;
    }
    if (!t.commit()) {
        if (error)
            *error = t.lastError();
        return OpenPacksResult::Failed;
    }
    // *newRow is set only after a successful commit, so a refused or failed opening leaves it
    // untouched.
    if (newRow)
        *newRow = id;
    return OpenPacksResult::Opened;
}

std::optional<double> FreePartStock(const QSqlDatabase& db, int partStorageIndex, QString* error)
{
    Sql::Error err;
    const auto v = Sql::scalar(db,
                               QStringLiteral("select S.StockAmount - coalesce((select sum(T.SaleAmount*T.SaleOnce) from SaleTemp T"
                                              " where T.Storage_Index=S.AutoIndex and T.IsPart=1),0) from PartStorageInfo S"
                                              " where S.AutoIndex=:AutoIndex"),
                               {{QStringLiteral(":AutoIndex"), partStorageIndex}}, &err);
    if (!v) {
        if (error)
            *error = err.text;
        return std::nullopt;
    }
    // An invalid value is read as 0, which then refuses any new line on that row.
    return v->isValid() ? v->toDouble() : 0.0;
}

AddLineResult AddPartLineToTemp(const QSqlDatabase& db, const NewPartLine& line, QString* error)
{
    if (!(line.amount > 0) || !Money::validQuantity(line.amount))
        return AddLineResult::BadQuantity;
    if (!(line.outPrice > 0) || !Money::validAmount(line.outPrice))
        return AddLineResult::BadPrice;
    Transaction t(db);
    if (!t.begin()) {
        if (error)
            *error = t.lastError();
        return AddLineResult::Failed;
    }
    // Locking before FreePartStock means another till's test on this row runs only after this line
    // is committed or dropped.
    if (!lockRow(db, -line.row.AutoIndex, error))
        return AddLineResult::Failed;
    const auto free = FreePartStock(db, line.row.AutoIndex, error);
    if (!free)
        return AddLineResult::Failed;
    // e.g. 13 free parts allow a line of 13 but refuse 13.5.
    if (Money::roundQuantity(line.amount) > Money::roundQuantity(*free))
        return AddLineResult::NotEnoughStock;
    Sql::Error err;
    // SaleAmount is rounded as in the test and SaleOnce is 1, so FreePartStock later counts
    // exactly the parts tested; InPrice and Outprice1 come from the listed row, OutPrice is the
    // typed price, and SaleTime holds the date only.
    if (!Sql::exec(db,
                   QStringLiteral("insert into SaleTemp (Storage_Index,Drug_ID,Manufacturer,ProductNo,SaleAmount,SaleOnce, InPrice,"
                                  "OutPrice,SaleTime,Oper_ID,Sale_ID,IsPart,Outprice1) Values(:Storage_Index,:Drug_ID,:Manufacturer,"
                                  ":ProductNo,:SaleAmount,:SaleOnce,:InPrice, :OutPrice,:SaleTime,:Oper_ID,:Sale_ID,:IsPart,:Outprice1)"),
                   {{QStringLiteral(":Storage_Index"), line.row.AutoIndex},
                    {QStringLiteral(":Drug_ID"), line.row.Drug_ID},
                    {QStringLiteral(":Manufacturer"), line.row.Manufacturer},
                    {QStringLiteral(":ProductNo"), line.row.ProductNo},
                    {QStringLiteral(":SaleAmount"), Money::roundQuantity(line.amount)},
                    {QStringLiteral(":SaleOnce"), 1},
                    {QStringLiteral(":InPrice"), line.row.InPrice},
                    {QStringLiteral(":OutPrice"), line.outPrice},
                    {QStringLiteral(":SaleTime"), QDate::currentDate()},
                    {QStringLiteral(":Oper_ID"), line.operId},
                    {QStringLiteral(":Sale_ID"), line.salerId},
                    {QStringLiteral(":IsPart"), true},
                    {QStringLiteral(":Outprice1"), line.row.OutPrice}},
                   &err)) {
        if (error)
            *error = err.text;
        return AddLineResult::Failed;
    }
    if (!t.commit()) {
        if (error)
            *error = t.lastError();
        return AddLineResult::Failed;
    }
    return AddLineResult::Added;
}
