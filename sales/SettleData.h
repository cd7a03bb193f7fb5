#pragma once
// The sale transaction shared by the walk-in and the named-customer settlement: one writing
// transaction that claims the ticket number, re-reads the operator's open lines, lowers the
// stock rows they were taken from (a herbal line's: the batches allocated to it when it was
// taken, SaleTempHerbal, kept as what the line drew: HerbalDrawInfo), stores the sale lines,
// records a named customer's account movement and balance, and deletes the open lines. Nothing here shows a message or touches
// the data module: it works on the connection it is given (tests run two tills at once).
#include "app/DataModule.h"
#include "sales/PrntInfo.h"
#include "sales/SaleSession.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// A ticket number: the moment as "yyyymmddhhnnss".
QString SaleTicketText(const QDateTime& moment);

// Inside the caller's writing transaction: the ticket of `now`, or one second after the newest
// ticket at or after now of a sale line, opened-pack sale line or returned line ("9" + ticket). On PostgreSQL it
// first takes the transaction-scoped advisory lock. Nothing on failure.
std::optional<QString> ClaimSaleTicket(const QSqlDatabase& db, const QDateTime& now, QString* error = nullptr);

enum class SettleKind { WalkIn, NamedCustomer };

struct SettleRequest {
    SettleKind kind = SettleKind::WalkIn;
    QString operId;              // the cashier whose open lines are settled
    int customerId = 0;          // the named customer; 0 writes no customer
    double cash = 0;             // cash paid as typed
    // Named customer only.
    double discount = 100;       // percent, from the discount field
    bool memberPrices = false;   // the member price is shown: lines already carry it
    double change = 0;           // the change as given by the cashier
    double creditShown = 0;      // credit limit and balances as the dialog showed them
    double receiveShown = 0;     //   (the print record's figures; the new balance is
    double payShown = 0;         //   computed from what the database holds)
    // Print record.
    bool deliveryNote = false;   // [Config] Print is the delivery-note site, ordinary page
    QString storeName;
    QString customerText;
    QString salerName;
    QDateTime now;               // clock for the ticket; invalid: the current time
};

enum class SettleStatus {
    Settled,
    NotEnoughStock, // a stock row would go below zero (another till sold it meanwhile), or a
                    // herbal line has no allocation (shortStockRow 0)
    ShortPaid,      // walk-in: the cash does not cover the amount due of the lines as stored
    NoLines,        // walk-in: no open lines are left to settle
    Failed,         // a statement failed; everything was rolled back
};

struct SettleResult {
    SettleStatus status = SettleStatus::Failed;
    QString ticket;
    int lineCount = 0;
    double total = 0;       // named: the amount before discount (member prices: list prices)
    double due = 0;         // the amount due of the lines read in the transaction, in cents
    double change = 0;      // walk-in: cash - due; named: as given
    double receiveNow = 0;  // named: what this settlement puts on the customer's account
    double payNow = 0;      // named: what the store now owes the customer from this settlement
    TPrntInfo print;        // the filled print record (header and one line per sold line)
    int shortStockRow = 0;  // NotEnoughStock: the storage row (or opened-pack row) concerned
    QString error;          // Failed: the database's text
    // Failed: a lost connection (kind Connection: nothing stored, or unknownOutcome: the reply
    // to the commit was lost and what became of it could not be found out), busy or other.
    Sql::Error failure;
    PendingWrite pending;   // Failed with an unknown outcome: how it is looked up later
    bool foundStored = false; // Settled: the reply to the commit was lost and it was found stored
};

// Runs the whole settlement in one transaction. `base` supplies the print-record fields this
// settlement does not set (a walk-in sale keeps the last named customer's figures).
SettleResult SettleSale(const QSqlDatabase& db, const SettleRequest& request, const TPrntInfo& base = TPrntInfo());

