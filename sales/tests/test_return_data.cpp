// Customer returns and their inspection, on the data functions: the returnable-lines search,
// the return transaction, the three inspection outcomes and the inspected-returns totals, on
// both engines, with injected failures and two workstations at once.
#include "Common.h"
#include "DataModule.h"
#include "TestSupport.h"

#include "ReturnFixture.h"

#include "sales/ReturnCheckData.h"
#include "sales/ReturnData.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <functional>
#include <latch>
#include <thread>

using namespace TestSupport;
using namespace ReturnFixture;

namespace {

// Sale line numbers (AutoIndex) that the search finds, in order.
QList<int> search(const QString& ticket, int customer = 0)
{
    const ReturnableSearch s = ReturnableLinesQuery(DM().dialect(), ticket, customer);
    QList<int> out;
    const auto rows = Sql::rows(DM().db(), s.sql + QStringLiteral(" order by ") + ReturnableLinesOrder(), s.binds);
    // A failed query yields {-1}, a list that no AutoIndex from the seed matches, so a query error
    // fails the comparison instead of passing as an empty result.
    if (!rows)
        return {-1};
    for (const QSqlRecord& r : *rows)
        out << r.value(QStringLiteral("AutoIndex")).toInt();
    return out;
}

// Ticket, drug, product number and inPrice are copied from the stored sale row, while quantity,
// price and discount come from the caller; that lets tests send values the sale line would refuse.
// The caller passes an AutoIndex that the seed or the test itself has inserted.
ReturnLine line(int saleIndex, double quantity, double price, double discount)
{
    const auto r = Sql::firstRow(DM().db(), QStringLiteral("select TicketNo,Drug_ID,ProductNo,InPrice from SaleDetail where AutoIndex=:a"),
                                 {{QStringLiteral(":a"), saleIndex}});
    ReturnLine l;
    l.saleIndex = saleIndex;
    l.ticketNo = r->value(0).toString();
    l.drugId = r->value(1).toInt();
    l.productNo = r->value(2).toString();
    l.inPrice = r->value(3).toDouble();
    l.quantity = quantity;
    l.price = price;
    l.discount = discount;
    return l;
}

// A trigger that makes a statement of the table fail when the condition holds for the row.
bool failOn(const QString& event, const QString& table, const QString& condition)
{
    // PostgreSQL triggers run a function, so the condition goes into a plpgsql function body with
    // "new." written as "NEW."; SQLite takes the condition directly as the trigger's WHEN clause.
    // On both engines the trigger and function are named kt_fail, so only one injected failure can
    // exist at a time and each failOn must be paired with a dropFailure before the next.
    if (DM().dialect().isPostgres())
        return exec(QStringLiteral("create function kt_fail() returns trigger as $$ begin if %1 then raise exception 'injected';"
                                   " end if; return new; end $$ language plpgsql")
                        .arg(QString(condition).replace(QLatin1String("new."), QLatin1String("NEW."))))
               && exec(QStringLiteral("create trigger kt_fail before %1 on %2 for each row execute function kt_fail()").arg(event, table));
    return exec(QStringLiteral("create trigger kt_fail before %1 on %2 when %3 begin select raise(abort,'injected'); end")
                    .arg(event, table, condition));
}

// PostgreSQL needs the table to drop a trigger and also drops the helper function; in SQLite
// trigger names are unique in the database, so the table is not needed there.
bool dropFailure(const QString& table)
{
    if (DM().dialect().isPostgres())
        return exec(QStringLiteral("drop trigger kt_fail on %1").arg(table)) && exec(QStringLiteral("drop function kt_fail()"));
    return exec(QStringLiteral("drop trigger kt_fail"));
}

// Runs job(db) on two fresh connections in two threads that start together.
template <typename R>
void twoAtOnce(const std::function<R(const QSqlDatabase&, int)>& job, R results[2])
{
    // Both workers connect with the parameters of the test's own connection. Each thread gets its
    // own connection name, ws0 or ws1, because a Qt SQL connection belongs to the thread that
    // opened it.
    const ConnectionParams params = DM().params();
    // The latch releases both threads only after both have tried to open, so the two jobs overlap
    // as closely as possible. A thread whose open failed still arrives, so the other thread is
    // never left waiting; its slot in results keeps its default value.
    std::latch ready(2);
    auto run = [&](int n) {
        const QString name = QStringLiteral("ws%1").arg(n);
        {
            // The inner block destroys every QSqlDatabase handle before removeDatabase is called;
            // Qt warns about, and will not cleanly remove, a connection that is still referenced.
            QString err;
            const bool open = OpenConnection(name, params, &err);
            ready.arrive_and_wait();
            if (open)
                results[n] = job(QSqlDatabase::database(name), n);
            QSqlDatabase::database(name).close();
        }
        QSqlDatabase::removeDatabase(name);
    };
    std::thread a(run, 0);
    std::thread b(run, 1);
    a.join();
    b.join();
}

// The inspector id ends up as ReturnDrug.Oper_ID ('02' in the checks below), while the operator id
// is what SupplyerDetail.Oper_ID gets ('01').
InspectInput inspect(int returnIndex, InspectOutcome outcome)
{
    InspectInput in;
    in.returnIndex = returnIndex;
    in.outcome = outcome;
    in.inspectorId = QStringLiteral("02");
    in.operId = QStringLiteral("01");
    return in;
}

} // namespace

