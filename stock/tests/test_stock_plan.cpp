// The purchase plan: supplier texts on GBK bytes, the cheapest recent receipt, typed lines,
// totals and clearing by supplier text, and the plan panel on the stock query screen.
#include "MovesFixture.h"
#include "stock/StockPlan.h"
#include "stock/StockPlanData.h"
#include "stock/Pact.h"
#include "stock/StorageQuery.h"

#include "Common.h"
#include "Gbk.h"
#include "Msg.h"
#include "QueryList.h"
#include "TestSupport.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/QueryScreen.h"
#include "app/ui/SearchEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlTableModel>
#include <QTableView>
#include <QTest>

using namespace TestSupport;
using namespace MovesFixture;

namespace {

const QDate Today(2008, 6, 30);

bool receipt(const QString& idx, int drug, const QString& date, double price, const QVariant& supplier)
{
    return Sql::exec(DM().db(),
                     QStringLiteral("insert into StockInfo (Stock_Index,Drug_ID,Supplyer_ID,StockDate,StockAmount,StockPrice,Conclusion)"
                                    " values (:i,:d,:sp,:t,10,:p,'合格')"),
                     {{QStringLiteral(":i"), idx}, {QStringLiteral(":d"), drug},
                      {QStringLiteral(":sp"), supplier.isValid() ? supplier : QVariant(QMetaType(QMetaType::Int))},
                      {QStringLiteral(":t"), date}, {QStringLiteral(":p"), price}})
           && row(idx, Store, 10, 5) > 0;
}

bool seedAll()
{
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
    return StockFixture::seed() && exec(QStringLiteral("update SupplyerInfo set Tel='0571-8888' where Supplyer_ID=1"))
           && exec(QStringLiteral("update SupplyerInfo set Tel='021-5555' where Supplyer_ID=2"));
}

} // namespace

class TestStockPlan : public QObject {
    Q_OBJECT

private slots:
    void init() { tempDir(); }
    void supplierText_data();
    void supplierText();
    void cheapestReceipt_data() { addEngineRows(); }
    void cheapestReceipt();
    void typedLinesTotalsAndClearing_data() { addEngineRows(); }
    void typedLinesTotalsAndClearing();
    void panel();
};

void TestStockPlan::supplierText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tel");
    QTest::addColumn<QString>("text");
    const QString fifteen = QStringLiteral("华东医药股份有限公司杭州分公司"); // 30 bytes
    QTest::newRow("short") << "华东医药" << "0571-8888" << "华东医药.0571-8888";
    QTest::newRow("30 bytes of Chinese: 12 characters") << fifteen << "" << fifteen.left(12) + ".";
    QTest::newRow("12 digits keep 10") << "康达" << "057188881234" << "康达.0571888812";
    QTest::newRow("ASCII cut at 23") << QString(30, QLatin1Char('a')) << "1" << QString(23, QLatin1Char('a')) + ".1";
    // One ASCII byte first: the 12th character ends at byte 23.
    QTest::newRow("character ends at 23") << "a" + fifteen << "" << "a" + fifteen.left(11) + ".";
    // Two ASCII bytes first: the 11th character would end at 24, after 22 it goes on to 24.
    QTest::newRow("double-byte boundary") << "ab" + fifteen << "" << "ab" + fifteen.left(11) + ".";
    QTest::newRow("no telephone") << "华东医药" << "" << "华东医药.";
    QTest::newRow("no name") << "" << "0571" << ".0571";
    QTest::newRow("neither") << "" << "" << "";
    QTest::newRow("Chinese telephone cut whole") << "甲" << "电话12345678" << "甲.电话123456";
}

void TestStockPlan::supplierText()
{
    QFETCH(QString, name);
    QFETCH(QString, tel);
    QFETCH(QString, text);
    const QString got = FormatSupplierTel(name, tel);
    QCOMPARE(got, text);
    QVERIFY(Gbk::byteLength(got.section(QLatin1Char('.'), 0, 0)) <= 24);
}

