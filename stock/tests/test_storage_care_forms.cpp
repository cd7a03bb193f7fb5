// The storage care screen on its main paths: a row taken, the entry checked, a care record
// with and without the freeze it asks for, the to-do list, the history and the prints, and
// the menu items that open it.
#include "MovesFixture.h"
#include "stock/StorageCheckCare.h"

#include "Common.h"
#include "Msg.h"
#include "QueryList.h"
#include "SearchEdit.h"
#include "TestSupport.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ScreenRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace TestSupport;
using namespace MovesFixture;

namespace {

const QString B2 = QStringLiteral("20080301100000002");

bool seedAll()
{
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
    ReportStoreName = QStringLiteral("康宁药店");
    CurStoreName = QStringLiteral("康宁药店");
    return StockFixture::seed() && exec(QStringLiteral("insert into OperInfo (Oper_ID,OperName,IsActive) values ('01','张三','1')"))
           && batch(B1, 1, 2.5, 1) && batch(B2, 2, 1.0);
}

void choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

int records()
{
    return scalar(QStringLiteral("select count(*) from StorageCheck")).toInt();
}

} // namespace

class TestStorageCareForms : public QObject {
    Q_OBJECT

private slots:
    void init() { tempDir(); }
    void careScreen_data() { addEngineRows(); }
    void careScreen();
    void queryPageAndPrints_data() { addEngineRows(); }
    void queryPageAndPrints();
    void menuOpensTheScreen();
};

