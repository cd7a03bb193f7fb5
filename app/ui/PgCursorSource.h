#pragma once
// The row source of PostgreSQL statements: a server-side scroll cursor inside a read-only
// transaction on the one connection that holds every list's cursor (StreamSource.h).
#include "StreamSource.h"

#include "Sql.h"

#include <optional>

namespace Stream {

// The lists' connection for main's server, as kept on the window's thread (made there, not
// opened: a list's read opens it where it runs). Called on the window's thread before each read.
QSqlDatabase pgListsConnection(const QSqlDatabase& main);
// A statement's rows on the lists' connection (pgListsConnection called first).
std::unique_ptr<StreamSource> pgCursorSource(const QString& sql, const Sql::Binds& binds);
// Whether the statement gives a row, asked on the lists' connection in one round trip;
// nothing on failure.
std::optional<bool> pgHasRow(const QString& sql, const Sql::Binds& binds, QString* error);
// Whether the lists' connection has lost its server (after a failed statement: the failure
// was the lost connection).
bool pgListsLost();

} // namespace Stream
