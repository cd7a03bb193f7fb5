// The report engine and the print helpers: byte-counted cuts, wraps and format strings,
// money in capitals, display formats, paging rendered to PDF and read back as text.
#include "Gbk.h"
#include "Msg.h"
#include "PrintHelpers.h"
#include "Report.h"
#include "ReportEngine.h"
#include "ReportPageView.h"
#include "ReportPreview.h"
#include "TestSupport.h"
#include "Wait.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

using namespace TestSupport;

// Exercises the report engine and its print helpers as a Qt Test suite. Table-driven cases call
// the GBK byte cuts, wraps, Format strings, money in capitals and display formats directly. The
// rendering tests build a ReportDef, bind it to a DataSet in an Rpt::Report, export a PDF into the
// test's temporary folder and read its pages back as text through pdfPages and pdfText. Preview
// tests install a Msg::Recorder whose modalHandler receives each modal dialog, drives it and
// returns its result, so nothing waits for a user. The metatype declaration lets
// std::vector<Rpt::Item> serve as a QTest data column.
Q_DECLARE_METATYPE(std::vector<Rpt::Item>)

namespace {

// A fixed print time, so the footer text can be matched exactly. PrintTimeText is the footer line
// the tests expect for it, with a full-width colon.
const QDateTime PrintTime(QDate(2024, 5, 6), QTime(7, 8, 9));
const QString PrintTimeText = QStringLiteral("打印时间：2024-05-06 07:08:09");

// The page number at the right of the footer ("第 2 页"; pdftotext drops the narrow blanks).
QRegularExpression pageNumber(int n)
{
    // Without MultilineOption, `$` matches only at the end of the whole page text, before any
    // trailing newline. The number must therefore be the last thing on the page, with any blanks
    // allowed around it.
    return QRegularExpression(QStringLiteral("第\\s*%1\\s*页\\s*$").arg(n));
}

// Receipt lines of a purchase register: name, supplier, date, quantity, price.
Rpt::DataSet purchases(int rows)
{
    // Five columns whose names the column definitions below read by field name.
    Rpt::DataSet ds({QStringLiteral("DrugName"), QStringLiteral("Name"), QStringLiteral("StockDate"),
                     QStringLiteral("StockAmount"), QStringLiteral("StockPrice")});
    // Row i=1 gives 药品0001, 供应商1, date 2024-03-02 (1%28+1), amount 2 (1%7+1) and price 2.5
    // (1.25×2). Suppliers change every ten rows: rows 1..10 get 供应商1 and rows 11..20 get 供应商2. The
    // day cycles through 01..28, so row 27 gets day 28 and row 28 gets day 01.
    for (int i = 1; i <= rows; ++i)
        ds.addRow({QStringLiteral("药品%1").arg(i, 4, 10, QLatin1Char('0')),
                   QStringLiteral("供应商%1").arg((i - 1) / 10 + 1),
                   QStringLiteral("2024-03-%1 10:20:30").arg((i % 28) + 1, 2, 10, QLatin1Char('0')),
                   static_cast<double>(i % 7 + 1), 1.25 * (i % 5 + 1)});
    // A count of zero gives a data set with its columns and no rows.
    return ds;
}

// The shared purchase register: six columns and a grand-total line of two sums. Several tests copy
// it and add columns or groups.
Rpt::ReportDef purchaseDef()
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("药品购进纪录");
    def.title = QStringLiteral("测试药店药品购进记录");
    def.line(QStringLiteral("2024-03-01 至 2024-03-31"));
    // The "\n" in the label stacks 购货 over 日期 in the header, and the date format prints only the
    // date part of the stored timestamp.
    def.column(QStringLiteral("购货\n日期"), QStringLiteral("StockDate"), 22).fmt(QStringLiteral("yyyy-mm-dd"));
    def.column(QStringLiteral("药品通用名"), QStringLiteral("DrugName"), 40);
    def.column(QStringLiteral("供货单位"), QStringLiteral("Name"), 40);
    def.column(QStringLiteral("数量"), QStringLiteral("StockAmount"), 18).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("购入\n价格"), QStringLiteral("StockPrice"), 20).fmt(QStringLiteral("#0.0000")).right();
    // A computed column: the lambda is called per record, and Record::number reads the named
    // fields as numbers.
    def.column(QStringLiteral("金额"), [](const Rpt::Record& r) { return r.number(QStringLiteral("StockAmount")) * r.number(QStringLiteral("StockPrice")); }, 20)
        .fmt(QStringLiteral("#0.00")).right();
    // The money total repeats the column's product, so the grand total is the sum of the 金额 cells.
    // multiPagePdf recomputes both totals from the generator's formulas.
    def.total({Rpt::sum(QStringLiteral("总计数量："), QStringLiteral("StockAmount")),
               Rpt::sum(QStringLiteral("总计金额："), [](const Rpt::Record& r) { return r.number(QStringLiteral("StockAmount")) * r.number(QStringLiteral("StockPrice")); })});
    return def;
}

// The purchase register whose pages are laid out no further than a row until the gate opens (its
// group key, read only as the pages are counted, waits; 20 s at most).
Rpt::ReportDef heldAt(const std::shared_ptr<std::atomic<bool>>& gate, int row)
{
    // A copy of the purchase register, with a group key added as a hook that can hold the layout.
    Rpt::ReportDef def = purchaseDef();
    def.groupBy([gate, row](const Rpt::Record& r) {
        // Rows before `row` pass at once. From that row on, each call sleeps 1 ms per pass until
        // the gate is set, for at most 20000 passes.
        for (int i = 0; r.row() >= row && !*gate && i < 20000; ++i)
            QThread::msleep(1);
        // Every record gets the same key, so all rows form one group and the hook only delays.
        return QVariant(1);
    });
    return def;
}

// The fraction of an image's pixels that are not white.
double ink(const QImage& image)
{
    // qint64, because a page-sized image can hold more dark pixels than an int safely counts.
    qint64 dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 200;
    // A null image has zero width and height, so it returns 0 instead of dividing by zero. The
    // cast before multiplying keeps width×height from overflowing an int.
    return image.isNull() ? 0 : static_cast<double>(dark) / (static_cast<qint64>(image.width()) * image.height());
}

// Triggers every action whose text matches exactly, so two actions with the same text would both
// fire.
void triggerAction(QWidget* w, const QString& text)
{
    for (QAction* a : w->findChildren<QAction*>())
        if (a->text() == text)
            a->trigger();
}

// Counts pages against a 600 dpi PDF writer carrying the report's own page layout, so the count
// can be compared with the pages of an exported PDF.
int pagesOf(const Rpt::Report& report, const QString& scratch)
{
    QPdfWriter w(scratch);
    w.setResolution(600);
    w.setPageLayout(report.def().pageLayout());
    return report.pageCount(&w);
}

} // namespace

