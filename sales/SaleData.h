#pragma once
// The rules of the sale screen's ordinary lines, on a given connection: the sellable-stock
// search, the stock test against open lines, the member price, the insert of a line, the
// operator's open lines and total, the removal of a line and of exhausted stock rows.
// Nothing here shows a message: callers report failures.
#include "app/SqlError.h"
#include "sales/SaleTypes.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

#include <optional>
#include <vector>

class Dialect;

// What the stock search looks for.
struct SaleStockSearch {
    QString text;              // the code text as typed (pinyin, Wubi, drug number or barcode)
    QString operId;            // places authorised for this operator
    bool countersOnly = false; // [Config] Cabinet "1": only the operator's counters
    bool ordinaryPage = true;  // page 0: a barcode prefix is found only by the exact match
};

// One row of the stock search (the columns of the search list).
struct SaleStockRow {
    QString QryType;           // "PY": found by code or number; "Item": exact barcode
    int AutoIndex = 0;         // StorageInfo row
    QString Stock_Index;
    bool IsSpecial = false;
    double StockAmount = 0;
    double OutPrice = 0;       // retail price
    double OutPrice1 = 0;      // member prices of levels 1..4 (NULL reads as 0)
    double OutPrice2 = 0;
    double OutPrice3 = 0;
    double OutPrice4 = 0;
    double PFPrice = 0;        // wholesale price
    QString CabinetName;
    int Drug_ID = 0;
    QString DrugName;
    QString DrugSpec;
    QString SecondName;
    QString DrugKind;
    bool IsRecipe = false;
    QString DrugUnit;
    QString PY_Code;
    QString d_Code;
    QString item_code;
    QString Manufacturer;
    QString ValidTime;
    QString ProductNo;
    double InPrice = 0;        // StockInfo.StockPrice
};

// The search statement without its ORDER BY (its order is SaleStockSearchOrder), and its
// bound values. Only accepted batches in active storage rows with stock, at the operator's
// places (counters only when asked); codes match as prefixes ignoring letter case, the drug
// number exactly, the barcode exactly as "Item" rows. nameOrder (from SaleStockSearchByName)
// gives the form that reads the drugs in name order, without barcode rows; fewMatches (a
// one-character text with few code matches, FewCodeMatches) the form of that order that
// visits only the matching names.
QString SaleStockSearchSql(const Dialect& d, const SaleStockSearch& s, bool nameOrder = false, bool fewMatches = false);
std::vector<std::pair<QString, QVariant>> SaleStockSearchBinds(const SaleStockSearch& s, bool nameOrder = false);
// Code matches first, then barcode matches, each by drug name and batch.
QString SaleStockSearchOrder(bool nameOrder = false);
// Whether the search is better read in drug-name order (an empty text, or one or two
// characters that are no drug's barcode). Every sellable batch is listed; the list reads them as it scrolls.
bool SaleStockSearchByName(const QSqlDatabase& db, const SaleStockSearch& s);
// Whether it asks the statement below first (one or two characters): whether a drug has the
// text (bound as :item) as its barcode.
bool SaleStockSearchProbesBarcode(const SaleStockSearch& s);
QString SaleBarcodeProbeSql(const Dialect& d);
// Whether another sellable item code starts with the text (the text itself excluded): then an
// exact item-code match waits for Enter instead of being taken at once ("12" while "123"
// exists). *failed is set when the statement fails.
bool LongerSellableItemCode(const QSqlDatabase& db, const SaleStockSearch& s, bool* failed = nullptr);
// The search as the lists run it, with the questions it asks first (a barcode equal to a
// short text, and how many codes a one-character text starts) answered on the connection.
struct SaleStockSearchList {
    QString sql; // without its ORDER BY
    std::vector<std::pair<QString, QVariant>> binds;
    QString order;
};
SaleStockSearchList SaleStockSearchFor(const QSqlDatabase& db, const SaleStockSearch& s);
// Runs the search on q (prepared on the connection); false when the statement fails.
bool RunSaleStockSearch(const QSqlDatabase& db, QSqlQuery& q, const SaleStockSearch& s, bool forwardOnly = true);
// The whole result as rows (tests and benchmarks; the screen shows the query lazily).
std::optional<std::vector<SaleStockRow>> SaleStockRows(const QSqlDatabase& db, const SaleStockSearch& s,
                                                       QString* error = nullptr);