void TestStorageCareForms::careScreen()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    const int a = row(B1, Store, 30, 4);
    const int b = row(B1, Counter, 5, 4);
    const int c = row(B2, Store, 3, 2);
    Msg::Recorder rec;
    Tfrm_StorageCheck f;
    f.show();
    QCOMPARE(f.CBType->currentText(), QStringLiteral("所有库存信息"));
    QVERIFY(f.CBType1->isHidden());
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 3);
    QCOMPARE(f.wwDBGrid2->rowCountAll(), 0);

    // Nothing taken: nothing to record.
    f.btnRec->click();
    QCOMPARE(rec.last(), QStringLiteral("请填写完整信息！"));

    // Typing a code narrows the list; Enter takes the row.
    f.edtPY->setFocus();
    QTest::keyClicks(f.edtPY, QStringLiteral("amx"));
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 2);
    QVERIFY(f.wwDBGrid1->locate(QStringLiteral("Storage_Index"), a));
    f.TakeRow(true);
    QCOMPARE(f.edtName->text(), QStringLiteral("阿莫西林"));
    QCOMPARE(f.edtAmount->text(), QStringLiteral(" 30.00"));
    QCOMPARE(f.EdtCabinet->text(), Store);
    QCOMPARE(f.edtValidTime->text(), QStringLiteral("201012"));
    QVERIFY(f.CBOTC->isChecked()); // not a prescription drug
    QVERIFY(!f.CBActive->isChecked());

    // "不合格" shows its reason box, and Enter goes through it on to the button, which records.
    choose(f.CB_Package, 2);
    QVERIFY(f.Edt_Reason->isVisible());
    f.Edt_Reason->setText(QStringLiteral("包装破损"));
    f.edtAmount->setText(QStringLiteral("x"));
    f.btnRec->click();
    QCOMPARE(rec.last(), QStringLiteral("输入有误,请检查!"));
    QCOMPARE(records(), 0);
    f.edtAmount->setText(QStringLiteral("28"));

    // Freeze asked and cancelled: the record alone.
    f.CBActive->setChecked(true);
    rec.answer(QMessageBox::Cancel);
    QTest::keyClick(f.CB_Package, Qt::Key_Return);
    QCOMPARE(f.focusWidget(), f.Edt_Reason);
    QTest::keyClick(f.Edt_Reason, Qt::Key_Return);
    QCOMPARE(f.focusWidget(), f.CB_Advice);
    f.CB_Advice->setEditText(QStringLiteral("退回供应商"));
    QTest::keyClick(f.CB_Advice, Qt::Key_Return);
    QCOMPARE(f.focusWidget(), f.EdtMemo);
    QTest::keyClick(f.EdtMemo, Qt::Key_Return);
    QCOMPARE(f.focusWidget(), f.btnRec);
    QTest::keyClick(f.btnRec, Qt::Key_Return);
    QCOMPARE(rec.last(), QStringLiteral("冻结该库存！"));
    QCOMPARE(records(), 1);
    QCOMPARE(scalar(QStringLiteral("select IsActive from StorageInfo where AutoIndex=%1").arg(a)).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("select Reason from StorageCheck")).toString(), QStringLiteral("包装破损"));
    QCOMPARE(scalar(QStringLiteral("select StorageAmount from StorageCheck")).toDouble(), 28.0);
    QCOMPARE(scalar(QStringLiteral("select ActionMemo1 from StorageCheck")).toString(), QStringLiteral("退回供应商"));
    QVERIFY(!f.takenRow());
    QVERIFY(f.edtName->text().isEmpty());
    QVERIFY(f.Edt_Reason->isHidden());
    QCOMPARE(f.wwDBGrid2->rowCountAll(), 1);
    QCOMPARE(f.wwDBGrid2->value(QStringLiteral("OperName")).toString(), QStringLiteral("张三"));
    // From then on the list is the to-do list, and the kind box says so: batch B1 is cared
    // for at both its places, B2 is what is left, under the cursor.
    QCOMPARE(f.CBType->currentText(), QStringLiteral("未养护库存信息"));
    QVERIFY(!f.CBType1->isHidden() && !f.Btn_Print->isHidden() && f.wwDBGrid2->isHidden());
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 1);
    QCOMPARE(f.wwDBGrid1->value(QStringLiteral("Storage_Index")).toInt(), c);
    QVERIFY(f.wwDBGrid1->hasFocus() || !f.isActiveWindow());

    // Taken by a click (the code comes along) from the whole list, frozen with OK; the to-do
    // list follows again.
    choose(f.CBType, 0);
    QVERIFY(f.wwDBGrid1->locate(QStringLiteral("Storage_Index"), b));
    f.TakeRow(false);
    QCOMPARE(f.edtPY->text(), QStringLiteral("AMXL"));
    f.CBActive->setChecked(true);
    f.btnRec->click();
    QCOMPARE(scalar(QStringLiteral("select IsActive from StorageInfo where AutoIndex=%1").arg(b)).toInt(), 0);
    QCOMPARE(records(), 2);
    QCOMPARE(f.CBType->currentText(), QStringLiteral("未养护库存信息"));
    QCOMPARE(f.wwDBGrid1->value(QStringLiteral("Storage_Index")).toInt(), c);

    // The frozen row shows ticked; taken again, "冻结" is ticked, and releasing asks so.
    choose(f.CBType, 2);
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 1);
    f.TakeRow(true);
    QVERIFY(f.CBActive->isChecked());
    f.CBActive->setChecked(false);
    f.btnRec->click();
    QCOMPARE(rec.last(), QStringLiteral("解冻该库存！"));
    QCOMPARE(scalar(QStringLiteral("select IsActive from StorageInfo where AutoIndex=%1").arg(b)).toInt(), 1);

    // The to-do list: batch B1 is cared for, at both its places; B2 is not.
    choose(f.CBType, 3);
    QVERIFY(!f.CBType1->isHidden());
    QVERIFY(!f.Btn_Print->isHidden());
    QVERIFY(f.wwDBGrid2->isHidden());
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 1);
    QCOMPARE(f.wwDBGrid1->value(QStringLiteral("Storage_Index")).toInt(), c);
    choose(f.CBType1, 1);
    QCOMPARE(f.Label20->text(), QStringLiteral("未养护库存信息：特殊药品"));
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 0);
    // An empty list has no row to take.
    f.TakeRow(true);
    QCOMPARE(rec.records.back().kind, Msg::Kind::Question);
    QCOMPARE(rec.last(), QStringLiteral("没有该库存的药,请检查!"));
    choose(f.CBType1, 0);
    const QString todo = printed([&] { f.Btn_Print->click(); });
    QVERIFY2(todo.contains(QStringLiteral("康宁药店未养护药品记录")), qPrintable(todo));
    QVERIFY(todo.contains(QStringLiteral("全部")));
    QVERIFY(todo.contains(QStringLiteral("布洛芬")));
    QVERIFY(!todo.contains(QStringLiteral("阿莫西林")));
}

