// Opened packs: the opening of whole packs into parts, the opened-pack stock list, the
// opened-pack line and its settlement, on SQLite and PostgreSQL; the two pages driven from
// the keyboard.
#include "TestSupport.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/ui/QueryList.h"
#include "sales/PartOpenData.h"
#include "sales/PartOpenPage.h"
#include "sales/Sale.h"
#include "sales/SaleHerbalPage.h"
#include "sales/SalePartPage.h"
#include "sales/SettleData.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace TestSupport;

namespace {

double num(const QString& sql)
{
    return scalar(sql).toDouble();
}

// Drug 1 sold in parts of ten (part 1), drug 2 without a setting. Batch S1 of drug 1 bought
// at 5.00 a pack, its row (柜台A) holding 5 packs at 8.00; batch S2 of drug 2 likewise.
// Operators 001 and 002 work at 柜台A.
int seedStock()
{
    // Any failed step makes seedStock return 0, which the tests treat as failure. Drug 1 gets a
    // part setting of 10 parts per pack in the unit 粒, and drug 2 gets none. S2's storage row is
    // added before S1's, so the value returned below is the S1 row.
    if (!addOperator(QStringLiteral("001"), QStringLiteral("张三")) || !addOperator(QStringLiteral("002"), QStringLiteral("李四"))
        || !addPlace(QStringLiteral("柜台A"), true) || !addPlace(QStringLiteral("柜台B"), true)
        || !authorise(QStringLiteral("001"), QStringLiteral("柜台A")) || !authorise(QStringLiteral("002"), QStringLiteral("柜台A"))
        || !addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL")) || !addDrug(2, QStringLiteral("板蓝根"), QStringLiteral("BLG"))
        || !addDrugPart(1, 1, QStringLiteral("阿莫西林(拆零)"), QStringLiteral("1粒"), 10, QStringLiteral("粒"))
        || !addBatch(QStringLiteral("S1"), 1, QStringLiteral("合格"), 5) || !addBatch(QStringLiteral("S2"), 2, QStringLiteral("合格"), 5)
        || addStorage(QStringLiteral("S2"), QStringLiteral("柜台A"), 5, retail(8)) == 0)
        return 0;
    // Returns the AutoIndex of batch S1's row at 柜台A, the row the tests open packs from.
    return addStorage(QStringLiteral("S1"), QStringLiteral("柜台A"), 5, retail(8));
}

// Lists the sale stock visible to operator 001 and picks the row with the given AutoIndex. A
// failed query or a missing row gives a default-constructed row.
SaleStockRow stockRow(int autoIndex)
{
    SaleStockSearch s;
    s.operId = QStringLiteral("001");
    for (const SaleStockRow& r : SaleStockRows(DM().db(), s).value_or(std::vector<SaleStockRow>{}))
        if (r.AutoIndex == autoIndex)
            return r;
    return {};
}

// Each opening uses 10 parts per pack and part prices of a tenth of the pack prices. For S1,
// bought at 5.00 and sold at 8.00, the part prices are 0.5 and 0.8.
PackOpening opening(int row, double packs)
{
    PackOpening o;
    o.row = stockRow(row);
    o.packs = packs;
    o.partAmount = 10;
    o.partInPrice = o.row.InPrice / 10;
    o.partOutPrice = o.row.OutPrice / 10;
    o.cabinet = QStringLiteral("柜台A");
    return o;
}

// Makes every insert into the table fail. PostgreSQL needs a function plus a trigger, and its drop
// statement must also name the table.
bool failInserts(const QString& table)
{
    if (DM().dialect().isPostgres())
        return exec(QStringLiteral("create function kt_fail() returns trigger as $$ begin raise exception 'injected'; end $$ language plpgsql"))
               && exec(QStringLiteral("create trigger kt_fail before insert on %1 for each row execute function kt_fail()").arg(table));
    return exec(QStringLiteral("create trigger kt_fail before insert on %1 begin select raise(abort,'injected'); end").arg(table));
}

} // namespace

class TestPartSale : public QObject {
    Q_OBJECT

    std::unique_ptr<SaleSession> session;
    // The form is built with session.get(), so cleanup destroys the form before the session.
    std::unique_ptr<TfrmSale> form;