// Each test has a matching _data slot that adds engine rows, so QtTest runs it once per database
// engine, and init reconnects and reseeds before every run.
class TestReturnData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tempDir(); }
    void init();

    void returnsPartOfATicket_data() { addEngineRows(); }
    void returnsPartOfATicket();
    void searchFindsWhatCanBeReturned_data() { addEngineRows(); }
    void searchFindsWhatCanBeReturned();
    void eachRowKeepsItsOwnPrice_data() { addEngineRows(); }
    void eachRowKeepsItsOwnPrice();
    void refusesBadLines_data() { addEngineRows(); }
    void refusesBadLines();
    void boundedByTheSaleLine_data() { addEngineRows(); }
    void boundedByTheSaleLine();
    void failureLeavesNothing_data() { addEngineRows(); }
    void failureLeavesNothing();
    void twoTillsReturnTheSameLine_data() { addEngineRows(); }
    void twoTillsReturnTheSameLine();

    void backToStock_data() { addEngineRows(); }
    void backToStock();
    void toSupplierMovesTheAccount_data() { addEngineRows(); }
    void toSupplierMovesTheAccount();
    void unknownSupplierAndDestroy_data() { addEngineRows(); }
    void unknownSupplierAndDestroy();
    void failureAfterStockChangesNothing_data() { addEngineRows(); }
    void failureAfterStockChangesNothing();
    void twoInspectorsGiveOneOutcome_data() { addEngineRows(); }
    void twoInspectorsGiveOneOutcome();
    void inspectedTotalsMatchTheList_data() { addEngineRows(); }
    void inspectedTotalsMatchTheList();
};

// A fresh connection and a fresh seed before every test row keep the starting counts fixed: four
// SaleDetail lines, no ReturnDrug rows, stock of 5 and 8 in storage rows 1 and 2, and a supplier
// owed 10.
void TestReturnData::init()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seed());
}

