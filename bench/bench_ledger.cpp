// The movement ledger and the warehouse change table (a day, a month, a year, beside the engine's
// own time for the same statements), the purchase plan's "全部加入" of 100 drugs and its "取消",
// and a contract of 100 lines saved and printed: each through the program's own functions.
#include "BenchGen.h"
#include "EngineTime.h"
#include "Schema.h"
#include "stock/PackData.h"
#include "stock/PactData.h"
#include "stock/StockPlan.h"

#include "app/Report.h"
#include "ui/QueryList.h"
#include "ui/StreamModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Times two reads of the movement ledger, each a median of five runs against a 200 ms target: one
// drug over a year read to its last line, and every drug over a month read only as far as its
// first page.
void benchLedger(const QDate& today)
{
    const QSqlDatabase db = DM().db();
    // The drug with the most sale lines. If SaleDetail is empty, this is a null QVariant, the same
    // value the month read passes to mean every drug.
    const QVariant drug = Sql::scalar(db, QStringLiteral("select Drug_ID from SaleDetail group by Drug_ID order by count(*) desc") +
                                              DM().dialect().limit(1))
                              .value_or(QVariant());
    // Each run builds a fresh StreamModel from the same statement, so no run reuses rows fetched
    // before it. The row count is written through rows, and -1 means the statement failed; the
    // value left is the one from the last run.
    auto read = [&](const LedgerFilter& f, bool toEnd, int* rows) {
        const LedgerQuery q = LedgerStatement(f, DM().dialect());
        return BenchGen::medianMs(5, [&](int) {
            StreamModel m;
            // Only PostgreSQL gets a page size of 200; the other engines keep the model's own
            // default.
            if (DM().dialect().isPostgres())
                m.setPageSize(200);
            if (!m.setStatement(db, q.sql + QStringLiteral(" order by ") + q.order, q.binds)) {
                std::fprintf(stderr, "ledger: %s\n", qPrintable(m.lastError()));
                *rows = -1;
                return;
            }
            // With toEnd the model fetches page after page until nothing remains; without it, only
            // the rows of setStatement's first read are counted.
            while (toEnd && m.canFetchMore(QModelIndex()))
                m.fetchMore(QModelIndex());
            *rows = m.rowCount();
        });
    };
    int rows = 0;
    double ms = read({today.addYears(-1), today, drug, QString()}, true, &rows);
    // A failed read prints -1 in place of its time, so a quick failure does not pass as a result.
    BenchGen::printFigure(QStringLiteral("ledger of one drug, a year, all %1 lines").arg(rows), rows < 0 ? -1 : ms, 200);
    ms = read({today.addMonths(-1), today, QVariant(), QString()}, false, &rows);
    BenchGen::printFigure(QStringLiteral("ledger of every drug, a month, first rows (%1)").arg(rows), rows < 0 ? -1 : ms, 200);
}

