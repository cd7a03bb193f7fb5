#pragma once
// Letters asking about the quality of a drug: the sender, the letter's date, the reason, what
// the check found and the outcome, each tied to a drug of the dictionary.
#include "KickBackDrugData.h"
#include "app/Sql.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

struct QualityEnquiry {
    QString frmPart; // 来函单位
    QString reason, circs, result;
};

// Every enquiry with its drug's name, spec, approval number and maker, in entry order.
QualityList QualityEnquiriesQuery();

// Registers an enquiry about the drug; letterDate is the letter's day, registered the time
// of entry. False on failure (nothing written).
bool AddQualityEnquiry(const QSqlDatabase& db, int drugId, const QualityEnquiry& e, const QDate& letterDate,
                       const QDateTime& registered, Sql::Error* err = nullptr);
// Changes the four texts only: the drug and both dates stay as registered.
bool ModifyQualityEnquiry(const QSqlDatabase& db, int key, const QualityEnquiry& e, Sql::Error* err = nullptr);
bool DeleteQualityEnquiry(const QSqlDatabase& db, int key, Sql::Error* err = nullptr);
