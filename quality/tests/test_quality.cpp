// The quality records as data functions on both engines: the climate log's rooms, readings
// and lists; destruction candidates, destructions and their history.
#include "quality/DrugDestroyData.h"
#include "quality/EnvironmentData.h"

#include "Sql.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QTest>

using namespace TestSupport;

namespace {

// Looks up a place's Cabinet_ID by its name.
int roomId(const QString& name)
{
    return scalar(QStringLiteral("select Cabinet_ID from Cabinet where Name='%1'").arg(name)).toInt();
}

ClimateReading reading(int room, const QString& oper, const QDateTime& when, double temp)
{
    // afterTemperature is one below temperature, so the reading at 31 later reads back AfterTemp
    // 30; humidity is always 55.5.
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
    // Cabinet_ID is appended after the query's order so that rows with equal order keys come out
    // in a fixed order. A failed query gives an empty list. Each entry is room/operator, with an
    // empty part for a deleted room or an unknown operator.
    const auto rows = Sql::rows(DM().db(), l.sql + QStringLiteral(" order by ") + l.order + QStringLiteral(",E.Cabinet_ID"), l.binds);
    for (const QSqlRecord& r : rows.value_or(std::vector<QSqlRecord>{}))
        out << r.value(QStringLiteral("Name")).toString() + QLatin1Char('/') + r.value(QStringLiteral("OperName")).toString();
    return out;
}

const QString Batch = QStringLiteral("20260301100000001");

// A drug bought at 2.5 in one batch kept at two places, each with a finding of storage care:
// "不合格" at the store room (9.5 there) and at the counter (4 there), "合格" at the counter.
struct DestroySeed {
    // AutoIndex of the two storage rows of Batch; 0 means the row was not created.
    int store = 0;
    int counter = 0;
};

// Adds a storage-care finding for drug 1 of Batch on one storage row; package carries the verdict
// that decides whether the row is a destruction candidate.
bool finding(int storageIndex, const QString& package, double amount, const QString& place)
{
    return Sql::exec(DM().db(),
                     QStringLiteral("insert into StorageCheck (CheckDate,Drug_ID,Storage_Index,Stock_Index,StorageAmount,StorageAddress,"
                                    "ValidTime,ProductNo,Oper_ID,Package,ActionMemo1) values (:d,1,:s,:b,:a,:p,'202712','P01','01',:pkg,'销毁')"),
                     {{QStringLiteral(":d"), QDateTime(QDate(2026, 3, 1), QTime(9, 0))},
                      {QStringLiteral(":s"), storageIndex},
                      {QStringLiteral(":b"), Batch},
                      {QStringLiteral(":a"), amount},
                      {QStringLiteral(":p"), place},
                      {QStringLiteral(":pkg"), package}});
}

std::optional<DestroySeed> seedDestroy()
{
    DestroySeed s;
    // Any failed step gives no seed, and the calling test fails on its first check.
    if (!addOperator(QStringLiteral("01"), QStringLiteral("张三")) || !addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL"))
        || !addDrug(2, QStringLiteral("阿必林"), QStringLiteral("ABL")) || !addBatch(Batch, 1, QStringLiteral("合格"), 2.5, QStringLiteral("P01")))
        return std::nullopt;
    // addStorage returns the new row's AutoIndex, and the check below treats 0 as a failure.
    s.store = addStorage(Batch, QStringLiteral("药库"), 9.5);
    s.counter = addStorage(Batch, QStringLiteral("柜台"), 4);
    // The counter row gets both an unqualified and a qualified finding; only the first should make
    // it a candidate.
    if (!s.store || !s.counter || !finding(s.store, QStringLiteral("不合格"), 9.5, QStringLiteral("药库"))
        || !finding(s.counter, QStringLiteral("不合格"), 4, QStringLiteral("柜台")) || !finding(s.counter, QStringLiteral("合格"), 4, QStringLiteral("柜台")))
        return std::nullopt;
    return s;
}

DestroyInput destroyOf(int storageIndex, double amount)
{
    // Destroys amount from the given storage row at price 2.5 by operator 01; Copinion is never
    // set, so the record reads it back empty.
    DestroyInput in;
    in.storageIndex = storageIndex;
    in.drugId = 1;
    in.productNo = QStringLiteral("P01");
    in.cabinet = QStringLiteral("药库");
    in.price = 2.5;
    in.amount = amount;
    in.operId = QStringLiteral("01");
    in.when = QDate(2026, 3, 5);
    in.reason = QStringLiteral("包装破损");
    in.site = QStringLiteral("院内");
    in.mode = QStringLiteral("焚烧");
    in.qopinion = QStringLiteral("同意");
    in.frmMan = QStringLiteral("李四");
    in.supperMan = QStringLiteral("王五");
    return in;
}

bool exists(int storageIndex)
{
    return scalar(QStringLiteral("select count(*) from StorageInfo where AutoIndex=%1").arg(storageIndex)).toInt() == 1;
}

double stockOf(int storageIndex)
{
    return scalar(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=%1").arg(storageIndex)).toDouble();
}

int destructions()
{
    return scalar(QStringLiteral("select count(*) from DestroyInfo")).toInt();
}

// Installs a trigger that makes every change of a storage row fail.
bool failStockUpdates()
{
    // PostgreSQL needs a trigger function, while SQLite raises inside the trigger body. Both
    // refuse with the text "refused", which the refusal test looks for in the error.
    if (DM().dialect().isPostgres())
        return exec(QStringLiteral("create function kv_refuse() returns trigger as $$ begin raise exception 'refused'; end $$ language plpgsql"))
               && exec(QStringLiteral("create trigger kv_refuse before update on StorageInfo for each row execute function kv_refuse()"));
    return exec(QStringLiteral("create trigger kv_refuse before update on StorageInfo begin select raise(abort, 'refused'); end"));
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
    void destroyQuantities_data();
    void destroyQuantities();
    void destroyRecordsAndLowersTheChosenRow_data() { addEngineRows(); }
    void destroyRecordsAndLowersTheChosenRow();
    void destroyRefusedLeavesNothing_data() { addEngineRows(); }
    void destroyRefusedLeavesNothing();
    void destroyCandidates_data() { addEngineRows(); }
    void destroyCandidates();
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
    // Only the places authorised for operator 01 are returned, 冷藏库 before 阴凉区; 柜台 belongs to
    // operator 02 and is left out.
    const auto rooms = LoadClimateRooms(DM().db(), QStringLiteral("01"));
    QVERIFY(rooms);
    QCOMPARE(rooms->size(), size_t(2));
    QCOMPARE(rooms->at(0).name, QStringLiteral("冷藏库"));
    QCOMPARE(rooms->at(0).id, roomId(QStringLiteral("冷藏库")));
    QCOMPARE(rooms->at(0).type, QStringLiteral("冷库"));
    QCOMPARE(rooms->at(1).name, QStringLiteral("阴凉区"));
    // An operator id made of quotes and an always-true comparison finds no rooms.
    QVERIFY(LoadClimateRooms(DM().db(), QStringLiteral("x' or '1'='1"))->empty());
}

void TestQuality::climateReference_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("reference");
    // Trailing spaces in the type are ignored, and an empty or unknown type gives no reference.
    // The cool-room text is expected exactly as written, with no space before the tilde.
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
    // Readings sit at the very start and end of the day, at midday, and just outside the day on
    // each side, to test both bounds of the range.
    QVERIFY(RecordClimate(DM().db(), reading(cold, QStringLiteral("01"), at(0, QTime(0, 0, 0)), -2.5)));
    QVERIFY(RecordClimate(DM().db(), reading(store, QStringLiteral("0000"), at(0, QTime(12, 30, 15)), 31)));
    QVERIFY(RecordClimate(DM().db(), reading(old, QStringLiteral("01"), at(0, QTime(23, 59, 59)), 20)));
    QVERIFY(RecordClimate(DM().db(), reading(cold, QStringLiteral("01"), at(1, QTime(0, 0, 0)), 5)));
    QVERIFY(RecordClimate(DM().db(), reading(cold, QStringLiteral("01"), at(-1, QTime(23, 59, 59)), 6)));
    // The old room is deleted after its reading, which must stay listed with an empty room name.
    QVERIFY(exec(QStringLiteral("delete from Cabinet where Name='旧库'")));

    // The one-day range yields three readings: the cold room by operator 01, the store by 0000
    // with no operator name, and the deleted room with no room name.
    QCOMPARE(listedRooms(ClimateListQuery(day, day)), (QStringList{QStringLiteral("冷藏库/张三"), QStringLiteral("药库/"), QStringLiteral("/张三")}));
    QCOMPARE(listedRooms(ClimateListQuery(day, day, cold)), QStringList{QStringLiteral("冷藏库/张三")});
    // Over three days the cold room has all three of its readings.
    QCOMPARE(listedRooms(ClimateListQuery(day.addDays(-1), day.addDays(1), cold)).size(), 3);
    // A range whose start is after its end lists nothing.
    QCOMPARE(listedRooms(ClimateListQuery(day.addDays(1), day)), QStringList{});

    // Stored to the second, values as given.
    const auto row = Sql::firstRow(DM().db(), QStringLiteral("select RecDate,Temperature,Humidity,AfterTemp,AfterHumidity,ActionMemo,Oper_ID"
                                                             " from Environment where Cabinet_ID=:c and Temperature=31"),
                                   {{QStringLiteral(":c"), store}});
    QVERIFY(row && !row->isEmpty());
    QCOMPARE(DbValue::toDateTime(row->value(0)), at(0, QTime(12, 30, 15)));
    QCOMPARE(row->value(2).toDouble(), 55.5);
    // AfterTemp 30 is 31 − 1, from reading().
    QCOMPARE(row->value(3).toDouble(), 30.0);
    QCOMPARE(row->value(5).toString(), QStringLiteral("通风"));
    QCOMPARE(row->value(6).toString(), QStringLiteral("0000"));

    // A failed write says so.
    QVERIFY(exec(QStringLiteral("drop table Environment")));
    QVERIFY(!RecordClimate(DM().db(), reading(cold, QStringLiteral("01"), at(0, QTime(8, 0)), 1)));
}

void TestQuality::destroyQuantities_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<double>("amount");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<double>("left");
    const struct {
        const char* name;
        double amount;
        DestroyOutcome outcome;
        double left;
    } cases[] = {{"negative", -1, DestroyOutcome::BadAmount, 9.5},
                 {"zero", 0, DestroyOutcome::BadAmount, 9.5},
                 {"above the stock", 10, DestroyOutcome::NotEnoughStock, 9.5},
                 {"part", 2, DestroyOutcome::Done, 7.5},
                 {"exactly the stock", 9.5, DestroyOutcome::Done, 0}};
    for (Engine e : engines())
        for (const auto& c : cases)
            QTest::addRow("%s %s", c.name, qPrintable(engineName(e))) << static_cast<int>(e) << c.amount << static_cast<int>(c.outcome) << c.left;
}