// 2 of a line sold at 10.00, refunded at discount 90: 9 a unit, 18.00 in all.
void TestReturnData::returnsPartOfATicket()
{
    // The day's digits alone match both lines of the seeded ticket.
    QCOMPARE(search(QStringLiteral("20240315")), (QList<int>{1, 2}));
    const ReturnLine l = line(1, 2, 10, 90);
    QCOMPARE(l.discountedPrice(), 9.0);
    QCOMPARE(l.refund(), 18.0);

    // Customer 0 and operator '02'; the new ticket is built from the digits of Now.
    const ReturnResult r = ConfirmReturn(DM().db(), {l}, 0, QStringLiteral("02"), Now);
    QCOMPARE(int(r.status), int(ReturnStatus::Returned));
    QCOMPARE(r.ticket, QStringLiteral("20240315153000"));

    // The negative sale line.
    const auto row = Sql::firstRow(DM().db(), QStringLiteral("select SaleAmount,OutPrice,Discount,SaleOnce,SaleTime,Oper_ID,Sale_ID,"
                                                             "Customer_ID,Drug_ID,ProductNo,InPrice from SaleDetail where TicketNo=:t"),
                                   {{QStringLiteral(":t"), r.ticket}});
    QVERIFY(row && !row->isEmpty());
    // The return is stored as a negative sale line: quantity -2, OutPrice already discounted to 9,
    // the discount kept as 90, and SaleOnce 1.
    QCOMPARE(row->value(0).toDouble(), -2.0);
    QCOMPARE(row->value(1).toDouble(), 9.0);
    QCOMPARE(row->value(2).toDouble(), 90.0);
    QCOMPARE(row->value(3).toInt(), 1);
    // SaleTime holds midnight of the day, not the time part of Now.
    QCOMPARE(DbValue::toDateTime(row->value(4)), QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
    // The operator passed in fills both Oper_ID and Sale_ID.
    QCOMPARE(row->value(5).toString(), QStringLiteral("02"));
    QCOMPARE(row->value(6).toString(), QStringLiteral("02"));
    // Customer 0 is written as NULL rather than as 0.
    QVERIFY(row->value(7).isNull());
    QCOMPARE(row->value(8).toInt(), 1);
    QCOMPARE(row->value(9).toString(), QStringLiteral("B01"));
    QCOMPARE(row->value(10).toDouble(), 3.5);
    // The returned line behind a "9"; the other line untouched.
    QCOMPARE(scalar(QStringLiteral("select TicketNo from SaleDetail where AutoIndex=1")).toString(), QStringLiteral("920240315101010"));
    QCOMPARE(scalar(QStringLiteral("select TicketNo from SaleDetail where AutoIndex=2")).toString(), QStringLiteral("20240315101010"));
    // The return awaiting inspection, its own price before discount and its discount.
    QCOMPARE(count(QStringLiteral("select count(*) from ReturnDrug where Drug_ID=1 and Amount=2 and ReturnPrice=10 and Discount=90"
                                  " and inPrice=3.5 and Conclusion is null and Oper_ID is null")),
             1);
    // ReturnDrug keeps the undiscounted price of 10 next to the discount of 90, unlike the sale
    // line's 9.
    QCOMPARE(DbValue::toDateTime(scalar(QStringLiteral("select ReturnTime from ReturnDrug"))), Now);
    // No stock moved.
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")), 5.0);
    // Found again: only the other line.
    QCOMPARE(search(QStringLiteral("20240315101010")), QList<int>{2});
}

void TestReturnData::searchFindsWhatCanBeReturned()
{
    // A day's digits; the whole ticket; a line of the built-in account (no operator row).
    QCOMPARE(search(QStringLiteral("20240313")), QList<int>{4});
    // An empty ticket lists every returnable line, here in the order ReturnableLinesOrder gives:
    // 4, 3, 1, 2.
    QCOMPARE(search(QString()), (QList<int>{4, 3, 1, 2}));
    // No order clause is needed here because exactly one row is expected.
    const ReturnableSearch s = ReturnableLinesQuery(DM().dialect(), QStringLiteral("20240313"), 0);
    const auto rows = Sql::rows(DM().db(), s.sql, s.binds);
    QVERIFY(rows && rows->size() == 1);
    // The line is still listed even though its operator has no row; only the operator name comes
    // back NULL.
    QVERIFY(rows->front().value(QStringLiteral("OperName")).isNull());
    QCOMPARE(rows->front().value(QStringLiteral("TotalAmount")).toDouble(), 1.0);
    // A quote is searched as typed (nothing is found, nothing fails).
    QCOMPARE(search(QStringLiteral("2024'")), QList<int>{});
    // A customer's lines only.
    QCOMPARE(search(QStringLiteral("2024"), 7), QList<int>{3});

    // A customer's return carries the customer's number.
    const ReturnResult r = ConfirmReturn(DM().db(), {line(3, 1, 10, 90)}, 7, QStringLiteral("01"), Now);
    QCOMPARE(int(r.status), int(ReturnStatus::Returned));
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where SaleAmount<0 and Customer_ID=7")), 1);
    QCOMPARE(search(QStringLiteral("2024"), 7), QList<int>{});
    // The return row itself is never offered.
    QCOMPARE(search(QStringLiteral("20240315153000")), QList<int>{});

    // 付数: a compound's line holds its doses as the quantity; any other line its SaleOnce.
    QVERIFY(exec(QStringLiteral("insert into DrugInfo (Drug_ID,DrugName,IsChecked,IsHerbal) values (9,'当归补血汤',1,1)")));
    QVERIFY(exec(QStringLiteral("insert into SaleDetail (AutoIndex,TicketNo,SaleTime,Drug_ID,SaleAmount,SaleOnce,InPrice,OutPrice,"
                                "Oper_ID,Sale_ID,Discount) values (9,'20240312080000','2024-03-12 00:00:00',9,3,1,1.5,6.5,'01','01',100)")));
    for (const auto& [ticket, want] : {std::pair{QStringLiteral("20240312"), 3.0}, std::pair{QStringLiteral("20240313"), 1.0}}) {
        const ReturnableSearch d = ReturnableLinesQuery(DM().dialect(), ticket, 0);
        const auto rows = Sql::rows(DM().db(), d.sql, d.binds);
        QVERIFY(rows && rows->size() == 1);
        QCOMPARE(rows->front().value(QStringLiteral("Doses")).toDouble(), want);
    }
}

void TestReturnData::eachRowKeepsItsOwnPrice()
{
    // Two lines with different prices and discounts in one confirmation, so any price carried over
    // from one row to the next would show.
    const ReturnResult r = ConfirmReturn(DM().db(), {line(1, 1, 10, 90), line(2, 1, 4.5, 80)}, 0, QStringLiteral("01"), Now);
    QCOMPARE(int(r.status), int(ReturnStatus::Returned));
    QCOMPARE(count(QStringLiteral("select count(*) from ReturnDrug where Drug_ID=1 and ReturnPrice=10 and Discount=90")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from ReturnDrug where Drug_ID=2 and ReturnPrice=4.5 and Discount=80")), 1);
    // One ticket for the whole return, never the ticket of the sale.
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where SaleAmount<0 and TicketNo='20240315153000'")), 2);
    // 4.5 at discount 80 gives 4.5 × 80 / 100 = 3.6 as the stored unit price.
    QCOMPARE(num(QStringLiteral("select OutPrice from SaleDetail where SaleAmount<0 and Drug_ID=2")), 3.6);
    // The next return in the same second takes the next free second.
    const ReturnResult next = ConfirmReturn(DM().db(), {line(4, 1, 10, 100)}, 0, QStringLiteral("01"), Now);
    QCOMPARE(next.ticket, QStringLiteral("20240315153001"));
}

void TestReturnData::refusesBadLines()
{
    // Zero quantity, negative quantity, negative price and negative discount; each bad line
    // follows a good line, so the check must refuse the whole batch, not just the bad row.
    for (const ReturnLine& bad : {line(1, 0, 10, 100), line(1, -1, 10, 100), line(1, 1, -1, 100), line(1, 1, 10, -5)}) {
        const ReturnResult r = ConfirmReturn(DM().db(), {line(2, 1, 5, 100), bad}, 0, QStringLiteral("01"), Now);
        QCOMPARE(int(r.status), int(ReturnStatus::Invalid));
    }
    // An empty list of lines is refused as Invalid too.
    QCOMPARE(int(ConfirmReturn(DM().db(), {}, 0, QStringLiteral("01"), Now).status), int(ReturnStatus::Invalid));
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail")), 4);
    QCOMPARE(count(QStringLiteral("select count(*) from ReturnDrug")), 0);
}

// A return is bounded by its sale line as stored: at most the quantity sold, a refund per unit
// from 0 up to the price sold at (its discount counted), nothing once the line was returned.
// A refused line refuses the whole return.
void TestReturnData::boundedByTheSaleLine()
{
    struct Case {
        const char* what;
        int sale; // line 1 sold 3 at 10.00, line 2 sold 1 at 5.00
        double quantity, price, discount;
        ReturnStatus expected;
    };
    // A discount of 120 on 9 gives 10.8 a unit, above the 10 sold at, so it counts as a price too
    // high; 20 at discount 50 gives exactly 10, which is allowed.
    const Case cases[] = {
        {"a hair more than sold", 1, 3.0001, 10, 100, ReturnStatus::TooMany},
        {"50 of 3", 1, 50, 10, 100, ReturnStatus::TooMany},
        {"above the price sold at", 1, 1, 10.0001, 100, ReturnStatus::PriceTooHigh},
        {"a discount above 100", 1, 1, 9, 120, ReturnStatus::PriceTooHigh},
        {"an unbounded price", 1, 1, 1e300, 100, ReturnStatus::Invalid},
        {"all of it at the price sold at", 2, 1, 5, 100, ReturnStatus::Returned},
        {"again", 2, 1, 5, 100, ReturnStatus::AlreadyReturned},
        {"all of it, a higher price halved", 1, 3, 20, 50, ReturnStatus::Returned},
    };
    for (const Case& c : cases) {
        std::vector<ReturnLine> lines{line(c.sale, c.quantity, c.price, c.discount)};
        // Putting a good line first checks that a refusal further down also discards it.
        if (c.sale == 1)
            lines.insert(lines.begin(), line(4, 1, 10, 100)); // a good line before it
        const ReturnResult r = ConfirmReturn(DM().db(), lines, 0, QStringLiteral("01"), Now);
        QVERIFY2(r.status == c.expected, c.what);
        // For a refusal tied to one line, returnedIndex names that sale line, even when it is the
        // second line in the list.
        if (c.expected != ReturnStatus::Returned && c.expected != ReturnStatus::Invalid)
            QCOMPARE(r.returnedIndex, c.sale);
    }
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where SaleAmount<0")), 3);
    QCOMPARE(count(QStringLiteral("select count(*) from ReturnDrug")), 3);
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where TicketNo like '9%'")), 3);
}

// The second row's ReturnDrug insert fails: the first row's three statements go too, and a
// second press returns each line once.
void TestReturnData::failureLeavesNothing()
{
    QVERIFY(failOn(QStringLiteral("insert"), QStringLiteral("ReturnDrug"), QStringLiteral("new.Drug_ID=2")));
    const std::vector<ReturnLine> lines{line(1, 2, 10, 90), line(2, 1, 5, 100)};
    const ReturnResult r = ConfirmReturn(DM().db(), lines, 0, QStringLiteral("01"), Now);
    QCOMPARE(int(r.status), int(ReturnStatus::Failed));
    QVERIFY(!r.error.isEmpty());
    // Still four sale rows and no 9-prefixed tickets: the first line's negative row and ticket
    // change were rolled back together with the failed insert.
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail")), 4);
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where TicketNo like '9%'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from ReturnDrug")), 0);

    QVERIFY(dropFailure(QStringLiteral("ReturnDrug")));
    // The same batch now goes through, since the failed attempt left nothing marked as returned.
    QCOMPARE(int(ConfirmReturn(DM().db(), lines, 0, QStringLiteral("01"), Now).status), int(ReturnStatus::Returned));
    const ReturnResult again = ConfirmReturn(DM().db(), lines, 0, QStringLiteral("01"), Now);
    QCOMPARE(int(again.status), int(ReturnStatus::AlreadyReturned));
    QCOMPARE(again.returnedIndex, 1);
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where SaleAmount<0")), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from ReturnDrug")), 2);
}

