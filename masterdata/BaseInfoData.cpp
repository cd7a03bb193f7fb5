/*
 * Holds the data rules and SQL behind the basic-lists screen: checks and writes for suppliers,
 * manufacturers and customers, drug sub-type lookup, storage places with their rename, delete and
 * operator grants, and department rights templates. Each function takes a QSqlDatabase, runs named
 * binds through Sql::run or Sql::exec and reports through DataResult, GrantResult or an optional
 * instead of throwing. The helper optionals separate a failed statement (empty) from a statement
 * that found nothing (false). Deletes go through checkedDelete, which checks the referencing
 * tables and deletes in one transaction. PlaceRename splits its work into two BulkWork steps that
 * share the old name, a summaries mark and the last keys seen per table.
 */
#include "BaseInfoData.h"
#include "MasterdataUtil.h"

#include "app/BulkWork.h"
#include "app/ClockKey.h"
#include "app/Common.h"
#include "app/DataModule.h"
#include "app/LockKeys.h"
#include "app/Money.h"
#include "app/PinyinCodes.h"
#include "app/Sql.h"
#include "app/Summaries.h"
#include "app/Wait.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <utility>
#include <vector>

namespace {

using Binds = std::vector<std::pair<QString, QVariant>>;

using masterdata::rtrim;

// Whether the statement returns a row; nothing when it fails.
std::optional<bool> hasRow(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    // Forward-only, because only the first row is looked at. next() is true as soon as the
    // statement returns one row.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!Sql::run(q, sql, binds))
        return std::nullopt;
    return q.next();
}

// One text read by the key :id; nothing when the statement fails or finds no row.
std::optional<QString> textByKey(const QSqlDatabase& db, const QString& sql, const QVariant& key)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!Sql::run(q, sql, {{QStringLiteral(":id"), key}}) || !q.next())
        return std::nullopt;
    const QString text = q.value(0).toString();
    q.finish(); // writes follow: leave no statement open on the row
    return text;
}

// Whether any of the (table, column) pairs holds the value.
std::optional<bool> referenced(const QSqlDatabase& db, const std::vector<std::pair<const char*, const char*>>& refs,
                               const QVariant& value)
{
    // Checks the pairs in order and stops at the first one holding the value. A failed query makes
    // the whole answer empty, and an empty list of pairs gives false. The dialect's limit clause
    // lets each probe stop at one row.
    const Dialect d = Dialect::of(db);
    for (const auto& [table, column] : refs) {
        const auto found = hasRow(db,
                                  QStringLiteral("select 1 from %1 where %2 = :v").arg(QLatin1String(table), QLatin1String(column))
                                      + d.limit(1),
                                  {{QStringLiteral(":v"), value}});
        if (!found)
            return std::nullopt;
        if (*found)
            return true;
    }
    return false;
}

// An empty field means the problem is not tied to one input.
FieldProblem problem(const char* text, const QString& field = QString())
{
    return FieldProblem{QString::fromUtf8(text), field};
}

// Deletes one row after a reference check, both inside one transaction.
DataResult checkedDelete(const QSqlDatabase& db, const std::vector<std::pair<const char*, const char*>>& refs,
                         const QVariant& refValue, const QString& deleteSql, const QVariant& key)
{
    // An invalid key fails before any transaction starts. Every later early return leaves without
    // calling commit.
    if (!key.isValid())
        return DataResult::Failed;
    Transaction t(db);
    if (!t.begin())
        return DataResult::Failed;
    // A failed reference check counts as Failed, not InUse.
    const auto inUse = referenced(db, refs, refValue);
    if (!inUse)
        return DataResult::Failed;
    if (*inUse)
        return DataResult::InUse;
    QSqlQuery q(db);
    if (!Sql::run(q, deleteSql, {{QStringLiteral(":key"), key}}))
        return DataResult::Failed;
    // Deleting no row is a failure, for example when another user removed the row first.
    if (q.numRowsAffected() <= 0)
        return DataResult::Failed;
    return t.commit() ? DataResult::Ok : DataResult::Failed;
}

QString tableForCatalogue(const QSqlDatabase& db, const QString& table)
{
    // PostgreSQL keeps unquoted table names in lower case, so the catalogue lookup for the record
    // must use that form.
    return Dialect::of(db).isPostgres() ? table.toLower() : table;
}

} // namespace

// Accepts a year with four digits, a month and a day, separated by -, / or . and optionally
// followed, after spaces or a T, by hh:mm and optional :ss. For example 2003/5/24 8:30 gives
// 2003-05-24 08:30:00.
std::optional<QDateTime> ParseDateText(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // QDate rejects impossible days, so 2003-2-30 matches the pattern but still gives nothing.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    QTime t(0, 0, 0);
    // Group 4 is empty when the text has no time part, and midnight is kept in that case.
    if (m.lastCapturedIndex() >= 5 && !m.captured(4).isEmpty()) {
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
        if (!t.isValid())
            return std::nullopt;
    }
    return QDateTime(d, t);
}

// --- suppliers ---------------------------------------------------------------------------

