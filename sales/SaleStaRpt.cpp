/*
 * Builds the report definitions for the sales statistics prints, each declaring a title, header
 * lines, columns and a summary row of totals. Each column gets a caption, a data field name, a
 * width and sometimes a format and right alignment. The totals are the texts from the print head,
 * not sums computed here. All but the return inspection sheet share the helpers below for the
 * titled start, the period line, the drug-name slot and, where used, the masking of profit and
 * cost. When allSales is false, those columns are hidden and their totals print as Masked.
 */
#include "sales/SaleStaRpt.h"

#include "app/Common.h"

namespace {

// Printed in place of profit and cost totals whenever the head's allSales flag is false.
const QString Masked = QStringLiteral("*****");
const QString Money2 = QStringLiteral("#0.00");
// Four decimals for unit prices, two (Money2) for quantities and sums.
const QString Price4 = QStringLiteral("#0.0000");

// The caption keeps the bare title, while the printed title carries the ReportStoreName prefix.
Rpt::ReportDef titled(const QString& title)
{
    Rpt::ReportDef def;
    def.caption = title;
    def.title = ReportStoreName + title;
    return def;
}

// Both dates use the yyyy-MM-dd pattern and are joined by " 至 ".
QString period(const SaleStaPrintHead& h)
{
    return h.from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ") + h.to.toString(QStringLiteral("yyyy-MM-dd"));
}

QString nameLine(const SaleStaPrintHead& h)
{
    // An empty drug name yields an empty slot, so the label is not printed alone with nothing
    // after it.
    return h.drugName.isEmpty() ? QString() : QStringLiteral("药品品名： ") + h.drugName;
}

QString profitText(const SaleStaPrintHead& h)
{
    return h.allSales ? h.profit : Masked;
}

// One summary row of three texts: quantity, sales and profit, with profit masked as profitText
// decides.
void salesSummary(Rpt::ReportDef& def, const SaleStaPrintHead& h)
{
    def.total({Rpt::text(QStringLiteral("销量总计：") + h.amount), Rpt::text(QStringLiteral("销售额总计：") + h.sale),
               Rpt::text(QStringLiteral("总计毛利：") + profitText(h))});
}

// The profit column is declared in every case and only hidden afterwards, so the columns added
// after it keep their place in the definition.
void profitColumn(Rpt::ReportDef& def, const QString& title, const QString& field, double mm, const SaleStaPrintHead& h)
{
    Rpt::Column& c = def.column(title, field, mm).fmt(Money2).right();
    if (!h.allSales)
        c.hide();
}

} // namespace

Rpt::ReportDef SaleStaReportDef(SaleStaMode mode, const SaleStaPrintHead& h)
{
    // Any mode other than ByDrug or BySaler falls through to the cashier title.
    const QString title = mode == SaleStaMode::ByDrug    ? QStringLiteral("药品销售统计报表")
                          : mode == SaleStaMode::BySaler ? QStringLiteral("药品销售业绩统计报表")
                                                         : QStringLiteral("药品收银业绩统计报表");
    Rpt::ReportDef def = titled(title);
    def.line(period(h));
    // The cashier report leaves the third header slot empty instead of printing the salesperson
    // filter.
    def.line(QStringLiteral("药品类型：") + h.type, nameLine(h),
             mode == SaleStaMode::ByCashier ? QString() : QStringLiteral("销售员：") + h.oper);
    switch (mode) {
    case SaleStaMode::ByDrug:
        def.column(QStringLiteral("药品通用名"), QStringLiteral("DrugName1"), 40);
        def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec1"), 24);
        def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer1"), 36);
        def.column(QStringLiteral("批准文号"), QStringLiteral("PassNo"), 28);
        def.column(QStringLiteral("销售数量"), QStringLiteral("AmountSum1"), 18).fmt(Money2).right();
        def.column(QStringLiteral("销售额"), QStringLiteral("SaleSum1"), 20).fmt(QStringLiteral("#.00")).right();
        profitColumn(def, QStringLiteral("利润"), QStringLiteral("Profit1"), 20, h);
        break;
    case SaleStaMode::BySaler:
    // Salesperson and cashier share one layout bound to the same fields, including SaleMan1; only
    // the captions differ.
    case SaleStaMode::ByCashier: {
        const bool saler = mode == SaleStaMode::BySaler;
        def.column(saler ? QStringLiteral("销售员") : QStringLiteral("收银员"), QStringLiteral("SaleMan1"), 40);
        def.column(saler ? QStringLiteral("销售数量") : QStringLiteral("数量"), QStringLiteral("AmountSum1"), 30).fmt(Money2).right();
        def.column(saler ? QStringLiteral("销售额") : QStringLiteral("金额"), QStringLiteral("SaleSum1"), 30).fmt(Money2).right();
        profitColumn(def, QStringLiteral("利润"), QStringLiteral("Profit1"), 30, h);
        break;
    }
    }
    // The summary is the same for all three modes, with its profit masked as in profitColumn.
    salesSummary(def, h);
    return def;
}

