#include "LookupList.h"

#include "Sql.h"
#include "UiHelpers.h"

using Ui::rtrim;

namespace {

// Another row with this name (sub-types: under the same parent).
std::optional<bool> lookupNameTaken(const QSqlDatabase& db, const LookupListSpec& spec, const QString& name,
                                    const QVariant& parent, const QVariant& exceptKey)
{
    QString sql = QStringLiteral("select count(*) from %1 where %2 = :name").arg(spec.table, spec.nameColumn);
    Sql::Binds binds{{QStringLiteral(":name"), name}};
    if (!spec.parentColumn.isEmpty()) {
        if (exceptKey.isValid()) {
            sql += QStringLiteral(" and %1 = (select %1 from %2 where %3 = :k2)").arg(spec.parentColumn, spec.table, spec.keyColumn);
            binds.emplace_back(QStringLiteral(":k2"), exceptKey);
        } else {
            sql += QStringLiteral(" and %1 = :parent").arg(spec.parentColumn);
            binds.emplace_back(QStringLiteral(":parent"), parent);
        }
    }
    if (exceptKey.isValid()) {
        sql += QStringLiteral(" and %1 <> :k").arg(spec.keyColumn);
        binds.emplace_back(QStringLiteral(":k"), exceptKey);
    }
    const auto count = Sql::scalar(db, sql, binds);
    if (!count || !count->isValid())
        return std::nullopt;
    return count->toInt() > 0;
}

// A refused write: another writer took the name in between (unique key), else a failure.
LookupResult refusal(const Sql::Error& err)
{
    return err.isUnique() ? LookupResult::Duplicate : LookupResult::Failed;
}

} // namespace

LookupResult LookupListAdd(const QSqlDatabase& db, const LookupListSpec& spec, const QString& nameIn,
                           const QVariant& parent, QVariant* newKey)
{
    const QString name = rtrim(nameIn);
    if (name.isEmpty())
        return LookupResult::Empty;
    const auto taken = lookupNameTaken(db, spec, name, parent, QVariant());
    if (!taken)
        return LookupResult::Failed;
    if (*taken)
        return LookupResult::Duplicate;
    const bool withParent = !spec.parentColumn.isEmpty();
    const QString sql = withParent
        ? QStringLiteral("insert into %1 (%2,%3) Values(:Parent,:Name)").arg(spec.table, spec.parentColumn, spec.nameColumn)
        : QStringLiteral("insert into %1 (%2) Values(:Name)").arg(spec.table, spec.nameColumn);
    Sql::Binds binds{{QStringLiteral(":Name"), name}};
    if (withParent)
        binds.emplace_back(QStringLiteral(":Parent"), parent);
    Sql::Error err;
    if (!Sql::exec(db, sql, binds, &err))
        return refusal(err);
    if (newKey) {
        const auto key = Sql::scalar(db,
                                     QStringLiteral("select %1 from %2 where %3 = :Name").arg(spec.keyColumn, spec.table, spec.nameColumn)
                                         + (withParent ? QStringLiteral(" and %1 = :Parent").arg(spec.parentColumn) : QString()),
                                     binds);
        *newKey = key ? *key : QVariant();
    }
    return LookupResult::Ok;
}

LookupResult LookupListModify(const QSqlDatabase& db, const LookupListSpec& spec, const QVariant& key, const QString& nameIn)
{
    const QString name = rtrim(nameIn);
    if (name.isEmpty())
        return LookupResult::Empty;
    if (!key.isValid())
        return LookupResult::Failed;
    const auto taken = lookupNameTaken(db, spec, name, QVariant(), key);
    if (!taken)
        return LookupResult::Failed;
    if (*taken)
        return LookupResult::Duplicate;
    Sql::Error err;
    const auto changed = Sql::execCount(db, QStringLiteral("update %1 Set %2=:Name where %3 = :Key").arg(spec.table, spec.nameColumn, spec.keyColumn),
                                        {{QStringLiteral(":Name"), name}, {QStringLiteral(":Key"), key}}, &err);
    if (!changed)
        return refusal(err);
    return *changed > 0 ? LookupResult::Ok : LookupResult::Failed;
}

LookupResult LookupListDelete(const QSqlDatabase& db, const LookupListSpec& spec, const QVariant& key)
{
    if (!key.isValid())
        return LookupResult::Failed;
    const auto changed = Sql::execCount(db, QStringLiteral("delete from %1 where %2 = :Key").arg(spec.table, spec.keyColumn),
                                        {{QStringLiteral(":Key"), key}});
    return changed && *changed > 0 ? LookupResult::Ok : LookupResult::Failed;
}
