// The alarm window after login: its three counts, the lists it opens and the way back to it,
// and the box that keeps it away after the next login.
#include "StockFixture.h"
#include "stock/Alarm.h"
#include "stock/StorageAlarm.h"
#include "stock/StorageQueryData.h"
#include "stock/ValidQuery.h"

#include "Common.h"
#include "Msg.h"
#include "Password.h"
#include "QueryList.h"
#include "Settings.h"
#include "TestSupport.h"
#include "app/shell/Login.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ScreenRegistry.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace TestSupport;

namespace {

const QString Store = QStringLiteral("药库");

// A batch with one storage row at the store room.
bool batch(const QString& productNo, int drugId, const QVariant& conclusion, const QString& month, double amount)
{
    const QString key = QStringLiteral("200803011000000") + productNo;
    return Sql::exec(DM().db(),
                     QStringLiteral("insert into StockInfo (Stock_Index,Drug_ID,Supplyer_ID,Oper_ID,StockDate,StockAmount,StockPrice,"
                                    "ProductNo,ValidTime,Conclusion) values (:si,:d,1,'01','2008-03-01 10:00:00',100,2,:pn,:vt,:c)"),
                     {{QStringLiteral(":si"), key},
                      {QStringLiteral(":d"), drugId},
                      {QStringLiteral(":pn"), productNo},
                      {QStringLiteral(":vt"), month},
                      {QStringLiteral(":c"), conclusion.isValid() ? conclusion : QVariant(QMetaType(QMetaType::QString))}})
           && addStorage(key, Store, amount) != 0;
}

bool doLogin(const QString& number, const QString& password)
{
    TfrmLogin* d = frmLogin();
    d->setResult(QDialog::Rejected);
    d->Edt_OperID->setText(number);
    d->Edt_Pwd->setText(password);
    d->BitBtn1Click();
    return d->result() == QDialog::Accepted;
}

// Drug 1 (minimum 10) has accepted stock 3 + 1, a row at 0 and an awaiting batch of 20;
// drug 2 (minimum 5) has none; drug 3 (minimum 0) has 0; drug 4 (minimum 2) has 50 in the
// batches that expire: one last month, two within the 30 days, one later.
bool seedAlarm()
{
    const QString accepted = QStringLiteral("合格");
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    const QString later = QStringLiteral("209912");
    return StockFixture::seed() && addOperator(QStringLiteral("01"), QStringLiteral("张三"), QStringLiteral("是"), HashPassword(QStringLiteral("pw1")))
           && exec(QStringLiteral("update DrugInfo set LowLevel=10 where Drug_ID=1"))
           && exec(QStringLiteral("update DrugInfo set LowLevel=5 where Drug_ID=2"))
           && exec(QStringLiteral("update DrugInfo set LowLevel=0 where Drug_ID=3"))
           && exec(QStringLiteral("update DrugInfo set LowLevel=2 where Drug_ID=4"))
           && batch(QStringLiteral("L1"), 1, accepted, later, 3) && batch(QStringLiteral("L2"), 1, accepted, later, 1)
           && batch(QStringLiteral("L3"), 1, accepted, later, 0) && batch(QStringLiteral("L4"), 1, QVariant(), later, 20)
           && batch(QStringLiteral("L5"), 3, accepted, later, 0)
           && batch(QStringLiteral("E1"), 4, accepted, ExpiryMonth(first.addMonths(-1)), 10)
           && batch(QStringLiteral("E2"), 4, accepted, ExpiryMonth(today), 10)
           && batch(QStringLiteral("E3"), 4, accepted, ExpiryMonth(today.addDays(30)), 10)
           && batch(QStringLiteral("E4"), 4, accepted, ExpiryMonth(first.addMonths(3)), 20);
}

} // namespace

class TestAlarm : public QObject {
    Q_OBJECT

private slots:
    void init() { tempDir(); }
    void lowStockList_data() { addEngineRows(); }
    void lowStockList();
    void afterLogin_data() { addEngineRows(); }
    void afterLogin();
    void oneCountFails_data() { addEngineRows(); }
    void oneCountFails();
};

void TestAlarm::lowStockList()
{
    // Per drug against its minimum over accepted stock; the batches with stock, one line
    // without batch for a drug that has none; a drug without minimum never.
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAlarm());
    const StockStatement s = LowStockStatement();
    const auto rows = Sql::rows(DM().db(), s.sql + QStringLiteral(" order by ") + s.order, s.binds);
    QVERIFY(rows);
    QStringList lines;
    for (const QSqlRecord& r : *rows)
        lines << r.value(QStringLiteral("DrugName")).toString() + QLatin1Char(' ') + r.value(QStringLiteral("ProductNo")).toString()
                     + QLatin1Char(' ') + QString::number(r.value(QStringLiteral("StockAmount")).toDouble());
    QCOMPARE(lines, (QStringList{QStringLiteral("布洛芬  0"), QStringLiteral("阿莫西林 L1 3"), QStringLiteral("阿莫西林 L2 1")}));
    QCOMPARE(rows->at(1).value(QStringLiteral("Name")).toString(), QStringLiteral("华东医药"));
    // The alarm window counts the lines the list shows, not the drugs.
    QCOMPARE(LowStockRowCount(DM().db()), std::optional<int>(3));
}