Rpt::ReportDef SaleDetailReportDef(const SaleStaPrintHead& h)
{
    Rpt::ReportDef def = titled(QStringLiteral("药品销售明细报表"));
    // Landscape, as this sheet has ten columns.
    def.landscape();
    def.line(period(h));
    // The kind is appended after two spaces only when it is set and is not "全部", which stands for
    // no kind filter.
    const bool kind = !h.kind.isEmpty() && h.kind != QLatin1String("全部");
    def.line(QStringLiteral("药品类型：") + h.type + (kind ? QStringLiteral("  ") + h.kind : QString()), nameLine(h),
             QStringLiteral("销售员：") + h.oper);
    def.column(QStringLiteral("日期"), QStringLiteral("SaleTime"), 34).fmt(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    def.column(QStringLiteral("药品通用名"), QStringLiteral("DrugName"), 36);
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 22);
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 36);
    def.column(QStringLiteral("批准文号"), QStringLiteral("PassNo"), 28);
    def.column(QStringLiteral("批号"), QStringLiteral("ProductNo"), 18);
    def.column(QStringLiteral("零售价"), QStringLiteral("OutPrice"), 18).fmt(Price4).right();
    def.column(QStringLiteral("数量"), QStringLiteral("SaleAmount"), 16).fmt(Money2).right();
    def.column(QStringLiteral("单笔金额"), QStringLiteral("SaleSum"), 20).fmt(Money2).right();
    def.column(QStringLiteral("销售员"), QStringLiteral("OperName"), 18);
    salesSummary(def, h);
    return def;
}

Rpt::ReportDef SaleCheckSheetReportDef(const SaleStaPrintHead& h)
{
    Rpt::ReportDef def = titled(QStringLiteral("商品销售明细汇总表"));
    def.line(period(h));
    def.column(QStringLiteral("品    名"), QStringLiteral("DrugName"), 44);
    def.column(QStringLiteral("规    格"), QStringLiteral("DrugSpec"), 28);
    def.column(QStringLiteral("单    位"), QStringLiteral("DrugUnit"), 14);
    def.column(QStringLiteral("数  量"), QStringLiteral("SaleAmount"), 20).fmt(Money2).right();
    def.column(QStringLiteral("零售价"), QStringLiteral("OutPrice"), 24).fmt(Price4).right();
    Rpt::Column& in = def.column(QStringLiteral("进货价"), QStringLiteral("InPrice1"), 24).fmt(Price4).right();
    Rpt::Column& diff = def.column(QStringLiteral("差    价"), QStringLiteral("cPrice"), 24).fmt(Price4).right();
    // Both totals start masked and are replaced only when allSales is set; otherwise the matching
    // columns are hidden too.
    QString inTotal = Masked;
    QString diffTotal = Masked;
    // For example, a sale text of "150.00" and a profit of "30.50" give an inTotal of "119.50";
    // text that does not parse as a number counts as 0.
    if (h.allSales) {
        // The cost is what was taken less the profit, as the total fields show them.
        inTotal = QString::asprintf("%4.2f", h.sale.toDouble() - h.profit.toDouble());
        diffTotal = h.profit;
    } else {
        in.hide();
        diff.hide();
    }
    def.total({Rpt::text(QStringLiteral("数量总计：") + h.amount), Rpt::text(QStringLiteral("进货额总计：") + inTotal),
               Rpt::text(QStringLiteral("销售额总计：") + h.sale), Rpt::text(QStringLiteral("差额总计：") + diffTotal)});
    return def;
}

