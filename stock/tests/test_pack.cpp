// The movement ledger and the warehouse change table: statements on both engines, the
// per-drug identity at two places, private scratch rows per connection, screens and prints.
#include "MovesFixture.h"
#include "stock/Pack.h"
#include "stock/Pack1.h"
#include "stock/StockOutData.h"
#include "sales/HerbalAllocator.h"
#include "sales/PartOpenData.h"
#include "sales/ReturnCheckData.h"
#include "sales/ReturnData.h"
#include "sales/SettleData.h"

#include "Common.h"
#include "Msg.h"
#include "QueryList.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/SearchEdit.h"
#include "TestSupport.h"
#include "app/shell/MainWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <map>

using namespace TestSupport;
using namespace MovesFixture;

namespace {

// The period of most cases; seedHistory places events before, inside and after these two days.
const QDate From(2008, 3, 10);
const QDate To(2008, 3, 20);

// Thin alias for TestSupport's exec, for the seed helpers below that format their values into the
// SQL text.
bool run(const QString& sql) { return exec(sql); }

// A receipt line whose Cabinet is its receiving place. An invalid supplier binds a typed null int;
// the conclusion defaults to accepted and the batch number to P1.
bool receipt(const QString& idx, int drug, const QString& place, const QString& date, double amount, double price,
             const QString& conclusion = QStringLiteral("合格"), const QVariant& supplier = 1, const QString& batch = QStringLiteral("P1"))
{
    return Sql::exec(DM().db(),
                     QStringLiteral("insert into StockInfo (Stock_Index,Drug_ID,Supplyer_ID,StockDate,StockAmount,StockPrice,ProductNo,"
                                    "Cabinet,Conclusion) values (:i,:d,:sp,:t,:a,:p,:pn,:c,:k)"),
                     {{QStringLiteral(":i"), idx}, {QStringLiteral(":d"), drug},
                      {QStringLiteral(":sp"), supplier.isValid() ? supplier : QVariant(QMetaType(QMetaType::Int))},
                      {QStringLiteral(":t"), date}, {QStringLiteral(":a"), amount}, {QStringLiteral(":p"), price},
                      {QStringLiteral(":pn"), batch}, {QStringLiteral(":c"), place}, {QStringLiteral(":k"), conclusion}});
}

// Values are pasted into the text, so none may hold a quote. The three-argument arg fills %3, %4
// and %5 with from, to and date.
bool move(const QString& idx, int drug, const QString& from, const QString& to, const QString& date, double amount, double price)
{
    return run(QStringLiteral("insert into CabinetChangeInfo (Stock_Index,Drug_ID,Cabinet1,Cabinet2,ChangeDate,Amount,Price)"
                              " values ('%1',%2,'%3','%4','%5',%6,%7)")
                   .arg(idx).arg(drug).arg(from, to, date).arg(amount).arg(price));
}

// An invalid place binds a null Cabinet. seedHistory uses this for the older kind of row, which
// the change table counts at the batch's receiving place.
bool stockOut(const QString& idx, const QVariant& place, const QString& date, double amount, double price)
{
    return Sql::exec(DM().db(),
                     QStringLiteral("insert into StockOutInfo (Stock_Index,StockOutType,StockOutDate,StockOutAmount,StockOutPrice,ActionMemo,Cabinet)"
                                    " values (:i,1,:t,:a,:p,'out',:c)"),
                     {{QStringLiteral(":i"), idx}, {QStringLiteral(":t"), date}, {QStringLiteral(":a"), amount},
                      {QStringLiteral(":p"), price},
                      {QStringLiteral(":c"), place.isValid() ? place : QVariant(QMetaType(QMetaType::QString))}});
}

// The stored Sum is amount × price, e.g. 1 × 2.5 = 2.5. Every destruction here is of batch P1.
bool destroyed(int drug, const QString& place, const QString& date, double amount, double price)
{
    return run(QStringLiteral("insert into DestroyInfo (Drug_ID,ProductNo,Amount,Sum,DTime,price,Cabinet) values (%1,'P1',%2,%3,'%4',%5,'%6')")
                   .arg(drug).arg(amount).arg(amount * price).arg(date).arg(price).arg(place));
}

// SaleOnce is the number of doses. The counter's expected sales of 6 are 2 × 1 + 2 × 2, so a line
// counts SaleAmount × SaleOnce. InPrice is always 2.
bool sale(int drug, const QString& place, const QString& time, double amount, int once, double outPrice,
          const QString& ticket = QStringLiteral("T1"), const QString& batch = QStringLiteral("P1"))
{
    return run(QStringLiteral("insert into SaleDetail (TicketNo,SaleTime,Drug_ID,ProductNo,SaleAmount,SaleOnce,InPrice,OutPrice,Cabinet)"
                              " values ('%1','%2',%3,'%4',%5,%6,2,%7,'%8')")
                   .arg(ticket, time).arg(drug).arg(batch).arg(amount).arg(once).arg(outPrice).arg(place));
}

// Every correction shares the batch key '10x'; amount is signed, so −2 lowers stock.
bool correction(int drug, const QString& place, const QString& date, double amount, double price)
{
    return run(QStringLiteral("insert into InferiorStockInfo (Stock_Index,StockDate,Drug_ID,StockAmount,StockPrice,Cabinet)"
                              " values ('10x','%1',%2,%3,%4,'%5')")
                   .arg(date).arg(drug).arg(amount).arg(price).arg(place));
}

// Drug 1 received into the store room before (A), inside (B) and after (C) the period, moved
// to the counter, taken out, destroyed, sold and corrected before, inside and after it; drug 2
// received into the counter inside the period and sold out. The storage rows hold what is
// left of all that now.
bool seedHistory()
{
    // The operator is set before seeding because later tests call functions that record the
    // operator number 01.
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
    // Identity at the store over From..To: 95 + 50 − 14 − 3 − 2 = 126. Batch R is rejected, so its
    // 30 units are stored but appear in no figure.
    return StockFixture::seed() && exec(QStringLiteral("insert into OperInfo (Oper_ID,OperName,IsActive) values ('01','张三','1')"))
           && receipt("A", 1, Store, "2008-03-01 09:00:00", 100, 2.5) && receipt("B", 1, Store, "2008-03-15 09:00:00", 50, 3)
           && receipt("C", 1, Store, "2008-03-25 09:00:00", 20, 3)
           && receipt("R", 1, Store, "2008-03-15 10:00:00", 30, 3, QStringLiteral("不合格"))
           && receipt("E", 2, Counter, "2008-03-12 09:00:00", 10, 1)
           && move("A", 1, Store, Counter, "2008-03-05 10:00:00", 5, 2.5) && move("A", 1, Store, Counter, "2008-03-15 10:00:00", 8, 2.5)
           && move("B", 1, Store, Counter, "2008-03-22 10:00:00", 4, 3)
           && stockOut("A", Store, "2008-03-12 10:00:00", 3, 2.5)
           && stockOut("A", QVariant(), "2008-03-16 10:00:00", 2, 2.5) // older row: the batch's receiving place
           && stockOut("A", Counter, "2008-03-17 10:00:00", 1, 2.5)
           && destroyed(1, Store, "2008-03-18 00:00:00", 1, 2.5)
           && sale(1, Counter, "2008-03-14 10:00:00", 2, 1, 4) && sale(1, Counter, "2008-03-13 10:00:00", 2, 2, 4)
           && sale(1, Counter, "2008-03-21 10:00:00", 1, 1, 4) && sale(1, Store, "2008-03-19 10:00:00", 3, 1, 4)
           && sale(2, Counter, "2008-03-18 10:00:00", 10, 1, 1.5)
           && correction(1, Store, "2008-03-14 10:00:00", -2, 2.5) && correction(1, Counter, "2008-03-23 10:00:00", 1, 2.5)
           && row("A", Store, 76, 4) && row("B", Store, 46, 4) && row("C", Store, 20, 4) && row("A", Counter, 6, 4)
           && row("B", Counter, 4, 4) && row("E", Counter, 0, 2)
           && row("R", Store, 30, 4); // rejected: stored, never counted
}

// Opening (b), received (st), out (o), sold (sal), corrected (corr) and closing (s) amounts of one
// drug. They are read in the same order as figures() selects them.
struct Figures {
    double b = 0, st = 0, o = 0, sal = 0, corr = 0, s = 0;
};

// Reads one drug's line of the change table just built on this connection.
std::optional<Figures> figures(const QSqlDatabase& db, int drug)
{
    const auto r = Sql::firstRow(db, QStringLiteral("select BAmount,STAmount,OAmount,SalAmount,Amount,SAmount from InOutInfo where Drug_ID=:d"),
                                 {{QStringLiteral(":d"), drug}});
    // No figures when the statement fails or gives an empty record; the tests use this to mean the
    // drug is not listed at that place.
    if (!r || r->isEmpty())
        return std::nullopt;
    return Figures{r->value(0).toDouble(), r->value(1).toDouble(), r->value(2).toDouble(),
                   r->value(3).toDouble(), r->value(4).toDouble(), r->value(5).toDouble()};
}

// The change table's rows keyed by drug: its names and every figure.
std::optional<std::map<int, QStringList>> changeRows(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds)
{
    // Propagates a failed statement as nullopt, so built() can tell failure apart from an empty
    // table.
    const auto rows = Sql::rows(db, sql, binds);
    if (!rows)
        return std::nullopt;
    std::map<int, QStringList> out;
    for (const QSqlRecord& r : *rows) {
        // The figures are kept as text rounded to six places, so whole maps can be compared with
        // ==.
        QStringList v{r.value(QStringLiteral("DrugName")).toString(), r.value(QStringLiteral("Manufacturer")).toString()};
        for (const char* f : {"SAmount", "SSumprice", "STAmount", "STSumprice", "OAmount", "OSumprice", "SalAmount", "SalSumprice",
                              "BAmount", "BSumPrice", "Amount"})
            v << QString::number(r.value(QLatin1String(f)).toDouble(), 'f', 6);
        // Keyed by Drug_ID, so row order does not matter; a second row for the same drug would
        // replace the first.
        out[r.value(QStringLiteral("Drug_ID")).toInt()] = v;
    }
    return out;
}

// Builds the change table, and checks that the screen's walk of the dictionary and its grouped
// statement list the same rows with the same figures.
bool built(const QSqlDatabase& db, const QString& place, const QDate& from, const QDate& to)
{
    // The table must be built before the reads below, since ChangeTableSql reads the rows it
    // holds.
    if (!BuildWarehouseChangeTable(db, place, from, to))
        return false;
    const auto table = changeRows(db, ChangeTableSql(), {});
    // One statement gives both forms: sql walks the dictionary, and wholeSql groups the movements.
    const ChangeTableQuery q = ChangeTableStatement(db, place, from, to);
    const auto walked = changeRows(db, q.sql + QStringLiteral(" order by ") + ChangeTableOrder(), q.binds);
    const auto grouped = changeRows(db, q.wholeSql, q.wholeBinds);
    const QString label = place + QLatin1Char(' ') + from.toString(Qt::ISODate) + QLatin1Char('/') + to.toString(Qt::ISODate);
    // A statement that reports it did not walk fails the check even if its rows match.
    if (!table || !walked || !grouped || !q.walks) {
        qWarning("%s: the change table's statements failed or did not walk", qPrintable(label));
        return false;
    }
    // Both statements must equal the built table. On a mismatch only the table and the walk are
    // logged, for comparison.
    if (*walked != *table || *grouped != *table) {
        for (const auto& [drug, v] : *table)
            qWarning("%s table %d: %s", qPrintable(label), drug, qPrintable(v.join(QLatin1Char(' '))));
        for (const auto& [drug, v] : *walked)
            qWarning("%s walk  %d: %s", qPrintable(label), drug, qPrintable(v.join(QLatin1Char(' '))));
        return false;
    }
    return true;
}

// Each row becomes "MM-dd action batch memo amount". Sorting by Action and Amount after the
// statement's order fixes ties at the same time. An empty memo leaves two spaces, as in "03-11 入库
// P2  7".
QStringList ledgerLines(const LedgerFilter& f)
{
    const LedgerQuery q = LedgerStatement(f, DM().dialect());
    const auto rows = Sql::rows(DM().db(), q.sql + QStringLiteral(" order by ") + q.order + QStringLiteral(",Action,Amount"), q.binds);
    QStringList out;
    // A failed statement yields the single line "failed", so a QCOMPARE shows it instead of an
    // empty list.
    if (!rows)
        return {QStringLiteral("failed")};
    for (const QSqlRecord& r : *rows)
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(DbValue::toDateTime(r.value(QStringLiteral("RecDate"))).toString(QStringLiteral("MM-dd")),
                        r.value(QStringLiteral("Action")).toString(), r.value(QStringLiteral("ProductNo")).toString(),
                        r.value(QStringLiteral("Memo")).toString())
                   .arg(r.value(QStringLiteral("Amount")).toDouble());
    return out;
}

} // namespace