std::optional<FieldProblem> CheckSupplier(const SupplierFields& f)
{
    // The checks run in this order and the first failure is returned with the column to point at.
    // Receive 100 with Pay 0 passes, Receive 50 with Pay 50 is refused, and FR_BookVTime must
    // always parse.
    if (rtrim(f.Name).isEmpty())
        return problem("请填写供应商名称！", QStringLiteral("Name"));
    const auto receive = ParseNumber(f.Receive);
    if (!receive)
        return problem(BadInputText, QStringLiteral("Receive"));
    const auto pay = ParseNumber(f.Pay);
    if (!pay)
        return problem(BadInputText, QStringLiteral("Pay"));
    if (*receive < 0 || *pay < 0)
        return problem("应收，应付不能为负数!", QStringLiteral("Receive"));
    if (*receive != 0 && *pay != 0)
        return problem("应收，应付不能同时为非零值!", QStringLiteral("Receive"));
    if (!ParseDateText(f.FR_BookVTime))
        return problem("请输入正确的时间格式行如（2003-5-24）!", QStringLiteral("FR_BookVTime"));
    return std::nullopt;
}

std::optional<bool> SupplierHasNewColumns(const QSqlDatabase& db)
{
    // An empty record means the table could not be read, and the answer is empty. A missing column
    // gives false, so the shorter statement forms are used.
    const QSqlRecord rec = db.record(tableForCatalogue(db, QStringLiteral("SupplyerInfo")));
    if (rec.isEmpty())
        return std::nullopt;
    for (const char* c : {"C_ManID", "C_ManShangGang", "C_ManWeiTuo", "C_ManMemo", "FR_Book", "FR_BookVTime", "Mg", "Educate"})
        if (rec.indexOf(QLatin1String(c)) < 0)
            return false;
    return true;
}

namespace {

Binds supplierBinds(const QSqlDatabase& db, const SupplierFields& f, bool newColumns)
{
    // GetPyAndWbCode derives both codes from the name: py goes to py_code and wb to d_code.
    // busiscope is always written as empty text.
    QString py, wb;
    GetPyAndWbCode(db, f.Name, py, wb);
    Binds b = {
        {QStringLiteral(":zip_code"), f.zip_code},
        {QStringLiteral(":py_code"), py},
        {QStringLiteral(":d_code"), wb},
        {QStringLiteral(":Name"), rtrim(f.Name)},
        {QStringLiteral(":address"), f.address},
        {QStringLiteral(":tel"), f.tel},
        {QStringLiteral(":busiscope"), QString(QLatin1String(""))},
        {QStringLiteral(":C_Man"), f.C_Man},
        {QStringLiteral(":L_No"), f.L_No},
        {QStringLiteral(":L_BusiAdd"), f.L_BusiAdd},
        {QStringLiteral(":L_RegisterAdd"), f.L_RegisterAdd},
        {QStringLiteral(":L_Manager"), f.L_Manager},
        {QStringLiteral(":L_Busiscope"), f.L_Busiscope},
        {QStringLiteral(":L_ValidTime"), f.L_ValidTime},
        {QStringLiteral(":L_DepartMent"), f.L_DepartMent},
        {QStringLiteral(":L_Image"), f.L_Image},
        {QStringLiteral(":SL_No"), f.SL_No},
        {QStringLiteral(":SL_SaleMode"), f.SL_SaleMode},
        {QStringLiteral(":SL_ValidTime"), f.SL_ValidTime},
        {QStringLiteral(":SL_Department"), f.SL_Department},
        {QStringLiteral(":SL_Image"), f.SL_Image},
    };
    // The eight extra columns are bound only when the table has them, matching the statement form
    // the caller picks. A valid-time text that does not parse becomes SQL NULL.
    if (newColumns) {
        const auto vtime = ParseDateText(f.FR_BookVTime);
        b.insert(b.end(), {
                              {QStringLiteral(":C_ManID"), f.C_ManID},
                              {QStringLiteral(":C_ManShangGang"), f.C_ManShangGang},
                              {QStringLiteral(":C_ManWeiTuo"), f.C_ManWeiTuo},
                              {QStringLiteral(":C_ManMemo"), f.C_ManMemo},
                              {QStringLiteral(":FR_Book"), f.FR_Book},
                              {QStringLiteral(":FR_BookVTime"), vtime ? QVariant(*vtime) : QVariant()},
                              {QStringLiteral(":Mg"), f.Mg},
                              {QStringLiteral(":Educate"), f.Educate},
                          });
    }
    return b;
}

} // namespace

DataResult SupplierAdd(const QSqlDatabase& db, const SupplierFields& f, QVariant* newId)
{
    // The fields are checked again here, so a caller that bypasses the page still cannot write bad
    // numbers. That check passing is what makes the ParseNumber dereferences below hold a value.
    if (CheckSupplier(f))
        return DataResult::Failed;
    const auto newColumns = SupplierHasNewColumns(db);
    if (!newColumns)
        return DataResult::Failed;
    Binds b = supplierBinds(db, f, *newColumns);
    b.push_back({QStringLiteral(":Receive"), *ParseNumber(f.Receive)});
    b.push_back({QStringLiteral(":Pay"), *ParseNumber(f.Pay)});
    const QString sql = *newColumns
        ? QStringLiteral("insert into SupplyerInfo (zip_code,py_code,d_code,Name,address,tel,busiscope,Receive,Pay, "
                         "C_Man,C_ManID,C_ManShangGang,C_ManWeiTuo,C_ManMemo,L_No,L_BusiAdd,L_RegisterAdd,L_Manager, "
                         "L_Busiscope,L_ValidTime,L_DepartMent,L_Image, SL_No,SL_SaleMode,SL_ValidTime,SL_Department,SL_Image,"
                         "FR_Book,FR_BookVTime,Mg,Educate) Values(:zip_code,:py_code,:d_code,:Name,:address,:tel,:busiscope,"
                         ":Receive,:Pay, :C_Man,:C_ManID,:C_ManShangGang,:C_ManWeiTuo,:C_ManMemo,:L_No,:L_BusiAdd,"
                         ":L_RegisterAdd,:L_Manager, :L_Busiscope,:L_ValidTime,:L_DepartMent,:L_Image, :SL_No,:SL_SaleMode,"
                         ":SL_ValidTime,:SL_Department,:SL_Image,:FR_Book,:FR_BookVTime,:Mg,:Educate)")
        : QStringLiteral("insert into SupplyerInfo (zip_code,py_code,d_code,Name,address,tel,busiscope,Receive,Pay, "
                         "C_Man,L_No,L_BusiAdd,L_RegisterAdd,L_Manager, L_Busiscope,L_ValidTime,L_DepartMent,L_Image, "
                         "SL_No,SL_SaleMode,SL_ValidTime,SL_Department,SL_Image) Values(:zip_code,:py_code,:d_code,:Name,"
                         ":address,:tel,:busiscope,:Receive,:Pay, :C_Man,:L_No,:L_BusiAdd,:L_RegisterAdd,:L_Manager, "
                         ":L_Busiscope,:L_ValidTime,:L_DepartMent,:L_Image, :SL_No,:SL_SaleMode,:SL_ValidTime,"
                         ":SL_Department,:SL_Image)");
    QSqlQuery q(db);
    if (!Sql::run(q, sql, b))
        return DataResult::Failed;
    // newId may be null when the caller does not need the key. The value comes from the driver's
    // lastInsertId.
    if (newId)
        *newId = q.lastInsertId();
    return DataResult::Ok;
}

