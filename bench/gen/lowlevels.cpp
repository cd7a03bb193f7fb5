// Minimum stock levels: one drug in five has one, set so that part of them are at or below it.
#include "BenchGen.h"

namespace {

bool fillLowLevels(const QSqlDatabase& db, const BenchSizes&, QRandomGenerator&)
{
    return BenchGen::runSql(db, QStringLiteral("update DrugInfo set LowLevel = 20 + Drug_ID % 7 * 40 where Drug_ID % 5 = 0"),
                            "minimum stock levels");
}

bool clearLowLevels(const QSqlDatabase& db)
{
    return BenchGen::runSql(db, QStringLiteral("update DrugInfo set LowLevel = NULL"), "minimum stock levels");
}

const BenchGen::Registrar lowLevelsArea({QStringLiteral("lowlevels"), 32, fillLowLevels, 1, clearLowLevels});

} // namespace
