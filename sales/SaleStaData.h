#pragma once
// Sales statistics over the stored sale lines of whole packs (SaleDetail) and opened-pack parts
// (PartSaleDetail): sums per drug, salesperson or cashier, the single lines with their totals,
// the named customers' account movements and balances, and the daily sales trend.
//
// One filter record gives every statement its conditions and bound values, so a list, its
// totals and its print always cover the same rows. Periods are half-open (from the first day's
// start to the day after the last). Sums over a period without filters on people (by drug) or
// on drugs (by person) add the whole days, months and years the engine keeps summed
// (app/Summaries.h) to the lines of the days at its edges: the figures are the lines' own. The
// statistics carry their totals in the list's own rows (one grouping for both), or give them
// apart where the first rows come by another plan; the other totals are sums over the list's
// lines. Every total is that of the rows listed. The per-drug and per-person sums are plain
// GROUP BY statements (no scratch table): they give the same rows a filled scratch table would,
// and two workstations cannot disturb each other's figures.
#include "app/Sql.h"
#include "sales/SaleStaFilter.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// A statement without ORDER BY, its values and the list's first order; for a list whose first
// rows come soonest by another plan, also the statement (and values) that gives every row
// soonest (a sort by a title, a print: QueryList::setWholeQuery).
struct SaleStaQuery {
    QString sql;
    Sql::Binds binds;
    QString order;
    QString wholeSql;
    Sql::Binds wholeBinds;
    // The statistics' first rows carry no totals (ReadStatisticsTotals gives them).
    bool totalsApart = false;
};

// ---- page "销售统计" ----
// By drug: Drug_ID, DrugName1, DrugSpec1, Unit1 (the pack's unit, marked "(拆零)" on the row of
// opened-pack parts), Manufacturer1, PassNo, AmountSum1 (packs x doses, parts in packs),
// SaleSum1, Profit1 (A2 only), DiscountSum; a drug sold whole and in parts gives two rows. By person: Oper_ID, SaleMan1 (the name, else the number), the same sums.
// Every row also carries the list's totals (see ShowStatisticsTotals), but for a list by drug whose
// first rows come by walking the dictionary (totalsApart), whose whole statement carries them.
SaleStaQuery BuildSaleStatistics(const QSqlDatabase& db, const SaleStaFilter& f, SaleStaMode mode);
// The list's rows in its first order.
std::optional<std::vector<QSqlRecord>> ListSaleStatistics(const QSqlDatabase& db, const SaleStaFilter& f, SaleStaMode mode,
                                                          Sql::Error* err = nullptr);

// 总销售量, 总销售额, 总毛利 (nothing without A2), 折扣金额 and the number of sale lines counted.
struct SaleStaTotals {
    double amount = 0;
    double sale = 0;
    std::optional<double> profit;
    double discount = 0;
    qint64 count = 0;
};
// The statistics' totals, read from any row of the list (its statement carries them as
// StaAmount, StaSale, StaProfit with A2, StaDiscount and StaRows); an empty record is an
// empty list. withProfit: the list was built with A2.
SaleStaTotals ShowStatisticsTotals(const QSqlRecord& anyRow, bool withProfit);
// The same totals by themselves: the sums of exactly the rows the list shows and prints, whatever
// statement gives its first rows (a list walked by drug groups them all for this).
std::optional<SaleStaTotals> ReadStatisticsTotals(const QSqlDatabase& db, const SaleStaFilter& f, SaleStaMode mode,
                                                  Sql::Error* err = nullptr);

// ---- page "销售明细" ----
// Every line of both tables in the period (customer and operator LEFT JOINed; a line of a drug
// the dictionary no longer has with its names empty; an opened-pack line while its split
// setting exists, as the totals count them): AutoIndex,
// SaleTime, TicketNo, SaleAmount (parts in packs), SaleOnce, OutPrice, ProductNo, SaleSum,
// DrugName, DrugSpec, IsRecipe, Manufacturer, PassNo, DrugKind, DrugUnit, OperName,
// CustomerName; with A2 also InPrice1, cPrice, InSum and SaleProfit, without it SaleProfit
// "***". Hidden sums: AmountSum (x doses), DisSum ((list - sold price) x quantity x doses).
SaleStaQuery ListSaleDetail(const QSqlDatabase& db, const SaleStaFilter& f);
std::optional<SaleStaTotals> ShowDetailTotals(const QSqlDatabase& db, const SaleStaFilter& f, Sql::Error* err = nullptr);

// ---- page "客户应收应付" ----
// Per customer: Customer_ID, Name, Total, RealA, Ca, Ac, Pa; line by line: SaleDate, Name,
// AmountTotal, Discount, RealAmount, Cash, Accept, Paid, Operator, Memo. Each row's net splits
// into receivable (Ac / Accept) and payable (Pa / Paid).
SaleStaQuery ListCustomerAccounts(const QSqlDatabase& db, const SaleStaFilter& f, bool perCustomer);
// 应收 and 应付 of the period: the net of the settlements split.
struct CustomerTotals {
    double receivable = 0;
    double payable = 0;
};
std::optional<CustomerTotals> ShowCustomerPeriodTotals(const QSqlDatabase& db, const SaleStaFilter& f, Sql::Error* err = nullptr);
// 总应收 and 总应付: the stored balances of every customer or of the chosen one.
std::optional<CustomerTotals> ShowCustomerBalances(const QSqlDatabase& db, const QVariant& customerId, Sql::Error* err = nullptr);

// ---- page "销售趋势图" ----
// One point per sale day of the whole-pack lines (the chosen drug only, when one is chosen).
struct SalesTrendPoint {
    QDate day;
    double amount = 0;
    double profit = 0;
};
std::optional<std::vector<SalesTrendPoint>> ShowSalesTrend(const QSqlDatabase& db, const SaleStaFilter& f,
                                                           Sql::Error* err = nullptr);
