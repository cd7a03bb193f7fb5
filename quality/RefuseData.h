#pragma once
// Rejection reports of goods refused on arrival: the drug's name and spec taken from the
// dictionary, the rest typed, with the acceptance officer's findings and the quality
// department's opinion.
#include "KickBackDrugData.h"
#include "app/Sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

class Dialect;

struct RejectionReport {
    QString drugName, drugSpec;
    double amount = 0; // 数量, as typed
    double cash = 0;   // 金额, as typed
    QString productNo, supplyer, manufacturer, problem;
    QDate checkDate1; // 验收日期
    QString checkMan1, depart;
    QDate checkDate2; // the opinion's date
    QString checkMan2;
};

// Every report, in entry order.
QualityList RejectionReportsQuery();
// Drugs of the whole dictionary whose pinyin code starts with code (any letter case).
QualityList RejectionDrugSearch(const Dialect& dialect, const QString& code);

bool AddRejectionReport(const QSqlDatabase& db, const RejectionReport& r, Sql::Error* err = nullptr);
bool ModifyRejectionReport(const QSqlDatabase& db, int key, const RejectionReport& r, Sql::Error* err = nullptr);
bool DeleteRejectionReport(const QSqlDatabase& db, int key, Sql::Error* err = nullptr);
