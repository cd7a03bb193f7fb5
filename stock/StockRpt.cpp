/*
 * Builds the Rpt::ReportDef print layouts for receipt, stock-out and supplier-account records. A
 * column is described as a Col value made by small helpers and joined into lists with operator+,
 * then turned into report columns by addColumns. For inspection records, ChooseInspectionLayout
 * maps the site strings to a layout letter, and InspectionRecordDef builds that letter's columns.
 * Totals print from the figures passed in; no def recomputes them.
 */
#include "StockRpt.h"

#include "app/Common.h"
#include "app/PrintHelpers.h"

#include <tuple>
#include <vector>

namespace {

// This is the date form the period line shows.
QString day(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Every money and quantity total uses two decimals.
QString money(double v)
{
    return FormatFloat(QStringLiteral("#0.00"), v);
}

// Adds the line "from 至 to" under the title.
void period(Rpt::ReportDef& def, const QDate& from, const QDate& to)
{
    def.line(day(from) + QStringLiteral(" 至 ") + day(to));
}

// One printed column. The layouts differ only in their lists of these.
struct Col {
    // Blank prints nothing in its cells and leaves room to fill in by hand. Date and Number apply
    // the format.
    enum Kind { Text, Number, Blank, Date };
    Kind kind = Text;
    const char* title = "";
    const char* field = "";
    // Width in millimetres; 20 unless a helper sets it.
    double mm = 20;
    const char* format = ""; // Number and Date
    int wrap = 0;            // wrapped at so many bytes a line
    int bytes = 0;           // only the first so many bytes, whole characters
    bool inspection = false; // no width where a layout leaves the inspection out
};

// The common factory; each helper below sets one field more.
Col column(Col::Kind kind, const char* title, const char* field, double mm)
{
    Col c;
    c.kind = kind;
    c.title = title;
    c.field = field;
    c.mm = mm;
    return c;
}

Col text(const char* title, const char* field, double mm, int wrap = 0)
{
    Col c = column(Col::Text, title, field, mm);
    c.wrap = wrap;
    return c;
}

Col number(const char* title, const char* field, double mm, const char* format)
{
    Col c = column(Col::Number, title, field, mm);
    c.format = format;
    return c;
}

Col blank(const char* title, double mm)
{
    return column(Col::Blank, title, "", mm);
}

// By default a Date column shows the receipt's StockDate at 16 mm as yy-mm-dd.
Col date(const char* title, double mm = 16, const char* field = "StockDate", const char* format = "yy-mm-dd")
{
    Col c = column(Col::Date, title, field, mm);
    c.format = format;
    return c;
}

// Combines a byte cut with wrapping. For example, cut("通用名", "DrugName", 24, 44, 20) keeps 44
// bytes wrapped at 20, which is at most three lines.
Col cut(const char* title, const char* field, double mm, int bytes, int wrap)
{
    Col c = text(title, field, mm, wrap);
    c.bytes = bytes;
    return c;
}

// Takes a copy and returns it marked, so it can wrap any helper's result inline.
Col inspection(Col c)
{
    c.inspection = true;
    return c;
}

// Takes the left list by value and appends the right, so layouts can chain shared column sets.
std::vector<Col> operator+(std::vector<Col> a, const std::vector<Col>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Adds the columns in list order, and span indices count on that order.
void addColumns(Rpt::ReportDef& def, const std::vector<Col>& cols, bool hideInspection = false)
{
    for (const Col& c : cols) {
        const QString title = QString::fromUtf8(c.title);
        const QString field = QString::fromLatin1(c.field);
        // A hidden inspection column is still added with width 0, so later column indices stay the
        // same.
        const double mm = c.inspection && hideInspection ? 0 : c.mm;
        Rpt::Column* col = nullptr;
        switch (c.kind) {
        case Col::Text:
            if (c.bytes > 0) {
                const int bytes = c.bytes;
                // The lambda copies field and bytes, because it is called after this loop
                // iteration ends.
                col = &def.column(title, [field, bytes](const Rpt::Record& r) { return QVariant(DbcsLeft(r.text(field), bytes)); }, mm);
            } else {
                col = &def.column(title, field, mm);
            }
            break;
        case Col::Number:
            // Numbers are right-aligned with the column's format.
            col = &def.column(title, field, mm).fmt(QLatin1String(c.format)).right();
            break;
        case Col::Blank:
            // An empty QVariant leaves the cell empty on every row.
            col = &def.column(title, [](const Rpt::Record&) { return QVariant(); }, mm);
            break;
        case Col::Date:
            col = &def.column(title, field, mm).fmt(QLatin1String(c.format));
            break;
        }
        // Wrapping applies after the switch, to a column of any kind.
        if (c.wrap > 0)
            col->wrapAt(c.wrap);
    }
}

// A two-part total line: quantity and purchase money, each with two decimals.
void quantityAndMoney(Rpt::ReportDef& def, const RecordTotals& t)
{
    def.total({Rpt::text(QStringLiteral("总计数量：") + money(t.amount)), Rpt::text(QStringLiteral("总计金额：") + money(t.money))});
}

// The drug's columns that most inspection layouts open with.
std::vector<Col> drugColumns()
{
    return {date("日期"), text("药品通用名", "DrugName", 30), text("规格", "DrugSpec", 18), text("单位", "DrugUnit", 9),
            text("剂型", "MedicamentType", 12)};
}

// The two-line title shared by layouts B, C, D and G.
const char* const ApprovalTitle = "批准文号或进口\n药品注册证号";

// The drug, its maker, approval and certificates, supplier, quantity and batch: layouts B and D.
std::vector<Col> certificateColumns()
{
    return drugColumns()
        + std::vector<Col>{text("生产企业\n或产地", "Manufacturer", 24),
                           text("生产日期", "ProductDate", 18),
                           text(ApprovalTitle, "PassNo", 24),
                           text("注册商标", "HaveRegBand", 10),
                           text("合格证", "IsQualified", 10),
                           text("供货单位", "Name", 22),
                           number("数量", "StockAmount", 12, "#0.00"),
                           text("批号", "ProductNo", 14),
                           text("有效期", "ValidTime", 14)};
}

// Each spans entry is a title over the zero-based columns first to last. The spans are applied
// after the columns.
struct InspectionLayoutDef {
    const char* title;
    bool storeName; // the title follows the store's name
    std::vector<Col> cols;
    std::vector<std::tuple<const char*, int, int>> spans;
};

// A and H share their columns. The p.imported flag only changes the title of the PassNo column.
InspectionLayoutDef inspectionLayout(const InspectionChoice& c, const ReceiptPrintInfo& p)
{
    switch (c.layout) {
    case InspectionLayout::A:
    case InspectionLayout::H: {
        std::vector<Col> cols = drugColumns()
            + std::vector<Col>{text("生产企业", "Manufacturer", 26),
                               text("生产日期", "ProductDate", 18),
                               text(p.imported ? "进口药品注册证" : "批准文号", "PassNo", 24),
                               text("供货单位", "Name", 24),
                               number("数量", "StockAmount", 12, "#0.00"),
                               text("批号", "ProductNo", 14),
                               text("有效期", "ValidTime", 14),
                               inspection(text("包装质量", "Package", 9)),
                               inspection(text("外观质量", "Quality", 9)),
                               inspection(text("验收结论", "Conclusion", 9)),
                               inspection(text("验收\n人员", "OperName", 10))};
        // Layout A prints four inspection-marked columns, and these are hidden in purchase prints.
        if (c.layout == InspectionLayout::A)
            return {"药品入库验收记录", true, cols, {}};
        // Layout H adds the second inspector, OperName1, without an inspection mark.
        cols.push_back(text("验收\n人员2", "OperName1", 10));
        return {"特殊,贵细药品入库验收记录", true, cols, {}};
    }
    // For B, the ticket flag from ChooseInspectionLayout puts the invoice number where the package
    // column would be.
    case InspectionLayout::B:
        return {"药品质量验收记录", false,
                certificateColumns()
                    + std::vector<Col>{inspection(text("外观质量", "Quality", 9)),
                                       inspection(c.ticketColumn ? text("发票号", "TicketNo", 16) : text("包装情况", "Package", 12)),
                                       inspection(text("验收结论", "Conclusion", 9)),
                                       inspection(text("验收\n人员", "OperName", 10)),
                                       blank("备注", 12)},
                {}};
    // Layout C marks no column, so it always prints its inspection columns, with both prices.
    case InspectionLayout::C:
        return {"药品入库验收记录", false,
                drugColumns()
                    + std::vector<Col>{text("生产企业\n或产地", "Manufacturer", 24),
                                       text(ApprovalTitle, "PassNo", 24),
                                       text("注册商标", "HaveRegBand", 10),
                                       text("注册\n号码", "RegisterNo", 14),
                                       text("供货单位", "Name", 22),
                                       number("进价", "StockPrice", 12, "#0.000"),
                                       number("零售价", "OutPrice", 12, "#0.0000"),
                                       number("数量", "StockAmount", 12, "#0.00"),
                                       text("批号", "ProductNo", 14),
                                       text("有效期", "ValidTime", 14),
                                       text("包装质量", "Package", 9),
                                       text("外观质量", "Quality", 9),
                                       text("验收结论", "Conclusion", 9),
                                       text("验收\n人员", "OperName", 10)},
                {}};
    // In D the inspection date column shows the receipt's StockDate, the default Date field.
    case InspectionLayout::D:
        return {"药品质量验收记录", true,
                certificateColumns()
                    + std::vector<Col>{text("包装质量", "Package", 9),
                                       text("外观质量", "Quality", 9),
                                       text("验收结论", "Conclusion", 9),
                                       text("验收\n人员", "OperName", 10),
                                       date("验收日期")},
                {}};
    // E cuts the long texts to 44 bytes and leaves five blank columns to fill in by hand. The span
    // heads columns 1 and 2, the two names.
    case InspectionLayout::E:
        return {"药品质量验收记录", true,
                {date("购进日期"),
                 cut("通用名", "DrugName", 24, 44, 20),
                 cut("商品名", "SecondName", 22, 44, 18),
                 text("规格", "DrugSpec", 16),
                 text("单位", "DrugUnit", 8),
                 text("剂型", "MedicamentType", 10),
                 cut("生产企业\n或产地", "Manufacturer", 24, 44, 20),
                 text("生产日期", "ProductDate", 17),
                 text("批准文号", "PassNo", 26, 24),
                 cut("供货单位", "Name", 24, 44, 20),
                 number("数量", "StockAmount", 11, "#0.00"),
                 number("进价", "StockPrice", 11, "#0.000"),
                 text("批号", "ProductNo", 10, 8),
                 text("有效期", "ValidTime", 11),
                 blank("外观\n检查", 9),
                 blank("质量状况", 9),
                 blank("验收结论", 9),
                 blank("验收\n人员", 9),
                 blank("验收日期", 11)},
                {{"品名", 1, 2}}};
    // F's second span heads columns 8 and 9, the registration and the port inspection report.
    case InspectionLayout::F:
        return {"进口药品质量验收记录", true,
                {date("购进日期"),
                 text("通用名", "DrugName", 24),
                 text("商品名", "SecondName", 20),
                 text("规格", "DrugSpec", 16),
                 text("单位", "DrugUnit", 8),
                 text("剂型", "MedicamentType", 10),
                 text("生产国药厂", "Manufacturer", 18, 14),
                 text("生产日期", "ProductDate", 17),
                 text("注册(批件)", "RegisterNo", 20),
                 text("口岸检验报告书", "Book", 22, 18),
                 text("供货单位", "Name", 18, 14),
                 number("数量", "StockAmount", 11, "#0.00"),
                 number("进价", "StockPrice", 11, "#0.000"),
                 text("批号", "ProductNo", 12),
                 text("有效期", "ValidTime", 11),
                 blank("质量状况", 9),
                 blank("验收结论", 9),
                 blank("验收\n人员", 9),
                 blank("验收日期", 11)},
                {{"品名", 1, 2}, {"进口药品(药材)", 8, 9}}};
    // G lists quantity and purchase price before the supplier and ends with a blank remarks
    // column.
    case InspectionLayout::G:
        return {"药品质量验收记录", false,
                drugColumns()
                    + std::vector<Col>{number("数量", "StockAmount", 12, "#0.00"),
                                       number("购进价格", "StockPrice", 12, "#0.000"),
                                       text("供货企业", "Name", 22),
                                       text("生产企业(产地)", "Manufacturer", 24),
                                       text(ApprovalTitle, "PassNo", 24),
                                       text("产品批号", "ProductNo", 14),
                                       text("有效期", "ValidTime", 14),
                                       text("外观质量", "Quality", 9),
                                       text("包装质量", "Package", 9),
                                       text("验收结论", "Conclusion", 9),
                                       text("验收\n人员", "OperName", 10),
                                       blank("备注", 12)},
                {}};
    }
    // This is reached only for a layout value outside the enum, and gives an untitled report with
    // no columns.
    return {"", false, {}, {}};
}

} // namespace

// One userLocation value gets a landscape page of 13 columns. Every other value gets portrait with
// 12 columns, two of them wrapped.
Rpt::ReportDef PurchaseRecordDef(const QString& userLocation, const ReceiptPrintInfo& p)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("药品购进记录");
    def.title = ReportStoreName + def.caption;
    period(def, p.from, p.to);
    if (userLocation == QLatin1String("Pendrow")) {
        def.landscape();
        addColumns(def, {date("购货\n日期"), text("供货单位", "Name", 30), text("生产企业", "Manufacturer", 30),
                         text("药品通用名", "DrugName", 30), text("规格", "DrugSpec", 18), text("单位", "DrugUnit", 9),
                         number("数量", "StockAmount", 14, "#0.00"), text("有效期至", "ValidTime", 14), text("批号", "ProductNo", 16),
                         number("购入\n价格", "StockPrice", 14, "#0.000"), number("零售价格", "OutPrice", 14, "#0.0000"),
                         text("发票号码", "TicketNo", 20), text("记录人", "OperName", 14)});
    } else {
        // Portrait: a smaller type leaves the wrapped columns room for their 20 bytes a line.
        def.fontPt = 8;
        addColumns(def, {date("购货\n日期", 13), text("药品编号", "Drug_ID", 10), text("药品通用名", "DrugName", 22),
                         text("生产\n时间", "ProductDate", 15), text("规格", "DrugSpec", 12), text("单位", "DrugUnit", 7),
                         number("购入\n价格", "StockPrice", 11, "#0.000"), number("数量", "StockAmount", 11, "#0.00"),
                         text("批号", "ProductNo", 11), text("有效期至", "ValidTime", 11), text("供货单位", "Name", 31, 20),
                         text("生产企业", "Manufacturer", 31, 20)});
    }
    // The totals line prints p.totals unchanged.
    quantityAndMoney(def, p.totals);
    return def;
}

// Checks run in order and the first match wins, so each userLocation value here outranks
// stockCheckLocation. The third userLocation value picks G only with inspectedOnly; otherwise it
// falls through to the later checks. With no match, special picks H over A.
InspectionChoice ChooseInspectionLayout(const QString& userLocation, const QString& stockCheckLocation, bool inspectedOnly,
                                        bool imported, bool special)
{
    using L = InspectionLayout;
    if (userLocation == QLatin1String("Pendrow"))
        return {L::D};
    if (userLocation == QLatin1String("Talvick"))
        return {L::B, true};
    if (userLocation == QLatin1String("Velmark") && inspectedOnly)
        return {L::G};
    if (userLocation == QLatin1String("Merrisk"))
        return {imported ? L::F : L::E};
    if (stockCheckLocation == QLatin1String("Oskavel"))
        return {L::B, false};
    if (stockCheckLocation == QLatin1String("Quorvan"))
        return {L::B, true};
    return {special ? L::H : L::A};
}

Rpt::ReportDef InspectionRecordDef(const InspectionChoice& c, const ReceiptPrintInfo& p)
{
    const InspectionLayoutDef layout = inspectionLayout(c, p);
    Rpt::ReportDef def;
    def.landscape();
    // Up to twenty columns across the page.
    def.fontPt = 8;
    // Only layouts flagged storeName prefix the store's name, and the caption repeats the full
    // title.
    def.title = (layout.storeName ? ReportStoreName : QString()) + QString::fromUtf8(layout.title);
    def.caption = def.title;
    period(def, p.from, p.to);
    // Only layout E prints the drug-kind line, and only when a kind was filtered.
    if (c.layout == InspectionLayout::E && !p.kind.isEmpty())
        def.line(QStringLiteral("药品类型: ") + p.kind, QString(), QString());
    // A and B leave the inspection out of purchase records.
    const bool hideInspection = !p.inspectedOnly && (c.layout == InspectionLayout::A || c.layout == InspectionLayout::B);
    addColumns(def, layout.cols, hideInspection);
    // Spans come after addColumns, because their indices refer to columns already added.
    for (const auto& [title, first, last] : layout.spans)
        def.span(QString::fromUtf8(title), first, last);
    return def;
}

// Prints the columns that ReceiptLinesStatement derives: CPrice, SumAmount, SumOutAmount and CSum.
Rpt::ReportDef ReceiptStocktakeDef(const ReceiptPrintInfo& p)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("商品进货验收明细表");
    def.title = def.caption;
    period(def, p.from, p.to);
    addColumns(def, {date("日  期", 14), text("供 应 商", "Name", 24), text("品   名", "DrugName", 24), text("规    格", "DrugSpec", 14),
                     text("单 位", "DrugUnit", 8), number("数 量", "StockAmount", 12, "#0.00"), number("进  价", "StockPrice", 12, "#0.000"),
                     number("零售价", "OutPrice", 12, "#0.0000"), number("差价", "CPrice", 12, "#0.00"),
                     number("进货金额", "SumAmount", 14, "#0.00"), number("零售金额", "SumOutAmount", 14, "#0.00"),
                     number("差额", "CSum", 14, "#0.00")});
    // The difference is retail less purchase money: 1200 retail and 1000 purchase print
    // "差额:200.00".
    def.total({Rpt::text(QStringLiteral("数量总计:") + money(p.totals.amount)),
               Rpt::text(QStringLiteral("进货金额总计:") + money(p.totals.money)),
               Rpt::text(QStringLiteral("零售金额总计:") + money(p.totals.retail)),
               Rpt::text(QStringLiteral("差额:") + money(p.totals.retail - p.totals.money))});
    return def;
}

