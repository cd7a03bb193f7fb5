// Storage care as data functions on both engines: a care record with its freeze or release,
// what a failure leaves, the batch and to-do lists, the care records and the history.
#include "MovesFixture.h"
#include "sales/SaleData.h"
#include "stock/StorageCareData.h"

#include "Sql.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QTest>

using namespace TestSupport;
using namespace MovesFixture;

namespace {

const QString B2 = QStringLiteral("20080301100000002");
const QString B3 = QStringLiteral("20080301100000003");
const QString Elsewhere = QStringLiteral("分店");

bool seedAll()
{
    return StockFixture::seed() && exec(QStringLiteral("insert into OperInfo (Oper_ID,OperName,IsActive) values ('01','张三','1')"))
           && addPlace(Elsewhere, true) && batch(B1, 1, 2.5, 1) && batch(B2, 2, 1.0) && batch(B3, 3, 4.0);
}

QList<int> keys(const CareList& l)
{
    QList<int> out;
    const auto rows = Sql::rows(DM().db(), l.sql, l.binds);
    if (!rows) {
        qWarning("list failed: %s", qPrintable(l.sql));
        return {-1};
    }
    for (const QSqlRecord& r : *rows)
        out << r.value(QStringLiteral("Storage_Index")).toInt();
    std::sort(out.begin(), out.end());
    return out;
}

int rows(const CareList& l)
{
    const auto r = Sql::rows(DM().db(), l.sql, l.binds);
    return r ? static_cast<int>(r->size()) : -1;
}

CareInput care(int storageIndex, const QString& stockIndex, int drugId)
{
    CareInput in;
    in.storageIndex = storageIndex;
    in.drugId = drugId;
    in.stockIndex = stockIndex;
    in.amount = 30;
    in.place = Store;
    in.validTime = QStringLiteral("201012");
    in.productNo = QStringLiteral("080101");
    in.operId = QStringLiteral("01");
    in.package = QString::fromUtf8(CareUnqualified);
    in.advice = QStringLiteral("停止使用");
    in.memo = QStringLiteral("受潮");
    in.reason = QStringLiteral("包装破损");
    return in;
}

// A care record written as of a day (the screen always writes today).
bool caredOn(int storageIndex, const QString& stockIndex, int drugId, const QDate& day, const QString& oper = QStringLiteral("01"),
             const QString& package = QStringLiteral("合格"))
{
    return Sql::exec(DM().db(),
                     QStringLiteral("insert into StorageCheck (CheckDate,Drug_ID,Storage_Index,Stock_Index,StorageAmount,Oper_ID,Package)"
                                    " values (:d,:drug,:row,:si,5,:op,:p)"),
                     {{QStringLiteral(":d"), DbValue::dayStart(day).replace(QStringLiteral("00:00:00"), QStringLiteral("10:30:00"))},
                      {QStringLiteral(":drug"), drugId},
                      {QStringLiteral(":row"), storageIndex},
                      {QStringLiteral(":si"), stockIndex},
                      {QStringLiteral(":op"), oper},
                      {QStringLiteral(":p"), package}});
}

// A trigger that makes every insert into StorageCheck fail.
bool failCareInsert()
{
    if (DM().dialect().isPostgres())
        return exec(QStringLiteral("create function kt_fail() returns trigger as $$ begin raise exception 'injected'; end $$ language plpgsql"))
               && exec(QStringLiteral("create trigger kt_fail before insert on StorageCheck for each row execute function kt_fail()"));
    return exec(QStringLiteral("create trigger kt_fail before insert on StorageCheck begin select raise(abort,'injected'); end"));
}

int activeOf(int storageIndex)
{
    return scalar(QStringLiteral("select IsActive from StorageInfo where AutoIndex=%1").arg(storageIndex)).toInt();
}

bool sellable(int storageIndex)
{
    SaleStockSearch s;
    s.text = QStringLiteral("AMXL");
    s.operId = QStringLiteral("01");
    const auto found = SaleStockRows(DM().db(), s);
    if (!found)
        return false;
    return std::any_of(found->begin(), found->end(), [&](const SaleStockRow& r) { return r.AutoIndex == storageIndex; });
}

} // namespace

