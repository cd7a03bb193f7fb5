#include "sales/SaleData.h"

#include "app/BulkWork.h"
#include "app/ClockKey.h"
#include "app/DataModule.h"
#include "app/DrugSearch.h"
#include "app/LockKeys.h"
#include "app/Money.h"
#include "app/Sql.h"
#include "app/ui/StreamModel.h"
#include "stock/StockModel.h"

#include <QSqlError>
#include <QSqlQuery>

#include <climits>
#include <cmath>

namespace {

// The columns of the search list after QryType, in the list's order.
const char* const StockColumns =
    "S.AutoIndex,S.Stock_Index,D.IsSpecial,S.StockAmount,S.OutPrice,S.OutPrice1,"
    "S.Cabinet as CabinetName,D.Drug_ID,D.DrugName,D.DrugSpec,D.SecondName,D.DrugKind,D.IsRecipe,"
    "D.DrugUnit,D.PY_Code,D.d_Code,D.item_code,D.Manufacturer,ST.StockDate,ST.ValidTime,ST.ProductNo,"
    "ST.StockPrice as InPrice,S.OutPrice2,S.OutPrice3,S.OutPrice4,S.PFPrice";

// Sellable stock at the operator's places: the body shared by both halves of the search.
// The places are tested with EXISTS rather than IN: an IN list on the place column leads
// SQLite (without statistics, as the program's databases are) to drive the whole search from
// the places' storage rows, some 350 ms at 200,000 rows, whatever the code typed.
QString stockBody(const SaleStockSearch& s, const QString& half, const QString& from)
{
    return from + QStringLiteral(" where ") + SellableStockConditions(s, half) + QStringLiteral(" and ST.Drug_ID=D.Drug_ID");
}

QString itemEqualsSql(const Dialect& d)
{
    return d.isPostgres() ? QStringLiteral("upper(D.Item_Code)=upper(:item)") : QStringLiteral("D.Item_Code=:item collate nocase");
}

// A search is driven from the drugs whose codes match (their code indexes), then their
// receipt lines and storage rows. The join order is fixed: SQLite, without statistics,
// would otherwise read every storage row (about 300 ms at 200,000 rows).
const QString PlainFrom = QStringLiteral(" from DrugInfo D cross join StockInfo ST cross join StorageInfo S");
// Drugs in name order, so that the first rows of a long list arrive without sorting it all
// (SQLite). The index holds the codes too: a drug that does not match is passed over without
// reading its row.
const QString NameOrderFrom = QStringLiteral(
    " from DrugInfo D indexed by ix_DrugInfo_DrugName_Codes cross join StockInfo ST cross join StorageInfo S");

// The code conditions on D (and the barcode-prefix exclusion of the ordinary page).
QString codeConditions(const Dialect& d, const SaleStockSearch& s)
{
    return CodeMatchSql(d, s.text, QStringLiteral("D.PY_Code"), QStringLiteral("D.PY_Code_Sec"), QStringLiteral("D.D_Code"));
}

QString barcodePrefixExcluded(const Dialect& d, const SaleStockSearch& s)
{
    // On the ordinary page a barcode prefix is not a code match: the exact barcode is.
    if (!s.ordinaryPage)
        return QString();
    return QStringLiteral(" and (not (") + d.ciLike(QStringLiteral("D.Item_Code"), QStringLiteral(":p4"))
           + QStringLiteral(") or D.Item_Code is null)");
}

// One statement per way a drug matches the text (its three codes, with the values :p1 to :p3
// that codeConditions binds, and its number), each reading `columns` of the drugs it finds
// (DrugInfo as D) with `extra` conditions: the parts of a list of the matches that reads one
// index per code instead of every matching drug's row.
QStringList codeParts(const Dialect& d, const SaleStockSearch& s, const QString& columns, const QString& extra)
{
    const QString select = QStringLiteral("select ") + columns + QStringLiteral(" from DrugInfo D where ");
    QStringList parts;
    int value = 0;
    for (const char* code : {"PY_Code", "PY_Code_Sec", "D_Code"})
        parts << select + d.ciLike(QStringLiteral("D.") + QLatin1String(code), QStringLiteral(":p%1").arg(++value)) + extra;
    if (SearchTextDrugNumber(s.text))
        parts << select + QStringLiteral("D.Drug_ID=:id") + extra;
    return parts;
}

double num(const QSqlRecord& r, const char* field)
{
    return r.value(QLatin1String(field)).toDouble();
}

QString text(const QSqlRecord& r, const char* field)
{
    return r.value(QLatin1String(field)).toString();
}

} // namespace

