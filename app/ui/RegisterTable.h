#pragma once
// The table side of a register screen: what identifies a row, which value must stay unique,
// which rows of other tables block a delete, and the writes that follow from it.
#include "Sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <vector>

struct RegisterTable {
    QString table;     // e.g. "DrugUnit"
    QString keyColumn; // e.g. "Unit_ID"
    // A second row with the same value of this column is refused (empty: no such rule).
    QString uniqueColumn = QString();
    // The unique value need only be unique among rows with the same value here (sub-types
    // under one type).
    QString scopeColumn = QString();
    // Rows of other tables that still name the key block a delete.
    std::vector<Sql::Reference> references = {};
};

enum class RegisterResult { Ok, Duplicate, InUse, NotFound, Failed };

// Whether another row (not exceptKey) holds value in the unique column, within the scope of
// the new row (add: scope given) or of the row exceptKey (modify); nothing on failure.
std::optional<bool> RegisterValueTaken(const QSqlDatabase& db, const RegisterTable& t, const QVariant& value,
                                       const QVariant& scope, const QVariant& exceptKey);
// Inserts a row from bound values named ":Column"; the unique rule is checked first and a
// unique-key refusal of the database (another writer in between) is a duplicate too.
// newKey, when given, receives the new row's key (found by its unique value).
RegisterResult RegisterInsert(const QSqlDatabase& db, const RegisterTable& t, const Sql::Binds& values,
                              QVariant* newKey = nullptr);
// Updates the row of key with the bound values; NotFound when no row has that key.
RegisterResult RegisterUpdate(const QSqlDatabase& db, const RegisterTable& t, const QVariant& key, const Sql::Binds& values);
// Deletes the row of key unless a reference still names it (InUse).
RegisterResult RegisterDelete(const QSqlDatabase& db, const RegisterTable& t, const QVariant& key);
