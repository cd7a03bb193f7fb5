// The expiry lists: month windows, the statement on both engines, the screen and its prints.
#include "MovesFixture.h"
#include "stock/ValidQuery.h"

#include "Common.h"
#include "Config.h"
#include "Msg.h"
#include "QueryList.h"
#include "ReportPreview.h"
#include "TestSupport.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ScreenRegistry.h"

#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace MovesFixture;

namespace {

// Writes one key through DrugIni and saves at once, so that ReadDrugIni and NearExpiryDays read
// the new value from Drug.ini in the working folder.
void writeIni(const QString& section, const QString& key, const QString& value)
{
    DrugIni ini;
    ini.write(section, key, value);
    ini.save();
}

// A batch of drug 1 expiring in month ("yyyymm"), from a supplier or none.
bool expiring(const QString& stockIndex, const QString& month, const QVariant& supplierId = 1)
{
    // Inserts a batch of 100 at price 2.5 with a fixed stock date. ProductNo is "P" plus the last
    // three characters of the stock index, so "20080301100000101" becomes "P101", which is how the
    // lists below are compared. An invalid supplierId is bound as a typed null int, so Supplyer_ID
    // is stored as NULL.
    return Sql::exec(DM().db(),
                     QStringLiteral("insert into StockInfo (Stock_Index,Drug_ID,Supplyer_ID,Oper_ID,StockDate,StockAmount,StockPrice,"
                                    "ProductNo,ValidTime,Conclusion) values (:si,1,:sp,'01','2008-03-01 10:00:00',100,2.5,:pn,:vt,'合格')"),
                     {{QStringLiteral(":si"), stockIndex},
                      {QStringLiteral(":sp"), supplierId.isValid() ? supplierId : QVariant(QMetaType(QMetaType::Int))},
                      {QStringLiteral(":pn"), QStringLiteral("P") + stockIndex.right(3)},
                      {QStringLiteral(":vt"), month}});
}

// Sets the operator and store name before seeding. The store name is the one the print headers
// start with in screen(). The && stops before the OperInfo insert if the fixture fails to seed.
bool seedAll()
{
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
    ReportStoreName = QStringLiteral("康宁药店");
    return StockFixture::seed() && exec(QStringLiteral("insert into OperInfo (Oper_ID,OperName,IsActive) values ('01','张三','1')"));
}

// Keeps record order, so a QCOMPARE against this list checks both which batches are listed and
// their order.
QStringList productNos(const std::vector<QSqlRecord>& rows)
{
    QStringList out;
    for (const QSqlRecord& r : rows)
        out << r.value(QStringLiteral("productno")).toString();
    return out;
}

// Walks rowCountAll() rather than the visible rows and reads "productno" per row, in the grid's
// order.
QStringList listed(QueryList* list)
{
    QStringList out;
    for (int i = 0; i < list->rowCountAll(); ++i)
        out << list->valueAt(i, QStringLiteral("productno")).toString();
    return out;
}

} // namespace

class TestValidQuery : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function, so the working folder exists before any Drug.ini is written
    // or read.
    void init()
    {
        tempDir(); // the working folder, where Drug.ini is read
    }

    void windows_data();
    void windows();
    // Each engine row from addEngineRows runs statement() and screen() once, and currentEngine()
    // picks that row's engine.
    void statement_data() { addEngineRows(); }
    void statement();
    void screen_data() { addEngineRows(); }
    void screen();
    void badWindowSetting();
    void menuOpensTheScreen();
};

