#pragma once
// The prints of the sales statistics screen, each over exactly the rows its list shows: the
// statistics by drug, salesperson or cashier, the sale lines, the stock-taking sheet of the
// sale lines and the customer accounts. Without right A2 no cost or profit is printed.
// The inspected customer returns print here too: the sale line layouts' third form.
#include "sales/SaleStaData.h"

#include "app/Report.h"

#include <QDate>
#include <QString>

// What the header and the summary print, as the screen shows it.
struct SaleStaPrintHead {
    QDate from;
    QDate to;
    QString type;     // the type filter's text
    QString kind;     // the kind filter's text ("全部": not printed)
    QString drugName; // the name field (empty: no drug chosen)
    QString oper;     // the operator filter's text
    QString customer; // the customer filter's text
    bool allSales = false;
    // The total fields' texts: 总销售量, 总销售额, 总毛利 (statistics and detail pages).
    QString amount;
    QString sale;
    QString profit;
    // The customer page: 应收, 应付, 总应收, 总应付.
    QString receivable;
    QString payable;
    QString totalReceivable;
    QString totalPayable;
};

// "药品销售统计报表", "药品销售业绩统计报表" or "药品收银业绩统计报表".
Rpt::ReportDef SaleStaReportDef(SaleStaMode mode, const SaleStaPrintHead& h);
// "药品销售明细报表" (landscape).
Rpt::ReportDef SaleDetailReportDef(const SaleStaPrintHead& h);
// "商品销售明细汇总表" (the stock-taking sheet of the sale lines).
Rpt::ReportDef SaleCheckSheetReportDef(const SaleStaPrintHead& h);
// "客户应收应付统计报表" (per customer) or "客户应收应付明细报表" (line by line).
Rpt::ReportDef CustomerReportDef(bool perCustomer, const SaleStaPrintHead& h);

// "退货验收单" (landscape): the inspected returns with the query page's totals as shown
// (数量, 进货金额, 退货金额, 差额).
struct ReturnCheckPrintTotals {
    QString count;
    QString inSum;
    QString returnSum;
    QString cSum;
};
Rpt::ReportDef ReturnCheckReportDef(const ReturnCheckPrintTotals& t);
