#include "StockRpt.h"

#include "app/Common.h"
#include "app/PrintHelpers.h"

namespace {

QString day(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString money(double v)
{
    return FormatFloat(QStringLiteral("#0.00"), v);
}

void period(Rpt::ReportDef& def, const QDate& from, const QDate& to)
{
    def.line(day(from) + QStringLiteral(" 至 ") + day(to));
}

Rpt::Column& text(Rpt::ReportDef& def, const QString& title, const QString& field, double mm)
{
    return def.column(title, field, mm);
}

Rpt::Column& number(Rpt::ReportDef& def, const QString& title, const QString& field, double mm, const char* format)
{
    return def.column(title, field, mm).fmt(QLatin1String(format)).right();
}

Rpt::Column& blank(Rpt::ReportDef& def, const QString& title, double mm)
{
    return def.column(title, [](const Rpt::Record&) { return QVariant(); }, mm);
}

// The first n bytes of a field, whole characters only.
Rpt::Column& cut(Rpt::ReportDef& def, const QString& title, const QString& field, double mm, int bytes)
{
    return def.column(title, [field, bytes](const Rpt::Record& r) { return QVariant(DbcsLeft(r.text(field), bytes)); }, mm);
}

Rpt::Column& stockDate(Rpt::ReportDef& def, const QString& title, double mm = 16)
{
    return def.column(title, QStringLiteral("StockDate"), mm).fmt(QStringLiteral("yy-mm-dd"));
}

void quantityAndMoney(Rpt::ReportDef& def, const RecordTotals& t)
{
    def.total({Rpt::text(QStringLiteral("总计数量：") + money(t.amount)), Rpt::text(QStringLiteral("总计金额：") + money(t.money))});
}

// The drug's columns that most inspection layouts open with.
void drugColumns(Rpt::ReportDef& def)
{
    stockDate(def, QStringLiteral("日期"));
    text(def, QStringLiteral("药品通用名"), QStringLiteral("DrugName"), 30);
    text(def, QStringLiteral("规格"), QStringLiteral("DrugSpec"), 18);
    text(def, QStringLiteral("单位"), QStringLiteral("DrugUnit"), 9);
    text(def, QStringLiteral("剂型"), QStringLiteral("MedicamentType"), 12);
}

// Widths of the inspection columns of layouts A and B: hidden on purchase records.
double inspectMm(const ReceiptPrintInfo& p, double mm)
{
    return p.inspectedOnly ? mm : 0;
}

void layoutA(Rpt::ReportDef& def, const ReceiptPrintInfo& p, bool hideInspection)
{
    const auto w = [&](double mm) { return hideInspection ? inspectMm(p, mm) : mm; };
    drugColumns(def);
    text(def, QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 26);
    text(def, QStringLiteral("生产日期"), QStringLiteral("ProductDate"), 18);
    text(def, p.imported ? QStringLiteral("进口药品注册证") : QStringLiteral("批准文号"), QStringLiteral("PassNo"), 24);
    text(def, QStringLiteral("供货单位"), QStringLiteral("Name"), 24);
    number(def, QStringLiteral("数量"), QStringLiteral("StockAmount"), 12, "#0.00");
    text(def, QStringLiteral("批号"), QStringLiteral("ProductNo"), 14);
    text(def, QStringLiteral("有效期"), QStringLiteral("ValidTime"), 14);
    text(def, QStringLiteral("包装质量"), QStringLiteral("Package"), w(9));
    text(def, QStringLiteral("外观质量"), QStringLiteral("Quality"), w(9));
    text(def, QStringLiteral("验收结论"), QStringLiteral("Conclusion"), w(9));
    text(def, QStringLiteral("验收\n人员"), QStringLiteral("OperName"), w(10));
}

void layoutB(Rpt::ReportDef& def, const ReceiptPrintInfo& p, bool ticketColumn)
{
    drugColumns(def);
    text(def, QStringLiteral("生产企业\n或产地"), QStringLiteral("Manufacturer"), 24);
    text(def, QStringLiteral("生产日期"), QStringLiteral("ProductDate"), 18);
    text(def, QStringLiteral("批准文号或进口\n药品注册证号"), QStringLiteral("PassNo"), 24);
    text(def, QStringLiteral("注册商标"), QStringLiteral("HaveRegBand"), 10);
    text(def, QStringLiteral("合格证"), QStringLiteral("IsQualified"), 10);
    text(def, QStringLiteral("供货单位"), QStringLiteral("Name"), 22);
    number(def, QStringLiteral("数量"), QStringLiteral("StockAmount"), 12, "#0.00");
    text(def, QStringLiteral("批号"), QStringLiteral("ProductNo"), 14);
    text(def, QStringLiteral("有效期"), QStringLiteral("ValidTime"), 14);
    text(def, QStringLiteral("外观质量"), QStringLiteral("Quality"), inspectMm(p, 9));
    if (ticketColumn)
        text(def, QStringLiteral("发票号"), QStringLiteral("TicketNo"), inspectMm(p, 16));
    else
        text(def, QStringLiteral("包装情况"), QStringLiteral("Package"), inspectMm(p, 12));
    text(def, QStringLiteral("验收结论"), QStringLiteral("Conclusion"), inspectMm(p, 9));
    text(def, QStringLiteral("验收\n人员"), QStringLiteral("OperName"), inspectMm(p, 10));
    blank(def, QStringLiteral("备注"), 12);
}

void layoutC(Rpt::ReportDef& def)
{
    drugColumns(def);
    text(def, QStringLiteral("生产企业\n或产地"), QStringLiteral("Manufacturer"), 24);
    text(def, QStringLiteral("批准文号或进口\n药品注册证号"), QStringLiteral("PassNo"), 24);
    text(def, QStringLiteral("注册商标"), QStringLiteral("HaveRegBand"), 10);
    text(def, QStringLiteral("注册\n号码"), QStringLiteral("RegisterNo"), 14);
    text(def, QStringLiteral("供货单位"), QStringLiteral("Name"), 22);
    number(def, QStringLiteral("进价"), QStringLiteral("StockPrice"), 12, "#0.000");
    number(def, QStringLiteral("零售价"), QStringLiteral("OutPrice"), 12, "#0.0000");
    number(def, QStringLiteral("数量"), QStringLiteral("StockAmount"), 12, "#0.00");
    text(def, QStringLiteral("批号"), QStringLiteral("ProductNo"), 14);
    text(def, QStringLiteral("有效期"), QStringLiteral("ValidTime"), 14);
    text(def, QStringLiteral("包装质量"), QStringLiteral("Package"), 9);
    text(def, QStringLiteral("外观质量"), QStringLiteral("Quality"), 9);
    text(def, QStringLiteral("验收结论"), QStringLiteral("Conclusion"), 9);
    text(def, QStringLiteral("验收\n人员"), QStringLiteral("OperName"), 10);
}

void layoutD(Rpt::ReportDef& def)
{
    drugColumns(def);
    text(def, QStringLiteral("生产企业\n或产地"), QStringLiteral("Manufacturer"), 24);
    text(def, QStringLiteral("生产日期"), QStringLiteral("ProductDate"), 18);
    text(def, QStringLiteral("批准文号或进口\n药品注册证号"), QStringLiteral("PassNo"), 24);
    text(def, QStringLiteral("注册商标"), QStringLiteral("HaveRegBand"), 10);
    text(def, QStringLiteral("合格证"), QStringLiteral("IsQualified"), 10);
    text(def, QStringLiteral("供货单位"), QStringLiteral("Name"), 22);
    number(def, QStringLiteral("数量"), QStringLiteral("StockAmount"), 12, "#0.00");
    text(def, QStringLiteral("批号"), QStringLiteral("ProductNo"), 14);
    text(def, QStringLiteral("有效期"), QStringLiteral("ValidTime"), 14);
    text(def, QStringLiteral("包装质量"), QStringLiteral("Package"), 9);
    text(def, QStringLiteral("外观质量"), QStringLiteral("Quality"), 9);
    text(def, QStringLiteral("验收结论"), QStringLiteral("Conclusion"), 9);
    text(def, QStringLiteral("验收\n人员"), QStringLiteral("OperName"), 10);
    stockDate(def, QStringLiteral("验收日期"));
}

void layoutE(Rpt::ReportDef& def, const ReceiptPrintInfo& p)
{
    if (!p.kind.isEmpty())
        def.line(QStringLiteral("药品类型: ") + p.kind, QString(), QString());
    stockDate(def, QStringLiteral("购进日期"));
    cut(def, QStringLiteral("通用名"), QStringLiteral("DrugName"), 24, 44).wrapAt(20);
    cut(def, QStringLiteral("商品名"), QStringLiteral("SecondName"), 22, 44).wrapAt(18);
    def.span(QStringLiteral("品名"), 1, 2);
    text(def, QStringLiteral("规格"), QStringLiteral("DrugSpec"), 16);
    text(def, QStringLiteral("单位"), QStringLiteral("DrugUnit"), 8);
    text(def, QStringLiteral("剂型"), QStringLiteral("MedicamentType"), 10);
    cut(def, QStringLiteral("生产企业\n或产地"), QStringLiteral("Manufacturer"), 24, 44).wrapAt(20);
    text(def, QStringLiteral("生产日期"), QStringLiteral("ProductDate"), 17);
    text(def, QStringLiteral("批准文号"), QStringLiteral("PassNo"), 26).wrapAt(24);
    cut(def, QStringLiteral("供货单位"), QStringLiteral("Name"), 24, 44).wrapAt(20);
    number(def, QStringLiteral("数量"), QStringLiteral("StockAmount"), 11, "#0.00");
    number(def, QStringLiteral("进价"), QStringLiteral("StockPrice"), 11, "#0.000");
    text(def, QStringLiteral("批号"), QStringLiteral("ProductNo"), 10).wrapAt(8);
    text(def, QStringLiteral("有效期"), QStringLiteral("ValidTime"), 11);
    blank(def, QStringLiteral("外观\n检查"), 9);
    blank(def, QStringLiteral("质量状况"), 9);
    blank(def, QStringLiteral("验收结论"), 9);
    blank(def, QStringLiteral("验收\n人员"), 9);
    blank(def, QStringLiteral("验收日期"), 11);
}

void layoutF(Rpt::ReportDef& def)
{
    stockDate(def, QStringLiteral("购进日期"));
    text(def, QStringLiteral("通用名"), QStringLiteral("DrugName"), 24);
    text(def, QStringLiteral("商品名"), QStringLiteral("SecondName"), 20);
    def.span(QStringLiteral("品名"), 1, 2);
    text(def, QStringLiteral("规格"), QStringLiteral("DrugSpec"), 16);
    text(def, QStringLiteral("单位"), QStringLiteral("DrugUnit"), 8);
    text(def, QStringLiteral("剂型"), QStringLiteral("MedicamentType"), 10);
    text(def, QStringLiteral("生产国药厂"), QStringLiteral("Manufacturer"), 18).wrapAt(14);
    text(def, QStringLiteral("生产日期"), QStringLiteral("ProductDate"), 17);
    text(def, QStringLiteral("注册(批件)"), QStringLiteral("RegisterNo"), 20);
    text(def, QStringLiteral("口岸检验报告书"), QStringLiteral("Book"), 22).wrapAt(18);
    def.span(QStringLiteral("进口药品(药材)"), 8, 9);
    text(def, QStringLiteral("供货单位"), QStringLiteral("Name"), 18).wrapAt(14);
    number(def, QStringLiteral("数量"), QStringLiteral("StockAmount"), 11, "#0.00");
    number(def, QStringLiteral("进价"), QStringLiteral("StockPrice"), 11, "#0.000");
    text(def, QStringLiteral("批号"), QStringLiteral("ProductNo"), 12);
    text(def, QStringLiteral("有效期"), QStringLiteral("ValidTime"), 11);
    blank(def, QStringLiteral("质量状况"), 9);
    blank(def, QStringLiteral("验收结论"), 9);
    blank(def, QStringLiteral("验收\n人员"), 9);
    blank(def, QStringLiteral("验收日期"), 11);
}

void layoutG(Rpt::ReportDef& def)
{
    drugColumns(def);
    number(def, QStringLiteral("数量"), QStringLiteral("StockAmount"), 12, "#0.00");
    number(def, QStringLiteral("购进价格"), QStringLiteral("StockPrice"), 12, "#0.000");
    text(def, QStringLiteral("供货企业"), QStringLiteral("Name"), 22);
    text(def, QStringLiteral("生产企业(产地)"), QStringLiteral("Manufacturer"), 24);
    text(def, QStringLiteral("批准文号或进口\n药品注册证号"), QStringLiteral("PassNo"), 24);
    text(def, QStringLiteral("产品批号"), QStringLiteral("ProductNo"), 14);
    text(def, QStringLiteral("有效期"), QStringLiteral("ValidTime"), 14);
    text(def, QStringLiteral("外观质量"), QStringLiteral("Quality"), 9);
    text(def, QStringLiteral("包装质量"), QStringLiteral("Package"), 9);
    text(def, QStringLiteral("验收结论"), QStringLiteral("Conclusion"), 9);
    text(def, QStringLiteral("验收\n人员"), QStringLiteral("OperName"), 10);
    blank(def, QStringLiteral("备注"), 12);
}

} // namespace

Rpt::ReportDef PurchaseRecordDef(const QString& userLocation, const ReceiptPrintInfo& p)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("药品购进记录");
    def.title = ReportStoreName + def.caption;
    period(def, p.from, p.to);
    if (userLocation == QLatin1String("Pendrow")) {
        def.landscape();
        stockDate(def, QStringLiteral("购货\n日期"));
        text(def, QStringLiteral("供货单位"), QStringLiteral("Name"), 30);
        text(def, QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 30);
        text(def, QStringLiteral("药品通用名"), QStringLiteral("DrugName"), 30);
        text(def, QStringLiteral("规格"), QStringLiteral("DrugSpec"), 18);
        text(def, QStringLiteral("单位"), QStringLiteral("DrugUnit"), 9);
        number(def, QStringLiteral("数量"), QStringLiteral("StockAmount"), 14, "#0.00");
        text(def, QStringLiteral("有效期至"), QStringLiteral("ValidTime"), 14);
        text(def, QStringLiteral("批号"), QStringLiteral("ProductNo"), 16);
        number(def, QStringLiteral("购入\n价格"), QStringLiteral("StockPrice"), 14, "#0.000");
        number(def, QStringLiteral("零售价格"), QStringLiteral("OutPrice"), 14, "#0.0000");
        text(def, QStringLiteral("发票号码"), QStringLiteral("TicketNo"), 20);
        text(def, QStringLiteral("记录人"), QStringLiteral("OperName"), 14);
    } else {
        // Portrait: a smaller type leaves the wrapped columns room for their 20 bytes a line.
        def.fontPt = 8;
        stockDate(def, QStringLiteral("购货\n日期"), 13);
        text(def, QStringLiteral("药品编号"), QStringLiteral("Drug_ID"), 10);
        text(def, QStringLiteral("药品通用名"), QStringLiteral("DrugName"), 22);
        text(def, QStringLiteral("生产\n时间"), QStringLiteral("ProductDate"), 15);
        text(def, QStringLiteral("规格"), QStringLiteral("DrugSpec"), 12);
        text(def, QStringLiteral("单位"), QStringLiteral("DrugUnit"), 7);
        number(def, QStringLiteral("购入\n价格"), QStringLiteral("StockPrice"), 11, "#0.000");
        number(def, QStringLiteral("数量"), QStringLiteral("StockAmount"), 11, "#0.00");
        text(def, QStringLiteral("批号"), QStringLiteral("ProductNo"), 11);
        text(def, QStringLiteral("有效期至"), QStringLiteral("ValidTime"), 11);
        text(def, QStringLiteral("供货单位"), QStringLiteral("Name"), 31).wrapAt(20);
        text(def, QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 31).wrapAt(20);
    }
    quantityAndMoney(def, p.totals);
    return def;
}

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
    Rpt::ReportDef def;
    def.landscape();
    // Up to twenty columns across the page.
    def.fontPt = 8;
    switch (c.layout) {
    case InspectionLayout::A:
        def.title = ReportStoreName + QStringLiteral("药品入库验收记录");
        break;
    case InspectionLayout::B:
    case InspectionLayout::G:
        def.title = QStringLiteral("药品质量验收记录");
        break;
    case InspectionLayout::C:
        def.title = QStringLiteral("药品入库验收记录");
        break;
    case InspectionLayout::D:
    case InspectionLayout::E:
        def.title = ReportStoreName + QStringLiteral("药品质量验收记录");
        break;
    case InspectionLayout::F:
        def.title = ReportStoreName + QStringLiteral("进口药品质量验收记录");
        break;
    case InspectionLayout::H:
        def.title = ReportStoreName + QStringLiteral("特殊,贵细药品入库验收记录");
        break;
    }
    def.caption = def.title;
    period(def, p.from, p.to);
    switch (c.layout) {
    case InspectionLayout::A:
        layoutA(def, p, true);
        break;
    case InspectionLayout::B:
        layoutB(def, p, c.ticketColumn);
        break;
    case InspectionLayout::C:
        layoutC(def);
        break;
    case InspectionLayout::D:
        layoutD(def);
        break;
    case InspectionLayout::E:
        layoutE(def, p);
        break;
    case InspectionLayout::F:
        layoutF(def);
        break;
    case InspectionLayout::G:
        layoutG(def);
        break;
    case InspectionLayout::H:
        layoutA(def, p, false);
        text(def, QStringLiteral("验收\n人员2"), QStringLiteral("OperName1"), 10);
        break;
    }
    return def;
}

