// The quality records as data functions on both engines: the climate log's rooms, readings
// and lists.
#include "quality/EnvironmentData.h"

#include "Sql.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QTest>

using namespace TestSupport;

namespace {

int roomId(const QString& name)
{
    return scalar(QStringLiteral("select Cabinet_ID from Cabinet where Name='%1'").arg(name)).toInt();
}

ClimateReading reading(int room, const QString& oper, const QDateTime& when, double temp)
{
    ClimateReading r;
    r.roomId = room;
    r.operId = oper;
    r.when = when;
    r.temperature = temp;
    r.humidity = 55.5;
    r.afterTemperature = temp - 1;
    r.afterHumidity = 50;
    r.actionMemo = QStringLiteral("通风");
    return r;
}

// The rooms of the listed readings, in list order.
QStringList listedRooms(const ClimateList& l)
{
    QStringList out;
    const auto rows = Sql::rows(DM().db(), l.sql + QStringLiteral(" order by ") + l.order + QStringLiteral(",E.Cabinet_ID"), l.binds);
    for (const QSqlRecord& r : rows.value_or(std::vector<QSqlRecord>{}))
        out << r.value(QStringLiteral("Name")).toString() + QLatin1Char('/') + r.value(QStringLiteral("OperName")).toString();
    return out;
}

} // namespace

class TestQuality : public QObject {
    Q_OBJECT

private slots:
    void climateRooms_data() { addEngineRows(); }
    void climateRooms();
    void climateReference_data();
    void climateReference();
    void climateReadingsListed_data() { addEngineRows(); }
    void climateReadingsListed();
};

void TestQuality::climateRooms()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(addPlace(QStringLiteral("冷藏库"), false, QStringLiteral("冷库")));
    QVERIFY(addPlace(QStringLiteral("柜台"), true));
    QVERIFY(addPlace(QStringLiteral("阴凉区"), false, QStringLiteral("阴凉库")));
    QVERIFY(authorise(QStringLiteral("01"), QStringLiteral("阴凉区")));
    QVERIFY(authorise(QStringLiteral("01"), QStringLiteral("冷藏库")));
    QVERIFY(authorise(QStringLiteral("02"), QStringLiteral("柜台")));
    const auto rooms = LoadClimateRooms(DM().db(), QStringLiteral("01"));
    QVERIFY(rooms);
    QCOMPARE(rooms->size(), size_t(2));
    QCOMPARE(rooms->at(0).name, QStringLiteral("冷藏库"));
    QCOMPARE(rooms->at(0).id, roomId(QStringLiteral("冷藏库")));
    QCOMPARE(rooms->at(0).type, QStringLiteral("冷库"));
    QCOMPARE(rooms->at(1).name, QStringLiteral("阴凉区"));
    QVERIFY(LoadClimateRooms(DM().db(), QStringLiteral("x' or '1'='1"))->empty());
}

void TestQuality::climateReference_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("reference");
    QTest::newRow("normal") << "常温库" << "0 ~ 30℃";
    QTest::newRow("cold") << "冷库" << "2 ~ 10℃";
    QTest::newRow("cool") << "阴凉库" << "10~ 20℃";
    QTest::newRow("padded") << "冷库  " << "2 ~ 10℃";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("other") << "药库" << "";
}

void TestQuality::climateReference()
{
    QFETCH(QString, type);
    QFETCH(QString, reference);
    QCOMPARE(ClimateReference(type), reference);
}

// A day runs from 00:00:00 to 23:59:59; readings of the built-in account, of a deleted
// operator and of a deleted room stay listed; the room filter is by number.
void TestQuality::climateReadingsListed()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(addOperator(QStringLiteral("01"), QStringLiteral("张三")));
    QVERIFY(addPlace(QStringLiteral("冷藏库"), false, QStringLiteral("冷库")));
    QVERIFY(addPlace(QStringLiteral("药库"), false, QStringLiteral("常温库")));
    QVERIFY(addPlace(QStringLiteral("旧库"), false));
    const int cold = roomId(QStringLiteral("冷藏库"));
    const int store = roomId(QStringLiteral("药库"));
    const int old = roomId(QStringLiteral("旧库"));
    const QDate day(2026, 3, 10);
    const auto at = [&day](int dayOffset, const QTime& t) { return QDateTime(day.addDays(dayOffset), t); };
    QVERIFY(RecordClimate(DM().db(), reading(cold, QStringLiteral("01"), at(0, QTime(0, 0, 0)), -2.5)));
    QVERIFY(RecordClimate(DM().db(), reading(store, QStringLiteral("0000"), at(0, QTime(12, 30, 15)), 31)));
    QVERIFY(RecordClimate(DM().db(), reading(old, QStringLiteral("01"), at(0, QTime(23, 59, 59)), 20)));
    QVERIFY(RecordClimate(DM().db(), reading(cold, QStringLiteral("01"), at(1, QTime(0, 0, 0)), 5)));
    QVERIFY(RecordClimate(DM().db(), reading(cold, QStringLiteral("01"), at(-1, QTime(23, 59, 59)), 6)));
    QVERIFY(exec(QStringLiteral("delete from Cabinet where Name='旧库'")));

    QCOMPARE(listedRooms(ClimateListQuery(day, day)), (QStringList{QStringLiteral("冷藏库/张三"), QStringLiteral("药库/"), QStringLiteral("/张三")}));
    QCOMPARE(listedRooms(ClimateListQuery(day, day, cold)), QStringList{QStringLiteral("冷藏库/张三")});
    QCOMPARE(listedRooms(ClimateListQuery(day.addDays(-1), day.addDays(1), cold)).size(), 3);
    QCOMPARE(listedRooms(ClimateListQuery(day.addDays(1), day)), QStringList{});

    // Stored to the second, values as given.
    const auto row = Sql::firstRow(DM().db(), QStringLiteral("select RecDate,Temperature,Humidity,AfterTemp,AfterHumidity,ActionMemo,Oper_ID"
                                                             " from Environment where Cabinet_ID=:c and Temperature=31"),
                                   {{QStringLiteral(":c"), store}});
    QVERIFY(row && !row->isEmpty());
    QCOMPARE(DbValue::toDateTime(row->value(0)), at(0, QTime(12, 30, 15)));
    QCOMPARE(row->value(2).toDouble(), 55.5);
    QCOMPARE(row->value(3).toDouble(), 30.0);
    QCOMPARE(row->value(5).toString(), QStringLiteral("通风"));
    QCOMPARE(row->value(6).toString(), QStringLiteral("0000"));

    // A failed write says so.
    QVERIFY(exec(QStringLiteral("drop table Environment")));
    QVERIFY(!RecordClimate(DM().db(), reading(cold, QStringLiteral("01"), at(0, QTime(8, 0)), 1)));
}

QTEST_MAIN(TestQuality)
#include "test_quality.moc"
