#pragma once
// Moves of stock between storage places and corrections of a row's book stock to the counted
// stock, with their logs (CabinetChangeInfo, InferiorStockInfo) and the lists of both.
#include "StockOutData.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// Direction of a move when the store separates store rooms from counters ([Config] Cabinet "1").
enum class MoveDirection {
    Any,            // no separation: between any of the operator's places
    StoreToCounter, // 仓库到货柜
    StoreToStore,   // 仓库到仓库
    CounterToStore, // 货柜到仓库
    CounterToCounter, // 货柜到货柜
};

// The places a move may go to: the operator's places (Any) or those of the target kind.
StockList MoveTargetsQuery(const QString& operId, MoveDirection dir);

// Movable rows: active rows of accepted batches at the operator's places of the source kind,
// optionally of drugs whose pinyin, wubi or second pinyin code starts with code.
StockList MovableListQuery(const Dialect& d, const QString& operId, MoveDirection dir, const QString& code);

struct MoveInput {
    int sourceIndex = 0;   // StorageInfo.AutoIndex of the row taken
    QString stockIndex;    // its batch
    int drugId = 0;
    QString fromCabinet;
    QString toCabinet;
    double amount = 0;     // > 0
    double stockPrice = 0; // the batch's purchase price (logged)
    QDateTime when;
};

enum class MoveOutcome {
    Moved,
    NotEnoughStock, // the row holds less than the amount now (or is gone): nothing written
    Failed,         // nothing written
};

// In one transaction: lowers the source by the amount (only while it still holds it) and
// deletes it when nothing is left, inserts a new active row at the target with the source's
// six prices, and logs the move with the key of that new row (given back in *newIndex).
MoveOutcome MoveStock(const QSqlDatabase& db, const MoveInput& in, int* newIndex = nullptr, QString* error = nullptr);

// Correctable rows: rows of accepted batches (frozen too) at the operator's places and rows
// without a place; optionally of one place and of drugs whose code starts with code.
StockList CorrectableListQuery(const Dialect& d, const QString& operId, const QString& cabinet, const QString& code);

struct CorrectionInput {
    int storageIndex = 0; // StorageInfo.AutoIndex of the row taken
    double bookAmount = 0; // its stock when it was taken
    double counted = 0;    // >= 0
    QString memo;
    QString operId;
    QDateTime when;
};

enum class CorrectionOutcome {
    Corrected,
    BookChanged, // the row's stock changed since it was taken (or the row is gone): nothing written
    BadInput,    // a negative or unbounded count: nothing written
    Failed,      // nothing written
};

// The key of a correction's log row: "10" + the moment as "yyyymmddhhnnss".
QString CorrectionKey(const QDateTime& when);

// In one transaction: sets the row to the counted stock (deletes it for 0) while it still
// holds the book amount taken, and logs counted minus book with the batch's price, number,
// expiry and the row's place.
CorrectionOutcome CorrectStock(const QSqlDatabase& db, const CorrectionInput& in, QString* error = nullptr);

// The list of corrections made between two days, optionally of one operator and of drugs
// whose code (pinyin, item, wubi, or number) starts with code; operators outer-joined.
struct RangeQuery {
    QString sql;      // the rows, no ORDER BY
    QString totalSql; // the same rows with only their value (Value), without the name-only joins
    Sql::Binds binds;
};
struct RangeTotals {
    qlonglong count = 0;
    double value = 0;
};
// The count and the summed Value of the rows of a totals statement and its values.
std::optional<RangeTotals> SumRange(const QSqlDatabase& db, const QString& totalSql, const Sql::Binds& binds,
                                    Sql::Error* error = nullptr);
RangeQuery CorrectionListQuery(const Dialect& d, const QDate& from, const QDate& to, const QString& operId,
                               const QString& code);

// The list of moves made between two days, optionally of drugs whose code starts with code
// and only store room to counter; each move's batch is read through its log row.
RangeQuery MoveListQuery(const Dialect& d, const QDate& from, const QDate& to, const QString& code, bool storeToCounter);

// "盘赢:" or "盘亏:" and the absolute value "#0.0000" of a correction total.
QString CorrectionTotalText(double total);
