// The quality registers at 10,000 rows each: the first rows of every list as its screen loads it,
// a keystroke in the enquiry's drug picker and in the rejection report's search over the whole
// dictionary, the complaint card, and the prints of 1,000 listed rows of each register.
#include "BenchGen.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/QueryList.h"
#include "app/ui/SearchEdit.h"
#include "quality/DeviceRecordData.h"
#include "quality/DeviceRpt.h"
#include "quality/HerbCheck.h"
#include "quality/HerbCheckData.h"
#include "quality/MeasureDevData.h"
#include "quality/QualityQry.h"
#include "quality/QualityQryData.h"
#include "quality/Refuse.h"
#include "quality/RefuseData.h"
#include "quality/ReportInfo.h"
#include "quality/ReportInfoData.h"

#include <QApplication>
#include <QDir>
#include <QSqlQuery>

#include <cstdio>

namespace {

// Runs the statement on the current engine and returns the first column of its first row, or an
// empty QVariant when the statement fails or returns no row; the counts in main then print 0.
QVariant scalar(const QString& sql)
{
    QSqlQuery q(DM().db());
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

// One register list as its screen builds it: the statement, its binds and its sort order, plus the
// report definition its print uses.
struct ListCase {
    const char* title;
    QString sql;
    Sql::Binds binds;
    QString order;
    std::function<Rpt::ReportDef()> print; // null: the list has no print
};

// Builds the eight register lists. Only the enquiries and the rejection reports bring binds. Five
// have a print; for the other three, the nullptr makes an empty std::function, which main tests
// before printing.
std::vector<ListCase> lists()
{
    const ComplaintList complaints = ComplaintListQuery();
    const QualityList enquiries = QualityEnquiriesQuery();
    const HerbReviewList herbs = HerbReviewListQuery();
    const DeviceList devices = DeviceListQuery();
    const MeasureList instruments = InstrumentListQuery();
    const MeasureList verifications = VerificationListQuery();
    const MeasureList checks = PeriodicCheckListQuery();
    const QualityList rejections = RejectionReportsQuery();
    return {
        {"complaints", complaints.sql, {}, complaints.order, nullptr},
        {"quality enquiries", enquiries.sql, enquiries.binds, enquiries.order, QualityEnquiryReportDef},
        {"herb reviews", herbs.sql, {}, herbs.order, HerbCheckReportDef},
        {"equipment", devices.sql, {}, devices.order, DeviceFileReportDef},
        {"instruments", instruments.sql, {}, instruments.order, nullptr},
        {"verifications", verifications.sql, {}, verifications.order, VerificationReportDef},
        {"periodic checks", checks.sql, {}, checks.order, nullptr},
        {"rejection reports", rejections.sql, rejections.binds, rejections.order, RejectionReportDef},
    };
}

// A list loaded as its screen loads it: the statement run and the first rows shown.
void benchList(const ListCase& c)
{
    // One list is reused for all eleven runs, so each run reloads the same widget the way a
    // screen's refresh does.
    QueryList list;
    bool ok = true;
    const double ms = BenchGen::medianMs(11, [&](int) {
        // Once a run fails, the && skips setQuery in later runs, and the figure prints -1 instead
        // of a time.
        ok = ok && list.setQuery(c.sql, c.binds, c.order);
        list.selectRowIndex(0);
    });
    // The listed count is read after the last run, so it is the count of that load.
    BenchGen::printFigure(QStringLiteral("%1 list, first rows (%2 listed)").arg(QString::fromUtf8(c.title)).arg(list.rowCountAll()),
                          ok ? ms : -1, 200);
}

// The print of the first 1,000 rows of the list as the screen prints it, rendered to PDF.
void benchPrint(const ListCase& c)
{
    QueryList list;
    // The list is loaded once, outside the timing, only to get the statement and binds it actually
    // runs.
    if (!list.setQuery(c.sql, c.binds, c.order)) {
        BenchGen::printFigure(QStringLiteral("%1 print").arg(QString::fromUtf8(c.title)), -1, 3000);
        return;
    }
    QVariantMap binds;
    // DataSet::fromSql takes its binds as a QVariantMap, so the list's name and value pairs are
    // copied into one.
    for (const auto& [name, value] : list.binds())
        binds.insert(name, value);
    // The dialect's limit clause caps the print at 1,000 rows.
    const QString sql = list.statement() + DM().dialect().limit(1000);
    // The same file is overwritten by every print and by the complaint card.
    const QString pdf = QDir::tempPath() + QStringLiteral("/bench_registers.pdf");
    int rows = 0;
    bool ok = true;
    // Each of the three runs fetches the rows again and lays them out, so the figure covers the
    // query, the layout and the PDF together; rows stays 0 when the fetch fails.
    const double ms = BenchGen::medianMs(3, [&](int) {
        auto data = Rpt::DataSet::fromSql(DM().db(), sql, binds);
        rows = data ? data->rowCount() : 0;
        ok = ok && data && Rpt::Report(c.print(), std::move(*data)).exportPdf(pdf);
    });
    BenchGen::printFigure(QStringLiteral("%1 print (%2 rows, PDF)").arg(QString::fromUtf8(c.title)).arg(rows), ok ? ms : -1, 3000);
}

void benchComplaintCard()
{
    // The card printed is the one for the highest ReportInfo AutoIndex.
    const int key = scalar(QStringLiteral("select max(AutoIndex) from ReportInfo")).toInt();
    const QString pdf = QDir::tempPath() + QStringLiteral("/bench_registers.pdf");
    bool ok = true;
    const double ms = BenchGen::medianMs(5, [&](int) {
        auto data = ComplaintCardData(DM().db(), key);
        ok = ok && data && Rpt::Report(ComplaintCardDef(), std::move(*data)).exportPdf(pdf);
    });
    BenchGen::printFigure(QStringLiteral("complaint card print (PDF)"), ok ? ms : -1, 3000);
}

// What a user types: every prefix of the pinyin codes of 20 drugs spread over the dictionary.
QStringList keystrokes()
{
    QSqlQuery q(DM().db());
    QStringList out;
    // Drug_ID % 2500 = 1 takes ids 1, 2501, 5001 and so on. A code such as "abcdefg" gives the
    // prefixes "a" to "abcde", so each drug adds at most five keystrokes, lowercased.
    if (!q.exec(QStringLiteral("select PY_Code from DrugInfo where Drug_ID % 2500 = 1 order by Drug_ID")))
        return out;
    while (q.next()) {
        const QString code = q.value(0).toString().toLower();
        for (int n = 1; n <= std::min<qsizetype>(code.size(), 5); ++n)
            out << code.left(n);
    }
    return out;
}

void benchSearches()
{
    const QStringList keys = keystrokes();
    if (keys.isEmpty()) {
        BenchGen::printFigure(QStringLiteral("drug search keystrokes"), -1, 20);
        return;
    }
    // One picker serves both figures, so the keystroke runs start from whatever the empty-field
    // runs left in it.
    DrugPicker picker;
    bool ok = true;
    // The first fill of a screen's picker: the whole dictionary, first rows shown.
    double ms = BenchGen::medianMs(11, [&](int) {
        // Clearing the field makes runSearch fill the picker from the whole dictionary.
        picker.search->clear();
        ok = ok && picker.runSearch();
    });
    BenchGen::printFigure(QStringLiteral("enquiry drug picker, empty field (first rows, median of 11)"), ok ? ms : -1, 200);
    // Run i types keys[i], so the runs step through every prefix in order, one run per keystroke.
    ms = BenchGen::medianMs(static_cast<int>(keys.size()), [&](int i) {
        picker.search->setText(keys.at(i));
        ok = ok && picker.runSearch();
    });
    BenchGen::printFigure(QStringLiteral("enquiry drug picker, keystroke (median of %1)").arg(keys.size()), ok ? ms : -1, 20);

    // The rejection report's search, as its screen runs it into its grid.
    QueryList grid;
    // ok is shared with the picker figures, so a failure there also marks this figure -1.
    ms = BenchGen::medianMs(static_cast<int>(keys.size()), [&](int i) {
        const QualityList s = RejectionDrugSearch(DM().dialect(), keys.at(i));
        ok = ok && grid.setQuery(s.sql, s.binds, s.order);
        grid.selectRowIndex(0);
    });
    BenchGen::printFigure(QStringLiteral("rejection report drug search, keystroke (median of %1)").arg(keys.size()), ok ? ms : -1, 20);
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, so the widgets and the print layout work without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {}, [&](const BenchGen::EngineRun& turn) {
        // Prints the row counts of every register on this engine before its figures.
        std::printf("== Quality registers on %s: %lld drugs, %lld complaints, %lld enquiries, %lld herb reviews, %lld devices, "
                    "%lld instruments, %lld verifications, %lld periodic checks, %lld rejection reports\n",
                    qPrintable(turn.name), scalar(QStringLiteral("select count(*) from DrugInfo")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from ReportInfo")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from QualityQry")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from HerbCheck")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from DeviceRecord")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from MeasureDev")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from MeasureCheck")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from DevCheckInfo")).toLongLong(),
                    scalar(QStringLiteral("select count(*) from refuse")).toLongLong());
        // The cases are built once and serve both the list loads and the prints, which run last,
        // after the searches and the card.
        const std::vector<ListCase> cases = lists();
        for (const ListCase& c : cases)
            benchList(c);
        benchSearches();
        benchComplaintCard();
        // Only lists that have a print are rendered.
        for (const ListCase& c : cases)
            if (c.print)
                benchPrint(c);
        return true;
    });
}