// Every slot with a _data partner runs once per engine row from addEngineRows; screens has none
// and connects to SQLite itself.
class TestPack : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a fresh temporary directory before it connects and seeds.
    void init() { tempDir(); }
    void changeTable_data() { addEngineRows(); }
    void changeTable();
    void periods_data() { addEngineRows(); }
    void periods();
    void twoConnections_data() { addEngineRows(); }
    void twoConnections();
    void stockOutKeepsPlace_data() { addEngineRows(); }
    void stockOutKeepsPlace();
    void openingAndPutBack_data() { addEngineRows(); }
    void openingAndPutBack();
    void destructionWithoutPlace_data() { addEngineRows(); }
    void destructionWithoutPlace();
    void herbalCompoundDraws_data() { addEngineRows(); }
    void herbalCompoundDraws();
    void screenRebuilds_data() { addEngineRows(); }
    void screenRebuilds();
    void ledger_data() { addEngineRows(); }
    void ledger();
    void screens();
};

// Checks the figures at both places against the seed, then the identity for every listed drug.
void TestPack::changeTable()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedHistory());

    QVERIFY(built(DM().db(), Store, From, To));
    auto f = figures(DM().db(), 1);
    QVERIFY(f);
    // 95 at the start (100 less the move of 03-05), 126 at the end (142 now less C and the move of 03-22).
    QCOMPARE(f->b, 95.0);
    QCOMPARE(f->st, 50.0);
    QCOMPARE(f->o, 14.0); // move 8, stock outs 3 and 2 (older row), destruction 1
    QCOMPARE(f->sal, 3.0);
    QCOMPARE(f->corr, -2.0);
    QCOMPARE(f->s, 126.0);
    QVERIFY(!figures(DM().db(), 2)); // nothing of drug 2 at the store room
    const auto value = scalar(QStringLiteral("select SSumprice from InOutInfo where Drug_ID=1")).toDouble();
    // Stock now at batch prices, less batch C (20 × 3, received after the period), plus the 4 × 3
    // moved out on 03-22.
    QCOMPARE(value, 76 * 2.5 + 46 * 3 + 20 * 3 - 20 * 3 + 4 * 3);

    // Counter: 5 moved in before, 8 moved in on 03-15, 1 taken out on 03-17, 6 sold, so 5 + 8 − 1
    // − 6 = 6.
    QVERIFY(built(DM().db(), Counter, From, To));
    f = figures(DM().db(), 1);
    QVERIFY(f);
    QCOMPARE(f->b, 5.0);
    QCOMPARE(f->st, 8.0);
    QCOMPARE(f->o, 1.0);
    QCOMPARE(f->sal, 6.0); // 2 and 2 doses of 2
    QCOMPARE(f->s, 6.0);
    // Sold out, no stock now: still listed.
    f = figures(DM().db(), 2);
    QVERIFY(f);
    QCOMPARE(f->st, 10.0);
    QCOMPARE(f->sal, 10.0);
    QCOMPARE(f->s, 0.0);
    // 10 units sold at 1.5 give 15, so the sale value is the sale line's OutPrice × amount.
    QCOMPARE(scalar(QStringLiteral("select SalSumprice from InOutInfo where Drug_ID=2")).toDouble(), 15.0);

    // Every drug at both places, and for a period ending today, which closes at the stock now.
    for (const QString& place : {Store, Counter}) {
        for (const QDate& end : {To, QDate::currentDate()}) {
            QVERIFY(built(DM().db(), place, From, end));
            const auto rows = Sql::rows(DM().db(), QStringLiteral("select Drug_ID,BAmount,STAmount,OAmount,SalAmount,Amount,SAmount from InOutInfo"));
            QVERIFY(rows && !rows->empty());
            for (const QSqlRecord& r : *rows) {
                // Opening + in − out − sold + corrected must equal closing, within 1e-6 for
                // floating sums.
                const double sum = r.value(1).toDouble() + r.value(2).toDouble() - r.value(3).toDouble() - r.value(4).toDouble()
                                   + r.value(5).toDouble();
                QVERIFY2(qAbs(sum - r.value(6).toDouble()) < 1e-6, qPrintable(place + r.value(0).toString()));
                if (end == QDate::currentDate()) {
                    // Only accepted batches count here, which keeps the rejected R out of the
                    // stock now.
                    const double now = scalar(QStringLiteral("select sum(S.StockAmount) from StorageInfo S join StockInfo ST on S.Stock_Index=ST.Stock_Index"
                                                             " where S.Cabinet='%1' and ST.Drug_ID=%2 and ST.Conclusion='合格'")
                                                  .arg(place, r.value(0).toString()))
                                           .toDouble();
                    QCOMPARE(r.value(6).toDouble(), now);
                }
            }
        }
    }
}

