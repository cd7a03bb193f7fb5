/*
 * Holds the SQL behind the climate log: reading the operator's rooms, mapping a room type to its
 * reference text, building the list query for a period and inserting one reading. Each function
 * takes the connection explicitly and reports failure by an empty result or false.
 */
#include "EnvironmentData.h"

#include <QSqlRecord>

std::optional<std::vector<ClimateRoom>> LoadClimateRooms(const QSqlDatabase& db, const QString& operId, Sql::Error* err)
{
    // Rooms are linked to operators by name: a Cabinet row is returned when its Name is among the
    // operator's OperCabinet.Cabinet_name values, so two rooms sharing a name both come back.
    const auto rows = Sql::rows(db,
                                QStringLiteral("select Cabinet_ID,Name,CType from Cabinet where Name in"
                                               " (select Cabinet_name from OperCabinet where Oper_ID=:OperID) order by Cabinet_ID"),
                                {{QStringLiteral(":OperID"), operId}}, err);
    if (!rows)
        return std::nullopt;
    std::vector<ClimateRoom> rooms;
    rooms.reserve(rows->size());
    for (const QSqlRecord& r : *rows)
        rooms.push_back({r.value(0).toInt(), r.value(1).toString().trimmed(), r.value(2).toString().trimmed()});
    return rooms;
}

QString ClimateReference(const QString& roomType)
{
    // Only these three types, compared after trimming, have a range; any other type gives an empty
    // string.
    const QString t = roomType.trimmed();
    if (t == QStringLiteral("常温库"))
        return QStringLiteral("0 ~ 30℃");
    if (t == QStringLiteral("冷库"))
        return QStringLiteral("2 ~ 10℃");
    if (t == QStringLiteral("阴凉库"))
        return QStringLiteral("10~ 20℃");
    return QString();
}

ClimateList ClimateListQuery(const QDate& first, const QDate& last, std::optional<int> roomId)
{
    ClimateList l;
    // The left joins keep readings whose room or operator row is gone, with null names; Cabinet_ID
    // and Oper_ID are selected beyond the listed columns. The period condition is appended
    // straight after "where".
    l.sql = QStringLiteral(
        "select E.RecDate,C.Name,C.CType,E.Temperature,E.Humidity,E.ActionMemo,E.AfterTemp,E.AfterHumidity,O.OperName,"
        "E.Cabinet_ID,E.Oper_ID"
        " from Environment E left join Cabinet C on E.Cabinet_ID=C.Cabinet_ID"
        " left join OperInfo O on E.Oper_ID=O.Oper_ID"
        " where ");
    l.sql += Sql::Period::days(first, last).condition(QStringLiteral("E.RecDate"), QStringLiteral(":stime"), QStringLiteral(":etime"), l.binds);
    if (roomId) {
        l.sql += QStringLiteral(" and E.Cabinet_ID=:room");
        l.binds.push_back({QStringLiteral(":room"), *roomId});
    }
    // The order is handed to the list separately rather than written into the statement.
    l.order = QStringLiteral("E.RecDate");
    return l;
}

bool RecordClimate(const QSqlDatabase& db, const ClimateReading& r, Sql::Error* err)
{
    // RecDate takes the full moment of the reading; the statement has no separate time column.
    return Sql::exec(db,
                     QStringLiteral("insert into Environment (RecDate,Temperature,Humidity,AfterTemp,AfterHumidity,Cabinet_ID,ActionMemo,Oper_ID)"
                                    " Values(:RecDate,:Temperature,:Humidity,:AfterTemp,:AfterHumidity,:Cabinet_ID,:ActionMemo,:Oper_ID)"),
                     {{QStringLiteral(":RecDate"), r.when},
                      {QStringLiteral(":Temperature"), r.temperature},
                      {QStringLiteral(":Humidity"), r.humidity},
                      {QStringLiteral(":AfterTemp"), r.afterTemperature},
                      {QStringLiteral(":AfterHumidity"), r.afterHumidity},
                      {QStringLiteral(":Cabinet_ID"), r.roomId},
                      {QStringLiteral(":ActionMemo"), r.actionMemo},
                      {QStringLiteral(":Oper_ID"), r.operId}},
                     err);
}
