/*
 * Adds, renames and deletes rows of the lookup table a LookupListSpec describes, through
 * RegisterInsert, RegisterUpdate and RegisterDelete. Each of their results is mapped to a
 * LookupResult. Names pass through rtrim first, and one left empty returns Empty before the
 * database is touched.
 */
#include "LookupList.h"

#include "Sql.h"
#include "UiHelpers.h"

using Ui::rtrim;

namespace {

LookupResult lookupResult(RegisterResult r)
{
    switch (r) {
    case RegisterResult::Ok: return LookupResult::Ok;
    case RegisterResult::Duplicate: return LookupResult::Duplicate;
    case RegisterResult::InUse: return LookupResult::InUse;
    // Every other RegisterResult becomes Failed.
    default: return LookupResult::Failed;
    }
}

} // namespace

RegisterTable LookupListTable(const LookupListSpec& spec)
{
    return RegisterTable{spec.table, spec.keyColumn, spec.nameColumn, spec.parentColumn};
}

LookupResult LookupListAdd(const QSqlDatabase& db, const LookupListSpec& spec, const QString& nameIn,
                           const QVariant& parent, QVariant* newKey)
{
    const QString name = rtrim(nameIn);
    if (name.isEmpty())
        return LookupResult::Empty;
    // Bind names are the spec's column names with a leading colon, such as ":Name" for the name
    // column "Name".
    Sql::Binds values{{QLatin1Char(':') + spec.nameColumn, name}};
    // The parent is bound only when the spec names a parent column; otherwise the parent argument
    // is ignored.
    if (!spec.parentColumn.isEmpty())
        values.emplace_back(QLatin1Char(':') + spec.parentColumn, parent);
    return lookupResult(RegisterInsert(db, LookupListTable(spec), values, newKey));
}

LookupResult LookupListModify(const QSqlDatabase& db, const LookupListSpec& spec, const QVariant& key, const QString& nameIn)
{
    const QString name = rtrim(nameIn);
    if (name.isEmpty())
        return LookupResult::Empty;
    return lookupResult(RegisterUpdate(db, LookupListTable(spec), key, {{QLatin1Char(':') + spec.nameColumn, name}}));
}

LookupResult LookupListDelete(const QSqlDatabase& db, const LookupListSpec& spec, const QVariant& key)
{
    return lookupResult(RegisterDelete(db, LookupListTable(spec), key));
}
