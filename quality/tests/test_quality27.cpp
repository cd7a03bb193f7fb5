// Adverse reaction reports, quality accidents and medical-device acceptance as data functions on
// both engines.
#include "quality/KickBackDrugData.h"
#include "quality/MedicalHickeyData.h"

#include "Sql.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QTest>

using namespace TestSupport;

namespace {

// Runs the query's SQL with " order by " and its order clause appended, passing its binds, and
// collects the column's text per row. A failed query gives an empty optional, which becomes an
// empty list, so the comparison fails instead of crashing. A null value reads as an empty QString.
QStringList listed(const QualityList& l, const QString& column)
{
    QStringList out;
    const auto rows = Sql::rows(DM().db(), l.sql + QStringLiteral(" order by ") + l.order, l.binds);
    for (const QSqlRecord& r : rows.value_or(std::vector<QSqlRecord>{}))
        out << r.value(column).toString();
    return out;
}

// Every field except the drug, name and age is fixed. The note time carries seconds (10:30:15), so
// the check on NoteTime shows that seconds survive the round trip on both engines.
AdverseReport report(int drug, const QString& name, int age)
{
    AdverseReport r;
    r.drugId = drug;
    r.name = name;
    r.sex = QStringLiteral("女");
    r.age = age;
    r.productNo = QStringLiteral("P01");
    r.symptom = QStringLiteral("皮疹");
    r.noteTime = QDateTime(QDate(2026, 3, 1), QTime(10, 30, 15));
    r.noteMan = QStringLiteral("张三");
    return r;
}

// The intro is derived from the name: "霉变" gives "霉变说明", which the Intro listing relies on. Every
// accident gets the same report date, 2026-03-02 08:00, which the count of shared dates depends
// on.
AccidentInput accident(const QString& name)
{
    AccidentInput a;
    a.name = name;
    a.intro = name + QStringLiteral("说明");
    a.reason = QStringLiteral("保管不当");
    a.result = QStringLiteral("已销毁");
    a.reporter = QStringLiteral("李四");
    a.reportDate = QDateTime(QDate(2026, 3, 2), QTime(8, 0));
    return a;
}

// Devices: a catheter bought from a supplier, a syringe with none, and an ordinary drug.
bool seedDevices()
{
    // Only the catheter's batch links to supplier 7. The syringe batch copies it and clears
    // supplierId to a null QVariant, and the drug batch copies the syringe batch, so it has no
    // supplier either. The update marks only drugs 1 and 2 as devices, with RegisterNo built as
    // '械注' followed by the id. 导赤丸 also starts with 导 and D, so the filters have an ordinary drug
    // to leave out. The && chain stops at the first failed step.
    SupplierSeed sp;
    sp.id = 7;
    sp.name = QStringLiteral("康达器械");
    BatchSeed withSupplier;
    withSupplier.stockIndex = QStringLiteral("20260301100000001");
    withSupplier.drugId = 1;
    withSupplier.inPrice = 12.5;
    withSupplier.supplierId = 7;
    withSupplier.stockDate = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    BatchSeed without = withSupplier;
    without.stockIndex = QStringLiteral("20260301100000002");
    without.drugId = 2;
    without.supplierId = QVariant();
    BatchSeed drug = without;
    drug.stockIndex = QStringLiteral("20260301100000003");
    drug.drugId = 3;
    return addSupplier(sp) && addDrug(1, QStringLiteral("导尿管"), QStringLiteral("DNG")) && addDrug(2, QStringLiteral("注射器"), QStringLiteral("ZSQ"))
           && addDrug(3, QStringLiteral("导赤丸"), QStringLiteral("DCW"))
           && exec(QStringLiteral("update DrugInfo set DrugType='医疗器械',RegisterNo='械注'||Drug_ID where Drug_ID in (1,2)"))
           && addBatch(withSupplier) && addBatch(without) && addBatch(drug);
}

// Every record points at batch ...001 with the same PH, price and verdicts; only the name, the
// signing officer and the check time vary.
AcceptanceInput acceptance(const QString& name, const QString& officer, const QDateTime& when)
{
    AcceptanceInput in;
    in.stockIndex = QStringLiteral("20260301100000001");
    in.ph = QStringLiteral("国药准字1");
    in.name = name;
    in.num = 10;
    in.price = 12.5;
    in.concluson = QStringLiteral("合格");
    in.q = QStringLiteral("合格");
    in.checkId = officer;
    in.checkDate = when;
    return in;
}

} // namespace

class TestQuality27 : public QObject {
    Q_OBJECT

private slots:
    // Qt runs init before every test function. The slots whose _data calls addEngineRows run once
    // per engine row.
    void init() { tempDir(); }
    void adverseReports_data() { addEngineRows(); }
    void adverseReports();
    void accidents_data() { addEngineRows(); }
    void accidents();
    void deviceBatches_data();
    void deviceBatches();
    void acceptanceRecords_data() { addEngineRows(); }
    void acceptanceRecords();
};

