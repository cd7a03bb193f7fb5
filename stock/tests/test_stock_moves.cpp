// Stock out, moves, corrections and price changes as data functions on both engines: what
// each writes, what a concurrent change or a failure half-way leaves, and the lists.
#include "MovesFixture.h"
#include "stock/CabinetChangeData.h"
#include "stock/ChangePriceData.h"
#include "stock/StockOutData.h"

#include "Sql.h"
#include "TestSupport.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <tuple>

using namespace TestSupport;
using namespace MovesFixture;

namespace {

const QString B2 = QStringLiteral("20080301100000002");

// Builds the common starting data: the base fixture, an active operator '01' (the operator every
// list query here is run for), batch B1 for drug 1 at purchase price 2.5 and batch B2 for drug 2
// at 1.0; the && chain stops at the first failing step and returns false, which the tests catch
// with QVERIFY.
bool seedAll()
{
    return StockFixture::seed() && exec(QStringLiteral("insert into OperInfo (Oper_ID,OperName,IsActive) values ('01','张三','1')"))
           && batch(B1, 1, 2.5, 1) && batch(B2, 2, 1.0);
}

// The rows a list statement returns, as records.
std::vector<QSqlRecord> listed(const StockList& l)
{
    // A statement that fails to run yields an empty vector here, so to the callers it reads the
    // same as a list with no rows.
    const auto r = Sql::rows(DM().db(), l.sql, l.binds);
    return r ? *r : std::vector<QSqlRecord>{};
}

// Sorts the keys so that comparisons test which rows a list holds and ignore the order the
// statement returns them in.
QList<int> keys(const StockList& l)
{
    QList<int> out;
    for (const QSqlRecord& r : listed(l))
        out << r.value(QStringLiteral("AutoIndex")).toInt();
    std::sort(out.begin(), out.end());
    return out;
}

// The row keys of the price list in its order (firstRows 0: every row).
QList<int> firstKeys(int firstRows, PriceOrder order, const QString& code, PricePlaces places = PricePlaces::Any)
{
    // Unlike keys(), this keeps the returned order, since the order clause appended from
    // PriceListOrder is what the price tests check; the operator is always '01' and the text
    // filter that follows the code is left empty.
    StockList l = PriceListQuery(DM().dialect(), QStringLiteral("01"), places, code, QString(), firstRows, order);
    l.sql += QStringLiteral(" order by ") + PriceListOrder(order);
    QList<int> out;
    for (const QSqlRecord& r : listed(l))
        out << r.value(QStringLiteral("AutoIndex")).toInt();
    return out;
}

// Every stock-out in these tests takes from batch B1 as operator '01' with kind 1 and a retail
// price of 4; only the storage row, amount and price vary, and the supplier and site flag are set
// by the caller.
StockOutInput stockOut(int storageIndex, double amount, double price)
{
    StockOutInput in;
    in.storageIndex = storageIndex;
    in.stockIndex = B1;
    in.amount = amount;
    in.price = price;
    in.kindId = 1;
    in.operId = QStringLiteral("01");
    in.memo = QStringLiteral("破损");
    in.outPrice = 4;
    return in;
}

// A move of batch B1 (drug 1) out of the store room, by default to the counter, at B1's purchase
// price 2.5 and stamped with the current time, so the move lists below are queried for today.
MoveInput move(int source, double amount, const QString& to = Counter)
{
    MoveInput in;
    in.sourceIndex = source;
    in.stockIndex = B1;
    in.drugId = 1;
    in.fromCabinet = Store;
    in.toCabinet = to;
    in.amount = amount;
    in.stockPrice = 2.5;
    in.when = QDateTime::currentDateTime();
    return in;
}

} // namespace

// Each test that has a _data slot fills it with addEngineRows, so it runs once per database
// engine, and each run starts from connectFresh(currentEngine()) and its own seed.
class TestStockMoves : public QObject {
    Q_OBJECT

private slots:
    void stockOutWritesRowAndAccount_data() { addEngineRows(); }
    void stockOutWritesRowAndAccount();
    void stockOutRefusedOrRolledBack_data() { addEngineRows(); }
    void stockOutRefusedOrRolledBack();
    void stockOutList_data() { addEngineRows(); }
    void stockOutList();
    void movePartThenWhole_data() { addEngineRows(); }
    void movePartThenWhole();
    void moveListsByDirection_data() { addEngineRows(); }
    void moveListsByDirection();
    void correction_data() { addEngineRows(); }
    void correction();
    void correctionList_data() { addEngineRows(); }
    void correctionList();
    void loggedStock_data();
    void loggedStock();
    void priceChange_data() { addEngineRows(); }
    void priceChange();
    void priceListFirstRows_data() { addEngineRows(); }
    void priceListFirstRows();
    void priceListFirstRowsAsWholeList_data() { addEngineRows(); }
    void priceListFirstRowsAsWholeList();
    void storageRowsFollowTheirBatch_data() { addEngineRows(); }
    void storageRowsFollowTheirBatch();
};

