#pragma once
// Adverse drug reactions reported by customers, each tied to a drug of the dictionary, and the
// quality accidents of the store: their writes and lists.
#include "app/Sql.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>

struct QualityList {
    QString sql; // no ORDER BY
    Sql::Binds binds;
    QString order;
};

// Runs one bound statement; false with the error text in *error when it failed.
bool QualityExec(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, QString* error);

struct AdverseReport {
    int drugId = 0;
    QString productNo, vtime, buyTime, takeTime, takeM;
    QString name, sex;
    int age = 0;
    QString address, tel, otherDrg, otherTakeM, findTime, symptom, result;
    QDateTime noteTime;
    QString noteMan; // the recording operator's name
};

bool AddAdverseReport(const QSqlDatabase& db, const AdverseReport& r, QString* error = nullptr);
bool DeleteAdverseReport(const QSqlDatabase& db, int autoIndex, QString* error = nullptr);
// Every report with its drug's name, spec, maker and approval number; a report whose drug was
// deleted stays listed without them.
QualityList AdverseReportsQuery();

struct AccidentInput {
    QString name, intro, reason, result, reporter;
    QDateTime reportDate;
};

bool AddAccident(const QSqlDatabase& db, const AccidentInput& a, QString* error = nullptr);
bool ModifyAccident(const QSqlDatabase& db, int autoIndex, const AccidentInput& a, QString* error = nullptr);
bool DeleteAccident(const QSqlDatabase& db, int autoIndex, QString* error = nullptr);
QualityList AccidentsQuery();
