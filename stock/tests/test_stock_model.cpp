// The stock model and the receipt commit: keys, text dates, storage rows, the supplier's
// movement and balance, the clean-up of exhausted rows, and a commit that fails half-way.
#include "StockFixture.h"
#include "stock/StockInData.h"
#include "stock/StockModel.h"

#include "Money.h"
#include "Schema.h"
#include "TestSupport.h"

#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <optional>

using namespace TestSupport;

namespace {

// Builds one receipt line for drug drugId, fixed to a receipt date of 2008-03-01 and accepted on
// all three checks. Every sale price is derived from the purchase price, so a price of 2.5 gives
// OutPrice 3.75, OutPrice4 2.75 and PFPrice 2.625. The batch number comes from the production
// date.
TStockInInfo line(int drugId, double amount, double price, const QDate& produced, const QDate& expiry)
{
    TStockInInfo l;
    l.drugId = drugId;
    l.amount = amount;
    l.stockPrice = price;
    l.stockDate = QDate(2008, 3, 1);
    l.productDate = produced;
    l.validDate = expiry;
    l.productNo = DefaultProductNo(produced);
    l.ticketNo = QStringLiteral("FP1");
    l.stockNo = QStringLiteral("RK1");
    l.quality = QString::fromUtf8(StockAccepted);
    l.package = QString::fromUtf8(StockAccepted);
    l.conclusion = QString::fromUtf8(StockAccepted);
    l.outPrice = price * 1.5;
    l.outPrice1 = price * 1.4;
    l.outPrice2 = price * 1.3;
    l.outPrice3 = price * 1.2;
    l.outPrice4 = price * 1.1;
    l.pfPrice = price * 1.05;
    l.cabinet = QStringLiteral("药库");
    return l;
}

// The half second is there on purpose: the keys and StockDate checked below hold whole seconds
// only, so at(9, 5, 7) must come back as 09:05:07.
QDateTime at(int h, int m, int s)
{
    return QDateTime(QDate(2008, 3, 1), QTime(h, m, s, 500));
}

} // namespace

// Each test that has a _data slot runs once per row from addEngineRows and reads its engine
// through currentEngine(). Every database test starts from connectFresh plus StockFixture::seed,
// so no test depends on rows left by another.
class TestStockModel : public QObject {
    Q_OBJECT

private slots:
    void textDatesAndKeys();
    void balanceRule();

    void receiptWithSupplierAndDirectInspection_data() { addEngineRows(); }
    void receiptWithSupplierAndDirectInspection();
    void receiptWithoutSupplierAwaitsInspection_data() { addEngineRows(); }
    void receiptWithoutSupplierAwaitsInspection();
    void paymentWithoutLines_data() { addEngineRows(); }
    void paymentWithoutLines();
    void sameSecondTakesNextSecond_data() { addEngineRows(); }
    void sameSecondTakesNextSecond();
    void concurrentCommitWaitsAndTakesNextSecond_data() { addEngineRows(); }
    void concurrentCommitWaitsAndTakesNextSecond();
    void failureHalfWayWritesNothing_data() { addEngineRows(); }
    void failureHalfWayWritesNothing();
    void exhaustedRowCleanup_data() { addEngineRows(); }
    void exhaustedRowCleanup();
    void prefillsTakeNewestRow_data() { addEngineRows(); }
    void prefillsTakeNewestRow();
};

