#pragma once
// Return inspection: the uninspected customer returns, the suppliers and storage rows a
// return can go back to, one inspection outcome per return, and the inspected returns of a
// period with their totals. Nothing here shows a message; the inspection screen maps the
// outcomes to its texts.
#include "app/Sql.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

// Stored conclusions of an inspected return.
inline const char* const ReturnBackToStock = "退货入库";
inline const char* const ReturnDestroyed = "销毁";
inline const char* const ReturnToSupplier = "退还厂商";

// The uninspected returns with a ReturnTime from one day before `start` to one day after
// `end` (bound :RT1, :RT2), and its ORDER BY text.
struct ReturnListQuery {
    QString sql;
    Sql::Binds binds;
};
ReturnListQuery UninspectedReturnsQuery(const QDate& start, const QDate& end);
QString UninspectedReturnsOrder();

// A supplier the drug was received from.
struct ReturnSupplier {
    int id = 0;
    QString name;
};
// Each supplier of the drug's receipt lines once, by name. Nothing when the read fails.
std::optional<std::vector<ReturnSupplier>> SuppliersOfDrug(const QSqlDatabase& db, int drugId, Sql::Error* err = nullptr);

// Every storage row of the drug (:Drug_ID), whatever its supplier or stock; the supplier's
// name is empty for a receipt line without one.
QString StorageRowsOfDrugSql();

enum class InspectOutcome { BackToStock, Destroy, ToSupplier };

struct InspectInput {
    int returnIndex = 0;      // ReturnDrug.AutoIndex
    InspectOutcome outcome = InspectOutcome::Destroy;
    QString inspectorId;      // 验收人
    // BackToStock: the storage row taken from the batch grid (0: none taken).
    int storageRow = 0;
    // ToSupplier: the supplier by number, its name (the movement's memo) and the unit price.
    int supplierId = 0;
    QString supplierName;
    double price = 0;
    QString operId;           // the logged-in operator, on the supplier movement
};

enum class InspectStatus {
    Done,
    NoStorageRow,     // BackToStock without a storage row taken
    NoSupplier,       // ToSupplier without a supplier
    BadPrice,         // ToSupplier with a price that is not a number not below 0
    AlreadyInspected, // inspected meanwhile (or gone): nothing written
    BadQuantity,      // BackToStock of a return whose quantity is not one above 0 (an older
                      // version stored any): nothing written
    StorageFailed,    // the storage row could not be raised (failed, or the row is gone)
    Failed,           // a statement failed: nothing written
};

struct InspectResult {
    InspectStatus status = InspectStatus::Failed;
    double amount = 0;   // ToSupplier: the amount returned to the supplier
    QString error;
};

// Amount returned to the supplier: quantity x price, to cents.
double SupplierReturnAmount(double quantity, double price);

// One outcome in one transaction: marks the return (only while uninspected) with the
// conclusion, the inspector and `now`, and
//  - BackToStock: raises the storage row by the return's own quantity and keeps that row's
//    batch and place on the return;
//  - ToSupplier: records the supplier movement (AmountTotal -amount, Discount 100, Cash 0,
//    memo the supplier's name) and moves the balance from what the account holds now.
InspectResult InspectReturn(const QSqlDatabase& db, const InspectInput& in, const QDateTime& now);

// The inspected returns of the days start..end (by ReturnTime, which the inspection set), with
// the operator outer-joined, bound :ST and :ET; its ORDER BY text; and the totals over exactly
// the rows of that statement (CountNo, ReturnSum, inSum, cSum).
ReturnListQuery InspectedReturnsQuery(const QDate& start, const QDate& end);
QString InspectedReturnsOrder();
QString InspectedTotalsSql(const QString& listSql);

struct InspectedTotals {
    int count = 0;
    double returnSum = 0;
    double inSum = 0;
    double cSum = 0;
};
std::optional<InspectedTotals> ReadInspectedTotals(const QSqlDatabase& db, const ReturnListQuery& list,
                                                   Sql::Error* err = nullptr);
