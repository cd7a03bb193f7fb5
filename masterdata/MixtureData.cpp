/*
 * Keeps the compound records: each is a DrugInfo row with IsHerbal=1 plus its rows in Mixture, and
 * each Mixture row names a component drug and its amount. Also builds the search statements for
 * the compound list and the non-herbal pick list. Both match a prefix through the dialect's
 * case-insensitive LIKE. The write functions validate first, then change the DrugInfo row and its
 * Mixture rows inside one transaction, and every failing step returns before commit.
 */
#include "MixtureData.h"

#include "app/DataModule.h"
#include "app/Sql.h"

#include <QSqlQuery>

namespace {

// Turns a null string into an empty one, so the columns receive '' instead of NULL.
QString txt(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

Sql::Binds compoundBinds(const CompoundFields& f)
{
    return {
        {QStringLiteral(":DrugName"), txt(f.DrugName)},
        {QStringLiteral(":DrugSpec"), txt(f.DrugSpec)},
        {QStringLiteral(":Manufacturer"), txt(f.Manufacturer)},
        {QStringLiteral(":DrugUnit"), txt(f.DrugUnit)},
        {QStringLiteral(":DrugType"), txt(f.DrugType)},
        {QStringLiteral(":MedicamentType"), txt(f.MedicamentType)},
        {QStringLiteral(":DrugApply"), txt(f.DrugApply)},
        {QStringLiteral(":IsRecipe"), !f.otc},
        {QStringLiteral(":PY_code"), txt(f.PY_Code)},
        {QStringLiteral(":d_code"), txt(f.D_Code)},
        {QStringLiteral(":item_code"), txt(f.Item_Code)},
    };
}

// One prepared statement is re-bound for each component. The loop stops at the first failing row
// and returns false, and the callers then return without committing.
bool insertComponents(const QSqlDatabase& db, const QVariant& herbalId, const std::vector<CompoundComponent>& parts)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("insert into Mixture (Herbal_ID,Drug_ID,DrugAmount) Values(:Herbal_ID,:Drug_ID,:DrugAmount)")))
        return false;
    for (const CompoundComponent& c : parts) {
        Bind(q, QStringLiteral(":Herbal_ID"), herbalId);
        Bind(q, QStringLiteral(":Drug_ID"), c.drugId);
        Bind(q, QStringLiteral(":DrugAmount"), c.amount);
        if (!q.exec()) {
            qWarning("database error: %s", qPrintable(Sql::errorText(q)));
            return false;
        }
    }
    // Releases the statement before the caller issues more statements on the same connection.
    q.finish();
    return true;
}

// Every component needs a drug id above 0 and an amount above 0. An empty list passes, so a
// compound may have no components.
bool validParts(const std::vector<CompoundComponent>& parts)
{
    for (const CompoundComponent& c : parts)
        if (c.drugId <= 0 || !(c.amount > 0))
            return false;
    return true;
}

} // namespace

DrugDictQuery CompoundListQuery(const Dialect& d, const QString& py, const QString& wubi)
{
    DrugDictQuery out;
    out.sql = QStringLiteral("select * from DrugInfo D where D.IsHerbal=1");
    if (!py.isEmpty()) {
        // The pinyin code takes precedence: when both codes are given, the wubi code is ignored.
        // For example, py "dg" binds "dg%".
        out.sql += QStringLiteral(" and ") + d.ciLike(QStringLiteral("D.PY_Code"), QStringLiteral(":p"));
        out.binds.push_back({QStringLiteral(":p"), py + QLatin1Char('%')});
    } else if (!wubi.isEmpty()) {
        out.sql += QStringLiteral(" and ") + d.ciLike(QStringLiteral("D.D_Code"), QStringLiteral(":p"));
        out.binds.push_back({QStringLiteral(":p"), wubi + QLatin1Char('%')});
    }
    out.defaultOrder = QStringLiteral("D.DrugName");
    return out;
}