QString SellableStockConditions(const SaleStockSearch& s, const QString& half)
{
    QString sql = QStringLiteral("S.Stock_Index=ST.Stock_Index and S.IsActive=1 and ") + Money::sqlHasStock(QStringLiteral("S.StockAmount"));
    if (s.countersOnly)
        sql += QStringLiteral(" and exists (select 1 from OperCabinet O,Cabinet C where O.Oper_ID=:OperID%1"
                              " and O.Cabinet_Name=S.Cabinet and C.Name=O.Cabinet_Name and C.isCabinet=0)")
                   .arg(half);
    else
        sql += QStringLiteral(" and exists (select 1 from OperCabinet O where O.Oper_ID=:OperID%1 and O.Cabinet_Name=S.Cabinet)").arg(half);
    sql += QStringLiteral(" and ST.Conclusion=:Accepted%1").arg(half);
    return sql;
}

std::vector<std::pair<QString, QVariant>> SellableStockBinds(const SaleStockSearch& s, const QString& half)
{
    return {{QStringLiteral(":OperID") + half, s.operId}, {QStringLiteral(":Accepted") + half, QString::fromUtf8(StockAccepted)}};
}

QString FreeStockSql(const QString& row, const QString& drug)
{
    // Ordinary lines of this very row count (opened-pack lines name a PartStorageInfo row and
    // herbal lines a compound's drug number in Storage_Index, so both the kind and the drug
    // must match), and so do the herbal lines' allocations of the row.
    return QStringLiteral("(S.StockAmount - coalesce((select sum(T.SaleAmount*T.SaleOnce) from SaleTemp T where"
                          " T.Storage_Index=%1 and T.IsPart=0 and T.Drug_ID=%2),0) - coalesce((select sum(H.Amount)"
                          " from SaleTempHerbal H where H.Storage_Index=%1 and exists (select 1 from SaleTemp T2 where"
                          " T2.AutoIndex=H.Line_Index)),0))")
        .arg(row, drug);
}

std::optional<int> SearchTextDrugNumber(const QString& text)
{
    if (text.isEmpty() || text.at(0) == u'x' || text.at(0) == u'X')
        return std::nullopt;
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok || n < INT_MIN || n > INT_MAX)
        return std::nullopt;
    return static_cast<int>(n);
}

QString CodeMatchSql(const Dialect& d, const QString& text, const QString& code1, const QString& code2, const QString& code3)
{
    QString sql = QStringLiteral("(") + d.ciLike(code1, QStringLiteral(":p1")) + QStringLiteral(" or ") + d.ciLike(code2, QStringLiteral(":p2"))
                  + QStringLiteral(" or ") + d.ciLike(code3, QStringLiteral(":p3"));
    if (SearchTextDrugNumber(text))
        sql += QStringLiteral(" or D.Drug_ID=:id");
    return sql + QLatin1Char(')');
}

