// Every writer that takes stock out of a storage row (sale, herbal sale, pack opening, stock
// out, move, correction, destruction), on both engines: against a take that another
// connection holds uncommitted, and in pairs racing on one row from two connections. The row
// never falls below zero and every unit is accounted for: in = taken out + left.
#include "DataModule.h"
#include "Msg.h"
#include "Notice.h"
#include "Relay.h"
#include "Sql.h"
#include "TestSupport.h"

#include "quality/DrugDestroyData.h"
#include "sales/PartOpenData.h"
#include "sales/SettleData.h"
#include "stock/CabinetChangeData.h"
#include "stock/ChangePriceData.h"
#include "stock/StockOutData.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <array>
#include <atomic>
#include <barrier>
#include <functional>
#include <thread>

using namespace TestSupport;

namespace {

const QString Counter = QStringLiteral("柜台");
const QString Store = QStringLiteral("药库");
constexpr int Drug = 1;     // sold whole, by the part and as a herbal component
constexpr int Compound = 2; // a herbal compound of drug 1

enum Writer { Sale, Herbal, OpenPack, StockOut, Move, Correction, Destruction, WriterCount };
const char* const WriterNames[WriterCount] = {"sale", "herbal", "open packs", "stock out", "move", "correction", "destruction"};

enum class Result { Taken, Moved, Refused, Failed };

struct Row {
    QString batch;
    int index = 0;
};

bool seed()
{
    DrugSeed compound;
    compound.id = Compound;
    compound.name = QStringLiteral("银翘散");
    compound.herbal = 1;
    return addOperator(QStringLiteral("01"), QStringLiteral("张三")) && addOperator(QStringLiteral("02"), QStringLiteral("李四"))
           && addPlace(Counter, true) && addPlace(Store, false) && addDrug(Drug, QStringLiteral("阿莫西林胶囊"), QStringLiteral("AMXL"))
           && addDrug(compound);
}

// A batch of drug 1 with one row of `amount` units at the counter.
Row addRow(int n, double amount)
{
    Row r;
    r.batch = QStringLiteral("20240101080000%1").arg(n, 3, 10, QLatin1Char('0'));
    if (addBatch(r.batch, Drug, QStringLiteral("合格"), 8))
        r.index = addStorage(r.batch, Counter, amount, retail(10));
    return r;
}

double left(const Row& r)
{
    return scalar(QStringLiteral("select coalesce(sum(StockAmount),0) from StorageInfo where Stock_Index='%1'").arg(r.batch)).toDouble();
}

// What a writer does before it takes (a till's open line, a count read off the row), on db.
// Gives what the take needs, or an error text.
QVariant prepare(Writer w, const QSqlDatabase& db, const Row& r, const QString& oper, QString* error)
{
    Sql::Error err;
    switch (w) {
    case Sale: {
        OpenLineSeed l;
        l.operId = oper;
        l.storageIndex = r.index;
        l.drugId = Drug;
        l.price = 10;
        l.place = Counter;
        if (!addOpenLine(db, l))
            *error = QStringLiteral("open line");
        return {};
    }
    case Herbal: {
        const auto line = Sql::scalar(db,
                                      QStringLiteral("insert into SaleTemp (Storage_Index,Drug_ID,SaleAmount,SaleOnce,InPrice,OutPrice,"
                                                     "OutPrice1,Oper_ID,Sale_ID,IsPart) values (:c,:c2,1,1,4,5,5,:o,:o2,0) returning AutoIndex"),
                                      {{QStringLiteral(":c"), Compound}, {QStringLiteral(":c2"), Compound},
                                       {QStringLiteral(":o"), oper}, {QStringLiteral(":o2"), oper}},
                                      &err);
        if (!line || !Sql::exec(db, QStringLiteral("insert into SaleTempHerbal (Line_Index,Storage_Index,Drug_ID,Amount,InPrice,OutPrice)"
                                                   " values (:l,:s,:d,1,8,10)"),
                                {{QStringLiteral(":l"), line->toInt()}, {QStringLiteral(":s"), r.index}, {QStringLiteral(":d"), Drug}}, &err))
            *error = err.text;
        return {};
    }
    case Correction: {
        const auto book = Sql::scalar(db, QStringLiteral("select StockAmount from StorageInfo where AutoIndex=:a"),
                                      {{QStringLiteral(":a"), r.index}}, &err);
        if (!book)
            *error = err.text;
        return book ? *book : QVariant();
    }
    default:
        return {};
    }
}

// Takes one unit of the row as the writer does.
// One pack of the row taken out (at 8, out at 10, the first kind of stock out).
StockOutInput oneOut(const Row& r, const QString& oper)
{
    StockOutInput in;
    in.storageIndex = r.index;
    in.stockIndex = r.batch;
    in.amount = 1;
    in.price = 8;
    in.kindId = 1;
    in.operId = oper;
    in.outPrice = 10;
    return in;
}

Result take(Writer w, const QSqlDatabase& db, const Row& r, const QString& oper, const QVariant& prepared, QString* error)
{
    const QDateTime now = QDateTime::currentDateTime();
    switch (w) {
    case Sale:
    case Herbal: {
        SettleRequest q;
        q.operId = oper;
        q.cash = 1000;
        const SettleResult s = SettleSale(db, q);
        if (s.status == SettleStatus::Settled)
            return Result::Taken;
        *error = s.error;
        if (s.status != SettleStatus::NotEnoughStock)
            return Result::Failed;
        // The till takes its line back.
        Sql::Error err;
        if (!Sql::exec(db, QStringLiteral("delete from SaleTempHerbal where Line_Index in (select AutoIndex from SaleTemp where Oper_ID=:o)"),
                       {{QStringLiteral(":o"), oper}}, &err)
            || !Sql::exec(db, QStringLiteral("delete from SaleTemp where Oper_ID=:o"), {{QStringLiteral(":o"), oper}}, &err)) {
            *error = err.text;
            return Result::Failed;
        }
        return Result::Refused;
    }
    case OpenPack: {
        PackOpening o;
        o.row.AutoIndex = r.index;
        o.row.Stock_Index = r.batch;
        o.row.Drug_ID = Drug;
        o.packs = 1;
        o.partAmount = 10;
        o.partInPrice = 0.8;
        o.partOutPrice = 1;
        o.cabinet = Counter;
        switch (OpenPacks(db, o, nullptr, error)) {
        case OpenPacksResult::Opened: return Result::Taken;
        case OpenPacksResult::NotEnoughStock: return Result::Refused;
        default: return Result::Failed;
        }
    }
    case StockOut: {
        switch (TakeStockOut(db, oneOut(r, oper), error)) {
        case StockOutOutcome::Done: return Result::Taken;
        case StockOutOutcome::NotEnoughStock: return Result::Refused;
        default: return Result::Failed;
        }
    }
    case Move: {
        MoveInput in;
        in.sourceIndex = r.index;
        in.stockIndex = r.batch;
        in.drugId = Drug;
        in.fromCabinet = Counter;
        in.toCabinet = Store;
        in.amount = 1;
        in.stockPrice = 8;
        in.when = now;
        switch (MoveStock(db, in, nullptr, error)) {
        case MoveOutcome::Moved: return Result::Moved;
        case MoveOutcome::NotEnoughStock: return Result::Refused;
        default: return Result::Failed;
        }
    }
    case Correction: {
        // One unit short at the count; a row gone or empty has nothing to count down.
        if (!prepared.isValid() || prepared.toDouble() < 1)
            return Result::Refused;
        CorrectionInput in;
        in.storageIndex = r.index;
        in.bookAmount = prepared.toDouble();
        in.counted = in.bookAmount - 1;
        in.operId = oper;
        in.when = now;
        switch (CorrectStock(db, in, error)) {
        case CorrectionOutcome::Corrected: return Result::Taken;
        case CorrectionOutcome::BookChanged: return Result::Refused;
        default: return Result::Failed;
        }
    }
    case Destruction: {
        DestroyInput in;
        in.storageIndex = r.index;
        in.drugId = Drug;
        in.cabinet = Counter;
        in.price = 8;
        in.amount = 1;
        in.operId = oper;
        in.when = now.date();
        switch (DestroyDrug(db, in, error)) {
        case DestroyOutcome::Done: return Result::Taken;
        case DestroyOutcome::NotEnoughStock: return Result::Refused;
        default: return Result::Failed;
        }
    }
    case WriterCount:
        break;
    }
    return Result::Failed;
}

} // namespace