// Short and long periods, with and without movements after them: a long period sums the sale
// lines drug by drug, a short one by time, and both must give the same figures.
void TestPack::periods()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedHistory());
    struct Case {
        QString place;
        QDate from, to;
        double st, o, sal, salValue, corr, s, b;
    };
    // Reversed dates: the counter's 10 now, plus the 1 sold on 03-21, less the 4 moved in on 03-22
    // and the +1 correction of 03-23, gives 6 as both opening and closing.
    const Case cases[] = {
        {Counter, QDate(2008, 1, 1), QDate(2008, 12, 31), 17, 1, 7, 28, 1, 10, 0},
        {Counter, QDate(2007, 12, 1), QDate(2008, 3, 13), 5, 0, 4, 16, 0, 1, 0},
        {Counter, QDate(2008, 3, 14), QDate(2008, 3, 21), 8, 1, 3, 12, 0, 5, 1},
        {Store, QDate(2008, 1, 1), QDate(2008, 12, 31), 170, 23, 3, 12, -2, 142, 0},
        {Store, QDate(2007, 12, 1), QDate(2008, 3, 13), 100, 8, 0, 0, 0, 92, 0},
        // Dates picked the wrong way round: nothing within, and only what happened from the
        // first date on is taken back from the stock now.
        {Counter, QDate(2008, 3, 20), QDate(2008, 3, 10), 0, 0, 0, 0, 0, 6, 6},
    };
    for (const Case& c : cases) {
        const QString label = c.place + c.from.toString(Qt::ISODate) + QLatin1Char('/') + c.to.toString(Qt::ISODate);
        QVERIFY2(built(DM().db(), c.place, c.from, c.to), qPrintable(label));
        const auto f = figures(DM().db(), 1);
        QVERIFY2(f, qPrintable(label));
        const double salValue = scalar(QStringLiteral("select SalSumprice from InOutInfo where Drug_ID=1")).toDouble();
        // Exact comparisons: all figures are sums of small whole or half values. The message
        // prints the actual figures in the order of the case fields.
        QVERIFY2(f->st == c.st && f->o == c.o && f->sal == c.sal && salValue == c.salValue && f->corr == c.corr && f->s == c.s
                     && f->b == c.b,
                 qPrintable(QStringLiteral("%1: %2 %3 %4 %5 %6 %7 %8")
                                .arg(label)
                                .arg(f->st)
                                .arg(f->o)
                                .arg(f->sal)
                                .arg(salValue)
                                .arg(f->corr)
                                .arg(f->s)
                                .arg(f->b)));
    }
}

