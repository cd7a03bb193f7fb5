// The stock-out, move/correction and price-change screens on their main paths: a row taken
// from a list, the entry checked, the write, the reset, the lists and prints, the menu.
#include "MovesFixture.h"
#include "stock/CabinetChange.h"
#include "stock/ChangePrice.h"
#include "stock/StockOut.h"

#include "Common.h"
#include "Config.h"
#include "Msg.h"
#include "ReportPreview.h"
#include "TestSupport.h"
#include "NamePicker.h"
#include "OperatorCombo.h"
#include "QueryList.h"
#include "SearchEdit.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ScreenRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace MovesFixture;

namespace {


void writeIni(const QString& section, const QString& key, const QString& value)
{
    DrugIni ini;
    ini.write(section, key, value);
    ini.save();
}

bool seedAll()
{
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
    ReportStoreName = QStringLiteral("康宁药店");
    return StockFixture::seed() && exec(QStringLiteral("insert into OperInfo (Oper_ID,OperName,IsActive) values ('01','张三','1')"))
           && batch(B1, 1, 2.5, 1);
}

// Makes the list row with the key current and takes it as Enter does.
bool pick(QueryList* list, int key)
{
    return list->locate(QStringLiteral("AutoIndex"), key);
}

bool has(const QString& text, const QString& pattern)
{
    return text.contains(QRegularExpression(pattern));
}

} // namespace

class TestStockMovesForms : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        tempDir(); // the working folder, where Drug.ini is read
        writeIni(QStringLiteral("Config"), QStringLiteral("Cabinet"), QStringLiteral("1"));
        writeIni(QStringLiteral("UserLocation"), QStringLiteral("Location"), QString());
    }

    void stockOutScreen_data() { addEngineRows(); }
    void stockOutScreen();
    void moveAndCorrectScreen_data() { addEngineRows(); }
    void moveAndCorrectScreen();
    void priceScreen_data() { addEngineRows(); }
    void priceScreen();
    void priceListReadsOnAtItsEnd_data() { addEngineRows(); }
    void priceListReadsOnAtItsEnd();
    void menuOpensTheScreens();
};

void TestStockMovesForms::stockOutScreen()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    const int r = row(B1, Store, 30, 4);
    row(B1, Counter, 5, 4); // a counter row: not listed while store rooms are separate
    Msg::Recorder rec;
    TfrmStockOut f;
    f.show();
    QCOMPARE(f.CBType->count(), 6);
    QCOMPARE(f.CBType->currentText(), QStringLiteral("普通出库"));
    QCOMPARE(f.kinds().at(2).id, 3);
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 1);

    // Taken: the whole stock as amount, the purchase price, the row's place.
    QVERIFY(pick(f.wwDBGrid1, r));
    f.TakeRow(true);
    QCOMPARE(f.edtName->text(), QStringLiteral("阿莫西林"));
    QCOMPARE(f.edtAmount->text(), QStringLiteral("30.00"));
    QCOMPARE(f.edtPrice->text(), QStringLiteral("2.5000"));
    QCOMPARE(f.CB_Cabinet->currentText(), Store);
    QCOMPARE(f.edtPY->text(), QStringLiteral("AMXL"));

    // Enter in the amount box checks it.
    f.edtAmount->setText(QStringLiteral("31"));
    QTest::keyClick(f.edtAmount, Qt::Key_Return);
    QCOMPARE(rec.last(), QStringLiteral("输入值大于当前的库存量!"));
    f.edtAmount->setText(QStringLiteral("x"));
    QTest::keyClick(f.edtAmount, Qt::Key_Return);
    QCOMPARE(rec.last(), QStringLiteral("输入有误,请检查!"));
    f.edtAmount->setText(QStringLiteral("10"));
    QTest::keyClick(f.edtAmount, Qt::Key_Return);
    QTest::keyClick(f.edtPrice, Qt::Key_Return);
    QCOMPARE(f.EdtTotalOutAmount->text(), QStringLiteral("25.00"));

    // A supplier typed but not taken from the list is refused.
    rec.clear();
    f.EdtS->setText(QStringLiteral("华东"));
    f.BitBtn1Click();
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("请从供应商列表中选择供应商！")});
    QCOMPARE(count(QStringLiteral("select count(*) from StockOutInfo")), 0);

    // Taken from the list: its balances, then the stock out charged to it.
    f.EdtS->setPicked(1, QStringLiteral("华东医药"));
    f.SupplierPicked();
    QCOMPARE(f.edtPaid->text(), QStringLiteral("100.00"));
    rec.clear();
    f.BitBtn1Click();
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("确定要将该药品出库？")});
    QCOMPARE(stockOf(r), 20.0);
    QCOMPARE(scalar(QStringLiteral("select AmountTotal from SupplyerDetail")).toDouble(), -25.0);
    QCOMPARE(scalar(QStringLiteral("select Pay from SupplyerInfo where Supplyer_ID=1")).toDouble(), 75.0);
    // Reset for the next one.
    QVERIFY(!f.takenRow());
    QVERIFY(f.edtName->text().isEmpty());
    QCOMPARE(f.edtPrice->text(), QStringLiteral("0.00"));
    QCOMPARE(f.edtPaid->text(), QStringLiteral("0.00"));
    QVERIFY(f.EdtS->text().isEmpty());

    // No recipient: "是" goes to the supplier box and writes nothing; "否" goes on.
    QVERIFY(pick(f.wwDBGrid1, r));
    f.TakeRow(false);
    f.edtAmount->setText(QStringLiteral("2"));
    rec.clear();
    rec.answer(QMessageBox::Yes);
    f.BitBtn1Click();
    QCOMPARE(count(QStringLiteral("select count(*) from StockOutInfo")), 1);
    rec.answer(QMessageBox::No);
    f.BitBtn1Click();
    QCOMPARE(rec.texts(), (QStringList{QStringLiteral("真的确定没有出库对象吗?选择\"是\"填写供应商"),
                                       QStringLiteral("真的确定没有出库对象吗?选择\"是\"填写供应商"),
                                       QStringLiteral("确定要将该药品出库？")}));
    QCOMPARE(stockOf(r), 18.0);

    // A gift needs no recipient: no question about one.
    QVERIFY(pick(f.wwDBGrid1, r));
    f.TakeRow(true);
    f.edtAmount->setText(QStringLiteral("1"));
    f.CBType->setCurrentIndex(f.CBType->findText(QStringLiteral("赠送出库")));
    rec.clear();
    f.BitBtn1Click();
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("确定要将该药品出库？")});
    QCOMPARE(scalar(QStringLiteral("select StockOutType from StockOutInfo where StockOutAmount=1")).toInt(), 3);
}

