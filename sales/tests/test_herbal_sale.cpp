// Herbal compounds at the till: the allocator over batches, the compound line with its
// allocation kept in the database, its settlement, and the page driven from the keyboard.
#include "TestSupport.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/ui/QueryList.h"
#include "sales/HerbalAllocator.h"
#include "sales/Sale.h"
#include "sales/SaleHerbalPage.h"
#include "sales/SaleLines.h"
#include "sales/SettleData.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

using namespace TestSupport;

namespace {

double num(const QString& sql)
{
    return scalar(sql).toDouble();
}

std::vector<HerbalComponentStock> oneComponent(double perDose, const QList<double>& batches)
{
    HerbalComponentStock c;
    c.drugId = 11;
    c.amountPerDose = perDose;
    int row = 0;
    // Batch r, counting from 1, gets storage index r, the given amount and cost and price factors
    // of 0.1·r and 0.3·r; allocates recomputes its totals with the same factors.
    for (double b : batches)
        c.batches.push_back({++row, b, 0.1 * row, 0.3 * row});
    return {c};
}

// Compound 10 of 2 g of drug 11 and 1 g of drug 12 a dose. Drug 11 in rows 1 (4 g, bought
// at 0.10, sold at 0.30) and 2 (5 g, 0.20/0.50); drug 12 in row 3 (10 g, 0.40/1.00); all at
// 柜台A, where operators 001 and 002 work.
bool seedCompound()
{
    DrugSeed compound;
    compound.id = 10;
    compound.name = QStringLiteral("银翘散");
    compound.py = QStringLiteral("YQS");
    compound.unit = QStringLiteral("付");
    compound.herbal = 1;
    compound.checked = 0;
    // The chain stops at the first failed insert; the storage rows must come back as AutoIndex 1,
    // 2 and 3, the row numbers the tests use.
    return addOperator(QStringLiteral("001"), QStringLiteral("张三")) && addOperator(QStringLiteral("002"), QStringLiteral("李四"))
           && addPlace(QStringLiteral("柜台A"), true) && authorise(QStringLiteral("001"), QStringLiteral("柜台A"))
           && authorise(QStringLiteral("002"), QStringLiteral("柜台A")) && addDrug(compound)
           && addDrug(11, QStringLiteral("金银花"), QStringLiteral("JYH")) && addDrug(12, QStringLiteral("连翘"), QStringLiteral("LQ"))
           && exec(QStringLiteral("insert into Mixture (Herbal_ID,Drug_ID,DrugAmount) values (10,11,2)"))
           && exec(QStringLiteral("insert into Mixture (Herbal_ID,Drug_ID,DrugAmount) values (10,12,1)"))
           && addBatch(QStringLiteral("H1"), 11, QStringLiteral("合格"), 0.1) && addBatch(QStringLiteral("H2"), 11, QStringLiteral("合格"), 0.2)
           && addBatch(QStringLiteral("H3"), 12, QStringLiteral("合格"), 0.4)
           && addStorage(StorageSeed{QStringLiteral("H1"), QStringLiteral("柜台A"), 4, retail(0.3), 1, 1}) == 1
           && addStorage(StorageSeed{QStringLiteral("H2"), QStringLiteral("柜台A"), 5, retail(0.5), 1, 2}) == 2
           && addStorage(StorageSeed{QStringLiteral("H3"), QStringLiteral("柜台A"), 10, retail(1.0), 1, 3}) == 3;
}

NewHerbalLine herbalLine(double doses, const char* oper = "001")
{
    // One line of the seeded compound priced at 3 a dose, with the operator as saler.
    NewHerbalLine l;
    l.compoundId = 10;
    l.doses = doses;
    l.outPrice = 3;
    l.operId = QString::fromLatin1(oper);
    l.salerId = l.operId;
    return l;
}

SettleRequest walkIn(const char* oper = "001")
{
    // 1000 in cash covers every sale these tests settle.
    SettleRequest r;
    r.operId = QString::fromLatin1(oper);
    r.cash = 1000;
    return r;
}

double stockOf(int row)
{
    // Reads a storage row's StockAmount; a missing row reads as 0.
    return num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=%1").arg(row));
}

} // namespace