class TestStorageCare : public QObject {
    Q_OBJECT

private slots:
    void recordWithFreeze_data() { addEngineRows(); }
    void recordWithFreeze();
    void failureWritesNothing_data() { addEngineRows(); }
    void failureWritesNothing();
    void batchList_data() { addEngineRows(); }
    void batchList();
    void toDoLists_data() { addEngineRows(); }
    void toDoLists();
    void recordsAndHistory_data() { addEngineRows(); }
    void recordsAndHistory();
};

void TestStorageCare::recordWithFreeze()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    const int r = row(B1, Store, 30, 4);
    QVERIFY(r);
    QVERIFY(sellable(r));

    // Freeze and record commit together; the till no longer offers the row.
    CareInput in = care(r, B1, 1);
    in.freeze = true;
    QString err;
    QCOMPARE(RecordCare(DM().db(), in, &err), CareOutcome::Done);
    QCOMPARE(activeOf(r), 0);
    QVERIFY(!sellable(r));
    const QSqlRecord rec = *Sql::firstRow(DM().db(), QStringLiteral("select CheckDate,Drug_ID,Storage_Index,Stock_Index,StorageAmount,"
                                                                    "StorageAddress,ValidTime,ProductNo,Oper_ID,Package,ActionMemo1,"
                                                                    "ActionMemo2,Reason from StorageCheck"));
    QCOMPARE(DbValue::toDateTime(rec.value(0)).date(), QDate::currentDate());
    QCOMPARE(rec.value(1).toInt(), 1);
    QCOMPARE(rec.value(2).toInt(), r);
    QCOMPARE(rec.value(3).toString(), B1);
    QCOMPARE(rec.value(4).toDouble(), 30.0);
    QCOMPARE(rec.value(5).toString(), Store);
    QCOMPARE(rec.value(6).toString(), QStringLiteral("201012"));
    QCOMPARE(rec.value(7).toString(), QStringLiteral("080101"));
    QCOMPARE(rec.value(8).toString(), QStringLiteral("01"));
    QCOMPARE(rec.value(9).toString(), QStringLiteral("不合格"));
    QCOMPARE(rec.value(10).toString(), QStringLiteral("停止使用"));
    QCOMPARE(rec.value(11).toString(), QStringLiteral("受潮"));
    QCOMPARE(rec.value(12).toString(), QStringLiteral("包装破损"));

    // No freeze asked (the question cancelled): the record alone.
    in.freeze.reset();
    QCOMPARE(RecordCare(DM().db(), in), CareOutcome::Done);
    QCOMPARE(activeOf(r), 0);

    // Release: selling again.
    in.freeze = false;
    QCOMPARE(RecordCare(DM().db(), in), CareOutcome::Done);
    QCOMPARE(activeOf(r), 1);
    QVERIFY(sellable(r));
    QCOMPARE(scalar(QStringLiteral("select count(*) from StorageCheck")).toInt(), 3);
}

void TestStorageCare::failureWritesNothing()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    const int r = row(B1, Store, 30, 4);

    // The row taken is gone (sold out and removed meanwhile): no record either.
    CareInput in = care(r + 100, B1, 1);
    in.freeze = true;
    QCOMPARE(RecordCare(DM().db(), in), CareOutcome::RowGone);
    QCOMPARE(scalar(QStringLiteral("select count(*) from StorageCheck")).toInt(), 0);

    // The record cannot be written: the freeze is undone with it.
    QVERIFY(failCareInsert());
    in = care(r, B1, 1);
    in.freeze = true;
    QString err;
    QCOMPARE(RecordCare(DM().db(), in, &err), CareOutcome::Failed);
    QVERIFY(err.contains(QStringLiteral("injected")));
    QCOMPARE(activeOf(r), 1);
    QCOMPARE(scalar(QStringLiteral("select count(*) from StorageCheck")).toInt(), 0);
}

