#pragma once
// The row source of SQLite statements, stepped forward on the engine's own handle
// (StreamSource.h).
#include "StreamSource.h"

#include "Sql.h"

namespace Stream {

// Runs the statement on an SQLite connection; nothing when it fails (*error says why).
std::unique_ptr<StreamSource> liteSource(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, QString* error);

} // namespace Stream