void TestQuality27::adverseReports()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL")) && addDrug(2, QStringLiteral("阿司匹林"), QStringLiteral("ASPL")));
    QVERIFY(AddAdverseReport(DM().db(), report(1, QStringLiteral("王五"), 35)));
    QVERIFY(AddAdverseReport(DM().db(), report(2, QStringLiteral("赵六"), 60)));
    const QualityList l = AdverseReportsQuery();
    // Both reports are listed in the query's own order, with drug 1's report first.
    QCOMPARE(listed(l, QStringLiteral("DrugName")), QStringList({QStringLiteral("阿莫西林"), QStringLiteral("阿司匹林")}));
    const auto first = Sql::firstRow(DM().db(), l.sql + QStringLiteral(" order by ") + l.order);
    QVERIFY(first && !first->isEmpty());
    QCOMPARE(first->value(QStringLiteral("Age")).toInt(), 35);
    // The report never sets a pass number, so PassNo comes through drug 1's dictionary row.
    QCOMPARE(first->value(QStringLiteral("PassNo")).toString(), QStringLiteral("国药准字1"));
    QCOMPARE(first->value(QStringLiteral("NoteMan")).toString(), QStringLiteral("张三"));
    // DbValue::toDateTime turns each engine's stored form into a QDateTime before the exact
    // comparison.
    QCOMPARE(DbValue::toDateTime(first->value(QStringLiteral("NoteTime"))), QDateTime(QDate(2026, 3, 1), QTime(10, 30, 15)));

    // A report of a drug deleted from the dictionary stays listed, without the drug's name.
    QVERIFY(exec(QStringLiteral("delete from DrugInfo where Drug_ID=2")));
    // Both reports stay listed, so the query must not drop a report whose drug has gone. Its
    // DrugName reads null, which is the empty QString compared next.
    QCOMPARE(listed(l, QStringLiteral("Name")), QStringList({QStringLiteral("王五"), QStringLiteral("赵六")}));
    QCOMPARE(listed(l, QStringLiteral("DrugName")), QStringList({QStringLiteral("阿莫西林"), QString()}));

    // Delete removes only that report.
    const int key = scalar(QStringLiteral("select AutoIndex from KickBackDrug where Name='王五'")).toInt();
    QVERIFY(DeleteAdverseReport(DM().db(), key));
    QCOMPARE(listed(l, QStringLiteral("Name")), QStringList({QStringLiteral("赵六")}));
}

void TestQuality27::accidents()
{
    QVERIFY(connectFresh(currentEngine()));
    // The three accidents are added in this order, and the listing is expected to keep it.
    for (const char* n : {"霉变", "破损", "混放"})
        QVERIFY(AddAccident(DM().db(), accident(QString::fromUtf8(n))));
    const QualityList l = AccidentsQuery();
    QCOMPARE(listed(l, QStringLiteral("Name")), QStringList({QStringLiteral("霉变"), QStringLiteral("破损"), QStringLiteral("混放")}));

    // Modify changes only that accident.
    const int second = scalar(QStringLiteral("select autoindex from Accident where Name='破损'")).toInt();
    AccidentInput changed = accident(QStringLiteral("包装破损"));
    // The new date has seconds and differs from every other row's, so the stored value can be
    // compared exactly.
    changed.reportDate = QDateTime(QDate(2026, 4, 1), QTime(9, 5, 7));
    QVERIFY(ModifyAccident(DM().db(), second, changed));
    QCOMPARE(listed(l, QStringLiteral("Name")), QStringList({QStringLiteral("霉变"), QStringLiteral("包装破损"), QStringLiteral("混放")}));
    QCOMPARE(listed(l, QStringLiteral("Intro")),
             QStringList({QStringLiteral("霉变说明"), QStringLiteral("包装破损说明"), QStringLiteral("混放说明")}));
    QCOMPARE(DbValue::toDateTime(scalar(QStringLiteral("select ReportDate from Accident where autoindex=%1").arg(second))),
             changed.reportDate);
    // 霉变 and 混放 still share the original 08:00 date, so a count of 2 shows the modify changed no
    // other row.
    QCOMPARE(scalar(QStringLiteral("select count(*) from Accident where ReportDate=(select ReportDate from Accident where Name='霉变')")).toInt(), 2);

    QVERIFY(DeleteAccident(DM().db(), second));
    QCOMPARE(listed(l, QStringLiteral("Name")), QStringList({QStringLiteral("霉变"), QStringLiteral("混放")}));

    // A failed write says so.
    QVERIFY(exec(QStringLiteral("drop table Accident")));
    QString error;
    QVERIFY(!AddAccident(DM().db(), accident(QStringLiteral("失败")), &error));
    QVERIFY(!error.isEmpty());
}

