#pragma once
// Measuring instruments: the register, their official verifications and their periodic
// checks. Verifications and checks belong to one instrument by its DevNo; deleting an
// instrument takes them with it.
#include "app/Sql.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>

struct Instrument {
    QString name; // required
    QString spec = QString(), useDepart = QString(), dno = QString(), measureArea = QString(), fdz = QString(), dj = QString(),
            zj = QString();
};

struct Verification {
    QString checkDepart; // required
    QString certificate, validTime;
    QDateTime checkTime;
    QString checkBook;
    QString checkMan; // the recording operator's name
};

struct PeriodicCheck {
    QDateTime checkDate;
    QString circe, conclusion; // both required
    QString checkMan;          // the inspector, typed
};

struct MeasureList {
    QString sql; // no ORDER BY
    QString order;
};
// The register (also the instrument pickers).
MeasureList InstrumentListQuery();
// Verifications with their instrument's name, spec and department.
MeasureList VerificationListQuery();
// Periodic checks with their instrument's name, department, number and spec; the maker column
// (Maker) stays empty: the register keeps no maker.
MeasureList PeriodicCheckListQuery();

bool AddInstrument(const QSqlDatabase& db, const Instrument& i, Sql::Error* err = nullptr);
bool ModifyInstrument(const QSqlDatabase& db, int devNo, const Instrument& i, Sql::Error* err = nullptr);

// What goes with an instrument when it is deleted.
struct InstrumentRecords {
    int verifications = 0;
    int checks = 0;
};
std::optional<InstrumentRecords> CountInstrumentRecords(const QSqlDatabase& db, int devNo, Sql::Error* err = nullptr);
// Deletes the instrument with its verifications and periodic checks in one transaction.
bool DeleteInstrument(const QSqlDatabase& db, int devNo, Sql::Error* err = nullptr);

bool AddVerification(const QSqlDatabase& db, int devNo, const Verification& v, Sql::Error* err = nullptr);
// Changes the texts, date and recorder of a verification; its instrument stays.
bool ModifyVerification(const QSqlDatabase& db, int autoIndex, const Verification& v, Sql::Error* err = nullptr);
bool DeleteVerification(const QSqlDatabase& db, int autoIndex, Sql::Error* err = nullptr);

bool AddPeriodicCheck(const QSqlDatabase& db, int devNo, const PeriodicCheck& c, Sql::Error* err = nullptr);
bool DeletePeriodicCheck(const QSqlDatabase& db, int autoIndex, Sql::Error* err = nullptr);