void TestStockMoves::stockOutWritesRowAndAccount()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    // A store-room row of B1 holding 30 at retail price 4.
    const int r = row(B1, Store, 30, 4);
    QVERIFY(r);

    // To supplier 1 (owes nothing, is owed 100): net -100 + 25.
    StockOutInput in = stockOut(r, 10, 2.5);
    in.supplier = StockOutSupplier{1, QStringLiteral("华东医药")};
    QString err;
    QCOMPARE(TakeStockOut(DM().db(), in, &err), StockOutOutcome::Done);
    QCOMPARE(stockOf(r), 20.0);
    // 10 taken at 2.5 make 25: the detail row records -25 with no cash and keeps the 100 the
    // supplier was owed, and the balance check below shows that Pay falls from 100 to 75.
    QSqlRecord d = *Sql::firstRow(DM().db(), QStringLiteral("select AmountTotal,Cash,Discount,ActionMemo,Oper_ID from SupplyerDetail"));
    QCOMPARE(d.value(0).toDouble(), -25.0);
    QCOMPARE(d.value(1).toDouble(), 0.0);
    QCOMPARE(d.value(2).toDouble(), 100.0);
    QCOMPARE(d.value(3).toString(), QStringLiteral("华东医药"));
    QCOMPARE(scalar(QStringLiteral("select Pay from SupplyerInfo where Supplyer_ID=1")).toDouble(), 75.0);
    QCOMPARE(scalar(QStringLiteral("select Receive from SupplyerInfo where Supplyer_ID=1")).toDouble(), 0.0);
    QSqlRecord o = *Sql::firstRow(DM().db(), QStringLiteral("select Stock_Index,Supplyer_ID,StockOutType,Oper_ID,StockOutAmount,"
                                                            "StockOutPrice,ActionMemo,OutPrice,StockOutDate from StockOutInfo"));
    QCOMPARE(o.value(0).toString(), B1);
    QCOMPARE(o.value(1).toInt(), 1);
    QCOMPARE(o.value(2).toInt(), 1);
    QCOMPARE(o.value(4).toDouble(), 10.0);
    QCOMPARE(o.value(6).toString(), QStringLiteral("破损"));
    QCOMPARE(o.value(7).toDouble(), 4.0);
    QVERIFY(!o.value(8).isNull());

    // The site that stores no retail price with a supplier.
    in.site = true;
    // One more of the 20 left, with a supplier again; that row is found below by its amount of 1
    // and carries a NULL retail price.
    in.amount = 1;
    QCOMPARE(TakeStockOut(DM().db(), in), StockOutOutcome::Done);
    QVERIFY(scalar(QStringLiteral("select OutPrice from StockOutInfo where StockOutAmount=1")).isNull());

    // No supplier: no supplier key, no movement; the whole rest leaves a row with 0.
    in.supplier.reset();
    // 19 is exactly what the row still holds (30 - 10 - 1), so the stock reaches 0 and the row
    // stays in StorageInfo.
    in.amount = 19;
    QCOMPARE(TakeStockOut(DM().db(), in), StockOutOutcome::Done);
    QVERIFY(exists(r));
    QCOMPARE(stockOf(r), 0.0);
    QVERIFY(scalar(QStringLiteral("select Supplyer_ID from StockOutInfo where StockOutAmount=19")).isNull());
    QCOMPARE(scalar(QStringLiteral("select OutPrice from StockOutInfo where StockOutAmount=19")).toDouble(), 4.0);
    // Two detail rows, from the first two stock-outs, both with a supplier; the third had none and
    // added no movement.
    QCOMPARE(count(QStringLiteral("select count(*) from SupplyerDetail")), 2);
}

