// The one rule for a typed price (0 or above, below the money bound), held by every data
// function that stores one, on both engines: a price below 0 or beyond the bound writes
// nothing, a price of 0 goes through.
#include "Common.h"
#include "DataModule.h"
#include "Money.h"
#include "TestSupport.h"

#include "masterdata/BaseInfoData.h"
#include "quality/MedicalHickeyData.h"
#include "sales/SettleData.h"
#include "stock/ChangePriceData.h"
#include "stock/StockChangeData.h"
#include "stock/StockCheckData.h"
#include "stock/StockInData.h"
#include "stock/StockOutData.h"

#include <QTest>

#include <functional>

using namespace TestSupport;

namespace {

// One batch number shared by the seeded batch, its storage row, the price change and the receipt
// correction, so that each writer finds the stock it acts on.
const QString Batch = QStringLiteral("20240101080000001");
const QString Place = QStringLiteral("柜台");

// Seeds everything the writers need: operator 01, the counter place, drug 1, supplier 1, one
// customer, and batch Batch with 10 in storage at a retail price of 10. The chain stops at the
// first step that fails, and addStorage counts as done only when it gives back an id above 0.
bool seed()
{
    SupplierSeed s;
    s.id = 1;
    s.name = QStringLiteral("华康医药");
    CustomerSeed c; // numbered by the database: the customer card adds more
    c.name = QStringLiteral("王大妈");
    return addOperator(QStringLiteral("01"), QStringLiteral("张三")) && addPlace(Place, true)
           && addDrug(1, QStringLiteral("阿莫西林胶囊"), QStringLiteral("AMXL")) && addSupplier(s) && addCustomer(c)
           && addBatch(Batch, 1, QStringLiteral("合格"), 8)
           && addStorage(Batch, Place, 10, retail(10)) > 0;
}

// The operator handed to the receipt correction, with OperLevel set.
TUserInfo owner()
{
    TUserInfo u;
    u.Oper_ID = QStringLiteral("01");
    u.OperLevel = true;
    return u;
}

// Every field except the two prices holds a value that passes, so a refusal can come only from the
// price under test.
TStockInInfo receiptLine(double purchase, double member)
{
    TStockInInfo l;
    l.drugId = 1;
    l.amount = 1;
    l.stockPrice = purchase;
    l.stockDate = l.productDate = QDate(2024, 3, 1);
    l.validDate = QDate(2026, 3, 1);
    l.quality = l.package = l.conclusion = QStringLiteral("合格");
    l.outPrice = 10;
    l.outPrice1 = member;
    l.cabinet = Place;
    return l;
}

bool receive(double purchase, double member)
{
    ReceiptCommit c;
    c.lines = {receiptLine(purchase, member)};
    c.directCheck = true;
    c.operId = QStringLiteral("01");
    c.now = QDateTime::currentDateTime();
    return CommitReceipt(DM().db(), c).ok;
}

// The six prices are the ones ChangeBatchPrices stores. The first stays at priceBefore (10), the
// member price is in the second place and the wholesale price in the sixth, and the three others
// are held at 5.
bool changePrices(double member, double wholesale)
{
    PriceChangeInput in;
    in.stockIndex = Batch;
    in.drugId = 1;
    in.priceBefore = 10;
    in.prices = {10, member, 5, 5, 5, wholesale};
    in.operId = QStringLiteral("01");
    return ChangeBatchPrices(DM().db(), in) == PriceChangeOutcome::Changed;
}

// The same discount also feeds ReturnAmount, so a bad discount reaches both fields that are
// stored.
bool returnToSupplier(double discount, double cash)
{
    ReturnInput in;
    in.supplierId = 1;
    in.supplierName = QStringLiteral("华康医药");
    in.returnAmount = ReturnAmount(2, 5, discount);
    in.discount = discount;
    in.cash = cash;
    in.operId = QStringLiteral("01");
    return ReturnToSupplier(DM().db(), in);
}

// One writer of a typed price: what it stores when given that price, and a count that grows
// by one when it stored.
struct PriceWriter {
    // Names the writer in failure messages.
    const char* name;
    std::function<bool(double)> write;
    // A count query on the table this writer adds a row to when it stores.
    const char* written;
};

// Walked in order against one database for each engine. Each entry's successful write of 0 stays
// in place, so a later entry sees the rows added by earlier ones.
const PriceWriter Writers[] = {
    {"receipt correction, purchase price",
     [](double p) {
         // The price reaches the correction as text with four decimals, so -0.01 arrives as
         // "-0.0100".
         ReceiptCorrection c{Batch, QStringLiteral("N1"), QStringLiteral("T1"), QString::number(p, 'f', 4), QDate(2026, 3, 1), QStringLiteral("B1")};
         return CorrectReceiptLine(DM().db(), c, owner()) == CorrectionResult::Done;
     },
     "select count(*) from StockInfoChangeLog"},
    {"price change, member price", [](double p) { return changePrices(p, 5); }, "select count(*) from ChangePriceLog"},
    {"price change, wholesale price", [](double p) { return changePrices(5, p); }, "select count(*) from ChangePriceLog"},
    {"receiving, purchase price", [](double p) { return receive(p, 9); }, "select count(*) from StockInfo"},
    {"receiving, member price", [](double p) { return receive(8, p); }, "select count(*) from StockInfo"},
    {"return to supplier, discount", [](double p) { return returnToSupplier(p, 0); }, "select count(*) from SupplyerDetail"},
    {"return to supplier, cash", [](double p) { return returnToSupplier(100, p); }, "select count(*) from SupplyerDetail"},
    {"stock out, price",
     [](double p) {
         StockOutInput in;
         // The lowest AutoIndex picks a storage row no matter how many rows the earlier entries
         // have added.
         in.storageIndex = scalar(QStringLiteral("select min(AutoIndex) from StorageInfo")).toInt();
         in.stockIndex = Batch;
         in.amount = 1;
         in.price = p;
         in.kindId = 1;
         in.operId = QStringLiteral("01");
         in.outPrice = 10;
         return TakeStockOut(DM().db(), in) == StockOutOutcome::Done;
     },
     "select count(*) from StockOutInfo"},
    {"device acceptance, price",
     [](double p) {
         AcceptanceInput in;
         in.name = QStringLiteral("体温计");
         in.num = 1;
         in.price = p;
         in.concluson = QStringLiteral("合格");
         in.checkId = QStringLiteral("01");
         in.checkDate = QDateTime::currentDateTime();
         return AddAcceptance(DM().db(), in);
     },
     "select count(*) from MedicalHickeyInfo"},
    {"named settlement, discount",
     [](double p) {
         SettleRequest r;
         r.kind = SettleKind::NamedCustomer;
         r.operId = QStringLiteral("01");
         r.customerId = scalar(QStringLiteral("select min(Customer_ID) from Customer")).toInt();
         r.discount = p;
         return SettleSale(DM().db(), r).status == SettleStatus::Settled;
     },
     "select count(*) from CustomerDetail"},
    {"customer card, discount",
     [](double p) {
         // The static counter gives every call its own name (客户1, 客户2, …), including across the
         // two engine rows.
         static int n = 0;
         CustomerFields f;
         f.Name = QStringLiteral("客户%1").arg(++n);
         // Sent as text with two decimals, so -0.01 arrives as "-0.01".
         f.Discount = QString::number(p, 'f', 2);
         return CustomerAdd(DM().db(), f) == DataResult::Ok;
     },
     "select count(*) from Customer"},
};

} // namespace

class TestPriceRule : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tempDir(); }
    void everyTypedPrice_data() { addEngineRows(); }
    void everyTypedPrice()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seed());
        for (const PriceWriter& w : Writers) {
            const QString sql = QString::fromLatin1(w.written);
            // Taken before the refused prices, so each refusal must leave the count exactly here.
            const int before = count(sql);
            // Just below zero, a plain negative, and the bound itself. Including Money::MaxAmount
            // checks that the bound is excluded.
            for (double bad : {-0.01, -5.0, Money::MaxAmount}) {
                QVERIFY2(!w.write(bad), qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(w.name)).arg(bad)));
                QVERIFY2(count(sql) == before, w.name);
            }
            // 0 is the lowest accepted price, and it must add exactly one row.
            QVERIFY2(w.write(0), w.name);
            QVERIFY2(count(sql) == before + 1, w.name);
        }
    }
};

QTEST_MAIN(TestPriceRule)
#include "test_price_rule.moc"