DataResult SupplierModify(const QSqlDatabase& db, const QVariant& id, const SupplierFields& f)
{
    // An invalid id or any field problem fails before the table is inspected.
    if (!id.isValid() || CheckSupplier(f))
        return DataResult::Failed;
    const auto newColumns = SupplierHasNewColumns(db);
    if (!newColumns)
        return DataResult::Failed;
    Binds b = supplierBinds(db, f, *newColumns);
    b.push_back({QStringLiteral(":Supplyer_ID"), id});
    // Neither form updates Receive or Pay, so the balances are set only when the supplier is
    // added. An update that matches no row is reported as Failed.
    const QString sql = *newColumns
        ? QStringLiteral("update SupplyerInfo Set  zip_code=:zip_code,py_code=:py_code,d_code=:d_code, Name=:Name,"
                         "address=:address,tel=:tel,busiscope=:busiscope, C_Man=:C_Man,C_ManID=:C_ManID,"
                         "C_ManShangGang=:C_ManShangGang,C_ManWeiTuo=:C_ManWeiTuo,C_ManMemo=:C_ManMemo, L_No=:L_No,"
                         "L_BusiAdd=:L_BusiAdd,L_RegisterAdd=:L_RegisterAdd, L_Manager=:L_Manager,L_Busiscope=:L_Busiscope,"
                         "L_ValidTime=:L_ValidTime,L_DepartMent=:L_DepartMent, L_Image=:L_Image,SL_No=:SL_No,"
                         "SL_SaleMode=:SL_SaleMode,SL_ValidTime=:SL_ValidTime, SL_Department=:SL_Department,"
                         "SL_Image=:SL_Image,FR_Book=:FR_Book,FR_BookVTime=:FR_BookVTime ,Mg=:Mg,Educate=:Educate "
                         "where Supplyer_ID = :Supplyer_ID")
        : QStringLiteral("update SupplyerInfo Set  zip_code=:zip_code,py_code=:py_code,d_code=:d_code, Name=:Name,"
                         "address=:address,tel=:tel,busiscope=:busiscope, C_Man=:C_Man, L_No=:L_No,L_BusiAdd=:L_BusiAdd,"
                         "L_RegisterAdd=:L_RegisterAdd, L_Manager=:L_Manager,L_Busiscope=:L_Busiscope,"
                         "L_ValidTime=:L_ValidTime,L_DepartMent=:L_DepartMent, L_Image=:L_Image,SL_No=:SL_No,"
                         "SL_SaleMode=:SL_SaleMode,SL_ValidTime=:SL_ValidTime, SL_Department=:SL_Department,"
                         "SL_Image=:SL_Image where Supplyer_ID = :Supplyer_ID");
    QSqlQuery q(db);
    if (!Sql::run(q, sql, b))
        return DataResult::Failed;
    return q.numRowsAffected() > 0 ? DataResult::Ok : DataResult::Failed;
}

DataResult SupplierDelete(const QSqlDatabase& db, const QVariant& id)
{
    // The supplier stays while any of these five tables names it, and then InUse is returned. Pact
    // keys the supplier under SupplyerID, without the underscore.
    return checkedDelete(db,
                         {{"StockInfo", "Supplyer_ID"},
                          {"StockOutInfo", "Supplyer_ID"},
                          {"SupplyerDetail", "Supplyer_ID"},
                          {"SupplyerCheck", "Supplyer_ID"},
                          {"Pact", "SupplyerID"}},
                         id, QStringLiteral("delete from SupplyerInfo where Supplyer_ID = :key"), id);
}

// --- manufacturers -----------------------------------------------------------------------

