// The print preview of a long list, as the user waits for it, no database needed: 200,000 rows
// of a typical table (ten columns, the drug's name and its maker wrapped), then 180,000 rows of
// the warehouse change table in its own print layout (three texts and eleven figures a row, as
// a place holding most of a ten-year dictionary prints), then the typical table at 50,000 pages
// (a ten-year stocktake sheet's length). Timed for each: the layout alone, the preview asked
// until its first page is drawn, a page turned (下页) and the last page (末页, which waits for
// every page to be laid out beside the window), each until drawn; the longest the window's
// thread did not answer from the click to the last page drawn; and the resident memory before
// the preview and at its peak. KELVARO_BENCH_PREVIEW_ROWS sets another number of rows for the
// first two, KELVARO_BENCH_PREVIEW_PAGES another number of pages for the third (0: left out).
#include "BenchGen.h"
#include "Stopwatch.h"

#include "app/Fonts.h"
#include "app/Msg.h"
#include "app/Report.h"
#include "app/ReportPreview.h"
#include "stock/Pack1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>

#include <cstdio>

namespace {

// Rows made from their numbers out of small pools, as a list's rows held in memory hand out
// shared values: the report reads them without a copy of its own.
class SyntheticRows : public Rpt::RowStore {
public:
    explicit SyntheticRows(int rows) : m_rows(rows)
    {
        const QStringList forms{QStringLiteral("片"), QStringLiteral("胶囊"), QStringLiteral("颗粒"), QStringLiteral("口服液")};
        for (int i = 0; i < 4000; ++i)
            m_names << QStringLiteral("复方%1%2%3").arg(QStringLiteral("甘草酸苷阿莫西林克拉维酸钾").left(2 + i % 11)).arg(i).arg(forms.at(i % 4));
        for (int i = 0; i < 300; ++i)
            m_makers << QStringLiteral("%1省%2制药有限责任公司").arg(QStringLiteral("河北山东江苏浙江广东").mid(i % 5 * 2, 2)).arg(i);
        for (int i = 0; i < 40; ++i)
            m_specs << QStringLiteral("%1mg*%2粒").arg(5 * (i % 8 + 1)).arg(6 * (i % 5 + 1));
        const QDate first(2024, 1, 1);
        for (int d = 0; d < 366; ++d)
            m_dates << QVariant(QDateTime(first.addDays(d), QTime(9, 30)));
    }
    QStringList columnNames() const override
    {
        return {QStringLiteral("SaleTime"), QStringLiteral("DrugCode"), QStringLiteral("DrugName"), QStringLiteral("Spec"),
                QStringLiteral("Unit"), QStringLiteral("Maker"), QStringLiteral("Batch"), QStringLiteral("Amount"),
                QStringLiteral("Price"), QStringLiteral("Money")};
    }
    int rowCount() const override { return m_rows; }
    QVariant value(int row, int column) const override
    {
        switch (column) {
        case 0: return m_dates.at(row % m_dates.size());
        case 1: return QStringLiteral("YP%1").arg(row % 4000, 6, 10, QLatin1Char('0'));
        case 2: return m_names.at(row % m_names.size());
        case 3: return m_specs.at(row % m_specs.size());
        case 4: return row % 3 ? QStringLiteral("盒") : QStringLiteral("瓶");
        case 5: return m_makers.at(row % m_makers.size());
        case 6: return QStringLiteral("B%1").arg(20240000 + row % 9000);
        case 7: return static_cast<double>(row % 12 + 1);
        case 8: return 0.5 + (row % 997) * 0.37;
        case 9: return (row % 12 + 1) * (0.5 + (row % 997) * 0.37);
        }
        return QVariant();
    }

private:
    int m_rows;
    QStringList m_names, m_makers, m_specs;
    QVariantList m_dates;
};

// The change table's rows: names from the same pools, figures of every size and sign (stock
// taken below zero, corrections both ways, many zeros).
class ChangeRows : public SyntheticRows {
public:
    using SyntheticRows::SyntheticRows;
    QStringList columnNames() const override
    {
        return {QStringLiteral("DrugName"),   QStringLiteral("DrugSpec"),    QStringLiteral("Manufacturer"), QStringLiteral("BAmount"),
                QStringLiteral("BSumprice"),  QStringLiteral("STAmount"),    QStringLiteral("STSumprice"),   QStringLiteral("OAmount"),
                QStringLiteral("OSumprice"),  QStringLiteral("SalAmount"),   QStringLiteral("SalSumprice"),  QStringLiteral("Amount"),
                QStringLiteral("SAmount"),    QStringLiteral("SSumprice")};
    }
    QVariant value(int row, int column) const override
    {
        switch (column) {
        case 0: return SyntheticRows::value(row, 2);
        case 1: return SyntheticRows::value(row, 3);
        case 2: return SyntheticRows::value(row, 5);
        }
        const int k = (row * 7 + column * 13) % 29;
        if (k < 9)
            return 0.0;
        const double amount = (k - 12) * (1 + row % 300);
        return column % 2 == 0 ? amount * (3.17 + row % 211) : amount;
    }
};

Rpt::ReportDef salesDef()
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("销售统计打印");
    def.title = QStringLiteral("测试药店销售统计");
    def.line(QStringLiteral("2024-01-01 至 2024-12-31"));
    def.column(QStringLiteral("销售\n日期"), QStringLiteral("SaleTime"), 20).fmt(QStringLiteral("yyyy-mm-dd"));
    def.column(QStringLiteral("药品编码"), QStringLiteral("DrugCode"), 18);
    def.column(QStringLiteral("药品名称"), QStringLiteral("DrugName"), 34);
    def.column(QStringLiteral("规格"), QStringLiteral("Spec"), 18);
    def.column(QStringLiteral("单位"), QStringLiteral("Unit"), 8).center();
    def.column(QStringLiteral("生产企业"), QStringLiteral("Maker"), 30).wrapAt(20);
    def.column(QStringLiteral("批号"), QStringLiteral("Batch"), 16);
    def.column(QStringLiteral("数量"), QStringLiteral("Amount"), 12).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("单价"), QStringLiteral("Price"), 14).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("金额"), QStringLiteral("Money"), 16).fmt(QStringLiteral("#0.00")).right();
    def.landscape();
    def.total({Rpt::sum(QStringLiteral("总计金额："), QStringLiteral("Money"))});
    return def;
}