void TestStockMoves::stockOutRefusedOrRolledBack()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    const int r = row(B1, Store, 10, 4);

    // A sale on another workstation after the row was taken: 10 is no longer there.
    {
        // A second connection opened with the same parameters stands for the other workstation, so
        // the change is made outside the connection TakeStockOut uses.
        QSqlDatabase other = AddDatabase(QStringLiteral("other"), DM().params());
        QVERIFY(other.open());
        QVERIFY(exec(other, QStringLiteral("update StorageInfo set StockAmount=StockAmount-3 where AutoIndex=%1").arg(r)));
        // The connection is closed and its QSqlDatabase object goes out of scope before
        // removeDatabase, since Qt warns when a connection is removed while an object for it still
        // exists.
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    StockOutInput in = stockOut(r, 10, 2.5);
    // The input still asks for the 10 the row held when it was taken, but only 7 are left: the
    // call is refused and writes nothing.
    QCOMPARE(TakeStockOut(DM().db(), in), StockOutOutcome::NotEnoughStock);
    QCOMPARE(stockOf(r), 7.0);
    QCOMPARE(count(QStringLiteral("select count(*) from StockOutInfo")), 0);

    // A supplier that the balance update cannot find: the decrement and both rows go back.
    in.amount = 5;
    // Supplier 99 is not in the seed, so the balance update finds no row; the outcome is Failed
    // and the stock goes back to 7 with no stock-out or detail row.
    in.supplier = StockOutSupplier{99, QStringLiteral("无此供应商")};
    QCOMPARE(TakeStockOut(DM().db(), in), StockOutOutcome::Failed);
    QCOMPARE(stockOf(r), 7.0);
    QCOMPARE(count(QStringLiteral("select count(*) from StockOutInfo")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from SupplyerDetail")), 0);

    // The stock-out row cannot be written.
    in.supplier.reset();
    // With the table gone the stock-out row cannot be inserted; the outcome is RecordFailed and
    // the decrement does not stay.
    QVERIFY(exec(QStringLiteral("drop table StockOutInfo")));
    QCOMPARE(TakeStockOut(DM().db(), in), StockOutOutcome::RecordFailed);
    QCOMPARE(stockOf(r), 7.0);
}

void TestStockMoves::stockOutList()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    // A third batch of drug 1 whose last argument is empty, left awaiting inspection; its
    // store-room row below is expected to stay out of every list.
    QVERIFY(batch(QStringLiteral("20080301100000003"), 1, 2.0, 1, QString())); // awaiting inspection
    const int store = row(B1, Store, 10, 4);
    // Frozen: the last argument 0 makes the row inactive.
    const int frozen = row(B1, Counter, 5, 4, 0);
    const int nowhere = row(B2, QString(), 3, 2);
    // A row at a place that is not one of the operator's.
    const int other = row(B2, QStringLiteral("别处"), 3, 2);
    row(QStringLiteral("20080301100000003"), Store, 9, 3);
    QVERIFY(store && frozen && nowhere && other);
    const Dialect d = DM().dialect();
    const QString op = QStringLiteral("01");

    // Without the flag the list holds the store row, the frozen row and the row without a place,
    // but not the row at another place or the uninspected batch.
    QCOMPARE(keys(StockOutListQuery(d, op, false, QString())), (QList<int>{store, frozen, nowhere}));
    // With the flag set only the active store-room row remains.
    QCOMPARE(keys(StockOutListQuery(d, op, true, QString())), (QList<int>{store}));
    // "am" matches only the rows of B1 (drug 1); B2's rows belong to drug 2.
    QCOMPARE(keys(StockOutListQuery(d, op, false, QStringLiteral("am"))), (QList<int>{store, frozen}));
    // A quote in the code must find nothing and must not break the statement.
    QCOMPARE(keys(StockOutListQuery(d, op, false, QStringLiteral("a'm"))), QList<int>{});
    // A batch without a supplier lists an empty supplier name.
    for (const QSqlRecord& rec : listed(StockOutListQuery(d, op, false, QStringLiteral("blf"))))
        QCOMPARE(rec.value(QStringLiteral("SPName")).toString(), QString());
}

void TestStockMoves::movePartThenWhole()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    const int src = row(B1, Store, 10, 4);

    int first = 0;
    QString err;
    // 4 of the 10 move: the source keeps 6 and a new counter row of B1 holds 4, its key returned
    // through first.
    QCOMPARE(MoveStock(DM().db(), move(src, 4), &first, &err), MoveOutcome::Moved);
    QCOMPARE(stockOf(src), 6.0);
    QSqlRecord t = *Sql::firstRow(DM().db(), QStringLiteral("select Stock_Index,Cabinet,StockAmount,OutPrice,OutPrice1,OutPrice2,"
                                                            "OutPrice3,OutPrice4,PFPrice,IsActive from StorageInfo where AutoIndex=:a"),
                                  {{QStringLiteral(":a"), first}});
    QCOMPARE(t.value(0).toString(), B1);
    QCOMPARE(t.value(1).toString(), Counter);
    QCOMPARE(t.value(2).toDouble(), 4.0);
    // The new row carries the source's retail prices as the fixture's row sets them from 4: 4,
    // 3.9, 3.8, 3.7 and 3.6, then PFPrice 3.5, and it is active.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(t.value(3 + i).toDouble(), 4.0 - 0.1 * i);
    QCOMPARE(t.value(8).toDouble(), 3.5);
    QCOMPARE(t.value(9).toInt(), 1);

    // More than the row holds now: refused, nothing written.
    QCOMPARE(MoveStock(DM().db(), move(src, 7)), MoveOutcome::NotEnoughStock);
    QCOMPARE(count(QStringLiteral("select count(*) from CabinetChangeInfo")), 1);

    // The rest: the source goes, a second row of the batch at the counter, its own log.
    int second = 0;
    // Moving the whole rest removes the source row and creates another counter row instead of
    // adding to the first one, so B1 ends with two rows at the counter.
    QCOMPARE(MoveStock(DM().db(), move(src, 6), &second), MoveOutcome::Moved);
    QVERIFY(!exists(src));
    QVERIFY(second != first);
    QCOMPARE(count(QStringLiteral("select count(*) from StorageInfo where Stock_Index='%1' and Cabinet='柜台'").arg(B1)), 2);
    // Each log row is keyed by the AutoIndex of the row the move created.
    QCOMPARE(count(QStringLiteral("select count(*) from CabinetChangeInfo where AutoIndex=%1 and Amount=4").arg(first)), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from CabinetChangeInfo where AutoIndex=%1 and Amount=6 and Price=2.5"
                                  " and Cabinet1='药库' and Cabinet2='柜台' and Drug_ID=1 and Stock_Index='%2'")
                       .arg(second)
                       .arg(B1)),
             1);

    // Both stay listed after their target rows are sold out and removed.
    QVERIFY(exec(QStringLiteral("delete from StorageInfo where Stock_Index='%1'").arg(B1)));
    const RangeQuery q = MoveListQuery(DM().dialect(), QDate::currentDate(), QDate::currentDate(), QStringLiteral("1"), true);
    QCOMPARE(static_cast<int>(Sql::rows(DM().db(), q.sql, q.binds)->size()), 2);
    const RangeTotals tot = *SumRange(DM().db(), q.totalSql, q.binds);
    QCOMPARE(tot.count, 2);
    // The total value is amount times price over both moves: (4 + 6) * 2.5 = 25.
    QCOMPARE(tot.value, 25.0);
    // Without a code the totals skip the drug's join: the same rows.
    const RangeQuery all = MoveListQuery(DM().dialect(), QDate::currentDate(), QDate::currentDate(), QString(), false);
    QCOMPARE(SumRange(DM().db(), all.totalSql, all.binds)->count, 2);
    // A range that ends yesterday leaves out today's moves.
    const RangeQuery none = MoveListQuery(DM().dialect(), QDate::currentDate().addDays(-2), QDate::currentDate().addDays(-1), QString(), false);
    QCOMPARE(static_cast<int>(Sql::rows(DM().db(), none.sql, none.binds)->size()), 0);
}