DataResult ManufacturerAdd(const QSqlDatabase& db, const ManufacturerFields& f, QVariant* newId)
{
    // Only a blank name is refused. d_code takes the code GetPyAndWbCode derives from the name,
    // and py_code is bound from the fields.
    if (rtrim(f.Manu_Name).isEmpty())
        return DataResult::Failed;
    QString py, wb;
    GetPyAndWbCode(db, f.Manu_Name, py, wb);
    QSqlQuery q(db);
    if (!Sql::run(q,
             QStringLiteral("insert into ManufactureInfo (manu_name,zip_code,address,tel,py_code,d_code,product_range,comment,MftPassNo) "
                            "Values(:manu_name,:zip_code,:address,:tel,:py_code,:d_code,:product_range,:comment,:MftPassNo)"),
             {{QStringLiteral(":manu_name"), rtrim(f.Manu_Name)},
              {QStringLiteral(":zip_code"), f.zip_code},
              {QStringLiteral(":address"), f.address},
              {QStringLiteral(":tel"), f.tel},
              {QStringLiteral(":py_code"), f.py_code},
              {QStringLiteral(":d_code"), wb},
              {QStringLiteral(":product_range"), f.product_range},
              {QStringLiteral(":comment"), f.comment},
              {QStringLiteral(":MftPassNo"), f.MftPassNo}}))
        return DataResult::Failed;
    if (newId)
        *newId = q.lastInsertId();
    return DataResult::Ok;
}

DataResult ManufacturerModify(const QSqlDatabase& db, const QVariant& id, const ManufacturerFields& f)
{
    if (!id.isValid() || rtrim(f.Manu_Name).isEmpty())
        return DataResult::Failed;
    QString py, wb;
    GetPyAndWbCode(db, f.Manu_Name, py, wb);
    // Modify has always written an empty text as one blank; the pickers trim names anyway.
    const auto blank = [](const QString& s) { return s.isEmpty() ? QStringLiteral(" ") : s; };
    QSqlQuery q(db);
    if (!Sql::run(q,
             QStringLiteral("update ManufactureInfo set manu_name=:manu_name,zip_code=:zip_code, address=:address,tel=:tel,"
                            "py_code=:py_code,d_code=:d_code,product_range=:product_range,comment=:comment,MftPassNo=:MftPassNo "
                            "where manu_ID = :manu_ID"),
             {{QStringLiteral(":manu_name"), rtrim(f.Manu_Name)},
              {QStringLiteral(":zip_code"), blank(f.zip_code)},
              {QStringLiteral(":address"), blank(f.address)},
              {QStringLiteral(":tel"), blank(f.tel)},
              {QStringLiteral(":py_code"), blank(f.py_code)},
              {QStringLiteral(":d_code"), blank(wb)},
              {QStringLiteral(":product_range"), blank(f.product_range)},
              {QStringLiteral(":comment"), blank(f.comment)},
              {QStringLiteral(":MftPassNo"), f.MftPassNo},
              {QStringLiteral(":manu_ID"), id}}))
        return DataResult::Failed;
    return q.numRowsAffected() > 0 ? DataResult::Ok : DataResult::Failed;
}

DataResult ManufacturerDelete(const QSqlDatabase& db, const QVariant& id)
{
    if (!id.isValid())
        return DataResult::Failed;
    // Other tables refer to a manufacturer by its name, not its key, so the name is read first. It
    // is right-trimmed before it is used as the reference value.
    const auto name = textByKey(db, QStringLiteral("select Manu_Name from ManufactureInfo where manu_ID = :id"), id);
    if (!name)
        return DataResult::Failed;
    return checkedDelete(db, {{"DrugCheck", "Manufacturer"}, {"SaleTemp", "Manufacturer"}}, rtrim(*name),
                         QStringLiteral("delete from ManufactureInfo where manu_ID = :key"), id);
}

// --- customers ---------------------------------------------------------------------------

std::optional<FieldProblem> CheckCustomer(const QSqlDatabase& db, const CustomerFields& f, const QVariant& currentId)
{
    // Rules in order: a name, numeric Receive, Pay and Credit, Credit not negative, balances not
    // negative and not both nonzero, a discount passing the price rule, a card number not used
    // elsewhere, and for members a level from 1 to 4.
    if (rtrim(f.Name).isEmpty())
        return problem("请填写供应商名称！", QStringLiteral("Name"));
    const auto receive = ParseNumber(f.Receive);
    if (!receive)
        return problem(BadInputText, QStringLiteral("Receive"));
    const auto pay = ParseNumber(f.Pay);
    if (!pay)
        return problem(BadInputText, QStringLiteral("Pay"));
    const auto credit = ParseNumber(f.Credit);
    if (!credit)
        return problem(BadInputText, QStringLiteral("Credit"));
    if (*credit < 0)
        return problem("信用额度不能为负数!", QStringLiteral("Credit"));
    if (*receive < 0 || *pay < 0)
        return problem("应收，应付不能为负数!", QStringLiteral("Receive"));
    if (*receive != 0 && *pay != 0)
        return problem("应收，应付不能同时为非零值!", QStringLiteral("Receive"));
    // The discount scales the customer's prices: the price rule holds for it.
    if (!Money::parsePrice(f.Discount))
        return problem(BadInputText, QStringLiteral("Discount"));
    if (!f.Card.isEmpty()) {
        // With a valid currentId the customer's own row is excluded. So modifying customer 7 with
        // card A1 passes when only customer 7 holds A1, while adding a new customer with that card
        // is refused.
        QString sql = QStringLiteral("select 1 from Customer where d_code = :card");
        Binds b = {{QStringLiteral(":card"), f.Card}};
        if (currentId.isValid()) {
            sql += QStringLiteral(" and Customer_ID <> :id");
            b.push_back({QStringLiteral(":id"), currentId});
        }
        const auto taken = hasRow(db, sql, b);
        // A failed lookup yields a database-error problem with no field.
        if (!taken)
            return problem(DbErrorText);
        if (*taken)
            return FieldProblem{QStringLiteral("存在相同会员卡号的客户,请检查!"), QStringLiteral("Card"), Msg::Kind::Info,
                                QStringLiteral("提示")};
    }
    if (f.member && (f.level < 1 || f.level > 4))
        return FieldProblem{QStringLiteral("请选择一种会员!"), QString(), Msg::Kind::Info, QStringLiteral("提示")};
    return std::nullopt;
}