void TestAlarm::afterLogin()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAlarm());
    writeDrugIni(QStringLiteral("[Config]\nAlarm=1\n[ValidTime]\nValidTime=30\n"));
    ReportStoreName = QStringLiteral("康宁药店");
    MainTitle = QStringLiteral("药店管理");
    register_stock_screens();
    Msg::Recorder rec;
    TfrmMain main;
    main.show();
    QVERIFY(doLogin(QStringLiteral("01"), QStringLiteral("pw1")));
    Tfrm_Alarm* alarm = frm_Alarm();
    // The counts run off the GUI thread: the window shows when they are in.
    QTRY_VERIFY(alarm->isVisible());
    QVERIFY(!alarm->isModal());
    QCOMPARE(alarm->edt_SX->text(), QStringLiteral("2"));
    QCOMPARE(alarm->edt_JX->text(), QStringLiteral("1"));
    QCOMPARE(alarm->edt_Storage->text(), QStringLiteral("3"));
    QVERIFY(!alarm->CB->isChecked());

    // The box: ticked, the window stays away after the next login.
    alarm->CB->click();
    QVERIFY(!Settings().alarm());

    // The minimum-stock list, and back: the box still shows what Drug.ini says.
    alarm->btn_Storage->click();
    QVERIFY(!alarm->isVisible());
    QVERIFY(main.visibleScreen(QStringLiteral("Tfrm_StorageAlarm")));
    QCOMPARE(main.windowTitle(), QStringLiteral("药店管理_库存下限报警"));
    Tfrm_StorageAlarm* low = frm_StorageAlarm();
    QVERIFY(!low->btn_Alarm->isHidden());
    QCOMPARE(low->wwDBGrid1->rowCountAll(), 3);
    const QString printedList = printed([&] { low->btn_Print->click(); });
    QVERIFY2(printedList.contains(QStringLiteral("康宁药店低于库存下限药品清单")), qPrintable(printedList));
    QVERIFY(printedList.contains(QStringLiteral("L1")) && printedList.contains(QStringLiteral("布洛芬")));
    low->btn_Alarm->click();
    QTRY_VERIFY(alarm->isVisible());
    QVERIFY(!low->isVisible());
    QVERIFY(low->btn_Alarm->isHidden());
    QVERIFY(alarm->CB->isChecked());
    QVERIFY(!Settings().alarm());

    // The two expiry lists on their pages, each with its way back.
    struct Case {
        QPushButton* button;
        int page;
        const char* title;
        QPushButton* back;
    };
    TfrmValidQuery* valid = frmValidQuery();
    for (const Case& c : {Case{alarm->btn_SX, 0, "药店管理_近效期药品", valid->btn_ShowAlarm1},
                          Case{alarm->btn_JX, 1, "药店管理_失效期药品", valid->btn_ShowAlarm2}}) {
        c.button->click();
        QVERIFY(!alarm->isVisible());
        QVERIFY(main.visibleScreen(QStringLiteral("TfrmValidQuery")));
        QCOMPARE(valid->PageControl1->currentIndex(), c.page);
        QCOMPARE(main.windowTitle(), QString::fromUtf8(c.title));
        QVERIFY(!c.back->isHidden());
        c.back->click();
        QTRY_VERIFY(alarm->isVisible());
        QVERIFY(!main.visibleScreen(QStringLiteral("TfrmValidQuery")));
    }
    QVERIFY(rec.records.empty());

    // The next login shows no alarm window.
    alarm->hide();
    QVERIFY(doLogin(QStringLiteral("01"), QStringLiteral("pw1")));
    QTest::qWait(200);
    QVERIFY(!alarm->isVisible());
}

// The counts run side by side: one that fails keeps its field and is said once, the others
// are shown all the same.
void TestAlarm::oneCountFails()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAlarm());
    writeDrugIni(QStringLiteral("[Config]\nAlarm=1\n[ValidTime]\nValidTime=30\n"));
    QVERIFY(exec(QStringLiteral("alter table DrugInfo rename column LowLevel to LowLevelGone")));
    Msg::Recorder rec;
    Tfrm_Alarm alarm;
    alarm.edt_Storage->setText(QStringLiteral("-"));
    alarm.showAlarm();
    QTRY_VERIFY(alarm.isVisible());
    QCOMPARE(alarm.edt_Storage->text(), QStringLiteral("-"));
    QCOMPARE(alarm.edt_SX->text(), QStringLiteral("2"));
    QCOMPARE(alarm.edt_JX->text(), QStringLiteral("1"));
    QCOMPARE(rec.records.size(), size_t(1));
}

QTEST_MAIN(TestAlarm)
#include "test_alarm.moc"