void TestStockMoves::moveListsByDirection()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    const int store = row(B1, Store, 10, 4);
    const int counter = row(B1, Counter, 10, 4);
    // The frozen row and the row without a place are both of B2.
    const int frozen = row(B2, Store, 10, 2, 0);
    const int nowhere = row(B2, QString(), 10, 2);
    const Dialect d = DM().dialect();
    const QString op = QStringLiteral("01");

    // Only active rows at a place of the direction's source kind are movable: the store row for
    // store-to-counter, the counter row for counter-to-store, both for Any.
    QCOMPARE(keys(MovableListQuery(d, op, MoveDirection::StoreToCounter, QString())), (QList<int>{store}));
    QCOMPARE(keys(MovableListQuery(d, op, MoveDirection::CounterToStore, QString())), (QList<int>{counter}));
    QCOMPARE(keys(MovableListQuery(d, op, MoveDirection::Any, QString())), (QList<int>{store, counter}));
    // "BLF" matches B2's drug, but B2 only has the frozen row and the row without a place here, so
    // nothing is movable.
    QCOMPARE(keys(MovableListQuery(d, op, MoveDirection::Any, QStringLiteral("BLF"))), QList<int>{});
    // A frozen row is not movable but correctable, and so is a row without a place.
    QCOMPARE(keys(CorrectableListQuery(d, op, QString(), QString())), (QList<int>{store, counter, frozen, nowhere}));
    // Restricted to the store room, the correctable list keeps the frozen store row and drops the
    // counter row and the row without a place.
    QCOMPARE(keys(CorrectableListQuery(d, op, Store, QString())), (QList<int>{store, frozen}));

    // Lists the names of the places a move in the given direction may go to for operator '01', in
    // the first column of each row; a failed statement gives an empty list.
    const auto targets = [](MoveDirection dir) {
        const StockList l = MoveTargetsQuery(QStringLiteral("01"), dir);
        QStringList names;
        const auto rows = Sql::rows(DM().db(), l.sql, l.binds);
        for (const QSqlRecord& r : rows.value_or(std::vector<QSqlRecord>{}))
            names << r.value(0).toString();
        return names;
    };
    QCOMPARE(targets(MoveDirection::StoreToCounter), QStringList{Counter});
    QCOMPARE(targets(MoveDirection::StoreToStore), QStringList{Store});
    QCOMPARE(targets(MoveDirection::Any).size(), 2);
}

