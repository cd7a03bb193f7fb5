#pragma once
// Destruction of unqualified stock: the findings of storage care marked "不合格" as candidates,
// each on its own storage row; a destruction recorded together with the fall of that row's
// stock; the destructions of a period.
#include "app/DataModule.h"
#include "app/Sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The package verdict that makes a finding a candidate.
inline const char* const UnqualifiedPackage = "不合格";

struct DestroyList {
    QString sql; // no ORDER BY
    Sql::Binds binds;
    QString order;
};

// Unqualified findings, each joined to its own storage row (place and stock now) and batch
// price, with the name of who made the finding; with a code, drugs whose pinyin code starts
// with it. A finding whose storage row is gone is not offered.
DestroyList DestroyCandidatesQuery(const Dialect& d, const QString& code);

// Destructions with their drug and the recording operator's name; with a period, those whose
// date falls from the first day's start to the last day's end.
DestroyList DestroyHistoryQuery(std::optional<QDate> first = std::nullopt, std::optional<QDate> last = std::nullopt);

// 金额: quantity x purchase price, to cents.
double DestroySum(double amount, double price);

struct DestroyInput {
    int storageIndex = 0; // StorageInfo.AutoIndex of the candidate's row
    int drugId = 0;
    QString productNo;
    QString cabinet;      // the row's place
    double price = 0;     // the batch's purchase price
    double amount = 0;    // > 0
    QString operId;       // the logged-in operator
    QDate when;           // 处理日期
    QString reason, site, mode, qopinion, copinion, mopinion, frmMan, supperMan;
};

enum class DestroyOutcome {
    Done,
    BadAmount,      // not above 0 (or not a valid quantity): nothing written
    NoOperator,     // nobody logged in: nothing written
    NotEnoughStock, // the row holds less than the amount now, or is gone: nothing written
    Failed,         // the record or the stock change failed: nothing written
};

// In one transaction: writes the DestroyInfo row (sum = DestroySum) and lowers the storage row
// by the amount, only while it still holds it.
DestroyOutcome DestroyDrug(const QSqlDatabase& db, const DestroyInput& in, QString* error = nullptr);