// ValidTimeText keeps only the year and month: 2008-12-05 gives "200812". DefaultProductNo is
// yymmdd, so 2008-01-09 gives "080109".
void TestStockModel::textDatesAndKeys()
{
    QCOMPARE(ValidTimeText(QDate(2008, 12, 5)), QStringLiteral("200812"));
    QCOMPARE(ValidTimeText(QDate(2008, 3, 31)), QStringLiteral("200803"));
    QCOMPARE(ValidTimeFromDateText(QStringLiteral("2009-07-01")), QStringLiteral("200907"));
    QCOMPARE(ProductDateText(QDate(2008, 1, 9)), QStringLiteral("2008-01-09"));
    QCOMPARE(DefaultProductNo(QDate(2008, 1, 9)), QStringLiteral("080109"));
    QCOMPARE(StockDateText(QDate(2008, 3, 1), QTime(9, 5, 7)), QStringLiteral("2008-03-01 09:05:07"));

    // Calendar months; a day past the target month's end becomes its last day.
    struct { QDate from; int months; QDate want; } cases[] = {
        {QDate(2008, 1, 31), 1, QDate(2008, 2, 29)},
        {QDate(2007, 1, 31), 1, QDate(2007, 2, 28)},
        {QDate(2008, 8, 31), 1, QDate(2008, 9, 30)},
        {QDate(2008, 5, 15), 24, QDate(2010, 5, 15)},
        {QDate(2008, 5, 15), 0, QDate(2008, 5, 15)},
    };
    // Worked cases: 2008-01-31 plus one month is 2008-02-29 in the leap year, but 2007-01-31
    // becomes 2007-02-28. Adding 0 months returns the same date.
    for (const auto& c : cases)
        QCOMPARE(DefaultExpiry(c.from, c.months), c.want);

    const QString prefix = ReceiptKeyPrefix(QDateTime(QDate(2008, 3, 1), QTime(9, 5, 7)));
    QCOMPARE(prefix, QStringLiteral("20080301090507"));
    QCOMPARE(ReceiptLineKey(prefix, 1), QStringLiteral("20080301090507001"));
    QCOMPARE(ReceiptLineKey(prefix, 999), QStringLiteral("20080301090507999"));
}

// BalanceOfNet splits a signed net into two non-negative sides. A positive net goes to receive, a
// negative net goes to pay as its magnitude (-42.5 gives pay 42.5), and zero leaves both at 0.
void TestStockModel::balanceRule()
{
    struct { double net; double receive; double pay; } cases[] = {
        {15, 15, 0}, {0, 0, 0}, {-42.5, 0, 42.5},
    };
    for (const auto& c : cases) {
        const SupplierBalance b = BalanceOfNet(c.net);
        QCOMPARE(b.receive, c.receive);
        QCOMPARE(b.pay, c.pay);
    }
}

