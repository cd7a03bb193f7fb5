#pragma once
// The common drug search (OpenDrugSearch in Common.h) as a statement, for a list that streams
// its rows (DrugPicker): an empty field lists the dictionary a page at a time instead of
// reading and sorting all of it first.
#include "Sql.h"

#include <QString>

struct DrugSearchStatement {
    QString sql; // no ORDER BY
    Sql::Binds binds;
    QString order;
};

// Approved ordinary drugs whose codes start with key, or whose number equals it, in pinyin
// code order.
DrugSearchStatement DrugSearch(const Dialect& d, const QString& key);