void TestStockMoves::correction()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    const int r = row(B1, Store, 10, 4);
    const int frozen = row(B1, Counter, 5, 4, 0);
    // A fixed time of day, so the log key can be rebuilt with CorrectionKey and compared.
    const QDateTime when(QDate::currentDate(), QTime(9, 8, 7));

    CorrectionInput in;
    in.storageIndex = r;
    in.bookAmount = 10;
    in.counted = 12;
    in.memo = QStringLiteral("盘点");
    in.operId = QStringLiteral("01");
    in.when = when;
    // Book 10, counted 12: the stock becomes 12 and the log records the difference +2 at B1's
    // purchase price 2.5, with the batch number, expiry month and place copied in.
    QCOMPARE(CorrectStock(DM().db(), in), CorrectionOutcome::Corrected);
    QCOMPARE(stockOf(r), 12.0);
    QSqlRecord log = *Sql::firstRow(DM().db(), QStringLiteral("select Stock_Index,Drug_ID,Oper_ID,StockAmount,StockPrice,ProductNo,"
                                                              "ValidTime,ActionMemo,Cabinet from InferiorStockInfo"));
    QCOMPARE(log.value(0).toString(), CorrectionKey(when));
    QCOMPARE(log.value(0).toString().size(), 16);
    QCOMPARE(log.value(1).toInt(), 1);
    QCOMPARE(log.value(3).toDouble(), 2.0);
    QCOMPARE(log.value(4).toDouble(), 2.5);
    QCOMPARE(log.value(5).toString(), QStringLiteral("080101"));
    QCOMPARE(log.value(6).toString(), QStringLiteral("201012"));
    QCOMPARE(log.value(8).toString(), Store);

    // Taken at 12, sold down to 11 meanwhile: refused, nothing written.
    QVERIFY(exec(QStringLiteral("update StorageInfo set StockAmount=11 where AutoIndex=%1").arg(r)));
    in.bookAmount = 12;
    in.counted = 0;
    QCOMPARE(CorrectStock(DM().db(), in), CorrectionOutcome::BookChanged);
    QCOMPARE(stockOf(r), 11.0);
    QCOMPARE(count(QStringLiteral("select count(*) from InferiorStockInfo")), 1);

    // Counted 0: the row goes and the log holds minus the book amount.
    in.bookAmount = 11;
    QCOMPARE(CorrectStock(DM().db(), in), CorrectionOutcome::Corrected);
    QVERIFY(!exists(r));
    QCOMPARE(scalar(QStringLiteral("select min(StockAmount) from InferiorStockInfo")).toDouble(), -11.0);

    // A frozen row is corrected like any other; a negative count is refused.
    in.storageIndex = frozen;
    in.bookAmount = 5;
    in.counted = -1;
    // A negative count is refused as bad input, even though the frozen row's book amount of 5
    // matches.
    QCOMPARE(CorrectStock(DM().db(), in), CorrectionOutcome::BadInput);
    in.counted = 5;
    // A count equal to the book amount still writes a log row, with an amount of 0.
    QCOMPARE(CorrectStock(DM().db(), in), CorrectionOutcome::Corrected);
    QCOMPARE(count(QStringLiteral("select count(*) from InferiorStockInfo where StockAmount=0")), 1);
}