void TestQuality::destroyQuantities()
{
    QFETCH(double, amount);
    QFETCH(int, outcome);
    QFETCH(double, left);
    QVERIFY(connectFresh(currentEngine()));
    const auto seed = seedDestroy();
    QVERIFY(seed);
    QCOMPARE(static_cast<int>(DestroyDrug(DM().db(), destroyOf(seed->store, amount))), outcome);
    QCOMPARE(stockOf(seed->store), left);
    // The counter row of the same batch must keep its 4 whatever happens to the store row.
    QCOMPARE(stockOf(seed->counter), 4.0);
    QCOMPARE(destructions(), outcome == static_cast<int>(DestroyOutcome::Done) ? 1 : 0);
    QVERIFY(exists(seed->store)); // a row destroyed to 0 stays
}

// The record carries the sum at the purchase price, the operator and the place; only the
// chosen storage row of a batch kept at two places falls; the history by period.
void TestQuality::destroyRecordsAndLowersTheChosenRow()
{
    QVERIFY(connectFresh(currentEngine()));
    const auto seed = seedDestroy();
    QVERIFY(seed);
    // Destroying 1.5 from the counter's 4 leaves 2.5, and the record's Sum is 1.5 × 2.5 = 3.75.
    DestroyInput in = destroyOf(seed->counter, 1.5);
    in.cabinet = QStringLiteral("柜台");
    QCOMPARE(DestroyDrug(DM().db(), in), DestroyOutcome::Done);
    QCOMPARE(stockOf(seed->counter), 2.5);
    QCOMPARE(stockOf(seed->store), 9.5);
    const auto row = Sql::firstRow(DM().db(), QStringLiteral("select Drug_ID,ProductNo,Amount,Sum,price,Oper_ID,Cabinet,DTime,Reason,Site,Mode,"
                                                             "Qopinion,Copinion,FrmMan,SupperMan from DestroyInfo"));
    QVERIFY(row && !row->isEmpty());
    QCOMPARE(row->value(0).toInt(), 1);
    QCOMPARE(row->value(1).toString(), QStringLiteral("P01"));
    QCOMPARE(row->value(2).toDouble(), 1.5);
    QCOMPARE(row->value(3).toDouble(), 3.75);
    QCOMPARE(row->value(4).toDouble(), 2.5);
    QCOMPARE(row->value(5).toString(), QStringLiteral("01"));
    QCOMPARE(row->value(6).toString(), QStringLiteral("柜台"));
    QCOMPARE(DbValue::toDateTime(row->value(7)).date(), QDate(2026, 3, 5));
    QCOMPARE(row->value(8).toString(), QStringLiteral("包装破损"));
    QCOMPARE(row->value(12).toString(), QString());
    QCOMPARE(row->value(14).toString(), QStringLiteral("王五"));

    // A destruction by an operator who is gone stays in the history.
    in.operId = QStringLiteral("09");
    in.when = QDate(2026, 4, 1);
    QCOMPARE(DestroyDrug(DM().db(), in), DestroyOutcome::Done);
    const auto history = [](const DestroyList& l) {
        QStringList out;
        const auto rows = Sql::rows(DM().db(), l.sql + QStringLiteral(" order by ") + l.order, l.binds);
        for (const QSqlRecord& r : rows.value_or(std::vector<QSqlRecord>{}))
            out << r.value(QStringLiteral("DrugName")).toString() + QLatin1Char('/') + r.value(QStringLiteral("OperName")).toString();
        return out;
    };
    QCOMPARE(history(DestroyHistoryQuery()), (QStringList{QStringLiteral("阿莫西林/张三"), QStringLiteral("阿莫西林/")}));
    // Each period filter selects records by their destruction date, so each range holds one
    // record.
    QCOMPARE(history(DestroyHistoryQuery(QDate(2026, 3, 5), QDate(2026, 3, 31))), QStringList{QStringLiteral("阿莫西林/张三")});
    QCOMPARE(history(DestroyHistoryQuery(QDate(2026, 4, 1), QDate(2026, 4, 1))), QStringList{QStringLiteral("阿莫西林/")});
}