void TestReturnData::twoTillsReturnTheSameLine()
{
    ReturnResult results[2];
    const ReturnLine l = line(1, 1, 10, 100);
    twoAtOnce<ReturnResult>([&](const QSqlDatabase& db, int n) { return ConfirmReturn(db, {l}, 0, QStringLiteral("0%1").arg(n + 1), Now); },
                            results);
    const int returned = (results[0].status == ReturnStatus::Returned) + (results[1].status == ReturnStatus::Returned);
    // Exactly one till wins, and the other must report AlreadyReturned rather than Failed, so a
    // lost race reads as a line already returned.
    QCOMPARE(returned, 1);
    const int loser = results[0].status == ReturnStatus::Returned ? 1 : 0;
    QCOMPARE(int(results[loser].status), int(ReturnStatus::AlreadyReturned));
    QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where SaleAmount<0")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from ReturnDrug")), 1);
}

void TestReturnData::backToStock()
{
    // The returns in these tests are put in through the fixture rather than through ConfirmReturn.
    const int ret = addReturn(1, 2, 3.5);
    const ReturnListQuery list = UninspectedReturnsQuery(QDate(2024, 3, 16), QDate(2024, 3, 20));
    // The two ranges differ only by one day in their start, so between them they pin where the
    // start bound falls.
    QCOMPARE(Sql::rows(DM().db(), list.sql, list.binds)->size(), size_t(1)); // start - 1 day still lists it
    const ReturnListQuery later = UninspectedReturnsQuery(QDate(2024, 3, 17), QDate(2024, 3, 20));
    QCOMPARE(Sql::rows(DM().db(), later.sql, later.binds)->size(), size_t(0));

    // A storage row must be taken.
    QCOMPARE(int(InspectReturn(DM().db(), inspect(ret, InspectOutcome::BackToStock), Now).status), int(InspectStatus::NoStorageRow));
    InspectInput in = inspect(ret, InspectOutcome::BackToStock);
    in.storageRow = 1;
    QCOMPARE(int(InspectReturn(DM().db(), in, Now).status), int(InspectStatus::Done));
    // Storage row 1 goes from 5 to 5 + 2 = 7.
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")), 7.0);
    QCOMPARE(count(QStringLiteral("select count(*) from ReturnDrug where Conclusion='退货入库' and Oper_ID='02'")), 1);
    QCOMPARE(DbValue::toDateTime(scalar(QStringLiteral("select ReturnTime from ReturnDrug"))), Now);
    // Once inspected, the return drops out of the uninspected list.
    QCOMPARE(Sql::rows(DM().db(), list.sql, list.binds)->size(), size_t(0));
    // Inspected already: nothing more.
    QCOMPARE(int(InspectReturn(DM().db(), in, Now).status), int(InspectStatus::AlreadyInspected));
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")), 7.0);

    // The return's own quantity, not a two-decimal text of it; a storage row that is gone.
    const int third = addReturn(1, 1.0 / 3.0, 3.5);
    in.returnIndex = third;
    in.storageRow = 99;
    // Storage row 99 does not exist; the inspection fails and the return stays uninspected.
    QCOMPARE(int(InspectReturn(DM().db(), in, Now).status), int(InspectStatus::StorageFailed));
    QVERIFY(scalar(QStringLiteral("select Conclusion from ReturnDrug where AutoIndex=%1").arg(third)).isNull());
    in.storageRow = 2;
    QCOMPARE(int(InspectReturn(DM().db(), in, Now).status), int(InspectStatus::Done));
    // 8 + 1/3 compares equal only if the stored quantity itself is added, not a rounded text of
    // it.
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=2")), 8.0 + 1.0 / 3.0);

    // Returns recorded before the bounds: none puts back a quantity that is not one above 0.
    in.storageRow = 1;
    // Rows written directly can hold quantities that ConfirmReturn would refuse; inspection
    // refuses 0, negative and unbounded amounts on its own.
    for (double bad : {0.0, -2.0, 1e300}) {
        in.returnIndex = addReturn(1, bad, 3.5);
        QCOMPARE(int(InspectReturn(DM().db(), in, Now).status), int(InspectStatus::BadQuantity));
    }
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")), 7.0);
    // The three bad returns are still waiting for inspection, and row 1 has not moved from 7.
    QCOMPARE(count(QStringLiteral("select count(*) from ReturnDrug where Conclusion is null")), 3);
}