// Each row gives today, the window in days, the last expired month and the last near month. For
// example, 10 Dec 2008 plus 60 days is 8 Feb 2009, giving 200902, while the expired list ends with
// the month before, 200811.
void TestValidQuery::windows_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("expiredTo");
    QTest::addColumn<QString>("nearTo");
    QTest::newRow("10 Dec, 60 days") << QDate(2008, 12, 10) << 60 << "200811" << "200902";
    // Today - 30 days would fall in this month: still only earlier months are expired.
    QTest::newRow("31st") << QDate(2008, 1, 31) << 30 << "200712" << "200803";
    // Today - 30 days would skip February: February is expired all the same.
    QTest::newRow("1 March") << QDate(2007, 3, 1) << 0 << "200702" << "200703";
    QTest::newRow("2 March") << QDate(2007, 3, 2) << 10 << "200702" << "200703";
    // 2008 is a leap year, so 29 February plus one day is 1 March. The near list ends at 200803
    // and the expired list at 200801.
    QTest::newRow("29 February") << QDate(2008, 2, 29) << 1 << "200801" << "200803";
    QTest::newRow("1 January, 0 days") << QDate(2009, 1, 1) << 0 << "200812" << "200901";
    // One day past 31 December crosses the year, so the near list ends at 200901.
    QTest::newRow("31 December") << QDate(2008, 12, 31) << 1 << "200811" << "200901";
    // 3650 days from 15 June 2008 spans two leap days and lands on 13 June 2018, still in 201806.
    QTest::newRow("ten years") << QDate(2008, 6, 15) << 3650 << "200805" << "201806";
}

void TestValidQuery::windows()
{
    QFETCH(QDate, today);
    QFETCH(int, days);
    QFETCH(QString, expiredTo);
    QFETCH(QString, nearTo);
    const ExpiryWindow w = ExpiryWindows(today, days);
    // "0" sorts below every six-digit month as a string, so the expired range has no lower bound.
    // The count with "0" in statement() relies on this.
    QCOMPARE(w.expiredFrom, QStringLiteral("0"));
    QCOMPARE(w.expiredTo, expiredTo);
    // The near list starts at today's month, right after expiredTo.
    QCOMPARE(w.nearFrom, ExpiryMonth(today));
    QCOMPARE(w.nearTo, nearTo);
    QVERIFY(w.expiredTo < w.nearFrom); // no month in both, none between
}