// Holds the sale screen built by pageFromKeyboard; cleanup destroys the form before the session it
// was given.
class TestHerbalSale : public QObject {
    Q_OBJECT

    std::unique_ptr<SaleSession> session;
    std::unique_ptr<TfrmSale> form;

private slots:
    void initTestCase() { tempDir(); }
    void init()
    {
        // Each test starts from a Drug.ini holding only [Display] Com=null, with operator 001 as
        // the current user.
        writeDrugIni(QStringLiteral("[Display]\nCom=null\n"));
        CurrentOperator.clear();
        CurrentOperator.Oper_ID = QStringLiteral("001");
        CurrentOperator.OperName = QStringLiteral("张三");
    }
    void cleanup()
    {
        form.reset();
        session.reset();
    }

    void allocates_data()
    {
        QTest::addColumn<double>("perDose");
        QTest::addColumn<double>("doses");
        QTest::addColumn<QList<double>>("batches");
        QTest::addColumn<QList<double>>("takes");
        QTest::addColumn<QString>("shortage");
        // The need is perDose × doses, taken from the batches in order: 2 × 3 = 6 takes all 4 of
        // the first batch and 2 of the second. In "short", 6 exceeds 4 + 1, so nothing is taken
        // and the text quotes 5. "tenths" expects 0.1 × 3 to be met exactly by 0.2 and 0.1.
        QTest::newRow("whole batch first") << 2.0 << 3.0 << QList<double>{4, 5} << QList<double>{4, 2} << "";
        QTest::newRow("back to one dose") << 2.0 << 1.0 << QList<double>{4, 5} << QList<double>{2} << "";
        QTest::newRow("exactly all") << 3.0 << 3.0 << QList<double>{4, 5} << QList<double>{4, 5} << "";
        QTest::newRow("short") << 6.0 << 1.0 << QList<double>{4, 1} << QList<double>{} << "只有5数量可用";
        QTest::newRow("no stock") << 1.0 << 1.0 << QList<double>{} << QList<double>{} << "只有0数量可用";
        QTest::newRow("tenths") << 0.1 << 3.0 << QList<double>{0.2, 0.1} << QList<double>{0.2, 0.1} << "";
        // "bad" marks rows where only the BadDoses status is checked.
        QTest::newRow("zero doses") << 2.0 << 0.0 << QList<double>{4} << QList<double>{} << "bad";
        QTest::newRow("negative doses") << 2.0 << -1.0 << QList<double>{4} << QList<double>{} << "bad";
    }
    void allocates()
    {
        QFETCH(double, perDose);
        QFETCH(double, doses);
        QFETCH(QList<double>, batches);
        QFETCH(QList<double>, takes);
        QFETCH(QString, shortage);
        const HerbalAllocation a = HerbalAllocator::allocate(oneComponent(perDose, batches), doses);
        if (shortage == QLatin1String("bad")) {
            QCOMPARE(int(a.status), int(HerbalAllocation::BadDoses));
            return;
        }
        QCOMPARE(a.ok(), shortage.isEmpty());
        QCOMPARE(a.ok() ? QString() : a.shortageText(), shortage);
        QList<double> got;
        double cost = 0, price = 0;
        for (const HerbalTake& t : a.takes) {
            got << t.amount;
            QCOMPARE(t.drugId, 11);
            // Cost and price are rebuilt from each take's storage index through oneComponent's 0.1
            // and 0.3 factors.
            cost += t.amount * 0.1 * t.storageIndex;
            price += t.amount * 0.3 * t.storageIndex;
        }
        QCOMPARE(got, takes);
        QVERIFY(qAbs(a.cost - cost) < 1e-9);
        QVERIFY(qAbs(a.price - price) < 1e-9);
    }