// 2 at 3.50 to a supplier owed 10: net 0 + 7 - 10, so the store owes 3; one movement of -7.00.
void TestReturnData::toSupplierMovesTheAccount()
{
    const int ret = addReturn(1, 2, 3.5);
    const auto suppliers = SuppliersOfDrug(DM().db(), 1);
    QVERIFY(suppliers);
    // Drug 1 has two receipt lines from the same supplier, and the supplier is listed only once.
    QCOMPARE(suppliers->size(), size_t(1)); // two receipt lines of the same supplier: listed once
    QCOMPARE(suppliers->front().id, 1);
    QCOMPARE(suppliers->front().name, QStringLiteral("华康医药"));

    InspectInput in = inspect(ret, InspectOutcome::ToSupplier);
    in.supplierId = 1;
    in.supplierName = QStringLiteral("华康医药");
    // A NaN price is refused before anything is written.
    in.price = qQNaN();
    QCOMPARE(int(InspectReturn(DM().db(), in, Now).status), int(InspectStatus::BadPrice));
    in.price = 3.5;
    const InspectResult r = InspectReturn(DM().db(), in, Now);
    QCOMPARE(int(r.status), int(InspectStatus::Done));
    // 2 × 3.5 = 7.
    QCOMPARE(r.amount, 7.0);
    // The account nets out: Receive 0 plus 7 minus Pay 10 gives -3, stored as Pay 3 and Receive 0.
    QCOMPARE(num(QStringLiteral("select Receive from SupplyerInfo where Supplyer_ID=1")), 0.0);
    QCOMPARE(num(QStringLiteral("select Pay from SupplyerInfo where Supplyer_ID=1")), 3.0);
    // The movement is recorded as -7 at discount 100 with no cash; the operator id, not the
    // inspector id, goes into Oper_ID.
    QCOMPARE(count(QStringLiteral("select count(*) from SupplyerDetail where Supplyer_ID=1 and AmountTotal=-7 and Discount=100"
                                  " and Cash=0 and ActionMemo='华康医药' and Oper_ID='01' and StockDate is not null")),
             1);
    QCOMPARE(count(QStringLiteral("select count(*) from ReturnDrug where Conclusion='退还厂商' and Oper_ID='02'")), 1);

    // The account moves from what it holds now: another 2 at 3.50 leaves the supplier owing 4.
    const int second = addReturn(1, 2, 3.5);
    in.returnIndex = second;
    // Starting from Pay 3: 0 + 7 - 3 = 4, so Receive becomes 4 and Pay 0.
    QCOMPARE(int(InspectReturn(DM().db(), in, Now).status), int(InspectStatus::Done));
    QCOMPARE(num(QStringLiteral("select Receive from SupplyerInfo where Supplyer_ID=1")), 4.0);
    QCOMPARE(num(QStringLiteral("select Pay from SupplyerInfo where Supplyer_ID=1")), 0.0);

    // A supplier that is gone: nothing is written.
    const int third = addReturn(1, 1, 3.5);
    in.returnIndex = third;
    in.supplierId = 42;
    // Supplier 42 does not exist: no conclusion and no third SupplyerDetail row.
    QCOMPARE(int(InspectReturn(DM().db(), in, Now).status), int(InspectStatus::Failed));
    QVERIFY(scalar(QStringLiteral("select Conclusion from ReturnDrug where AutoIndex=%1").arg(third)).isNull());
    QCOMPARE(count(QStringLiteral("select count(*) from SupplyerDetail")), 2);
}

