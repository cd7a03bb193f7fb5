// Storage care at 200,000 storage rows with a year of care records: the to-do lists, the
// batch list a keystroke re-runs, the care records, a year of history, and a care record
// that freezes or releases its row.
#include "BenchGen.h"
#include "stock/StorageCareData.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <cstdio>

namespace {

// The operator the batch list is built for and that every timed care record is written under.
const QString Oper = QStringLiteral("01");

// Gives the first column of the first row, or an invalid QVariant when the statement fails or
// returns no row, which callers then read as 0 or as an empty string.
QVariant scalar(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

// Runs a list's statement with its order: the first rows the screen shows (with the
// first-rows limit the list uses on PostgreSQL), or every row (all).
double listMs(const QSqlDatabase& db, const CareList& l, const QString& order, bool all, int* rows)
{
    // The order is appended before the PostgreSQL limit so that the limit clause comes after
    // "order by", as the statement needs.
    QString sql = l.sql;
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
    // Only PostgreSQL gets the limit of 200; on other engines the statement is left open and
    // reading simply stops at 40 rows below.
    if (!all && Dialect::of(db).isPostgres())
        sql += Dialect::of(db).limit(200);
    // A full read is run 5 times and a first-rows read 11 times, since the full read takes far
    // longer.
    return BenchGen::medianMs(all ? 5 : 11, [&](int) {
        QSqlQuery q(db);
        // Forward-only, so the rows are read as a stream rather than kept for scrolling back.
        q.setForwardOnly(true);
        *rows = 0;
        if (!Sql::run(q, sql, l.binds)) {
            *rows = -1;
            return;
        }
        // The count is tested before next(), so a first-rows read never fetches a 41st row.
        while ((all || *rows < 40) && q.next()) {
            // Reading a value makes each row actually be fetched, not merely stepped over.
            q.value(0);
            ++*rows;
        }
    });
}

void benchLists(const QSqlDatabase& db)
{
    const Dialect d = Dialect::of(db);
    const QDate today = QDate::currentDate();
    int rows = 0;
    const std::pair<CareToDo, const char*> toDos[] = {{CareToDo::All, "never cared for"},
                                                     {CareToDo::Special, "special drugs never cared for"},
                                                     {CareToDo::NearExpiry, "near expiry (90 days) never cared for"},
                                                     {CareToDo::Quarter, "not cared for this quarter"}};
    for (const auto& [toDo, what] : toDos) {
        // The 90 is the near-expiry window the label names; the to-do lists are read without an
        // extra order.
        const double ms = listMs(db, CareToDoQuery(toDo, today, 90), QString(), false, &rows);
        BenchGen::printFigure(QStringLiteral("to-do: %1, first rows").arg(QString::fromUtf8(what)), rows < 0 ? -1 : ms, 200);
    }
    // The first two letters of the first non-herbal drug's code; they are empty if no such drug
    // exists, and then all three keystrokes below are empty.
    const QString code =
        scalar(db, QStringLiteral("select PY_Code from DrugInfo where IsHerbal=0 order by Drug_ID") + d.limit(1)).toString().left(2);
    // One keystroke after another: nothing typed, the first letter, then both letters.
    for (const QString& c : {QString(), code.left(1), code}) {
        const double ms = listMs(db, CareBatchListQuery(d, Oper, c, CareKind::All), QString(), false, &rows);
        BenchGen::printFigure(QStringLiteral("batch list, code %1").arg(c.isEmpty() ? QStringLiteral("(empty)") : c), rows < 0 ? -1 : ms, 20);
    }
    double ms = listMs(db, CareRecordsQuery(), QStringLiteral("S.AutoIndex"), false, &rows);
    BenchGen::printFigure(QStringLiteral("care records, first rows"), rows < 0 ? -1 : ms, 200);
    CareHistoryFilter f;
    f.from = today.addDays(-365);
    f.to = today;
    // One year back from today, the same filter used for the full read that follows.
    ms = listMs(db, CareHistoryQuery(d, f), QStringLiteral("SC.CheckDate"), false, &rows);
    BenchGen::printFigure(QStringLiteral("history of a year, first rows"), rows < 0 ? -1 : ms, 200);
    // What a print of the whole year reads.
    ms = listMs(db, CareHistoryQuery(d, f), QStringLiteral("SC.CheckDate"), true, &rows);
    // The label shows the row count of the last full read, or -1 when the statement failed.
    BenchGen::printFigure(QStringLiteral("history of a year, every row (%1 rows)").arg(rows), rows < 0 ? -1 : ms, 1000);
    // The quality is added to the same filter, so the from and to dates of the year still hold.
    f.quality = QStringLiteral("不合格");
    ms = listMs(db, CareHistoryQuery(d, f), QStringLiteral("SC.CheckDate"), true, &rows);
    BenchGen::printFigure(QStringLiteral("unqualified findings of a year (%1 rows)").arg(rows), rows < 0 ? -1 : ms, 200);
}

void benchRecord(const QSqlDatabase& db)
{
    // The first active storage row, with its stock and drug, is the row every run records care
    // for.
    const auto row = Sql::firstRow(db, QStringLiteral("select S.AutoIndex,S.Stock_Index,ST.Drug_ID from StorageInfo S"
                                                      " join StockInfo ST on S.Stock_Index=ST.Stock_Index where S.IsActive=1"
                                                      " order by S.AutoIndex")
                                           + Dialect::of(db).limit(1));
    if (!row || row->isEmpty()) {
        std::fprintf(stderr, "no row to care for\n");
        return;
    }
    // Once a run fails, the short-circuit below stops later runs from calling RecordCare, and the
    // figure is printed as -1.
    bool ok = true;
    const double ms = BenchGen::medianMs(11, [&](int i) {
        CareInput in;
        in.storageIndex = row->value(0).toInt();
        in.stockIndex = row->value(1).toString();
        in.drugId = row->value(2).toInt();
        in.amount = 1;
        in.operId = Oper;
        in.package = QStringLiteral("合格");
        // Runs 0 to 10 alternate, so run 10 ends frozen; this is why the row is set active again
        // afterwards.
        in.freeze = i % 2 == 0; // frozen, then released again
        ok = ok && RecordCare(db, in) == CareOutcome::Done;
    });
    BenchGen::printFigure(QStringLiteral("care record with a freeze or release"), ok ? ms : -1, 100);
    // The row is left selling, as it was.
    Sql::exec(db, QStringLiteral("update StorageInfo set IsActive=1 where AutoIndex=:a"), {{QStringLiteral(":a"), row->value(0)}});
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSizes sizes;
    // Only the generator's connection is used; the result of forEachEngine becomes the exit code.
    return BenchGen::forEachEngine(sizes, {BenchGen::Via::Generator}, [&](const BenchGen::EngineRun& turn) {
        QSqlDatabase db = turn.db();
        std::printf("== Storage care on %s: %d storage rows, %d care records\n", qPrintable(turn.name),
                    scalar(db, QStringLiteral("select count(*) from StorageInfo")).toInt(),
                    scalar(db, QStringLiteral("select count(*) from StorageCheck")).toInt());
        benchLists(db);
        benchRecord(db);
        // The engine counts as done whatever the figures show; failures show only as -1 figures.
        return true;
    });
}
