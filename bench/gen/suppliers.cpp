// Supplier account movements of the benchmark database: one for each receipt from a supplier
// (its lines' value, half of it paid in cash), dated on the receipt's day, as receiving writes
// them; the supplier account page sums them over a period.
#include "BenchGen.h"

namespace {

bool fillSupplierMovements(const QSqlDatabase& db, const BenchSizes&, QRandomGenerator&)
{
    if (BenchGen::count(db, QStringLiteral("select count(*) from SupplyerDetail")) > 0)
        return true;
    const Dialect d = Dialect::of(db);
    const QString day = d.isPostgres() ? QStringLiteral("date_trunc('day', min(StockDate))")
                                       : QStringLiteral("substr(min(StockDate), 1, 10) || ' 00:00:00'");
    // A receipt's lines share the first 14 characters of their key (its clock time).
    return BenchGen::runSql(db,
                            QStringLiteral("insert into SupplyerDetail (StockDate,Supplyer_ID,AmountTotal,Discount,Cash,ActionMemo,Oper_ID) "
                                           "select %1, Supplyer_ID, %2, 100, %3, '进货', min(Oper_ID) from StockInfo "
                                           "where Supplyer_ID is not null and Stock_Index > '2' "
                                           "group by substr(Stock_Index, 1, 14), Supplyer_ID")
                                .arg(day, d.round(QStringLiteral("sum(StockAmount * StockPrice)"), 2),
                                     d.round(QStringLiteral("sum(StockAmount * StockPrice) / 2"), 2)),
                            "supplier movements");
}

bool clearSupplierMovements(const QSqlDatabase& db)
{
    return BenchGen::runSql(db, QStringLiteral("delete from SupplyerDetail"), "supplier movements");
}

const BenchGen::Registrar suppliersArea({QStringLiteral("supplier movements"), 32, fillSupplierMovements, 1, clearSupplierMovements});

} // namespace