void TestStockMoves::correctionList()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    // The first 10 characters of the day-start value are today's date in the engine's stored form,
    // so the rows below fall inside today's range at noon.
    const QString today = DbValue::dayStart(QDate::currentDate()).left(10);
    // Operator "yjj" (built-in account) has no OperInfo row: still listed.
    for (const auto& [drug, oper, amount, price] :
         {std::tuple{1, "01", 2.0, 2.5}, std::tuple{1, "yjj", -1.0, 5.0}, std::tuple{2, "01", -3.0, 1.0}})
        QVERIFY(Sql::exec(DM().db(),
                          QStringLiteral("insert into InferiorStockInfo (Stock_Index,StockDate,Drug_ID,Oper_ID,StockAmount,StockPrice)"
                                         " values ('1020080301000000',:d,:drug,:op,:a,:p)"),
                          {{QStringLiteral(":d"), today + QStringLiteral(" 12:00:00")},
                           {QStringLiteral(":drug"), drug},
                           {QStringLiteral(":op"), QString::fromLatin1(oper)},
                           {QStringLiteral(":a"), amount},
                           {QStringLiteral(":p"), price}}));
    // Returns -1 when the list and its totals statement disagree on the row count, so every check
    // also tests that the two statements select the same rows.
    const auto run = [](const QString& oper, const QString& code) {
        const RangeQuery q = CorrectionListQuery(DM().dialect(), QDate::currentDate(), QDate::currentDate(), oper, code);
        const auto rows = Sql::rows(DM().db(), q.sql, q.binds);
        const RangeTotals tot = *SumRange(DM().db(), q.totalSql, q.binds);
        if (!rows || static_cast<int>(rows->size()) != tot.count)
            return std::pair{-1, 0.0};
        return std::pair{static_cast<int>(tot.count), tot.value};
    };
    // Value is the sum of amount times price: 2*2.5 - 1*5 - 3*1 = 5 - 5 - 3 = -3 over all three
    // rows.
    QCOMPARE(run(QString(), QString()), (std::pair{3, -3.0}));
    // Operator '01' has the first and third rows: 5 - 3 = 2.
    QCOMPARE(run(QStringLiteral("01"), QString()), (std::pair{2, 2.0}));
    // By the drug's number (a prefix of its digits) and by pinyin code, either case.
    QCOMPARE(run(QString(), QStringLiteral("1")), (std::pair{2, 0.0}));
    // "blf" selects drug 2's single row: -3.
    QCOMPARE(run(QString(), QStringLiteral("blf")), (std::pair{1, -3.0}));
    // Zero takes the first label, a negative total takes the other one with the sign dropped, and
    // both show four decimals.
    QCOMPARE(CorrectionTotalText(0), QStringLiteral("盘赢:0.0000"));
    QCOMPARE(CorrectionTotalText(-3), QStringLiteral("盘亏:3.0000"));
}

void TestStockMoves::loggedStock_data()
{
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("logged");
    // Halves round to the even neighbour: 2.5 goes down to 2 and 3.5 goes up to 4, while 2.6
    // simply rounds to 3.
    QTest::newRow("2.5 to even 2") << 2.5 << 2.0;
    QTest::newRow("3.5 to even 4") << 3.5 << 4.0;
    QTest::newRow("2.6") << 2.6 << 3.0;
    // The sum is computed in binary floating point and may not be exactly 2.5, yet it is still
    // expected to log as 2, like an exact 2.5.
    QTest::newRow("0.1+0.2+2.2") << (0.1 + 0.2 + 2.2) << 2.0;
}

void TestStockMoves::loggedStock()
{
    QFETCH(double, stock);
    QFETCH(double, logged);
    QCOMPARE(LoggedStock(stock), logged);
}

void TestStockMoves::priceChange()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    // Two rows of B1 holding 1.5 and 1, one of them frozen, plus a row of another batch that must
    // stay untouched.
    const int store = row(B1, Store, 1.5, 4);
    const int frozen = row(B1, Counter, 1, 4, 0);
    const int otherBatch = row(B2, Store, 7, 2);

    PriceChangeInput in;
    in.stockIndex = B1;
    in.drugId = 1;
    in.priceBefore = 4;
    // Six prices in the order OutPrice, OutPrice1 to OutPrice4, PFPrice, as the check below reads
    // them back; the 0 in the fourth place is accepted.
    in.prices = {5, 4.8, 4.6, 0, 4.2, 4.5};
    in.operId = QStringLiteral("01");
    QString err;
    QCOMPARE(ChangeBatchPrices(DM().db(), in, &err), PriceChangeOutcome::Changed);
    // The frozen row gets the new prices as well: every row of the batch changes, active or not.
    for (int r : {store, frozen}) {
        QSqlRecord p = *Sql::firstRow(DM().db(), QStringLiteral("select OutPrice,OutPrice1,OutPrice2,OutPrice3,OutPrice4,PFPrice"
                                                                " from StorageInfo where AutoIndex=:a"),
                                      {{QStringLiteral(":a"), r}});
        const double want[] = {5, 4.8, 4.6, 0, 4.2, 4.5};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(p.value(i).toDouble(), want[i]);
    }
    QCOMPARE(scalar(QStringLiteral("select OutPrice from StorageInfo where AutoIndex=%1").arg(otherBatch)).toDouble(), 2.0);
    // The stock of both rows, 2.5, logged as 2.
    QSqlRecord log = *Sql::firstRow(DM().db(), QStringLiteral("select Drug_ID,Stock_Index,PriceBefore,PriceAfter,StockAmount,Oper_ID,"
                                                              "ChangeDate from ChangePriceLog"));
    QCOMPARE(log.value(0).toInt(), 1);
    QCOMPARE(log.value(1).toString(), B1);
    QCOMPARE(log.value(2).toDouble(), 4.0);
    QCOMPARE(log.value(3).toDouble(), 5.0);
    QCOMPARE(log.value(4).toDouble(), 2.0);

    // The log of today, by drug and operator; the built-in account's rows stay listed.
    QVERIFY(exec(QStringLiteral("insert into ChangePriceLog (ChangeDate,Drug_ID,Stock_Index,PriceBefore,PriceAfter,StockAmount,Oper_ID)"
                                " select ChangeDate,2,'%1',1,2,7,'yjj' from ChangePriceLog")
                     .arg(B2)));
    const auto logRows = [](std::optional<int> drug, const QString& oper) {
        const PriceLogQuery q = PriceLogListQuery(QDate::currentDate(), QDate::currentDate(), drug, oper);
        return static_cast<int>(Sql::rows(DM().db(), q.sql, q.binds)->size());
    };
    QCOMPARE(logRows(std::nullopt, QString()), 2);
    QCOMPARE(logRows(2, QString()), 1);
    QCOMPARE(logRows(std::nullopt, QStringLiteral("01")), 1);

    // A retail price of 0 is refused; a failure at the log leaves the prices as they were.
    in.prices.outPrice = 0;
    // A retail price of 0 is refused.
    QCOMPARE(ChangeBatchPrices(DM().db(), in), PriceChangeOutcome::BadInput);
    in.prices.outPrice = 9;
    // Without the log table the change fails as a whole: the retail price stays at the 5 set
    // earlier and does not become 9.
    QVERIFY(exec(QStringLiteral("drop table ChangePriceLog")));
    QCOMPARE(ChangeBatchPrices(DM().db(), in), PriceChangeOutcome::Failed);
    QCOMPARE(scalar(QStringLiteral("select OutPrice from StorageInfo where AutoIndex=%1").arg(store)).toDouble(), 5.0);
    in.stockIndex = QStringLiteral("nosuchbatch");
    // A batch with no storage rows is reported as NoRows.
    QCOMPARE(ChangeBatchPrices(DM().db(), in), PriceChangeOutcome::NoRows);
}

