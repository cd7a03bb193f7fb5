/*
 * Writes a register's rows as SQL on one table described by RegisterTable. Values arrive as binds
 * whose names, with or without a leading colon, are the column names, so inserts and updates write
 * exactly the bound columns. Before an insert or update the unique column is checked with a count
 * query, within the scope column when there is one and excluding the row being changed. A
 * unique-constraint error from the database also maps to Duplicate. Deletes go through
 * Sql::DeleteIfUnreferenced against the table's references.
 */
#include "RegisterTable.h"

namespace {

QString columnOf(const QString& placeholder)
{
    // ":Name" gives "Name"; "Name" is returned as it is.
    return placeholder.startsWith(QLatin1Char(':')) ? placeholder.mid(1) : placeholder;
}

QVariant boundValue(const Sql::Binds& values, const QString& column)
{
    // Names match without regard to case; the first match wins and a missing column gives an
    // invalid QVariant.
    for (const auto& [p, v] : values)
        if (columnOf(p).compare(column, Qt::CaseInsensitive) == 0)
            return v;
    return QVariant();
}

bool hasBound(const Sql::Binds& values, const QString& column)
{
    for (const auto& [p, v] : values)
        if (columnOf(p).compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

RegisterResult refusal(const Sql::Error& err)
{
    // Any other database error becomes Failed.
    return err.isUnique() ? RegisterResult::Duplicate : RegisterResult::Failed;
}

// The unique rule for a write; Ok when it holds or there is none.
RegisterResult checkUnique(const QSqlDatabase& db, const RegisterTable& t, const Sql::Binds& values, const QVariant& key)
{
    // No check when the unique value is not bound, e.g. an update that leaves that column alone.
    if (t.uniqueColumn.isEmpty() || !hasBound(values, t.uniqueColumn))
        return RegisterResult::Ok;
    const QVariant scope = t.scopeColumn.isEmpty() ? QVariant() : boundValue(values, t.scopeColumn);
    const auto taken = RegisterValueTaken(db, t, boundValue(values, t.uniqueColumn), scope, key);
    // A failed count query fails the write instead of letting it through.
    if (!taken)
        return RegisterResult::Failed;
    return *taken ? RegisterResult::Duplicate : RegisterResult::Ok;
}

} // namespace

std::optional<bool> RegisterValueTaken(const QSqlDatabase& db, const RegisterTable& t, const QVariant& value,
                                       const QVariant& scope, const QVariant& exceptKey)
{
    QString sql = QStringLiteral("select count(*) from %1 where %2 = :name").arg(t.table, t.uniqueColumn);
    Sql::Binds binds{{QStringLiteral(":name"), value}};
    if (!t.scopeColumn.isEmpty()) {
        // An update that does not bind the scope compares within the row's current scope, read by
        // the subquery from the row with that key.
        if (exceptKey.isValid() && !scope.isValid()) {
            sql += QStringLiteral(" and %1 = (select %1 from %2 where %3 = :k2)").arg(t.scopeColumn, t.table, t.keyColumn);
            binds.emplace_back(QStringLiteral(":k2"), exceptKey);
        } else {
            sql += QStringLiteral(" and %1 = :parent").arg(t.scopeColumn);
            binds.emplace_back(QStringLiteral(":parent"), scope);
        }
    }
    // The row being updated is left out, so keeping its own value is not a duplicate.
    if (exceptKey.isValid()) {
        sql += QStringLiteral(" and %1 <> :k").arg(t.keyColumn);
        binds.emplace_back(QStringLiteral(":k"), exceptKey);
    }
    const auto count = Sql::scalar(db, sql, binds);
    // A failed query or a null count gives nothing; the caller turns that into Failed.
    if (!count || !count->isValid())
        return std::nullopt;
    return count->toInt() > 0;
}

RegisterResult RegisterInsert(const QSqlDatabase& db, const RegisterTable& t, const Sql::Binds& values, QVariant* newKey)
{
    if (const RegisterResult r = checkUnique(db, t, values, QVariant()); r != RegisterResult::Ok)
        return r;
    QStringList cols, params;
    for (const auto& [p, v] : values) {
        cols << columnOf(p);
        params << QLatin1Char(':') + columnOf(p);
    }
    Sql::Error err;
    if (!Sql::exec(db, QStringLiteral("insert into %1 (%2) Values(%3)").arg(t.table, cols.join(QLatin1Char(',')), params.join(QLatin1Char(','))),
                   values, &err))
        return refusal(err);
    // The new key is read back by the unique value (and scope); it stays invalid with no unique
    // column or when the lookup fails.
    if (newKey) {
        *newKey = QVariant();
        if (!t.uniqueColumn.isEmpty()) {
            QString sql = QStringLiteral("select %1 from %2 where %3 = :%3").arg(t.keyColumn, t.table, t.uniqueColumn);
            Sql::Binds binds{{QLatin1Char(':') + t.uniqueColumn, boundValue(values, t.uniqueColumn)}};
            if (!t.scopeColumn.isEmpty()) {
                sql += QStringLiteral(" and %1 = :%1").arg(t.scopeColumn);
                binds.emplace_back(QLatin1Char(':') + t.scopeColumn, boundValue(values, t.scopeColumn));
            }
            if (const auto key = Sql::scalar(db, sql, binds))
                *newKey = *key;
        }
    }
    return RegisterResult::Ok;
}

RegisterResult RegisterUpdate(const QSqlDatabase& db, const RegisterTable& t, const QVariant& key, const Sql::Binds& values)
{
    // An invalid key returns NotFound without running a statement.
    if (!key.isValid())
        return RegisterResult::NotFound;
    if (const RegisterResult r = checkUnique(db, t, values, key); r != RegisterResult::Ok)
        return r;
    QStringList sets;
    for (const auto& [p, v] : values)
        sets << QStringLiteral("%1=:%1").arg(columnOf(p));
    Sql::Binds binds = values;
    // The key gets its own placeholder name so it cannot collide with a bound column.
    binds.emplace_back(QStringLiteral(":RegisterKey"), key);
    Sql::Error err;
    const auto changed = Sql::execCount(
        db, QStringLiteral("update %1 Set %2 where %3 = :RegisterKey").arg(t.table, sets.join(QLatin1Char(',')), t.keyColumn), binds, &err);
    if (!changed)
        return refusal(err);
    // An update that changed no row means the key no longer exists.
    return *changed > 0 ? RegisterResult::Ok : RegisterResult::NotFound;
}

RegisterResult RegisterDelete(const QSqlDatabase& db, const RegisterTable& t, const QVariant& key)
{
    if (!key.isValid())
        return RegisterResult::NotFound;
    switch (Sql::DeleteIfUnreferenced(db, t.table, t.keyColumn, key, t.references)) {
    case Sql::DeleteOutcome::Deleted: return RegisterResult::Ok;
    case Sql::DeleteOutcome::InUse: return RegisterResult::InUse;
    case Sql::DeleteOutcome::NotFound: return RegisterResult::NotFound;
    default: return RegisterResult::Failed;
    }
}