// A second connection with the same parameters builds the table for the other place. Each
// connection must keep reading its own rows.
void TestPack::twoConnections()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedHistory());
    QString err;
    QVERIFY2(OpenConnection(QStringLiteral("second"), DM().params(), &err), qPrintable(err));
    {
        // The inner block ensures this handle is gone before removeDatabase, which Qt warns about
        // if a connection is still referenced.
        QSqlDatabase other = QSqlDatabase::database(QStringLiteral("second"));
        QVERIFY(built(DM().db(), Store, From, To));
        QVERIFY(built(other, Counter, From, To));
        // Each connection still lists its own place.
        QCOMPARE(figures(DM().db(), 1)->s, 126.0);
        QVERIFY(!figures(DM().db(), 2));
        QCOMPARE(figures(other, 1)->s, 6.0);
        QVERIFY(figures(other, 2));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("second"));
}

void TestPack::stockOutKeepsPlace()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedHistory());
    StockOutInput in;
    // A new counter row of batch A with 3 units. The stock out is taken from it, not from the
    // store row.
    in.storageIndex = row("A", Counter, 3, 4);
    in.stockIndex = QStringLiteral("A");
    in.amount = 1;
    in.price = 2.5;
    in.kindId = 1;
    in.operId = QStringLiteral("01");
    QCOMPARE(TakeStockOut(DM().db(), in), StockOutOutcome::Done);
    QCOMPARE(scalar(QStringLiteral("select Cabinet from StockOutInfo where StockOutAmount=1 and Oper_ID='01'")).toString(), Counter);
    // Counted at the counter, not at the batch's store room.
    QVERIFY(built(DM().db(), Counter, From, QDate::currentDate()));
    // 1 from 03-17 plus the 1 just taken, over From..today.
    QCOMPARE(figures(DM().db(), 1)->o, 2.0);
}