namespace {

Binds customerBinds(const QSqlDatabase& db, const CustomerFields& f)
{
    QString py, wb;
    GetPyAndWbCode(db, f.Name, py, wb);
    // Member wins over wholesale when both are set: type 1, else 2, else 0. The level is written
    // only for members, so a wholesale customer with level 3 gets type 2 and type1 0. The
    // dereferences rely on CheckCustomer having passed.
    const int type = f.member ? 1 : (f.wholesale ? 2 : 0);
    return {{QStringLiteral(":Name"), rtrim(f.Name)},
            {QStringLiteral(":Discount"), *Money::parsePrice(f.Discount)},
            {QStringLiteral(":py_code"), py},
            {QStringLiteral(":d_code"), f.Card},
            {QStringLiteral(":Tel"), f.Tel},
            {QStringLiteral(":Address"), f.Address},
            {QStringLiteral(":Credit"), *ParseNumber(f.Credit)},
            {QStringLiteral(":type"), type},
            {QStringLiteral(":type1"), f.member ? f.level : 0}};
}

} // namespace

DataResult CustomerAdd(const QSqlDatabase& db, const CustomerFields& f, QVariant* newId)
{
    // An invalid currentId makes the card check consider every existing customer.
    if (CheckCustomer(db, f, QVariant()))
        return DataResult::Failed;
    Binds b = customerBinds(db, f);
    // Only an add writes the balances, and CustomerModify leaves them as they are.
    b.push_back({QStringLiteral(":Receive"), *ParseNumber(f.Receive)});
    b.push_back({QStringLiteral(":Pay"), *ParseNumber(f.Pay)});
    QSqlQuery q(db);
    if (!Sql::run(q,
             QStringLiteral("insert into Customer (Name,Discount,py_code,d_code,Tel,Address,Receive,Pay,Credit,type,type1) "
                            "Values(:Name,:Discount,:py_code,:d_code,:Tel,:Address,:Receive,:Pay,:Credit,:type,:type1)"),
             b))
        return DataResult::Failed;
    if (newId)
        *newId = q.lastInsertId();
    return DataResult::Ok;
}

DataResult CustomerModify(const QSqlDatabase& db, const QVariant& id, const CustomerFields& f)
{
    // Checked with the customer's own id, so keeping the same card is allowed.
    if (!id.isValid() || CheckCustomer(db, f, id))
        return DataResult::Failed;
    Binds b = customerBinds(db, f);
    b.push_back({QStringLiteral(":Customer_ID"), id});
    QSqlQuery q(db);
    // Receive and Pay are not in this update, which is why the form disables those fields for an
    // existing customer.
    if (!Sql::run(q,
             QStringLiteral("update Customer Set  Name=:Name,py_code=:py_code,d_code=:d_code,Discount=:Discount,Tel=:Tel,"
                            "Address=:Address,Credit=:Credit,type=:type,type1=:type1 where Customer_ID = :Customer_ID"),
             b))
        return DataResult::Failed;
    return q.numRowsAffected() > 0 ? DataResult::Ok : DataResult::Failed;
}

DataResult CustomerDelete(const QSqlDatabase& db, const QVariant& id)
{
    // A customer with any detail, sale or part-sale row is kept, and InUse is returned.
    return checkedDelete(db,
                         {{"CustomerDetail", "Customer_ID"}, {"SaleDetail", "Customer_ID"}, {"PartSaleDetail", "Customer_ID"}},
                         id, QStringLiteral("delete from Customer where Customer_ID = :key"), id);
}