// One commit with a supplier and direct inspection writes the receipt lines, their storage rows,
// one supplier movement and the new balance.
void TestStockModel::receiptWithSupplierAndDirectInspection()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(StockFixture::seed());
    // Supplier 1 is owed 100 by the store.
    ReceiptCommit c;
    c.directCheck = true;
    c.supplier = ReceiptSupplier{1, QStringLiteral("华东医药")};
    c.cash = 10;
    c.operId = QStringLiteral("01");
    c.now = at(9, 5, 7);
    // The first line's expiry is DefaultExpiry(2008-01-31, 1) = 2008-02-29, which is stored as
    // ValidTime "200802".
    c.lines << line(2, 10, 2.5, QDate(2008, 1, 31), DefaultExpiry(QDate(2008, 1, 31), 1))
            << line(1, 3, 1.2345, QDate(2007, 12, 1), QDate(2009, 12, 1))
            << line(3, 2, 7, QDate(2008, 2, 1), QDate(2010, 3, 31));
    // The third line is rejected, yet the storage count below still expects a row for it.
    c.lines[2].conclusion = QString::fromUtf8(StockRejected);
    // The screen showed Pay 100; another workstation paid 40 of it meanwhile.
    QVERIFY(exec(QStringLiteral("update SupplyerInfo set Pay=60 where Supplyer_ID=1")));

    const ReceiptResult r = CommitReceipt(DM().db(), c);
    QVERIFY2(r.ok, qPrintable(r.error));
    // The prefix is taken from c.now, and each line key below is this prefix plus the line's
    // position in c.lines.
    QCOMPARE(r.prefix, QStringLiteral("20080301090507"));

    QSqlQuery q(DM().db());
    QVERIFY(q.exec(QStringLiteral("select Stock_Index,Drug_ID,StockDate,ProductDate,ValidTime,ProductNo,Supplyer_ID,Oper_ID,Oper_ID2,"
                                  "Conclusion,StockAmount,Cabinet from StockInfo order by Stock_Index")));
    struct { const char* key; int drug; const char* validTime; const char* productDate; const char* productNo; double amount; } want[] = {
        {"20080301090507001", 2, "200802", "2008-01-31", "080131", 10},
        {"20080301090507002", 1, "200912", "2007-12-01", "071201", 3},
        {"20080301090507003", 3, "201003", "2008-02-01", "080201", 2},
    };
    // Under direct inspection both operator columns carry operId. StockDate is c.now without its
    // milliseconds.
    for (const auto& w : want) {
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString::fromLatin1(w.key));
        QCOMPARE(q.value(1).toInt(), w.drug);
        QCOMPARE(DbValue::toDateTime(q.value(2)), QDateTime(QDate(2008, 3, 1), QTime(9, 5, 7)));
        QCOMPARE(q.value(3).toString(), QString::fromLatin1(w.productDate));
        QCOMPARE(q.value(4).toString(), QString::fromLatin1(w.validTime));
        QCOMPARE(q.value(5).toString(), QString::fromLatin1(w.productNo));
        QCOMPARE(q.value(6).toInt(), 1);
        QCOMPARE(q.value(7).toString(), QStringLiteral("01"));
        QCOMPARE(q.value(8).toString(), QStringLiteral("01"));
        QCOMPARE(q.value(10).toDouble(), w.amount);
        QCOMPARE(q.value(11).toString(), QStringLiteral("药库"));
    }
    QVERIFY(!q.next());

    // Direct inspection: one active storage row per line, all six prices, rejected line too.
    QCOMPARE(count(QStringLiteral("select count(*) from StorageInfo where IsActive=1")), 3);
    // 2.5 × 1.1 = 2.75, which is the OutPrice4 that line() set for the first line.
    QCOMPARE(scalar(QStringLiteral("select OutPrice4 from StorageInfo where Stock_Index='20080301090507001'")).toDouble(), 2.75);
    // The expected value is the same product line() computes, so PFPrice reaches storage as the
    // value the line carried.
    QCOMPARE(scalar(QStringLiteral("select PFPrice from StorageInfo where Stock_Index='20080301090507002'")).toDouble(), 1.2345 * 1.05);
    QCOMPARE(scalar(QStringLiteral("select Conclusion from StockInfo where Stock_Index='20080301090507003'")).toString(),
             QString::fromUtf8(StockRejected));

    // Movement: total 25 + 3.7035 + 14 = 42.7035 -> 42.70 as shown, discount 100, cash 10.
    QVERIFY(q.exec(QStringLiteral("select AmountTotal,Discount,Cash,ActionMemo,Oper_ID,Supplyer_ID from SupplyerDetail")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 42.70);
    QCOMPARE(q.value(1).toDouble(), 100.0);
    QCOMPARE(q.value(2).toDouble(), 10.0);
    QCOMPARE(q.value(3).toString(), QStringLiteral("华东医药"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("01"));
    QVERIFY(!q.next());
    // Balance from what the database held (Pay 60): net = -60 + 10 - 42.70 = -92.70.
    const auto b = ReadSupplierBalance(DM().db(), 1);
    QVERIFY(b);
    QCOMPARE(b->receive, 0.0);
    // A tolerance is used because 92.70 has no exact binary form and comes out of a subtraction.
    QVERIFY(qAbs(b->pay - 92.70) < 1e-9);
}

// Without a supplier and without direct inspection, only the receipt lines are written. Supplier
// and the three check fields stay null, there are no storage rows, and no movement is recorded.
void TestStockModel::receiptWithoutSupplierAwaitsInspection()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(StockFixture::seed());
    ReceiptCommit c;
    c.directCheck = false;
    c.operId = QStringLiteral("01");
    c.now = at(10, 0, 0);
    c.lines << line(1, 5, 3, QDate(2008, 1, 1), QDate(2010, 1, 1)) << line(2, 6, 4, QDate(2008, 1, 1), QDate(2010, 1, 1));
    const ReceiptResult r = CommitReceipt(DM().db(), c);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(count(QStringLiteral("select count(*) from StockInfo where Supplyer_ID is null and Conclusion is null"
                                  " and Quality is null and Package is null")), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from StorageInfo")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from SupplyerDetail")), 0);
}