double msSince(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

// Lays the report out, then previews it as the print button does; the pages, 0 when the preview
// failed.
int timePreview(const char* what, const Rpt::ReportDef& def, std::shared_ptr<const Rpt::RowStore> store)
{
    const int rows = store->rowCount();
    std::vector<int> order(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        order[static_cast<size_t>(i)] = i;
    Rpt::Report report(def, Rpt::DataSet(std::move(store), std::move(order)));

    QElapsedTimer t;
    int pages = 0;
    {
        QPrinter printer(QPrinter::HighResolution);
        report.setupPrinter(printer);
        t.start();
        pages = report.pageCount(&printer);
        std::printf("== Print preview of %s: %d rows, %d pages\n", what, rows, pages);
        BenchGen::printFigure(QStringLiteral("the pages laid out (no preview)"), msSince(t), 3000);
    }

    const double before = BenchGen::statusMb("VmRSS");
    BenchGen::resetPeak();
    Stopwatch watch;
    double first = -1, next = -1, last = -1;
    Msg::Recorder rec;
    rec.modalHandler = [&](QDialog* d) {
        auto* preview = qobject_cast<Rpt::ReportPreview*>(d);
        if (!preview)
            return int(QDialog::Rejected);
        preview->resize(1280, 900);
        preview->show();
        preview->grab();
        first = msSince(t);
        next = BenchGen::timeAction(preview, QStringLiteral("下页"));
        last = BenchGen::timeAction(preview, QStringLiteral("末页"));
        if (preview->pageCount() != pages)
            first = -1;
        return int(QDialog::Accepted);
    };
    t.start();
    watch.reset();
    report.preview();
    const double stall = watch.worstMs();
    BenchGen::printFigure(QStringLiteral("preview asked until its first page is drawn"), first, 3000);
    BenchGen::printFigure(QStringLiteral("下页 until drawn"), next, 100);
    BenchGen::printFigure(QStringLiteral("末页 until drawn (every page laid out)"), last, 100);
    BenchGen::printFigure(QStringLiteral("the longest the window did not answer"), stall, 100);
    std::printf("-- resident memory before the preview: %.0f MB, at the preview's peak: %.0f MB (its share %.0f MB, the program's bound 300 MB)\n",
                before, BenchGen::statusMb("VmHWM"), BenchGen::statusMb("VmHWM") - before);
    return first >= 0 ? pages : 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setFont(ProgramFont());
    const bool set = qEnvironmentVariableIsSet("KELVARO_BENCH_PREVIEW_ROWS");
    const int rows = set ? qEnvironmentVariableIntValue("KELVARO_BENCH_PREVIEW_ROWS") : 200000;
    const int changeRows = set ? rows : 180000;
    const int longPages = qEnvironmentVariableIsSet("KELVARO_BENCH_PREVIEW_PAGES") ? qEnvironmentVariableIntValue("KELVARO_BENCH_PREVIEW_PAGES")
                                                                                   : 50000;
    BenchGen::printMachineLoad();
    const int pages = timePreview("a sales list", salesDef(), std::make_shared<SyntheticRows>(rows));
    bool ok = pages > 0;
    ok = timePreview("the warehouse change table", Pack1ReportDef(QDate(2025, 1, 1), QDate(2025, 12, 31), QStringLiteral("一号仓库")),
                     std::make_shared<ChangeRows>(changeRows)) > 0
         && ok;
    if (ok && longPages > 0) {
        BenchGen::printMachineLoad();
        const qint64 longRows = static_cast<qint64>(longPages) * rows / pages;
        const QByteArray what = QStringLiteral("a sales list of %1 pages").arg(longPages).toUtf8();
        ok = timePreview(what.constData(), salesDef(), std::make_shared<SyntheticRows>(static_cast<int>(longRows))) > 0;
    }
    return ok ? 0 : 1;
}