void TestQuality::destroyRefusedLeavesNothing()
{
    QVERIFY(connectFresh(currentEngine()));
    const auto seed = seedDestroy();
    QVERIFY(seed);

    // A sale on another workstation leaves 7.5 after the screen showed 9.5: 8 is refused.
    {
        // A second connection lowers the store row by 2, to 7.5, behind the first. The stock is
        // checked as it stands now, so 8 is refused.
        QSqlDatabase other = AddDatabase(QStringLiteral("other"), DM().params());
        QVERIFY(other.open());
        QVERIFY(exec(other, QStringLiteral("update StorageInfo set StockAmount=StockAmount-2 where AutoIndex=%1").arg(seed->store)));
        other.close();
    }
    // removeDatabase comes after the block so that the QSqlDatabase holding the connection is
    // already destroyed.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QCOMPARE(DestroyDrug(DM().db(), destroyOf(seed->store, 8)), DestroyOutcome::NotEnoughStock);
    QCOMPARE(stockOf(seed->store), 7.5);
    QCOMPARE(destructions(), 0);

    // Nobody logged in.
    DestroyInput in = destroyOf(seed->store, 1);
    // An empty operator id is refused as NoOperator before anything is written.
    in.operId.clear();
    QCOMPARE(DestroyDrug(DM().db(), in), DestroyOutcome::NoOperator);
    QCOMPARE(destructions(), 0);

    // The stock change fails after the record was written: the record goes too.
    QVERIFY(failStockUpdates());
    QString error;
    QCOMPARE(DestroyDrug(DM().db(), destroyOf(seed->store, 1), &error), DestroyOutcome::Failed);
    QVERIFY(error.contains(QStringLiteral("refused")));
    QCOMPARE(destructions(), 0);
    QCOMPARE(stockOf(seed->store), 7.5);
}

