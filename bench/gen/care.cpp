// Storage care records of the benchmark database: a year of checks, one for every third
// storage row, dated over the last 365 days, one finding in fifty "不合格".
#include "BenchGen.h"

#include <QDate>

namespace {

bool fillCare(const QSqlDatabase& db, const BenchSizes&, QRandomGenerator&)
{
    if (BenchGen::count(db, QStringLiteral("select count(*) from StorageCheck")) > 0)
        return true;
    const QString moment = BenchGen::momentExpr(db, QDate::currentDate().addDays(-365), QStringLiteral("S.AutoIndex % 365"),
                                                QStringLiteral("0"));
    return BenchGen::runSql(db, QStringLiteral("insert into StorageCheck (CheckDate,Drug_ID,Storage_Index,Stock_Index,StorageAmount,StorageAddress,"
                                               "ValidTime,ProductNo,Oper_ID,Package,ActionMemo1,ActionMemo2,Reason) "
                                               "select %1, ST.Drug_ID, S.AutoIndex, S.Stock_Index, S.StockAmount, S.Cabinet, ST.ValidTime, ST.ProductNo, "
                                               "'0' || (1 + S.AutoIndex % 5), CASE WHEN S.AutoIndex % 50 = 0 THEN '不合格' ELSE '合格' END, '继续使用', '', "
                                               "CASE WHEN S.AutoIndex % 50 = 0 THEN '包装破损' ELSE '' END "
                                               "from StorageInfo S join StockInfo ST on ST.Stock_Index = S.Stock_Index where S.AutoIndex % 3 = 0")
                                    .arg(moment),
                            "care records");
}

// Tops up only: care records another area wrote already are kept.
const BenchGen::Registrar careArea({QStringLiteral("care"), 65, fillCare, 1});

} // namespace
