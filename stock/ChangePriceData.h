#pragma once
// Price change: new sale prices for every storage row of one batch, logged in ChangePriceLog.
#include "StockOutData.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// Where the priced rows lie when the store separates store rooms from counters.
enum class PricePlaces {
    Any,          // the operator's places and rows without a place
    StoreRooms,   // 仓库药品
    Counters,     // 货柜药品
};

enum class PriceOrder {
    MarginDesc, // largest margin (retail - purchase) first
    MarginAsc,
    Name,
};

// The price list: active rows of the places, optionally of drugs whose pinyin, second pinyin
// or item code starts with code, and of one drug type (empty: all). With firstRows > 0 only
// the first rows in that order: a sort over every row is slow, and the first ones are what a
// keystroke shows.
StockList PriceListQuery(const Dialect& d, const QString& operId, PricePlaces places, const QString& code,
                         const QString& drugType, int firstRows = 0, PriceOrder order = PriceOrder::MarginDesc);
// Its ORDER BY text.
QString PriceListOrder(PriceOrder order);

struct SalePrices {
    double outPrice = 0; // retail, > 0
    double outPrice1 = 0;
    double outPrice2 = 0;
    double outPrice3 = 0;
    double outPrice4 = 0;
    double pfPrice = 0;  // wholesale
};

struct PriceChangeInput {
    QString stockIndex;   // the batch
    int drugId = 0;
    double priceBefore = 0; // the retail price when the row was taken
    SalePrices prices;
    QString operId;
};

enum class PriceChangeOutcome {
    Changed,
    NoRows,   // the batch has no storage row any more: nothing written
    BadInput, // a retail price not above 0, or a price below 0 or out of bounds: nothing written
    Failed,   // nothing written
};

// The stock logged with a price change: rounded to a whole number, halves to even.
double LoggedStock(double stock);

// In one transaction: every storage row of the batch (every place, frozen rows too) gets the
// six prices, and one log row records the retail price before and after with the stock of
// all rows repriced as the database holds it.
PriceChangeOutcome ChangeBatchPrices(const QSqlDatabase& db, const PriceChangeInput& in, QString* error = nullptr);

// The log of price changes between two days, optionally of one drug and one operator,
// ordered by date (its ORDER BY text in order); operators outer-joined.
struct PriceLogQuery {
    QString sql; // no ORDER BY
    Sql::Binds binds;
    QString order = QStringLiteral("CP.ChangeDate");
};
PriceLogQuery PriceLogListQuery(const QDate& from, const QDate& to, std::optional<int> drugId, const QString& operId);