void TestStockPlan::cheapestReceipt()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    // Drug 1: 10.00 then 9.50 (supplier 2) then 9.50 again (supplier 1), and a cheaper one
    // outside the window of 3 months.
    QVERIFY(receipt("A1", 1, "2008-05-01 10:00:00", 10, 1));
    QVERIFY(receipt("A2", 1, "2008-05-02 10:00:00", 9.5, 2));
    QVERIFY(receipt("A3", 1, "2008-05-03 10:00:00", 9.5, 1));
    QVERIFY(receipt("A0", 1, "2008-01-01 10:00:00", 1, 1));
    // Drug 2: a receipt without supplier.
    QVERIFY(receipt("B1", 2, "2008-06-01 10:00:00", 3, QVariant()));
    auto p = CheapestRecentReceipt(DM().db(), 1, 3, Today);
    QVERIFY(p && *p);
    QCOMPARE((*p)->stockPrice, 9.5);
    QCOMPARE((*p)->supplyerName, QStringLiteral("康达商贸.021-5555"));
    p = CheapestRecentReceipt(DM().db(), 2, 3, Today);
    QCOMPARE((*p)->stockPrice, 3.0);
    QCOMPARE((*p)->supplyerName, QString());
    // No receipt in the window: price 0, no supplier, the drug's own texts.
    p = CheapestRecentReceipt(DM().db(), 3, 3, Today);
    QVERIFY(p && *p);
    QCOMPARE((*p)->stockPrice, 0.0);
    QVERIFY(!(*p)->fromReceipt);
    QCOMPARE((*p)->drugName, QStringLiteral("吗啡"));

    QCOMPARE(AddDrugToStockPlan(DM().db(), 1, 3, 42.0, QDateTime(Today, QTime(9, 0))), PlanAdd::Added);
    QCOMPARE(AddDrugToStockPlan(DM().db(), 1, 3, 42.0, QDateTime(Today, QTime(9, 0))), PlanAdd::Added); // again: a second line
    QCOMPARE(AddDrugToStockPlan(DM().db(), 999, 3, 0.0), PlanAdd::QueryFailed);
    QCOMPARE(scalar(QStringLiteral("select count(*) from StockPlan where Drug_ID=1 and StockPrice=9.5 and StorageAmount=42")).toInt(), 2);
}

void TestStockPlan::typedLinesTotalsAndClearing()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    TypedPlanLine l;
    l.drugId = 2;
    l.drugName = QStringLiteral(" 布洛芬 ");
    l.amount = QStringLiteral("2.5");
    l.price = QStringLiteral("4");
    l.supplier = QString::fromUtf8(PlanAllSuppliers);
    l.planTime = l.validTime = Today;
    QCOMPARE(AddTypedPlanLine(DM().db(), l), PlanTyped::Added);
    // Stored with its decimals, no supplier text for "全部", the name trimmed.
    QCOMPARE(scalar(QStringLiteral("select StockAmount from StockPlan where DrugName='布洛芬' and SupplyerName=''")).toDouble(), 2.5);
    l.supplier = QStringLiteral("康达商贸.021-5555");
    l.amount = QStringLiteral("3");
    QCOMPARE(AddTypedPlanLine(DM().db(), l), PlanTyped::Added);
    l.amount = QStringLiteral("3x");
    QCOMPARE(AddTypedPlanLine(DM().db(), l), PlanTyped::BadNumber);
    l.amount = QString();
    QCOMPARE(AddTypedPlanLine(DM().db(), l), PlanTyped::Incomplete);

    auto t = StockPlanTotals(DM().db(), QString::fromUtf8(PlanAllSuppliers));
    QCOMPARE(t->rows, 2);
    QCOMPARE(t->amount, 22.0);
    t = StockPlanTotals(DM().db(), QStringLiteral("康达商贸.021-5555"));
    QCOMPARE(t->rows, 1);
    QCOMPARE(PlanSumText(t->amount), QStringLiteral(" 12.00"));
    // A supplier text with an apostrophe is searched as typed.
    QCOMPARE(StockPlanTotals(DM().db(), QStringLiteral("x'y"))->rows, 0);

    // The contract's supplier: only an exact single prefix match.
    QCOMPARE(*ContractSupplierName(DM().db(), QStringLiteral("康达商贸.021-5555")), QStringLiteral("康达商贸"));
    QVERIFY(exec(QStringLiteral("insert into SupplyerInfo (Supplyer_ID,Name) values (7,'康达商贸二部')")));
    QCOMPARE(*ContractSupplierName(DM().db(), QStringLiteral("康达商贸.021-5555")), QString());
    QCOMPARE(*ContractSupplierName(DM().db(), QString::fromUtf8(PlanAllSuppliers)), QString());

    QCOMPARE(*ClearStockPlan(DM().db(), QStringLiteral("康达商贸.021-5555")), 1);
    QCOMPARE(*ClearStockPlan(DM().db(), QString::fromUtf8(PlanAllSuppliers)), 1);
    QCOMPARE(StockPlanTotals(DM().db(), QString::fromUtf8(PlanAllSuppliers))->rows, 0);
}

