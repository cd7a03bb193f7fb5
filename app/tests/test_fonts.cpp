// Every character the programs show or print is drawn by the font it is shown in, and a printed
// PDF's text reads back as the characters printed. The texts are the string literals of the
// programs' sources (captions, labels, messages, list titles, report texts), the rows the
// delivered database is seeded with and the delivered Drug.ini; the screens' own controls are
// checked as shown by the layout check.
#include "Fonts.h"
#include "LayoutCheck.h"
#include "Report.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace TestSupport;

namespace {

QString sourceDir()
{
    return qEnvironmentVariable("KELVARO_SOURCE_DIR");
}

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The contents of the string and character literals of C++ text, comments left out. Escapes
// other than an escaped quote or backslash are dropped: they stand for bytes, not for text.
QStringList cppLiterals(const QString& src)
{
    QStringList out;
    const qsizetype n = src.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = src.at(i);
        if (c == QLatin1Char('/') && i + 1 < n && src.at(i + 1) == QLatin1Char('/')) {
            i = src.indexOf(QLatin1Char('\n'), i);
            if (i < 0)
                break;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && src.at(i + 1) == QLatin1Char('*')) {
            i = src.indexOf(QStringLiteral("*/"), i + 2);
            if (i < 0)
                break;
            i += 2;
            continue;
        }
        if (c == QLatin1Char('R') && i + 1 < n && src.at(i + 1) == QLatin1Char('"')
            && (i == 0 || !(src.at(i - 1).isLetterOrNumber() || src.at(i - 1) == QLatin1Char('_'))
                || src.mid(i - 2, 2) == QLatin1String("u8") || src.at(i - 1) == QLatin1Char('u') || src.at(i - 1) == QLatin1Char('L'))) {
            const qsizetype open = src.indexOf(QLatin1Char('('), i + 2);
            const QString delim = QLatin1Char(')') + src.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const qsizetype end = src.indexOf(delim, open + 1);
            if (open < 0 || end < 0)
                break;
            out << src.mid(open + 1, end - open - 1);
            i = end + delim.size();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            QString lit;
            ++i;
            while (i < n && src.at(i) != c) {
                if (src.at(i) == QLatin1Char('\\') && i + 1 < n) {
                    const QChar e = src.at(i + 1);
                    if (e == QLatin1Char('"') || e == QLatin1Char('\'') || e == QLatin1Char('\\'))
                        lit += e;
                    i += 2;
                    continue;
                }
                lit += src.at(i++);
            }
            ++i;
            out << lit;
            continue;
        }
        ++i;
    }
    return out;
}

// The programs' texts: sources of every folder but the tests, the schema's seeded rows, the
// delivered Drug.ini's values.
QStringList programTexts()
{
    QStringList texts;
    for (const char* folder : {"app", "masterdata", "stock", "sales", "quality", "admin", "maintenance", "odbcsetup"}) {
        QDirIterator it(sourceDir() + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.contains(QLatin1String("/tests/")))
                texts << cppLiterals(readAll(path));
        }
    }
    QDirIterator schema(sourceDir() + QStringLiteral("/data/schema"), {QStringLiteral("*.sql")}, QDir::Files);
    static const QRegularExpression sqlText(QStringLiteral("'((?:[^']|'')*)'"));
    while (schema.hasNext())
        for (const QString& line : readAll(schema.next()).split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                for (const QRegularExpressionMatch& m : sqlText.globalMatch(line))
                    texts << m.captured(1);
    for (const QString& line : readAll(sourceDir() + QStringLiteral("/data/workdir/Drug.ini")).split(QLatin1Char('\n')))
        texts << line.section(QLatin1Char('='), 1);
    return texts;
}

// Each character once, in code order, blanks and control characters left out.
QString characters(const QStringList& texts)
{
    QSet<uint> seen;
    for (const QString& t : texts)
        for (const uint c : t.toUcs4())
            if (!QChar::isSpace(c) && QChar::category(c) != QChar::Other_Control && QChar::category(c) != QChar::Other_Format)
                seen.insert(c);
    QList<uint> sorted(seen.begin(), seen.end());
    std::sort(sorted.begin(), sorted.end());
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(sorted.constData()), sorted.size());
}