void TestPack::openingAndPutBack()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedHistory());
    // Key of a batch's storage row at a place. Each (batch, place) pair has one row in this seed.
    const auto storageRow = [](const char* batch, const QString& place) {
        return scalar(QStringLiteral("select AutoIndex from StorageInfo where Stock_Index='%1' and Cabinet='%2'").arg(QLatin1String(batch), place))
            .toInt();
    };
    // Two packs of batch A opened at the counter, a return of 3 put back into batch B at the store room, both today.
    PackOpening o;
    o.row.AutoIndex = storageRow("A", Counter);
    o.row.Stock_Index = QStringLiteral("A");
    o.row.Drug_ID = 1;
    o.packs = 2;
    o.partAmount = 10;
    o.partInPrice = 0.25;
    o.partOutPrice = 0.4;
    o.cabinet = Counter;
    QString err;
    // Opens two packs of batch A at the counter. The check at 999 values them as 2 units out at
    // batch A's 2.5.
    QCOMPARE(OpenPacks(DM().db(), o, nullptr, &err), OpenPacksResult::Opened);
    QVERIFY(Sql::exec(DM().db(),
                      QStringLiteral("insert into ReturnDrug (Drug_ID,inPrice,Amount,ReturnTime,ReturnPrice,Discount) values (1,3,3,:t,4,100)"),
                      {{QStringLiteral(":t"), QDateTime::currentDateTime()}}));
    InspectInput in;
    in.returnIndex = scalar(QStringLiteral("select max(AutoIndex) from ReturnDrug")).toInt();
    in.outcome = InspectOutcome::BackToStock;
    in.inspectorId = QStringLiteral("01");
    in.storageRow = storageRow("B", Store);
    // The return of 3 goes back into batch B's store row, and ReturnDrug takes that batch and
    // place.
    QCOMPARE(InspectReturn(DM().db(), in, QDateTime::currentDateTime()).status, InspectStatus::Done);
    QCOMPARE(scalar(QStringLiteral("select Stock_Index from ReturnDrug")).toString(), QStringLiteral("B"));
    QCOMPARE(scalar(QStringLiteral("select Cabinet from ReturnDrug")).toString(), Store);

    // A period that ended before them keeps its figures.
    QVERIFY(built(DM().db(), Store, From, To));
    QCOMPARE(figures(DM().db(), 1)->b, 95.0);
    QCOMPARE(figures(DM().db(), 1)->s, 126.0);
    QVERIFY(built(DM().db(), Counter, From, To));
    QCOMPARE(figures(DM().db(), 1)->s, 6.0);

    // A period ending today: the put-back is in at the store room, the opening out at the counter,
    // and the opening stock stays what it was (the identity itself is checked by changeTable).
    QVERIFY(built(DM().db(), Store, From, QDate::currentDate()));
    auto f = figures(DM().db(), 1);
    // Up to today the store also receives C's 20 and the 3 put back.
    QCOMPARE(f->st, 50.0 + 20 + 3);
    // The 3 put back make B's row 49, and C's 20 is counted.
    QCOMPARE(f->s, 76.0 + 49 + 20);
    QCOMPARE(f->b, 95.0);
    QCOMPARE(scalar(QStringLiteral("select STSumprice from InOutInfo where Drug_ID=1")).toDouble(), 50 * 3.0 + 20 * 3 + 3 * 3);
    QVERIFY(built(DM().db(), Counter, From, QDate::currentDate()));
    f = figures(DM().db(), 1);
    QCOMPARE(f->o, 1.0 + 2);
    QCOMPARE(f->s, 4.0 + 4);
    QCOMPARE(f->b, 5.0);
    // The older stock out of 1 at 2.5 and the 2 opened units at 2.5.
    QCOMPARE(scalar(QStringLiteral("select OSumprice from InOutInfo where Drug_ID=1")).toDouble(), 1 * 2.5 + 2 * 2.5);
}

