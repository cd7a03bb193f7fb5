#pragma once
// Batches in stock by expiry month. StockInfo.ValidTime holds the month as "yyyymm" text, so
// every bound is such a text and the comparisons are by month, both ends included.
#include "app/Sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <optional>
#include <vector>

// "yyyymm" of a day.
QString ExpiryMonth(const QDate& day);

// The month bounds of the two expiry lists on a day with a near-expiry window of days:
// expired is every month before the current one, near is the current month up to the month
// of today + days. No month falls between the two lists and none is in both.
struct ExpiryWindow {
    QString expiredFrom = QStringLiteral("0");
    QString expiredTo;
    QString nearFrom;
    QString nearTo;
};
ExpiryWindow ExpiryWindows(const QDate& today, int days);

// Storage rows with stock above 0 whose batch expires from the first to the last month
// (frozen rows and uninspected batches included); a batch without supplier, or whose supplier
// row is gone, has an empty supplier name.
struct ValidQuery {
    QString sql; // no ORDER BY
    Sql::Binds binds;
    QString order = QStringLiteral("validtime, sto.AutoIndex");
};
ValidQuery ValidQueryStatement(const QString& firstMonth, const QString& lastMonth);

// The rows in expiry order, or nothing when the statement fails.
std::optional<std::vector<QSqlRecord>> RunValidQuery(const QSqlDatabase& db, const QString& firstMonth,
                                                     const QString& lastMonth, Sql::Error* err = nullptr);
// Only how many rows there are.
std::optional<int> ValidQueryCount(const QSqlDatabase& db, const QString& firstMonth, const QString& lastMonth,
                                   Sql::Error* err = nullptr);
