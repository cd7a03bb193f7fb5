#pragma once
// Customer opinions and complaints: registered when received, completed later with the
// statements and opinions of the department, the quality department and the head.
#include "app/Report.h"
#include "app/Sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

struct Complaint {
    QString depart, userName, sex, age, tel, address, content, acceptMan;
    QDate acceptDate;
    QString checkInfo, userName1;
    QDate date1;
    QString zgbmyj, userName2;
    QDate date2;
    QString qyfzryj, userName3;
    QDate date3;
};

// Every complaint, in entry order.
struct ComplaintList {
    QString sql;
    QString order;
};
ComplaintList ComplaintListQuery();

// Writes a new complaint; its key into *key. False on failure (nothing written).
bool AddComplaint(const QSqlDatabase& db, const Complaint& c, int* key = nullptr, Sql::Error* err = nullptr);
// Overwrites the complaint with this key; false on failure.
bool ModifyComplaint(const QSqlDatabase& db, int key, const Complaint& c, Sql::Error* err = nullptr);
bool DeleteComplaint(const QSqlDatabase& db, int key, Sql::Error* err = nullptr);

// The data of a complaint card: that complaint's row, or one empty row when there is no key;
// nothing on failure.
std::optional<Rpt::DataSet> ComplaintCardData(const QSqlDatabase& db, std::optional<int> key);