// A commit with no lines still records a movement with AmountTotal 0 and an empty prefix.
void TestStockModel::paymentWithoutLines()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(StockFixture::seed());
    // Supplier 2 owes the store 30; paying it 50 more makes it owe 80.
    ReceiptCommit c;
    c.supplier = ReceiptSupplier{2, QStringLiteral("康达商贸")};
    c.cash = 50;
    c.operId = QStringLiteral("01");
    c.now = at(11, 0, 0);
    const ReceiptResult r = CommitReceipt(DM().db(), c);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.prefix.isEmpty());
    QCOMPARE(scalar(QStringLiteral("select AmountTotal from SupplyerDetail")).toDouble(), 0.0);
    QCOMPARE(scalar(QStringLiteral("select Cash from SupplyerDetail")).toDouble(), 50.0);
    // Net for supplier 2: Receive 30 plus cash 50 gives 80, so the store is now owed 80 and Pay
    // stays 0.
    QCOMPARE(scalar(QStringLiteral("select Receive from SupplyerInfo where Supplyer_ID=2")).toDouble(), 80.0);
    QCOMPARE(scalar(QStringLiteral("select Pay from SupplyerInfo where Supplyer_ID=2")).toDouble(), 0.0);

    // A receipt of exactly what is owed leaves both sides at 0.
    ReceiptCommit d;
    d.supplier = ReceiptSupplier{2, QStringLiteral("康达商贸")};
    d.operId = QStringLiteral("01");
    d.now = at(11, 0, 1);
    // 40 × 2 = 80 cancels the 80 owed, so both sides end at 0.
    d.lines << line(1, 40, 2, QDate(2008, 1, 1), QDate(2010, 1, 1));
    QVERIFY(CommitReceipt(DM().db(), d).ok);
    QCOMPARE(scalar(QStringLiteral("select Receive from SupplyerInfo where Supplyer_ID=2")).toDouble(), 0.0);
    QCOMPARE(scalar(QStringLiteral("select Pay from SupplyerInfo where Supplyer_ID=2")).toDouble(), 0.0);
}

// The same commit runs three times at one moment. Each run takes the next free second, and it
// moves StockDate along with the key.
void TestStockModel::sameSecondTakesNextSecond()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(StockFixture::seed());
    ReceiptCommit c;
    c.operId = QStringLiteral("01");
    c.now = at(9, 5, 7);
    c.lines << line(1, 1, 1, QDate(2008, 1, 1), QDate(2010, 1, 1)) << line(2, 1, 1, QDate(2008, 1, 1), QDate(2010, 1, 1));
    QCOMPARE(CommitReceipt(DM().db(), c).prefix, QStringLiteral("20080301090507"));
    QCOMPARE(CommitReceipt(DM().db(), c).prefix, QStringLiteral("20080301090508"));
    QCOMPARE(CommitReceipt(DM().db(), c).prefix, QStringLiteral("20080301090509"));
    // Three commits of two lines each give 6 rows. The last commit's second line is stored at
    // 09:05:09.
    QCOMPARE(count(QStringLiteral("select count(*) from StockInfo")), 6);
    QCOMPARE(DbValue::toDateTime(scalar(QStringLiteral("select StockDate from StockInfo where Stock_Index='20080301090509002'"))),
             QDateTime(QDate(2008, 3, 1), QTime(9, 5, 9)));
}