// Each engine gets four rows. An empty text lists both devices, with an empty supplier for the
// syringe. 导 matches 导尿管 and 导赤丸, but only the device is expected. Lower-case zs matches pinyin
// ZSQ. A typed quote is expected to list nothing.
void TestQuality27::deviceBatches_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("suppliers");
    const QStringList both{QStringLiteral("导尿管"), QStringLiteral("注射器")};
    for (const Engine e : engines()) {
        const QString n = engineName(e);
        QTest::newRow(qPrintable(n + "/all")) << int(e) << QString() << both << QStringList({QStringLiteral("康达器械"), QString()});
        QTest::newRow(qPrintable(n + "/name prefix")) << int(e) << QStringLiteral("导") << QStringList({QStringLiteral("导尿管")})
                                                      << QStringList({QStringLiteral("康达器械")});
        QTest::newRow(qPrintable(n + "/pinyin any case")) << int(e) << QStringLiteral("zs") << QStringList({QStringLiteral("注射器")})
                                                          << QStringList({QString()});
        QTest::newRow(qPrintable(n + "/quote typed")) << int(e) << QStringLiteral("D'") << QStringList() << QStringList();
    }
}

// Device batches with and without supplier, by a bound name or pinyin prefix; drugs never.
void TestQuality27::deviceBatches()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(QStringList, suppliers);
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedDevices());
    // The query is built from the connection's dialect together with the typed text.
    const QualityList l = DeviceBatchesQuery(DM().dialect(), text);
    QCOMPARE(listed(l, QStringLiteral("DrugName")), names);
    // Name holds the supplier's name, read in the same row order as DrugName.
    QCOMPARE(listed(l, QStringLiteral("Name")), suppliers);
}

void TestQuality27::acceptanceRecords()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(addOperator(QStringLiteral("01"), QStringLiteral("张三")) && addOperator(QStringLiteral("02"), QStringLiteral("李四")));
    // Dates are relative to today, so the 30-day period check holds whenever the test runs.
    const QDate today = QDate::currentDate();
    // This record is 40 days old, outside the 30-day period asked for below.
    QVERIFY(AddAcceptance(DM().db(), acceptance(QStringLiteral("导尿管"), QStringLiteral("01"), QDateTime(today.addDays(-40), QTime(9, 0)))));
    // The syringe record is signed at 23:59:30 today. It is found only if the period's end covers
    // the whole day.
    QVERIFY(AddAcceptance(DM().db(), acceptance(QStringLiteral("注射器"), QStringLiteral("02"), QDateTime(today, QTime(23, 59, 30)))));
    // Officer "0000" has no OperInfo row.
    QVERIFY(AddAcceptance(DM().db(), acceptance(QStringLiteral("棉签"), QStringLiteral("0000"), QDateTime(today, QTime(8, 0)))));
    const auto row = Sql::firstRow(DM().db(), QStringLiteral("select Stock_Index,PH,Num,Price,CheckID from MedicalHickeyInfo where Name='导尿管'"));
    QVERIFY(row && !row->isEmpty());
    QCOMPARE(row->value(0).toString(), QStringLiteral("20260301100000001"));
    QCOMPARE(row->value(1).toString(), QStringLiteral("国药准字1"));
    QCOMPARE(row->value(3).toDouble(), 12.5);

    // Records of the built-in account or a deleted officer stay listed.
    QVERIFY(exec(QStringLiteral("delete from OperInfo where Oper_ID='02'")));
    // The CheckName is empty both for officer 02 (deleted) and for "0000" (never an operator), yet
    // all three rows stay listed.
    QCOMPARE(listed(AcceptanceRecordsQuery(), QStringLiteral("CheckName")), QStringList({QStringLiteral("张三"), QString(), QString()}));
    // A period covers whole days: a record made late today is found.
    QCOMPARE(listed(AcceptanceRecordsQuery(today.addDays(-30), today), QStringLiteral("Name")),
             QStringList({QStringLiteral("棉签"), QStringLiteral("注射器")}));

    const int key = scalar(QStringLiteral("select AutoIndex from MedicalHickeyInfo where Name='棉签'")).toInt();
    QVERIFY(DeleteAcceptance(DM().db(), key));
    QCOMPARE(listed(AcceptanceRecordsQuery(), QStringLiteral("Name")), QStringList({QStringLiteral("导尿管"), QStringLiteral("注射器")}));

    // Only operators in service sign.
    QVERIFY(exec(QStringLiteral("update OperInfo set IsActive='否' where Oper_ID='01'")));
    QVERIFY(addOperator(QStringLiteral("1.5"), QStringLiteral("王五")));
    const auto officers = ActiveOfficers(DM().db());
    QVERIFY(officers && officers->size() == 1);
    QCOMPARE(officers->front().operId, QStringLiteral("1.5"));
}

QTEST_MAIN(TestQuality27)
#include "test_quality27.moc"
