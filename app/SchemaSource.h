#pragma once
// The one schema source (data/schema/*.sql, built into the program): its statements for each
// engine. The builder that runs them lies in Schema.h, above the data module.
#include "Dialect.h"

#include <QStringList>

namespace Schema {

// Every statement of the schema for the engine, tokens replaced, in order.
QStringList statements(Engine engine);
// The CREATE TABLE statement of one table (empty when the schema lacks it).
QString tableStatement(const QString& table, Engine engine);
// Names of every table of the schema, as spelled there.
QStringList tableNames();
// CREATE TEMP TABLE statements of the scratch tables that each connection keeps privately.
QStringList scratchTableStatements(Engine engine);
// The scratch tables' names.
const QStringList& scratchTables();

// Where the character table's data file lies: beside the program's data or in the source tree.
QString defaultChineseTsv();

} // namespace Schema
