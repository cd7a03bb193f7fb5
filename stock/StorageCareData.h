#pragma once
// Storage care: the periodic checks of stored batches. Lists of storage rows to care for, the
// care records with their quality findings, and freezing or releasing a storage row
// (StorageInfo.IsActive 0 = frozen: the till, moves and price changes skip it).
#include "app/DataModule.h"
#include "app/Sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The kind box of the care page, in its order.
enum class CareKind { All, Active, Frozen, ToDo };
// The to-do box, in its order.
enum class CareToDo { All, Special, NearExpiry, Quarter };

inline const char* const CareQualified = "合格";
inline const char* const CareUnqualified = "不合格";

struct CareList {
    QString sql; // no ORDER BY
    Sql::Binds binds;
};

// Storage rows of the operator's places and rows without a place, all of them, only active
// or only frozen; with a code, drugs whose pinyin or Wubi code starts with it.
CareList CareBatchListQuery(const Dialect& d, const QString& operId, const QString& code, CareKind kind);

// The day before which a care check no longer counts for this quarter: three calendar
// months back (the day clamped to the month's length).
QDate CareQuarterDay(const QDate& today);

// The to-do lists, over every place: rows of batches never cared for (all, special drugs,
// or expiring up to the month of today + nearDays, expired ones included), or rows of
// batches not cared for after the quarter day.
CareList CareToDoQuery(CareToDo todo, const QDate& today, int nearDays);

// Every care record with its drug and operator (records of the built-in account or of a
// deleted operator too).
CareList CareRecordsQuery();

// Filters of the care history.
struct CareHistoryFilter {
    QDate from;
    QDate to;
    QString py;       // pinyin code prefix; empty: any drug
    QString drugType; // empty: any type
    int otc = 0;      // 0 all, 1 prescription drugs only, 2 non-prescription only
    QString quality;  // empty: any; else the Package text
};
// The history statement up to its WHERE clause (no condition of its own): each care record
// once, joined to its batch for the purchase price (Amount = amount x price).
QString CareHistoryBaseSql();
// The filter's conditions other than the dates (empty list: none), their values appended.
QStringList CareHistoryConditions(const Dialect& d, const CareHistoryFilter& f, Sql::Binds& binds);
// The whole statement for a filter (dates from the first day's start to the last one's end).
CareList CareHistoryQuery(const Dialect& d, const CareHistoryFilter& f);

struct CareInput {
    int storageIndex = 0; // StorageInfo.AutoIndex of the row taken
    int drugId = 0;
    QString stockIndex;
    double amount = 0;
    QString place;
    QString validTime;
    QString productNo;
    QString operId;
    QString package; // quality: "", "合格" or "不合格"
    QString advice;  // ActionMemo1
    QString memo;    // ActionMemo2
    QString reason;
    std::optional<bool> freeze; // set: freeze (true) or release (false) the row as well
};

enum class CareOutcome {
    Done,
    RowGone, // the row to freeze or release no longer exists: nothing written
    Failed,  // nothing written
};

// Writes the care record dated today by the database and, when asked, freezes or releases
// the row, in one transaction.
CareOutcome RecordCare(const QSqlDatabase& db, const CareInput& in, QString* error = nullptr);
