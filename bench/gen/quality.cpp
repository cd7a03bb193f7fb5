// Moves between places and quality records of the benchmark database: a move for one receipt
// line in ten, the climate log of every room twice a day for a year, a quality file for one
// receipt line in ten, and a destruction for one rejected line in four.
#include "BenchGen.h"

#include <QDate>

namespace {

bool fillMoves(const QSqlDatabase& db, const BenchSizes&, QRandomGenerator&)
{
    if (BenchGen::count(db, QStringLiteral("select count(*) from CabinetChangeInfo")) > 0)
        return true;
    return BenchGen::runSql(db, QStringLiteral("insert into CabinetChangeInfo (Stock_Index,Drug_ID,Cabinet1,Cabinet2,AutoIndex,ChangeDate,Amount,Price) "
                                               "select si.Stock_Index, si.Drug_ID, '药库1', sr.Cabinet, sr.AutoIndex, si.StockDate, 1 + sr.AutoIndex % 20, si.StockPrice "
                                               "from StockInfo si join StorageInfo sr on sr.Stock_Index = si.Stock_Index where sr.AutoIndex % 10 = 3"),
                            "moves");
}

bool clearMoves(const QSqlDatabase& db)
{
    return BenchGen::runSql(db, QStringLiteral("delete from CabinetChangeInfo"), "moves");
}

bool fillQuality(const QSqlDatabase& db, const BenchSizes&, QRandomGenerator&)
{
    if (BenchGen::count(db, QStringLiteral("select count(*) from Environment")) == 0) {
        // Rooms 1 to 4, at 09:00 and 15:00 of each day of the last year.
        const QString moment = BenchGen::momentExpr(db, QDate::currentDate().addDays(-365), QStringLiteral("i / 8"),
                                                    QStringLiteral("CASE WHEN (i / 4) % 2 = 0 THEN 32400 ELSE 54000 END"));
        if (!BenchGen::runSql(db, QStringLiteral("insert into Environment (Cabinet_ID,Oper_ID,RecDate,Temperature,Humidity,AfterTemp,AfterHumidity,ActionMemo) "
                                                 "select 1 + i % 4, '0' || (1 + i % 5), %1, 18 + i % 9, 45 + i % 20, 18 + i % 9, 45 + i % 20, '' from %2")
                                      .arg(moment, BenchGen::series(db, 0, 365 * 8 - 1)),
                              "climate log"))
            return false;
    }
    if (BenchGen::count(db, QStringLiteral("select count(*) from QualityRecord")) == 0
        && !BenchGen::runSql(db, QStringLiteral("insert into QualityRecord (RecordID,Drug_ID,Oper_ID,QualityCheck,LabelInfo,effect,MakeDate) "
                                                "select Stock_Index, Drug_ID, Oper_ID, '合格', '完整', '良好', StockDate from StockInfo "
                                                "where Conclusion is not null and Drug_ID % 10 = 1"),
                             "quality files"))
        return false;
    if (BenchGen::count(db, QStringLiteral("select count(*) from DestroyInfo")) == 0
        && !BenchGen::runSql(db, QStringLiteral("insert into DestroyInfo (Drug_ID,ProductNo,Amount,Sum,Reason,DTime,Site,Mode,FrmMan,SupperMan,price) "
                                                "select Drug_ID, ProductNo, StockAmount, StockAmount * StockPrice, '验收不合格', StockDate, '药库', '焚烧', "
                                                "Oper_ID, Oper_ID, StockPrice from StockInfo where Conclusion = '不合格' and Drug_ID % 4 = 0"),
                             "destructions"))
        return false;
    return true;
}

bool clearQuality(const QSqlDatabase& db)
{
    return BenchGen::runSql(db, QStringLiteral("delete from Environment"), "climate log")
           && BenchGen::runSql(db, QStringLiteral("delete from QualityRecord"), "quality files")
           && BenchGen::runSql(db, QStringLiteral("delete from DestroyInfo"), "destructions");
}

const BenchGen::Registrar movesArea({QStringLiteral("moves"), 50, fillMoves, 1, clearMoves});
const BenchGen::Registrar qualityArea({QStringLiteral("quality"), 60, fillQuality, 1, clearQuality});

} // namespace