void TestStorageCare::batchList()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    const int store = row(B1, Store, 30, 4);
    const int frozen = row(B1, Counter, 5, 4, 0);
    const int noPlace = row(B2, QString(), 3, 2);
    const int other = row(B2, Elsewhere, 3, 2); // a place the operator may not work at
    QVERIFY(store && frozen && noPlace && other);
    QVERIFY(exec(QStringLiteral("update DrugInfo set D_Code='WBX' where Drug_ID=2")));
    const Dialect d = DM().dialect();
    const QString op = QStringLiteral("01");

    QCOMPARE(keys(CareBatchListQuery(d, op, QString(), CareKind::All)), (QList<int>{store, frozen, noPlace}));
    QCOMPARE(keys(CareBatchListQuery(d, op, QString(), CareKind::Active)), (QList<int>{store, noPlace}));
    QCOMPARE(keys(CareBatchListQuery(d, op, QString(), CareKind::Frozen)), (QList<int>{frozen}));
    // Pinyin or Wubi code prefix, in either case; typed quotes are searched for, not run.
    QCOMPARE(keys(CareBatchListQuery(d, op, QStringLiteral("am"), CareKind::All)), (QList<int>{store, frozen}));
    QCOMPARE(keys(CareBatchListQuery(d, op, QStringLiteral("WB"), CareKind::All)), (QList<int>{noPlace}));
    QCOMPARE(keys(CareBatchListQuery(d, op, QStringLiteral("a' or '1'='1"), CareKind::All)), QList<int>{});
    // The columns the grid and the entry group read.
    const auto first = *Sql::firstRow(DM().db(), CareBatchListQuery(d, op, QStringLiteral("BLF"), CareKind::All).sql,
                                      CareBatchListQuery(d, op, QStringLiteral("BLF"), CareKind::All).binds);
    for (const char* f : {"Storage_Index", "Stock_Index", "StockAmount", "Cabinet", "IsActive", "Drug_ID", "PY_Code", "DrugName",
                          "DrugSpec", "DrugUnit", "Manufacturer", "ProductNo", "ValidTime", "IsRecipe", "StockDate", "MedicamentType"})
        QVERIFY2(first.indexOf(QLatin1String(f)) >= 0, f);
}

void TestStorageCare::toDoLists()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    // B1 (expires 201005) at two places, B2 (201004), B3 of a special drug (201012).
    QVERIFY(exec(QStringLiteral("update StockInfo set ValidTime='201004' where Stock_Index='%1'").arg(B2)));
    QVERIFY(exec(QStringLiteral("update StockInfo set ValidTime='201005' where Stock_Index='%1'").arg(B1)));
    const int a = row(B1, Store, 30, 4);
    const int b = row(B1, Elsewhere, 5, 4); // any place: the to-do lists do not look at places
    const int c = row(B2, Counter, 3, 2);
    const int s = row(B3, Store, 1, 9);
    const QDate today(2010, 3, 15);

    QCOMPARE(keys(CareToDoQuery(CareToDo::All, today, 30)), (QList<int>{a, b, c, s}));
    QCOMPARE(keys(CareToDoQuery(CareToDo::Special, today, 30)), (QList<int>{s}));
    // 15 March + 30 days is 14 April: batches up to 201004 (expired ones too), not 201005.
    QVERIFY(exec(QStringLiteral("update StockInfo set ValidTime='200912' where Stock_Index='%1'").arg(B3)));
    QCOMPARE(keys(CareToDoQuery(CareToDo::NearExpiry, today, 30)), (QList<int>{c, s}));
    QCOMPARE(keys(CareToDoQuery(CareToDo::NearExpiry, today, 47)), (QList<int>{a, b, c, s}));

    // A batch cared once, at one of its places, leaves the never-cared lists for all its rows.
    QVERIFY(caredOn(a, B1, 1, QDate::currentDate()));
    QCOMPARE(keys(CareToDoQuery(CareToDo::All, today, 30)), (QList<int>{c, s}));

    // The quarter day of 15 March is 15 December; of 31 May, 28 February.
    QCOMPARE(CareQuarterDay(today), QDate(2009, 12, 15));
    QCOMPARE(CareQuarterDay(QDate(2010, 5, 31)), QDate(2010, 2, 28));
    QVERIFY(exec(QStringLiteral("delete from StorageCheck")));
    // B1 cared five months ago and again last week: done this quarter. B2 cared on the
    // quarter day only: due. B3 never cared: due.
    QVERIFY(caredOn(a, B1, 1, today.addMonths(-5)));
    QVERIFY(caredOn(b, B1, 1, today.addDays(-7)));
    QVERIFY(caredOn(c, B2, 2, CareQuarterDay(today)));
    QCOMPARE(keys(CareToDoQuery(CareToDo::Quarter, today, 30)), (QList<int>{c, s}));
    QVERIFY(caredOn(c, B2, 2, CareQuarterDay(today).addDays(1)));
    QCOMPARE(keys(CareToDoQuery(CareToDo::Quarter, today, 30)), (QList<int>{s}));
}