void TestStorageCareForms::queryPageAndPrints()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    const int a = row(B1, Store, 30, 4);
    row(B1, Counter, 5, 4); // a second place of the batch: its findings still count once
    const int c = row(B2, Store, 3, 2);
    const auto record = [](int storageIndex, const QString& stockIndex, int drugId, const char* package, const char* reason) {
        CareInput in;
        in.storageIndex = storageIndex;
        in.stockIndex = stockIndex;
        in.drugId = drugId;
        in.amount = 10;
        in.operId = QStringLiteral("01");
        in.package = QString::fromUtf8(package);
        in.reason = QString::fromUtf8(reason);
        in.advice = QStringLiteral("停止使用");
        return RecordCare(DM().db(), in) == CareOutcome::Done;
    };
    QVERIFY(record(a, B1, 1, "不合格", "霉变"));
    QVERIFY(record(c, B2, 2, "合格", ""));
    Msg::Recorder rec;
    Tfrm_StorageCheck f;
    f.show();
    f.PageControl1->setCurrentIndex(1);
    QCOMPARE(f.wwDBGrid3->rowCountAll(), 2);
    QVERIFY(f.BtnPrint->isHidden());

    // The drug search fills the name; the name filters the history.
    f.EdtPY1->setFocus();
    QTest::keyClicks(f.EdtPY1, QStringLiteral("blf"));
    QTest::keyClick(f.EdtPY1, Qt::Key_Return);
    QTest::keyClick(f.wwDBGrid4, Qt::Key_Return);
    QCOMPARE(f.EdtName1->text(), QStringLiteral("布洛芬"));
    QCOMPARE(f.wwDBGrid3->rowCountAll(), 1);
    f.EdtPY1->clear();
    QTest::keyClick(f.EdtPY1, Qt::Key_Return);
    QVERIFY(f.EdtName1->text().isEmpty());
    QCOMPARE(f.wwDBGrid3->rowCountAll(), 2);

    const QString care = printed([&] { f.BitBtn4->click(); });
    QVERIFY2(care.contains(QStringLiteral("康宁药店库存药品养护记录")), qPrintable(care));
    QVERIFY(care.contains(f.DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("至")
                          + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    QVERIFY(care.contains(QStringLiteral("药品类型: 全部")));

    // "不合格" shows its print: the finding once, with its amount at the purchase price.
    choose(f.CBBQuality, 2);
    QVERIFY(!f.BtnPrint->isHidden());
    QCOMPARE(f.wwDBGrid3->rowCountAll(), 1);
    const QString bad = printed([&] { f.BtnPrint->click(); });
    QVERIFY2(bad.contains(QStringLiteral("康宁药店不合格药品记录")), qPrintable(bad));
    QCOMPARE(bad.count(QStringLiteral("霉变")), 1);
    QVERIFY(bad.contains(QStringLiteral("25.00")));
    QVERIFY(!bad.contains(QStringLiteral("布洛芬")));
    choose(f.CBBQuality, 1);
    QVERIFY(f.BtnPrint->isHidden());
}

void TestStorageCareForms::menuOpensTheScreen()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedAll());
    register_stock_screens();
    Msg::Recorder rec;
    TfrmMain main;
    main.show();
    main.setItemEnabled(QStringLiteral("N302"), true);
    main.item(QStringLiteral("N302"))->trigger();
    QVERIFY(main.visibleScreen(QStringLiteral("Tfrm_StorageCheck")));
    QCOMPARE(frm_StorageCheck()->PageControl1->currentIndex(), 0);
    main.item(QStringLiteral("N28"))->trigger();
    QCOMPARE(frm_StorageCheck()->PageControl1->currentIndex(), 1);
    QCOMPARE(frm_StorageCheck()->CBBQuality->currentText(), QStringLiteral("不合格"));
    QVERIFY(!frm_StorageCheck()->BtnPrint->isHidden());
    QVERIFY(rec.records.empty());
}

QTEST_MAIN(TestStorageCareForms)
#include "test_storage_care_forms.moc"
