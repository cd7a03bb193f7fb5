// Prescriptions on the benchmark database with a year (2025) of 50,000 records and 150,000
// lines, a tenth of them without content and amount as an older program left them: the
// registration of 10 lines, a month of records, one record's lines, the first rows of every
// record's lines, the sales record of the year, and the block register of 1,000 records.
#include "BenchGen.h"
#include "app/ui/QueryList.h"
#include "app/ui/QueryScreen.h"
#include "sales/RecipeData.h"
#include "sales/RecipeMNG.h"
#include "sales/RecipeSaleSta.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QSqlQuery>

#include <cstdio>

namespace {

// Returns the first column of the first row, or an invalid QVariant when the statement fails or
// finds nothing. Callers then see zero from toInt().
QVariant scalar(const QString& sql)
{
    QSqlQuery q(DM().db());
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

bool addRecipes(int drugs)
{
    const QSqlDatabase db = DM().db();
    // If 50,000 or more 2025 tickets already exist, nothing is added, so later runs reuse the
    // year.
    if (scalar(QStringLiteral("select count(*) from RecipeLog where TicketNo like '2025%'")).toInt() >= 50000)
        return true;
    std::printf("adding a year of prescriptions...\n");
    std::fflush(stdout);
    const QDate first(2025, 1, 1);
    const QString moment = BenchGen::momentExpr(db, first, QStringLiteral("0"), QStringLiteral("i*630"));
    const QString lineMoment = BenchGen::momentExpr(db, first, QStringLiteral("0"), QStringLiteral("(i/3)*630"));
    // Plain concatenation: the statements hold "%" of their own.
    const QString records = QStringLiteral("insert into RecipeLog (TicketNo,RecDate,CustomerName,YearOld,Gender,Address,RecipeSource,"
                                           "Doctor,ShenHeRen,FaYaoRen,Memo,Total) select ")
                            + BenchGen::clockKeyExpr(db, moment) + QLatin1Char(',') + moment
                            + QStringLiteral(",'患者','40','男','河西路1号','人民医院','赵医生','张三','李四',case when i%10=0 then null "
                                             "else '阿莫西林 2盒|' end,case when i%10=0 then null else 10.5 end from ")
                            + BenchGen::series(db, 0, 49999);
    const QString lines = QStringLiteral("insert into RecipeLogDetail (TicketNo,Drug_ID,Amount,ProductNo,ValidTime,SalePrice) select ")
                          + BenchGen::clockKeyExpr(db, lineMoment) + QStringLiteral(",(i*37)%") + QString::number(drugs)
                          + QStringLiteral("+1,1+(i%3),'B1','202712',3.5 from ") + BenchGen::series(db, 0, 149999);
    // The lines are inserted only if the records went in.
    return BenchGen::runSql(db, records, "recipe records") && BenchGen::runSql(db, lines, "recipe lines");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {}, [&](const BenchGen::EngineRun& turn) {
        const int drugs = scalar(QStringLiteral("select max(Drug_ID) from DrugInfo")).toInt();
        if (!addRecipes(drugs))
            return false;
        std::printf("== Prescriptions on %s (%lld records, %lld lines)\n", qPrintable(turn.name),
                    scalar(QStringLiteral("select count(*) from RecipeLog")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from RecipeLogDetail")).toLongLong());

        // Registration of 10 lines, each run on a ticket of its own far in the future.
        const QString fill = QStringLiteral("insert into RecipeTemp (Stock_Index,SaleAmount,SalePrice) select Stock_Index,2,5.5 from "
                                            "StockInfo order by Stock_Index")
                             + DM().dialect().limit(10);
        const double reg = BenchGen::medianMs(11, [&](int i) {
            QSqlQuery(DM().db()).exec(fill);
            RecipeHeader h;
            h.RecDate = QDateTime(QDate(2099, 1, 1), QTime(8, 0));
            h.CustomerName = QStringLiteral("患者");
            // Each run gets its own moment, 2099-01-01 08:00 plus i seconds, so the 11 tickets
            // differ. A failed registration is printed, but its time still counts.
            if (RegisterPrescription(DM().db(), h, h.RecDate.addSecs(i)).status != RegisterResult::Registered)
                std::fprintf(stderr, "registration failed\n");
        });
        BenchGen::printFigure(QStringLiteral("registering 10 lines"), reg, 100);
        // The 2099 tickets are removed, lines before records.
        QSqlQuery(DM().db()).exec(QStringLiteral("delete from RecipeLogDetail where TicketNo like '2099%'"));
        QSqlQuery(DM().db()).exec(QStringLiteral("delete from RecipeLog where TicketNo like '2099%'"));

        auto* mng = new Tfrm_RecipeMNG;
        mng->formShow();
        mng->DateTimePicker1->setDate(QDate(2025, 6, 1));
        mng->DateTimePicker2->setDate(QDate(2025, 6, 30));
        // Reading the grid to the end puts every row of June into the time, not only the first
        // screenful.
        const double month = BenchGen::medianMs(7, [&](int) {
            mng->QueryRecipeLog();
            mng->wwDBGrid2->rowCountAll();
        });
        BenchGen::printFigure(QStringLiteral("a month of records (%1 rows)").arg(mng->wwDBGrid2->rowCountAll()), month, 200);
        // The ticket comes from row 100 of June's records.
        const QString ticket = mng->wwDBGrid2->valueAt(100, QStringLiteral("TicketNo")).toString();
        const double one = BenchGen::medianMs(21, [&](int) {
            mng->QueryRecipeDetail(ticket);
            mng->wwDBGrid1->rowCountAll();
        });
        BenchGen::printFigure(QStringLiteral("one record's lines (%1 rows)").arg(mng->wwDBGrid1->rowCountAll()), one, 20);
        // Without a ticket, the lines of every record are queried. Nothing reads them to the end,
        // so this times the first rows.
        const double all = BenchGen::medianMs(7, [&](int) { mng->QueryRecipeDetail(); });
        BenchGen::printFigure(QStringLiteral("every record's lines, first rows"), all, 200);

        mng->DateTimePicker1->setDate(QDate(2025, 1, 1));
        mng->DateTimePicker2->setDate(QDate(2025, 12, 31));
        const QString pdf = QDir::tempPath() + QStringLiteral("/bench_recipe.pdf");
        // The limit follows the order by, so the first 1,000 tickets of 2025 in ticket order are
        // printed.
        const QString thousand = RecipeLogSql() + QStringLiteral(" and TicketNo like '2025%' order by TicketNo") + DM().dialect().limit(1000);
        const double print = BenchGen::medianMs(3, [&](int) {
            auto rows = Rpt::DataSet::fromSql(DM().db(), thousand);
            if (!rows || !Rpt::Report(Tfrm_RecipeMNG::registerReportDef(), std::move(*rows)).exportPdf(pdf))
                std::fprintf(stderr, "print failed\n");
        });
        BenchGen::printFigure(QStringLiteral("register print of 1,000 records (PDF)"), print, 3000);
        // Deleting the form releases its grids and the statements they hold before the next screen
        // opens.
        delete mng;

        auto* sta = new Tfrm_RecipeSaleSta;
        sta->formShow();
        sta->DateTimePicker1->setDate(QDate(2025, 1, 1));
        sta->DateTimePicker2->setDate(QDate(2025, 12, 31));
        // The list shows its first rows; the rest streams as it scrolls.
        const double year = BenchGen::medianMs(5, [&](int) { sta->QueryRecipeSales(); });
        BenchGen::printFigure(QStringLiteral("sales record of a year, content computed for 5,000, first rows"), year, 500);
        const double yearAll = BenchGen::medianMs(5, [&](int) {
            sta->QueryRecipeSales();
            sta->wwDBGrid1->rowCountAll();
        });
        BenchGen::printFigure(QStringLiteral("the same read to the end (%1 rows)").arg(sta->wwDBGrid1->rowCountAll()), yearAll, 500);
        delete sta;
        return true;
    });
}