// A second connection claims 09:05:07 inside an open transaction. The main commit, started while
// that claim is held, must end up on 09:05:08. The final count of 2 is the other thread's line
// plus ours.
void TestStockModel::concurrentCommitWaitsAndTakesNextSecond()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(StockFixture::seed());
    const ConnectionParams params = DM().params();
    QSemaphore claimed;
    QString threadError;
    // Another workstation claims 09:05:07 and holds its transaction open for a moment.
    QThread* other = QThread::create([&] {
        const QString name = QStringLiteral("other_workstation");
        {
            QString err;
            if (!OpenConnection(name, params, &err)) {
                threadError = err;
                // Release on failure too, so the main thread's acquire() does not block forever.
                claimed.release();
                return;
            }
            // Passing false fetches the handle that OpenConnection registered without trying to
            // open it a second time.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            Transaction tx(db);
            tx.begin();
            const auto m = ClaimReceiptMoment(db, at(9, 5, 7), &threadError);
            QSqlQuery q(db);
            q.exec(QStringLiteral("insert into StockInfo (Stock_Index,Drug_ID) values ('%1',1)").arg(ReceiptLineKey(ReceiptKeyPrefix(*m), 1)));
            claimed.release();
            // Keeps the claim uncommitted while the main thread commits at the same moment.
            QThread::msleep(400);
            tx.commit();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    other->start();
    claimed.acquire();
    QVERIFY2(threadError.isEmpty(), qPrintable(threadError));

    ReceiptCommit c;
    c.operId = QStringLiteral("01");
    c.now = at(9, 5, 7);
    c.lines << line(1, 1, 1, QDate(2008, 1, 1), QDate(2010, 1, 1));
    const ReceiptResult r = CommitReceipt(DM().db(), c);
    // Wait for the thread before deleting it, and before the count, so that its own line is
    // committed by then.
    other->wait();
    delete other;
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.prefix, QStringLiteral("20080301090508"));
    QCOMPARE(count(QStringLiteral("select count(*) from StockInfo")), 2);
}

// Dropping SupplyerDetail makes the movement insert fail after the lines and storage rows were
// written. Everything must then roll back, including the supplier's Pay.
void TestStockModel::failureHalfWayWritesNothing()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(StockFixture::seed());
    ReceiptCommit c;
    c.directCheck = true;
    c.supplier = ReceiptSupplier{1, QStringLiteral("华东医药")};
    c.cash = 5;
    c.operId = QStringLiteral("01");
    c.now = at(9, 0, 0);
    c.lines << line(1, 5, 3, QDate(2008, 1, 1), QDate(2010, 1, 1)) << line(2, 6, 4, QDate(2008, 1, 1), QDate(2010, 1, 1));
    // The account movement fails after the lines and storage rows were written.
    QVERIFY(exec(QStringLiteral("drop table SupplyerDetail")));
    const ReceiptResult bad = CommitReceipt(DM().db(), c);
    QVERIFY(!bad.ok);
    QCOMPARE(count(QStringLiteral("select count(*) from StockInfo")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from StorageInfo")), 0);
    QCOMPARE(scalar(QStringLiteral("select Pay from SupplyerInfo where Supplyer_ID=1")).toDouble(), 100.0);

    // The retry of the same pending list writes each line once.
    QVERIFY(exec(Schema::tableStatement(QStringLiteral("SupplyerDetail"), currentEngine())));
    const ReceiptResult good = CommitReceipt(DM().db(), c);
    QVERIFY2(good.ok, qPrintable(good.error));
    QCOMPARE(count(QStringLiteral("select count(*) from StockInfo")), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from StorageInfo")), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from SupplyerDetail")), 1);
    QCOMPARE(scalar(QStringLiteral("select Pay from SupplyerInfo where Supplyer_ID=1")).toDouble(), 134.0);
}

