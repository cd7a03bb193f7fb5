#pragma once
// The stock model that every stock and sales screen shares: receipt-line keys, the text
// dates of a receipt line, the supplier balance rule and the removal of exhausted storage rows.
//
// Tables: StockInfo (one row per receipt line, key Stock_Index), StorageInfo (stock of a
// receipt line at one place), SupplyerDetail (supplier account movements) and the balance
// columns SupplyerInfo.Receive (the supplier owes the store) / Pay (the store owes the supplier).
#include "app/SqlError.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTime>

#include <optional>

// Inspection verdicts. A receipt line counts as stock only with Conclusion = StockAccepted;
// NULL means it still awaits receiving inspection.
inline const char* const StockAccepted = "合格";
inline const char* const StockRejected = "不合格";

// ---- Receipt-line keys --------------------------------------------------------------------

// A receipt holds at most this many lines: the key's line number has three digits.
constexpr int MaxReceiptLines = 999;

// The 14-digit prefix of a receipt's keys: the commit moment as "yyyymmddhhnnss".
QString ReceiptKeyPrefix(const QDateTime& moment);
// The key of line n (1-based) of a receipt: prefix + n as three digits.
QString ReceiptLineKey(const QString& prefix, int lineNo);

// Claims the moment of a receipt commit inside the caller's writing transaction: `now`
// truncated to the second, or one second after the newest receipt-line prefix at or after it,
// so that two commits in the same second never share keys. On PostgreSQL it first takes a
// transaction-scoped advisory lock so that concurrent commits claim one after the other
// (SQLite's IMMEDIATE transaction already serialises writers). Nothing on failure.
std::optional<QDateTime> ClaimReceiptMoment(const QSqlDatabase& db, const QDateTime& now, QString* error = nullptr);

// ---- Text dates of a receipt line ----------------------------------------------------------

// StockInfo.ProductDate: "yyyy-mm-dd".
QString ProductDateText(const QDate& production);
// StockInfo.ValidTime: the expiry month "yyyymm" (compared as text by every expiry query).
QString ValidTimeText(const QDate& expiry);
// The expiry month of an expiry date written "yyyy-mm-dd": its characters 1-4 and 6-7.
QString ValidTimeFromDateText(const QString& expiryText);
// Default batch number StockInfo.ProductNo: the production date as "yymmdd".
QString DefaultProductNo(const QDate& production);
// Default expiry: production date plus the shelf life in calendar months; a day beyond the
// end of the target month becomes its last day (2008-01-31 + 1 month = 2008-02-29).
QDate DefaultExpiry(const QDate& production, int shelfLifeMonths);
// StockInfo.StockDate: the line's receipt date with the commit's time of day,
// "yyyy-mm-dd hh:nn:ss" (bound as the stored date-time text).
QString StockDateText(const QDate& receiptDate, const QTime& commitTime);

// ---- Supplier account -----------------------------------------------------------------------

struct SupplierBalance {
    double receive = 0; // 应收: what the supplier owes the store
    double pay = 0;     // 应付: what the store owes the supplier
};

// The balance rule: at most one side non-zero. net >= 0 -> Receive = net, Pay = 0;
// else Receive = 0, Pay = -net.
SupplierBalance BalanceOfNet(double net);

// One movement on a supplier's account.
struct SupplierMovement {
    int supplierId = 0;
    double amountTotal = 0;  // goods value: positive for a receipt, negative for a return or stock out
    double discount = 100;   // percent, 100 = none
    double cash = 0;         // cash that changed hands with the movement
    QString actionMemo;      // the supplier's name as shown on the screen
    QString operId;
    // What the movement adds to net = Receive - Pay: receipt cash - total, return amount - cash,
    // stock out amount x price.
    double netChange = 0;
};

// Inserts the SupplyerDetail row (dated with the database's current date) and moves the
// supplier's balance by m.netChange. Runs inside the caller's transaction.
bool RecordSupplierMovement(const QSqlDatabase& db, const SupplierMovement& m, QString* error = nullptr);

// Moves the supplier's balance by netChange, computed from what the database holds now in
// the same statement (never from figures a screen read earlier). False when it fails or the
// supplier does not exist.
bool ChangeSupplierBalance(const QSqlDatabase& db, int supplierId, double netChange, QString* error = nullptr);

// The supplier's balance as the database holds it now.
std::optional<SupplierBalance> ReadSupplierBalance(const QSqlDatabase& db, int supplierId, QString* error = nullptr);

// ---- Stock leaving a row ---------------------------------------------------------------------
//
// The one way stock leaves a storage row (StorageInfo) or an opened-pack row (PartStorageInfo):
// one statement that lowers the row relative to what it holds now and changes it only while it
// holds enough. On PostgreSQL the statement waits for a writer holding the row and then tests
// its condition again on the committed row, so no check made earlier can be outrun; SQLite's
// writing transactions are serial. The lock discipline is written down in
// docs/ARCHITECTURE.md ("Writers of stock rows").

enum class StockRows {
    Storage,     // StorageInfo
    OpenedPacks, // PartStorageInfo
};

enum class StockTake {
    Taken,
    Short,  // the row holds less than the amount now (or is gone): nothing changed
    Failed, // the statement failed (see the error)
};

// Lowers rows of one table, each statement prepared once and kept for the next row. Declare it
// before the caller's Transaction: on PostgreSQL a statement can only be released once its
// transaction has ended.
class StockTaker {
public:
    explicit StockTaker(const QSqlDatabase& db, StockRows rows = StockRows::Storage);

    // Lowers the row by amount (rounded to the stored quantity decimals), only while it holds
    // at least that much; a rest below half of the smallest step is stored as 0, so the row
    // never goes below zero.
    StockTake take(int row, double amount, QString* error = nullptr);
    // The same, only while the row still holds `holding` (a count made against that amount).
    StockTake takeHolding(int row, double amount, double holding, QString* error = nullptr);
    // Ends the kept statements (SQLite wants them finished before a commit).
    void finish();

private:
    struct Kept {
        QSqlQuery q;
        bool prepared = false;
    };
    StockTake run(Kept& k, bool holdingForm, int row, double amount, double holding, QString* error);

    QSqlDatabase m_db;
    StockRows m_rows;
    Kept m_take;
    Kept m_takeHolding;
};

// One decrement of a storage row, inside the caller's transaction.
StockTake TakeStock(const QSqlDatabase& db, int row, double amount, QString* error = nullptr);

// ---- Exhausted storage rows ------------------------------------------------------------------

enum class ExhaustedRows {
    Zero,        // after a receipt commit: rows with exactly zero stock
    NotPositive, // after a sale: rows with zero or negative stock
};

// Deletes exhausted storage rows, but only of drugs that still have some storage row with
// stock above 0: the last exhausted row of a drug stays, so the drug keeps appearing in stock
// lists with zero stock. One set-based statement over every drug: the pass at login, which
// catches rows that other stock changes (or older versions of the program) left behind.
bool RemoveExhaustedStorage(const QSqlDatabase& db, ExhaustedRows mode, Sql::Error* error = nullptr);
// The same for the given drugs only: a sale or receipt clears what it changed, inside its own
// transaction, at a cost that does not grow with the store's history.
bool RemoveExhaustedStorageOf(const QSqlDatabase& db, ExhaustedRows mode, QList<int> drugIds,
                              QString* error = nullptr);