void TestValidQuery::statement()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    // Supplier 3 exists only so that batch 103 has a name until the delete further down.
    QVERIFY(exec(QStringLiteral("insert into SupplyerInfo (Supplyer_ID,Name,py_code,d_code,Receive,Pay) values (3,'旧供应商','JGYS','CCC',0,0)")));
    QVERIFY(expiring(QStringLiteral("20080301100000101"), QStringLiteral("200811")));
    QVERIFY(expiring(QStringLiteral("20080301100000102"), QStringLiteral("200812"), QVariant()));
    QVERIFY(expiring(QStringLiteral("20080301100000103"), QStringLiteral("200902"), 3));
    QVERIFY(expiring(QStringLiteral("20080301100000104"), QStringLiteral("200903")));
    QVERIFY(expiring(QStringLiteral("20080301100000105"), QStringLiteral("200812")));
    QVERIFY(row(QStringLiteral("20080301100000101"), Store, 5, 4));
    QVERIFY(row(QStringLiteral("20080301100000102"), Counter, 1, 4, 0)); // frozen: listed
    QVERIFY(row(QStringLiteral("20080301100000103"), Store, 2, 4));
    QVERIFY(row(QStringLiteral("20080301100000104"), Store, 7, 4));
    // Batch 105 has no positive amount in either cabinet, so it is left out of every list and
    // count below, though its month is 200812.
    QVERIFY(row(QStringLiteral("20080301100000105"), Store, 0, 4));  // no stock
    QVERIFY(row(QStringLiteral("20080301100000105"), Counter, -1, 4)); // below zero
    // A row without an amount, and one whose batch is gone: neither listed nor counted.
    QVERIFY(exec(QStringLiteral("insert into StorageInfo (Stock_Index,Cabinet,OutPrice,IsActive) values ('20080301100000105','药库',4,1)")));
    QVERIFY(exec(QStringLiteral("insert into StorageInfo (Stock_Index,Cabinet,StockAmount,OutPrice,IsActive) values ('20080301100000199','药库',3,4,1)")));
    // The supplier row goes away (when the schema lets it): the batch stays listed.
    const bool supplierGone = Sql::exec(DM().db(), QStringLiteral("delete from SupplyerInfo where Supplyer_ID=3"));

    const auto rows = RunValidQuery(DM().db(), QStringLiteral("200811"), QStringLiteral("200902"));
    QVERIFY(rows);
    // Batch 104 (200903) is past the end month and 105 has no stock, leaving 101 to 103 in
    // ValidTime order.
    QCOMPARE(productNos(*rows), (QStringList{QStringLiteral("P101"), QStringLiteral("P102"), QStringLiteral("P103")}));
    // P101 comes from supplier 1, so its name comes from that supplier's row.
    QCOMPARE(rows->at(0).value(QStringLiteral("supplyername")).toString(), QStringLiteral("华东医药"));
    // Batch 102 has a NULL supplier but is still listed, with an empty name.
    QCOMPARE(rows->at(1).value(QStringLiteral("supplyername")).toString(), QString());
    QCOMPARE(rows->at(2).value(QStringLiteral("supplyername")).toString(),
             supplierGone ? QString() : QStringLiteral("旧供应商"));
    QCOMPARE(rows->at(1).value(QStringLiteral("cabinet")).toString(), Counter);
    // 5 is the amount of 101's Store row, and 2.5 is the batch price set in expiring().
    QCOMPARE(rows->at(0).value(QStringLiteral("amount")).toDouble(), 5.0);
    QCOMPARE(rows->at(0).value(QStringLiteral("inprice")).toDouble(), 2.5);
    QCOMPARE(rows->at(0).value(QStringLiteral("outprice")).toDouble(), 4.0);
    QCOMPARE(ValidQueryCount(DM().db(), QStringLiteral("200811"), QStringLiteral("200902")), std::optional<int>(3));
    // One month, both ends included; the open start of the expired list.
    QCOMPARE(ValidQueryCount(DM().db(), QStringLiteral("200812"), QStringLiteral("200812")), std::optional<int>(1));
    // From "0" to 200903 this counts 101, 102, 103 and 104. Batch 105 stays out.
    QCOMPARE(ValidQueryCount(DM().db(), QStringLiteral("0"), QStringLiteral("200903")), std::optional<int>(4));
    // No batch expires after 200903, so a later range gives 0, not a failure.
    QCOMPARE(ValidQueryCount(DM().db(), QStringLiteral("200904"), QStringLiteral("201012")), std::optional<int>(0));
}

