#pragma once
// Acceptance of medical devices on arrival: the device batches of the receipts to take a record
// from, the acceptance records with their officer, and their writes.
#include "KickBackDrugData.h"
#include "app/DataModule.h"

#include <QDate>

#include <optional>

// The drug type that makes a drug a medical device.
inline const char* const DeviceType = "医疗器械";

// Receipt batches of devices with their supplier's name (empty when the batch has none); with
// a text, those whose name or pinyin code starts with it.
QualityList DeviceBatchesQuery(const Dialect& d, const QString& text);

// Acceptance records with the officer's name as CheckName (empty for an operator since
// deleted); with a period, those made from the first day's start to the last day's end.
QualityList AcceptanceRecordsQuery(std::optional<QDate> first = std::nullopt, std::optional<QDate> last = std::nullopt);

struct AcceptanceInput {
    QString stockIndex; // the batch taken (empty: none)
    QString ph;         // its drug's approval number
    QString name, spec, passNo, mft, pass, vtime, registNo;
    double num = 0;
    double price = 0;
    QString concluson, checkId;
    QDateTime checkDate;
    QString supplyer, q, stockDate, xkz, dunit;
};

bool AddAcceptance(const QSqlDatabase& db, const AcceptanceInput& in, QString* error = nullptr);
bool DeleteAcceptance(const QSqlDatabase& db, int autoIndex, QString* error = nullptr);

struct Officer {
    QString operId;
    QString operName;
};
// Operators in service, by number; nothing when the read failed.
std::optional<std::vector<Officer>> ActiveOfficers(const QSqlDatabase& db);