QString SaleStockSearchSql(const Dialect& d, const SaleStockSearch& s, bool nameOrder, bool fewMatches)
{
    const QString columns = QStringLiteral("select 'PY' as QryType,") + QLatin1String(StockColumns);
    if (nameOrder && d.isPostgres() && s.text.size() > 1) {
        // Two letters match a few hundred drugs: their numbers and names come from one index
        // per code that holds both (no drug row is read), are put in name order first (offset
        // 0 keeps the planner from merging them into the join), and the cursor then reads their
        // batches drug by drug and stops after its first page instead of joining and sorting
        // every match's batches. The list's name is the ordered one, so that the server knows
        // the rows come in its order; it is the drug's own name.
        const QStringList parts = codeParts(d, s, QStringLiteral("D.Drug_ID,D.DrugName"), barcodePrefixExcluded(d, s));
        const QString named = QStringLiteral("select 'PY' as QryType,")
                              + QString::fromLatin1(StockColumns).replace(QLatin1String("D.DrugName,"), QLatin1String("N.DrugName as DrugName,"));
        return named
               + stockBody(s, QStringLiteral("1"),
                           QStringLiteral(" from (select U.Drug_ID,U.DrugName from (") + parts.join(QStringLiteral(" union "))
                               + QStringLiteral(") U order by U.DrugName offset 0) N cross join DrugInfo D cross join StockInfo ST"
                                                " cross join StorageInfo S"))
               + QStringLiteral(" and D.Drug_ID=N.Drug_ID");
    }
    const bool streamed = nameOrder && !d.isPostgres();
    if (streamed && (s.text.size() > 1 || fewMatches)) {
        // Two letters, or a character that few codes start with, match a few hundred drugs
        // spread thinly over the names: the walk visits only their names (an IN list on the
        // index's leading column is read in its order), instead of testing the codes of every
        // name until a page is full. The names come from the code-and-name indexes, one part
        // per code (an OR over the codes reads every matching drug's row); the walk tests the
        // full conditions. Drugs without a name equal no name: they are a part of their own,
        // merged first as a NULL name sorts. Both parts use the same values.
        const QString codes = codeConditions(d, s) + barcodePrefixExcluded(d, s);
        const QString names = codeParts(d, s, QStringLiteral("D.DrugName"), QString()).join(QStringLiteral(" union all "));
        return columns + stockBody(s, QStringLiteral("1"), NameOrderFrom) + QStringLiteral(" and D.DrugName is null and ") + codes
               + QStringLiteral(" union all ") + columns + stockBody(s, QStringLiteral("1"), NameOrderFrom)
               + QStringLiteral(" and D.DrugName in (") + names + QStringLiteral(") and ") + codes;
    }
    QString sql = columns + stockBody(s, QStringLiteral("1"), streamed ? NameOrderFrom : PlainFrom);
    if (s.text.isEmpty())
        return sql;
    // Told that few drugs match, SQLite walking the names does not first build a Bloom filter
    // from every storage row (it did so on each key once the database had statistics).
    sql += QStringLiteral(" and ") + (streamed ? QStringLiteral("likelihood(%1,0.001)").arg(codeConditions(d, s)) : codeConditions(d, s))
           + barcodePrefixExcluded(d, s);
    if (nameOrder)
        return sql; // no drug has this text as its barcode
    sql += QStringLiteral(" union all select 'Item' as QryType,") + QLatin1String(StockColumns)
           + stockBody(s, QStringLiteral("2"), PlainFrom) + QStringLiteral(" and ") + itemEqualsSql(d);
    return sql;
}

std::vector<std::pair<QString, QVariant>> SaleStockSearchBinds(const SaleStockSearch& s, bool nameOrder)
{
    std::vector<std::pair<QString, QVariant>> b = SellableStockBinds(s, QStringLiteral("1"));
    if (s.text.isEmpty())
        return b;
    const QString pattern = s.text + QLatin1Char('%');
    b.emplace_back(QStringLiteral(":p1"), pattern);
    b.emplace_back(QStringLiteral(":p2"), pattern);
    b.emplace_back(QStringLiteral(":p3"), pattern);
    if (const auto id = SearchTextDrugNumber(s.text))
        b.emplace_back(QStringLiteral(":id"), *id);
    if (s.ordinaryPage)
        b.emplace_back(QStringLiteral(":p4"), pattern);
    if (nameOrder)
        return b;
    for (auto& bind : SellableStockBinds(s, QStringLiteral("2")))
        b.push_back(std::move(bind));
    b.emplace_back(QStringLiteral(":item"), s.text);
    return b;
}