Rpt::ReportDef ReceiptStocktakeDef(const ReceiptPrintInfo& p)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("商品进货验收明细表");
    def.title = def.caption;
    period(def, p.from, p.to);
    stockDate(def, QStringLiteral("日  期"), 14);
    text(def, QStringLiteral("供 应 商"), QStringLiteral("Name"), 24);
    text(def, QStringLiteral("品   名"), QStringLiteral("DrugName"), 24);
    text(def, QStringLiteral("规    格"), QStringLiteral("DrugSpec"), 14);
    text(def, QStringLiteral("单 位"), QStringLiteral("DrugUnit"), 8);
    number(def, QStringLiteral("数 量"), QStringLiteral("StockAmount"), 12, "#0.00");
    number(def, QStringLiteral("进  价"), QStringLiteral("StockPrice"), 12, "#0.000");
    number(def, QStringLiteral("零售价"), QStringLiteral("OutPrice"), 12, "#0.0000");
    number(def, QStringLiteral("差价"), QStringLiteral("CPrice"), 12, "#0.00");
    number(def, QStringLiteral("进货金额"), QStringLiteral("SumAmount"), 14, "#0.00");
    number(def, QStringLiteral("零售金额"), QStringLiteral("SumOutAmount"), 14, "#0.00");
    number(def, QStringLiteral("差额"), QStringLiteral("CSum"), 14, "#0.00");
    def.total({Rpt::text(QStringLiteral("数量总计:") + money(p.totals.amount)),
               Rpt::text(QStringLiteral("进货金额总计:") + money(p.totals.money)),
               Rpt::text(QStringLiteral("零售金额总计:") + money(p.totals.retail)),
               Rpt::text(QStringLiteral("差额:") + money(p.totals.retail - p.totals.money))});
    return def;
}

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
    if (!supplier.isEmpty())
        def.line(QStringLiteral("供应商:") + supplier);
    def.column(QStringLiteral("入库时间"), QStringLiteral("StockDate"), 36).fmt(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    number(def, QStringLiteral("入库数量"), QStringLiteral("Amount"), 22, "#0.00");
    number(def, QStringLiteral("入库金额"), QStringLiteral("CashAmount"), 24, "#0.00");
    text(def, QStringLiteral("供应商"), QStringLiteral("Name"), 50);
    text(def, QStringLiteral("操作员"), QStringLiteral("OperName"), 24);
    def.total({Rpt::text(QStringLiteral("笔数:") + QString::number(t.count)), Rpt::text(QStringLiteral("数量:") + money(t.amount)),
               Rpt::text(QStringLiteral("金额:") + money(t.money))});
    return def;
}