// Times the warehouse change table for the busiest cabinet over four windows, each with its own
// target in ms, and then the whole grouped read used by the print.
void benchChangeTable(const QDate& today)
{
    const QSqlDatabase db = DM().db();
    // The cabinet with the most sale lines. Rows with no cabinet are skipped, so a null Cabinet is
    // never picked.
    const QString place = Sql::scalar(db, QStringLiteral("select Cabinet from SaleDetail where Cabinet is not null group by Cabinet"
                                                         " order by count(*) desc") + DM().dialect().limit(1))
                              .value_or(QVariant())
                              .toString();
    // The last day of the generated sales (a busy one), the last month, the last year, and a month
    // long past.
    const QDate lastDay = DbValue::toDateTime(Sql::scalar(db, QStringLiteral("select max(SaleTime) from SaleDetail where TicketNo<'8'"))
                                                  .value_or(QVariant()))
                              .date();
    // Each tuple holds label, from, to and target ms. The year gets 500 ms; the other windows get
    // 100 ms.
    for (const auto& [label, from, to, target] : {std::tuple{QStringLiteral("one day"), lastDay, lastDay, 100.0},
                                                  std::tuple{QStringLiteral("a month"), today.addMonths(-1), today, 100.0},
                                                  std::tuple{QStringLiteral("a year"), today.addYears(-1), today, 500.0},
                                                  // Every movement since then changes its figures.
                                                  std::tuple{QStringLiteral("a month nine years back"), today.addYears(-9).addMonths(-1),
                                                             today.addYears(-9), 100.0}}) {
        // What the screen waits for: its statement chosen, the table built where the place
        // holds few drugs (a write: the engine replays it), and its list's first rows.
        const bool walks = ChangeTableStatement(db, place, from, to).walks;
        // The statement is chosen again inside every run, so the time includes that choice as well
        // as any table build.
        const auto screen = [&] {
            const ChangeTableQuery q = ChangeTableStatement(db, place, from, to);
            StreamModel list;
            list.setPageSize(ChangeTablePageRows);
            // When the statement does not walk, the table is built first and the list then reads
            // ChangeTableSql without binds. When it walks, the list reads the chosen statement
            // with its own binds.
            if (!q.walks) {
                QString err;
                if (!BuildWarehouseChangeTable(db, place, from, to, &err)) {
                    std::fprintf(stderr, "change table: %s\n", qPrintable(err));
                    return false;
                }
            }
            if (!list.setStatement(db, (q.walks ? q.sql : ChangeTableSql()) + QStringLiteral(" order by ") + ChangeTableOrder(),
                                   q.walks ? q.binds : Sql::Binds{})) {
                std::fprintf(stderr, "change table: %s\n", qPrintable(list.lastError()));
                return false;
            }
            readScreenful(list);
            return true;
        };
        const QString what = QStringLiteral("warehouse change table, %1").arg(label);
        // walks is worked out once outside the timed runs and decides which of the two timing
        // helpers measures the screen.
        if (walks)
            stepBeside(db, what, 5, target, screen, ChangeTablePageRows);
        else
            stepReplayed(db, what, 5, target, screen);
        // The print and a sort by a title read every row by the grouped statement.
        size_t drugs = 0;
        // Three runs against 3000 ms. drugs keeps the row count of the last run, and it is 0 if
        // the statement fails; in that case the lambda returns false.
        stepBeside(db, QStringLiteral("warehouse change table, %1, every row (print)").arg(label), 3, 3000, [&] {
            const ChangeTableQuery q = ChangeTableStatement(db, place, from, to);
            const auto rows = Sql::rows(db, q.wholeSql + QStringLiteral(" order by ") + ChangeTableOrder(), q.wholeBinds);
            drugs = rows ? rows->size() : 0;
            return rows.has_value();
        });
        std::printf("    (%zu drugs at %s; first rows %s)\n", drugs, qPrintable(place), walks ? "walked" : "from the table built");
    }
}

// "全部加入" over a totals list of the 100 drugs with the most stock rows, then a second run
// stopped by "取消" after ten drugs: the click is seen at the next turn of the event loop, so
// it waits at most one drug's step.
void benchPlan()
{
    // The highest AutoIndex before the bench begins, so that only the plan rows added here are
    // deleted at the end.
    const QSqlDatabase db = DM().db();
    const QVariant last = Sql::scalar(db, QStringLiteral("select max(AutoIndex) from StockPlan")).value_or(QVariant());
    QueryList totals;
    // Per-drug stock totals. The ordering by count of stock rows and the limit of 100 are passed
    // apart from the statement.
    totals.setQuery(QStringLiteral("select ST.Drug_ID,sum(S.StockAmount) as sum from StorageInfo S join StockInfo ST"
                                   " on S.Stock_Index=ST.Stock_Index group by ST.Drug_ID"),
                    {}, QStringLiteral("count(*) desc") + DM().dialect().limit(100));
    StockPlanPanel panel(&totals);
    panel.showPlan();
    QElapsedTimer t;
    std::vector<double> steps;
    const int drugs = totals.rowCountAll();
    t.start();
    // The click starts the batch. Each loop turn records, in ms, the time since the previous turn,
    // so steps holds one entry per turn of the event loop.
    panel.SPBtnBatch->click();
    qint64 prev = t.nsecsElapsed();
    while (panel.batchRunning()) {
        QCoreApplication::processEvents();
        const qint64 now = t.nsecsElapsed();
        steps.push_back(static_cast<double>(now - prev) / 1e6);
        prev = now;
    }
    const double all = static_cast<double>(t.nsecsElapsed()) / 1e6;
    std::sort(steps.begin(), steps.end());
    // The whole run is printed only when exactly 100 drugs were listed; otherwise it shows -1.
    BenchGen::printFigure(QStringLiteral("plan: 全部加入 of %1 drugs, whole run").arg(drugs), drugs == 100 ? all : -1, 1000);
    // After sorting, the middle element is the median step; with no steps the figure is -1.
    BenchGen::printFigure(QStringLiteral("plan: one drug added (median step)"), steps.empty() ? -1 : steps[steps.size() / 2], 10);

    // A second batch is started and allowed at most ten turns of the event loop before the cancel
    // is clicked.
    panel.SPBtnBatch->click();
    for (int i = 0; i < 10 && panel.batchRunning(); ++i)
        QCoreApplication::processEvents();
    t.start();
    panel.SPBtnCancel->click();
    while (panel.batchRunning())
        QCoreApplication::processEvents();
    const double cancel = static_cast<double>(t.nsecsElapsed()) / 1e6;
    // The figure is the larger of the cancel wait and the longest step of the first run, because a
    // cancel can wait up to one whole step.
    BenchGen::printFigure(QStringLiteral("plan: 取消 answered (longest step %1 ms)").arg(steps.empty() ? 0.0 : steps.back(), 0, 'f', 1),
                          steps.empty() ? -1 : std::max(cancel, steps.back()), 100);
    // The data function alone, without the panel's refresh of the plan and its totals.
    const double add = BenchGen::medianMs(21, [&](int i) {
        // Twenty-one runs, and run i adds the drug in row i of the totals list, so rows 0 to 20
        // are used.
        AddDrugToStockPlan(db, totals.valueAt(i, QStringLiteral("Drug_ID")).toInt(), 3, totals.valueAt(i, QStringLiteral("sum")));
    });
    BenchGen::printFigure(QStringLiteral("plan: AddDrugToStockPlan alone (median)"), add, 10);
    // When the plan was empty before the bench, last is null and 0 is bound, which deletes every
    // row with an AutoIndex above 0.
    Sql::exec(db, QStringLiteral("delete from StockPlan where AutoIndex>:a"), {{QStringLiteral(":a"), last.isNull() ? 0 : last}});
}