QString SaleStockSearchOrder(bool nameOrder)
{
    if (nameOrder)
        return QStringLiteral("DrugName,ProductNo");
    // "PY" sorts after "Item": descending puts the code matches first.
    return QStringLiteral("QryType desc,DrugName,ProductNo");
}

bool SaleStockSearchByName(const QSqlDatabase& db, const SaleStockSearch& s)
{
    // An empty, one- or two-letter code matches a large part of the stock: reading the drugs in
    // name order gives the first screenful at once instead of sorting hundreds or thousands of
    // rows first. Only while no drug has the text as its barcode (the barcode rows follow the
    // code rows).
    if (s.text.size() > 2)
        return false;
    if (!SaleStockSearchProbesBarcode(s))
        return true;
    // Asked on every keystroke before the list's statement: where the list reads.
    const auto barcode = StreamModel::hasRow(db, SaleBarcodeProbeSql(Dialect::of(db)), {{QStringLiteral(":item"), s.text}});
    return barcode && !*barcode;
}

bool SaleStockSearchProbesBarcode(const SaleStockSearch& s)
{
    return !s.text.isEmpty() && s.text.size() <= 2;
}

QString SaleBarcodeProbeSql(const Dialect& d)
{
    return QStringLiteral("select 1 from DrugInfo D where ") + itemEqualsSql(d);
}

bool LongerSellableItemCode(const QSqlDatabase& db, const SaleStockSearch& s, bool* failed)
{
    if (failed)
        *failed = false;
    if (s.text.isEmpty())
        return false;
    const Dialect d = Dialect::of(db);
    const QString sql = QStringLiteral("select 1") + stockBody(s, QStringLiteral("1"), PlainFrom) + QStringLiteral(" and ")
                        + d.ciLike(QStringLiteral("D.Item_Code"), QStringLiteral(":p4")) + QStringLiteral(" and not (")
                        + itemEqualsSql(d) + QLatin1Char(')') + d.limit(1);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        q.bindValue(QStringLiteral(":OperID1"), s.operId);
        q.bindValue(QStringLiteral(":Accepted1"), QString::fromUtf8(StockAccepted));
        q.bindValue(QStringLiteral(":p4"), s.text + QLatin1Char('%'));
        q.bindValue(QStringLiteral(":item"), s.text);
        ok = q.exec();
    }
    if (!ok) {
        if (failed)
            *failed = true;
        return false;
    }
    return q.next();
}

SaleStockSearchList SaleStockSearchFor(const QSqlDatabase& db, const SaleStockSearch& s)
{
    const bool byName = SaleStockSearchByName(db, s);
    const bool few = byName && FewCodeMatches(db, s.text, false); // a barcode is only matched whole
    return {SaleStockSearchSql(Dialect::of(db), s, byName, few), SaleStockSearchBinds(s, byName), SaleStockSearchOrder(byName)};
}

bool RunSaleStockSearch(const QSqlDatabase& db, QSqlQuery& q, const SaleStockSearch& s, bool forwardOnly)
{
    const SaleStockSearchList list = SaleStockSearchFor(db, s);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(list.sql + QStringLiteral(" order by ") + list.order))
        return false;
    for (const auto& [name, value] : list.binds)
        q.bindValue(name, value);
    return q.exec();
}

