#pragma once
// Customer returns: the search for sale lines that can still be returned, and the return
// itself (negative sale lines, the returned lines marked "9" + ticket, the ReturnDrug rows
// that wait for inspection). Nothing here shows a message: the return screen maps the
// outcomes to its texts, and tests run two tills at once on two connections.
#include "app/Sql.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <vector>

// The statement of the returnable lines and its bound values: sale lines (quantity above 0,
// not yet returned) whose ticket starts with the typed text, so that a day's digits find that
// day's tickets; of one customer when customerId is not 0. The seller is outer-joined, so
// lines of the built-in account or of a deleted operator are found too.
struct ReturnableSearch {
    QString sql;
    Sql::Binds binds;
};
ReturnableSearch ReturnableLinesQuery(const Dialect& dialect, const QString& ticketText, int customerId);
// Its ORDER BY text.
QString ReturnableLinesOrder();

// Refund of a quantity at a price and discount (percent): quantity x price x discount / 100.
double ReturnRefund(double quantity, double price, double discount);

// One line of a return, as the return list keeps it.
struct ReturnLine {
    int saleIndex = 0;      // SaleDetail.AutoIndex of the returned line
    QString ticketNo;       // its ticket
    int drugId = 0;
    QString productNo;      // batch
    double quantity = 0;    // returned, above 0
    double price = 0;       // refund price per unit before discount
    double discount = 100;  // refund discount, percent
    double inPrice = 0;     // cost price of the sale line

    // Refund price after discount (the return row's OutPrice) and the refund.
    double discountedPrice() const { return price * discount / 100.0; }
    double refund() const { return ReturnRefund(quantity, price, discount); }
};

// Whether a refund per unit (price x discount / 100) may be given for a line sold at
// salePrice: from 0 up to what the line was sold at, price and discount not below 0.
bool RefundPriceAllowed(double price, double discount, double salePrice);

enum class ReturnStatus {
    Returned,
    Invalid,         // no lines, a quantity not above 0, or a price or discount outside the price rule
    TooMany,         // a quantity above what is left to return of its line: nothing written
    PriceTooHigh,    // a refund per unit above the line's sale price: nothing written
    AlreadyReturned, // a line was returned meanwhile (another till), or is gone: nothing written
    Failed,          // a statement failed: nothing written
};

struct ReturnResult {
    ReturnStatus status = ReturnStatus::Failed;
    QString ticket;          // the ticket shared by the return rows
    int returnedIndex = 0;   // TooMany, PriceTooHigh, AlreadyReturned: the sale line concerned
    QString error;           // Failed: the database's text
};

// Returns every line or none, in one transaction: claims one free ticket for the return,
// checks each line against its sale line as stored (a line is returned once, whole or in part,
// so what is left to return is its quantity sold while it is unmarked; the refund per unit at
// most its sale price), and per line inserts the negative sale line (dated today, the refund price after discount,
// the discount, the operator as seller and cashier, the customer when not 0), marks the sold
// line "9" + ticket only while it is unmarked, and records the ReturnDrug row (its own refund
// price before discount and discount, returned at `now`) awaiting inspection. No stock moves.
ReturnResult ConfirmReturn(const QSqlDatabase& db, const std::vector<ReturnLine>& lines, int customerId,
                           const QString& operId, const QDateTime& now);
