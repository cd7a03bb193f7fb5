#pragma once
// The time limit of the statements the user waits for on the program's PostgreSQL connections
// (the data module's and the lists'): a statement whose reply has not begun to arrive within
// the limit is given up, and its connection with it. The server is told to cancel a slow
// statement a little before (its own statement time limit), so that what is left to this watch
// is a path that carries nothing: a network dropped without a reset, or a server that stopped
// answering. The driver then sees its connection closed and the data module handles a lost
// connection as always. Long work runs on connections of its own, which are not watched.
#include <QSqlDatabase>
#include <QString>

namespace ConnectionWatch {

// How long a statement may wait for its reply (10 s unless set).
int limitMs();
void setLimitMs(int ms);
// The server's own limit for a statement of a watched connection: a little below the watch's.
int serverLimitMs();

// Watches the connection's socket from now on (PostgreSQL; nothing for other engines). Call
// again after opening it anew.
void watch(const QSqlDatabase& db);
// Stops watching it: before the connection is closed.
void forget(const QSqlDatabase& db);
// While paused the connection's statements have no limit (long work the user knowingly waits
// for on the program's connection).
void setPaused(const QSqlDatabase& db, bool paused);
// Whether the watch gave up the connection's last statement (and closed its socket); cleared
// by watch().
bool gaveUp(const QSqlDatabase& db);

} // namespace ConnectionWatch