SaleStockRow SaleStockRowFrom(const QSqlRecord& r)
{
    SaleStockRow row;
    row.QryType = text(r, "QryType");
    row.AutoIndex = r.value(QStringLiteral("AutoIndex")).toInt();
    row.Stock_Index = text(r, "Stock_Index");
    row.IsSpecial = r.value(QStringLiteral("IsSpecial")).toInt() == 1;
    row.StockAmount = num(r, "StockAmount");
    row.OutPrice = num(r, "OutPrice");
    row.OutPrice1 = num(r, "OutPrice1");
    row.OutPrice2 = num(r, "OutPrice2");
    row.OutPrice3 = num(r, "OutPrice3");
    row.OutPrice4 = num(r, "OutPrice4");
    row.PFPrice = num(r, "PFPrice");
    row.CabinetName = text(r, "CabinetName");
    row.Drug_ID = r.value(QStringLiteral("Drug_ID")).toInt();
    row.DrugName = text(r, "DrugName");
    row.DrugSpec = text(r, "DrugSpec");
    row.SecondName = text(r, "SecondName");
    row.DrugKind = text(r, "DrugKind");
    row.IsRecipe = r.value(QStringLiteral("IsRecipe")).toInt() == 1;
    row.DrugUnit = text(r, "DrugUnit");
    row.PY_Code = text(r, "PY_Code");
    row.d_Code = text(r, "d_Code");
    row.item_code = text(r, "item_code");
    row.Manufacturer = text(r, "Manufacturer");
    row.ValidTime = text(r, "ValidTime");
    row.ProductNo = text(r, "ProductNo");
    row.InPrice = num(r, "InPrice");
    return row;
}

std::optional<std::vector<SaleStockRow>> SaleStockRows(const QSqlDatabase& db, const SaleStockSearch& s, QString* error)
{
    QSqlQuery q(db);
    if (!RunSaleStockSearch(db, q, s)) {
        Sql::setError(error, q);
        return std::nullopt;
    }
    std::vector<SaleStockRow> rows;
    while (q.next())
        rows.push_back(SaleStockRowFrom(q.record()));
    return rows;
}

std::optional<double> FreeSaleStock(const QSqlDatabase& db, int storageIndex, int drugId, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select ") + FreeStockSql(QStringLiteral("S.AutoIndex"), QStringLiteral(":Drug_ID"))
                   + QStringLiteral(" from StorageInfo S where S.AutoIndex=:AutoIndex"))) {
        Sql::setError(error, q);
        return std::nullopt;
    }
    q.bindValue(QStringLiteral(":Drug_ID"), drugId);
    q.bindValue(QStringLiteral(":AutoIndex"), storageIndex);
    if (!q.exec()) {
        Sql::setError(error, q);
        return std::nullopt;
    }
    if (!q.next())
        return 0.0;
    return q.value(0).toDouble();
}

double MemberPrice(const SaleStockRow& row, int memberLevel)
{
    double p = 0;
    switch (memberLevel) {
    case 1: p = row.OutPrice1; break;
    case 2: p = row.OutPrice2; break;
    case 3: p = row.OutPrice3; break;
    case 4: p = row.OutPrice4; break;
    case 5: p = row.PFPrice; break;
    default: return row.OutPrice;
    }
    return p == 0 ? row.OutPrice : p;
}

