#pragma once
// The equipment file: the store's facilities and devices with their maintenance and state,
// each row stamped with the operator who added or last changed it.
#include "app/Sql.h"

#include <QSqlDatabase>
#include <QString>

struct Device {
    QString name; // required
    QString spec = QString(), manufacturer = QString(), useDepart = QString(), storeAddress = QString(), maintainContent = QString(),
            status = QString();
};

struct DeviceList {
    QString sql; // no ORDER BY
    QString order;
};
// Every device with the name of its operator; devices of the built-in account or of a deleted
// operator stay listed without a name.
DeviceList DeviceListQuery();

bool AddDevice(const QSqlDatabase& db, const Device& d, const QString& operId, Sql::Error* err = nullptr);
bool ModifyDevice(const QSqlDatabase& db, int deviceNo, const Device& d, const QString& operId, Sql::Error* err = nullptr);
bool DeleteDevice(const QSqlDatabase& db, int deviceNo, Sql::Error* err = nullptr);
