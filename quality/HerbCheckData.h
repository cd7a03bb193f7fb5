#pragma once
// The review log of Chinese-herb dispensing: who dispensed, who reviewed, for which patient
// and how many doses.
#include "app/Sql.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

struct HerbReview {
    QDateTime when; // 调配时间
    QString name;   // the patient, required
    int doses = 0;  // 贴数
    QString address, prepareMan, checkMan;
};

// The list of the reviews (every row, in entry order).
struct HerbReviewList {
    QString sql;
    QString order;
};
HerbReviewList HerbReviewListQuery();

// Writes one review; false on failure.
bool AddHerbReview(const QSqlDatabase& db, const HerbReview& r, Sql::Error* err = nullptr);
// Deletes the review with this key; false on failure.
bool DeleteHerbReview(const QSqlDatabase& db, int key, Sql::Error* err = nullptr);