AddLineResult AddSaleLineToTemp(const QSqlDatabase& db, const NewSaleLine& line, QString* error)
{
    if (!(line.amount > 0) || line.once <= 0 || !Money::validQuantity(line.amount * line.once))
        return AddLineResult::BadQuantity;
    if (!(line.outPrice > 0) || !Money::validAmount(line.outPrice))
        return AddLineResult::BadPrice;

    Transaction t(db);
    if (!t.begin()) {
        if (error)
            *error = t.lastError();
        return AddLineResult::Failed;
    }
    QSqlQuery q(db);
    if (Dialect::of(db).isPostgres()) {
        // Two tills adding to the same row test and insert one after the other.
        q.prepare(QStringLiteral("select pg_advisory_xact_lock(%1,:AutoIndex)").arg(LockKey::SaleRowClass));
        q.bindValue(QStringLiteral(":AutoIndex"), line.row.AutoIndex);
        if (!q.exec()) {
            Sql::setError(error, q);
            return AddLineResult::Failed;
        }
    }
    const auto free = FreeSaleStock(db, line.row.AutoIndex, line.row.Drug_ID, error);
    if (!free)
        return AddLineResult::Failed;
    // Compared as stored, so that 0.1 + 0.2 of a row holding 0.3 still fits.
    if (Money::roundQuantity(line.amount * line.once) > Money::roundQuantity(*free))
        return AddLineResult::NotEnoughStock;

    if (!q.prepare(QStringLiteral(
            "insert into SaleTemp (Storage_Index,Drug_ID,Manufacturer,ProductNo,SaleAmount,SaleOnce,InPrice,"
            "OutPrice,SaleTime,Oper_ID,Sale_ID,IsPart,Cabinet,OutPrice1) values (:Storage_Index,:Drug_ID,"
            ":Manufacturer,:ProductNo,:SaleAmount,:SaleOnce,:InPrice,:OutPrice,:SaleTime,:Oper_ID,:Sale_ID,"
            ":IsPart,:Cabinet,:OutPrice1)"))) {
        Sql::setError(error, q);
        return AddLineResult::Failed;
    }
    Bind(q, QStringLiteral(":Storage_Index"), line.row.AutoIndex);
    Bind(q, QStringLiteral(":Drug_ID"), line.row.Drug_ID);
    Bind(q, QStringLiteral(":Manufacturer"), line.row.Manufacturer);
    Bind(q, QStringLiteral(":ProductNo"), line.row.ProductNo);
    Bind(q, QStringLiteral(":SaleAmount"), Money::roundQuantity(line.amount));
    Bind(q, QStringLiteral(":SaleOnce"), line.once);
    Bind(q, QStringLiteral(":InPrice"), line.row.InPrice);
    Bind(q, QStringLiteral(":OutPrice"), line.outPrice);
    // The day the line was taken, as the sale lines keep it.
    Bind(q, QStringLiteral(":SaleTime"), QDate::currentDate());
    Bind(q, QStringLiteral(":Oper_ID"), line.operId);
    Bind(q, QStringLiteral(":Sale_ID"), line.salerId);
    Bind(q, QStringLiteral(":IsPart"), false);
    Bind(q, QStringLiteral(":Cabinet"), line.row.CabinetName);
    Bind(q, QStringLiteral(":OutPrice1"), line.row.OutPrice);
    if (!q.exec()) {
        Sql::setError(error, q);
        return AddLineResult::Failed;
    }
    if (!t.commit()) {
        if (error)
            *error = t.lastError();
        return AddLineResult::Failed;
    }
    return AddLineResult::Added;
}

