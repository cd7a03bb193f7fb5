#pragma once
// The prints of the receipt and stock-out records: purchase records, the inspection records
// in their site layouts, the receipt stocktake sheet, the receipt-note summary, the supplier
// account report and the two stock-out lists. Each function gives the layout; the screen
// previews it over exactly the rows its list shows.
#include "StockQueryData.h"
#include "app/Report.h"

#include <QDate>

// What a print of the line page says besides its rows.
struct ReceiptPrintInfo {
    QDate from;
    QDate to;
    RecordTotals totals;        // the page's quantity, money and retail totals
    bool inspectedOnly = false; // "入库验收纪录" chosen
    bool imported = false;      // nationality box on "进口药"
    QString kind;               // the chosen drug kind; empty for all
};

// Layout 2 for the "Pendrow" site, else layout 1.
Rpt::ReportDef PurchaseRecordDef(const QString& userLocation, const ReceiptPrintInfo& p);

enum class InspectionLayout { A, B, C, D, E, F, G, H };
struct InspectionChoice {
    InspectionLayout layout = InspectionLayout::A;
    bool ticketColumn = false; // B: "发票号" in place of "包装情况"
    bool operator==(const InspectionChoice&) const = default;
};
// The first rule that matches the site values and the page's choices.
InspectionChoice ChooseInspectionLayout(const QString& userLocation, const QString& stockCheckLocation, bool inspectedOnly,
                                        bool imported, bool special);
Rpt::ReportDef InspectionRecordDef(const InspectionChoice& c, const ReceiptPrintInfo& p);
// "商品进货验收明细表".
Rpt::ReportDef ReceiptStocktakeDef(const ReceiptPrintInfo& p);

// The receipt-note summary of page 1 ([Config] Print decides whether the purchase title
// carries the store's name).
Rpt::ReportDef ReceiptNoteSummaryDef(const QString& printSetting, bool inspectedOnly, const QDate& from, const QDate& to,
                                     const QString& supplier, const RecordTotals& t);
// The supplier account report in statistics or detail mode.
Rpt::ReportDef SupplierAccountDef(bool detail, const QDate& from, const QDate& to, const QString& supplier,
                                  const AccountFigures& a);

// What a stock-out print says besides its rows.
struct StockOutPrintInfo {
    QDate from;
    QDate to;
    QString supplier;
    double amount = 0; // 数量总计
    double money = 0;  // 金额总计 (purchase value)
    double retail = 0; // retail value
};
// "药品退出记录" (landscape, Letter).
Rpt::ReportDef StockOutListDef(const StockOutPrintInfo& p);
// "商品报损明细汇总表".
Rpt::ReportDef StockOutLossDef(const StockOutPrintInfo& p);