// The title is chosen in order: the inspected-only title first, then one printSetting value. Only
// those two carry the store's name.
Rpt::ReportDef ReceiptNoteSummaryDef(const QString& printSetting, bool inspectedOnly, const QDate& from, const QDate& to,
                                     const QString& supplier, const RecordTotals& t)
{
    Rpt::ReportDef def;
    if (inspectedOnly)
        def.title = ReportStoreName + QStringLiteral("入库验收记录汇总");
    else if (printSetting == QLatin1String("Dorvish"))
        def.title = ReportStoreName + QStringLiteral("购进记录汇总");
    else
        def.title = QStringLiteral("购进记录汇总");
    def.caption = def.title;
    def.paper(QPageSize::Letter);
    period(def, from, to);
    // The supplier line appears only when a supplier was given.
    if (!supplier.isEmpty())
        def.line(QStringLiteral("供应商:") + supplier);
    // Shows the full date-time, because notes are grouped by StockDate to the second.
    addColumns(def, {date("入库时间", 36, "StockDate", "yyyy-mm-dd hh:nn:ss"), number("入库数量", "Amount", 22, "#0.00"),
                     number("入库金额", "CashAmount", 24, "#0.00"), text("供应商", "Name", 50), text("操作员", "OperName", 24)});
    // The count prints as a whole number; the two sums use two decimals.
    def.total({Rpt::text(QStringLiteral("笔数:") + QString::number(t.count)), Rpt::text(QStringLiteral("数量:") + money(t.amount)),
               Rpt::text(QStringLiteral("金额:") + money(t.money))});
    return def;
}