void TestValidQuery::screen()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    writeIni(QStringLiteral("ValidTime"), QStringLiteral("ValidTime"), QStringLiteral("60"));
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    // Month offsets start from the first of the month, so addMonths never has a day to clip (a
    // 31st has no such day in a shorter month).
    const auto month = [&](int months) { return ExpiryMonth(first.addMonths(months)); };
    QVERIFY(expiring(QStringLiteral("20080301100000201"), month(-1)));  // expired
    QVERIFY(expiring(QStringLiteral("20080301100000202"), month(0)));   // near
    QVERIFY(expiring(QStringLiteral("20080301100000203"), ExpiryMonth(today.addDays(60)))); // near, last month
    const QDate last = today.addDays(60);
    // The month after the one holding today+60 is just outside the near window, so batch 204 is in
    // neither list.
    QVERIFY(expiring(QStringLiteral("20080301100000204"), ExpiryMonth(QDate(last.year(), last.month(), 1).addMonths(1)))); // beyond
    for (const char* si : {"20080301100000201", "20080301100000202", "20080301100000203", "20080301100000204"})
        QVERIFY(row(QString::fromLatin1(si), Store, 3, 4));

    Msg::Recorder rec;
    TfrmValidQuery f;
    f.show();
    QCOMPARE(f.Label3->text(), QStringLiteral("近效期药品（60天之内）"));
    QCOMPARE(f.edt_vTime->text(), QStringLiteral("60"));
    QCOMPARE(listed(f.wwDBGrid2), (QStringList{QStringLiteral("P202"), QStringLiteral("P203")}));
    // edt_Amount1 shows the near count: 202 and 203.
    QCOMPARE(f.edt_Amount1->text(), QStringLiteral("2"));
    QCOMPARE(listed(f.wwDBGrid3), QStringList{QStringLiteral("P201")});
    // The range pickers default to today through today+30, and grid1 holds the same count the
    // statement gives for those months.
    QCOMPARE(f.DateTimePicker2->date(), today.addDays(30));
    QCOMPARE(f.wwDBGrid1->rowCountAll(),
             *ValidQueryCount(DM().db(), ExpiryMonth(today), ExpiryMonth(today.addDays(30))));
    QVERIFY(f.btn_ShowAlarm1->isHidden());

    // A window that is not a whole number of days, or out of range: said, nothing written.
    for (const char* bad : {"x", "-1", "3651", "1.5"}) {
        rec.clear();
        f.edt_vTime->setText(QString::fromLatin1(bad));
        QTest::keyClick(f.edt_vTime, Qt::Key_Return);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("输入有误,请检查!")});
        QCOMPARE(ReadDrugIni(QStringLiteral("ValidTime"), QStringLiteral("ValidTime")), QStringLiteral("60"));
    }
    // 0 days: the current month only; written to Drug.ini.
    rec.clear();
    f.edt_vTime->setText(QStringLiteral("0"));
    QTest::keyClick(f.edt_vTime, Qt::Key_Return);
    QVERIFY(rec.records.empty());
    QCOMPARE(ReadDrugIni(QStringLiteral("ValidTime"), QStringLiteral("ValidTime")), QStringLiteral("0"));
    QCOMPARE(f.Label3->text(), QStringLiteral("近效期药品（0天之内）"));
    // With 0 days only the current month is near. Batch 203 would count only if today+60 fell in
    // this month, so the expected count is computed rather than fixed.
    QCOMPARE(f.edt_Amount1->text(), QString::number(ExpiryMonth(today.addDays(60)) == month(0) ? 2 : 1));

    // The range: a later start month drops the earlier rows.
    f.DateTimePicker1->setDate(first.addMonths(-1));
    f.DateTimePicker2->setDate(first.addMonths(-1));
    QCOMPARE(listed(f.wwDBGrid1), QStringList{QStringLiteral("P201")});

    // The prints carry exactly the listed rows and their header lines.
    const QString range = printed([&] { f.BitBtn1->click(); });
    QVERIFY2(range.contains(QStringLiteral("康宁药店药品有效期查询报表")), qPrintable(range));
    const QString d = first.addMonths(-1).toString(QStringLiteral("yyyy-MM-dd"));
    // Both ends print as yyyy-MM-dd, here the first of last month twice.
    QVERIFY(range.contains(QStringLiteral("过期时间范围：") + d + QStringLiteral("至") + d));
    QVERIFY(range.contains(QStringLiteral("P201")));
    QVERIFY(!range.contains(QStringLiteral("P202")));
    const QString near = printed([&] { f.Button1->click(); });
    QVERIFY(near.contains(QStringLiteral("康宁药店近效期药品表")));
    // The near print states the window now in effect, 0 days after the edit above.
    QVERIFY(near.contains(QStringLiteral("近效期时间：0")));
    QVERIFY(near.contains(QStringLiteral("P202")));
    QVERIFY(!near.contains(QStringLiteral("P201")));
    const QString expired = printed([&] { f.Button2->click(); });
    QVERIFY(expired.contains(QStringLiteral("康宁药店失效期药品表")));
    QVERIFY(expired.contains(QStringLiteral("P201")));
    QVERIFY(!expired.contains(QStringLiteral("P202")));

    // Shown from the alarm: "返回报警界面" asks for the alarm window and closes the screen.
    int alarms = 0;
    // The hook counts "ShowAlarm" requests. It is cleared at the end so no later call reaches a
    // lambda holding this function's local.
    ScreenRegistry::instance().setHook(QStringLiteral("ShowAlarm"), [&](const QVariant&) {
        ++alarms;
        return QVariant();
    });
    // Only this call shows the back buttons. Clicking one closes the screen and hides both again.
    f.showAlarmButtons();
    QVERIFY(!f.btn_ShowAlarm2->isHidden());
    f.btn_ShowAlarm2->click();
    QCOMPARE(alarms, 1);
    QVERIFY(!f.isVisible());
    QVERIFY(f.btn_ShowAlarm1->isHidden() && f.btn_ShowAlarm2->isHidden());
    ScreenRegistry::instance().setHook(QStringLiteral("ShowAlarm"), {});
}