void TestReturnData::unknownSupplierAndDestroy()
{
    const int ret = addReturn(3, 1, 2);
    QVERIFY(SuppliersOfDrug(DM().db(), 3)->empty()); // the screen offers "未知"
    // Drug 3 has no supplier, and a ToSupplier inspection without a supplier id is refused.
    QCOMPARE(int(InspectReturn(DM().db(), inspect(ret, InspectOutcome::ToSupplier), Now).status), int(InspectStatus::NoSupplier));
    // Destroying needs neither a storage row nor a supplier.
    QCOMPARE(int(InspectReturn(DM().db(), inspect(ret, InspectOutcome::Destroy), Now).status), int(InspectStatus::Done));
    QCOMPARE(count(QStringLiteral("select count(*) from ReturnDrug where Conclusion='销毁' and Oper_ID='02'")), 1);
    // Storage total still 5 + 8 = 13: destroying moves no stock and writes no account movement.
    QCOMPARE(num(QStringLiteral("select sum(StockAmount) from StorageInfo")), 13.0);
    QCOMPARE(count(QStringLiteral("select count(*) from SupplyerDetail")), 0);

    // Every storage row of a drug is offered, whatever its supplier.
    QVERIFY(exec(QStringLiteral("update StockInfo set Supplyer_ID=null where Stock_Index='20240101080000002'")));
    const auto rows = Sql::rows(DM().db(), StorageRowsOfDrugSql() + QStringLiteral(" order by S.AutoIndex"), {{QStringLiteral(":Drug_ID"), 1}});
    QVERIFY(rows);
    QCOMPARE(rows->size(), size_t(2));
    QCOMPARE(rows->at(0).value(QStringLiteral("Name")).toString(), QStringLiteral("华康医药"));
    // The storage row whose receipt has no supplier comes back with a NULL name.
    QVERIFY(rows->at(1).value(QStringLiteral("Name")).isNull());
}

