#pragma once
// The row source of PostgreSQL statements: a server-side scroll cursor inside a read-only
// transaction on the one connection that holds every list's cursor (StreamSource.h).
#include "StreamSource.h"

#include "Sql.h"

#include <optional>

namespace Stream {

std::unique_ptr<StreamSource> pgCursorSource(const QSqlDatabase& main, const QString& sql, const Sql::Binds& binds);
// Whether the statement gives a row, asked on the lists' connection in one round trip;
// nothing on failure.
std::optional<bool> pgHasRow(const QSqlDatabase& main, const QString& sql, const Sql::Binds& binds, QString* error);
// Whether the lists' connection has lost its server (after a failed statement: the failure
// was the lost connection).
bool pgListsLost();

} // namespace Stream
