// The staff screen at 300 operators, 10,000 health checks and 20,000 trainings: showing the
// screen (four lists, three grids, two queries), each query, each write, and a print of
// 1,000 health checks.
#include "BenchGen.h"
#include "admin/OperManage.h"
#include "admin/OperManageData.h"
#include "admin/OperRpt.h"

#include "app/Sql.h"
#include "app/ui/QueryList.h"
#include "app/ui/QueryScreen.h"
#include "app/ui/RegisterPage.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Shows the screen and runs its queries the way a user would: each filter widget is set first,
// then the same action is timed over five runs.
void benchScreen()
{
    TfrmOperManage* f = frmOperManage();
    double ms = BenchGen::medianMs(5, [&](int) { f->formShow(); });
    BenchGen::printFigure(QStringLiteral("showing the screen"), ms, 300);

    // The start date a year back bounds the health-check query. The same query is then timed again
    // with one operator picked.
    f->DTPStart->setDate(QDate::currentDate().addDays(-365));
    ms = BenchGen::medianMs(5, [&](int) { f->HealthQuery->run(); });
    BenchGen::printFigure(QStringLiteral("health checks of a year, all (%1 rows)").arg(f->HealthQuery->list()->rowCountAll()), ms, 200);
    // Index 5 picks the sixth operator in the list, so the second figure covers only that
    // operator's rows. Each label's row count is read after its runs.
    f->CbbOperator1->setCurrentIndex(5);
    ms = BenchGen::medianMs(5, [&](int) { f->HealthQuery->run(); });
    BenchGen::printFigure(QStringLiteral("health checks of a year, one operator (%1 rows)").arg(f->HealthQuery->list()->rowCountAll()), ms, 200);
    f->dtpBegin->setDateTime(QDateTime::currentDateTime().addDays(-365));
    ms = BenchGen::medianMs(5, [&](int) { f->TrainQuery->run(); });
    BenchGen::printFigure(QStringLiteral("trainings of a year, all (%1 rows)").arg(f->TrainQuery->list()->rowCountAll()), ms, 200);
    delete f;
}

void benchWrites(const QSqlDatabase& db)
{
    // One set of bound values serves both the add and the change. Each run's index builds the
    // operator key, so the change and delete runs reach the keys the add runs made under the same
    // indices.
    const Sql::Binds values{{QStringLiteral(":OperName"), QStringLiteral("测试")},
                            {QStringLiteral(":IsActive"), QStringLiteral("是")},
                            {QStringLiteral(":OperLevel"), 0},
                            {QStringLiteral(":A1"), 1}};
    bool ok = true;
    // The check on ok short-circuits: once one write fails, no later write in this function is
    // attempted, and every figure after it prints -1.
    double ms = BenchGen::medianMs(5, [&](int i) { ok = ok && AddOperator(db, QStringLiteral("T%1").arg(i), values) == StaffResult::Ok; });
    BenchGen::printFigure(QStringLiteral("adding an operator"), ok ? ms : -1, 100);
    ms = BenchGen::medianMs(5, [&](int i) { ok = ok && ModifyOperator(db, QStringLiteral("T%1").arg(i), values) == StaffResult::Ok; });
    BenchGen::printFigure(QStringLiteral("changing an operator"), ok ? ms : -1, 100);
    ms = BenchGen::medianMs(5, [&](int i) { ok = ok && DeleteOperator(db, QStringLiteral("T%1").arg(i)) == StaffResult::Ok; });
    BenchGen::printFigure(QStringLiteral("deleting an operator"), ok ? ms : -1, 100);

    const RegisterTable health{QStringLiteral("HealthCheck"), QStringLiteral("AutoIndex")};
    const Sql::Binds check{{QStringLiteral(":Oper_ID"), QStringLiteral("S1001")},
                           {QStringLiteral(":RecordDate"), QDate::currentDate()},
                           {QStringLiteral(":Hospital"), QStringLiteral("测试医院")}};
    ms = BenchGen::medianMs(5, [&](int) { ok = ok && RegisterInsert(db, health, check) == RegisterResult::Ok; });
    BenchGen::printFigure(QStringLiteral("adding a health check"), ok ? ms : -1, 100);
    // The deletes take the key of every row with the test hospital, which includes the five added
    // above. Each run takes the next key, and a run beyond the rows found sets ok false.
    const auto keys = Sql::rows(db, QStringLiteral("select AutoIndex from HealthCheck where Hospital = '测试医院'"));
    int at = 0;
    ms = BenchGen::medianMs(5, [&](int) {
        ok = ok && keys && at < static_cast<int>(keys->size())
             && RegisterDelete(db, health, (*keys)[static_cast<size_t>(at++)].value(0)) == RegisterResult::Ok;
    });
    BenchGen::printFigure(QStringLiteral("deleting a health check"), ok ? ms : -1, 100);
}

void benchPrint(const QSqlDatabase& db)
{
    // Reads at most 1,000 rows in date order, with the row limit phrased in the database's own
    // dialect. If the read fails, no print figure is printed.
    const auto data = Rpt::DataSet::fromSql(db, HealthChecksSql() + QStringLiteral(" order by RecordDate") + Dialect::of(db).limit(1000));
    if (!data)
        return;
    QTemporaryDir dir;
    // All three runs write the same PDF path in a temporary folder, which is removed when dir goes
    // out of scope.
    const double ms = BenchGen::medianMs(3, [&](int) {
        Rpt::Report(HealthReportDef(QStringLiteral("Velmark"), false), *data).exportPdf(dir.filePath(QStringLiteral("h.pdf")));
    });
    BenchGen::printFigure(QStringLiteral("print of %1 health checks to PDF").arg(data->rowCount()), ms, 3000);
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication exists, so the screens need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {}, [&](const BenchGen::EngineRun& turn) {
        const QSqlDatabase db = DM().db();
        // A count that fails prints 0 rather than stopping the run.
        std::printf("== Staff on %s: %d operators, %d health checks, %d trainings\n", qPrintable(turn.name),
                    Sql::scalar(db, QStringLiteral("select count(*) from OperInfo")).value_or(0).toInt(),
                    Sql::scalar(db, QStringLiteral("select count(*) from HealthCheck")).value_or(0).toInt(),
                    Sql::scalar(db, QStringLiteral("select count(*) from TrainInfo")).value_or(0).toInt());
        // Runs the screen, then the writes, then the print, once per engine. The lambda returns
        // true whatever the figures, so a failed step shows as -1 and the next engine still runs.
        benchScreen();
        benchWrites(db);
        benchPrint(db);
        return true;
    });
}