DrugDictQuery DictDrugPickQuery(const Dialect& d, const QString& text, bool chainClient)
{
    DrugDictQuery out;
    out.sql = QStringLiteral("select D.* from DrugInfo D where D.IsHerbal=0");
    // For a chain client, only drugs that have a StorageLowLevel row are listed.
    if (chainClient)
        out.sql += QStringLiteral(" and exists (select 1 from StorageLowLevel S where S.Drug_ID=D.Drug_ID)");
    if (!text.isEmpty()) {
        const QString p = text + QLatin1Char('%');
        // The same prefix matches any of three codes, and each placeholder gets its own copy of
        // it.
        out.sql += QStringLiteral(" and (") + d.ciLike(QStringLiteral("D.PY_Code"), QStringLiteral(":p1")) + QStringLiteral(" or ")
                   + d.ciLike(QStringLiteral("D.Item_Code"), QStringLiteral(":p2")) + QStringLiteral(" or ")
                   + d.ciLike(QStringLiteral("D.PY_Code_Sec"), QStringLiteral(":p3")) + QLatin1Char(')');
        out.binds = {{QStringLiteral(":p1"), p}, {QStringLiteral(":p2"), p}, {QStringLiteral(":p3"), p}};
    }
    out.defaultOrder = QStringLiteral("D.DrugName");
    return out;
}

std::optional<FieldProblem> CheckComponent(const QString& name, const QString& amountText, double* amount)
{
    if (name.isEmpty())
        return FieldProblem{QStringLiteral("请输入药品!"), QStringLiteral("name")};
    const auto a = ParseNumber(amountText);
    if (!a)
        return FieldProblem{QStringLiteral("请输入数字!"), QStringLiteral("amount"), Msg::Kind::Info, QString()};
    if (!(*a > 0))
        return FieldProblem{QStringLiteral("数量不能为零!"), QStringLiteral("amount"), Msg::Kind::Info, QString()};
    // The parsed amount is written only when every check passed and a pointer was given.
    if (amount)
        *amount = *a;
    return std::nullopt;
}

std::optional<FieldProblem> CheckCompound(const CompoundFields& f)
{
    if (f.PY_Code.isEmpty())
        return FieldProblem{QStringLiteral("请填写药品拼音代码！"), QStringLiteral("PY_Code")};
    if (f.DrugName.isEmpty())
        return FieldProblem{QStringLiteral("请填写药品名称！"), QStringLiteral("DrugName")};
    return std::nullopt;
}

DataResult CompoundAdd(const QSqlDatabase& db, const CompoundFields& f, const std::vector<CompoundComponent>& parts, QVariant* newId)
{
    // Invalid input returns Failed before the transaction. A single bad component rejects the
    // whole compound.
    if (CheckCompound(f) || !validParts(parts))
        return DataResult::Failed;
    Transaction t(db);
    if (!t.begin())
        return DataResult::Failed;
    QSqlQuery q(db);
    if (!Sql::run(q,
                  QStringLiteral("insert into DrugInfo (DrugName,DrugSpec,Manufacturer,DrugUnit,DrugType,MedicamentType,DrugApply,"
                                 "IsRecipe,PY_code,d_code,item_code,IsHerbal) Values(:DrugName,:DrugSpec,:Manufacturer,:DrugUnit,"
                                 ":DrugType,:MedicamentType,:DrugApply,:IsRecipe,:PY_code,:d_code,:item_code,1)"),
                  compoundBinds(f)))
        return DataResult::Failed;
    // The inserted row's own key: another compound of the same code and name may exist.
    const QVariant id = q.lastInsertId();
    // Releases the insert before insertComponents runs its own statement.
    q.finish();
    // Without a key from the driver no components can be linked, so the result is Failed before
    // commit.
    if (!id.isValid() || !insertComponents(db, id, parts) || !t.commit())
        return DataResult::Failed;
    if (newId)
        *newId = id;
    return DataResult::Ok;
}