// The full pass and the pass over a sale's or receipt's drugs on one fixture: over every drug
// the two leave the same rows, and over some drugs only those drugs' rows go.
void TestStockModel::exhaustedRowCleanup()
{
    // Receipt lines: drug 1 has K1 (0) and K2 (5); drug 2 only K3 (0); drug 3 K4 (-1) and K5 (5);
    // drug 4 K6 (0) and a frozen K7 (4); drug 5 only K8, moved in part: one row at 0, one at 3.
    // A storage row K9 has no receipt line.
    const auto seedRows = [] {
        // The database is rebuilt for every case because each cleanup deletes rows the next case
        // relies on.
        if (!connectFresh(currentEngine()) || !StockFixture::seed())
            return false;
        const char* lines[][2] = {{"K1", "1"}, {"K2", "1"}, {"K3", "2"}, {"K4", "3"}, {"K5", "3"}, {"K6", "4"}, {"K7", "4"}, {"K8", "5"}};
        for (const auto& l : lines)
            if (!addBatch(BatchSeed::keyOnly(QLatin1String(l[0]), QByteArray(l[1]).toInt())))
                return false;
        const struct { const char* key; double amount; int active; } rows[] = {
            {"K1", 0, 1}, {"K2", 5, 1}, {"K3", 0, 1}, {"K4", -1, 1}, {"K5", 5, 1},
            {"K6", 0, 1}, {"K7", 4, 0}, {"K8", 0, 1}, {"K8", 3, 1}, {"K9", 0, 1}};
        for (const auto& r : rows)
            if (addStorage(QLatin1String(r.key), QStringLiteral("药库"), r.amount, {}, r.active) <= 0)
                return false;
        return true;
    };
    // Ordering by key and then amount makes the result deterministic and lists K8 twice when both
    // of its rows remain.
    const auto keys = [] {
        QStringList out;
        QSqlQuery q(DM().db());
        q.exec(QStringLiteral("select Stock_Index from StorageInfo order by Stock_Index, StockAmount"));
        while (q.next())
            out << q.value(0).toString();
        return out.join(QLatin1Char(','));
    };
    const QList<int> all{1, 2, 3, 4, 5};
    const struct {
        const char* name;
        ExhaustedRows mode;
        // The expected lists follow one rule. A row is removed when its amount is exhausted under
        // the mode and its drug has stock in another row, where a frozen row's stock also counts.
        // Zero removes only exactly 0, while NotPositive also removes K4 at -1. K9 is never
        // removed because it has no receipt line.
        std::optional<QList<int>> drugs; // none: the full pass
        const char* left;
    } cases[] = {
        {"receipt, full pass", ExhaustedRows::Zero, std::nullopt, "K2,K3,K4,K5,K7,K8,K9"},
        {"receipt, every drug", ExhaustedRows::Zero, all, "K2,K3,K4,K5,K7,K8,K9"},
        {"sale, full pass", ExhaustedRows::NotPositive, std::nullopt, "K2,K3,K5,K7,K8,K9"},
        {"sale, every drug", ExhaustedRows::NotPositive, all, "K2,K3,K5,K7,K8,K9"},
        {"receipt of drug 1", ExhaustedRows::Zero, QList<int>{1}, "K2,K3,K4,K5,K6,K7,K8,K8,K9"},
        {"receipt of drug 3: below zero is not zero", ExhaustedRows::Zero, QList<int>{3}, "K1,K2,K3,K4,K5,K6,K7,K8,K8,K9"},
        {"sale of drugs 3 and 5, twice named", ExhaustedRows::NotPositive, QList<int>{5, 3, 5}, "K1,K2,K3,K5,K6,K7,K8,K9"},
        {"sale of drug 4: a frozen row's stock counts", ExhaustedRows::NotPositive, QList<int>{4}, "K1,K2,K3,K4,K5,K7,K8,K8,K9"},
        {"sale of drug 2: its last rows stay", ExhaustedRows::NotPositive, QList<int>{2}, "K1,K2,K3,K4,K5,K6,K7,K8,K8,K9"},
        {"no drugs", ExhaustedRows::NotPositive, QList<int>{}, "K1,K2,K3,K4,K5,K6,K7,K8,K8,K9"},
    };
    // With drugs present, the pass is limited to those drugs. A repeated drug changes nothing, and
    // an empty list removes nothing.
    for (const auto& c : cases) {
        QVERIFY2(seedRows(), c.name);
        QString error;
        Sql::Error err;
        // The two entry points report errors differently: the limited pass fills a QString and the
        // full pass fills an Sql::Error. Both are joined into the failure message.
        const bool ok = c.drugs ? RemoveExhaustedStorageOf(DM().db(), c.mode, *c.drugs, &error)
                                : RemoveExhaustedStorage(DM().db(), c.mode, &err);
        QVERIFY2(ok, qPrintable(QLatin1String(c.name) + QLatin1String(": ") + error + err.text));
        QVERIFY2(keys() == QLatin1String(c.left), qPrintable(QLatin1String(c.name) + QLatin1String(": ") + keys()));
    }
    // A receipt line corrected to another drug takes its storage rows along: K3, drug 2's only
    // row (at 0), now belongs to drug 1, which has stock, so both passes remove it.
    for (const bool full : {true, false}) {
        QVERIFY(seedRows());
        QVERIFY(exec(QStringLiteral("update StockInfo set Drug_ID=1 where Stock_Index='K3'")));
        // These calls leave out the error argument, so both passes accept being called without
        // one.
        QVERIFY(full ? RemoveExhaustedStorage(DM().db(), ExhaustedRows::NotPositive)
                     : RemoveExhaustedStorageOf(DM().db(), ExhaustedRows::NotPositive, {1}));
        QCOMPARE(keys(), full ? QStringLiteral("K2,K5,K7,K8,K9") : QStringLiteral("K2,K4,K5,K6,K7,K8,K8,K9"));
    }
    // The index of exhausted rows serves only a condition spelled as its own: SQLite would
    // otherwise read every storage row on each full pass.
    if (currentEngine() == Engine::SQLite) {
        QSqlQuery plan(DM().db());
        // Money::sqlExhausted supplies the same condition text the cleanup uses. In SQLite's
        // "explain query plan" output, column 3 is the step's detail text.
        QVERIFY(plan.exec(QStringLiteral("explain query plan select AutoIndex from StorageInfo where ") + Money::sqlExhausted(QStringLiteral("StockAmount"))));
        QString steps;
        while (plan.next())
            steps += plan.value(3).toString();
        QVERIFY2(steps.contains(QLatin1String("ix_StorageInfo_Exhausted")), qPrintable(steps));
    }
}