    // No limit on components or batches: 40 components over 60 batches each.
    void allocatesLargeCompounds()
    {
        std::vector<HerbalComponentStock> comps;
        for (int c = 0; c < 40; ++c) {
            HerbalComponentStock s;
            s.drugId = c + 1;
            s.amountPerDose = 1.5;
            for (int b = 0; b < 60; ++b)
                s.batches.push_back({c * 100 + b + 1, 0.5, 1, 2});
            comps.push_back(s);
        }
        // 19 doses of 1.5 need 28.5 of each component, taken as 57 half-unit batches of the 60; 21
        // doses need 31.5 against the 30 in stock.
        const HerbalAllocation a = HerbalAllocator::allocate(comps, 19);
        QVERIFY(a.ok());
        QCOMPARE(a.takes.size(), size_t(40 * 57)); // 28.5 a component: 57 half batches
        QVERIFY(qAbs(a.price - 40 * 28.5 * 2) < 1e-6);
        QCOMPARE(HerbalAllocator::allocate(comps, 21).shortageText(), QStringLiteral("只有30数量可用"));
    }

    // Runs once for each engine row of addEngineRows, each on a freshly connected database.
    void linesKeepTheirOwnBatches_data() { addEngineRows(); }
    void linesKeepTheirOwnBatches()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedCompound());
        const QSqlDatabase db = DM().db();
        // Two lines of one compound: each takes and keeps its own batches.
        const HerbalLineResult first = AddHerbalLineToTemp(db, herbalLine(3));
        QCOMPARE(int(first.status), int(AddLineResult::Added));
        // Three doses need 6 g of drug 11 (4 from row 1 at 0.10, 2 from row 2 at 0.20) and 3 g of
        // drug 12 at 0.40, so InPrice is that cost per dose, 2.0 / 3.
        QCOMPARE(num(QStringLiteral("select InPrice from SaleTemp where AutoIndex=%1").arg(first.lineIndex)), (4 * 0.1 + 2 * 0.2 + 3 * 0.4) / 3);
        const HerbalLineResult second = AddHerbalLineToTemp(db, herbalLine(1));
        QCOMPARE(int(second.status), int(AddLineResult::Added));
        // Row 1 is used up by the first line, so the second line's 2 g all come from row 2.
        QCOMPARE(num(QStringLiteral("select sum(Amount) from SaleTempHerbal where Line_Index=%1 and Storage_Index=2").arg(second.lineIndex)), 2.0);
        // One more dose finds 1 g free of drug 11.
        const HerbalLineResult third = AddHerbalLineToTemp(db, herbalLine(1, "002"));
        QCOMPARE(int(third.status), int(AddLineResult::NotEnoughStock));
        QCOMPARE(third.allocation.shortageText(), QStringLiteral("只有1数量可用"));
        // The ordinary stock test counts the allocations too.
        QCOMPARE(*FreeSaleStock(db, 2, 11), 1.0);
        QCOMPARE(int(AddHerbalLineToTemp(db, herbalLine(0)).status), int(AddLineResult::BadQuantity));
        NewHerbalLine freeOfCharge = herbalLine(1);
        freeOfCharge.outPrice = 0;
        QCOMPARE(int(AddHerbalLineToTemp(db, freeOfCharge).status), int(AddLineResult::BadPrice));

        // Settled on another connection (the lines outlived this one): each batch falls by
        // what the two lines took. A failed settlement first changes nothing.
        QVERIFY(exec(DM().dialect().isPostgres()
                         ? QStringLiteral("create function kt_fail() returns trigger as $$ begin raise exception 'injected'; end $$ language plpgsql")
                         : QStringLiteral("create trigger kt_fail before insert on SaleDetail begin select raise(abort,'injected'); end")));
        if (DM().dialect().isPostgres())
            QVERIFY(exec(QStringLiteral("create trigger kt_fail before insert on SaleDetail for each row execute function kt_fail()")));
        QCOMPARE(int(SettleSale(db, walkIn()).status), int(SettleStatus::Failed));
        QCOMPARE(stockOf(1), 4.0);
        // PostgreSQL's drop trigger needs the table name; SQLite's does not.
        QVERIFY(exec(QStringLiteral("drop trigger kt_fail") + (DM().dialect().isPostgres() ? QStringLiteral(" on SaleDetail") : QString())));
        const ConnectionParams params = DM().params();
        {
            QString err;
            // The block lets the handles from QSqlDatabase::database go out of scope before
            // removeDatabase drops the "till2" connection.
            QVERIFY2(OpenConnection(QStringLiteral("till2"), params, &err), qPrintable(err));
            const SettleResult r = SettleSale(QSqlDatabase::database(QStringLiteral("till2")), walkIn());
            QCOMPARE(int(r.status), int(SettleStatus::Settled));
            QSqlDatabase::database(QStringLiteral("till2")).close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("till2"));
        // Row 1 falls to 4 − 4 = 0, row 2 to 5 − (2 + 2) = 1 and row 3 to 10 − (3 + 1) = 6, and
        // the compound sells 3 + 1 = 4 doses.
        QCOMPARE(stockOf(1), 0.0);
        QCOMPARE(stockOf(2), 1.0);
        QCOMPARE(stockOf(3), 6.0);
        QCOMPARE(num(QStringLiteral("select count(*) from SaleTempHerbal")), 0.0);
        QCOMPARE(num(QStringLiteral("select sum(SaleAmount) from SaleDetail where Drug_ID=10")), 4.0);
    }

    void herbalAndOrdinaryNeverOversell_data() { addEngineRows(); }
    void herbalAndOrdinaryNeverOversell()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seedCompound());
        const QSqlDatabase db = DM().db();
        // Another till's ordinary line holds 4 g of row 2: 5 g of drug 11 are left for 6.
        QVERIFY(addOpenLine(QStringLiteral("002"), 2, 11, 4, 0.5));
        // Three doses need 6 g of drug 11, but only 4 in row 1 and 1 in row 2 are free, so no line
        // is written.
        const HerbalLineResult r = AddHerbalLineToTemp(db, herbalLine(3));
        QCOMPARE(int(r.status), int(AddLineResult::NotEnoughStock));
        QCOMPARE(r.allocation.shortageText(), QStringLiteral("只有5数量可用"));
        QCOMPARE(num(QStringLiteral("select count(*) from SaleTemp where Drug_ID=10")), 0.0);
        // A herbal line holding row 1 whole leaves nothing of it to an ordinary line.
        QCOMPARE(int(AddHerbalLineToTemp(db, herbalLine(2)).status), int(AddLineResult::Added));
        NewSaleLine ordinary;
        ordinary.row.AutoIndex = 1;
        ordinary.row.Drug_ID = 11;
        ordinary.amount = 1;
        ordinary.outPrice = 0.3;
        ordinary.operId = ordinary.salerId = QStringLiteral("002");
        QCOMPARE(int(AddSaleLineToTemp(db, ordinary)), int(AddLineResult::NotEnoughStock));

        // Removing the line frees its batches; a compound line without allocation is not sold.
        const int line = scalar(QStringLiteral("select AutoIndex from SaleTemp where Drug_ID=10")).toInt();
        // Deleting the herbal line frees row 1, so the same ordinary line is then added.
        QVERIFY(DeleteSaleLine(db, line, QStringLiteral("001")));
        QCOMPARE(num(QStringLiteral("select count(*) from SaleTempHerbal")), 0.0);
        QCOMPARE(int(AddSaleLineToTemp(db, ordinary)), int(AddLineResult::Added));
        // A compound line written directly with no SaleTempHerbal rows; the settlement must refuse
        // it and leave row 3 at 10.
        QVERIFY(addOpenLine(QStringLiteral("001"), 10, 10, 1, 3));
        QCOMPARE(int(SettleSale(db, walkIn()).status), int(SettleStatus::NotEnoughStock));
        QCOMPARE(stockOf(3), 10.0);
    }

    void pageFromKeyboard()
    {
        // Runs on SQLite only; the herbal page is installed as tab 1 of the sale form, and
        // Msg::Recorder collects the messages shown.
        QVERIFY(connectFresh(Engine::SQLite));
        QVERIFY(seedCompound());
        session = std::make_unique<SaleSession>();
        form = std::make_unique<TfrmSale>(session.get());
        auto* page = new TSaleHerbalPage(session.get());
        form->installPage(1, page);
        form->resize(1000, 700);
        form->show();
        QApplication::setActiveWindow(form.get());
        // Keyboard focus and the hasFocus checks below need the form to be the active window.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->PC1->setCurrentIndex(1);
        Msg::Recorder rec;

        page->edtPY1->setFocus();
        // Typing "yq" and Return searches by code; Return on the result grid picks the compound
        // and fills its name, unit, full code and per-dose price.
        QTest::keyClicks(page->edtPY1, QStringLiteral("yq"));
        QTest::keyClick(page->edtPY1, Qt::Key_Return);
        QTest::keyClick(page->wwDBGrid3, Qt::Key_Return);
        QCOMPARE(page->edtName1->text(), QStringLiteral("银翘散"));
        QCOMPARE(page->LblUnit1->text(), QStringLiteral("付"));
        QCOMPARE(page->edtPY1->text(), QStringLiteral("YQS"));
        QCOMPARE(page->edtPrice1->text(), QStringLiteral("1.6000")); // 2 g at 0.30, 1 g at 1.00
        QVERIFY(page->edtAmount1->hasFocus());
        page->edtAmount1->setText(QStringLiteral("5"));
        // Five doses need 10 g of drug 11 against the 9 in rows 1 and 2, so the entry is refused
        // and focus stays on the amount.
        QTest::keyClick(page->edtAmount1, Qt::Key_Return);
        QCOMPARE(rec.last(), QStringLiteral("只有9数量可用,库存不够"));
        QVERIFY(page->edtAmount1->hasFocus());
        page->edtAmount1->setText(QStringLiteral("3"));
        QTest::keyClick(page->edtAmount1, Qt::Key_Return);
        // 4 g at 0.30, 2 g at 0.50 and 3 g at 1.00, by the dose.
        QCOMPARE(page->edtPrice1->text(), QStringLiteral("1.7333"));
        // An accepted amount moves focus to the price.
        QVERIFY(page->edtPrice1->hasFocus());
        page->edtPrice1->setText(QStringLiteral("2"));
        // Clears the shortage message so any new message shows up as a failure.
        rec.clear();
        QTest::keyClick(page->edtPrice1, Qt::Key_Return);
        QVERIFY2(rec.records.empty(), qPrintable(rec.last()));
        // Three doses at 2 make the total 6.00; the allocation holds 6 g of drug 11 and 3 g of
        // drug 12, 9 in all.
        QCOMPARE(num(QStringLiteral("select SaleAmount from SaleTemp where Drug_ID=10 and OutPrice=2")), 3.0);
        QCOMPARE(num(QStringLiteral("select sum(Amount) from SaleTempHerbal")), 9.0);
        QCOMPARE(session->totalText(), QStringLiteral("6.00"));
        // The open line shows the compound's doses as its 付数.
        QCOMPARE(shownText(page->lines->grid->model(), 0, QStringLiteral("付数")), QStringLiteral("3"));
        // After the line is added, the page is back at code entry with its fields cleared and no
        // compound taken.
        QVERIFY(page->edtPY1->hasFocus());
        QVERIFY(page->edtName1->text().isEmpty());
        QCOMPARE(page->takenCompound(), 0);
    }
};

// QTEST_MAIN creates the QApplication that the widgets in pageFromKeyboard need.
QTEST_MAIN(TestHerbalSale)
#include "test_herbal_sale.moc"