Rpt::ReportDef CustomerReportDef(bool perCustomer, const SaleStaPrintHead& h)
{
    Rpt::ReportDef def = titled(perCustomer ? QStringLiteral("客户应收应付统计报表") : QStringLiteral("客户应收应付明细报表"));
    def.line(period(h));
    def.line(QStringLiteral("客    户：") + h.customer, QString(), QStringLiteral("销 售 员：") + h.oper);
    // In per-customer mode this hides the columns that belong to single sale lines: time,
    // discount, seller and memo.
    const auto shown = [&](Rpt::Column& c) {
        if (perCustomer)
            c.hide();
    };
    shown(def.column(QStringLiteral("时间"), QStringLiteral("SaleDate"), 34).fmt(QStringLiteral("yyyy-mm-dd hh:nn:ss")));
    def.column(QStringLiteral("客户"), QStringLiteral("Name"), 30);
    shown(def.column(QStringLiteral("折扣"), QStringLiteral("Discount"), 12).fmt(QStringLiteral("#0.0")).right());
    // Per-customer rows and single-line rows read different field names for the same four amounts.
    const QStringList money = perCustomer ? QStringList{QStringLiteral("Total"), QStringLiteral("RealA"), QStringLiteral("Ca"), QStringLiteral("Ac")}
                                          : QStringList{QStringLiteral("AmountTotal"), QStringLiteral("RealAmount"), QStringLiteral("Cash"),
                                                        QStringLiteral("Accept")};
    const QStringList titles{QStringLiteral("总金额"), QStringLiteral("折后金额"), QStringLiteral("现金支付"), QStringLiteral("应收")};
    // Pairs each caption with the field at the same index; both lists hold exactly four entries.
    for (int i = 0; i < 4; ++i)
        def.column(titles.at(i), money.at(i), 20).fmt(QStringLiteral("0.00")).right();
    shown(def.column(QStringLiteral("销售人"), QStringLiteral("Operator"), 16));
    shown(def.column(QStringLiteral("记录"), QStringLiteral("Memo"), 30));
    // These totals come from the customer fields of the head and are never masked, unlike the
    // profit totals.
    def.total({Rpt::text(QStringLiteral("应收：") + h.receivable), Rpt::text(QStringLiteral("应付：") + h.payable),
               Rpt::text(QStringLiteral("总应收：") + h.totalReceivable), Rpt::text(QStringLiteral("总应付：") + h.totalPayable)});
    return def;
}

Rpt::ReportDef ReturnCheckReportDef(const ReturnCheckPrintTotals& t)
{
    // Built without titled, so this title carries no store name prefix.
    Rpt::ReportDef def;
    def.caption = QStringLiteral("退货验收单");
    def.title = QStringLiteral("退货验收单");
    def.column(QStringLiteral("退货时间"), QStringLiteral("ReturnTime"), 24).fmt(QStringLiteral("yyyy-mm-dd"));
    def.column(QStringLiteral("药品名称"), QStringLiteral("DrugName"), 30);
    def.column(QStringLiteral("单 位"), QStringLiteral("DrugUnit"), 10);
    def.column(QStringLiteral("规    格"), QStringLiteral("DrugSpec"), 20);
    def.column(QStringLiteral("数  量"), QStringLiteral("Amount"), 12).fmt(Money2).right();
    def.column(QStringLiteral("进   价"), QStringLiteral("InPrice"), 15).fmt(Money2).right();
    def.column(QStringLiteral("退货价格"), QStringLiteral("ReturnPrice"), 15).fmt(Money2).right();
    def.column(QStringLiteral("差 额"), QStringLiteral("cPrice"), 15).fmt(Money2).right();
    def.column(QStringLiteral("退货金额"), QStringLiteral("RSum"), 16).fmt(Money2).right();
    def.column(QStringLiteral("处理方式"), QStringLiteral("Conclusion"), 16);
    def.column(QStringLiteral("操 作 员"), QStringLiteral("OperName"), 14);
    def.landscape();
    // The four totals print exactly as the texts given in t.
    def.total({Rpt::text(QStringLiteral("数量: ") + t.count), Rpt::text(QStringLiteral(" 进货金额: ") + t.inSum),
               Rpt::text(QStringLiteral("退货金额: ") + t.returnSum), Rpt::text(QStringLiteral("差额: ") + t.cSum)});
    return def;
}