// The mark fails after the storage row was raised, and the movement after the mark:
// neither the stock, the account nor the return change.
void TestReturnData::failureAfterStockChangesNothing()
{
    const int ret = addReturn(1, 2, 3.5);
    InspectInput in = inspect(ret, InspectOutcome::BackToStock);
    in.storageRow = 1;
    // The condition 1=1 fails every ReturnDrug update, which is the step that marks the conclusion
    // after the stock was raised.
    QVERIFY(failOn(QStringLiteral("update"), QStringLiteral("ReturnDrug"), QStringLiteral("1=1")));
    QCOMPARE(int(InspectReturn(DM().db(), in, Now).status), int(InspectStatus::Failed));
    // The failure is dropped right away, because the next failOn reuses the kt_fail name.
    QVERIFY(dropFailure(QStringLiteral("ReturnDrug")));
    // Stock is back at 5, so the raise was rolled back together with the failed mark.
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")), 5.0);
    QVERIFY(scalar(QStringLiteral("select Conclusion from ReturnDrug")).isNull());

    in.outcome = InspectOutcome::ToSupplier;
    in.supplierId = 1;
    in.supplierName = QStringLiteral("华康医药");
    in.price = 3.5;
    // Now the account update fails after the mark, on the ToSupplier path.
    QVERIFY(failOn(QStringLiteral("update"), QStringLiteral("SupplyerInfo"), QStringLiteral("1=1")));
    QCOMPARE(int(InspectReturn(DM().db(), in, Now).status), int(InspectStatus::Failed));
    QVERIFY(dropFailure(QStringLiteral("SupplyerInfo")));
    QVERIFY(scalar(QStringLiteral("select Conclusion from ReturnDrug")).isNull());
    QCOMPARE(count(QStringLiteral("select count(*) from SupplyerDetail")), 0);
    // Pay is still the seeded 10, and neither the conclusion nor a movement row survived.
    QCOMPARE(num(QStringLiteral("select Pay from SupplyerInfo where Supplyer_ID=1")), 10.0);
}

