#pragma once
// The account balances of suppliers (SupplyerInfo) and customers (Customer): Receive is what
// the other side owes the store, Pay what the store owes them; at most one is non-zero.
#include "Sql.h"

#include <QSqlDatabase>

namespace Account {

enum class Holder { Supplier, Customer };

// Moves the balance by netChange (positive: more to receive), computed from what the row
// holds now inside the same statement, never from figures a screen read earlier. False when
// the statement fails, the change is out of range, or no row has the id.
bool change(const QSqlDatabase& db, Holder holder, int id, double netChange, QString* error = nullptr);

} // namespace Account