// The receivable column is blank in both modes, so receivables appear only in the totals. The
// field names are the aliases of SupplierAccountStatement.
Rpt::ReportDef SupplierAccountDef(bool detail, const QDate& from, const QDate& to, const QString& supplier,
                                  const AccountFigures& a)
{
    Rpt::ReportDef def;
    def.title = ReportStoreName + (detail ? QStringLiteral("供应商应收应付明细报表") : QStringLiteral("供应商应收应付统计报表"));
    def.caption = def.title;
    period(def, from, to);
    // An empty supplier prints as "全部".
    def.line(QStringLiteral("供应商：") + (supplier.isEmpty() ? QStringLiteral("全部") : supplier), QString(), QString());
    if (detail)
        addColumns(def, {date("时间", 34, "StockDate", "yyyy-mm-dd hh:nn:ss"), text("供应商", "Name", 44),
                         number("总金额", "AmountTotal", 22, "#0.00"), number("现金支付", "Cash", 22, "#0.00"), blank("应收", 20),
                         number("应付", "TPay", 22, "#0.00")});
    else
        addColumns(def, {text("供应商", "Name", 60), number("总金额", "Total", 26, "#0.00"), number("现金支付", "Ca", 26, "#0.00"),
                         blank("应收", 22), number("应付", "Pa", 26, "#0.00")});
    def.total({Rpt::text(QStringLiteral("应收：") + money(a.receive)), Rpt::text(QStringLiteral("应付：") + money(a.pay)),
               Rpt::text(QStringLiteral("总应收：") + money(a.totalReceive)),
               Rpt::text(QStringLiteral("总应付：") + money(a.totalPay))});
    return def;
}