void TestStockMovesForms::moveAndCorrectScreen()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    const int r = row(B1, Store, 10, 4);
    const int frozen = row(B1, Counter, 3, 4, 0);
    Msg::Recorder rec;
    Tfrm_CabinetChange f;
    f.show();
    QVERIFY(f.GroupBox5->isVisibleTo(&f));
    QVERIFY(f.RB1->isChecked());
    QCOMPARE(f.CB_Cabinet1->currentText(), Counter);
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 1); // the frozen counter row is not movable

    // Move 4 of 10 from the store room to the counter.
    QVERIFY(pick(f.wwDBGrid1, r));
    f.TakeMoveRow();
    QCOMPARE(f.edt_Cabinet->text(), Store);
    QCOMPARE(f.edtAmount->text(), QStringLiteral("10.00"));
    // The amount not typed yet: Enter waits for it, with no message.
    QTest::keyClick(f.edtAmount1, Qt::Key_Return);
    QVERIFY(rec.records.empty());
    f.edtAmount1->setText(QStringLiteral("11"));
    f.BitBtn1Click();
    QCOMPARE(rec.last(), QStringLiteral("输入值大于当前的库存量!"));
    f.edtAmount1->setText(QStringLiteral("4"));
    QTest::keyClick(f.edtAmount1, Qt::Key_Return);
    f.BitBtn1Click();
    QCOMPARE(stockOf(r), 6.0);
    QCOMPARE(count(QStringLiteral("select count(*) from StorageInfo where Cabinet='柜台' and StockAmount=4 and IsActive=1")), 1);
    QVERIFY(!f.moveRow());
    QCOMPARE(f.wwDBGrid1->value(QStringLiteral("AutoIndex")).toInt(), r);

    // "货柜到仓库": the counter rows are the movable ones, the store rooms the targets.
    f.RB3->click();
    QVERIFY(!f.RB1->isChecked());
    QCOMPARE(f.CB_Cabinet1->currentText(), Store);
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 1);

    // Correct the store-room row: counted 0 deletes it and logs -6.
    f.PageControl1->setCurrentIndex(1);
    QCOMPARE(f.wwDBGrid2->rowCountAll(), 3);
    f.BtnOKClick();
    QCOMPARE(rec.last(), QStringLiteral("输入有误,请检查!"));
    QVERIFY(pick(f.wwDBGrid2, r));
    f.TakeCorrectRow();
    QCOMPARE(f.edt_Amount->text(), QStringLiteral("6.00"));
    QCOMPARE(f.edt_ChangeAmount->text(), QStringLiteral("0.00"));
    f.edt_RealAmount->setText(QStringLiteral("0"));
    f.RealAmountChanged();
    QCOMPARE(f.edt_ChangeAmount->text(), QStringLiteral("-6.00"));
    f.edt_Memo->setText(QStringLiteral("破损"));
    f.BtnOKClick();
    QVERIFY(!exists(r));
    QCOMPARE(scalar(QStringLiteral("select StockAmount from InferiorStockInfo")).toDouble(), -6.0);

    // The frozen row, counted against a book amount that changed meanwhile.
    QVERIFY(pick(f.wwDBGrid2, frozen));
    f.TakeCorrectRow();
    QVERIFY(exec(QStringLiteral("update StorageInfo set StockAmount=2 where AutoIndex=%1").arg(frozen)));
    f.edt_RealAmount->setText(QStringLiteral("5"));
    f.BtnOKClick();
    QCOMPARE(rec.last(), QStringLiteral("帐面库存已变化,请重新选择!"));
    QCOMPARE(f.edt_Amount->text(), QStringLiteral("2.00")); // the row reloaded
    QCOMPARE(count(QStringLiteral("select count(*) from InferiorStockInfo")), 1);
    f.edt_RealAmount->setText(QStringLiteral("5"));
    f.BtnOKClick();
    QCOMPARE(stockOf(frozen), 5.0);

    // The correction list: count and value of what is listed; the print of the same rows.
    f.RunCorrections();
    QCOMPARE(f.Label18->text(), QStringLiteral("库存校正数量：2 条"));
    QCOMPARE(f.Lab_Total->text(), QStringLiteral("盘亏:7.5000"));
    QVERIFY(f.Lab_Total->styleSheet().contains(QStringLiteral("red")));
    const QString corrections = printed([&] { f.BitBtn3->click(); });
    QVERIFY2(has(corrections, QStringLiteral("康宁药店库存校正记录")), qPrintable(corrections));
    QVERIFY(corrections.contains(QStringLiteral("破损")));
    QVERIFY(corrections.contains(QStringLiteral("-6.00")));
    QVERIFY(corrections.contains(QStringLiteral("打印时间：")));

    // The move list and its print, store room to counter only.
    f.cb_Cabinet->setChecked(true);
    f.RunMoves();
    QCOMPARE(f.wwDBGrid4->rowCountAll(), 1);
    const QString moves = printed([&] { f.BitBtn4->click(); });
    QVERIFY2(has(moves, QStringLiteral("康宁药店药品从仓库调拨到货柜记录")), qPrintable(moves));
    QVERIFY(moves.contains(QStringLiteral("调整后货柜")));
    QVERIFY(moves.contains(QStringLiteral("10.00"))); // 4 x 2.5
}

