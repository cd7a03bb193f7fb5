/*
 * Turns a settlement's print record into a printed form. PrintSettlementForm picks the path by
 * form: receipts go to PrintReceipt (raw bytes to a Pos58 port, or a painted Windows receipt), and
 * the invoice, delivery note and two-part form go to PrintSettlementDocument. That reads Drug.ini
 * through ReadFormSettings, builds a FormLayout of positioned texts and rules with one of the
 * layout functions, and paints it with PrintFormLayout. The layout functions only compute
 * positions from the print record, the settings and a FormContext; reading the settings and
 * printing are the only steps with effects, and a bad setting stops the print before any layout is
 * built.
 */
#include "sales/SettlementForms.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Gbk.h"
#include "app/PrintHelpers.h"
#include "app/Report.h"
#include "app/Settings.h"
#include "sales/RawPort.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <cmath>

namespace {

// Widens the print record's float fields to double for Format's argument list.
double f(float v)
{
    return static_cast<double>(v);
}

// Negative counts give no spaces, so a store name wider than its centring span starts at the
// margin: (38 - 40) / 2 - 1 = -2 gives "".
QString spaces(int n)
{
    return QString(n > 0 ? n : 0, QLatin1Char(' '));
}

QString dash44()
{
    return QString(44, QLatin1Char('-'));
}

// The moment printed is the context's clock at print time, not the sale lines' SaleTime.
QString timeText(const FormContext& c)
{
    return c.now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Whole quantities print as they always did ("%-8.0f"); part quantities keep up to two
// decimals in the same field instead of rounding 0.5 to "0".
QString quantityField(double q)
{
    // For example 3.0 gives "3" in the eight-wide field, while 0.5 becomes "0.50" and then "0.5"
    // once trailing zeros are chopped.
    if (q == std::floor(q))
        return Format(QStringLiteral("%-8.0f"), {q});
    QString t = QString::number(q, 'f', 2);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    return Format(QStringLiteral("%-8s"), {t});
}

// Collects [Print] and [InVoice] values; ok turns false at the first bad key and stays false.
struct Reader {
    Settings& ini;
    QString* message;
    bool ok = true;

    void fail(const char* section, const char* key)
    {
        // Only the first bad key is named, because ok is already false for later ones.
        if (ok && message)
            *message = QStringLiteral("打印失败,Drug.ini [%1] %2 设置有误!").arg(QLatin1String(section), QLatin1String(key));
        ok = false;
    }
    // A [Print] key: written back with its default when missing or empty.
    int print(Settings::Layout key, const char* name, int def, bool strict)
    {
        // In strict mode only non-empty text that does not parse fails; otherwise receiptLayout
        // supplies the value, the default included.
        const QString text = ini.receiptLayoutText(key).trimmed();
        if (strict && !text.isEmpty() && !ParseInt(text)) {
            fail("Print", name);
            return def;
        }
        return ini.receiptLayout(key, def);
    }
    // An [InVoice] key; required keys have no default.
    int invoice(Settings::Invoice key, const char* name, int def, bool strict, bool required = false)
    {
        // Unlike print, nothing is written back: an empty key yields the default and fails only
        // when it is both required and strict.
        const QString text = ini.invoice(key).trimmed();
        if (text.isEmpty()) {
            if (required && strict)
                fail("InVoice", name);
            return def;
        }
        const std::optional<int> v = ParseInt(text);
        if (!v) {
            if (strict)
                fail("InVoice", name);
            return def;
        }
        return *v;
    }
};


} // namespace

// Keys are checked strictly only for the delivery note; the invoice and the two-part form quietly
// fall back to defaults, such as a left margin of 10 for the invoice and 200 otherwise.
bool ReadFormSettings(PrintForm form, FormSettings* s, QString* message)
{
    using L = Settings::Layout;
    using I = Settings::Invoice;
    Settings ini;
    const bool note = form == PrintForm::DeliveryNote;
    Reader r{ini, message};
    s->left = r.print(L::Left, "Left", form == PrintForm::Invoice ? 10 : 200, note);
    s->size = r.print(L::Size, "Size", 60, note);
    s->fontSize = r.print(L::FontSize, "FontSize", note ? 9 : 7, note);
    s->pageHeight = r.print(L::PageHeight, "PageHeight", 50, note);
    s->pageWidth = r.print(L::PageWidth, "PageWidth", 1000, note);
    // Saved only when reading the [Print] keys changed the file, i.e. a default was written back;
    // the [InVoice] reads below never change it.
    if (ini.changed())
        ini.save();
    s->top = r.invoice(I::Top, "Top", 20, note, true);
    s->bTop = r.invoice(I::bTop, "bTop", 60, note, true);
    // Only the delivery note draws a ruled grid, so only it reads the grid geometry; the other
    // forms keep FormSettings' own values.
    if (note) {
        s->len = r.invoice(I::Len, "Len", 1100, true);
        s->lineLeft = r.invoice(I::lineleft, "lineleft", 30, true);
        s->lineTop = r.invoice(I::lineTop, "lineTop", 20, true);
        s->p1 = r.invoice(I::P1, "P1", 560, true);
        s->space = r.invoice(I::space, "space", 100, true);
        s->drugIdl = r.invoice(I::DrugIDl, "DrugIDl", 80, true);
        s->pageLeft = r.invoice(I::PageLeft, "PageLeft", 0, true, true);
        s->pageGap = r.invoice(I::PosNo, "PosNo", 0, true, true);
    }
    // These identification texts are printed as they stand, with no check and whatever the form.
    s->taxNo = ini.invoice(I::TaxNo);
    s->tradeNo = ini.invoice(I::TradeNo);
    s->enterpriseCode = ini.invoice(I::EnterpriseCode);
    s->posNo = ini.invoice(I::PosNo);
    s->invoiceNo = ini.invoice(I::InvoiceNo);
    // False when any strict key was bad; s then holds the default for that key.
    return r.ok;
}

FormLayout InvoiceLayout(const TPrntInfo& info, const QString& ticket, ReceiptVariant variant, const FormSettings& s,
                         const FormContext& c)
{
    FormLayout l;
    l.paperWidth = s.pageWidth;
    // The paper is 2n + 11 rows of pageHeight, so three lines with the default pageHeight of 50
    // give 17 × 50 = 850 units.
    l.paperLength = (2 * info.lineCount() + 11) * s.pageHeight;
    l.fontSize = s.fontSize;
    l.docName = QStringLiteral("发票 ") + ticket;
    int y = s.top + s.size;
    auto line = [&](const QString& text) {
        l.texts.push_back({s.left, y, text});
        y += s.size;
    };
    // Centres the name in 38 byte columns, where GBK counts a Chinese character as two: a
    // ten-character name is 20 bytes, giving (38 - 20) / 2 - 1 = 8 spaces.
    line(spaces((38 - Gbk::byteLength(info.StoreName)) / 2 - 1) + info.StoreName);
    line(dash44());
    line(Format(QStringLiteral("%-6s%-18s%6s%6s%6s"), {"药品ID", "药品名称", "单价", "数量", "金额"}));
    for (const TPrntDrugDetail& d : info.Lines)
        line(Format(QStringLiteral("%-6d%-18.18s%6.2f%6.2f%6.2f"), {d.Drug_ID, d.DrugName, f(d.Price), f(d.Amount), f(d.Sum)}));
    // The totals block starts at the fixed position bTop, not below the last sale line.
    y = s.bTop;
    line(dash44());
    line(Format(QStringLiteral("%-25s%6s%11.2f"), {QStringLiteral("总计:") + AmountInWords(f(info.Due)), "合计:", f(info.Due)}));
    line(Format(QStringLiteral("%-5s%-20s%6s%11.2f"), {"电话:", c.storeTel, "收现:", f(info.Cash)}));
    line(Format(QStringLiteral("%-5s%-20s%6s%11.2f"), {"地址:", c.storeAddress, "找还:", f(info.Change)}));
    line(Format(QStringLiteral("%-8s%-30s"), {"税号:", s.taxNo}));
    line(Format(QStringLiteral("%-8s%-16.16s%-8s%-14.10s"), {"收款人:", c.operatorNumber, "交易号:", s.tradeNo}));
    line(Format(QStringLiteral("%-8s%-18.18s%-8s%-14s"),
                {"时间:", timeText(c), "发票号:", variant == ReceiptVariant::WalkIn ? ticket : s.invoiceNo}));
    line(Format(QStringLiteral("%-10s%-14s%-8s%-10s"), {"企业代码:", s.enterpriseCode, "Pos机号:", s.posNo}));
    return l;
}

FormLayout DeliveryNoteLayout(const TPrntInfo& info, ReceiptVariant variant, const FormSettings& s, const FormContext& c)
{
    const int n = info.lineCount();
    // Six lines fit on a page: 13 lines give (13 - 1) / 6 + 1 = 3 pages, and no lines still give
    // one empty page.
    const int pages = n > 0 ? (n - 1) / 6 + 1 : 1;
    const int lh = s.size;
    // The horizontal rules span from lineLeft before the text margin to len after it; value
    // columns start pageLeft to the right of the margin.
    const int ruleLeft = s.left - s.lineLeft;
    const int ruleRight = s.left + s.len;
    const int values = s.left + s.pageLeft;
    FormLayout l;
    l.paperWidth = s.pageWidth;
    l.paperLength = pages * s.pageHeight;
    l.fontSize = s.fontSize;
    l.docName = QStringLiteral("商品配送单");
    const QString buyer = (variant == ReceiptVariant::WalkIn ? QStringLiteral("购货单位") : QStringLiteral("购货单位: ")) + info.CustomerText;
    auto text = [&l](int x, int y, const QString& t) { l.texts.push_back({x, y, t}); };
    auto hrule = [&](int y) { l.rules.push_back({ruleLeft, y, ruleRight, y}); };
    auto vrule = [&l](int x, int y1, int y2) { l.rules.push_back({x, y1, x, y2}); };

    int y = s.top;
    for (int k = 0; k < pages; ++k) {
        // Each page's footer sits bTop below that page's top, whatever the number of lines on it.
        const int footer = y - s.top + s.bTop;
        // The store name and the title are centred over the span left + len (centreSpan), three
        // points larger, 80 and 40 units above the page's first row; their x is ignored.
        l.texts.push_back({0, y - 80, info.StoreName, 3, s.left + s.len});
        l.texts.push_back({0, y - 40, QStringLiteral("商品配送单"), 3, s.left + s.len});
        text(s.left, y, Format(QStringLiteral("%-70.70s"), {buyer}));
        text(values, y,
             Format(QStringLiteral("%-70s%-8s%-4s%-6s"), {QStringLiteral("日期:") + timeText(c), QStringLiteral("第 %1 页").arg(k + 1),
                                                          "共", QStringLiteral("%1页").arg(pages)}));
        y += 2 * lh;
        double pageTotal = 0;
        const int r = y - s.lineTop;
        hrule(r - lh);
        // The grid rules are drawn for all six rows, so a short last page still shows empty rows.
        for (int i = 0; i <= 5; ++i)
            hrule(r + i * lh);
        text(s.left, y - lh, Format(QStringLiteral("%4s"), {"编号"}));
        text(s.left + 50, y - lh, Format(QStringLiteral("%-64.64s"), {"药品名称  /  规格  /  产地厂商"}));
        text(values, y - lh,
             Format(QStringLiteral("%-14s%-14s%-14s%-14s%-14s%-14s%-14s"), {"单位", "数量", "单价", "金额", "批号", "有效期", "零售价"}));
        for (int j = 0; j < 6 && k * 6 + j < n; ++j) {
            const TPrntDrugDetail& d = info.Lines[static_cast<size_t>(k * 6 + j)];
            // The note's amounts are quantity x price, also where the print line carries cost.
            const double amount = f(d.Amount) * f(d.Price);
            text(s.left, y, Format(QStringLiteral("%4d"), {k * 6 + j + 1}));
            text(s.left + 50, y, Format(QStringLiteral("%-70.70s"), {d.DrugName + u'/' + d.DrugSpec + u'/' + d.Manufacturer}));
            text(values, y,
                 Format(QStringLiteral("%-16.16s%-16.2f%-16.2f%-14.2f%-14.14s%-14.14s%-14.14s"),
                        {d.DrugUnit, f(d.Amount), f(d.Price), amount, d.ProductNo, d.ValidTime, ""}));
            y += lh;
            pageTotal += amount;
        }
        y = footer;
        hrule(footer - s.lineTop);
        vrule(ruleLeft + s.drugIdl, r - lh, footer - s.lineTop);
        vrule(ruleLeft, r - lh, footer - s.lineTop + lh);
        // Column separators sit at absolute positions p1 + i × space, not offset by the left
        // margin.
        for (int i = 0; i <= 6; ++i)
            vrule(s.p1 + i * s.space, r - lh, footer - s.lineTop);
        vrule(ruleRight, r - lh, footer - s.lineTop + lh);
        text(s.left, footer,
             Format(QStringLiteral("%-120s%-10s%11.2f"), {QStringLiteral("人民币(大写): ") + AmountInWords(pageTotal), "(小写)￥:", pageTotal}));
        hrule(footer - s.lineTop + lh);
        text(s.left, footer + 50,
             Format(QStringLiteral("%-24.24s%-20s%-18s%20s%-18s%20s"), {QStringLiteral("开票: ") + info.SalerName, "复核: ", "", "送货:", "", ""}));
        // The next page starts pageGap plus top below this page's footer line.
        y = footer + s.pageGap + s.top;
    }
    return l;
}

FormLayout TwoPartFormLayout(const TPrntInfo& info, const QString& ticket, const FormSettings& s, const FormContext& c)
{
    const int lh = s.size;
    FormLayout l;
    l.paperWidth = s.pageWidth;
    // The paper is n + 8 rows of pageHeight.
    l.paperLength = (info.lineCount() + 8) * s.pageHeight;
    l.fontSize = s.fontSize;
    l.docName = QStringLiteral("双联单 ") + ticket;
    int y = 20;
    l.texts.push_back({s.left, y,
                       spaces((152 - Gbk::byteLength(info.StoreName)) / 2 - 52) + QStringLiteral("====欢迎光临") + info.StoreName
                           + QStringLiteral("===="),
                       4});
    y += 2 * lh;
    l.texts.push_back({s.left, y, Format(QStringLiteral("%-6s%-48s%-6s%-16s"), {"客户:", info.CustomerText, "编号:", ticket})});
    y += lh;
    l.texts.push_back(
        {s.left, y, Format(QStringLiteral("%-32s%-14s%-8s%-8s%-8s%-8s"), {"通用名", "规格", "单位", "数量", "单价", "金额"})});
    // A third of a row separates the column heads, and the totals below, from the line block.
    y += lh + lh / 3;
    for (const TPrntDrugDetail& d : info.Lines) {
        l.texts.push_back({s.left, y,
                           Format(QStringLiteral("%-32.32s%-14.14s%-8s"), {d.DrugName, d.DrugSpec, d.DrugUnit}) + quantityField(f(d.Amount))
                               + Format(QStringLiteral("%-8.2f%-8.2f"), {f(d.Price), f(d.Sum)})});
        y += lh;
    }
    y += lh / 3;
    l.texts.push_back({s.left, y, Format(QStringLiteral("%-15s%-40.2f%-6s%-28s"), {"合计金额(小写):", f(info.Due), "地址", c.storeAddress})});
    y += lh;
    l.texts.push_back(
        {s.left, y, Format(QStringLiteral("%-15s%-40s%-6s%-28s"), {"合计金额(大写):", AmountInWords(f(info.Due)), "电话:", c.storeTel})});
    y += lh;
    l.texts.push_back({s.left, y, Format(QStringLiteral("%-8s%-10s%-8s%-10s"), {"销售员:", info.SalerName, "收银员：", c.operatorNumber})});
    return l;
}

FormLayout WindowsReceiptLayout(const TPrntInfo& info, const QString& ticket, ReceiptVariant variant,
                                const WindowsReceiptSettings& settings, const ReceiptFooter& footer)
{
    FormLayout l;
    l.paperWidth = settings.pageWidth;
    l.paperLength = WindowsReceiptPaperLength(info.lineCount(), variant, settings.pageHeight);
    l.fontSize = settings.fontSize;
    l.docName = QStringLiteral("小票 ") + ticket;
    const QStringList lines = WindowsReceiptLines(info, ticket, variant, settings, footer);
    // A named customer's receipt starts one row lower than a walk-in's.
    const int firstY = variant == ReceiptVariant::NamedCustomer ? 20 + settings.size : 20;
    for (int i = 0; i < lines.size(); ++i)
        l.texts.push_back({settings.left, firstY + i * settings.size, lines.at(i)});
    return l;
}

// Paints a layout on the printer; on failure error receives only the printer's name.
bool PrintFormLayout(QPrinter& printer, const FormLayout& layout, QString* error)
{
    SetUserPaperSize(printer, layout.paperWidth, layout.paperLength);
    printer.setFullPage(true);
    printer.setDocName(layout.docName);

    QPainter p;
    if (!p.begin(&printer)) {
        if (error)
            *error = printer.printerName();
        return false;
    }
    // Layout units are 1/600 inch, whatever the printer's resolution.
    const double scale = printer.resolution() / 600.0;
    p.scale(scale, scale);
    // A fixed-pitch face whose Chinese characters are two Latin ones wide, as the byte widths
    // of the lines assume (the forms' own face has no Chinese glyphs here).
    auto font = [&layout](int delta) {
        QFont font;
        font.setFamilies(FontFamilies(QString::fromLatin1(MonoFontFamily)));
        font.setStyleHint(QFont::TypeWriter);
        // Points become 1/600-inch pixels: a 9 pt face plus delta 0 gives 9 × 600 / 72 = 75, and
        // never less than 1.
        font.setPixelSize(qMax(1, qRound((layout.fontSize + delta) * 600.0 / 72.0)));
        return font;
    };
    for (const FormText& t : layout.texts) {
        p.setFont(font(t.fontDelta));
        const QFontMetrics m = p.fontMetrics();
        // A centred text is centred from x = 0 over centreSpan: a span of 1100 and a width of 300
        // put it at 400.
        const int x = t.centreSpan > 0 ? (t.centreSpan - m.horizontalAdvance(t.text)) / 2 : t.x;
        // A layout y is the text's top; drawText takes the baseline, hence the ascent.
        p.drawText(x, t.y + m.ascent(), t.text);
    }
    // Rules are drawn after all texts, two units wide, which is 1/300 inch.
    p.setPen(QPen(Qt::black, 2));
    for (const FormRule& r : layout.rules)
        p.drawLine(r.x1, r.y1, r.x2, r.y2);
    if (!p.end()) {
        if (error)
            *error = printer.printerName();
        return false;
    }
    return true;
}

// Prints the invoice, delivery note or two-part form; a bad setting is reported both through
// message and error, and nothing is printed.
bool PrintSettlementDocument(PrintForm form, const TPrntInfo& info, const QString& ticket, ReceiptVariant variant,
                             QString* error, QString* message)
{
    FormSettings s;
    QString bad;
    if (!ReadFormSettings(form, &s, &bad)) {
        if (message)
            *message = bad;
        if (error)
            *error = bad;
        return false;
    }
    // One context, and so one printed time, serves the whole document.
    const FormContext c{CurrentOperator.Oper_ID, QDateTime::currentDateTime(), CurStoreTel, CurStoreAddress};
    FormLayout layout;
    switch (form) {
    case PrintForm::Invoice:
        layout = InvoiceLayout(info, ticket, variant, s, c);
        break;
    case PrintForm::DeliveryNote:
        layout = DeliveryNoteLayout(info, variant, s, c);
        break;
    case PrintForm::TwoPartForm:
        layout = TwoPartFormLayout(info, ticket, s, c);
        break;
    // Receipts and "no print" are handled by PrintSettlementForm; here they count as done.
    case PrintForm::None:
    case PrintForm::Receipt:
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    UseReceiptPdfOutput(printer);
    return PrintFormLayout(printer, layout, error);
}

// ---- The receipt and form of a settlement on their printers --------------------------------------

bool PrintWindowsReceipt(QPrinter& printer, const TPrntInfo& info, const QString& ticket, ReceiptVariant variant,
                         const WindowsReceiptSettings& settings, const ReceiptFooter& footer, QString* error)
{
    return PrintFormLayout(printer, WindowsReceiptLayout(info, ticket, variant, settings, footer), error);
}

bool PrintReceipt(const TPrntInfo& info, const QString& ticket, ReceiptVariant variant, QString* error)
{
    const ReceiptFooter footer = CurrentReceiptFooter();
    const Settings ini;
    // A Pos58 printer gets raw bytes on its configured connection; any non-zero result is a
    // failure that names the port.
    if (ini.printerType() == QLatin1String("Pos58")) {
        const QString port = ini.pos58Connection();
        if (PrintRawBytesToPort(Pos58ReceiptBytes(info, ticket, variant, footer), port) != 0) {
            if (error)
                *error = port;
            return false;
        }
        return true;
    }

    const WindowsReceiptSettings settings = ReadWindowsReceiptSettings();
    QPrinter printer(QPrinter::HighResolution);
    UseReceiptPdfOutput(printer);
    if (!PrintWindowsReceipt(printer, info, ticket, variant, settings, footer, error))
        return false;
    // The cash drawer hangs on the receipt printer: a second, raw job opens it.
    if (variant == ReceiptVariant::WalkIn && settings.printerType == QLatin1String("Epson"))
        return SendRawPrintJob(printer.printerName(), DrawerKickBytes(), error);
    return true;
}

// The single entry for a settlement's print: None prints nothing and succeeds, Receipt goes to the
// receipt printer, and the other forms are laid out and printed.
bool PrintSettlementForm(PrintForm form, const TPrntInfo& info, const QString& ticket, ReceiptVariant variant, QString* error,
                         QString* message)
{
    switch (form) {
    case PrintForm::None:
        return true;
    case PrintForm::Receipt:
        return PrintReceipt(info, ticket, variant, error);
    case PrintForm::DeliveryNote:
    case PrintForm::Invoice:
    case PrintForm::TwoPartForm:
        return PrintSettlementDocument(form, info, ticket, variant, error, message);
    }
    // A form value outside these cases is treated as printed.
    return true;
}
