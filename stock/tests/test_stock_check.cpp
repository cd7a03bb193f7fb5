// Receiving inspection data: the list of lines awaiting inspection, acceptance and the
// return of goods to the supplier.
#include "StockFixture.h"
#include "stock/StockCheckData.h"
#include "stock/StockModel.h"

#include "TestSupport.h"

#include <QSqlQuery>
#include <QTest>

using namespace TestSupport;

namespace {

// A receipt line awaiting inspection.
bool addLine(const QString& key, int drugId, const QVariant& supplier, const QString& oper, const QString& stockDate, double amount,
             double price)
{
    // Seeds one receipt line with no verdict. Only key and drug go into keyOnly; both operator
    // fields get the same id, and product number and expiry month are the same for every line, so
    // lines differ only in the passed values.
    BatchSeed b = BatchSeed::keyOnly(key, drugId);
    b.supplierId = supplier;
    b.operId = b.operId2 = oper;
    b.stockDate = stockDate;
    b.amount = amount;
    b.inPrice = price;
    b.productNo = QStringLiteral("080101");
    b.validTime = QStringLiteral("201001");
    return addBatch(b);
}

// Lists the Stock_Index keys of lines awaiting inspection in the query's own order. When names is
// given, each row also adds "supplier/operator", with "<null>" where the joined name is missing.
QStringList listKeys(const QDate& from, const QDate& to, std::optional<int> supplier, QStringList* names = nullptr)
{
    QSqlQuery q(DM().db());
    // The supplier flag adds the condition to the SQL, and the same flag decides below whether
    // :Supplyer_ID is bound. The two must agree, or the prepared query is left with an unbound
    // placeholder.
    q.prepare(AwaitingLinesSql(supplier.has_value()) + QStringLiteral(" order by ") + AwaitingLinesOrder());
    Sql::Period::days(from, to).bind(q, QStringLiteral(":stime"), QStringLiteral(":etime"));
    if (supplier)
        q.bindValue(QStringLiteral(":Supplyer_ID"), *supplier);
    QStringList keys;
    // A failed exec returns the single key "failed", so the QCOMPARE in the caller shows the error
    // rather than an empty list.
    if (!q.exec())
        return {QStringLiteral("failed")};
    while (q.next()) {
        keys << q.value(QStringLiteral("Stock_Index")).toString();
        if (names)
            *names << (q.value(QStringLiteral("Name")).isNull() ? QStringLiteral("<null>") : q.value(QStringLiteral("Name")).toString())
                          + QLatin1Char('/')
                          + (q.value(QStringLiteral("OperName")).isNull() ? QStringLiteral("<null>") : q.value(QStringLiteral("OperName")).toString());
    }
    return keys;
}

} // namespace

class TestStockCheck : public QObject {
    Q_OBJECT

private slots:
    void awaitingList_data() { addEngineRows(); }
    void awaitingList();
    void acceptance_data() { addEngineRows(); }
    void acceptance();
    void returnToSupplier_data() { addEngineRows(); }
    void returnToSupplier();
};