void TestStockMoves::priceListFirstRows()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    // Margins over the batches' prices 2.5 (B1) and 1.0 (B2): 1.5, 3.5, 1.0, 4.0; frozen 8.0.
    const int a = row(B1, Store, 1, 4);
    const int b = row(B1, Counter, 1, 6);
    const int c = row(B2, Store, 1, 2);
    const int d = row(B2, Counter, 1, 5);
    QVERIFY(row(B2, Store, 1, 9, 0));
    // Margin descending: d 4.0, b 3.5, a 1.5, c 1.0; the frozen row is not listed although its 8.0
    // is the highest.
    QCOMPARE(firstKeys(0, PriceOrder::MarginDesc, QString()), (QList<int>{d, b, a, c}));
    QCOMPARE(firstKeys(2, PriceOrder::MarginDesc, QString()), (QList<int>{d, b}));
    // The two lowest margins ascending: c 1.0, then a 1.5.
    QCOMPARE(firstKeys(2, PriceOrder::MarginAsc, QString()), (QList<int>{c, a}));
    // "BLF" keeps B2's rows; the first by margin is d.
    QCOMPARE(firstKeys(1, PriceOrder::MarginDesc, QStringLiteral("BLF")), QList<int>{d});
    QCOMPARE(firstKeys(3, PriceOrder::Name, QString()).size(), 3);
    // One kind of place: the frozen store-room row stays out although its margin leads.
    QCOMPARE(firstKeys(2, PriceOrder::MarginDesc, QString(), PricePlaces::StoreRooms), (QList<int>{a, c}));
    QCOMPARE(firstKeys(1, PriceOrder::MarginDesc, QStringLiteral("BLF"), PricePlaces::StoreRooms), QList<int>{c});
    // Counter rows ascending by margin: b 3.5, then d 4.0.
    QCOMPARE(firstKeys(0, PriceOrder::MarginAsc, QString(), PricePlaces::Counters), (QList<int>{b, d}));
}