std::optional<std::vector<SaleLine>> LoadSaleLines(const QSqlDatabase& db, const QString& operId, bool deliveryNote,
                                                   QString* error)
{
    // Left joins throughout: a line whose drug, part or salesperson row has gone is still
    // listed (and so can be removed), and the list always adds up to the total. An opened-pack
    // line shows its drug's part (the first one, should a drug have several).
    const QString partCase = QStringLiteral("case when S.IsPart=1 and P.Part_ID is not null then P.%1 else D.%2 end as %3");
    QString sql = QStringLiteral("select S.AutoIndex,S.IsPart,S.Drug_ID,P.Part_ID,")
                  + partCase.arg(QStringLiteral("PartName"), QStringLiteral("DrugName"), QStringLiteral("DrugName")) + QLatin1Char(',')
                  + partCase.arg(QStringLiteral("PartSpec"), QStringLiteral("DrugSpec"), QStringLiteral("DrugSpec")) + QLatin1Char(',')
                  + QStringLiteral("D.SecondName,D.DrugKind,D.IsRecipe,D.IsHerbal,")
                  + partCase.arg(QStringLiteral("DrugUnit"), QStringLiteral("DrugUnit"), QStringLiteral("DrugUnit"))
                  + QStringLiteral(",D.IsSpecial,S.Storage_Index,S.SaleAmount,S.SaleOnce,S.InPrice,S.OutPrice,S.SaleTime,"
                                   "S.ProductNo,S.Manufacturer,S.Sale_ID,(S.SaleAmount*S.SaleOnce*S.OutPrice) as SaleSum,"
                                   "O.OperName as SaleMan,coalesce(SG.Cabinet,S.Cabinet) as Cabinet,S.OutPrice1");
    if (deliveryNote)
        sql += QStringLiteral(",D.PassNo,ST.ValidTime");
    // A till's open lines are few, but PostgreSQL guesses their number from the table's pages,
    // which the deleted lines of earlier sales leave behind: at a guess of ~1,000 it hashed every
    // drug (10 ms at 50,000 drugs). Each line's drug is looked up by key whatever the guess.
    sql += Dialect::of(db).isPostgres()
               ? QStringLiteral(" from SaleTemp S left join lateral (select * from DrugInfo D where D.Drug_ID=S.Drug_ID offset 0) D on true")
               : QStringLiteral(" from SaleTemp S left join DrugInfo D on D.Drug_ID=S.Drug_ID");
    // A whole-pack line's place is its storage row's as it is now: a place renamed after the
    // line was taken (the rename carries the open lines, but not one a till was adding at that
    // moment) is sold under its new name.
    sql += QStringLiteral(" left join OperInfo O on O.Oper_ID=S.Sale_ID"
                          " left join DrugPart P on S.IsPart=1 and P.Part_ID=("
                          "select min(P2.Part_ID) from DrugPart P2 where P2.Drug_ID=S.Drug_ID)"
                          " left join StorageInfo SG on S.IsPart=0 and coalesce(D.IsHerbal,0)=0 and SG.AutoIndex=S.Storage_Index");
    if (deliveryNote)
        // The batch of a whole-pack line is its storage row's, of an opened-pack line its
        // opened pack's; a herbal line has none.
        sql += QStringLiteral(" left join PartStorageInfo PS on S.IsPart=1 and PS.AutoIndex=S.Storage_Index"
                              " left join StockInfo ST on ST.Stock_Index=coalesce(SG.Stock_Index,PS.Stock_Index)");
    sql += QStringLiteral(" where S.Oper_ID=:Oper_ID order by S.AutoIndex");

    // Through the data module: a connection lost since the last sale is opened again for it.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    Sql::Error err;
    if (!Sql::run(q, sql, {{QStringLiteral(":Oper_ID"), operId}}, &err)) {
        if (error)
            *error = err.text;
        return std::nullopt;
    }
    std::vector<SaleLine> lines;
    while (q.next()) {
        const QSqlRecord r = q.record();
        SaleLine l;
        l.AutoIndex = r.value(QStringLiteral("AutoIndex")).toInt();
        l.IsPart = r.value(QStringLiteral("IsPart")).toInt() == 1;
        l.Drug_ID = r.value(QStringLiteral("Drug_ID")).toInt();
        l.Part_ID = l.IsPart ? r.value(QStringLiteral("Part_ID")).toInt() : 0;
        l.DrugName = text(r, "DrugName");
        l.DrugSpec = text(r, "DrugSpec");
        l.SecondName = text(r, "SecondName");
        l.DrugKind = text(r, "DrugKind");
        l.IsRecipe = r.value(QStringLiteral("IsRecipe")).toInt() == 1;
        l.IsHerbal = r.value(QStringLiteral("IsHerbal")).toInt() == 1;
        l.DrugUnit = text(r, "DrugUnit");
        l.IsSpecial = r.value(QStringLiteral("IsSpecial")).toInt() == 1;
        l.Storage_Index = r.value(QStringLiteral("Storage_Index")).toInt();
        l.SaleAmount = num(r, "SaleAmount");
        l.SaleOnce = r.value(QStringLiteral("SaleOnce")).toInt();
        l.InPrice = num(r, "InPrice");
        l.OutPrice = num(r, "OutPrice");
        l.SaleTime = DbValue::toDateTime(r.value(QStringLiteral("SaleTime")));
        l.ProductNo = text(r, "ProductNo");
        l.Manufacturer = text(r, "Manufacturer");
        l.Sale_ID = text(r, "Sale_ID");
        l.SaleSum = num(r, "SaleSum");
        l.SaleMan = text(r, "SaleMan");
        l.Cabinet = text(r, "Cabinet");
        l.OutPrice1 = num(r, "OutPrice1");
        if (deliveryNote) {
            l.PassNo = text(r, "PassNo");
            l.ValidTime = text(r, "ValidTime");
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

std::optional<double> SaleTempTotal(const QSqlDatabase& db, const QString& operId, QString* error)
{
    Sql::Error err;
    const auto sum = Sql::scalar(db, QStringLiteral("select sum(S.SaleAmount*S.SaleOnce*S.OutPrice) as SaleSum from SaleTemp S"
                                                    " where S.Oper_ID=:Oper_ID"),
                                 {{QStringLiteral(":Oper_ID"), operId}}, &err);
    if (!sum || !sum->isValid()) {
        if (error)
            *error = sum ? QStringLiteral("no row") : err.text;
        return std::nullopt;
    }
    return sum->toDouble();
}

bool DeleteSaleLine(const QSqlDatabase& db, int autoIndex, const QString& operId, QString* error)
{
    // A herbal line's allocation goes with it.
    Transaction t(db);
    if (!t.begin()) {
        if (error)
            *error = t.lastError();
        return false;
    }
    Sql::Error err;
    const auto n = Sql::execCount(db, QStringLiteral("delete from SaleTemp where AutoIndex=:AutoIndex and Oper_ID=:Oper_ID"),
                                  {{QStringLiteral(":AutoIndex"), autoIndex}, {QStringLiteral(":Oper_ID"), operId}}, &err);
    if (!n || *n != 1
        || !Sql::exec(db, QStringLiteral("delete from SaleTempHerbal where Line_Index=:AutoIndex"), {{QStringLiteral(":AutoIndex"), autoIndex}},
                      &err)) {
        if (error)
            *error = err.text;
        return false;
    }
    if (!t.commit()) {
        if (error)
            *error = t.lastError();
        return false;
    }
    return true;
}

bool DeleteEmptyStorageRows(const QSqlDatabase& db, Sql::Error* error)
{
    // Between two sales: a settlement removes the exhausted rows of its drugs too, and two
    // deletes of the same rows in different orders could deadlock.
    Transaction t(db);
    if (!t.begin()) {
        if (error) {
            error->kind = t.busy() ? Sql::Error::Busy : Sql::Error::Other;
            error->text = t.lastError();
        }
        return false;
    }
    // After a long writer (a clean-up deleting emptied rows of its own), then between two sales.
    if (!BulkWork::holdShared(db, error) || !ClockKey::hold(db, LockKey::SaleTicket, error)
        || !RemoveExhaustedStorage(db, ExhaustedRows::NotPositive, error))
        return false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("delete from PartStorageInfo where ") + Money::sqlExhausted(QStringLiteral("StockAmount")))) {
        if (error)
            *error = Sql::errorOf(q);
        return false;
    }
    q.finish();
    if (!t.commit()) {
        if (error) {
            error->kind = t.busy() ? Sql::Error::Busy : Sql::Error::Other;
            error->text = t.lastError();
        }
        return false;
    }
    return true;
}

bool DeleteEmptyPartStorageRows(const QSqlDatabase& db, const QList<int>& rows, QString* error)
{
    if (rows.isEmpty())
        return true;
    Sql::Binds binds;
    const QString sql = QStringLiteral("delete from PartStorageInfo where AutoIndex in %1 and %2")
                            .arg(Sql::inList(QStringLiteral("r"), rows, binds), Money::sqlExhausted(QStringLiteral("StockAmount")));
    Sql::Error err;
    if (!Sql::exec(db, sql, binds, &err)) {
        if (error)
            *error = err.text;
        return false;
    }
    return true;
}

QString SaleTotalText(double total)
{
    return Money::fixed(total, 4);
}

QString SalePriceText(double price)
{
    return Money::priceText(price);
}
