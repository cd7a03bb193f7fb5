// Moves between places and quality records of the benchmark database: a move for one receipt
// line in ten, the climate log of every room twice a day for a year, a quality file for one
// receipt line in ten, and a destruction for one rejected line in four. The quality registers:
// an approval row for 40,000 drugs, one drug in forty a medical device (about 5,000 device
// batches, each accepted once), 5,000 adverse reaction reports and 1,000 accidents.
#include "BenchGen.h"

#include <QDate>

#include <algorithm>

namespace {

// Adds nothing if CabinetChangeInfo already holds any rows, whichever area wrote them. Otherwise
// it copies one storage row in ten (AutoIndex % 10 = 3) as a move from the first store into that
// row's cabinet. The amount is 1 + AutoIndex % 20, so AutoIndex 43 moves 4.
bool fillMoves(const QSqlDatabase& db, const BenchSizes&, QRandomGenerator&)
{
    if (BenchGen::count(db, QStringLiteral("select count(*) from CabinetChangeInfo")) > 0)
        return true;
    return BenchGen::runSql(db, QStringLiteral("insert into CabinetChangeInfo (Stock_Index,Drug_ID,Cabinet1,Cabinet2,AutoIndex,ChangeDate,Amount,Price) "
                                               "select si.Stock_Index, si.Drug_ID, '药库1', sr.Cabinet, sr.AutoIndex, si.StockDate, 1 + sr.AutoIndex % 20, si.StockPrice "
                                               "from StockInfo si join StorageInfo sr on sr.Stock_Index = si.Stock_Index where sr.AutoIndex % 10 = 3"),
                            "moves");
}

// Deletes every row of CabinetChangeInfo, including rows that fillMoves did not write.
bool clearMoves(const QSqlDatabase& db)
{
    return BenchGen::runSql(db, QStringLiteral("delete from CabinetChangeInfo"), "moves");
}

// Fills each of its three tables only when that table is empty. A rerun keeps tables that are
// already filled and still writes the empty ones.
bool fillQuality(const QSqlDatabase& db, const BenchSizes&, QRandomGenerator&)
{
    if (BenchGen::count(db, QStringLiteral("select count(*) from Environment")) == 0) {
        // Rooms 1 to 4, at 09:00 and 15:00 of each day of the last year.
        const QString moment = BenchGen::momentExpr(db, QDate::currentDate().addDays(-365), QStringLiteral("i / 8"),
                                                    QStringLiteral("CASE WHEN (i / 4) % 2 = 0 THEN 32400 ELSE 54000 END"));
        // Temperature cycles from 18 to 26 and humidity from 45 to 64. The after readings equal
        // the before readings, and '||' builds operator ids 01 to 05.
        if (!BenchGen::runSql(db, QStringLiteral("insert into Environment (Cabinet_ID,Oper_ID,RecDate,Temperature,Humidity,AfterTemp,AfterHumidity,ActionMemo) "
                                                 "select 1 + i % 4, '0' || (1 + i % 5), %1, 18 + i % 9, 45 + i % 20, 18 + i % 9, 45 + i % 20, '' from %2")
                                      .arg(moment, BenchGen::series(db, 0, 365 * 8 - 1)),
                              "climate log"))
            return false;
    }
    // Adds one quality file per stock line that has any conclusion and a Drug_ID ending in 1,
    // keyed by the stock key.
    if (BenchGen::count(db, QStringLiteral("select count(*) from QualityRecord")) == 0
        && !BenchGen::runSql(db, QStringLiteral("insert into QualityRecord (RecordID,Drug_ID,Oper_ID,QualityCheck,LabelInfo,effect,MakeDate) "
                                                "select Stock_Index, Drug_ID, Oper_ID, '合格', '完整', '良好', StockDate from StockInfo "
                                                "where Conclusion is not null and Drug_ID % 10 = 1"),
                             "quality files"))
        return false;
    // Destroys rejected stock lines whose Drug_ID is divisible by 4. Sum is amount times price,
    // and the price is copied too.
    if (BenchGen::count(db, QStringLiteral("select count(*) from DestroyInfo")) == 0
        && !BenchGen::runSql(db, QStringLiteral("insert into DestroyInfo (Drug_ID,ProductNo,Amount,Sum,Reason,DTime,Site,Mode,FrmMan,SupperMan,price) "
                                                "select Drug_ID, ProductNo, StockAmount, StockAmount * StockPrice, '验收不合格', StockDate, '药库', '焚烧', "
                                                "Oper_ID, Oper_ID, StockPrice from StockInfo where Conclusion = '不合格' and Drug_ID % 4 = 0"),
                             "destructions"))
        return false;
    return true;
}

// Clears the three tables in order and stops at the first failed delete.
bool clearQuality(const QSqlDatabase& db)
{
    return BenchGen::runSql(db, QStringLiteral("delete from Environment"), "climate log")
           && BenchGen::runSql(db, QStringLiteral("delete from QualityRecord"), "quality files")
           && BenchGen::runSql(db, QStringLiteral("delete from DestroyInfo"), "destructions");
}

bool fillRegisters(const QSqlDatabase& db, const BenchSizes&, QRandomGenerator&)
{
    using BenchGen::count;
    using BenchGen::runSql;
    // Marks every drug with Drug_ID % 40 = 7 as a medical device, but only when no drug has that
    // type yet. The acceptance records below select by this type, so this update must come first.
    if (count(db, QStringLiteral("select count(*) from DrugInfo where DrugType='医疗器械'")) == 0
        && !runSql(db, QStringLiteral("update DrugInfo set DrugType='医疗器械' where Drug_ID % 40 = 7"), "devices"))
        return false;
    // Adds one approval per drug up to id 40000. Dates start three years back, on day Drug_ID %
    // 700, at 10:00 (36000 s).
    if (count(db, QStringLiteral("select count(*) from DrugCheck")) == 0
        && !runSql(db, QStringLiteral("insert into DrugCheck (Drug_ID,CheckTime,Oper_ID,DrugName,DrugSpec,Manufacturer,MedicamentType,DrugUnit,"
                                      "DrugType,PassNo,ValidTime,XingNeng,CheckType,StorageRequire,Quality,Package,BiaoQian,ShuoMingShu) "
                                      "select Drug_ID, %1, '0' || (1 + Drug_ID % 5), DrugName, DrugSpec, Manufacturer, MedicamentType, DrugUnit, "
                                      "DrugType, PassNo, ValidTime, '稳定', '目测', '阴凉干燥', '2015版', '完好', '完整', '齐全' "
                                      "from DrugInfo where Drug_ID <= 40000")
                               .arg(BenchGen::momentExpr(db, QDate::currentDate().addYears(-3), QStringLiteral("Drug_ID % 700"),
                                                         QStringLiteral("36000"))),
                           "approvals"))
        return false;
    // Adds one acceptance record per stock line of a device drug, joined through DrugInfo, with
    // the batch number prefixed by 'M' as the pass mark.
    if (count(db, QStringLiteral("select count(*) from MedicalHickeyInfo")) == 0
        && !runSql(db, QStringLiteral("insert into MedicalHickeyInfo (Stock_Index,Name,Spec,PassNo,Mft,Pass,VTime,RegistNo,Num,Price,Concluson,"
                                      "CheckID,CheckDate,Supplyer,Q,StockDate,XKZ,DUnit,PH) "
                                      "select ST.Stock_Index, D.DrugName, D.DrugSpec, ST.ProductNo, D.Manufacturer, 'M' || ST.ProductNo, "
                                      "ST.ValidTime, D.RegisterNo, ST.StockAmount, ST.StockPrice, '合格', ST.Oper_ID, ST.StockDate, '', "
                                      "'合格', '', '', D.DrugUnit, D.PassNo "
                                      "from StockInfo ST join DrugInfo D on D.Drug_ID = ST.Drug_ID where D.DrugType = '医疗器械'"),
                           "acceptance records"))
        return false;
    // Uses the highest Drug_ID, kept at least 1 so the modulo in the reports never divides by
    // zero.
    const qint64 drugs = std::max<qint64>(1, count(db, QStringLiteral("select max(Drug_ID) from DrugInfo")));
    const QDate yearAgo = QDate::currentDate().addDays(-365);
    // Adds 5000 reports. The drug is 1 + (i * 7919) % drugs, so with 1000 drugs, i = 1 gives drug
    // 920. The notes fall on day i % 365 from a year ago, at 10:00.
    if (count(db, QStringLiteral("select count(*) from KickBackDrug")) == 0
        && !runSql(db, QStringLiteral("insert into KickBackDrug (Drug_ID,ProductNo,Vtime,BuyTime,TakeTime,TakeM,Name,Sex,Age,Address,Tel,"
                                      "OtherDrg,OtherTakeM,FindTime,Symptom,Result,NoteTime,NoteMan) "
                                      "select 1 + (i * 7919) % %1, 'P' || i, '2028-12', '2026-01', '三天', '口服', '顾客' || i, "
                                      "CASE WHEN i % 2 = 0 THEN '男' ELSE '女' END, 18 + i % 60, '本市', '', '', '', '服药后', '皮疹', "
                                      "'停药', %2, '张三' from %3")
                               .arg(drugs)
                               .arg(BenchGen::momentExpr(db, yearAgo, QStringLiteral("i % 365"), QStringLiteral("36000")),
                                    BenchGen::series(db, 1, 5000)),
                           "adverse reports"))
        return false;
    // Adds 1000 accidents whose report dates cycle over the past year at 10:00.
    if (count(db, QStringLiteral("select count(*) from Accident")) == 0
        && !runSql(db, QStringLiteral("insert into Accident (Name,Intro,Reason,Result,Reporter,ReportDate) "
                                      "select '事故' || i, '药品霉变', '保管不当', '已销毁', '李四', %1 from %2")
                               .arg(BenchGen::momentExpr(db, yearAgo, QStringLiteral("i % 365"), QStringLiteral("36000")),
                                    BenchGen::series(db, 1, 1000)),
                           "accidents"))
        return false;
    return true;
}

// Clears the four register tables in order. The device type set on DrugInfo stays, so a refill
// skips that update.
bool clearRegisters(const QSqlDatabase& db)
{
    return BenchGen::runSql(db, QStringLiteral("delete from DrugCheck"), "approvals")
           && BenchGen::runSql(db, QStringLiteral("delete from MedicalHickeyInfo"), "acceptance records")
           && BenchGen::runSql(db, QStringLiteral("delete from KickBackDrug"), "adverse reports")
           && BenchGen::runSql(db, QStringLiteral("delete from Accident"), "accidents");
}

// Registers the three areas, each with its fill and clear functions.
const BenchGen::Registrar moveLogArea({QStringLiteral("move log"), 50, fillMoves, 1, clearMoves});
const BenchGen::Registrar qualityArea({QStringLiteral("quality"), 60, fillQuality, 1, clearQuality});
const BenchGen::Registrar registersArea({QStringLiteral("quality registers"), 62, fillRegisters, 1, clearRegisters});

} // namespace