// Saves a 100-line contract five times and prints the first saved contract to PDF three times,
// then deletes every contract it saved.
void benchContract(const QDate& today)
{
    const QSqlDatabase db = DM().db();
    PactInput in;
    in.date = today.toString(QStringLiteral("yyyy-MM-dd"));
    in.supplier = Sql::scalar(db, QStringLiteral("select Name from SupplyerInfo order by Supplyer_ID") + DM().dialect().limit(1))
                      .value_or(QVariant())
                      .toString();
    in.fromMan = QStringLiteral("经手人");
    in.checkMan = QStringLiteral("审核人");
    // The first 100 drugs by Drug_ID. If this query fails, the contract has no lines at all.
    const auto drugs = Sql::rows(db, QStringLiteral("select Drug_ID,DrugName from DrugInfo order by Drug_ID") + DM().dialect().limit(100));
    if (drugs)
        for (const QSqlRecord& r : *drugs)
            in.lines.push_back({r.value(0), r.value(1).toString(), 10, 2.5});
    QStringList numbers;
    bool ok = true;
    // Run i moves the opening time i seconds past 01:00, so each save gets its own time. Each
    // pactNo is collected for the print and for the clean-up.
    double ms = BenchGen::medianMs(5, [&](int i) {
        in.opened = QDateTime(today, QTime(1, 0)).addSecs(i);
        const PactSaved s = SavePact(db, in);
        // ok stays false after the first failed check, so one bad save turns the printed figure
        // into -1.
        ok = ok && s.check == PactCheck::Ok;
        if (s.check != PactCheck::Ok)
            std::fprintf(stderr, "contract: %s %s\n", qPrintable(PactCheckText(s.check)), qPrintable(s.error));
        numbers << s.pactNo;
    });
    BenchGen::printFigure(QStringLiteral("contract of %1 lines saved").arg(in.lines.size()), ok ? ms : -1, 100);

    // The temporary folder and the PDF written into it are removed when dir goes out of scope.
    QTemporaryDir dir;
    ms = BenchGen::medianMs(3, [&](int) {
        QString err;
        // value(0) gives an empty number if no contract was saved.
        const auto p = PactReport(db, numbers.value(0), &err);
        ok = ok && p && Rpt::Report(p->def, p->rows).exportPdf(dir.filePath(QStringLiteral("p.pdf")));
    });
    BenchGen::printFigure(QStringLiteral("contract of %1 lines printed to PDF").arg(in.lines.size()), ok ? ms : -1, 3000);
    // For each contract, its PactDrug lines are deleted before its Pact row.
    for (const QString& n : numbers)
        for (const char* table : {"PactDrug", "Pact"})
            Sql::exec(db, QStringLiteral("delete from %1 where PactNo=:n").arg(QLatin1String(table)), {{QStringLiteral(":n"), n}});
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the panel and the print lay out widgets and text
    BenchSizes sizes;
    // The lambda runs once for each engine, and returning true lets the loop go on to the next
    // one.
    return BenchGen::forEachEngine(sizes, {}, [&](const BenchGen::EngineRun& turn) {
        const QSqlDatabase db = DM().db();
        std::printf("== Ledger, change table, plan, contract on %s: %lld receipt lines, %lld sale lines\n", qPrintable(turn.name),
                    BenchGen::count(db, QStringLiteral("select count(*) from StockInfo")),
                    BenchGen::count(db, QStringLiteral("select count(*) from SaleDetail")));
        // today is taken once, so every bench on this engine uses the same date.
        const QDate today = QDate::currentDate();
        benchLedger(today);
        benchChangeTable(today);
        benchPlan();
        benchContract(today);
        return true;
    });
}