// Unqualified findings only, each on its own storage row with that row's place and stock;
// listed again after a destruction; gone with their row; the code filter bound.
void TestQuality::destroyCandidates()
{
    QVERIFY(connectFresh(currentEngine()));
    const auto seed = seedDestroy();
    QVERIFY(seed);
    // A second drug with an unqualified finding by operator 0000, whose name is empty in the list.
    QVERIFY(addBatch(QStringLiteral("20260301100000002"), 2, QStringLiteral("合格"), 1.0, QStringLiteral("P02")));
    const int other = addStorage(QStringLiteral("20260301100000002"), QStringLiteral("药库"), 3);
    QVERIFY(other);
    QVERIFY(exec(QStringLiteral("insert into StorageCheck (Drug_ID,Storage_Index,Stock_Index,StorageAmount,Package,Oper_ID)"
                                " values (2,%1,'20260301100000002',3,'不合格','0000')").arg(other)));
    // Destroying 1 from the store leaves 8.5; the row must still be listed afterwards.
    QCOMPARE(DestroyDrug(DM().db(), destroyOf(seed->store, 1)), DestroyOutcome::Done);

    const auto listed = [](const QString& code) {
        QStringList out;
        const DestroyList l = DestroyCandidatesQuery(DM().dialect(), code);
        const auto rows = Sql::rows(DM().db(), l.sql + QStringLiteral(" order by S.AutoIndex"), l.binds);
        for (const QSqlRecord& r : rows.value_or(std::vector<QSqlRecord>{}))
            out << QStringLiteral("%1@%2:%3 %4 %5")
                       .arg(r.value(QStringLiteral("DrugName")).toString(), r.value(QStringLiteral("Cabinet")).toString())
                       .arg(r.value(QStringLiteral("StockAmount")).toDouble())
                       .arg(r.value(QStringLiteral("Amount")).toDouble())
                       .arg(r.value(QStringLiteral("OperName")).toString());
        return out;
    };
    // Amount is the finding's quantity times the price: 9.5 × 2.5 = 23.75 for the store and 4 ×
    // 2.5 = 10 for the counter, while StockAmount is the current stock. The second drug reads 3 ×
    // 1.0 = 3, and the counter's qualified finding is not listed.
    QCOMPARE(listed(QString()), (QStringList{QStringLiteral("阿莫西林@药库:8.5 23.75 张三"), QStringLiteral("阿莫西林@柜台:4 10 张三"),
                                             QStringLiteral("阿必林@药库:3 3 ")}));
    // ab matches only ABL; a code with a quote lists nothing.
    QCOMPARE(listed(QStringLiteral("ab")), QStringList{QStringLiteral("阿必林@药库:3 3 ")});
    QCOMPARE(listed(QStringLiteral("a'")), QStringList{});

    // With the counter's storage row deleted, its finding is no longer a candidate.
    QVERIFY(exec(QStringLiteral("delete from StorageInfo where AutoIndex=%1").arg(seed->counter)));
    QCOMPARE(listed(QStringLiteral("amx")), QStringList{QStringLiteral("阿莫西林@药库:8.5 23.75 张三")});
}

QTEST_MAIN(TestQuality)
#include "test_quality.moc"