class TestStockWriters : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tempDir(); }
    void init()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seed());
    }

    void refusesWhatAnotherTakeHolds_data() { addEngineRows(); }
    void refusesWhatAnotherTakeHolds();
    void pairsRacingOnOneRow_data() { addEngineRows(); }
    void pairsRacingOnOneRow();
    void lostCommitNotStoredTwice_data() { addEngineRows(); }
    void lostCommitNotStoredTwice();
};

// Each writer has done its checks while another connection holds the row's last unit taken
// but not committed; once that commits, the writer's own take must find nothing left.
void TestStockWriters::refusesWhatAnotherTakeHolds()
{
    const ConnectionParams params = DM().params();
    for (int n = 0; n < WriterCount; ++n) {
        const Writer w = Writer(n);
        const QString name = QString::fromLatin1(WriterNames[w]);
        const Row r = addRow(n + 1, 1);
        QVERIFY(r.index);
        QString error;
        const QVariant prepared = prepare(w, DM().db(), r, QStringLiteral("01"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(name + QStringLiteral(": ") + error));

        ThreadConnection holderConnection(QStringLiteral("holder"), params);
        QVERIFY2(holderConnection.ok(), qPrintable(holderConnection.error()));
        const QSqlDatabase holder = holderConnection.db();
        Transaction held(holder);
        QVERIFY(held.begin());
        const auto taken = Sql::execCount(holder, QStringLiteral("update StorageInfo set StockAmount=StockAmount-1 where AutoIndex=:a and StockAmount>=1"),
                                          {{QStringLiteral(":a"), r.index}});
        QVERIFY(taken && *taken == 1);

        std::atomic<bool> finished{false};
        Result result = Result::Failed;
        QString takeError;
        std::thread till([&] {
            {
                ThreadConnection c(QStringLiteral("till"), params);
                if (!c.ok())
                    takeError = c.error();
                else
                    result = take(w, c.db(), r, QStringLiteral("01"), prepared, &takeError);
            }
            finished = true;
        });
        // PostgreSQL: until the writer waits for the held row (or has finished without waiting);
        // SQLite: the writer waits for the held write transaction to end.
        if (currentEngine() == Engine::PostgreSQL) {
            QElapsedTimer t;
            t.start();
            while (!finished && lockWaiters() == 0 && t.elapsed() < 10000)
                QThread::msleep(5);
        } else {
            QThread::msleep(100);
        }
        const bool committed = held.commit();
        till.join();
        QVERIFY(committed);

        QVERIFY2(result == Result::Refused, qPrintable(QStringLiteral("%1: result %2 %3").arg(name).arg(int(result)).arg(takeError)));
        QVERIFY2(left(r) == 0, qPrintable(name + QStringLiteral(": ") + QString::number(left(r))));
    }
    QCOMPARE(count(QStringLiteral("select count(*) from StorageInfo where StockAmount<0")), 0);
}

// Each pair of writers (a writer with itself too) on a row of 4 units: three takes each, both
// threads taking at the same moment.
void TestStockWriters::pairsRacingOnOneRow()
{
    constexpr int Rounds = 3;
    constexpr double Units = 4;
    struct Pair {
        Writer a, b;
        Row row;
        std::array<int, 2> taken{0, 0}; // taken out of the batch, by thread
        std::array<int, 2> moved{0, 0}; // moved to another row of the batch
    };
    std::vector<Pair> pairs;
    for (int a = 0; a < WriterCount; ++a)
        for (int b = a; b < WriterCount; ++b) {
            pairs.push_back({Writer(a), Writer(b), addRow(int(pairs.size()) + 1, Units), {0, 0}, {0, 0}});
            QVERIFY(pairs.back().row.index);
        }

    const ConnectionParams params = DM().params();
    std::barrier sync(2);
    std::array<QString, 2> failures;
    auto till = [&](int n) {
        ThreadConnection c(QStringLiteral("till%1").arg(n), params);
        const QString oper = n == 0 ? QStringLiteral("01") : QStringLiteral("02");
        for (Pair& p : pairs)
            for (int round = 0; round < Rounds; ++round) {
                const Writer w = n == 0 ? p.a : p.b;
                QString error;
                const QVariant prepared = c.ok() ? prepare(w, c.db(), p.row, oper, &error) : QVariant();
                sync.arrive_and_wait();
                if (!c.ok() || !error.isEmpty()) {
                    failures[n] += c.ok() ? error : c.error();
                    continue;
                }
                const Result res = take(w, c.db(), p.row, oper, prepared, &error);
                if (res == Result::Taken)
                    ++p.taken[n];
                else if (res == Result::Moved)
                    ++p.moved[n];
                else if (res == Result::Failed)
                    failures[n] += QStringLiteral("%1 on %2: %3\n").arg(QString::fromLatin1(WriterNames[w]), p.row.batch, error);
            }
    };
    std::thread a(till, 0);
    std::thread b(till, 1);
    a.join();
    b.join();
    QVERIFY2(failures[0].isEmpty(), qPrintable(failures[0]));
    QVERIFY2(failures[1].isEmpty(), qPrintable(failures[1]));

    QCOMPARE(count(QStringLiteral("select count(*) from StorageInfo where StockAmount<0")), 0);
    for (const Pair& p : pairs) {
        const QString pair = QString::fromLatin1(WriterNames[p.a]) + QStringLiteral(" + ") + QString::fromLatin1(WriterNames[p.b]);
        // Moved units are still in the batch's rows; every other take has left it.
        QVERIFY2(p.taken[0] + p.taken[1] + left(p.row) == Units,
                 qPrintable(QStringLiteral("%1: %2 + %3 taken, %4 left").arg(pair).arg(p.taken[0]).arg(p.taken[1]).arg(left(p.row))));
        // Six tries on four units: each of the first two rounds got one through at least.
        QVERIFY2(p.taken[0] + p.taken[1] + p.moved[0] + p.moved[1] >= 2, qPrintable(pair));
    }
}

QTEST_MAIN(TestStockWriters)
#include "test_stock_writers.moc"

// The reply to a write's COMMIT is lost with the server away (stock out, move, supplier return,
// price change): the one message says its outcome is not known; the redo, once the server is
// back, is not sent: the one message says the write was stored, and it is stored once.
void TestStockWriters::lostCommitNotStoredTwice()
{
    if (currentEngine() != Engine::PostgreSQL)
        QSKIP("a relay before the server");
    SupplierSeed supplier;
    supplier.id = 1;
    supplier.name = QStringLiteral("华东医药");
    QVERIFY(addSupplier(supplier));
    TestSupport::Relay relay(DM().params());
    QVERIFY(relay.listening());
    QVERIFY(DM().connect(relay.params()));
    const QString oper = QStringLiteral("01");
    struct Case {
        const char* what;
        std::function<bool(const Row&)> write;
        std::function<int(const Row&)> stored; // how many times it was stored
    };
    const auto supplierReturn = [&](const Row& r) {
        StockOutInput in = oneOut(r, oper);
        in.supplier = StockOutSupplier{1, supplier.name};
        QString error;
        return TakeStockOut(DM().db(), in, &error) == StockOutOutcome::Done;
    };
    const auto taken = [&](Writer w, const Row& r) {
        QString error;
        const Result result = take(w, DM().db(), r, oper, {}, &error);
        return result == Result::Taken || result == Result::Moved;
    };
    const auto outs = [](const Row& r) {
        return count(QStringLiteral("select count(*) from StockOutInfo where Stock_Index=:b"), {{QStringLiteral(":b"), r.batch}});
    };
    const Case cases[] = {
        {"药品出库", [&](const Row& r) { return taken(StockOut, r); }, outs},
        {"供应商退货", supplierReturn, [](const Row&) { return count(QStringLiteral("select count(*) from SupplyerDetail")); }},
        {"货位移动",
         [&](const Row& r) { return taken(Move, r); },
         [](const Row& r) { return count(QStringLiteral("select count(*) from CabinetChangeInfo where Stock_Index=:b"), {{QStringLiteral(":b"), r.batch}}); }},
        {"调价",
         [&](const Row& r) {
             PriceChangeInput in;
             in.stockIndex = r.batch;
             in.drugId = Drug;
             in.priceBefore = 10;
             in.prices.outPrice = 12;
             in.prices.pfPrice = 9;
             in.operId = oper;
             QString error;
             return ChangeBatchPrices(DM().db(), in, &error) == PriceChangeOutcome::Changed;
         },
         [](const Row& r) { return count(QStringLiteral("select count(*) from ChangePriceLog where Stock_Index=:b"), {{QStringLiteral(":b"), r.batch}}); }},
    };
    int n = 100;
    for (const Case& c : cases) {
        const QString what = QString::fromUtf8(c.what);
        const Row r = addRow(++n, 10);
        QVERIFY(r.index);
        DM().setActionName(what);
        Msg::Recorder rec;
        relay.setRefusing(true);
        relay.dropReplyTo("COMMIT");
        QVERIFY2(!c.write(r), c.what);
        Notice::failed(QStringLiteral("数据库连接失败,请确认"));
        QTest::qWait(0);
        QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(DbLostUnknownText)});
        rec.clear();
        relay.setRefusing(false);
        QVERIFY2(!c.write(r), c.what); // the redo
        Notice::failed(QStringLiteral("数据库连接失败,请确认"));
        QTest::qWait(0);
        QCOMPARE(rec.texts(), QStringList{QString::fromUtf8(DbWasStoredText).arg(what)});
        DM().restoreForInput(); // the next key or click
        QVERIFY2(c.stored(r) == 1, qPrintable(what + QStringLiteral(": ") + QString::number(c.stored(r))));
        QCOMPARE(int(DM().outage()), int(Outage::State::Up));
    }
    DM().setActionName({});
}