SaleStockRow SaleStockRowFrom(const QSqlRecord& r);

// The conditions of sellable stock (StorageInfo S, StockInfo ST): accepted batches in active
// rows with stock at the operator's places (counters only when asked), with their bound
// values (placeholders :OperID<half>, :Accepted<half>).
QString SellableStockConditions(const SaleStockSearch& s, const QString& half);
std::vector<std::pair<QString, QVariant>> SellableStockBinds(const SaleStockSearch& s, const QString& half);
// The stock of the row S (row expression given, of drug `drug`) still free for a new line:
// its stock less what every till's open lines hold of it (ordinary lines and herbal
// allocations).
QString FreeStockSql(const QString& row, const QString& drug);

// The drug number a search text also matches: a plain decimal integer not starting with
// "x"/"X"; nothing otherwise.
std::optional<int> SearchTextDrugNumber(const QString& text);

// A search text's match on three code columns (bound as :p1..:p3, each the text + '%') and,
// for a text that is a drug number, on D.Drug_ID (bound as :id), in brackets.
QString CodeMatchSql(const Dialect& d, const QString& text, const QString& code1, const QString& code2, const QString& code3);

// Stock of a storage row that is still free for a new line: its stock now minus the
// quantities of every operator's open ordinary lines of that row and the herbal lines'
// allocations of it. 0 when the row has gone; nothing when the read fails.
std::optional<double> FreeSaleStock(const QSqlDatabase& db, int storageIndex, int drugId, QString* error = nullptr);

// The member price of a row for a member level (1..4 OutPrice1..4, 5 PFPrice); the retail
// price for other levels and when the level's price is empty or 0.
double MemberPrice(const SaleStockRow& row, int memberLevel);

// A new ordinary line from the row the cashier took.
struct NewSaleLine {
    SaleStockRow row;          // captured when taken, never re-read from the list
    double amount = 0;         // SaleAmount
    int once = 1;              // SaleOnce
    double outPrice = 0;       // price charged (member price where shown)
    QString operId;            // cashier
    QString salerId;           // salesperson
};

enum class AddLineResult { Added, BadQuantity, BadPrice, NotEnoughStock, Failed };

// Inserts the line after the stock test, both in one transaction so that two tills cannot
// both take the last packs. Refuses a quantity or multiplier not above 0 and a price not
// above 0 before touching the database.
AddLineResult AddSaleLineToTemp(const QSqlDatabase& db, const NewSaleLine& line, QString* error = nullptr);

// The operator's open lines in insertion order, every kind; a line whose drug or
// salesperson row has gone is still listed. deliveryNote adds PassNo and ValidTime.
std::optional<std::vector<SaleLine>> LoadSaleLines(const QSqlDatabase& db, const QString& operId, bool deliveryNote,
                                                   QString* error = nullptr);
// The operator's total over all open lines (sum of amount x multiplier x price).
std::optional<double> SaleTempTotal(const QSqlDatabase& db, const QString& operId, QString* error = nullptr);
// Deletes one open line of this operator with its herbal allocation; false when it failed or
// no such line exists.
bool DeleteSaleLine(const QSqlDatabase& db, int autoIndex, const QString& operId, QString* error = nullptr);

// The pass at login: storage rows at or below 0 of drugs still in stock elsewhere, and
// opened-pack rows at or below 0, whatever left them (a settlement clears its own).
bool DeleteEmptyStorageRows(const QSqlDatabase& db, Sql::Error* error = nullptr);
// A settlement's opened-pack rows that it used up.
bool DeleteEmptyPartStorageRows(const QSqlDatabase& db, const QList<int>& rows, QString* error = nullptr);

// Formats of the sale screen: "%4.2f" totals, "%.4f" unit prices.
QString SaleTotalText(double total);
QString SalePriceText(double price);