    // The sale screen with its herbal, opened-pack sale and pack opening pages, shown and active.
    struct Pages {
        TSaleHerbalPage* herbal;
        TSalePartPage* sale;
        TSalePackOpenPage* open;
    };
    // The three pages share the session with the form. Installed at indexes 1, 2 and 3, they are
    // reached through PC1->setCurrentIndex with the same numbers.
    Pages showForm()
    {
        session = std::make_unique<SaleSession>();
        form = std::make_unique<TfrmSale>(session.get());
        Pages p{new TSaleHerbalPage(session.get()), new TSalePartPage(session.get()), new TSalePackOpenPage(session.get())};
        form->installPage(1, p.herbal);
        form->installPage(2, p.sale);
        form->installPage(3, p.open);
        form->resize(1000, 700);
        form->show();
        // The window is made active so that focus checks and key clicks work.
        QApplication::setActiveWindow(form.get());
        return p;
    }

private slots:
    void initTestCase() { tempDir(); }
    void init()
    {
        writeDrugIni(QStringLiteral("[Display]\nCom=null\n"));
        // Cleared first so that no field of the previous test's operator remains. Every stock
        // lookup here filters by operator 001.
        CurrentOperator.clear();
        CurrentOperator.Oper_ID = QStringLiteral("001");
        CurrentOperator.OperName = QStringLiteral("张三");
    }
    // Destroys the form before the session it was given a pointer to.
    void cleanup()
    {
        form.reset();
        session.reset();
    }

    void opensPacks_data() { addEngineRows(); }
    void opensPacks()
    {
        QVERIFY(connectFresh(currentEngine()));
        const int row = seedStock();
        QVERIFY(row > 0);
        const QSqlDatabase db = DM().db();
        int part = 0;
        // Opening 2 of the row's 5 packs leaves 3 packs and creates a part row of 2×10=20 parts.
        // The part row carries prices 0.5 and 0.8 and keeps batch S1, and its AutoIndex comes back
        // in part.
        QCOMPARE(int(OpenPacks(db, opening(row, 2), &part)), int(OpenPacksResult::Opened));
        QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=%1").arg(row)), 3.0);
        QCOMPARE(num(QStringLiteral("select StockAmount from PartStorageInfo where AutoIndex=%1").arg(part)), 20.0);
        QCOMPARE(num(QStringLiteral("select InPrice from PartStorageInfo")), 0.5);
        QCOMPARE(num(QStringLiteral("select OutPrice from PartStorageInfo")), 0.8);
        QCOMPARE(scalar(QStringLiteral("select Stock_Index from PartStorageInfo")).toString(), QStringLiteral("S1"));

        // Another till's open whole-pack line holds 2 of the 3 packs left.
        QVERIFY(addOpenLine(QStringLiteral("002"), row, 1, 2, 8));
        // Only 3-2=1 pack is free, so 2 packs are refused even though StockAmount still reads 3.
        QCOMPARE(int(OpenPacks(db, opening(row, 2))), int(OpenPacksResult::NotEnoughStock));
        // Zero and negative pack counts are both refused.
        for (double bad : {0.0, -1.0})
            QCOMPARE(int(OpenPacks(db, opening(row, bad))), int(OpenPacksResult::BadQuantity));
        PackOpening free = opening(row, 1);
        free.partOutPrice = 0;
        // A part sale price of zero is refused as BadPrice.
        QCOMPARE(int(OpenPacks(db, free)), int(OpenPacksResult::BadPrice));

        // A failed insert leaves both tables as they were; each opening is a new row.
        QVERIFY(failInserts(QStringLiteral("PartStorageInfo")));
        // The failed part insert also leaves the pack count at 3, so the deduction from
        // StorageInfo is undone together with it.
        QCOMPARE(int(OpenPacks(db, opening(row, 1))), int(OpenPacksResult::Failed));
        QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=%1").arg(row)), 3.0);
        QCOMPARE(num(QStringLiteral("select count(*) from PartStorageInfo")), 1.0);
        QVERIFY(exec(QStringLiteral("drop trigger kt_fail") + (DM().dialect().isPostgres() ? QStringLiteral(" on PartStorageInfo") : QString())));
        // The one free pack opens. The count of 2 shows that a new row was added rather than the
        // first one being raised.
        QCOMPARE(int(OpenPacks(db, opening(row, 1))), int(OpenPacksResult::Opened));
        QCOMPARE(num(QStringLiteral("select count(*) from PartStorageInfo")), 2.0);
    }

