#pragma once
// The climate log of the storage rooms: the operator's rooms with their reference ranges, one
// reading per room and moment, and the list of the readings of a period.
#include "app/Sql.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

// A room the operator works in (Cabinet).
struct ClimateRoom {
    int id = 0;    // Cabinet_ID
    QString name;  // Name
    QString type;  // CType
};

// The operator's rooms, in room-number order; nothing on failure.
std::optional<std::vector<ClimateRoom>> LoadClimateRooms(const QSqlDatabase& db, const QString& operId, Sql::Error* err = nullptr);

// The reference range shown for a room type ("2 ~ 10℃" for "冷库"); empty for any other type.
QString ClimateReference(const QString& roomType);

// The readings of the whole days first..last, of one room or of all
// (roomId empty), with the room's name and type and the operator's name. Readings of a deleted
// room or operator stay listed.
struct ClimateList {
    QString sql; // no ORDER BY
    Sql::Binds binds;
    QString order;
};
ClimateList ClimateListQuery(const QDate& first, const QDate& last, std::optional<int> roomId = std::nullopt);

struct ClimateReading {
    int roomId = 0;
    QString operId;
    QDateTime when; // to the second
    double temperature = 0;
    double humidity = 0;
    double afterTemperature = 0;
    double afterHumidity = 0;
    QString actionMemo;
};

// Writes one reading; false on failure.
bool RecordClimate(const QSqlDatabase& db, const ClimateReading& r, Sql::Error* err = nullptr);
