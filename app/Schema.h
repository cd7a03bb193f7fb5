#pragma once
// The builder that creates every table, index and seed row of the schema source
// (SchemaSource.h) on SQLite or PostgreSQL.
#include "DataModule.h"
#include "SchemaSource.h"

#include <QString>

namespace Schema {

// Creates every table, index and seed row, and fills the character table from chineseTsv
// (tab-separated cn, qp, wb; skipped when the path is empty). Runs in one transaction.
bool build(const QSqlDatabase& db, const QString& chineseTsv, QString* error);

} // namespace Schema
