#pragma once
// The stock lists: totals per drug (a range or below the minimum), stock per batch and place,
// opened-pack stock, and the minimum-stock alarm list. Each is one statement built from a
// filter with every value bound; the count and the two money totals are summed by SQL over
// exactly the rows that statement lists.
#include "app/Sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

// What the boxes of a page say. An empty text sets no condition ("全部").
struct StockFilter {
    QString drugType;  // DrugInfo.DrugType
    QString drugType1; // DrugInfo.DrugType1
    QString drugKind;  // DrugInfo.DrugKind (not on the opened-pack page)
    QString place;     // the storage row's Cabinet
    QVariant drugId;   // the taken drug; invalid: every drug (not on the opened-pack page)

    // Batch page with store rooms and counters kept apart: the kind of place when no place is
    // chosen.
    enum class Scope { Any, StoreRooms, Counters };
    Scope scope = Scope::Any;
    bool includeZero = true; // batch page: rows with stock 0 too

    // Totals page: below each drug's minimum, else within the range (both ends included).
    bool belowMinimum = false;
    int minimum = 1;
    int maximum = 10000;

    // Purchase prices and values are shown to the owner only; others see 0.
    bool owner = false;
};

// Rows the totals list reads at a time: it walks the dictionary, passing over the drugs its
// conditions leave out, so a smaller read shows sooner (below the minimum, few drugs qualify).
constexpr int StockTotalsPageRows = 64;

// A list statement: no ORDER BY (the list adds the default order or the clicked title's).
// Every row carries InputSum (purchase value, 0 for non-owners) and SaleSum (retail value).
struct StockStatement {
    QString sql;
    Sql::Binds binds;
    QString order;
    // Count, purchase and retail sums of the same rows in one lighter statement (its own values
    // when summaryBinds has any, else the list's), and the count of listed rows the sums leave
    // out; empty: summed over the list statement.
    QString summarySql;
    Sql::Binds summaryBinds;
    // The same rows by a statement that gives them all sooner, where the list's gives its first
    // rows sooner (a sort by a title, a print); empty: the list's statement.
    QString wholeSql;
    Sql::Binds wholeBinds;
    // The same rows by a statement that reads them all sooner, for the print alone (the list's
    // first rows and its sorts keep its own statement); empty: the list's.
    QString printSql;
    Sql::Binds printBinds;
};

// One row per drug with accepted stock: Drug_ID, DrugName, SecondName, DrugSpec, DrugUnit,
// Manufacturer, PassNo, DrugKind, IsRecipe, sum (accepted stock total), LowLevel. Below the
// minimum compares each drug's total with its LowLevel (the taken drug plays no part); a drug
// with a minimum above 0 and no accepted stock is listed with total 0.
StockStatement StockTotalsStatement(const StockFilter& f);
// One row per storage row, every verdict: AutoIndex, Drug_ID, the drug's columns, StockAmount,
// OutPrice, Cabinet, StockPrice, STotal, StockDate, ProductNo, ValidTime, Name (supplier, empty
// when the batch has none or its row is gone), OutPrice1..OutPrice4, PFPrice.
StockStatement StockDetailStatement(const StockFilter& f, const Dialect& dialect);
// One row per opened-pack storage row at a known place (or the chosen one): PartName,
// PartSpec, DrugUnit, Manufacturer, DrugKind, IsRecipe, StockAmount, InPrice, OutPrice, Cabinet,
// StockDate, ProductNo, Name.
StockStatement PartStockStatement(const StockFilter& f);

// The number of listed rows and the sums of InputSum and SaleSum over them.
struct StockSummary {
    int count = 0;
    double inputSum = 0;
    double saleSum = 0;
    // Listed rows the money sums leave out (batches awaiting inspection or rejected).
    int uncounted = 0;
};
// A total's label (name "进货总成本", colon "：") as shown beside the sums: it says that only
// accepted stock is summed when the list shows rows that are not.
QString StockTotalLabel(const QString& name, const QString& colon, const StockSummary& s);
std::optional<StockSummary> SummariseStock(const QSqlDatabase& db, const StockStatement& s, Sql::Error* err = nullptr);

// Drugs with a minimum above 0 whose accepted stock total is at most that minimum, each with
// its accepted batches that have stock (one line without batch when it has none): StockDate,
// DrugName, DrugSpec, DrugUnit, Manufacturer, DrugType, Name, ProductNo, LowLevel, StockAmount,
// StockPrice, OutPrice, Cabinet.
StockStatement LowStockStatement();
// How many lines that list shows (the alarm window's count).
std::optional<int> LowStockRowCount(const QSqlDatabase& db, Sql::Error* err = nullptr);