std::optional<int> CustomerCount(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    // Empty on a failed query or a missing result row, in which case the screen shows no count.
    if (!Sql::run(q, QStringLiteral("select Count(Customer_ID) AS Amount from Customer "), {}) || !q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

// --- drug types --------------------------------------------------------------------------

std::optional<bool> TypeHasSubTypes(const QSqlDatabase& db, const QVariant& typeId)
{
    // True as soon as one DrugType1 row has this type as its Parent. Empty on a query error.
    return hasRow(db, QStringLiteral("select 1 from DrugType1 where Parent = :id") + Dialect::of(db).limit(1),
                  {{QStringLiteral(":id"), typeId}});
}

// --- storage places ----------------------------------------------------------------------

DataResult PlaceAdd(const QSqlDatabase& db, const QString& nameIn, const QString& ctype, int isCabinet)
{
    // The name is right-trimmed before both the duplicate check and the insert, so a name that
    // differs only by trailing spaces counts as taken. Any nonzero isCabinet is stored as 1.
    const QString name = rtrim(nameIn);
    if (name.isEmpty())
        return DataResult::Failed;
    const auto taken = hasRow(db, QStringLiteral("select 1 from Cabinet where Name = :n"), {{QStringLiteral(":n"), name}});
    if (!taken)
        return DataResult::Failed;
    if (*taken)
        return DataResult::Duplicate;
    QSqlQuery q(db);
    if (!Sql::run(q, QStringLiteral("insert into Cabinet (Name,CType,isCabinet) Values(:Name,:CType,:isCabinet)"),
             {{QStringLiteral(":Name"), name}, {QStringLiteral(":CType"), ctype}, {QStringLiteral(":isCabinet"), isCabinet ? 1 : 0}}))
        return DataResult::Failed;
    return DataResult::Ok;
}

namespace {

// The place columns of records that no sale writes or takes once written; a place renamed
// carries them outside the settlements' lock (auto: the key column of rows tills write, whose
// rows written meanwhile the final step finds by it).
struct Carried {
    const char* table;
    const char* column;
    // Null for tables without such a key. Those tables are carried whole in each step instead of
    // up to a recorded key.
    const char* autoKey;
};
// SaleDetail must stay first: the second step reads its recorded key as lastKeys.front(). lastKeys
// is filled in this order, one entry per element.
const Carried History[] = {
    {"SaleDetail", "Cabinet", "AutoIndex"}, {"HerbalDrawInfo", "Cabinet", "AutoIndex"}, {"StockInfo", "Cabinet", nullptr},
    {"InferiorStockInfo", "Cabinet", nullptr}, {"CabinetChangeInfo", "Cabinet1", nullptr}, {"CabinetChangeInfo", "Cabinet2", nullptr},
    {"StockOutInfo", "Cabinet", nullptr}, {"DestroyInfo", "Cabinet", nullptr}, {"PackOpenInfo", "Cabinet", nullptr},
    {"ReturnDrug", "Cabinet", nullptr},
};
// The rows tills take or read as they sell: carried between two sales.
const Carried Live[] = {
    {"OperCabinet", "Cabinet_Name", nullptr}, {"StorageInfo", "Cabinet", nullptr}, {"PartStorageInfo", "Cabinet", nullptr},
    {"SaleTemp", "Cabinet", nullptr},
};

QString carry(const Carried& c, const QString& more = {})
{
    // For example, StockInfo and Cabinet give: update StockInfo set Cabinet=:n where Cabinet=:o.
    // The text in more is appended to narrow the rows.
    return QStringLiteral("update %1 set %2=:n where %2=:o").arg(QLatin1String(c.table), QLatin1String(c.column)) + more;
}

} // namespace

DataResult PlaceRename(const QSqlDatabase& db, const QVariant& id, const QString& nameIn, const QString& ctype,
                       std::optional<int> isCabinet)
{
    // Trailing spaces are dropped before the checks. An invalid id or a blank name fails without
    // starting any work.
    const QString name = rtrim(nameIn);
    if (!id.isValid() || name.isEmpty())
        return DataResult::Failed;
    // Stays Failed unless readNames finds the name taken. It is returned only when the bulk work
    // does not succeed.
    DataResult result = DataResult::Failed;
    QString oldName;
    QDateTime mark;
    std::vector<QVariant> lastKeys; // of History, where it has an auto key
    const Binds names = {{QStringLiteral(":n"), name}, {QStringLiteral(":o"), QString()}};
    // The old name is known only after readNames has run, so each bind list is copied from names
    // with :o filled in at call time.
    const auto named = [&] {
        Binds b = names;
        b[1].second = oldName;
        return b;
    };
    // The old name as the database holds it now, not as a list showed it earlier; the new one
    // taken by no other place.
    const auto readNames = [&](QString* error) {
        const auto read = textByKey(db, QStringLiteral("select Name from Cabinet where Cabinet_ID = :id"), id);
        const auto taken = hasRow(db, QStringLiteral("select 1 from Cabinet where Name = :n and Cabinet_ID <> :id"),
                                  {{QStringLiteral(":n"), name}, {QStringLiteral(":id"), id}});
        if (!read || !taken) {
            *error = QStringLiteral("cannot read the places");
            return false;
        }
        if (*taken) {
            result = DataResult::Duplicate;
            *error = QStringLiteral("name taken");
            return false;
        }
        oldName = *read;
        return true;
    };
    BulkWork::Steps steps;
    // The sums and the records' rows first, beside the tills.
    steps.outside = [&](QString* error) {
        if (!readNames(error))
            return false;
        // When the name is unchanged there is nothing to carry. The second step still writes CType
        // and isCabinet.
        if (name == oldName)
            return true;
        QString markError;
        // The mark comes from the summaries and is passed to AddLines later, so the sums of lines
        // written after this point can be moved there.
        const auto m = Summaries::Mark(db, &markError);
        if (!m) {
            *error = markError;
            return false;
        }
        mark = *m;
        lastKeys.clear();
        // One part for the summaries plus one per History entry. With the ten entries above, the
        // bar runs from 0 to 11.
        const int parts = static_cast<int>(std::size(History)) + 1;
        Wait::progress(0, parts);
        Sql::Error err;
        // The last line whose sums moved with the place's: the lines up to it go too.
        const auto lastLine = Summaries::RenamePlaceBeside(db, oldName, name, &err);
        if (!lastLine) {
            *error = err.text;
            return false;
        }
        int done = 1;
        for (const Carried& c : History) {
            Wait::progress(done++, parts);
            QVariant last;
            // For SaleDetail the limit is the last line whose sums RenamePlaceBeside already
            // moved, so lines and their sums move together. Other keyed tables use their current
            // maximum key, or 0 when empty.
            if (QLatin1String(c.table) == QLatin1String("SaleDetail")) {
                last = *lastLine;
            } else if (c.autoKey) {
                const auto k = Sql::scalar(db, QStringLiteral("select max(%1) from %2").arg(QLatin1String(c.autoKey), QLatin1String(c.table)));
                if (!k) {
                    *error = QStringLiteral("cannot read %1").arg(QLatin1String(c.table));
                    return false;
                }
                last = k->isNull() ? QVariant(0) : *k;
            }
            // Tables without a key push an invalid value, so lastKeys[i] keeps matching
            // History[i].
            lastKeys.push_back(last);
            Binds b = named();
            if (c.autoKey)
                b.emplace_back(QStringLiteral(":k"), last);
            // Keyed tables move only rows up to the recorded key, leaving later rows for the
            // second step. Unkeyed tables move every row now.
            if (!Sql::exec(db, carry(c, c.autoKey ? QStringLiteral(" and %1<=:k").arg(QLatin1String(c.autoKey)) : QString()), b, &err)) {
                *error = err.text;
                return false;
            }
        }
        Wait::progress(parts, parts);
        return true;
    };
    // Between two sales: the place, the rows tills take, and what was written under the old name
    // meanwhile (a sale's lines with their sums, a receipt, a stock out).
    steps.under = [&](QString* error) {
        const QString before = oldName;
        if (!readNames(error))
            return false;
        // The second step re-reads the name. If it differs from the name the first step carried,
        // both steps would disagree about the rows, so the rename stops.
        if (oldName != before) {
            *error = QStringLiteral("the place was renamed meanwhile");
            return false;
        }
        Binds b = {{QStringLiteral(":Name"), name}, {QStringLiteral(":CType"), ctype}, {QStringLiteral(":Cabinet_ID"), id}};
        QString sql = QStringLiteral("update Cabinet Set Name=:Name,CType=:CType");
        // With no isCabinet given, the column keeps its value.
        if (isCabinet) {
            sql += QStringLiteral(" , isCabinet=:isCabinet");
            b.push_back({QStringLiteral(":isCabinet"), *isCabinet ? 1 : 0});
        }
        sql += QStringLiteral(" where Cabinet_ID = :Cabinet_ID");
        Sql::Error err;
        if (!Sql::exec(db, sql, b, &err)) {
            *error = err.text;
            return false;
        }
        if (name == oldName)
            return true;
        // The sums of the lines written meanwhile leave the old name's rows, the rows passed
        // over follow the place, and the lines with their sums after them.
        Binds lines = named();
        lines.emplace_back(QStringLiteral(":k"), lastKeys.front());
        const QString meanwhile = QStringLiteral(" and S.AutoIndex>:k and S.Cabinet=%1");
        if (!Summaries::AddLines(db, QStringLiteral("SaleDetail"), meanwhile.arg(QStringLiteral(":o")), lines, -1, mark, error)
            || !Summaries::RenamePlaceRest(db, oldName, name, &err)) {
            // AddLines reports through error and RenamePlaceRest through err, so err's text is
            // used only when error is still empty.
            if (error->isEmpty())
                *error = err.text;
            return false;
        }
        // The rows tills read or take are renamed here only, while no sale is running.
        for (const Carried& c : Live)
            if (!Sql::exec(db, carry(c), named(), &err)) {
                *error = err.text;
                return false;
            }
        // Second pass over History: keyed tables move the rows above the key recorded in the first
        // step, and unkeyed tables move every row again to catch rows written since.
        for (size_t i = 0; i < std::size(History); ++i) {
            const Carried& c = History[i];
            Binds k = named();
            QString more;
            if (c.autoKey) {
                k.emplace_back(QStringLiteral(":k"), lastKeys[i]);
                more = QStringLiteral(" and %1>:k").arg(QLatin1String(c.autoKey));
            }
            if (!Sql::exec(db, carry(c, more), k, &err)) {
                *error = err.text;
                return false;
            }
        }
        // After the lines have moved, the same lines, now selected by the new name, have their
        // sums added back with factor 1. The order -1, move, +1 is what makes the sums follow the
        // lines.
        return Summaries::AddLines(db, QStringLiteral("SaleDetail"), meanwhile.arg(QStringLiteral(":n")), lines, 1, mark, error);
    };
    const BulkWork::Result done = BulkWork::Run(db, Activity::Rename, steps);
    if (done.ok)
        return DataResult::Ok;
    // A taken name is an expected answer and is not logged. Other failures log BulkWork's error
    // text.
    if (result != DataResult::Duplicate)
        qWarning("place not renamed: %s", qPrintable(done.error));
    return result;
}

DataResult PlaceDelete(const QSqlDatabase& db, const QVariant& id)
{
    if (!id.isValid())
        return DataResult::Failed;
    // The name read, the checks and both deletes share one transaction. Any early return leaves
    // without commit.
    Transaction t(db);
    if (!t.begin())
        return DataResult::Failed;
    const auto read = textByKey(db, QStringLiteral("select Name from Cabinet where Cabinet_ID = :id"), id);
    if (!read)
        return DataResult::Failed;
    const QString name = *read;
    const QString lim = Dialect::of(db).limit(1);
    // A place is kept while it holds stock above zero in either storage table or appears in any
    // SaleTemp row. In that case InUse is returned.
    for (const QString& sql : {QStringLiteral("select 1 from StorageInfo where Cabinet = :n and StockAmount > 0") + lim,
                               QStringLiteral("select 1 from PartStorageInfo where Cabinet = :n and StockAmount > 0") + lim,
                               QStringLiteral("select 1 from SaleTemp where Cabinet = :n") + lim}) {
        const auto used = hasRow(db, sql, {{QStringLiteral(":n"), name}});
        if (!used)
            return DataResult::Failed;
        if (*used)
            return DataResult::InUse;
    }
    QSqlQuery q(db);
    if (!Sql::run(q, QStringLiteral("delete from Cabinet where Cabinet_ID = :Cabinet_ID"), {{QStringLiteral(":Cabinet_ID"), id}}))
        return DataResult::Failed;
    // Operator grants refer to the place by name, so they are removed by the name read above.
    if (!Sql::run(q, QStringLiteral("delete from operCabinet where Cabinet_Name = :n"), {{QStringLiteral(":n"), name}}))
        return DataResult::Failed;
    return t.commit() ? DataResult::Ok : DataResult::Failed;
}

QString PlaceTemperature(const QString& ctype)
{
    // Only these three storage kinds have a range, and any other CType gives empty text.
    if (ctype == QStringLiteral("冷库"))
        return QStringLiteral("2 ~ 10℃");
    if (ctype == QStringLiteral("阴凉库"))
        return QStringLiteral("10~ 20℃");
    if (ctype == QStringLiteral("常温库"))
        return QStringLiteral("0 ~ 30℃");
    return QString();
}

// --- storage-place authorisation ---------------------------------------------------------

GrantResult GrantPlace(const QSqlDatabase& db, const QString& operId, const QString& place)
{
    // Both texts must be non-empty. An existing pair gives Exists and no second row is inserted.
    if (operId.isEmpty() || place.isEmpty())
        return GrantResult::Failed;
    const auto found = hasRow(db, QStringLiteral("select * from OperCabinet where Oper_ID =:OperID  and Cabinet_Name =:CN "),
                              {{QStringLiteral(":OperID"), operId}, {QStringLiteral(":CN"), place}});
    if (!found)
        return GrantResult::Failed;
    if (*found)
        return GrantResult::Exists;
    QSqlQuery q(db);
    if (!Sql::run(q, QStringLiteral("insert into OperCabinet (Oper_ID,Cabinet_Name) values(:Oper_ID,:C_name)"),
             {{QStringLiteral(":Oper_ID"), operId}, {QStringLiteral(":C_name"), place}}))
        return GrantResult::Failed;
    return GrantResult::Ok;
}

bool RevokePlace(const QSqlDatabase& db, const QString& operId, const QString& place)
{
    QSqlQuery q(db);
    // True whenever the statement runs, even if no grant matched.
    return Sql::run(q, QStringLiteral("delete from OperCabinet where Oper_ID=:OI and Cabinet_Name =:CN "),
               {{QStringLiteral(":OI"), operId}, {QStringLiteral(":CN"), place}});
}

namespace {

// The texts of the statement's first column, in the order returned; nothing on failure.
std::optional<QStringList> firstColumn(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    // Returns an empty list, not nothing, when the statement runs and finds no rows.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!Sql::run(q, sql, binds))
        return std::nullopt;
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

std::optional<QStringList> PlaceNames(const QSqlDatabase& db, std::optional<int> isCabinet)
{
    Binds b;
    QString sql = QStringLiteral("select name from Cabinet ");
    // With isCabinet given, only places of that kind are returned. Names come in Cabinet_ID order.
    if (isCabinet) {
        sql += QStringLiteral("where isCabinet=:k ");
        b.push_back({QStringLiteral(":k"), *isCabinet});
    }
    return firstColumn(db, sql + QStringLiteral("order by Cabinet_ID"), b);
}

std::optional<QStringList> PermittedPlaces(const QSqlDatabase& db, const QString& operId, std::optional<int> isCabinet)
{
    Binds b = {{QStringLiteral(":OperID"), operId}};
    // Grants are joined to places by name, so a grant naming a place that is no longer in Cabinet
    // is not returned.
    QString sql = QStringLiteral("select O.Cabinet_Name from OperCabinet O, Cabinet C where O.Oper_ID=:OperID and O.Cabinet_Name=C.Name ");
    if (isCabinet) {
        sql += QStringLiteral("and C.isCabinet=:k ");
        b.push_back({QStringLiteral(":k"), *isCabinet});
    }
    return firstColumn(db, sql + QStringLiteral("order by C.Cabinet_ID"), b);
}

// --- department rights templates ---------------------------------------------------------

std::optional<RightFlags> LoadPowerSet(const QSqlDatabase& db, const QString& depart, bool* failed)
{
    // Three outcomes: a query error gives nothing with failed set; no row for the department gives
    // nothing with failed cleared; otherwise the flags are returned.
    if (failed)
        *failed = false;
    QSqlQuery q(db);
    if (!Sql::run(q, QStringLiteral("select * from PowerSet where Depart=:Depart"), {{QStringLiteral(":Depart"), depart}})) {
        if (failed)
            *failed = true;
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    RightFlags r{};
    const QSqlRecord rec = q.record();
    // Each flag follows RightsTable order. A column missing from PowerSet gives false, and only a
    // stored 1 counts as true, so 2 reads as false.
    for (size_t i = 0; i < RightsTable.size(); ++i) {
        const int col = rec.indexOf(QLatin1String(RightsTable[i].powerSetColumn));
        r[i] = col >= 0 && q.value(col).toInt() == 1;
    }
    return r;
}

bool SavePowerSet(const QSqlDatabase& db, const QString& depart, const RightFlags& rights, bool* failed)
{
    if (failed)
        *failed = false;
    QStringList sets;
    Binds b;
    // One assignment and one bind per RightsTable column. Two columns A and B give A=:A,B=:B.
    for (size_t i = 0; i < RightsTable.size(); ++i) {
        const QString col = QLatin1String(RightsTable[i].powerSetColumn);
        sets << col + QStringLiteral("=:") + col;
        b.push_back({QLatin1Char(':') + col, rights[i]});
    }
    b.push_back({QStringLiteral(":DePart"), depart});
    QSqlQuery q(db);
    if (!Sql::run(q, QStringLiteral("Update PowerSet set ") + sets.join(QLatin1Char(',')) + QStringLiteral(" where Depart=:DePart"), b)) {
        if (failed)
            *failed = true;
        return false;
    }
    // A department with no PowerSet row gets no insert. The result is false with failed left
    // cleared.
    return q.numRowsAffected() > 0;
}