// The panel: shown by "编辑进货单", drugs added from the totals list (selected and all, the
// run stoppable), a typed line, "清除" asking first, the contract dialog's supplier, the print.
void TestStockPlan::panel()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedAll());
    QVERIFY(receipt("A1", 1, "2008-05-01 10:00:00", 10, 1));
    QVERIFY(receipt("B1", 2, "2008-05-01 10:00:00", 3, 2));
    Msg::Recorder rec;
    TfrmStorageQuery& f = *frmStorageQuery();
    ScreenBase::showEmbedded(&f);
    QVERIFY(!f.Panel3->isVisible());
    f.CB_Plan->setChecked(true);
    QVERIFY(f.Panel3->isVisible());
    StockPlanPanel& p = *f.Panel3;
    QCOMPARE(p.CB_Supplyer->count(), 3);
    QCOMPARE(p.CB_Supplyer->itemText(0), QStringLiteral("全部"));
    QueryList* totals = f.wwDBGrid1();
    QVERIFY(totals->rowCountAll() >= 2);
    QCOMPARE(totals->selectionMode(), QAbstractItemView::ExtendedSelection);

    // Add selected: both rows.
    totals->selectAll();
    p.SpeedButton1->click();
    QVERIFY2(rec.records.empty(), qPrintable(rec.texts().join(";")));
    QCOMPARE(p.L_RowNum->text(), QString::number(totals->rowCountAll()));

    // "全部加入" adds one drug per turn of the event loop; "取消" after the first keeps it.
    const int before = p.planModel()->rowCount();
    p.SPBtnBatch->click();
    QVERIFY(p.batchRunning());
    QVERIFY(p.SPBtnCancel->isVisibleTo(&p));
    QCoreApplication::processEvents(); // one step
    p.SPBtnCancel->click();
    QVERIFY(!p.batchRunning());
    QCoreApplication::processEvents();
    QCOMPARE(p.planModel()->rowCount(), before + 1);
    // A whole run to its end.
    p.SPBtnBatch->click();
    QTRY_VERIFY(!p.batchRunning());
    QCOMPARE(p.planModel()->rowCount(), before + 1 + totals->rowCountAll());
    // Closing the screen stops a run.
    p.SPBtnBatch->click();
    f.hide();
    QVERIFY(!p.batchRunning());
    ScreenBase::showEmbedded(&f);
    f.CB_Plan->setChecked(false);
    f.CB_Plan->setChecked(true);

    // A typed line of a supplier text.
    p.CB_Supplyer->setCurrentIndex(2);
    emit p.CB_Supplyer->activated(2);
    QCOMPARE(p.L_RowNum->text(), QStringLiteral("0"));
    p.Edt_PYCode->setText(QStringLiteral("BLF"));
    QVERIFY(p.Picker->runSearch());
    QVERIFY(p.Picker->take());
    QCOMPARE(p.Edt_Name->text(), QStringLiteral("布洛芬"));
    p.Edt_Amount->setText(QStringLiteral("2.5"));
    p.Edt_Price->setText(QStringLiteral("4"));
    p.SPBtn_Add->click();
    QVERIFY2(rec.records.empty(), qPrintable(rec.texts().join(';')));
    QCOMPARE(p.L_RowNum->text(), QStringLiteral("1"));
    QCOMPARE(p.LTPlanSum->text(), QStringLiteral(" 10.00"));
    p.SPBtn_Add->click(); // the entry line was cleared
    QCOMPARE(rec.last(), QStringLiteral("输入信息不完整，请检查！"));

    // The print lists the plan as shown.
    if (havePdfToText()) {
        const QString pdf = printed([&] { p.BitBtn3->click(); });
        for (const char* t : {"药品采购计划单", "布洛芬", "康达商贸.021-5555", "总笔数：1"})
            QVERIFY2(pdf.contains(QString::fromUtf8(t)), t);
    }

    // The contract dialog opens with the one supplier the text names.
    QString supplierBox;
    rec.modalHandler = [&](QDialog* d) {
        if (auto* pact = qobject_cast<Tfrm_Pact*>(d))
            supplierBox = pact->edt_Supplyer->text();
        return int(QDialog::Rejected);
    };
    p.SpeedButton3->click();
    QCOMPARE(supplierBox, QStringLiteral("康达商贸"));

    // "清除" asks; Cancel keeps the lines, OK deletes those of the supplier text only.
    const int all = scalar(QStringLiteral("select count(*) from StockPlan")).toInt();
    rec.answer(QMessageBox::Cancel);
    p.ClearPlan->click();
    QCOMPARE(scalar(QStringLiteral("select count(*) from StockPlan")).toInt(), all);
    QVERIFY(rec.last().contains(QStringLiteral("康达商贸.021-5555")));
    rec.answer(QMessageBox::Ok);
    p.ClearPlan->click();
    QCOMPARE(scalar(QStringLiteral("select count(*) from StockPlan")).toInt(), all - 1);
}

QTEST_MAIN(TestStockPlan)
#include "test_stock_plan.moc"
