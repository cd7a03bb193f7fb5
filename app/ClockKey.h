#pragma once
// Keys made from the clock ("yyyymmddhhnnss"): sale tickets, receipt lines, contracts, returns.
// A claim takes the key of now, or one second after the largest key already used at or after
// now, with one statement; the caller's writing transaction (and on PostgreSQL an advisory
// lock) keeps two writers from taking the same second.
#include "Sql.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

namespace ClockKey {

// The key of a moment: "yyyyMMddHHmmss".
QString text(const QDateTime& moment);
// The moment of a key (its first 14 characters); nothing when they are no moment.
std::optional<QDateTime> parse(const QString& key);

// A column whose texts begin with a clock key, after `lead` (returned lines keep their
// ticket behind a "9"). Table and column names are the program's own, never typed input.
struct Source {
    QString table;
    QString column;
    QString lead = {};
};

// Inside the caller's open transaction: on PostgreSQL waits for the transaction-scoped
// advisory lock `lock` and holds it to the transaction's end (SQLite's writing transactions
// are serial already: nothing to do there).
bool hold(const QSqlDatabase& db, qint64 lock, Sql::Error* err = nullptr);

// Inside the caller's open writing transaction: the moment to use. On PostgreSQL it first
// takes the transaction-scoped advisory lock `lock`. Nothing on failure.
std::optional<QDateTime> claim(const QSqlDatabase& db, const QDateTime& now, const std::vector<Source>& sources,
                               qint64 lock, Sql::Error* err = nullptr);

} // namespace ClockKey