void TestStockCheck::awaitingList()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(StockFixture::seed());
    // Only 01 gets an operator row. The built-in account yjj has none, so its line's OperName
    // comes back null.
    QVERIFY(addOperator(QStringLiteral("01"), QStringLiteral("张三")));
    // K1 by the built-in account with supplier 1, K2 without a supplier, K3 accepted,
    // K4 before the range, K5 from supplier 2.
    QVERIFY(addLine(QStringLiteral("K1"), 1, 1, QStringLiteral("yjj"), QStringLiteral("2008-03-02 10:00:00"), 1, 1));
    // K2 passes a null QVariant as supplier, so its supplier name is null in the listing.
    QVERIFY(addLine(QStringLiteral("K2"), 2, QVariant(), QStringLiteral("01"), QStringLiteral("2008-03-01 09:00:00"), 1, 1));
    QVERIFY(addLine(QStringLiteral("K3"), 1, 1, QStringLiteral("01"), QStringLiteral("2008-03-02 11:00:00"), 1, 1));
    QVERIFY(exec(QStringLiteral("update StockInfo set Conclusion='合格' where Stock_Index='K3'")));
    QVERIFY(addLine(QStringLiteral("K4"), 1, 1, QStringLiteral("01"), QStringLiteral("2008-01-31 23:59:59"), 1, 1));
    QVERIFY(addLine(QStringLiteral("K5"), 3, 2, QStringLiteral("01"), QStringLiteral("2008-03-31 23:59:59"), 1, 1));

    QStringList names;
    // K3 drops out because it already has a Conclusion, and K4 because it lies before February.
    // The names show K2 without a supplier and K1 without a known operator.
    QCOMPARE(listKeys(QDate(2008, 2, 1), QDate(2008, 3, 31), std::nullopt, &names), (QStringList{"K2", "K1", "K5"}));
    QCOMPARE(names, (QStringList{"<null>/张三", "华东医药/<null>", "康达商贸/张三"}));
    // With supplier 1 only K1 remains: K3 is accepted and K4 is out of range.
    QCOMPARE(listKeys(QDate(2008, 2, 1), QDate(2008, 3, 31), 1), (QStringList{"K1"}));
    // K4 at 2008-01-31 23:59:59 and K2 at 2008-03-01 09:00 are both listed, so the first and last
    // days of the period count as whole days.
    QCOMPARE(listKeys(QDate(2008, 1, 31), QDate(2008, 3, 1), std::nullopt), (QStringList{"K4", "K2"}));
}