DataResult CompoundModify(const QSqlDatabase& db, const QVariant& id, const CompoundFields& f,
                          const std::vector<CompoundComponent>& parts)
{
    if (!id.isValid() || CheckCompound(f) || !validParts(parts))
        return DataResult::Failed;
    Transaction t(db);
    if (!t.begin())
        return DataResult::Failed;
    Sql::Binds b = compoundBinds(f);
    b.push_back({QStringLiteral(":theIndex"), id});
    const auto changed = Sql::execCount(
        db,
        QStringLiteral("update DrugInfo Set  DrugName=:DrugName,DrugSpec=:DrugSpec,Manufacturer=:Manufacturer,"
                       "MedicamentType=:MedicamentType,DrugUnit=:DrugUnit,DrugType=:DrugType, DrugApply=:DrugApply,"
                       "IsRecipe=:IsRecipe, PY_code=:PY_code,d_code=:d_code,item_code=:item_code where Drug_ID = :theIndex and IsHerbal=1"),
        b);
    if (!changed || *changed != 1)
        return DataResult::Failed;
    // Components are replaced wholesale: all old rows are deleted, then the new list is inserted.
    if (!Sql::exec(db, QStringLiteral("delete from Mixture where Herbal_ID = :HerbalID"), {{QStringLiteral(":HerbalID"), id}}))
        return DataResult::Failed;
    if (!insertComponents(db, id, parts) || !t.commit())
        return DataResult::Failed;
    return DataResult::Ok;
}

DataResult CompoundDelete(const QSqlDatabase& db, const QVariant& id)
{
    if (!id.isValid())
        return DataResult::Failed;
    Transaction t(db);
    if (!t.begin())
        return DataResult::Failed;
    // Components go first. The drug row follows only if no sale, return or recipe line names it.
    if (!Sql::exec(db, QStringLiteral("delete from Mixture where Herbal_ID = :Herbal_ID"), {{QStringLiteral(":Herbal_ID"), id}}))
        return DataResult::Failed;
    static const std::vector<Sql::Reference> refs = {
        {QStringLiteral("SaleTemp"), QStringLiteral("Drug_ID")},
        {QStringLiteral("SaleDetail"), QStringLiteral("Drug_ID")},
        {QStringLiteral("ReturnDrug"), QStringLiteral("Drug_ID")},
        {QStringLiteral("RecipeLogDetail"), QStringLiteral("Drug_ID")},
    };
    switch (Sql::DeleteIfUnreferenced(db, QStringLiteral("DrugInfo"), QStringLiteral("Drug_ID"), id, refs)) {
    case Sql::DeleteOutcome::Deleted:
        return t.commit() ? DataResult::Ok : DataResult::Failed;
    case Sql::DeleteOutcome::InUse:
        return DataResult::InUse; // the rollback keeps the components
    // A missing row counts as a failure, just like a database error.
    case Sql::DeleteOutcome::NotFound:
    case Sql::DeleteOutcome::Failed:
        break;
    }
    return DataResult::Failed;
}

std::optional<std::vector<CompoundComponent>> CompoundComponents(const QSqlDatabase& db, int herbalId, QString* error)
{
    Sql::Error err;
    const auto rows = Sql::rows(db,
                                QStringLiteral("select M.Drug_ID as Drug_ID,M.DrugAmount as DrugAmount,D.DrugName as DrugName,"
                                               "D.DrugUnit as DrugUnit,D.DrugSpec as DrugSpec from Mixture M,DrugInfo D where "
                                               "M.Drug_ID=D.Drug_ID and M.Herbal_ID=:Herbal_ID"),
                                {{QStringLiteral(":Herbal_ID"), herbalId}}, &err);
    if (!rows) {
        // The error text is given only when the caller passes a place for it.
        if (error)
            *error = err.text;
        return std::nullopt;
    }
    std::vector<CompoundComponent> out;
    // trimmed() removes blanks at both ends, unlike rtrim, which removes only trailing ones.
    for (const QSqlRecord& r : *rows)
        out.push_back({r.value(QStringLiteral("Drug_ID")).toInt(), r.value(QStringLiteral("DrugName")).toString().trimmed(),
                       r.value(QStringLiteral("DrugAmount")).toDouble(), r.value(QStringLiteral("DrugUnit")).toString().trimmed(),
                       r.value(QStringLiteral("DrugSpec")).toString().trimmed()});
    return out;
}
