#pragma once
// The row source of a query on the caller's connection (StreamSource.h).
#include "StreamSource.h"

#include "Sql.h"

namespace Stream {

// A query the caller has already run: read forward (run again to go back) or, for a result
// the driver holds whole, by position.
std::unique_ptr<StreamSource> querySource(QSqlQuery&& executed, bool running);
// A statement prepared at each run through the data module, read by position (a result the
// driver holds whole: PostgreSQL's scratch-table lists).
std::unique_ptr<StreamSource> querySource(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds);

} // namespace Stream