// The supplier line prints even when p.supplier is empty. The totals come from p.amount and
// p.money.
Rpt::ReportDef StockOutListDef(const StockOutPrintInfo& p)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("药品退出记录");
    def.title = ReportStoreName + def.caption;
    def.landscape();
    def.paper(QPageSize::Letter);
    def.line(QStringLiteral("供应商:") + p.supplier, QString(), QString());
    period(def, p.from, p.to);
    addColumns(def, {text("药品通用名", "DrugName", 32), text("规格", "DrugSpec", 18), text("批号", "ProductNo", 16),
                     text("生产企业", "Manufacturer", 32), date("出库时间", 20, "StockOutDate", "yyyy-mm-dd"), text("退往单位", "Name", 28),
                     number("出库量", "StockOutAmount", 14, "#0.00"), text("出库原因", "ActionMemo", 28), text("经手人", "OperName", 14),
                     text("出库类型", "StockOutType", 16)});
    def.total({Rpt::text(QStringLiteral("总出库数量：") + money(p.amount)), Rpt::text(QStringLiteral("总出库金额：") + money(p.money))});
    return def;
}

// The loss totals print quantity, purchase money, retail money and the difference between retail
// and purchase money.
Rpt::ReportDef StockOutLossDef(const StockOutPrintInfo& p)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("商品报损明细汇总表");
    def.title = def.caption;
    period(def, p.from, p.to);
    addColumns(def, {text("商 品 名", "DrugName", 40), text("规    格", "DrugSpec", 22), text("单    位", "DrugUnit", 12),
                     number("数    量", "StockOutAmount", 16, "#0.00"), number("零 售 价", "OutPrice", 18, "#0.0000"),
                     number("进 货 价", "InPrice", 18, "#0.0000"), number("差    价", "price", 18, "#0.0000")});
    def.total({Rpt::text(QStringLiteral("数量总计: ") + money(p.amount)), Rpt::text(QStringLiteral("金额总计:") + money(p.money)),
               Rpt::text(QStringLiteral("销售金额总计:") + money(p.retail)),
               Rpt::text(QStringLiteral("差额:") + money(p.retail - p.money))});
    return def;
}