void TestStockMovesForms::priceScreen()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    const int r = row(B1, Store, 2.5, 4);
    const int frozen = row(B1, Counter, 1, 4, 0);
    Msg::Recorder rec;
    Tfrm_ChangePrice f;
    f.show();
    QVERIFY(f.Panel1->isVisibleTo(&f));
    QVERIFY(f.RB_Cabinet1->isChecked());
    QCOMPARE(f.wwDBGrid1->rowCountAll(), 1);

    QVERIFY(pick(f.wwDBGrid1, r));
    f.TakeRow();
    QCOMPARE(f.edtPrice->text(), QStringLiteral("4.0000"));
    QCOMPARE(f.edtAmount->text(), QStringLiteral("2.50"));
    QCOMPARE(f.edt_PFPrice->text(), QStringLiteral("3.5000"));
    QCOMPARE(f.CB_Cabinet->currentText(), Store);

    f.edtPrice->setText(QStringLiteral("0"));
    QTest::keyClick(f.edt_Price2, Qt::Key_Return);
    QCOMPARE(rec.last(), QStringLiteral("请输入大于0的整数!"));
    f.BtnOKClick();
    QCOMPARE(rec.last(), QStringLiteral("请输入大于0的整数!"));
    f.edtPrice->setText(QStringLiteral("5.5"));
    f.edt_Price3->setText(QStringLiteral("0"));
    f.BtnOKClick();
    for (int k : {r, frozen})
        QCOMPARE(scalar(QStringLiteral("select OutPrice from StorageInfo where AutoIndex=%1").arg(k)).toDouble(), 5.5);
    QCOMPARE(scalar(QStringLiteral("select OutPrice3 from StorageInfo where AutoIndex=%1").arg(frozen)).toDouble(), 0.0);
    QCOMPARE(scalar(QStringLiteral("select StockAmount from ChangePriceLog")).toDouble(), 4.0); // 3.5 to even
    QVERIFY(!f.takenRow());
    QVERIFY(f.edtPrice->text().isEmpty());
    QCOMPARE(f.wwDBGrid1->value(QStringLiteral("AutoIndex")).toInt(), r);

    // The 利润 title toggles the margin order.
    QCOMPARE(f.order(), PriceOrder::MarginDesc);
    f.ProfitTitleClick();
    QCOMPARE(f.order(), PriceOrder::MarginAsc);

    // The log page: every drug, then the drug taken from the search.
    f.PC1->setCurrentIndex(1);
    QCOMPARE(f.wwDBGrid3->rowCountAll(), 1);
    QCOMPARE(f.wwDBGrid3->value(QStringLiteral("OperName")).toString(), QStringLiteral("张三"));
    f.edtPy1->setText(QStringLiteral("blf"));
    f.RunDrugSearch();
    QTest::keyClick(f.wwDBGrid2, Qt::Key_Return);
    QCOMPARE(f.edtName1->text(), QStringLiteral("布洛芬"));
    QCOMPARE(f.logDrug(), std::optional<int>(2));
    QCOMPARE(f.wwDBGrid3->rowCountAll(), 0);
    // Enter in the emptied search field drops the drug: every drug's changes again.
    f.edtPy1->clear();
    QTest::keyClick(f.edtPy1, Qt::Key_Return);
    QVERIFY(!f.logDrug());
    QCOMPARE(f.wwDBGrid3->rowCountAll(), 1);
    QCOMPARE(f.CbbOperator->itemText(1), QStringLiteral("01.张三"));

    const QString list = printed([&] { f.Btn_PrintClick(); });
    QVERIFY2(has(list, QStringLiteral("药\\s*品\\s*列\\s*表")), qPrintable(list));
    QVERIFY(list.contains(QStringLiteral("5.5000")));
}