void TestStockMoves::priceListFirstRowsAsWholeList()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    const QString b3 = QStringLiteral("20080301100000003");
    QVERIFY(batch(b3, 1, 3.0));
    // A place not assigned to the operator; the row placed there below must stay out of the list.
    QVERIFY(addPlace(QStringLiteral("药库9"), false)); // not the operator's
    // Equal margins on several rows and places, rows without a place (empty and NULL), a frozen
    // row and a row at another place: the first rows must be the whole list's first rows.
    for (const auto& [batchKey, place, price, active] :
         std::initializer_list<std::tuple<QString, QString, double, int>>{{B1, Store, 4, 1},
                                                                          {B2, Store, 2.5, 1},
                                                                          {b3, Counter, 4.5, 1},
                                                                          {B1, Counter, 4, 1},
                                                                          {B2, QString(""), 2.5, 1},
                                                                          {b3, QString(""), 9, 1},
                                                                          {B2, QStringLiteral("药库9"), 20, 1},
                                                                          {b3, Store, 30, 0},
                                                                          {B1, Counter, 7, 1},
                                                                          {B2, Store, 0.5, 1}})
        QVERIFY(row(batchKey, place, 1, price, active));
    // Turns the b3 row with the empty place into NULL, so both an empty place and a NULL place are
    // present.
    QVERIFY(exec(QStringLiteral("update StorageInfo set Cabinet=null where Cabinet='' and OutPrice=9")));
    for (PricePlaces places : {PricePlaces::Any, PricePlaces::StoreRooms, PricePlaces::Counters})
        for (PriceOrder order : {PriceOrder::MarginDesc, PriceOrder::MarginAsc, PriceOrder::Name}) {
            const QList<int> whole = firstKeys(0, order, QString(), places);
            QVERIFY(!whole.isEmpty());
            // 20 is more than the list holds, so the limited list must equal the whole one.
            for (int n : {1, 3, 20})
                QCOMPARE(firstKeys(n, order, QString(), places), whole.mid(0, n));
        }
    // Of the ten rows, the row at the operator's unassigned place and the frozen row are left out;
    // the two rows without a place stay in, giving 8.
    QCOMPARE(firstKeys(0, PriceOrder::MarginDesc, QString()).size(), 8);
}

// The price list sorts by the purchase price copied onto each storage row, and the stock totals
// and expiry counts read the copied conclusion and expiry month: every way a row or its batch
// is written leaves the copy equal to the batch's drug, price, conclusion and month.
void TestStockMoves::storageRowsFollowTheirBatch()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedAll());
    // Counts storage rows whose copied drug, price, conclusion or expiry month differ from their
    // batch; coalesce makes NULL equal NULL but unequal to any value, and the left join also
    // covers rows without a batch.
    const auto differing = [] {
        return scalar(QStringLiteral("select count(*) from StorageInfo Sto left join StockInfo Sin on Sin.Stock_Index=Sto.Stock_Index"
                                     " where coalesce(Sto.Drug_ID,-1)<>coalesce(Sin.Drug_ID,-1)"
                                     " or coalesce(Sto.StockPrice,-1)<>coalesce(Sin.StockPrice,-1)"
                                     " or coalesce(Sto.Conclusion,'-')<>coalesce(Sin.Conclusion,'-')"
                                     " or coalesce(Sto.ValidTime,'-')<>coalesce(Sin.ValidTime,'-')"))
            .toInt();
    };
    QCOMPARE(differing(), 0);
    const QString late = QStringLiteral("20080301100000009");
    const int a = row(B1, Store, 1, 4);         // batch first (receiving, moves)
    // This row is written before its batch exists, so its copied columns start out NULL.
    const int b = row(late, Store, 1, 4);       // storage row first (an upgrade copies tables in turn)
    QVERIFY(scalar(QStringLiteral("select Drug_ID from StorageInfo where AutoIndex=%1").arg(b)).isNull());
    // Creating the batch afterwards must fill in the copies of the row that already exists, here
    // the price 3.5.
    QVERIFY(batch(late, 2, 3.5));
    QCOMPARE(differing(), 0);
    QCOMPARE(scalar(QStringLiteral("select StockPrice from StorageInfo where AutoIndex=%1").arg(b)).toDouble(), 3.5);
    // Receipt correction: the purchase price; a batch entered for the wrong drug; the expiry
    // month. Inspection: the conclusion.
    QVERIFY(exec(QStringLiteral("update StockInfo set StockPrice=3.9 where Stock_Index='%1'").arg(B1)));
    QVERIFY(exec(QStringLiteral("update StockInfo set Drug_ID=1 where Stock_Index='%1'").arg(late)));
    QVERIFY(exec(QStringLiteral("update StockInfo set ValidTime='203001' where Stock_Index='%1'").arg(B1)));
    QVERIFY(exec(QStringLiteral("update StockInfo set Conclusion='不合格' where Stock_Index='%1'").arg(late)));
    QCOMPARE(differing(), 0);
    QCOMPARE(scalar(QStringLiteral("select Conclusion from StorageInfo where AutoIndex=%1").arg(b)).toString(), QStringLiteral("不合格"));
    // The margin order follows: 4-3.9 < 4-3.5.
    QCOMPARE(firstKeys(0, PriceOrder::MarginDesc, QString()), (QList<int>{b, a}));
    // A row put on another batch.
    QVERIFY(exec(QStringLiteral("update StorageInfo set Stock_Index='%1' where AutoIndex=%2").arg(B2).arg(a)));
    QCOMPARE(differing(), 0);
    QCOMPARE(scalar(QStringLiteral("select Drug_ID from StorageInfo where AutoIndex=%1").arg(a)).toInt(), 2);
}

QTEST_GUILESS_MAIN(TestStockMoves)
#include "test_stock_moves.moc"
