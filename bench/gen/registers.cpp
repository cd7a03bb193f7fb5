// The registers of complaints, quality enquiries, herb reviews, equipment, measuring instruments
// and rejection reports: 10,000 rows each, the instruments with one verification and one periodic
// check each, over a year of dates.
#include "BenchGen.h"

#include <QDate>

#include <algorithm>

namespace {

// Rows written to each register. The series numbers them from 1 to kRows.
constexpr int kRows = 10000;

bool fillRegisters(const QSqlDatabase& db, const BenchSizes&, QRandomGenerator&)
{
    using BenchGen::count;
    using BenchGen::runSql;
    const QDate yearAgo = QDate::currentDate().addDays(-365);
    // Places row i on day i % 365 of the past year, at second 36000 + i % 3600, so between
    // 10:00:00 and 10:59:59. For example, i = 3700 gives day 50 at 10:01:40. Every date column of
    // a row uses this one expression, so its dates are equal.
    const QString when = BenchGen::momentExpr(db, yearAgo, QStringLiteral("i % 365"), QStringLiteral("36000 + i % 3600"));
    const QString rows = BenchGen::series(db, 1, kRows);
    // Uses the highest Drug_ID, kept at least 1 so the drug modulo never divides by zero.
    const qint64 drugs = std::max<qint64>(1, count(db, QStringLiteral("select max(Drug_ID) from DrugInfo")));
    // Each register is written only while empty, and a failed insert stops the remaining ones. The
    // customer name, phone and address all carry the row number.
    if (count(db, QStringLiteral("select count(*) from ReportInfo")) == 0
        && !runSql(db, QStringLiteral("insert into ReportInfo (Depart,UserName,Sex,Age,Tel,Address,ReportInfo,AcceptMan,AcceptDate,CheckInfo,"
                                      "UserName1,Date1,ZGBMYJ,UserName2,Date2,QYFZRYJ,UserName3,Date3) "
                                      "select '零售部', '顾客' || i, CASE WHEN i % 2 = 0 THEN '男' ELSE '女' END, '' || (18 + i % 60), "
                                      "'1380000' || i, '本市' || i || '号', '药品包装破损,要求退换 ' || i, '张三', %1, '属实', '李四', %1, "
                                      "'同意退换', '王五', %1, '同意', '赵六', %1 from %2")
                               .arg(when, rows),
                           "complaints"))
        return false;
    // The first arg fills %1 with the drug count. The two-value arg then fills the lowest
    // remaining markers: %2 with the moment and %3 with the series.
    if (count(db, QStringLiteral("select count(*) from QualityQry")) == 0
        && !runSql(db, QStringLiteral("insert into QualityQry (Drug_ID,frmPart,Reason,Circs,Result,QryDate,Date1) "
                                      "select 1 + (i * 7919) % %1, '药监局' || (i % 50), '抽检不合格', '已查库存批次', '已封存', %2, %2 from %3")
                               .arg(drugs)
                               .arg(when, rows),
                           "quality enquiries"))
        return false;
    // The bracket count No cycles from 1 to 14.
    if (count(db, QStringLiteral("select count(*) from HerbCheck")) == 0
        && !runSql(db, QStringLiteral("insert into HerbCheck (Name,No,Adress,PrepareMan,CheckMan,CheckTime) "
                                      "select '患者' || i, 1 + i % 14, '本市' || i || '号', '张三', '李四', %1 from %2")
                               .arg(when, rows),
                           "herb reviews"))
        return false;
    // Every sixth device was added by the built-in account, which has no operator row.
    if (count(db, QStringLiteral("select count(*) from DeviceRecord")) == 0
        && !runSql(db, QStringLiteral("insert into DeviceRecord (Oper_ID,DeviceName,DeviceSpec,Manufacturer,UseDepart,StoreAddress,"
                                      "maintainContent,Status) "
                                      "select CASE WHEN i % 6 = 0 THEN '' ELSE '0' || (1 + i % 5) END, '设备' || i, '型号' || (i % 40), "
                                      "'厂家' || (i % 90), '营业部', '仓库' || (i % 8), '除尘保养', "
                                      "CASE WHEN i % 20 = 0 THEN '故障' ELSE '良好' END from %1")
                               .arg(rows),
                           "equipment"))
        return false;
    // The verifications and periodic checks below read DevNo from MeasureDev, so instruments must
    // be written first.
    if (count(db, QStringLiteral("select count(*) from MeasureDev")) == 0
        && !runSql(db, QStringLiteral("insert into MeasureDev (DevName,DevSpec,UseDepart,DNo,MeasureArea,FDZ,Dj,ZJ) "
                                      "select '计量器具' || i, '规格' || (i % 30), '营业部', 'D' || i, '0-100', '0.1', '2级', '年检' from %1")
                               .arg(rows),
                           "instruments"))
        return false;
    // Both checks of a device share one date: day DevNo % 365 of the past year, at 10:00.
    const QString byDev = BenchGen::momentExpr(db, yearAgo, QStringLiteral("DevNo % 365"), QStringLiteral("36000"));
    if (count(db, QStringLiteral("select count(*) from MeasureCheck")) == 0
        && !runSql(db, QStringLiteral("insert into MeasureCheck (DevNo,CheckDepart,Certificate,Validtime,CheckTime,CheckBook,CheckMan) "
                                      "select DevNo, '计量所', 'C' || DevNo, '一年', %1, '检定书' || DevNo, '张三' from MeasureDev")
                               .arg(byDev),
                           "verifications"))
        return false;
    if (count(db, QStringLiteral("select count(*) from DevCheckInfo")) == 0
        && !runSql(db, QStringLiteral("insert into DevCheckInfo (DevNo,CheckDate,CheckCirce,Concluson,CheckMan) "
                                      "select DevNo, %1, '外观完好,示值正常', '合格', '李四' from MeasureDev")
                               .arg(byDev),
                           "periodic checks"))
        return false;
    // Here arg(when, rows) fills %1 and %2 before arg(drugs) fills %3. The inner join drops any
    // row whose computed id is missing from DrugInfo, so fewer than kRows reports can result.
    if (count(db, QStringLiteral("select count(*) from refuse")) == 0
        && !runSql(db, QStringLiteral("insert into refuse (DrugName,DrugSpec,Amount,Cash,ProductNo,Supplyer,Manufacturer,problem,CheckDate1,"
                                      "CheckMan1,Depart,CheckDate2,CheckMan2) "
                                      "select D.DrugName, D.DrugSpec, 1 + i % 50, (1 + i % 50) * 2.5, 'P' || i, '供货商' || (i % 200), "
                                      "D.Manufacturer, '外包装破损', %1, '张三', '质管部', %1, '李四' "
                                      "from %2 join DrugInfo D on D.Drug_ID = 1 + (i * 7919) % %3")
                               .arg(when, rows)
                               .arg(drugs),
                           "rejection reports"))
        return false;
    return true;
}

bool clearRegisters(const QSqlDatabase& db)
{
    // Deletes the checks before MeasureDev and passes each table name as the error label; the
    // first failure stops the loop.
    for (const char* table : {"ReportInfo", "QualityQry", "HerbCheck", "DeviceRecord", "DevCheckInfo", "MeasureCheck", "MeasureDev", "refuse"})
        if (!BenchGen::runSql(db, QStringLiteral("delete from ") + QLatin1String(table), table))
            return false;
    return true;
}

// Registers the area's fill and clear functions with BenchGen under the name "registers".
const BenchGen::Registrar registersArea({QStringLiteral("registers"), 63, fillRegisters, 1, clearRegisters});

} // namespace