void TestStockMovesForms::priceListReadsOnAtItsEnd()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    // More rows than the first read; the smallest margin (retail 2.51) comes last.
    const int n = Tfrm_ChangePrice::FirstRows + 5;
    for (int i = 0; i < n; ++i)
        QVERIFY(row(B1, Store, 1, 2.51 + i / 100.0));
    Msg::Recorder rec;
    Tfrm_ChangePrice f;
    f.show();
    QCOMPARE(f.wwDBGrid1->listModel()->rowCount(), Tfrm_ChangePrice::FirstRows);
    QVERIFY(!f.wholeList());
    // The print holds every row, also those not read yet.
    const QString list = printed([&] { f.Btn_PrintClick(); });
    QVERIFY(list.contains(QStringLiteral("2.5100")));

    // The last of the first rows reads the rest, the cursor staying on its row.
    const int key = f.wwDBGrid1->valueAt(Tfrm_ChangePrice::FirstRows - 1, QStringLiteral("AutoIndex")).toInt();
    f.wwDBGrid1->selectRowIndex(Tfrm_ChangePrice::FirstRows - 1);
    QVERIFY(f.wholeList());
    QCOMPARE(f.wwDBGrid1->value(QStringLiteral("AutoIndex")).toInt(), key);
    QCOMPARE(f.wwDBGrid1->rowCountAll(), n);
    QVERIFY(rec.records.empty());
}

void TestStockMovesForms::menuOpensTheScreens()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedAll());
    register_stock_screens();
    Msg::Recorder rec;
    TfrmMain main;
    const std::pair<const char*, const char*> items[] = {
        {"N7", "TfrmStockOut"}, {"N306", "Tfrm_CabinetChange"}, {"N6", "Tfrm_ChangePrice"}};
    main.show();
    for (const auto& [item, screen] : items) {
        main.setItemEnabled(QString::fromLatin1(item), true);
        main.item(QString::fromLatin1(item))->trigger();
        QVERIFY2(main.visibleScreen(QString::fromLatin1(screen)), item);
    }
    QCOMPARE(frm_ChangePrice()->PC1->currentIndex(), 0);
    QVERIFY(rec.records.empty());
}

QTEST_MAIN(TestStockMovesForms)
#include "test_stock_moves_forms.moc"