Rpt::ReportDef SupplierAccountDef(bool detail, const QDate& from, const QDate& to, const QString& supplier,
                                  const AccountFigures& a)
{
    Rpt::ReportDef def;
    def.title = ReportStoreName + (detail ? QStringLiteral("供应商应收应付明细报表") : QStringLiteral("供应商应收应付统计报表"));
    def.caption = def.title;
    period(def, from, to);
    def.line(QStringLiteral("供应商：") + (supplier.isEmpty() ? QStringLiteral("全部") : supplier), QString(), QString());
    if (detail) {
        def.column(QStringLiteral("时间"), QStringLiteral("StockDate"), 34).fmt(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
        text(def, QStringLiteral("供应商"), QStringLiteral("Name"), 44);
        number(def, QStringLiteral("总金额"), QStringLiteral("AmountTotal"), 22, "#0.00");
        number(def, QStringLiteral("现金支付"), QStringLiteral("Cash"), 22, "#0.00");
        blank(def, QStringLiteral("应收"), 20);
        number(def, QStringLiteral("应付"), QStringLiteral("TPay"), 22, "#0.00");
    } else {
        text(def, QStringLiteral("供应商"), QStringLiteral("Name"), 60);
        number(def, QStringLiteral("总金额"), QStringLiteral("Total"), 26, "#0.00");
        number(def, QStringLiteral("现金支付"), QStringLiteral("Ca"), 26, "#0.00");
        blank(def, QStringLiteral("应收"), 22);
        number(def, QStringLiteral("应付"), QStringLiteral("Pa"), 26, "#0.00");
    }
    def.total({Rpt::text(QStringLiteral("应收：") + money(a.receive)), Rpt::text(QStringLiteral("应付：") + money(a.pay)),
               Rpt::text(QStringLiteral("总应收：") + money(a.totalReceive)),
               Rpt::text(QStringLiteral("总应付：") + money(a.totalPay))});
    return def;
}

Rpt::ReportDef StockOutListDef(const StockOutPrintInfo& p)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("药品退出记录");
    def.title = ReportStoreName + def.caption;
    def.landscape();
    def.paper(QPageSize::Letter);
    def.line(QStringLiteral("供应商:") + p.supplier, QString(), QString());
    period(def, p.from, p.to);
    text(def, QStringLiteral("药品通用名"), QStringLiteral("DrugName"), 32);
    text(def, QStringLiteral("规格"), QStringLiteral("DrugSpec"), 18);
    text(def, QStringLiteral("批号"), QStringLiteral("ProductNo"), 16);
    text(def, QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 32);
    def.column(QStringLiteral("出库时间"), QStringLiteral("StockOutDate"), 20).fmt(QStringLiteral("yyyy-mm-dd"));
    text(def, QStringLiteral("退往单位"), QStringLiteral("Name"), 28);
    number(def, QStringLiteral("出库量"), QStringLiteral("StockOutAmount"), 14, "#0.00");
    text(def, QStringLiteral("出库原因"), QStringLiteral("ActionMemo"), 28);
    text(def, QStringLiteral("经手人"), QStringLiteral("OperName"), 14);
    text(def, QStringLiteral("出库类型"), QStringLiteral("StockOutType"), 16);
    def.total({Rpt::text(QStringLiteral("总出库数量：") + money(p.amount)), Rpt::text(QStringLiteral("总出库金额：") + money(p.money))});
    return def;
}

Rpt::ReportDef StockOutLossDef(const StockOutPrintInfo& p)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("商品报损明细汇总表");
    def.title = def.caption;
    period(def, p.from, p.to);
    text(def, QStringLiteral("商 品 名"), QStringLiteral("DrugName"), 40);
    text(def, QStringLiteral("规    格"), QStringLiteral("DrugSpec"), 22);
    text(def, QStringLiteral("单    位"), QStringLiteral("DrugUnit"), 12);
    number(def, QStringLiteral("数    量"), QStringLiteral("StockOutAmount"), 16, "#0.00");
    number(def, QStringLiteral("零 售 价"), QStringLiteral("OutPrice"), 18, "#0.0000");
    number(def, QStringLiteral("进 货 价"), QStringLiteral("InPrice"), 18, "#0.0000");
    number(def, QStringLiteral("差    价"), QStringLiteral("price"), 18, "#0.0000");
    def.total({Rpt::text(QStringLiteral("数量总计: ") + money(p.amount)), Rpt::text(QStringLiteral("金额总计:") + money(p.money)),
               Rpt::text(QStringLiteral("销售金额总计:") + money(p.retail)),
               Rpt::text(QStringLiteral("差额:") + money(p.retail - p.money))});
    return def;
}