void TestPack::destructionWithoutPlace()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedHistory());
    // Batch P1 of drug 2 was received at the store room first and last at the counter (E).
    QVERIFY(receipt("D", 2, Store, "2008-03-01 09:00:00", 5, 1));
    // Destructions without a place. The store count rises from 14 to 15, so drug 1's goes to the
    // store; drug 2's goes to the counter, where its P1 was last received.
    QVERIFY(run(QStringLiteral("insert into DestroyInfo (Drug_ID,ProductNo,Amount,DTime,price) values (1,'P1',1,'2008-03-19 00:00:00',2.5),"
                               "(2,'P1',2,'2008-03-19 00:00:00',1)")));
    QVERIFY(built(DM().db(), Store, From, To));
    QCOMPARE(figures(DM().db(), 1)->o, 15.0);
    QVERIFY(!figures(DM().db(), 2));
    QVERIFY(built(DM().db(), Counter, From, To));
    QCOMPARE(figures(DM().db(), 1)->o, 1.0);
    QCOMPARE(figures(DM().db(), 2)->o, 2.0);
    // 2 units at price 1.
    QCOMPARE(scalar(QStringLiteral("select OSumprice from InOutInfo where Drug_ID=2")).toDouble(), 2.0);
}

// 100 g of 当归 and of 黄芪 received at the counter today; the compound 补气汤 (当归 2 + 黄芪 1 a
// dose) sold in 2 doses through the till: its components' draws are the counter's sales of
// them in the change table (every form of it) and in the ledger; the compound's line stays the
// compound's. A return of the compound puts nothing back and changes none of it.
void TestPack::herbalCompoundDraws()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedHistory());
    const QString today = DbValue::dateTimeText(QDateTime(QDate::currentDate(), QTime(8, 0)));
    QVERIFY(addDrug(5, QStringLiteral("当归"), QStringLiteral("DG")) && addDrug(6, QStringLiteral("黄芪"), QStringLiteral("HQ"))
            && addCompound(7, QStringLiteral("补气汤"), QStringLiteral("BQT"), {{5, 2}, {6, 1}})
            && receipt("DG", 5, Counter, today, 100, 0.2, "合格", 1, "D1") && receipt("HQ", 6, Counter, today, 100, 0.1, "合格", 1, "H1"));
    // Storage rows with out prices 0.5 and 0.3; these prices, not the compound's 1.5, value the
    // component sales below.
    const int dg = row("DG", Counter, 100, 0.5);
    const int hq = row("HQ", Counter, 100, 0.3);
    QVERIFY(dg && hq);
    NewHerbalLine line;
    line.compoundId = 7;
    line.doses = 2;
    line.outPrice = 1.5;
    line.operId = line.salerId = QStringLiteral("01");
    QCOMPARE(int(AddHerbalLineToTemp(DM().db(), line).status), int(AddLineResult::Added));
    SettleRequest walkIn;
    walkIn.operId = QStringLiteral("01");
    walkIn.cash = 100;
    const SettleResult sold = SettleSale(DM().db(), walkIn);
    QCOMPARE(int(sold.status), int(SettleStatus::Settled));
    // Two doses draw 2 × 2 of 当归 and 2 × 1 of 黄芪.
    QCOMPARE(MovesFixture::stockOf(dg), 96.0);
    QCOMPARE(MovesFixture::stockOf(hq), 98.0);

    const QDate now = QDate::currentDate();
    const auto checkTable = [&] {
        QVERIFY(built(DM().db(), Counter, now, now));
        // Sale values 4 × 0.5 = 2.0 and 2 × 0.3 = 0.6, drawn at the components' storage out
        // prices.
        for (const auto& [drug, sale, value, left] : {std::tuple{5, 4.0, 2.0, 96.0}, std::tuple{6, 2.0, 0.6, 98.0}}) {
            const auto f = figures(DM().db(), drug);
            QVERIFY(f);
            QCOMPARE(f->b, 0.0);
            QCOMPARE(f->st, 100.0);
            QCOMPARE(f->sal, sale);
            QCOMPARE(f->s, left);
            QCOMPARE(scalar(QStringLiteral("select SalSumprice from InOutInfo where Drug_ID=%1").arg(drug)).toDouble(), value);
        }
        // The compound has no storage row at any place, so the change table never lists it.
        QVERIFY(!figures(DM().db(), 7)); // the compound has no stock anywhere
        // Before the sale nothing was there yet.
        QVERIFY(built(DM().db(), Counter, now.addDays(-1), now.addDays(-1)));
        QCOMPARE(figures(DM().db(), 5)->s, 0.0);
        QCOMPARE(figures(DM().db(), 5)->sal, 0.0);
    };
    checkTable();
    // (The sale line's time is its day; the receipt came at eight.)
    QCOMPARE(ledgerLines({now, now, 5, QString()}), (QStringList{QStringLiteral("%1 零售 D1 %2 -4").arg(now.toString(QStringLiteral("MM-dd")), sold.ticket),
                                                                 QStringLiteral("%1 入库 D1 华东医药 100").arg(now.toString(QStringLiteral("MM-dd")))}));
    // 黄芪 filtered by its batch H1 gives the receipt and the draw.
    QCOMPARE(ledgerLines({now, now, 6, QStringLiteral("H1")}).size(), 2);
    // The compound's own line has no batch, hence the double space, and keeps its 2 doses.
    QCOMPARE(ledgerLines({now, now, 7, QString()}), (QStringList{QStringLiteral("%1 零售  %2 -2").arg(now.toString(QStringLiteral("MM-dd")), sold.ticket)}));
    const LedgerQuery ledger = LedgerStatement({now, now, 5, QString()}, DM().dialect());
    // 100 × 0.2 in at purchase price, less 4 × 0.5 out at out price: 18.
    QCOMPARE(Sql::scalar(DM().db(), QStringLiteral("select sum(SumAmount) from (%1) L").arg(ledger.sql), ledger.binds)->toDouble(), 100 * 0.2 - 4 * 0.5);

    ReturnLine back;
    back.saleIndex = scalar(QStringLiteral("select AutoIndex from SaleDetail where Drug_ID=7")).toInt();
    back.ticketNo = sold.ticket;
    back.drugId = 7;
    back.quantity = 2;
    back.price = 1.5;
    // A return of the compound leads checkTable to find exactly the figures it found before the
    // return.
    QCOMPARE(int(ConfirmReturn(DM().db(), {back}, 0, QStringLiteral("01"), QDateTime::currentDateTime()).status), int(ReturnStatus::Returned));
    checkTable();
}

