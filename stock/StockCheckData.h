#pragma once
// Receiving inspection: the list of receipt lines awaiting inspection, acceptance of a line
// into a storage place, the second inspector's check and the return of goods to the supplier.
#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The statement of the list of lines awaiting inspection (Conclusion NULL) received in the
// period :stime, :etime (Sql::Period), optionally of one supplier (:Supplyer_ID), ordered by receipt date.
// Operator and supplier are outer-joined: lines committed by the built-in account or without
// a supplier are listed (with empty name columns, NULL on both engines).
QString AwaitingLinesSql(bool supplierFilter);
// The same lines before any period or supplier condition (it ends in its WHERE clause).
QString AwaitingLinesBaseSql();
// Its ORDER BY text.
QString AwaitingLinesOrder();

// The retail price proposed for a drug: the newest storage row's OutPrice (newest by key);
// an empty optional inside when the drug has no storage row.
bool LastRetailPrice(const QSqlDatabase& db, int drugId, std::optional<double>* price);

struct AcceptInput {
    QString stockIndex;
    QString quality;
    QString package;
    QString conclusion;
    // The second inspector of a special drug (stored in Oper_ID2); none for other drugs.
    std::optional<QString> secondInspector;
    double outPrice = 0;
    double outPrice1 = 0;
    QString cabinet;
};

enum class AcceptOutcome {
    Accepted,
    NotAwaiting, // the line was inspected meanwhile (or is gone): nothing written
    Failed,      // a statement failed: nothing written
};

// In one transaction: writes the verdicts (and the second inspector) of a line still awaiting
// inspection and creates its storage row at the place, with the received amount as stored.
AcceptOutcome AcceptLine(const QSqlDatabase& db, const AcceptInput& in, QString* error = nullptr);

struct ReturnInput {
    int supplierId = 0;
    QString supplierName;
    double returnAmount = 0; // 退货金额 as shown (two decimals)
    double discount = 100;   // percent as typed
    double cash = 0;         // cash box
    QString operId;
};

// 退货金额: amount x (unit price x discount / 100), rounded to cents as shown.
double ReturnAmount(double amount, double unitPrice, double discount);

// In one transaction: the movement (AmountTotal = -return amount, the typed discount and
// cash) and the balance moved by return amount - cash from what the database holds now.
// The receipt line is not changed: it still awaits inspection.
bool ReturnToSupplier(const QSqlDatabase& db, const ReturnInput& in, QString* error = nullptr);
