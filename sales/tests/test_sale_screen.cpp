// The sale screen's main paths from the keyboard: search, take, quantity, price, line;
// barcode mode; the row taken is the row inserted; member prices; removal; totals.
#include "Common.h"
#include "Config.h"
#include "DataModule.h"
#include "Msg.h"
#include "TestSupport.h"
#include "QueryList.h"
#include "sales/GridLayout.h"
#include "sales/Sale.h"
#include "sales/SaleLines.h"
#include "sales/SaleOrdinaryPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QHeaderView>
#include <QLCDNumber>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace TestSupport;

namespace {

QString ledText(const QLCDNumber* led)
{
    return QString::asprintf("%.2f", led->value());
}

} // namespace

class TestSaleScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<SaleSession> session;
    std::unique_ptr<TfrmSale> form;
    int amxRow = 0;
    int blgRow = 0;

    TSaleOrdinaryPage* p() const { return form->page0; }

    void enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }

    // Pinyin, Enter, Enter: the first row is taken into the entry fields.
    void takeByPinyin(const QString& code)
    {
        p()->edtPY->setFocus();
        p()->edtPY->clear();
        QTest::keyClicks(p()->edtPY, code);
        enter(p()->edtPY);
        QVERIFY(p()->wwDBGrid1->hasFocus());
        enter(p()->wwDBGrid1);
        QVERIFY(p()->edtAmount->hasFocus());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        tempDir();
    }

    void init()
    {
        writeDrugIni(QStringLiteral("[Display]\nCom=null\n"));
        QFile::remove(GridLayoutFile());
        QVERIFY(connectFresh(Engine::SQLite));
        CurrentOperator.clear();
        CurrentOperator.Oper_ID = QStringLiteral("001");
        CurrentOperator.OperName = QStringLiteral("张三");
        BarcodeInputMode = false;
        QVERIFY(addOperator(QStringLiteral("001"), QStringLiteral("张三")));
        QVERIFY(addOperator(QStringLiteral("002"), QStringLiteral("李四")));
        QVERIFY(addPlace(QStringLiteral("柜台A"), true));
        QVERIFY(authorise(QStringLiteral("001"), QStringLiteral("柜台A")));
        QVERIFY(addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL"), QStringLiteral("6901234")));
        QVERIFY(addDrug(2, QStringLiteral("板蓝根"), QStringLiteral("BLG")));
        QVERIFY(addBatch(QStringLiteral("s1"), 1, QStringLiteral("合格"), 6));
        QVERIFY(addBatch(QStringLiteral("s2"), 2, QStringLiteral("合格"), 2));
        Prices amx;
        amx.out = 12.5;
        amx.p2 = 11.0;
        amxRow = addStorage(QStringLiteral("s1"), QStringLiteral("柜台A"), 5, amx);
        blgRow = addStorage(QStringLiteral("s2"), QStringLiteral("柜台A"), 10, retail(3));
        QVERIFY(addCustomer(1, QStringLiteral("王五"), QStringLiteral("C001"), 1, 2));

        session = std::make_unique<SaleSession>();
        form = std::make_unique<TfrmSale>(session.get());
        form->resize(1000, 700);
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QVERIFY(p()->edtPY->hasFocus());
    }

    void cleanup()
    {
        form.reset();
        session.reset();
        SaleSession::setSettlementHandler({});
    }

    // A cashier finds a drug by pinyin, types the quantity and confirms the price.
    void lineFromKeyboard()
    {
        Msg::Recorder rec;
        QCOMPARE(p()->wwDBGrid1->rowCountAll(), 2); // an empty code lists every sellable batch
        QCOMPARE(p()->CB_Saler->currentText(), QStringLiteral("张三"));
        takeByPinyin(QStringLiteral("amx"));
        QCOMPARE(p()->edtName->text(), QStringLiteral("阿莫西林"));
        QCOMPARE(p()->edtAmount->text(), QStringLiteral("1.00"));
        QCOMPARE(p()->edtPrice->text(), QStringLiteral("12.5000"));
        QTest::keyClicks(p()->edtAmount, QStringLiteral("2"));
        enter(p()->edtAmount);
        QVERIFY(p()->edtPrice->hasFocus());
        enter(p()->edtPrice);
        QVERIFY(rec.records.empty());
        QCOMPARE(scalar(QStringLiteral("select SaleAmount from SaleTemp where Storage_Index=%1").arg(amxRow)).toDouble(), 2.0);
        QCOMPARE(ledText(p()->LMDLEDLabel1), QStringLiteral("25.00"));
        QCOMPARE(p()->lines->grid->model()->rowCount(), 1);
        QVERIFY(p()->edtPY->text().isEmpty());
        QVERIFY(p()->edtPY->hasFocus());

        // More than is free: refused with the stock message, nothing written.
        takeByPinyin(QStringLiteral("amx"));
        QTest::keyClicks(p()->edtAmount, QStringLiteral("4"));
        enter(p()->edtAmount);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("库存不够")});
        // Zero is refused too.
        rec.clear();
        p()->edtAmount->setText(QStringLiteral("0"));
        enter(p()->edtAmount);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("请输入大于0的数值!")});
        QCOMPARE(scalar(QStringLiteral("select count(*) from SaleTemp")).toInt(), 1);

        // Below the purchase price: asked first; No returns to the price field.
        rec.clear();
        p()->edtAmount->setText(QStringLiteral("1"));
        enter(p()->edtAmount);
        p()->edtPrice->setText(QStringLiteral("5"));
        rec.answer(QMessageBox::No);
        enter(p()->edtPrice);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("售价应该高于进价，确定要按此价出售吗？")});
        QVERIFY(p()->edtPrice->hasFocus());
        QCOMPARE(scalar(QStringLiteral("select count(*) from SaleTemp")).toInt(), 1);
    }

    // In barcode mode a scanned code is searched on Enter and the line goes in at once.
    void barcodeMode()
    {
        Msg::Recorder rec;
        BarcodeInputMode = true;
        QTest::keyClicks(p()->edtPY, QStringLiteral("6901234"));
        QCOMPARE(p()->wwDBGrid1->rowCountAll(), 2); // no search while the scanner types
        enter(p()->edtPY);
        QVERIFY(rec.records.empty());
        QCOMPARE(scalar(QStringLiteral("select count(*) from SaleTemp where Storage_Index=%1 and SaleAmount=1").arg(amxRow)).toInt(), 1);
        QCOMPARE(ledText(p()->LMDLEDLabel1), QStringLiteral("12.50"));
        QVERIFY(p()->edtPY->text().isEmpty());
        // A code that is not a barcode goes to the list instead.
        QTest::keyClicks(p()->edtPY, QStringLiteral("BLG"));
        enter(p()->edtPY);
        QVERIFY(p()->wwDBGrid1->hasFocus());
        QCOMPARE(scalar(QStringLiteral("select count(*) from SaleTemp")).toInt(), 1);

        // In ordinary input an exact barcode is taken while typing, not yet added.
        BarcodeInputMode = false;
        p()->edtPY->clear();
        p()->edtPY->setFocus();
        QTest::keyClicks(p()->edtPY, QStringLiteral("6901234"));
        QCOMPARE(p()->edtName->text(), QStringLiteral("阿莫西林"));
        QVERIFY(p()->edtAmount->hasFocus());
        QCOMPARE(scalar(QStringLiteral("select count(*) from SaleTemp")).toInt(), 1);
    }

    // An item code that starts a longer sellable one waits for Enter; typing the longer one
    // takes that one. A code no longer one starts with is taken at once.
    void itemCodePrefixWaitsForEnter()
    {
        Msg::Recorder rec;
        QVERIFY(addDrug(3, QStringLiteral("维C银翘片"), QStringLiteral("WCYQ"), QStringLiteral("12")));
        QVERIFY(addDrug(4, QStringLiteral("感冒灵"), QStringLiteral("GML"), QStringLiteral("123")));
        QVERIFY(addBatch(QStringLiteral("s3"), 3, QStringLiteral("合格"), 1));
        QVERIFY(addBatch(QStringLiteral("s4"), 4, QStringLiteral("合格"), 1));
        addStorage(QStringLiteral("s3"), QStringLiteral("柜台A"), 5, retail(4));
        addStorage(QStringLiteral("s4"), QStringLiteral("柜台A"), 5, retail(8));
        QTest::keyClicks(p()->edtPY, QStringLiteral("123"));
        QCOMPARE(p()->edtName->text(), QStringLiteral("感冒灵"));
        QVERIFY(p()->edtAmount->hasFocus());
        QCOMPARE(p()->edtAmount->text(), QStringLiteral("1.00"));

        p()->edtPY->setFocus();
        p()->edtPY->clear();
        QTest::keyClicks(p()->edtPY, QStringLiteral("12"));
        QVERIFY(p()->edtPY->hasFocus()); // "123" is sellable too: nothing taken yet
        QCOMPARE(p()->wwDBGrid1->valueAt(0, QStringLiteral("QryType")).toString(), QStringLiteral("Item"));
        enter(p()->edtPY);
        QCOMPARE(p()->edtName->text(), QStringLiteral("维C银翘片"));
        QVERIFY(p()->edtAmount->hasFocus());

        // Once "123" is no longer sellable, "12" is taken at once again.
        QVERIFY(exec(QStringLiteral("update StorageInfo set StockAmount=0 where Stock_Index='s4'")));
        p()->edtPY->setFocus();
        p()->edtPY->clear();
        QTest::keyClicks(p()->edtPY, QStringLiteral("12"));
        QCOMPARE(p()->edtName->text(), QStringLiteral("维C银翘片"));
        QVERIFY(p()->edtAmount->hasFocus());
        QVERIFY(rec.records.empty());
    }

    // The line inserted is the row the cashier took, whatever the list shows by then.
    void takenRowIsInserted()
    {
        Msg::Recorder rec;
        takeByPinyin(QStringLiteral("amx"));
        p()->edtPY->setText(QStringLiteral("BLG")); // the list now shows another drug
        QCOMPARE(p()->wwDBGrid1->value(QStringLiteral("Drug_ID")).toInt(), 2);
        p()->edtAmount->setFocus();
        enter(p()->edtAmount);
        enter(p()->edtPrice);
        QVERIFY(rec.records.empty());
        QCOMPARE(scalar(QStringLiteral("select Storage_Index from SaleTemp")).toInt(), amxRow);
        QCOMPARE(scalar(QStringLiteral("select Drug_ID from SaleTemp")).toInt(), 1);
    }

    // A member found by card number pays the level's price; the retail price is kept.
    void memberByCard()
    {
        Msg::Recorder rec;
        // A customer without a card is not chosen by Enter in the empty card field.
        QVERIFY(addCustomer(2, QStringLiteral("赵六"), QString(""), 2, 0));
        p()->EdtCNo->setFocus();
        enter(p()->EdtCNo);
        QCOMPARE(p()->CBCustomer->currentText(), QStringLiteral("普通客户"));
        QVERIFY(!p()->edt_hyPrice->isVisible());
        QTest::keyClicks(p()->EdtCNo, QStringLiteral("C001"));
        enter(p()->EdtCNo);
        QVERIFY(p()->edtPY->hasFocus());
        QCOMPARE(p()->CBCustomer->currentText(), QStringLiteral("王五"));
        QVERIFY(p()->edt_hyPrice->isVisible());
        QCOMPARE(p()->Label53->text(), QStringLiteral("会员价"));
        takeByPinyin(QStringLiteral("amx"));
        QCOMPARE(p()->edt_hyPrice->text(), QStringLiteral("11.0000"));
        enter(p()->edtAmount);
        enter(p()->edtPrice);
        QVERIFY(rec.records.empty());
        QCOMPARE(scalar(QStringLiteral("select OutPrice from SaleTemp")).toDouble(), 11.0);
        QCOMPARE(scalar(QStringLiteral("select OutPrice1 from SaleTemp")).toDouble(), 12.5);
        // Back to the walk-in customer: retail prices again.
        p()->CBCustomer->setCurrentIndex(0);
        QVERIFY(!p()->edt_hyPrice->isVisible());
        QVERIFY(p()->EdtCNo->text().isEmpty());
    }

    // Removal of a chosen line; the total follows; settlement is offered by Enter on the empty
    // code field once a handler is installed.
    void removeAndSettle()
    {
        Msg::Recorder rec;
        QVERIFY(addOpenLine(QStringLiteral("001"), amxRow, 1, 2, 12.5));
        QVERIFY(addOpenLine(QStringLiteral("001"), blgRow, 2, 1, 3));
        session->refresh();
        QCOMPARE(ledText(p()->LMDLEDLabel1), QStringLiteral("28.00"));
        QVERIFY(!p()->lines->btnCharge->isEnabled());
        enter(p()->edtPY); // no settlement yet: nothing happens
        QVERIFY(rec.records.empty());

        p()->lines->btnRemove->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("请先选择要退回的药品！")});
        rec.clear();
        QTableView* grid = p()->lines->grid;
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down); // the first line
        QTest::keyClick(grid, Qt::Key_Down); // the second
        p()->lines->btnRemove->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("是否真的退回该药品？")});
        QCOMPARE(scalar(QStringLiteral("select count(*) from SaleTemp where Drug_ID=2")).toInt(), 0);
        QCOMPARE(ledText(p()->LMDLEDLabel1), QStringLiteral("25.00"));

        int settled = 0;
        SaleSession::setSettlementHandler([&](SaleSession& s, SaleSession::SettlementKind k) {
            QCOMPARE(k, SaleSession::SettlementKind::WalkIn);
            QCOMPARE(s.totalText(), QStringLiteral("25.00"));
            ++settled;
            exec(QStringLiteral("delete from SaleTemp"));
            s.resetSaleScreen();
        });
        session->refresh();
        QVERIFY(p()->lines->btnCharge->isEnabled());
        p()->edtPY->setFocus();
        enter(p()->edtPY);
        QCOMPARE(settled, 1);
        QCOMPARE(ledText(p()->LMDLEDLabel1), QStringLiteral("0.00"));
        rec.clear();
        enter(p()->edtPY);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("请先卖药！")});
    }

    // Every page shows the total the database holds, also after a change of page; the Ctrl
    // keys of the main window reach the fields.
    void pagesAndKeys()
    {
        auto* herbal = new TSalePage(session.get());
        form->installPage(1, herbal);
        QVERIFY(addOpenLine(QStringLiteral("001"), 77, 2, 2, 4)); // written by the herbal page
        form->PC1->setCurrentIndex(1);
        form->PC1->setCurrentIndex(0);
        QCOMPARE(ledText(p()->LMDLEDLabel1), QStringLiteral("8.00"));
        form->ctrlKey(Qt::Key_W);
        QVERIFY(p()->edtAmount->hasFocus());
        form->ctrlKey(Qt::Key_E);
        QVERIFY(p()->EdtCNo->hasFocus());
        form->ctrlKey(Qt::Key_Q);
        QVERIFY(p()->edtPY->hasFocus());
    }

    // The search list's column layout is stored on release of a mouse button and loaded
    // when the screen is shown again.
    void gridLayout()
    {
        QHeaderView* h = p()->wwDBGrid1->horizontalHeader();
        QCOMPARE(p()->wwDBGrid1->listModel()->columns().front().field, QStringLiteral("DrugName"));
        h->moveSection(h->visualIndex(8), 0); // Manufacturer first
        h->resizeSection(8, 200);
        QTest::mouseRelease(p()->wwDBGrid1->viewport(), Qt::LeftButton);
        const auto stored = LoadGridLayout(GridLayoutFile(), QStringLiteral("frmSalewwDBGrid1"));
        QVERIFY(stored.size() == 27);
        QCOMPARE(stored.front().field, QStringLiteral("Manufacturer"));
        form->hide();
        form->show();
        QCOMPARE(p()->wwDBGrid1->listModel()->columns().front().field, QStringLiteral("Manufacturer"));
        QCOMPARE(p()->wwDBGrid1->listModel()->columns().size(), size_t(27));
    }

    // Print boxes follow [Config] Print and store their state.
    void printBoxes()
    {
        writeDrugIni(QStringLiteral("[Display]\nCom=null\n[Config]\nPrint=0\nPrintIsChecked=1\n"));
        form->hide();
        form->show();
        QVERIFY(p()->lines->cbPrint->isVisible());
        QCOMPARE(p()->lines->cbPrint->text(), QStringLiteral("打印小票"));
        QVERIFY(p()->lines->cbPrint->isChecked());
        QVERIFY(!p()->lines->cbDoublePrint->isVisible());
        p()->lines->cbPrint->click();
        QCOMPARE(DrugIni().read(QStringLiteral("Config"), QStringLiteral("PrintIsChecked")), QStringLiteral("0"));
        QVERIFY(!session->printBox().printChecked);
    }
};

QTEST_MAIN(TestSaleScreen)
#include "test_sale_screen.moc"
