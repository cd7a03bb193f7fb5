#pragma once
// Stock out: an amount of one accepted batch taken out of one storage row for a reason other
// than a sale (issue, loss, gift, transfer, return), optionally charged to a supplier.
#include "app/DataModule.h"
#include "app/Sql.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

// The one kind that needs no recipient.
inline const char* const GiftStockOutKind = "赠送出库";
// The site whose stock outs to a supplier carry no retail price.
inline const char* const NoOutPriceSite = "Oskavel";

struct StockOutKind {
    int id = 0;       // StockOutType.OutType_ID
    QString name;     // trimmed
};

// Every stock-out kind in key order; nothing on failure.
std::optional<std::vector<StockOutKind>> LoadStockOutKinds(const QSqlDatabase& db, Sql::Error* err = nullptr);

// The batch list: storage rows of accepted batches (frozen and empty rows too) at the
// operator's store rooms (storeRoomsOnly, [Config] Cabinet "1") or at the operator's places
// and rows without a place; with a code, drugs whose pinyin, second pinyin, wubi or item code
// starts with it. Rows whose supplier is unknown list an empty supplier name.
struct StockList {
    QString sql; // no ORDER BY
    Sql::Binds binds;
};
StockList StockOutListQuery(const Dialect& d, const QString& operId, bool storeRoomsOnly, const QString& code);

struct StockOutSupplier {
    int id = 0;
    QString name;
};

struct StockOutInput {
    int storageIndex = 0;      // StorageInfo.AutoIndex of the row taken
    QString stockIndex;        // its batch
    double amount = 0;         // > 0
    double price = 0;          // per unit
    int kindId = 0;            // StockOutType.OutType_ID
    QString operId;
    QString memo;              // 出库原因
    double outPrice = 0;       // the row's retail price when it was taken
    std::optional<StockOutSupplier> supplier; // a supplier taken from the list
    bool site = false;         // [UserLocation] Location names the site without OutPrice
};

enum class StockOutOutcome {
    Done,
    NotEnoughStock, // the row holds less than the amount now (or is gone): nothing written
    RecordFailed,   // the stock-out row could not be written: nothing written
    Failed,         // any other failure: nothing written
};

// 出库金额: amount x price, to cents.
double StockOutTotal(double amount, double price);

// In one transaction: lowers the row by the amount (only while it still holds it), writes
// the StockOutInfo row and, with a supplier, the account movement (AmountTotal = -total,
// Cash 0) and the balance moved by +total from what the database holds.
StockOutOutcome TakeStockOut(const QSqlDatabase& db, const StockOutInput& in, QString* error = nullptr);