void TestValidQuery::badWindowSetting()
{
    // Reading the setting does not depend on the engine, so SQLite alone is used.
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedAll());
    // No [ValidTime] (as the settings dialog writes Drug.ini) or an empty value: the delivered
    // default, without a word.
    for (const QByteArray& ini : {QByteArray("[Config]\nAlarm=1\n"), QByteArray("[ValidTime]\nValidTime=\n")}) {
        // Drug.ini is written raw, to cover a file missing the section and a file with an empty
        // value.
        QFile f(WorkPath(QStringLiteral("Drug.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini);
        f.close();
        Msg::Recorder quiet;
        // Either case gives the default of 90 with no message.
        QCOMPARE(NearExpiryDays(), 90);
        QVERIFY2(quiet.records.empty(), qPrintable(quiet.last()));
    }
    // Not a whole number: said once (key and value), then the current month only.
    writeIni(QStringLiteral("ValidTime"), QStringLiteral("ValidTime"), QStringLiteral("六十"));
    Msg::Recorder rec;
    // A value that is not a whole number gives 0. The second call shows that the message is not
    // repeated.
    QCOMPARE(NearExpiryDays(), 0);
    QCOMPARE(NearExpiryDays(), 0);
    QCOMPARE(rec.records.size(), size_t(1));
    QVERIFY(rec.last().contains(QStringLiteral("ValidTime")));
    QVERIFY(rec.last().contains(QStringLiteral("六十")));
    TfrmValidQuery f;
    f.show();
    // The screen takes the same 0 and adds no second message (size still 1).
    QCOMPARE(f.windowDays(), 0);
    QCOMPARE(f.Label3->text(), QStringLiteral("近效期药品（0天之内）"));
    QCOMPARE(rec.records.size(), size_t(1));
}

void TestValidQuery::menuOpensTheScreen()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedAll());
    writeIni(QStringLiteral("ValidTime"), QStringLiteral("ValidTime"), QStringLiteral("30"));
    // The stock screens are registered before the main window is built, so its menu items can open
    // TfrmValidQuery.
    register_stock_screens();
    Msg::Recorder rec;
    TfrmMain main;
    main.show();
    // Both menu items open the same screen. Each is enabled first and then triggered.
    for (const char* item : {"N305", "N611"}) {
        main.setItemEnabled(QString::fromLatin1(item), true);
        main.item(QString::fromLatin1(item))->trigger();
        QVERIFY2(main.visibleScreen(QStringLiteral("TfrmValidQuery")), item);
    }
    // The screen opens on its first page, and with a valid window of 30 no message is shown.
    QCOMPARE(frmValidQuery()->PageControl1->currentIndex(), 0);
    QVERIFY(rec.records.empty());
}

// QTEST_MAIN supplies main() and runs each private slot as a test. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestValidQuery)
#include "test_valid_query.moc"
