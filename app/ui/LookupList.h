#pragma once
// The write rules of a small lookup list (types, sub-types, kinds, units, dosage forms).
#include "RegisterTable.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

struct LookupListSpec {
    QString table;          // e.g. "DrugUnit"
    QString keyColumn;      // e.g. "Unit_ID"
    QString nameColumn = QStringLiteral("Name");
    QString fieldLabel;     // label of the name field
    QString listTitle;      // title of the list column
    QString emptyMessage;   // add/modify with an empty field
    QString duplicateMessage;
    QString deleteQuestion;
    // An extra column written on insert (e.g. "Parent" of sub-types); empty for none.
    QString parentColumn = QString();
};

enum class LookupResult { Ok, Empty, Duplicate, Failed, InUse };

// The write rules of a lookup list, on the given connection. The name is right-trimmed;
// a duplicate (same name in another row) is refused before writing.
LookupResult LookupListAdd(const QSqlDatabase& db, const LookupListSpec& spec, const QString& name,
                           const QVariant& parent = QVariant(), QVariant* newKey = nullptr);
LookupResult LookupListModify(const QSqlDatabase& db, const LookupListSpec& spec, const QVariant& key,
                              const QString& name);
LookupResult LookupListDelete(const QSqlDatabase& db, const LookupListSpec& spec, const QVariant& key);
// The table rules of a lookup list: its name unique (under one parent when there is one).
RegisterTable LookupListTable(const LookupListSpec& spec);