    void sellsAndSettlesParts_data() { addEngineRows(); }
    void sellsAndSettlesParts()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedStock() > 0);
        const QSqlDatabase db = DM().db();
        // There are three part rows of S1: 10 parts at 柜台A, 4 without a place and 4 at 柜台B.
        // Operator 001 is authorised only at 柜台A, so 2 rows are listed.
        const int here = addPartStorage(QStringLiteral("S1"), QStringLiteral("柜台A"), 10, 0.5, 0.8);
        QVERIFY(addPartStorage(QStringLiteral("S1"), QString(), 4, 0.5, 0.8) > 0);
        QVERIFY(addPartStorage(QStringLiteral("S1"), QStringLiteral("柜台B"), 4, 0.5, 0.8) > 0);

        // Rows at the operator's places and rows without a place are listed; codes filter.
        PartStockSearch s;
        s.operId = QStringLiteral("001");
        QCOMPARE(PartStockRows(db, s)->size(), size_t(2));
        s.byCode = true;
        // The lower-case "amx" still matches the code AMXL. "blg" matches drug 2, which has no
        // part rows, so nothing is listed.
        s.text = QStringLiteral("amx");
        QCOMPARE(PartStockRows(db, s)->size(), size_t(2));
        s.text = QStringLiteral("blg");
        QCOMPARE(PartStockRows(db, s)->size(), size_t(0));
        s.text = QStringLiteral("amx");
        const auto rows = PartStockRows(db, s);
        // The row order is not fixed, so the 柜台A row is picked by AutoIndex.
        PartStockRow row = rows->at(0).AutoIndex == here ? rows->at(0) : rows->at(1);
        QCOMPARE(row.PartName, QStringLiteral("阿莫西林(拆零)"));

        // Another till holds 8 of the 10 parts: 3 are refused, 2 go in.
        OpenLineSeed other;
        other.operId = QStringLiteral("002");
        other.storageIndex = here;
        other.drugId = 1;
        other.amount = 8;
        other.price = 0.8;
        other.isPart = 1;
        // The other till's part line holds 8 of here's 10 parts, leaving 2 free.
        QVERIFY(addOpenLine(other));
        NewPartLine line{row, 3, 0.9, QStringLiteral("001"), QStringLiteral("001")};
        QCOMPARE(int(AddPartLineToTemp(db, line)), int(AddLineResult::NotEnoughStock));
        line.amount = 0;
        QCOMPARE(int(AddPartLineToTemp(db, line)), int(AddLineResult::BadQuantity));
        line.amount = 2;
        line.outPrice = 0;
        QCOMPARE(int(AddPartLineToTemp(db, line)), int(AddLineResult::BadPrice));
        line.outPrice = 0.9;
        QCOMPARE(int(AddPartLineToTemp(db, line)), int(AddLineResult::Added));
        const auto stored = Sql::firstRow(db, QStringLiteral("select * from SaleTemp where Oper_ID='001'"));
        QCOMPARE(stored->value(QStringLiteral("IsPart")).toInt(), 1);
        // The stored line keeps the row's 0.8 in OutPrice1 and its 0.5 in InPrice, although 0.9
        // was typed.
        QCOMPARE(stored->value(QStringLiteral("OutPrice1")).toDouble(), 0.8);
        QCOMPARE(stored->value(QStringLiteral("InPrice")).toDouble(), 0.5);
        QVERIFY(stored->value(QStringLiteral("Cabinet")).toString().isEmpty());

        // Settled into the opened-pack sales, the opened row lowered by the parts.
        SettleRequest r;
        r.operId = QStringLiteral("001");
        r.cash = 10;
        // The cash of 10 covers 2×0.9=1.8.
        const SettleResult res = SettleSale(db, r);
        QCOMPARE(int(res.status), int(SettleStatus::Settled));
        QCOMPARE(num(QStringLiteral("select SaleAmount from PartSaleDetail where Part_ID=1")), 2.0);
        // here drops from 10 to 8 only by the 2 parts settled. The other till's open line lowers
        // no stock.
        QCOMPARE(num(QStringLiteral("select StockAmount from PartStorageInfo where AutoIndex=%1").arg(here)), 8.0);
    }

    // The opening page and the opened-pack sale page from the keyboard.
    void pagesFromKeyboard()
    {
        QVERIFY(connectFresh(Engine::SQLite));
        const int row = seedStock();
        QVERIFY(row > 0);
        // A second authorised place gives the cabinet box two entries.
        QVERIFY(authorise(QStringLiteral("001"), QStringLiteral("柜台B")));
        const Pages pages = showForm();
        TSalePartPage* sale = pages.sale;
        TSalePackOpenPage* open = pages.open;
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        Msg::Recorder rec;

        // The tab puts the cashier in the code field, as the other sale tabs do.
        form->PC1->setCurrentIndex(3);
        QVERIFY(open->edtPY3->hasFocus());
        QCOMPARE(open->CB_Cabinet->count(), 2);
        // A drug without a setting cannot be opened.
        QTest::keyClicks(open->edtPY3, QStringLiteral("blg"));
        QTest::keyClick(open->edtPY3, Qt::Key_Return);
        QTest::keyClick(open->wwDBGrid8, Qt::Key_Return);
        QCOMPARE(rec.last(), QStringLiteral("没有该药的拆零设置，请在药品字典中设置！"));
        QVERIFY(!open->hasSelection());

        open->edtPY3->clear();
        QTest::keyClicks(open->edtPY3, QStringLiteral("amx"));
        QTest::keyClick(open->edtPY3, Qt::Key_Return);
        QTest::keyClick(open->wwDBGrid8, Qt::Key_Return);
        QVERIFY(open->edtAmount3->hasFocus());
        // The price shows four decimals: 8.00 per pack / 10 = 0.8000.
        QCOMPARE(open->edtPrice4->text(), QStringLiteral("0.8000"));
        QCOMPARE(open->CB_Cabinet->currentText(), QStringLiteral("柜台A"));
        // 9 packs exceed the 5 in stock, which gives the stock-short message.
        open->edtAmount3->setText(QStringLiteral("9"));
        QTest::keyClick(open->edtAmount3, Qt::Key_Return);
        QCOMPARE(rec.last(), QStringLiteral("库存不够"));
        open->edtAmount3->setText(QStringLiteral("2"));
        QTest::keyClick(open->edtAmount3, Qt::Key_Return);
        // 2 packs × 10 parts show as 20.00.
        QCOMPARE(open->edtAmount4->text(), QStringLiteral("20.00"));
        QVERIFY(open->edtPrice4->hasFocus());
        QTest::keyClick(open->edtPrice4, Qt::Key_Return);
        QVERIFY(open->CB_Cabinet->hasFocus());
        // An arrow key moves on to the button and leaves the place as it was.
        const int place = open->CB_Cabinet->currentIndex();
        // The arrow key is chosen in the direction that would move the selection if the box
        // handled it. The check below shows the place is unchanged either way.
        QTest::keyClick(open->CB_Cabinet, place + 1 < open->CB_Cabinet->count() ? Qt::Key_Down : Qt::Key_Up);
        QVERIFY(open->Btn_Part->hasFocus());
        QCOMPARE(open->CB_Cabinet->currentText(), QStringLiteral("柜台A"));
        rec.clear();
        // The recorder answers Ok to the confirmation asked when the button is pressed.
        rec.answer(QMessageBox::Ok);
        // Enter on the focused button presses it.
        QTest::keyClick(open->Btn_Part, Qt::Key_Return);
        // The confirmation is the only message recorded.
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("你要将阿莫西林拆零，拆零数量：2")});
        QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=%1").arg(row)), 3.0);
        QCOMPARE(num(QStringLiteral("select StockAmount from PartStorageInfo")), 20.0);
        QCOMPARE(scalar(QStringLiteral("select Cabinet from PartStorageInfo")).toString(), QStringLiteral("柜台A"));
        QCOMPARE(open->wwDBGrid7->rowCountAll(), 1);
        // The sale page lists the new parts at once, before anything is typed there.
        QCOMPARE(sale->wwDBGrid5->rowCountAll(), 1);

        // Sold by the part: code, Enter, Enter, amount, price.
        form->PC1->setCurrentIndex(2);
        QVERIFY(sale->edtPY2->hasFocus());
        QTest::keyClicks(sale->edtPY2, QStringLiteral("amx"));
        QTest::keyClick(sale->edtPY2, Qt::Key_Return);
        QTest::keyClick(sale->wwDBGrid5, Qt::Key_Return);
        // The drug's name and strength; the unit is the part's.
        QCOMPARE(sale->edtName2->text(), QStringLiteral("阿莫西林"));
        // Name and strength come from the drug, while the unit shown is the part's unit from the
        // part setting.
        QCOMPARE(sale->edtSpec2->text(), QStringLiteral("10片"));
        QCOMPARE(sale->LblUnit2->text(), QStringLiteral("粒"));
        // After picking, the code field shows the drug's code AMXL instead of the typed text.
        QCOMPARE(sale->edtPY2->text(), QStringLiteral("AMXL"));
        QVERIFY(sale->edtAmount2->hasFocus());
        sale->edtAmount2->setText(QStringLiteral("15"));
        QTest::keyClick(sale->edtAmount2, Qt::Key_Return);
        QVERIFY(sale->edtPrice2->hasFocus());
        QTest::keyClick(sale->edtPrice2, Qt::Key_Return);
        // Enter on the price keeps 0.8, so 15 parts × 0.8 = 12.00, and the session total shows the
        // same sum.
        QCOMPARE(num(QStringLiteral("select SaleAmount*OutPrice from SaleTemp where IsPart=1")), 12.0);
        QCOMPARE(session->totalText(), QStringLiteral("12.00"));
        // After the line is added, the focus returns to the code field and the name is cleared for
        // the next line.
        QVERIFY(sale->edtPY2->hasFocus());
        QVERIFY(sale->edtName2->text().isEmpty());
        // 5 parts are left free: 6 are refused.
        QTest::keyClicks(sale->edtPY2, QStringLiteral("amx"));
        QTest::keyClick(sale->edtPY2, Qt::Key_Return);
        QTest::keyClick(sale->wwDBGrid5, Qt::Key_Return);
        // 20-15=5 parts remain free, so 6 are refused.
        sale->edtAmount2->setText(QStringLiteral("6"));
        QTest::keyClick(sale->edtAmount2, Qt::Key_Return);
        QCOMPARE(rec.last(), QStringLiteral("库存不够"));
    }

    // A message that only informs leaves the price typed where it was, on both pages with a
    // price field (a real box takes the focus from the field while it shows).
    void typedPriceOutlivesMessages_data()
    {
        QTest::addColumn<bool>("herbal");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("withSaler");
        QTest::addColumn<QString>("message");
        // Each page gets the same three cases, for six data rows in all.
        for (bool herbal : {true, false}) {
            const char* page = herbal ? "herbal" : "parts";
            QTest::newRow(QByteArray(page) + ": not a number") << herbal << QStringLiteral("1.2x") << true << QStringLiteral("输入有误,请检查!");
            QTest::newRow(QByteArray(page) + ": zero") << herbal << QStringLiteral("0") << true << QStringLiteral("请输入大于0的数值!");
            // The price 2.5 is valid, so only the missing salesperson raises the message.
            QTest::newRow(QByteArray(page) + ": no salesperson") << herbal << QStringLiteral("2.5") << false << QStringLiteral("请选择销售人员");
        }
    }
    void typedPriceOutlivesMessages()
    {
        QFETCH(bool, herbal);
        QFETCH(QString, price);
        QFETCH(bool, withSaler);
        QFETCH(QString, message);
        QVERIFY(connectFresh(Engine::SQLite));
        QVERIFY(seedStock() > 0);
        DrugSeed compound;
        compound.id = 10;
        compound.name = QStringLiteral("板蓝根合剂");
        compound.py = QStringLiteral("BLGHJ");
        compound.herbal = 1;
        // Compound drug 10 is made from drug 2 through Mixture, so the herbal page can find it by
        // "blghj".
        QVERIFY(addDrug(compound) && exec(QStringLiteral("insert into Mixture (Herbal_ID,Drug_ID,DrugAmount) values (10,2,1)")));
        // Gives the parts page an opened row to pick.
        QVERIFY(addPartStorage(QStringLiteral("S1"), QStringLiteral("柜台A"), 10, 0.5, 0.8) > 0);
        const Pages pages = showForm();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        Msg::Recorder rec;
        form->PC1->setCurrentIndex(herbal ? 1 : 2);
        QLineEdit* code = herbal ? pages.herbal->edtPY1 : pages.sale->edtPY2;
        QueryList* list = herbal ? pages.herbal->wwDBGrid3 : pages.sale->wwDBGrid5;
        QLineEdit* priceField = herbal ? pages.herbal->edtPrice1 : pages.sale->edtPrice2;
        QComboBox* saler = herbal ? pages.herbal->CB_Saler1 : pages.sale->CB_Saler2;
        QTest::keyClicks(code, herbal ? QStringLiteral("blghj") : QStringLiteral("amx"));
        QTest::keyClick(code, Qt::Key_Return);
        QTest::keyClick(list, Qt::Key_Return);
        if (!withSaler)
            saler->setCurrentIndex(-1);
        priceField->setFocus();
        priceField->setText(price);
        // The checks below count on no message having been recorded before Enter on the price.
        QVERIFY(rec.records.empty());
        QTest::keyClick(priceField, Qt::Key_Return);
        // Exactly one message is expected, the typed price text is unchanged, and no line reaches
        // SaleTemp.
        QCOMPARE(rec.texts(), QStringList{message});
        QCOMPARE(priceField->text(), price);
        QCOMPARE(int(count(QStringLiteral("select count(*) from SaleTemp"))), 0);
    }
};

QTEST_MAIN(TestPartSale)
#include "test_part_sale.moc"