void TestStorageCare::recordsAndHistory()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    QVERIFY(exec(QStringLiteral("update DrugInfo set DrugType='抗生素',IsRecipe=1 where Drug_ID=1")));
    const int a = row(B1, Store, 30, 4);
    row(B1, Counter, 5, 4); // the batch at a second place: its records still list once
    const int c = row(B2, Store, 3, 2);
    const QDate today = QDate::currentDate();
    QVERIFY(caredOn(a, B1, 1, today, QStringLiteral("01"), QStringLiteral("不合格")));
    QVERIFY(caredOn(a, B1, 1, today.addDays(-40), QStringLiteral("01"), QStringLiteral("合格")));
    QVERIFY(caredOn(c, B2, 2, today.addDays(-1), QStringLiteral("yjj"), QStringLiteral("合格"))); // the built-in account
    QVERIFY(exec(QStringLiteral("delete from StorageInfo where Stock_Index='%1'").arg(B2))); // B2 sold out since

    QCOMPARE(rows(CareRecordsQuery()), 3);
    const Dialect d = DM().dialect();
    CareHistoryFilter f;
    f.from = today.addDays(-30);
    f.to = today;
    const CareList h = CareHistoryQuery(d, f);
    const auto listed = Sql::rows(DM().db(), h.sql + QStringLiteral(" order by SC.CheckDate"), h.binds);
    QVERIFY(listed);
    QCOMPARE(listed->size(), size_t(2));
    // The sold-out batch's record, by the built-in account; then today's finding with its amount.
    QVERIFY(listed->at(0).value(QStringLiteral("OperName")).isNull());
    QCOMPARE(listed->at(1).value(QStringLiteral("OperName")).toString(), QStringLiteral("张三"));
    QCOMPARE(listed->at(1).value(QStringLiteral("Amount")).toDouble(), 12.5);

    struct Case {
        const char* name;
        CareHistoryFilter f;
        int expected;
    };
    CareHistoryFilter wide = f;
    wide.from = today.addDays(-60);
    const auto with = [&](auto change) {
        CareHistoryFilter g = wide;
        change(g);
        return g;
    };
    const Case cases[] = {
        {"all days", wide, 3},
        {"pinyin prefix", with([](CareHistoryFilter& g) { g.py = QStringLiteral("amx"); }), 2},
        {"quoted pinyin", with([](CareHistoryFilter& g) { g.py = QStringLiteral("'"); }), 0},
        {"drug type", with([](CareHistoryFilter& g) { g.drugType = QStringLiteral("抗生素"); }), 2},
        {"prescription", with([](CareHistoryFilter& g) { g.otc = 1; }), 2},
        {"non-prescription", with([](CareHistoryFilter& g) { g.otc = 2; }), 1},
        {"unqualified", with([](CareHistoryFilter& g) { g.quality = QStringLiteral("不合格"); }), 1},
        {"one day", with([&](CareHistoryFilter& g) { g.from = g.to = today.addDays(-1); }), 1},
    };
    for (const Case& k : cases)
        QVERIFY2(rows(CareHistoryQuery(d, k.f)) == k.expected, k.name);
}

QTEST_MAIN(TestStorageCare)
#include "test_storage_care.moc"