// Each private slot is one test, and each `_data` slot feeds rows to the slot of the same name.
// Every file the tests write goes into m_dir through file().
class TestReport : public QObject {
    Q_OBJECT

private:
    // The temporary folder is removed, with its files, when the test object is destroyed.
    QTemporaryDir m_dir;
    QString file(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // DbcsSafeCut returns how many GBK bytes to keep so that no double-byte character is split.
    // With n zero, negative or at least the length, it keeps everything.
    void dbcsSafeCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("cut");
        QTest::newRow("ascii") << QStringLiteral("abcdefghij") << 5 << 5;
        QTest::newRow("n at length gives all") << QStringLiteral("abc") << 3 << 3;
        QTest::newRow("n beyond length gives all") << QStringLiteral("abc") << 9 << 3;
        QTest::newRow("n zero gives all") << QStringLiteral("abc") << 0 << 3;
        QTest::newRow("n negative gives all") << QStringLiteral("abc") << -2 << 3;
        // The 19 ASCII digits are bytes 1..19, and 中 takes bytes 20–21. A cut at 20 would end on a
        // lead byte, so 19 are kept.
        QTest::newRow("byte 20 a lead byte: cut after 19") << QStringLiteral("1234567890123456789中国") << 20 << 19;
        // Ten double-byte characters fill exactly 20 bytes, so the cut falls on a character
        // boundary and stays at 20.
        QTest::newRow("character ends at byte 20") << QStringLiteral("中华人民共和国药品管理法规") << 20 << 20;
        // "a中b" is a(1), 中(2–3), b(4). A cut at 2 ends on 中's lead byte and drops back to 1, while
        // a cut at 3 ends after the trail byte.
        QTest::newRow("lead byte at 2") << QStringLiteral("a中b") << 2 << 1;
        QTest::newRow("trail byte at 3") << QStringLiteral("a中b") << 3 << 3;
        // A cut at 1 would keep nothing of the leading 中. A cut of 0 is treated as "all", so all 5
        // bytes are kept.
        QTest::newRow("a cut of 0 gives all") << QStringLiteral("中abc") << 1 << 5;
    }
    void dbcsSafeCut()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(int, cut);
        // The text is encoded to GBK first, so n counts GBK bytes, not QChars.
        QCOMPARE(DbcsSafeCut(Gbk::fromUnicode(text), n), cut);
    }

    // WrapDbcsText removes blanks, then joins heads of at most n GBK bytes with single blanks.
    // With n zero, the whole text is followed by one blank.
    void wrapDbcsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("wrapped");
        const QString ten = QStringLiteral("甲乙丙丁戊己庚辛壬癸");
        // 30 characters are 60 bytes. At 20 bytes they split into three heads of ten characters
        // each.
        QTest::newRow("30 double-byte characters at 20: three heads")
            << ten + ten + ten << 20 << ten + QLatin1Char(' ') + ten + QLatin1Char(' ') + ten;
        QTest::newRow("byte 20 a lead byte") << QStringLiteral("1234567890123456789中国") << 20
                                             << QStringLiteral("1234567890123456789 中国");
        QTest::newRow("blanks removed first") << QStringLiteral(" 北京 同仁堂 制药厂 ") << 20 << QStringLiteral("北京同仁堂制药厂");
        QTest::newRow("short text unchanged") << QStringLiteral("国药集团") << 20 << QStringLiteral("国药集团");
        QTest::newRow("empty") << QString() << 20 << QString();
        QTest::newRow("n zero: whole text and a blank") << QStringLiteral("abc") << 0 << QStringLiteral("abc ");
        // 药 is 2 bytes and 😀 counts as 1, which fills the 3 bytes; the break comes before 品.
        QTest::newRow("a character outside GBK is kept (one byte)")
            << QStringLiteral("药😀品") << 3 << QStringLiteral("药😀 品");
        // A figure's, a pack count's or a bracketed part's bytes are not cut where a head can end
        // before them.
        QTest::newRow("pack count whole") << QStringLiteral("20ml:40mg*10支") << 11 << QStringLiteral("20ml:40mg *10支");
        // 复方甘草酸苷注射液 is 18 bytes, and with （ it would be exactly 20. The head still ends before the
        // bracket, so the bracket stays with 进口分装）.
        QTest::newRow("bracket kept with what it encloses")
            << QStringLiteral("复方甘草酸苷注射液（进口分装）") << 20 << QStringLiteral("复方甘草酸苷注射液 （进口分装）");
    }
    void wrapDbcsText()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, wrapped);
        QCOMPARE(WrapDbcsText(text, n), wrapped);
    }

    // Results end in 整 and cover amounts below 100000 after rounding to cents. Anything from
    // 100000 up, in either sign, gives an empty string. A negative amount gets the 负 prefix. A run
    // of zero places inside the amount reads as a single 零, as in 10000.01 → 壹万元零壹分整.
    void amountInWords_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("words");
        QTest::newRow("0") << 0.0 << QStringLiteral("整");
        QTest::newRow("0.05") << 0.05 << QStringLiteral("伍分整");
        QTest::newRow("0.50") << 0.5 << QStringLiteral("伍角整");
        QTest::newRow("10") << 10.0 << QStringLiteral("壹拾元整");
        QTest::newRow("10.05") << 10.05 << QStringLiteral("壹拾元零伍分整");
        QTest::newRow("12.34") << 12.34 << QStringLiteral("壹拾贰元叁角肆分整");
        QTest::newRow("100.00") << 100.0 << QStringLiteral("壹佰元整");
        QTest::newRow("100.10") << 100.10 << QStringLiteral("壹佰元壹角整");
        QTest::newRow("1001") << 1001.0 << QStringLiteral("壹仟零壹元整");
        QTest::newRow("1005.30") << 1005.30 << QStringLiteral("壹仟零伍元叁角整");
        QTest::newRow("10000.01") << 10000.01 << QStringLiteral("壹万元零壹分整");
        QTest::newRow("10100.00") << 10100.0 << QStringLiteral("壹万零壹佰元整");
        QTest::newRow("99999.99") << 99999.99 << QStringLiteral("玖万玖仟玖佰玖拾玖元玖角玖分整");
        QTest::newRow("100000.00 is beyond") << 100000.0 << QString();
        // The rounding to cents happens before the range check: 99999.995 becomes 100000.00, which
        // is out of range.
        QTest::newRow("99999.995 rounds to 100000.00") << 99999.995 << QString();
        QTest::newRow("half a cent rounds up") << 0.005 << QStringLiteral("壹分整");
        QTest::newRow("negative") << -12.34 << QStringLiteral("负壹拾贰元叁角肆分整");
        // -0.001 rounds to zero cents, so there is no 负 and only 整 is left.
        QTest::newRow("negative below a cent is zero") << -0.001 << QStringLiteral("整");
        QTest::newRow("negative beyond") << -100000.0 << QString();
    }
    void amountInWords()
    {
        QFETCH(double, amount);
        QFETCH(QString, words);
        QCOMPARE(AmountInWords(amount), words);
    }

    // Widths and precisions in Format count GBK bytes, and a precision cut never ends inside a
    // character. For example, "%-8s" with 营业员: (3×2+1 = 7 bytes) adds one blank, and "%-12s" with
    // 张三 (4 bytes) adds eight.
    void formatCountsGbkBytes()
    {
        struct Case {
            const char* what;
            QString got;
            QString expected;
        };
        // More worked cases. 阿莫西林 is 8 bytes, so a precision of 5 would end inside 西; only 阿莫 (4
        // bytes) is kept, then padded to 5. The 14-character name is cut at 24 bytes, which is
        // twelve characters. "%8.2s" keeps 价 and pads it on the left to 8 bytes. "%1:s%0:s%s"
        // gives "bab", because a plain %s after %0:s takes the argument after index 0. "%*d" takes
        // its width, 4, from the argument list before the value 7.
        const Case cases[] = {
            {"left-justified text pads to bytes", Format(QStringLiteral("%-8s%-12s|"), {"营业员:", "张三"}),
             QStringLiteral("营业员: 张三        |")},
            {"right-justified text", Format(QStringLiteral("%10s"), {"单位:元"}), QStringLiteral("   单位:元")},
            {"precision cuts at whole characters",
             Format(QStringLiteral("%-24.24s%-8.8s|"), {"复方甘草酸苷胶囊复方甘草片剂", "0.25g*24"}),
             QStringLiteral("复方甘草酸苷胶囊复方甘草0.25g*24|")},
            {"never half a character", Format(QStringLiteral("%-5.5s|"), {"阿莫西林"}), QStringLiteral("阿莫 |")},
            {"cut then pad right", Format(QStringLiteral("%8.2s%5.2s%7.4s"), {"价格", "数量", "单位"}),
             QStringLiteral("      价   数   单位")},
            {"two decimals", Format(QStringLiteral("%5.2f|%-8.2f|%7.2f"), {3.14159, 3.5, -1.5}),
             QStringLiteral(" 3.14|3.50    |  -1.50")},
            {"f without precision prints two decimals", Format(QStringLiteral("%5f%%"), {90}), QStringLiteral("90.00%")},
            {"rounds half away from zero", Format(QStringLiteral("%.2f %.2f %.2f"), {2.675, 0.125, -0.125}),
             QStringLiteral("2.68 0.13 -0.13")},
            {"float argument", Format(QStringLiteral("%.2f"), {1.1f}), QStringLiteral("1.10")},
            {"integers", Format(QStringLiteral("%d|%5d|%-5d|%.3d"), {42, 42, 42, 7}), QStringLiteral("42|   42|42   |007")},
            {"raw receipt item line",
             Format(QStringLiteral("%-8.2f%-1s%-7.2f%-8s%-1s%-7.2f|"), {3.5, "*", 2, QStringLiteral("(盒)"), "=", 7.0}),
             QStringLiteral("3.50    *2.00   (盒)    =7.00   |")},
            {"single character fills a one-byte field", Format(QStringLiteral("%1s%6.2f"), {"-", 12.5}),
             QStringLiteral("- 12.50")},
            {"argument index", Format(QStringLiteral("%1:s%0:s%s"), {"a", "b", "c"}), QStringLiteral("bab")},
            {"star width", Format(QStringLiteral("%*d|%-*s|"), {4, 7, 3, "a"}), QStringLiteral("   7|a  |")},
            {"missing argument prints nothing", Format(QStringLiteral("[%s]"), {}), QStringLiteral("[]")},
            {"unknown type stays as written", Format(QStringLiteral("%q"), {1}), QStringLiteral("%q")},
        };
        // Every case is checked before the test stops, and the message names the failing case and
        // what it printed.
        for (const Case& c : cases)
            QVERIFY2(c.got == c.expected, qPrintable(QStringLiteral("%1: got \"%2\"").arg(QLatin1String(c.what), c.got)));
        // The raw receipt's bytes: every width is a byte count.
        QCOMPARE(FormatBytes(QStringLiteral("%-20s%5s%7.2f"), {"总计:壹拾元整", "合计:", 10.0}).size(), 32);
        // FormatBytes gives the same padded text as GBK bytes, so a raw receipt can be sent as is.
        QCOMPARE(FormatBytes(QStringLiteral("%-8s"), {"营业员:"}), Gbk::fromUnicode(QStringLiteral("营业员: ")));
    }

    // FormatFloat takes picture formats. A value that rounds to zero loses its minus sign, as
    // -0.001 → "0.00".
    void displayFormats()
    {
        QCOMPARE(FormatFloat(QStringLiteral("#0.00"), 3), QStringLiteral("3.00"));
        QCOMPARE(FormatFloat(QStringLiteral("#0.00"), 0.5), QStringLiteral("0.50"));
        QCOMPARE(FormatFloat(QStringLiteral("#0.00"), -2.5), QStringLiteral("-2.50"));
        QCOMPARE(FormatFloat(QStringLiteral("#0.00"), -0.001), QStringLiteral("0.00"));
        QCOMPARE(FormatFloat(QStringLiteral("#0.0000"), 1.23456), QStringLiteral("1.2346"));
        QCOMPARE(FormatFloat(QStringLiteral("#,##0.00"), 1234567.891), QStringLiteral("1,234,567.89"));
        QCOMPARE(FormatFloat(QStringLiteral("0.##"), 1.5), QStringLiteral("1.5"));
        QCOMPARE(FormatFloat(QStringLiteral("0.##"), 2), QStringLiteral("2"));
        QCOMPARE(FormatFloat(QStringLiteral("#0.00元"), 12), QStringLiteral("12.00元"));
        // Sections for below zero and zero, quoted texts, rounding from 15 digits, and formats
        // taking turns (each read once and kept).
        const struct {
            const char* format;
            double value;
            const char* expected;
        } numbers[] = {
            {"#0.00;(#0.00);零", 5, "5.00"},       {"#0.00;(#0.00);零", -5, "(5.00)"}, {"#0.00;(#0.00);零", 0, "零"},
            {"#0.00;;\"\"", 0, ""},              {"#0.00;;\"\"", 3, "3.00"},        {"\"¥\"#0.00", 3.5, "¥3.50"},
            {"#0.00", 2.675, "2.68"},             {"#0.0000", 2.675, "2.6750"},       {"#0.00", 999.995, "1000.00"},
            {"#0.00", 1e20, "100000000000000000000.00"}, {"#0.00", 1.5e-7, "0.00"},   {"#0", -0.4, "0"},
            {"#,##0", -1234567, "-1,234,567"},    {"0000", 42, "0042"},               {"#0.00", -0.005, "-0.01"},
        };
        for (const auto& n : numbers)
            QCOMPARE(FormatFloat(QString::fromUtf8(n.format), n.value), QString::fromUtf8(n.expected));
        // What a report keeps whole: numbers, codes with a digit, dates and times.
        for (const char* figure : {"12.50", "+5", "-3", " 12 ", "A1", "50%", "1/2", "2024-03-05", "2024-03-05 10:20", "2024-3-5T10:20:30"})
            QVERIFY2(IsFigureText(QString::fromUtf8(figure)), figure);
        for (const char* text : {"", "-", "+", "ABC", "++1", "-+1", "1 2", "甘草1", "１２", "2024-03-05 10"})
            QVERIFY2(!IsFigureText(QString::fromUtf8(text)), text);

        // Stored text and a QDateTime format the same way. In these formats "mm" is the month and
        // "nn" the minutes.
        const QVariant stored(QStringLiteral("2024-03-05 10:20:30"));
        const QVariant pg(QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)));
        for (const QVariant& v : {stored, pg}) {
            QCOMPARE(DisplayText(v, QStringLiteral("yyyy-mm-dd")), QStringLiteral("2024-03-05"));
            QCOMPARE(DisplayText(v, QStringLiteral("yy-mm-dd")), QStringLiteral("24-03-05"));
            QCOMPARE(DisplayText(v, QStringLiteral("yyyy-mm-dd hh:mm:ss")), QStringLiteral("2024-03-05 10:20:30"));
            QCOMPARE(DisplayText(v, QStringLiteral("yyyy-mm-dd hh:nn")), QStringLiteral("2024-03-05 10:20"));
        }
        // With no format, a datetime at midnight shows only its date.
        QCOMPARE(DisplayText(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), QStringLiteral("2024-03-05"));
        // Null values of string or double type give empty text, even under a number format.
        QCOMPARE(DisplayText(QVariant(QMetaType(QMetaType::QString))), QString());
        QCOMPARE(DisplayText(QVariant(QMetaType(QMetaType::Double)), QStringLiteral("#0.00")), QString());
        // Text that parses as a number is formatted. Other text, including "202405" under a date
        // format, passes through unchanged.
        QCOMPARE(DisplayText(QStringLiteral("3.5"), QStringLiteral("#0.00")), QStringLiteral("3.50"));
        QCOMPARE(DisplayText(QStringLiteral("见说明书"), QStringLiteral("#0.00")), QStringLiteral("见说明书"));
        QCOMPARE(DisplayText(QStringLiteral("202405"), QStringLiteral("yyyy-mm-dd")), QStringLiteral("202405"));
        QCOMPARE(DisplayText(2.5), QStringLiteral("2.5"));
        QCOMPARE(DisplayText(57), QStringLiteral("57"));
    }

    // SetUserPaperSize takes tenths of a millimetre: 1000 gives 100 mm and 13×50 = 650 gives 65
    // mm.
    void userPaperSize()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
        QVERIFY(SetUserPaperSize(printer, 1000, 13 * 50));
        const QSizeF mm = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
        QCOMPARE(qRound(mm.width() * 10), 1000);
        QCOMPARE(qRound(mm.height() * 10), 650);
        // A zero width is accepted and selects FanFoldUS, while a negative width is refused.
        QVERIFY(SetUserPaperSize(printer, 0, 650));
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::FanFoldUS);
        QVERIFY(!SetUserPaperSize(printer, -5, 650));
    }

    // Title, stacked header labels, rows in order and never split, totals, footer and page
    // numbers on every page, and the page count the layout predicts.
    void multiPagePdf()
    {
        // A copy, so the column added below does not change the shared definition.
        Rpt::ReportDef def = purchaseDef();
        // A wrapped column whose two pieces land on two lines of the same row.
        def.column(QStringLiteral("生产企业"), [](const Rpt::Record& r) {
            // The row id appears right after the first 甲 and again at the very end. The first
            // wrapped piece then carries "甲<id>厂家" and the last carries "乙<id>", and both must be
            // on the row's page.
            return QStringLiteral("甲%1厂家甲乙丙丁戊己乙%1").arg(r.row() + 1, 4, 10, QLatin1Char('0'));
        }, 40).wrapAt(20);
        // 150 rows must fill at least three pages, so rows and the wrapped cell cross page ends.
        const int rows = 150;
        Rpt::Report report(def, purchases(rows));
        report.setPrintTime(PrintTime);
        const QString path = file(QStringLiteral("multi.pdf"));
        QVERIFY(report.exportPdf(path));
        const QStringList pages = pdfPages(path);
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
        // The page count computed without painting must equal the pages the export actually wrote.
        QCOMPARE(pages.size(), pagesOf(report, file(QStringLiteral("count.pdf"))));

        // The row number expected next, carried across pages so any gap, repeat or reordering
        // fails.
        int next = 1;
        for (int p = 0; p < pages.size(); ++p) {
            const QString& t = pages.at(p);
            QVERIFY(t.contains(QStringLiteral("测试药店药品购进记录")));
            QVERIFY(t.contains(QStringLiteral("2024-03-01 至 2024-03-31")));
            QVERIFY(t.contains(PrintTimeText));
            QVERIFY(t.contains(pageNumber(p + 1)));
            // Stacked labels: "购货" on one line, "日期" on the next, in the same place.
            const QStringList lines = t.split(QLatin1Char('\n'));
            QVERIFY2(stackedLabels(lines, QStringLiteral("购货"), QStringLiteral("日期"))
                         && stackedLabels(lines, QStringLiteral("购入"), QStringLiteral("价格")),
                     qPrintable(t.left(600)));
            // Rows continue in order, each with both lines of its wrapped cell on this page.
            static const QRegularExpression rowRe(QStringLiteral("药品(\\d{4})"));
            // Drug names are matched in reading order. Each must equal `next`, and its wrapped
            // cell's two pieces must be on the same page.
            for (auto it = rowRe.globalMatch(t); it.hasNext();) {
                const int n = it.next().captured(1).toInt();
                QCOMPARE(n, next);
                const QString id = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
                QVERIFY2(t.contains(QStringLiteral("甲") + id + QStringLiteral("厂家")) && t.contains(QStringLiteral("乙") + id),
                         qPrintable(QStringLiteral("row %1 split or missing on page %2").arg(n).arg(p + 1)));
                ++next;
            }
            // The grand-total line appears on the last page and on no other.
            QCOMPARE(t.contains(QStringLiteral("总计数量：")), p == pages.size() - 1);
        }
        // After every page, `next` has passed each of the 150 rows exactly once.
        QCOMPARE(next, rows + 1);
        // The last row's date, as its format prints it.
        QVERIFY(pages.last().contains(QStringLiteral("2024-03-%1").arg(rows % 28 + 1, 2, 10, QLatin1Char('0'))));
        // The totals are recomputed with the generator's formulas and formatted as #0.00, which is
        // how the totals are expected to print.
        double qty = 0, money = 0;
        for (int i = 1; i <= rows; ++i) {
            qty += i % 7 + 1;
            money += (i % 7 + 1) * 1.25 * (i % 5 + 1);
        }
        QVERIFY(pages.last().contains(QStringLiteral("总计数量：") + FormatFloat(QStringLiteral("#0.00"), qty)));
        QVERIFY(pages.last().contains(QStringLiteral("总计金额：") + FormatFloat(QStringLiteral("#0.00"), money)));
        // Row 5 has price 1.25×(5%5+1) = 1.25, which the #0.0000 column prints as 1.2500 on the
        // first page.
        QVERIFY(pages.first().contains(QStringLiteral("1.2500")));
    }

    // A supplier of 30 double-byte characters wrapped at 20 bytes prints in three lines of
    // ten characters; its blanks are gone.
    void wrappedColumn()
    {
        // Three runs of ten double-byte characters, 20 GBK bytes each, so a wrap at 20 bytes gives
        // one run per line.
        const QString a = QStringLiteral("甲乙丙丁戊己庚辛壬癸"), b = QStringLiteral("子丑寅卯辰巳午未申酉"),
                      c = QStringLiteral("春夏秋冬东南西北上下");
        Rpt::ReportDef def;
        def.column(QStringLiteral("供货单位"), QStringLiteral("Name"), 40).wrapAt(20);
        def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 40).wrapAt(20);
        Rpt::DataSet ds({QStringLiteral("Name"), QStringLiteral("Manufacturer")});
        // The supplier is 60 bytes. The manufacturer loses its blanks and becomes 北京同仁堂 (10
        // bytes), which fits in one line.
        ds.addRow({QString(a + b + c), QStringLiteral(" 北京 同仁堂 ")});
        const QString path = file(QStringLiteral("wrap.pdf"));
        QVERIFY(Rpt::Report(def, ds).exportPdf(path));
        // Blank lines are dropped and the rest trimmed, so positions count only printed lines.
        QStringList lines;
        for (const QString& l : pdfText(path).split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty())
                lines << l.trimmed();
        // The first piece's line. The next two lines must hold the second piece, with the
        // manufacturer beside it, and then the third piece.
        const qsizetype at = lines.indexOf(a);
        QVERIFY2(at >= 0 && at + 2 < lines.size(), qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(lines.at(at + 1).contains(QRegularExpression(QStringLiteral("^") + b + QStringLiteral("\\s+北京同仁堂$"))));
        QCOMPARE(lines.at(at + 2), c);
    }

    // Figures never break: a date in a narrow column takes width from the texts, which wrap;
    // a wrapped 规格 keeps its pack count whole.
    void figuresStayWhole()
    {
        // The date and quantity columns are narrow. The figures must still print whole, and the
        // text columns wrap to make room.
        Rpt::ReportDef def;
        def.column(QStringLiteral("药品名称"), QStringLiteral("DrugName"), 40);
        def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 15);
        def.column(QStringLiteral("入库时间"), QStringLiteral("StockDate"), 10).fmt(QStringLiteral("yyyy-mm-dd"));
        def.column(QStringLiteral("数量"), QStringLiteral("Amount"), 8).fmt(QStringLiteral("#0.00")).right();
        Rpt::DataSet ds({QStringLiteral("DrugName"), QStringLiteral("DrugSpec"), QStringLiteral("StockDate"), QStringLiteral("Amount")});
        ds.addRow({QStringLiteral("复方甘草酸苷注射液（进口分装）"), QStringLiteral("复方甘草酸苷*10支"), QStringLiteral("2026-12-01 10:00:00"),
                   1000.0});
        const QString path = file(QStringLiteral("figures.pdf"));
        QVERIFY(Rpt::Report(def, ds).exportPdf(path));
        const QString text = pdfText(path);
        // Each figure must appear unbroken somewhere in the page text.
        for (const char* whole : {"2026-12-01", "1000.00", "10支"})
            QVERIFY2(text.contains(QString::fromUtf8(whole)), qPrintable(text));
        // MultilineOption makes `$` match at every line end, so no line may end with the start of
        // the pack count.
        QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("\\*1\\s*$"), QRegularExpression::MultilineOption)), qPrintable(text));

        // The line breaking itself: the head keeps what fits before the figure.
        QFont f;
        // A fixed pixel size makes the widths measured here match the ones breakText measures with
        // the same metrics.
        f.setPixelSize(20);
        const QFontMetricsF fm(f);
        // The width fits "复方甘草酸苷*1", so a plain break would end inside the pack count. The head
        // must end before "*" instead. The two flags are wrap on and blanks-only off.
        const QStringList lines = Rpt::detail::breakText(QStringLiteral("复方甘草酸苷*10支"), fm.horizontalAdvance(QStringLiteral("复方甘草酸苷*1")), fm,
                                                          true, false);
        QCOMPARE(lines, (QStringList{QStringLiteral("复方甘草酸苷"), QStringLiteral("*10支")}));
    }

    // A line never ends inside a bracketed part, a figure or a pack count that fits a line by
    // itself, never with an opening bracket and never starts with a closing one. width: the
    // widest head that fits.
    void bracketsAndPackCountsStayWhole_data()
    {
        // `width` is a string whose measured advance becomes the line width, one that just fits
        // that head.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QStringList>("lines");
        // The width fits "0.2285g(7:1" but not the closing bracket, so the line ends before "("
        // rather than inside the brackets.
        QTest::newRow("ratio in brackets") << QStringLiteral("0.2285g(7:1)*12片") << QStringLiteral("0.2285g(7:1")
                                           << QStringList{QStringLiteral("0.2285g"), QStringLiteral("(7:1)*12片")};
        // The width is exactly the bracketed part, so the part fits a line by itself and moves to
        // the next line whole.
        QTest::newRow("bracketed part that fits") << QStringLiteral("100ml:0.2g(以左氧氟沙星计)") << QStringLiteral("(以左氧氟沙星计)")
                                                  << QStringList{QStringLiteral("100ml:0.2g"), QStringLiteral("(以左氧氟沙星计)")};
        // The bracketed part is wider than a line, so it has to break inside. The opening bracket
        // stays with its text, and no line starts with the closing bracket.
        QTest::newRow("bracketed part too long: no bracket alone")
            << QStringLiteral("100ml:0.2g(以左氧氟沙星计)") << QStringLiteral("100ml:0.2g(")
            << QStringList{QStringLiteral("100ml:0.2g"), QStringLiteral("(以左氧氟沙"), QStringLiteral("星计)")};
        QTest::newRow("full-width bracket") << QStringLiteral("复方甘草酸苷注射液（进口分装）") << QStringLiteral("复方甘草酸苷注射液（")
                                            << QStringList{QStringLiteral("复方甘草酸苷注射液"), QStringLiteral("（进口分装）")};
        QTest::newRow("pack count") << QStringLiteral("20ml:40mg*10支") << QStringLiteral("20ml:40mg*1")
                                    << QStringList{QStringLiteral("20ml:40mg"), QStringLiteral("*10支")};
    }
    void bracketsAndPackCountsStayWhole()
    {
        QFETCH(QString, text);
        QFETCH(QString, width);
        QFETCH(QStringList, lines);
        QFont f;
        f.setPixelSize(20);
        const QFontMetricsF fm(f);
        QCOMPARE(Rpt::detail::breakText(text, fm.horizontalAdvance(width), fm, true, false), lines);
    }

    // Counting lines skips breaking a text that fits; it must count what breaking gives.
    void lineCountMatchesBreakText_data()
    {
        // The flags are passed as breakText's wrap and blanks-only arguments.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("blanksOnly");
        QTest::newRow("empty") << QString() << true << false;
        QTest::newRow("fits") << QStringLiteral("阿莫西林") << true << false;
        QTest::newRow("blanks only, fits with doubled blanks") << QStringLiteral(" 北京  同仁堂 ") << true << true;
        QTest::newRow("blank alone") << QStringLiteral(" ") << true << true;
        QTest::newRow("new line") << QStringLiteral("甲\n乙") << true << false;
        // A "\r\n" line end must count as one break in both functions.
        QTest::newRow("carriage return") << QStringLiteral("甲\r\n乙") << true << true;
        QTest::newRow("too wide") << QStringLiteral("复方甘草酸苷注射液进口分装复方甘草酸苷注射液") << true << false;
        QTest::newRow("too wide, blanks only") << QStringLiteral("复方甘草酸苷 注射液进口分装 复方甘草酸苷注射液") << true << true;
        QTest::newRow("too wide, no wrap") << QStringLiteral("复方甘草酸苷注射液进口分装复方甘草酸苷注射液") << false << false;
        QTest::newRow("new line, no wrap") << QStringLiteral("甲\n乙") << false << false;
    }
    void lineCountMatchesBreakText()
    {
        QFETCH(QString, text);
        QFETCH(bool, wrap);
        QFETCH(bool, blanksOnly);
        QFont f;
        f.setPixelSize(20);
        const QFontMetricsF fm(f);
        // A width of eight characters: 阿莫西林 fits, and the 22-character texts must break.
        const double width = fm.horizontalAdvance(QStringLiteral("复方甘草酸苷注射"));
        // lineCount may take a shortcut for text that fits. Whatever it does, it must agree with
        // the number of lines breakText gives.
        QCOMPARE(Rpt::detail::lineCount(text, width, fm, wrap, blanksOnly), Rpt::detail::breakText(text, width, fm, wrap, blanksOnly).size());
    }

    // A report with no rows still prints one page with its title, header labels, zero totals and
    // footer.
    void emptyReportPrintsOnePage()
    {
        Rpt::Report report(purchaseDef(), purchases(0));
        report.setPrintTime(PrintTime);
        const QString path = file(QStringLiteral("empty.pdf"));
        QVERIFY(report.exportPdf(path));
        const QStringList pages = pdfPages(path);
        QCOMPARE(pages.size(), 1);
        const QString& t = pages.first();
        for (const char* s : {"测试药店药品购进记录", "购货", "日期", "药品通用名", "供货单位", "购入", "价格",
                              "总计数量：0.00", "总计金额：0.00", "打印时间："})
            QVERIFY2(t.contains(QString::fromUtf8(s)), s);
        QVERIFY(t.contains(pageNumber(1)));
    }

    // A summary line that mixes flowing pieces with pieces printed in a column's cell reads in
    // the order declared, left to right.
    void summaryPiecesKeepTheirOrder_data()
    {
        // This column type needs the metatype declaration at the top.
        QTest::addColumn<std::vector<Rpt::Item>>("items");
        QTest::addColumn<QString>("line");
        // The cases place pieces in cells by a field name (StockAmount) and by a column label
        // (金额).
        const QString amount = QStringLiteral("StockAmount"), money = QStringLiteral("金额");
        // purchases(3) has amounts 2, 3 and 4, so the sum prints 9.00. 57.50 is literal text
        // placed in the 金额 cell.
        QTest::newRow("label, then figures in cells")
            << std::vector<Rpt::Item>{Rpt::text(QStringLiteral("合计")), Rpt::sum(QString(), amount).at(amount),
                                      Rpt::text(QStringLiteral("57.50")).at(money)}
            << QStringLiteral("^合计\\s+9\\.00\\s+57\\.50$");
        QTest::newRow("flowing, then one in a cell")
            << std::vector<Rpt::Item>{Rpt::text(QStringLiteral("甲方签字：")), Rpt::text(QStringLiteral("乙方签字：")).at(amount)}
            << QStringLiteral("^甲方签字：\\s+乙方签字：$");
        // 笔数:3 counts the three rows. The flowing pieces come after the last cell piece.
        QTest::newRow("in a cell, then flowing after it")
            << std::vector<Rpt::Item>{Rpt::text(QStringLiteral("小计")).at(QStringLiteral("DrugName")), Rpt::sum(QString(), amount).at(amount),
                                      Rpt::count(QStringLiteral("笔数:")), Rpt::text(QStringLiteral("完"))}
            << QStringLiteral("^小计\\s+9\\.00\\s+笔数:3\\s+完$");
        QTest::newRow("flowing only")
            << std::vector<Rpt::Item>{Rpt::text(QStringLiteral("应收：1.00")), Rpt::text(QStringLiteral("应付：2.00"))}
            << QStringLiteral("^应收：1\\.00\\s+应付：2\\.00$");
    }

    void summaryPiecesKeepTheirOrder()
    {
        QFETCH(std::vector<Rpt::Item>, items);
        QFETCH(QString, line);
        Rpt::ReportDef def;
        // With no page footer, the total line is the last non-blank line of the text.
        def.pageFooter = false;
        def.column(QStringLiteral("药品名称"), QStringLiteral("DrugName"), 60);
        def.column(QStringLiteral("数量"), QStringLiteral("StockAmount"), 20).fmt(QStringLiteral("#0.00")).right();
        def.column(QStringLiteral("金额"), QStringLiteral("StockPrice"), 20).fmt(QStringLiteral("#0.00")).right();
        def.total(items);
        const QString path = file(QStringLiteral("order.pdf"));
        QVERIFY(Rpt::Report(def, purchases(3)).exportPdf(path));
        const QStringList lines = pdfText(path).split(QLatin1Char('\n'));
        // Keeps the last non-empty line, which should be the summary.
        QString last;
        for (const QString& l : lines)
            if (!l.trimmed().isEmpty())
                last = l.trimmed();
        QVERIFY2(last.contains(QRegularExpression(line)), qPrintable(last));
    }

    // Groups with header and subtotal, labels over several columns, a user paper size.
    void groupsAndSpans()
    {
        Rpt::ReportDef def;
        def.title = QStringLiteral("仓库变动表");
        // Landscape orientation for this definition; the paper size is checked at the end of this
        // test.
        def.landscape();
        def.column(QStringLiteral("药品名称"), QStringLiteral("DrugName"), 40);
        def.column(QStringLiteral("数量"), QStringLiteral("StockAmount"), 20).fmt(QStringLiteral("#0.00")).right();
        def.column(QStringLiteral("金额"), QStringLiteral("StockPrice"), 20).fmt(QStringLiteral("#0.00")).right();
        def.span(QStringLiteral("期初信息"), 1, 2);
        // Rows are grouped by supplier. Each group gets a title line built from its first record
        // and a subtotal placed in the label and quantity cells, followed by a flowing count.
        def.groupBy(QStringLiteral("Name"))
            .title([](const Rpt::Record& r) { return QStringLiteral("供应商：") + r.text(QStringLiteral("Name")); })
            .total({Rpt::text(QStringLiteral("小计")).at(QStringLiteral("药品名称")),
                    Rpt::sum(QString(), QStringLiteral("StockAmount")).at(QStringLiteral("数量")), Rpt::count(QStringLiteral("笔数:"))});
        def.total({Rpt::count(QStringLiteral("总笔数:"))});
        // 25 rows give three groups: rows 1..10, 11..20 and 21..25.
        Rpt::Report report(def, purchases(25));
        const QString path = file(QStringLiteral("groups.pdf"));
        QVERIFY(report.exportPdf(path));
        const QString t = pdfText(path);
        QVERIFY(t.contains(QStringLiteral("期初信息")));
        // Group 1 holds rows 1..10, group 3 rows 21..25.
        const qsizetype h1 = t.indexOf(QStringLiteral("供应商：供应商1"));
        const qsizetype h2 = t.indexOf(QStringLiteral("供应商：供应商2"));
        const qsizetype h3 = t.indexOf(QStringLiteral("供应商：供应商3"));
        QVERIFY(h1 >= 0 && h1 < t.indexOf(QStringLiteral("药品0001")));
        QVERIFY(t.indexOf(QStringLiteral("药品0010")) < h2 && h2 < t.indexOf(QStringLiteral("药品0011")));
        QVERIFY(t.indexOf(QStringLiteral("药品0020")) < h3 && h3 < t.indexOf(QStringLiteral("药品0021")));
        // Rows 21..25 have amounts 1, 2, 3, 4 and 5, so q3 is 15 and the subtotal prints 15.00
        // beside 笔数:5.
        double q3 = 0;
        for (int i = 21; i <= 25; ++i)
            q3 += i % 7 + 1;
        // The formatted number is escaped because its "." would otherwise match any character.
        const QRegularExpression last(QStringLiteral("小计\\s+%1\\s+笔数:5").arg(QRegularExpression::escape(FormatFloat(QStringLiteral("#0.00"), q3))));
        QVERIFY2(t.contains(last), qPrintable(t.right(800)));
        // One subtotal per group. The grand total, made only of a count, adds none.
        QCOMPARE(t.count(QStringLiteral("小计")), 3);
        QVERIFY(t.contains(QStringLiteral("总笔数:25")));

        // A receipt-sized user paper: 100 x 65 mm.
        def.userPaper(1000, 650);
        const QSizeF mm = def.pageLayout().pageSize().size(QPageSize::Millimeter);
        QCOMPARE(qRound(mm.width()), 100);
        QCOMPARE(qRound(mm.height()), 65);
    }

    // One card per record, blocks beside several lines, one sheet a page.
    void cards()
    {
        Rpt::ReportDef def;
        def.title = QStringLiteral("不合格药品确认,报损,销毁记录");
        // cards() returns the definition's Card by reference, so the rows added below go into the
        // definition.
        Rpt::Card& card = def.cards();
        card.row({Rpt::label(QStringLiteral("药品名称"), 30), Rpt::field(QStringLiteral("DrugName")),
                  Rpt::label(QStringLiteral("数    量"), 25), Rpt::field(QStringLiteral("Amount"), 30).fmt(QStringLiteral("#0.00"))});
        // The left block holds the vertical label written one character per line. Beside it, a
        // second block stacks two label-and-field lines.
        card.row({Rpt::block(12, {{{Rpt::label(QStringLiteral("处\n理\n情\n况")).center()}}}),
                  Rpt::block(0, {{{Rpt::label(QStringLiteral("确认及报损原因"), 40), Rpt::field(QStringLiteral("Reason"))}},
                                 {{Rpt::label(QStringLiteral("销毁经手人"), 40), Rpt::field(QStringLiteral("FrmMan"))}, 12}})});
        QList<QVariantMap> recs;
        for (int i = 1; i <= 3; ++i)
            recs << QVariantMap{{QStringLiteral("DrugName"), QStringLiteral("卡片药%1").arg(i)},
                                {QStringLiteral("Amount"), i * 1.5},
                                {QStringLiteral("Reason"), QStringLiteral("过期%1").arg(i)},
                                {QStringLiteral("FrmMan"), QStringLiteral("经手人%1").arg(i)}};
        // Each map becomes one record, keyed by the map's keys.
        Rpt::Report report(def, Rpt::DataSet::fromRecords(recs));
        QString path = file(QStringLiteral("cards.pdf"));
        QVERIFY(report.exportPdf(path));
        QStringList pages = pdfPages(path);
        // By default all three cards flow onto a single page.
        QCOMPARE(pages.size(), 1);
        const QString& t = pages.first();
        // Within the page, card 1's name comes before its reason, and its last field comes before
        // card 2 begins.
        QVERIFY(t.indexOf(QStringLiteral("卡片药1")) < t.indexOf(QStringLiteral("过期1")));
        QVERIFY(t.indexOf(QStringLiteral("经手人1")) < t.indexOf(QStringLiteral("卡片药2")));
        // The third card's amount, 3×1.5, printed as #0.00.
        QVERIFY(t.contains(QStringLiteral("4.50")));
        QVERIFY(t.contains(QStringLiteral("销毁经手人")));

        // Changes the report's own copy of the definition after the first export. The next export
        // to the same path then gives one card per page: three pages, each numbered.
        report.def().cards().sheet();
        QVERIFY(report.exportPdf(path));
        pages = pdfPages(path);
        QCOMPARE(pages.size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(pages.at(i).contains(QStringLiteral("卡片药%1").arg(i + 1)) && pages.at(i).contains(pageNumber(i + 1)));
    }

    // The modal preview goes through Msg::execModal, and so do its print, page set-up and
    // file dialogs: a test drives each and never blocks.
    void previewPrintsExportsAndSetsUpPages()
    {
        Rpt::Report report(purchaseDef(), purchases(60));
        report.setPrintTime(PrintTime);
        // While the recorder lives, each modal dialog is handed to modalHandler instead of being
        // shown to a user.
        Msg::Recorder rec;
        const QString exported = file(QStringLiteral("exported.pdf"));
        const QString printed = file(QStringLiteral("printed.pdf"));
        QString title;
        int portrait = 0, landscape = 0;
        // Nested dialogs reach the same handler. The file dialog gets the export path, the print
        // dialog gets a PDF output file, and page set-up turns the page to landscape. The preview
        // branch calls page set-up last, so both files and `portrait` are counted before the turn.
        rec.modalHandler = [&](QDialog* dlg) {
            if (auto* fd = qobject_cast<QFileDialog*>(dlg)) {
                fd->selectFile(exported);
                return int(QDialog::Accepted);
            }
            if (auto* pd = qobject_cast<QPrintDialog*>(dlg)) {
                pd->printer()->setOutputFileName(printed);
                return int(QDialog::Accepted);
            }
            if (auto* sd = qobject_cast<QPageSetupDialog*>(dlg)) {
                sd->printer()->setPageOrientation(QPageLayout::Landscape);
                return int(QDialog::Accepted);
            }
            auto* preview = qobject_cast<Rpt::ReportPreview*>(dlg);
            if (!preview)
                return int(QDialog::Rejected);
            title = preview->windowTitle();
            portrait = preview->pageCount();
            preview->exportToPdf();
            preview->printReport();
            preview->pageSetup();
            landscape = preview->pageCount();
            return int(QDialog::Accepted);
        };
        // preview() returns what the handler returned for the preview dialog.
        QCOMPARE(report.preview(), int(QDialog::Accepted));
        QCOMPARE(title, QStringLiteral("药品购进纪录"));
        // Nothing was recorded while exporting, printing and setting up.
        QVERIFY(rec.records.empty());
        QCOMPARE(pdfPages(exported).size(), portrait);
        const QStringList pages = pdfPages(printed);
        QCOMPARE(pages.size(), portrait);
        QVERIFY(pages.last().contains(QStringLiteral("药品0060")));
        QVERIFY(pages.last().contains(PrintTimeText));
        // A landscape page holds fewer rows, so the count must grow after page set-up.
        QVERIFY2(landscape > portrait, qPrintable(QStringLiteral("%1 %2").arg(portrait).arg(landscape)));

        // A file that cannot be written is reported, not passed over.
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        // A folder that does not exist cannot be written, and the export must return false.
        QVERIFY(!report.exportPdf(QStringLiteral("/nonexistent-folder/x.pdf")));
    }

    // The preview draws only what is in sight, from the same layout as the print: its page
    // count and label match the PDF's pages, the pages it shows carry their rows, turning to
    // the last page shows it, and only a few drawn strips are kept.
    void previewShowsThePagesThatPrint()
    {
        // 230 rows with a wrapped column, so there are at least four pages and a short last one.
        Rpt::ReportDef def = purchaseDef();
        def.column(QStringLiteral("生产企业"), QStringLiteral("Name"), 30).wrapAt(20);
        Rpt::Report report(def, purchases(230));
        report.setPrintTime(PrintTime);
        const QString path = file(QStringLiteral("shown.pdf"));
        QVERIFY(report.exportPdf(path));
        const QStringList printed = pdfPages(path);
        const int printedPages = static_cast<int>(printed.size());
        QVERIFY(printedPages >= 4);
        static const QRegularExpression rowRe(QStringLiteral("药品\\d{4}"));
        // The last page holds fewer rows than the first; the ink comparison below relies on this.
        QVERIFY(printed.last().count(rowRe) < printed.first().count(rowRe));
        Msg::Recorder rec;
        QString firstLabel, lastLabel;
        int pages = 0, current = 0, kept = 0;
        QImage first, last, grabbed, firstAtZoom;
        rec.modalHandler = [&](QDialog* dlg) {
            auto* preview = qobject_cast<Rpt::ReportPreview*>(dlg);
            if (!preview)
                return int(QDialog::Rejected);
            // A fixed size, shown, so the viewport has real pixels to grab and a known number of
            // strips.
            preview->resize(900, 700);
            preview->show();
            Rpt::PageView* view = preview->previewWidget();
            // Grabbed before any page is turned, so it shows the top of page 1 at the current
            // zoom.
            grabbed = view->viewport()->grab().toImage();
            firstAtZoom = view->pageImage(0);
            auto* label = preview->findChild<QLabel*>();
            firstLabel = label->text();
            pages = preview->pageCount();
            // Turning to the next page and then to the last must leave the label and current page
            // on the last one.
            triggerAction(preview, QStringLiteral("下页"));
            triggerAction(preview, QStringLiteral("末页"));
            // Grabbing makes the view draw the last page, so keptStrips counts what was drawn
            // there.
            view->viewport()->grab();
            lastLabel = label->text();
            current = view->currentPage();
            kept = view->keptStrips();
            // Fitting whole pages in the view before taking page images for the ink comparison.
            view->fitInView();
            first = view->pageImage(0);
            last = view->pageImage(pages - 1);
            return int(QDialog::Accepted);
        };
        report.preview();
        QCOMPARE(pages, printedPages);
        QCOMPARE(firstLabel, QStringLiteral("第 1 页 / 共 %1 页").arg(printedPages));
        QCOMPARE(lastLabel, QStringLiteral("第 %1 页 / 共 %1 页").arg(printedPages));
        QCOMPARE(current, printedPages);
        // A screenful of strips, not the pages turned through.
        QVERIFY2(kept > 0 && kept <= 12, qPrintable(QString::number(kept)));
        // Pages of rows, the last one with fewer, as printed.
        QVERIFY2(ink(first) > 0.02, qPrintable(QString::number(ink(first))));
        QVERIFY2(ink(last) > 0.005 && ink(last) < ink(first), qPrintable(QStringLiteral("%1 %2").arg(ink(last)).arg(ink(first))));
        // The view drawn in strips shows the page as drawn whole: the page's top at the view's
        // top, beside the gray around it.
        const int left = (grabbed.width() - firstAtZoom.width()) / 2;
        const int height = std::min(grabbed.height() - 10, firstAtZoom.height());
        QVERIFY(left >= 0 && height > 100);
        const QImage shown = grabbed.copy(left, 10, firstAtZoom.width(), height);
        const QImage whole = firstAtZoom.copy(0, 0, firstAtZoom.width(), height);
        qint64 differ = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < shown.width(); ++x)
                differ += qAbs(qGray(shown.pixel(x, y)) - qGray(whole.pixel(x, y))) > 64;
        // A pixel differs when its gray levels differ by more than 64. Fewer than one pixel in 500
        // may differ.
        QVERIFY2(differ < shown.width() * height / 500, qPrintable(QString::number(differ)));
        QVERIFY(ink(shown) > 0.02);
    }

    // Pages placed again from where they begin, as painting does: groups that each start a page,
    // their headers and footers across page ends, the title on the first page only, the summary
    // at the end; every row once, in order.
    void groupPagesPlacedAgain()
    {
        // With the header on the first page only, the title must appear on page 1 and nowhere
        // else.
        Rpt::ReportDef def = purchaseDef();
        def.headerOnEveryPage = false;
        // pageBreak makes each supplier group start a new page.
        def.groupBy(QStringLiteral("Name"))
            .title([](const Rpt::Record& r) { return QStringLiteral("供应商：") + r.text(QStringLiteral("Name")); })
            .total({Rpt::text(QStringLiteral("小计")).at(QStringLiteral("药品通用名")), Rpt::count(QStringLiteral("笔数:"))})
            .pageBreak();
        // Groups of 10 rows, then one of 130 that runs over pages.
        Rpt::DataSet ds = purchases(30);
        // Rows 31..160 are copied from purchases(160) under one supplier. Names, dates and figures
        // continue in sequence, so the total equals that of 160 generated rows.
        Rpt::DataSet big = purchases(160);
        for (int r = 30; r < 160; ++r)
            ds.addRow({big.value(r, 0), QStringLiteral("供应商大"), big.value(r, 2), big.value(r, 3), big.value(r, 4)});
        Rpt::Report report(def, ds);
        const QString path = file(QStringLiteral("grouppages.pdf"));
        QVERIFY(report.exportPdf(path));
        const QStringList pages = pdfPages(path);
        QVERIFY2(pages.size() >= 5, qPrintable(QString::number(pages.size())));
        int next = 1;
        for (int p = 0; p < pages.size(); ++p) {
            const QString& t = pages.at(p);
            QCOMPARE(t.contains(QStringLiteral("测试药店药品购进记录")), p == 0);
            QVERIFY(t.contains(pageNumber(p + 1)));
            static const QRegularExpression rowRe(QStringLiteral("药品(\\d{4})"));
            // The loop advances `next` with each match, so every drug name must come in sequence
            // across pages.
            for (auto it = rowRe.globalMatch(t); it.hasNext(); ++next)
                QCOMPARE(it.next().captured(1).toInt(), next);
        }
        // Rows 1..160 each appeared exactly once.
        QCOMPARE(next, 161);
        // Each of the first three groups alone on its page, with its total.
        for (int g = 0; g < 3; ++g) {
            QVERIFY(pages.at(g).contains(QStringLiteral("供应商：供应商%1").arg(g + 1)));
            // Exactly one group title on each of the first three pages proves each group starts
            // its own page.
            QCOMPARE(pages.at(g).count(QStringLiteral("供应商：")), 1);
            QVERIFY(pages.at(g).contains(QStringLiteral("笔数:10")));
        }
        QVERIFY(pages.at(3).contains(QStringLiteral("供应商：供应商大")));
        const QString all = pages.join(QLatin1Char('\f'));
        // The big group's subtotal comes after its last row, even though the group runs over
        // several pages.
        QVERIFY(all.indexOf(QStringLiteral("药品0160")) < all.indexOf(QStringLiteral("笔数:130")));
        // Amounts i%7+1 for i=1..160: 22 runs of seven sum to 616, and rows 155..160 add
        // 2+3+4+5+6+7 = 27, which gives 643.
        QVERIFY(pages.last().contains(QStringLiteral("总计数量：643.00")));
    }

    // A long report previews as it is laid out: the preview opens with its first pages while the
    // rest are laid out beside the window, says so, draws what it has, and 末页 waits for the end
    // and shows the count a print gives.
    void previewShowsFirstPagesWhileLayingOut()
    {
        // The pages stop being laid out at row 2,000 until the test lets them go on.
        auto gate = std::make_shared<std::atomic<bool>>(false);
        // 3000 rows, held at row 2000, so the preview can only show the pages laid out before the
        // hold.
        Rpt::Report report(heldAt(gate, 2000), purchases(3000));
        // Opens the gate however the test ends, so the held layout can run to its end.
        auto open = qScopeGuard([gate] { *gate = true; });
        Msg::Recorder rec;
        // Starts true, so a false result proves the preview reported the layout as still running.
        bool laidOut = true;
        int shownPages = 0, pages = 0, current = 0;
        double firstInk = 0;
        QString during, after;
        rec.modalHandler = [&](QDialog* dlg) {
            auto* preview = qobject_cast<Rpt::ReportPreview*>(dlg);
            if (!preview)
                return int(QDialog::Rejected);
            preview->resize(900, 700);
            preview->show();
            // Read before the gate opens, while the layout is held at row 2000.
            laidOut = preview->laidOut();
            Rpt::PageView* view = preview->previewWidget();
            shownPages = view->pageCount();
            firstInk = ink(view->pageImage(0));
            during = preview->findChild<QLabel*>()->text();
            *gate = true;
            // 末页 waits for the layout to end. The label then shows the full count, and the current
            // page is the last.
            triggerAction(preview, QStringLiteral("末页"));
            after = preview->findChild<QLabel*>()->text();
            current = view->currentPage();
            pages = preview->pageCount();
            return int(QDialog::Accepted);
        };
        QCOMPARE(report.preview(), int(QDialog::Accepted));
        QVERIFY(!laidOut);
        // More than a page is shown, but far fewer pages than the whole report.
        QVERIFY2(shownPages >= 2 && shownPages < 60, qPrintable(QString::number(shownPages)));
        QVERIFY2(firstInk > 0.02, qPrintable(QString::number(firstInk)));
        // While laying out, the label shows the pages laid out so far instead of the total.
        QCOMPARE(during, QStringLiteral("第 1 页 / 已排 %1 页…").arg(shownPages));
        QPrinter printer(QPrinter::HighResolution);
        // The printer is set up from the report, so its page count is the one a print gives.
        report.setupPrinter(printer);
        const int printed = report.pageCount(&printer);
        QVERIFY(printed > 60);
        QCOMPARE(pages, printed);
        QCOMPARE(current, printed);
        QCOMPARE(after, QStringLiteral("第 %1 页 / 共 %1 页").arg(printed));
    }

    // The wait for the first page offers 取消: taken, no preview opens and the layout ends.
    void previewWaitCancelled()
    {
        auto gate = std::make_shared<std::atomic<bool>>(false);
        // Held from row 10, so the first page cannot be finished and the wait dialog is shown.
        Rpt::Report report(heldAt(gate, 10), purchases(200));
        auto open = qScopeGuard([gate] { *gate = true; });
        // The wait is shown at once. The guard restores 1000 ms so later tests are unaffected.
        Wait::setShowAfterMs(0);
        auto shownAfter = qScopeGuard([] { Wait::setShowAfterMs(1000); });
        Msg::Recorder rec;
        int opened = 0;
        rec.modalHandler = [&](QDialog*) {
            ++opened;
            return int(QDialog::Accepted);
        };
        QString shown;
        bool pressed = false;
        // Fires 400 ms into the wait. It reads the shown text, presses 取消 and opens the gate so
        // the layout can stop.
        QTimer::singleShot(400, [&] {
            shown = Wait::shownText();
            pressed = Wait::pressCancel();
            *gate = true;
        });
        QElapsedTimer t;
        t.start();
        // A cancelled wait makes preview() return Rejected.
        QCOMPARE(report.preview(), int(QDialog::Rejected));
        // Returning under 5 s shows the cancel ended the wait well before the 20 s a held row
        // could take.
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(shown, QStringLiteral("正在准备打印预览…"));
        QVERIFY(pressed);
        // The handler never ran, so no preview dialog opened.
        QCOMPARE(opened, 0);
    }

    void timing2000Rows()
    {
        Rpt::ReportDef def = purchaseDef();
        def.column(QStringLiteral("生产企业"), QStringLiteral("Name"), 30).wrapAt(20);
        Rpt::Report report(def, purchases(2000));
        const QString path = file(QStringLiteral("big.pdf"));
        QElapsedTimer t;
        t.start();
        // The page count alone is timed first, then the PDF, then the preview.
        const int pages = pagesOf(report, file(QStringLiteral("count2.pdf")));
        const qint64 layoutMs = t.restart();
        QVERIFY(report.exportPdf(path));
        const qint64 pdfMs = t.restart();
        {
            Msg::Recorder rec;
            int shown = 0;
            rec.modalHandler = [&](QDialog* dlg) {
                // The cast assumes the only modal dialog here is the preview.
                shown = static_cast<Rpt::ReportPreview*>(dlg)->pageCount();
                return int(QDialog::Accepted);
            };
            report.preview();
            QCOMPARE(shown, pages);
        }
        const qint64 previewMs = t.elapsed();
        qInfo("2000 rows, %d pages: page count %lld ms, PDF %lld ms, preview %lld ms", pages, layoutMs, pdfMs, previewMs);
        // Only the PDF time has a limit; the other times are just logged.
        QVERIFY2(pdfMs < 3000, qPrintable(QString::number(pdfMs)));
        QCOMPARE(pdfPages(path).size(), pages);
    }
};

// QTEST_MAIN creates the application and runs every test slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReport)
#include "test_report.moc"