void TestReturnData::twoInspectorsGiveOneOutcome()
{
    const int ret = addReturn(1, 2, 3.5);
    InspectResult results[2];
    twoAtOnce<InspectResult>(
        [&](const QSqlDatabase& db, int n) {
            // One inspector puts the return back to stock and the other destroys it, so the final
            // stock shows which one won.
            InspectInput in = inspect(ret, n == 0 ? InspectOutcome::BackToStock : InspectOutcome::Destroy);
            in.storageRow = 1;
            return InspectReturn(db, in, Now);
        },
        results);
    const int done = (results[0].status == InspectStatus::Done) + (results[1].status == InspectStatus::Done);
    QCOMPARE(done, 1);
    const int winner = results[0].status == InspectStatus::Done ? 0 : 1;
    // The loser sees AlreadyInspected, not Failed.
    QCOMPARE(int(results[1 - winner].status), int(InspectStatus::AlreadyInspected));
    // Back to stock leaves 5 + 2 = 7; destroying leaves the 5 as it was.
    QCOMPARE(num(QStringLiteral("select StockAmount from StorageInfo where AutoIndex=1")), winner == 0 ? 7.0 : 5.0);
    QCOMPARE(scalar(QStringLiteral("select Conclusion from ReturnDrug")).toString(),
             QString::fromUtf8(winner == 0 ? ReturnBackToStock : ReturnDestroyed));
}

// The totals cover exactly the listed rows, also one inspected by an operator who is gone.
void TestReturnData::inspectedTotalsMatchTheList()
{
    // The rows check the bounds: a row at the last second of the end day is listed, one at
    // midnight after the period is not, and an uninspected row inside the period is not.
    addReturn(1, 2, 3.5, QStringLiteral("销毁"), QStringLiteral("01"), QStringLiteral("2024-03-01 09:00:00"), 10);
    addReturn(2, 1.5, 2, QStringLiteral("退货入库"), QStringLiteral("gone"), QStringLiteral("2024-03-10 23:59:59"), 5);
    addReturn(1, 1, 3.5, QStringLiteral("退还厂商"), QStringLiteral("02"), QStringLiteral("2024-03-11 00:00:00"), 10); // after the period
    addReturn(1, 4, 3.5, QString(), QString(), QStringLiteral("2024-03-05 10:00:00"), 10);                            // not inspected
    const ReturnListQuery list = InspectedReturnsQuery(QDate(2024, 3, 1), QDate(2024, 3, 10));
    const auto rows = Sql::rows(DM().db(), list.sql + QStringLiteral(" order by ") + InspectedReturnsOrder(), list.binds);
    QVERIFY(rows);
    QCOMPARE(rows->size(), size_t(2));
    QCOMPARE(rows->at(0).value(QStringLiteral("OperName")).toString(), QStringLiteral("张三"));
    // The row inspected by operator "gone", who has no operator row, is still listed, with a NULL
    // name.
    QVERIFY(rows->at(1).value(QStringLiteral("OperName")).isNull());
    QCOMPARE(rows->at(1).value(QStringLiteral("RSum")).toDouble(), 7.5);
    QCOMPARE(rows->at(1).value(QStringLiteral("cPrice")).toDouble(), 3.0);
    // The expected totals are summed from the listed rows, so the list and the totals are held to
    // the same set of rows.
    double rsum = 0;
    double insum = 0;
    for (const QSqlRecord& r : *rows) {
        rsum += r.value(QStringLiteral("RSum")).toDouble();
        insum += r.value(QStringLiteral("Amount")).toDouble() * r.value(QStringLiteral("inPrice")).toDouble();
    }
    const auto totals = ReadInspectedTotals(DM().db(), list);
    QVERIFY(totals);
    QCOMPARE(totals->count, 2);
    // QCOMPARE on doubles uses a fuzzy comparison, so a different summing order does not break
    // these checks.
    QCOMPARE(totals->returnSum, rsum);
    QCOMPARE(totals->inSum, insum);
    // cSum is the return sum minus the purchase value of the same rows.
    QCOMPARE(totals->cSum, rsum - insum);
}

// QTEST_MAIN provides main and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReturnData)
#include "test_return_data.moc"