void TestPack::ledger()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedHistory());
    // Two identical sale lines, and a receipt whose supplier is gone.
    QVERIFY(sale(1, Counter, "2008-03-11 08:00:00", 1, 1, 4, "T9", "P2"));
    // Two identical lines stay two lines in the ledger.
    QVERIFY(sale(1, Counter, "2008-03-11 08:00:00", 1, 1, 4, "T9", "P2"));
    // Supplier 99 has no row and batch N has none at all; both receipts show an empty memo.
    QVERIFY(receipt("G", 1, Store, "2008-03-11 07:00:00", 7, 2, "合格", 99, "P2"));
    QVERIFY(receipt("N", 1, Store, "2008-03-11 07:30:00", 6, 2, "合格", QVariant(), "P2"));
    QVERIFY(stockOut("G", Store, "2008-03-11 09:00:00", 1, 2));

    const QStringList batch = ledgerLines({From, To, 1, QStringLiteral("P2")});
    QCOMPARE(batch, (QStringList{"03-11 入库 P2  7", "03-11 入库 P2  6", "03-11 零售 P2 T9 -1", "03-11 零售 P2 T9 -1",
                                 "03-11 普通出库 P2 out -1"}));
    // Every drug: the rejected receipt too, in time order; nothing outside the days.
    const QStringList all = ledgerLines({From, To, QVariant(), QString()});
    // The ledger lists no moves, destructions or corrections, though some fall within the days.
    // Sale 03-21 is after To.
    QCOMPARE(all.size(), 5 + 3 /*B,R,E*/ + 3 /*outs*/ + 4 /*sales*/);
    QStringList times = all;
    // Only the MM-dd prefix is compared, so this checks the order of the days, not of times within
    // a day.
    for (QString& t : times)
        t = t.left(5);
    QStringList sorted = times;
    sorted.sort();
    QCOMPARE(times, sorted);
    // Drug 2: receipt E from supplier 1 and the sale of 10 on ticket T1.
    QCOMPARE(ledgerLines({From, To, 2, QString()}), (QStringList{"03-12 入库 P1 华东医药 10", "03-18 零售 P1 T1 -10"}));
}

