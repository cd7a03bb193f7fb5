// The quality records at realistic size: the drug file browser's seven kinds for every drug and
// for one drug name, the batch lists a keystroke re-runs, the quality file list, and the prints
// of 100 quality sheets and of 1,000 acceptance records.
#include "BenchGen.h"
#include "quality/DrugRecordData.h"
#include "quality/MedicalHickeyData.h"
#include "quality/MedicalHickeyRpt.h"
#include "quality/QualityRecRpt.h"

#include <QApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {

// Runs one statement on the program's main connection and returns the first column of its first
// row. A failed statement or an empty result gives an invalid QVariant, so the callers' toString()
// yields an empty string and toLongLong() yields zero.
QVariant scalar(const QString& sql)
{
    QSqlQuery q(DM().db());
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

// The first rows a list shows (40; on PostgreSQL with the first-rows limit the lists use).
double firstRowsMs(const QString& sql, const Sql::Binds& binds, int* rows)
{
    const Dialect d = DM().dialect();
    // Only PostgreSQL gets the dialect's limit of 200 appended. Other engines run the statement as
    // given and bound the work by reading just 40 rows below.
    const QString text = d.isPostgres() ? sql + d.limit(200) : sql;
    // Takes the median of 11 runs, and `rows` is left as the last run set it. Each run builds a
    // fresh forward-only query, so rows are fetched once and not kept for scrolling back.
    return BenchGen::medianMs(11, [&](int) {
        QSqlQuery q(DM().db());
        q.setForwardOnly(true);
        *rows = 0;
        // A statement that fails to run sets rows to -1, and figure() then prints the time as -1.
        if (!Sql::run(q, text, binds)) {
            *rows = -1;
            return;
        }
        // Touches the first column of each row so the value is really fetched, not only the cursor
        // moved. For example, a result of 12 rows stops at 12 and one of 5,000 stops at 40.
        while (*rows < 40 && q.next()) {
            q.value(0);
            ++*rows;
        }
        // Fewer than 40 rows with an error set means reading stopped on a failure and not at the
        // end of the result. The error is printed, but the time is still reported.
        if (*rows < 40 && q.lastError().isValid())
            std::fprintf(stderr, "read: %s\n", qPrintable(q.lastError().text()));
    });
}

void figure(const QString& what, double ms, int rows, double target)
{
    // A positive row count goes into the label. Zero rows leaves the count off, and -1 reports the
    // time as -1.
    BenchGen::printFigure(rows > 0 ? QStringLiteral("%1 (%2 rows)").arg(what).arg(rows) : what, rows < 0 ? -1 : ms, target);
}

void benchBrowser()
{
    // A drug with receipts, care records, sales and returns.
    const QString name =
        scalar(QStringLiteral("select D.DrugName from DrugInfo D where exists(select 1 from ReturnDrug R where R.Drug_ID=D.Drug_ID)"
                              " and exists(select 1 from StorageCheck C where C.Drug_ID=D.Drug_ID) order by D.Drug_ID")
               + DM().dialect().limit(1))
            .toString();
    // Each kind is timed twice, once for every drug and once for the chosen name, which gives 14
    // figures. If no drug has both a return and a storage check, the name is empty and the second
    // run repeats the all-drugs case.
    const std::pair<DrugRecordKind, const char*> kinds[] = {
        {DrugRecordKind::BaseInfo, "基本资料"}, {DrugRecordKind::DrugCheck, "审批记录"}, {DrugRecordKind::StockIn, "购进记录"},
        {DrugRecordKind::CheckIn, "验收记录"},  {DrugRecordKind::Maintain, "养护记录"},  {DrugRecordKind::Sale, "销售记录"},
        {DrugRecordKind::Return, "退货记录"}};
    int rows = 0;
    for (const auto& [kind, title] : kinds)
        for (const QString& drug : {QString(), name}) {
            const DrugRecordList l = DrugRecordQuery(kind, drug);
            const double ms = firstRowsMs(l.sql, l.binds, &rows);
            figure(QStringLiteral("browser %1, %2, first rows").arg(QString::fromUtf8(title), drug.isEmpty() ? QStringLiteral("all drugs") : drug),
                   ms, rows, 200);
        }
}

void benchLists()
{
    const Dialect d = DM().dialect();
    const QString code = scalar(QStringLiteral("select PY_Code from DrugInfo where Drug_ID = 1")).toString();
    int rows = 0;
    // The code of drug 1 is typed as keystrokes. A code "ABC" gives the four runs "", "A", "AB"
    // and "ABC".
    for (const QString& c : {QString(), code.left(1), code.left(2), code}) {
        const QualityList b = QualityBatchesQuery(d, c);
        const double ms = firstRowsMs(b.sql, b.binds, &rows);
        figure(QStringLiteral("quality batch list, code %1").arg(c.isEmpty() ? QStringLiteral("(empty)") : c), ms, rows, 20);
    }
    const QString device = scalar(QStringLiteral("select PY_Code from DrugInfo where DrugType='医疗器械' order by Drug_ID") + d.limit(1)).toString();
    for (const QString& c : {device.left(1), device.left(2)}) {
        const QualityList b = DeviceBatchesQuery(d, c);
        // Unlike the quality batch list, the device and file lists carry their order separately,
        // and it is appended here so their first rows come in the screen's order.
        const double ms = firstRowsMs(b.sql + QStringLiteral(" order by ") + b.order, b.binds, &rows);
        figure(QStringLiteral("device batch list, code %1").arg(c), ms, rows, 20);
    }
    const QualityList f = QualityRecordsQuery(d);
    const double ms = firstRowsMs(f.sql + QStringLiteral(" order by ") + f.order, f.binds, &rows);
    figure(QStringLiteral("quality file list, first rows"), ms, rows, 200);
}

// Renders a print of the first n rows of a list to PDF.
void benchPrint(const QString& what, const QString& sql, const Rpt::ReportDef& def)
{
    // Every run overwrites the same temporary file.
    const QString pdf = QDir::tempPath() + QStringLiteral("/bench_quality.pdf");
    int rows = 0;
    bool ok = true;
    // The timed part covers reading the rows as well as laying out and exporting the PDF.
    const double ms = BenchGen::medianMs(3, [&](int) {
        auto data = Rpt::DataSet::fromSql(DM().db(), sql);
        // Once a run fails, `ok` stays false, later runs skip the export, and the figure prints
        // -1.
        ok = ok && data && Rpt::Report(def, *data).exportPdf(pdf);
        // The row count shown comes from the last run.
        rows = data ? data->rowCount() : 0;
    });
    BenchGen::printFigure(QStringLiteral("%1 (%2 rows, PDF)").arg(what).arg(rows), ok ? ms : -1, 3000);
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets QApplication start without a display, which the PDF layout
    // needs.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {}, [&](const BenchGen::EngineRun& turn) {
        std::printf("== Quality records on %s: %lld receipt lines, %lld sale lines, %lld approvals, %lld quality files, %lld acceptance "
                    "records, %lld adverse reports, %lld accidents\n",
                    qPrintable(turn.name), scalar(QStringLiteral("select count(*) from StockInfo")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from SaleDetail")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from DrugCheck")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from QualityRecord")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from MedicalHickeyInfo")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from KickBackDrug")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from Accident")).toLongLong());
        benchBrowser();
        benchLists();
        const Dialect d = DM().dialect();
        const QualityList files = QualityRecordsQuery(d);
        // The limit follows the order by, so the first 100 files in the list's order are the ones
        // printed.
        benchPrint(QStringLiteral("print of 100 quality sheets"), files.sql + QStringLiteral(" order by ") + files.order + d.limit(100),
                   QualityFileSheetDef());
        const QualityList acc = AcceptanceRecordsQuery();
        benchPrint(QStringLiteral("print of 1,000 acceptance records"), acc.sql + QStringLiteral(" order by ") + acc.order + d.limit(1000),
                   AcceptanceReportDef(QString()));
        return true;
    });
}