void TestStockCheck::acceptance()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(StockFixture::seed());
    // An amount of 3.333 checks later that stock keeps the received amount unrounded.
    QVERIFY(addLine(QStringLiteral("K1"), 3, 1, QStringLiteral("01"), QStringLiteral("2008-03-02 10:00:00"), 3.333, 2));

    AcceptInput in;
    in.stockIndex = QStringLiteral("K1");
    in.quality = QStringLiteral("合格");
    in.package = QStringLiteral("不合格");
    in.conclusion = QStringLiteral("合格");
    in.secondInspector = QStringLiteral("02");
    in.outPrice = 5;
    in.outPrice1 = 4.5;
    in.cabinet = QStringLiteral("药库");

    // A failing storage insert leaves the verdict unwritten.
    QVERIFY(exec(QStringLiteral("alter table StorageInfo rename to StorageInfoAway")));
    QCOMPARE(AcceptLine(DM().db(), in), AcceptOutcome::Failed);
    QVERIFY(exec(QStringLiteral("alter table StorageInfoAway rename to StorageInfo")));
    // A null Conclusion after the failure shows the verdict and the storage row are written
    // together or not at all.
    QVERIFY(scalar(QStringLiteral("select Conclusion from StockInfo where Stock_Index='K1'")).isNull());

    QCOMPARE(AcceptLine(DM().db(), in), AcceptOutcome::Accepted);
    QSqlQuery q(DM().db());
    QVERIFY(q.exec(QStringLiteral("select Quality,Package,Conclusion,Oper_ID2 from StockInfo where Stock_Index='K1'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), QStringLiteral("不合格"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("合格"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("02"));
    // The stock is the received amount itself, with retail and member price, active.
    QVERIFY(q.exec(QStringLiteral("select StockAmount,OutPrice,OutPrice1,OutPrice2,Cabinet,IsActive from StorageInfo where Stock_Index='K1'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 3.333);
    QCOMPARE(q.value(1).toDouble(), 5.0);
    QCOMPARE(q.value(2).toDouble(), 4.5);
    // OutPrice2 stays null because AcceptInput sets only the retail and member prices.
    QVERIFY(q.value(3).isNull());
    QCOMPARE(q.value(4).toString(), QStringLiteral("药库"));
    QCOMPARE(q.value(5).toInt(), 1);

    // A second acceptance of the same line (another inspector's stale list) writes nothing.
    QCOMPARE(AcceptLine(DM().db(), in), AcceptOutcome::NotAwaiting);
    // Still one storage row: the refused second call added none.
    QCOMPARE(scalar(QStringLiteral("select count(*) from StorageInfo")).toInt(), 1);

    // The retail price proposal comes from the newest storage row of the drug.
    std::optional<double> price;
    // The call reports query success separately from the price. For drug 2, which has no storage
    // row, it succeeds and leaves the optional empty.
    QVERIFY(LastRetailPrice(DM().db(), 3, &price));
    QCOMPARE(*price, 5.0);
    QVERIFY(LastRetailPrice(DM().db(), 2, &price));
    QVERIFY(!price);
}

void TestStockCheck::returnToSupplier()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(StockFixture::seed());
    QVERIFY(addLine(QStringLiteral("K1"), 1, 2, QStringLiteral("01"), QStringLiteral("2008-03-02 10:00:00"), 10, 2.5));
    // 10 units at 2.50 with discount 80: 20.00; cash 5 -> the supplier owes 15 more.
    QCOMPARE(ReturnAmount(10, 2.5, 80), 20.0);
    // Worked case: 3 × 1.25 = 3.75, and 90 percent of that is 3.375, which is stored rounded to
    // 3.38.
    QCOMPARE(ReturnAmount(3, 1.25, 90), 3.38);
    ReturnInput in{2, QStringLiteral("康达商贸"), ReturnAmount(10, 2.5, 80), 80, 5, QStringLiteral("01")};
    QVERIFY(ReturnToSupplier(DM().db(), in));
    QSqlQuery q(DM().db());
    QVERIFY(q.exec(QStringLiteral("select AmountTotal,Discount,Cash,ActionMemo,Oper_ID,Supplyer_ID,StockDate from SupplyerDetail")));
    QVERIFY(q.next());
    // A return is written as a negative movement of the discounted amount.
    QCOMPARE(q.value(0).toDouble(), -20.0);
    QCOMPARE(q.value(1).toDouble(), 80.0);
    QCOMPARE(q.value(2).toDouble(), 5.0);
    QCOMPARE(q.value(3).toString(), QStringLiteral("康达商贸"));
    QCOMPARE(q.value(5).toInt(), 2);
    QCOMPARE(DbValue::toDateTime(q.value(6)).date(), QDate::currentDate());
    // Receive rises by the 15 left after cash: 30 owed before plus 20 minus 5 gives 45. Pay is
    // untouched.
    QCOMPARE(scalar(QStringLiteral("select Receive from SupplyerInfo where Supplyer_ID=2")).toDouble(), 45.0);
    QCOMPARE(scalar(QStringLiteral("select Pay from SupplyerInfo where Supplyer_ID=2")).toDouble(), 0.0);
    // The line still awaits inspection and can be accepted later.
    QVERIFY(scalar(QStringLiteral("select Conclusion from StockInfo where Stock_Index='K1'")).isNull());
    AcceptInput a;
    a.stockIndex = QStringLiteral("K1");
    a.quality = a.package = a.conclusion = QStringLiteral("合格");
    a.outPrice = a.outPrice1 = 4;
    a.cabinet = QStringLiteral("柜台");
    // The return leaves the receipt line unchanged, so a later acceptance still stores the full 10
    // received.
    QCOMPARE(AcceptLine(DM().db(), a), AcceptOutcome::Accepted);
    QCOMPARE(scalar(QStringLiteral("select StockAmount from StorageInfo where Stock_Index='K1'")).toDouble(), 10.0);

    // A failed balance update (supplier gone) leaves no movement behind.
    in.supplierId = 99;
    // Supplier 99 has no balance row, so the return fails. The movement row it would add is not
    // kept, and the count stays at 1.
    QVERIFY(!ReturnToSupplier(DM().db(), in));
    QCOMPARE(scalar(QStringLiteral("select count(*) from SupplyerDetail")).toInt(), 1);
}

// The test uses no widgets, so it runs without a GUI application.
QTEST_GUILESS_MAIN(TestStockCheck)
#include "test_stock_check.moc"
