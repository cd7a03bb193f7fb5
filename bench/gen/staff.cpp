// Staff records of the benchmark database: 300 operators, 10,000 health checks and 20,000
// trainings spread over the last two years.
#include "BenchGen.h"

#include <QDate>

namespace {

// Each of the three inserts runs only when its rows are absent, so a rerun adds just what is
// missing; the first failed insert stops the fill with false.
bool fillStaff(const QSqlDatabase& db, const BenchSizes&, QRandomGenerator&)
{
    const Dialect d = Dialect::of(db);
    // Operator key expression: for i = 0..299 it gives S1000..S1299, and for larger i it cycles,
    // so row 301 of a later insert belongs to S1001.
    const QString id = d.concat({QStringLiteral("'S'"), QStringLiteral("(1000 + i % 300)")});
    // Counts only keys starting with S, so operators with other keys (such as 01..05 from the
    // stock area) do not block this insert.
    if (BenchGen::count(db, QStringLiteral("select count(*) from OperInfo where Oper_ID like 'S%'")) == 0
        && !BenchGen::runSql(db, QStringLiteral("insert into OperInfo (Oper_ID,OperName,OperPwd,Gender,Birthday,WorkYear,Education,Technic,IsActive,OperLevel,A1,Depart) "
                                                "select %1, %2, '', CASE WHEN i % 2 = 0 THEN '男' ELSE '女' END, '1980-01', i % 30, '大专', '药师', "
                                                "CASE WHEN i % 10 = 0 THEN '否' ELSE '是' END, 0, 1, '销售部' from %3")
                                        .arg(id, d.concat({QStringLiteral("'员工'"), QStringLiteral("i")}), BenchGen::series(db, 0, 299)),
                             "operators"))
        return false;
    // Offsets i % 731 take 731 values, so row 731 repeats the moment of row 0.
    const QDate first = QDate::currentDate().addDays(-730);
    // 10,000 rows over 300 operators: 10000 = 300 × 33 + 100, so S1000..S1099 get 34 checks and
    // the rest 33.
    if (BenchGen::count(db, QStringLiteral("select count(*) from HealthCheck")) == 0
        && !BenchGen::runSql(db, QStringLiteral("insert into HealthCheck (Oper_ID,RecordDate,Hospital,Address,Tel,Content,Desision) "
                                                "select %1, %2, '人民医院', '人民路1号', '1234567', '常规体检', '健康' from %3")
                                        .arg(id, BenchGen::momentExpr(db, first, QStringLiteral("i % 731"), QStringLiteral("32400")),
                                             BenchGen::series(db, 0, 9999)),
                             "health checks"))
        return false;
    // 20000 = 300 × 66 + 200, so S1000..S1199 get 67 trainings and the rest 66.
    if (BenchGen::count(db, QStringLiteral("select count(*) from TrainInfo")) == 0
        && !BenchGen::runSql(db, QStringLiteral("insert into TrainInfo (Oper_ID,TrainTime,Part,Content,Mode,Period,Result) "
                                                "select %1, %2, '药监局', '药品管理法', '面授', '8', '合格' from %3")
                                        .arg(id, BenchGen::momentExpr(db, first, QStringLiteral("i % 731"), QStringLiteral("50400")),
                                             BenchGen::series(db, 0, 19999)),
                             "trainings"))
        return false;
    return true;
}

// Rows that name the operators go before the operators; && stops at the first failed delete, and
// only S-keyed operators are removed.
bool clearStaff(const QSqlDatabase& db)
{
    return BenchGen::runSql(db, QStringLiteral("delete from HealthCheck"), "health checks")
           && BenchGen::runSql(db, QStringLiteral("delete from TrainInfo"), "trainings")
           && BenchGen::runSql(db, QStringLiteral("delete from OperInfo where Oper_ID like 'S%'"), "operators");
}

// A namespace-scope object, so the area is registered during static initialisation of this file.
const BenchGen::Registrar staffArea({QStringLiteral("staff"), 70, fillStaff, 1, clearStaff});

} // namespace