// 查询 again while the list shows the last table, and after its print, empties and rebuilds it.
void TestPack::screenRebuilds()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedHistory());
    Msg::Recorder rec;
    TfrmPack1& t = *frmPack1();
    ScreenBase::showEmbedded(&t);
    t.CBCabinet->setCurrentText(Counter);
    t.DateTimePicker1->setDate(From);
    t.DateTimePicker2->setDate(To);
    t.Button1->click();
    // Drugs 1 and 2 at the counter.
    QCOMPARE(t.wwDBGrid3->rowCountAll(), 2);
    printed([&] { t.BitBtn1->click(); });
    t.CBCabinet->setCurrentText(Store);
    t.Button1->click();
    // After the print, the store gives the single line of drug 1 with opening 95.
    QCOMPARE(t.wwDBGrid3->rowCountAll(), 1);
    QCOMPARE(t.wwDBGrid3->valueAt(0, QStringLiteral("BAmount")).toDouble(), 95.0);
    // No message may have been shown during either query or the print.
    QVERIFY2(rec.records.empty(), qPrintable(rec.texts().join(";")));
}

void TestPack::screens()
{
    // The screens are checked on SQLite only.
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedHistory());
    Msg::Recorder rec;

    TfrmPack1& t = *frmPack1();
    ScreenBase::showEmbedded(&t);
    QCOMPARE(t.CBCabinet->count(), 2);
    t.CBCabinet->setCurrentText(Store);
    t.DateTimePicker1->setDate(From);
    t.DateTimePicker2->setDate(To);
    t.Button1->click();
    QCOMPARE(t.wwDBGrid3->rowCountAll(), 1);
    QCOMPARE(t.wwDBGrid3->valueAt(0, QStringLiteral("BAmount")).toDouble(), 95.0);
    const QString sheet = printed([&] { t.BitBtn1->click(); });
    // The print's text is checked only when it can be extracted.
    if (havePdfToText()) {
        for (const char* s : {"仓库变动表", "时间：2008-03-10 - 2008-03-20", "仓库：药库", "药品信息", "期初信息", "本期信息", "阿莫西林", "126.00"})
            QVERIFY2(sheet.contains(QString::fromUtf8(s)), s);
    }

    TfrmPack& p = *frmPack();
    ScreenBase::showEmbedded(&p);
    p.DateTimePicker1->setDate(From);
    p.DateTimePicker2->setDate(To);
    p.edt_ProductNo->setText(QStringLiteral("P1"));
    p.edtPY->setText(QStringLiteral("BLF"));
    // Emitting the search signal runs the drug lookup; take() picks the one match, drug 2.
    emit p.edtPY->searchRequested(QStringLiteral("BLF"));
    QVERIFY(p.wwDBGrid2->take());
    QCOMPARE(p.chosenDrug().toInt(), 2);
    QCOMPARE(p.edtName->text(), QStringLiteral("布洛芬"));
    QVERIFY(p.QueryDrugLedger());
    // The same two lines as the ledger test gives for drug 2.
    QCOMPARE(p.wwDBGrid1->rowCountAll(), 2);
    const QString book = printed([&] { p.BitBtn4->click(); });
    if (havePdfToText()) {
        for (const char* s : {"药品进出明细帐", "布洛芬", "零售", "-10.00", "打印时间："})
            QVERIFY2(book.contains(QString::fromUtf8(s)), s);
    }
    // Emptying the code forgets the drug.
    p.edtPY->clear();
    // An empty search clears the chosen drug and its name.
    emit p.edtPY->searchRequested(QString());
    QVERIFY(!p.chosenDrug().isValid());
    QVERIFY(p.edtName->text().isEmpty());
    QVERIFY2(rec.records.empty(), qPrintable(rec.texts().join(";")));
}

// The moc include is needed because TestPack is declared with Q_OBJECT in this file.
QTEST_MAIN(TestPack)
#include "test_pack.moc"