QFont reportFont()
{
    QFont f;
    f.setFamilies(FontFamilies(QString::fromLatin1(Rpt::FontFamily)));
    f.setPointSize(9);
    return f;
}

QFont monoFont()
{
    QFont f;
    f.setFamilies(FontFamilies(QString::fromLatin1(MonoFontFamily)));
    return f;
}

} // namespace

class TestFonts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!sourceDir().isEmpty(), "KELVARO_SOURCE_DIR is not set");
        for (const char* family : {FontFamily, MonoFontFamily})
            QVERIFY2(QFontDatabase::hasFamily(QString::fromLatin1(family)), family);
    }

    // The texts are found: the captions and messages of the screens, the seeded rows.
    void textsAreGathered()
    {
        const QString chars = characters(programTexts());
        for (const char* t : {"℃", "药品采购合同", "数据库连接出错,请检查!", "赠送出库", "甲方签字：", "￥"})
            for (const QChar c : QString::fromUtf8(t))
                QVERIFY2(c.isSpace() || chars.contains(c), t);
        // Comments are no texts.
        QCOMPARE(cppLiterals(QStringLiteral("// ⻚\n/* ⾯ */ QStringLiteral(\"页\\\"\") + '\\\\' + R\"x(面)x\"")),
                 QStringList({QStringLiteral("页\""), QStringLiteral("\\"), QStringLiteral("面")}));
    }

    // Each character has a glyph that draws something in the screens', the reports' and the
    // receipt forms' font (the fallback counts where the family lacks one).
    void everyCharacterIsDrawn()
    {
        const QString chars = characters(programTexts());
        for (const QFont& font : {ProgramFont(), ProgramFont(9), reportFont(), monoFont()})
            QVERIFY2(LayoutCheck::undrawn(chars, font).isEmpty(),
                     qPrintable(QStringLiteral("%1 draws nothing for: %2").arg(QFontInfo(font).family(), LayoutCheck::undrawn(chars, font))));
    }

    // A glyph that exists but is empty counts as not drawn, as one that is missing does.
    void emptyGlyphsAreFound()
    {
        QCOMPARE(LayoutCheck::undrawn(QString(QChar(0x0378)) + QStringLiteral("药 "), ProgramFont()), QString(QChar(0x0378)));
        if (!QFontDatabase::hasFamily(QStringLiteral("WenQuanYi Micro Hei")))
            QSKIP("the family with the empty ℃ is not installed");
        QFont older(QStringLiteral("WenQuanYi Micro Hei"));
        QCOMPARE(LayoutCheck::undrawn(QStringLiteral("温度℃"), older), QStringLiteral("℃"));
    }

    // Printed through the report engine, every character reads back from the PDF as itself
    // (no radical or compatibility form in place of an ideograph).
    void printedTextReadsBack()
    {
        if (!havePdfToText())
            QSKIP("pdftotext is missing");
        const QString chars = characters(programTexts());
        Rpt::DataSet rows({QStringLiteral("Text")});
        QStringList expected;
        const QList<uint> codes = chars.toUcs4();
        for (qsizetype i = 0; i < codes.size(); i += 30) {
            QString line;
            for (qsizetype j = i; j < std::min(i + 30, codes.size()); ++j)
                line += QString::fromUcs4(reinterpret_cast<const char32_t*>(&codes[j]), 1) + QLatin1Char(' ');
            rows.addRow({line});
            expected << line.remove(QLatin1Char(' '));
        }
        Rpt::ReportDef def;
        def.pageFooter = false;
        def.column(QStringLiteral("文字"), QStringLiteral("Text"), 180).noWrap();
        const QString path = tempDir() + QStringLiteral("/chars.pdf");
        QVERIFY(Rpt::Report(def, rows).exportPdf(path));
        QString read = pdfText(path);
        read.remove(QRegularExpression(QStringLiteral("\\s")));
        for (const QString& line : expected)
            QVERIFY2(read.contains(line), qPrintable(QStringLiteral("printed %1, read back something else").arg(line)));
    }
};

QTEST_MAIN(TestFonts)
#include "test_fonts.moc"
