#pragma once
// Long writes beside the tills: a place renamed, a period of records cleaned up, sale lines put
// back from a file. One transaction, so that a failure or a cut changes nothing; on PostgreSQL
// its bulk runs outside the settlements' ticket lock and a short final step inside it, so that a
// till waits for that step only:
//   - the writer holds LockKey::Bulk alone for its transaction (other bulk writers and the fold
//     wait for it; nothing that waits for it holds a row);
//   - `outside` writes the rows no sale takes (old sale lines and records, the sums' rows) with
//     the sums' triggers standing aside (it moves the sums itself);
//   - `under` runs between two sales: the rows tills take (storage rows, open lines) and what
//     tills wrote meanwhile.
// A till that waits for a row `outside` holds (a return of an old line being renamed) while
// holding the ticket lock would deadlock with the final step: the writer then gives way (its
// bulk is rolled back to where it began, the till goes on) and runs the bulk again. SQLite's
// writing transactions are serial already: there both steps simply run in turn.
#include "DataModule.h"
#include "Sql.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace BulkWork {

// On PostgreSQL waits for any bulk writer and keeps the next one waiting until the caller's
// transaction ends (the fold: its moves of the sums must not meet a bulk writer's).
bool holdShared(const QSqlDatabase& db, Sql::Error* err = nullptr);

struct Steps {
    std::function<bool(QString* error)> outside;
    std::function<bool(QString* error)> under;
};

struct Result {
    bool ok = false;
    QString error;
    bool busy = false; // SQLite: the database stayed busy; nothing was written
    int gaveWay = 0;   // times the bulk gave way to a till
};

// Runs the steps in one transaction on db (named to the server as `activity` while it runs, when
// given: the fold's final step is all a till could wait for).
Result Run(const QSqlDatabase& db, std::optional<Activity> activity, const Steps& steps);

// Tests: how long the final step waits for the ticket lock before it waits without giving way.
void setGiveWayLimitMs(int ms);

} // namespace BulkWork