// With no batches yet, both lookups return true and leave the optional empty, so "nothing to
// prefill" is not an error.
void TestStockModel::prefillsTakeNewestRow()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(StockFixture::seed());
    std::optional<double> price;
    std::optional<StoragePrices> prices;
    QVERIFY(LastPurchasePrice(DM().db(), 1, &price));
    QVERIFY(!price);
    QVERIFY(LastStoragePrices(DM().db(), 1, &prices));
    QVERIFY(!prices);
    // Inserted newest first, so table order differs from key order.
    for (const auto& [key, price] : {std::pair{"20080302000000001", 4.5}, std::pair{"20080301000000001", 3.5}}) {
        BatchSeed b = BatchSeed::keyOnly(QLatin1String(key), 1);
        b.inPrice = price;
        QVERIFY(addBatch(b));
    }
    Prices newer = retail(9), older = retail(7);
    newer.p1 = 8;
    older.p1 = 6;
    QVERIFY(addStorage(QStringLiteral("20080302000000001"), QStringLiteral("柜台"), 1, newer) > 0);
    QVERIFY(addStorage(QStringLiteral("20080301000000001"), QStringLiteral("药库"), 1, older) > 0);
    QVERIFY(LastPurchasePrice(DM().db(), 1, &price));
    QCOMPARE(*price, 4.5);
    QVERIFY(LastStoragePrices(DM().db(), 1, &prices));
    // All three values come from the newer key's storage row: its OutPrice, its p1 and its
    // cabinet.
    QCOMPARE(prices->outPrice, 9.0);
    QCOMPARE(prices->outPrice1, 8.0);
    QCOMPARE(prices->cabinet, QStringLiteral("柜台"));
}

// Runs the tests without a GUI application. The .moc include is needed because Q_OBJECT is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestStockModel)
#include "test_stock_model.moc"
