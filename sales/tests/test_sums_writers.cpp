// The sale sums under the office writers that build them again from the lines beside the tills:
// a split setting changed, a place renamed, a period of this year cleaned up, the sums' mark
// moved. On PostgreSQL each races a sale line that another connection holds uncommitted, and
// tills sell while a place is renamed and a split setting changed over and over; on SQLite the
// same steps run one after the other. Afterwards the sums are those of the lines, no line keeps
// a place's old name and no sale or office task failed. A sale of more lines than one statement
// writes is summed whole.
#include "DataModule.h"
#include "Sql.h"
#include "Summaries.h"
#include "TestSupport.h"

#include "admin/BackupData.h"
#include "maintenance/PeriodCleanup.h"
#include "masterdata/BaseInfoData.h"
#include "masterdata/DrugPartData.h"
#include "sales/PartOpenData.h"
#include "sales/SaleData.h"
#include "sales/SettleData.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

using namespace TestSupport;

namespace {

const QString Counter = QStringLiteral("柜台");
const QString Renamed = QStringLiteral("前台");
constexpr int Drug = 1;    // sold whole and by the part (part 1: 10 a pack)
constexpr int Another = 2; // sold whole
constexpr int Part = 1;

bool seed()
{
    return addOperator(QStringLiteral("01"), QStringLiteral("张三")) && addOperator(QStringLiteral("02"), QStringLiteral("李四"))
           && addPlace(Counter, true) && addDrug(Drug, QStringLiteral("阿莫西林胶囊"), QStringLiteral("AMXL"))
           && addDrug(Another, QStringLiteral("板蓝根颗粒"), QStringLiteral("BLG"))
           && addDrugPart(Part, Drug, QStringLiteral("阿莫西林(拆零)"), QStringLiteral("1粒"), 10, QStringLiteral("粒"))
           && addBatch(QStringLiteral("20260101080000001"), Drug, QStringLiteral("合格"), 8)
           && addBatch(QStringLiteral("20260101080000002"), Another, QStringLiteral("合格"), 3)
           && addStorage(QStringLiteral("20260101080000001"), Counter, 100000, retail(10))
           && addStorage(QStringLiteral("20260101080000002"), Counter, 100000, retail(5))
           && addPartStorage(QStringLiteral("20260101080000001"), Counter, 100000, 0.8, 1.2);
}

int placeId(const QString& name)
{
    return count(QStringLiteral("select Cabinet_ID from Cabinet where Name=:n"), {{QStringLiteral(":n"), name}});
}

// Runs `office` on a connection of its own while `holder` keeps a transaction open in which it
// wrote, and, once the office task waits, `till` on another connection; ends the holder's
// transaction (committed or rolled back) once they wait (PostgreSQL: for a lock; SQLite: a
// moment, waiting for the file) and gives how both ended.
struct Race {
    bool office = false;
    bool till = true;
    QString error;
};
using Task = std::function<bool(const QSqlDatabase&, QString*)>;
Race officeAgainstHeld(const std::function<bool(const QSqlDatabase&)>& holder, bool commit, const Task& office, const Task& till = {})
{
    Race race;
    const ConnectionParams params = DM().params();
    ThreadConnection h(QStringLiteral("holder"), params);
    Transaction held(h.db());
    if (!h.ok() || !held.begin() || !holder(h.db())) {
        race.error = QStringLiteral("the holder's write failed ") + h.error();
        return race;
    }
    std::atomic<int> running{0};
    const auto start = [&](const QString& name, const Task& task, bool& ok, QString& error) {
        ++running;
        return std::thread([&, name] {
            ThreadConnection c(name, params);
            ok = c.ok() && task(c.db(), &error);
            if (!c.ok())
                error = c.error();
            --running;
        });
    };
    const auto waitFor = [&running](int waiting) {
        if (currentEngine() != Engine::PostgreSQL) {
            QThread::msleep(200);
            return;
        }
        QElapsedTimer t;
        t.start();
        while (running > 0 && t.elapsed() < 10000 && lockWaiters() < waiting)
            QThread::msleep(5);
    };
    QString tillError;
    std::thread o = start(QStringLiteral("office"), office, race.office, race.error);
    waitFor(1);
    std::thread t;
    if (till) {
        t = start(QStringLiteral("till"), till, race.till, tillError);
        waitFor(2);
    }
    if (commit)
        held.commit();
    else
        held.rollback();
    o.join();
    if (t.joinable())
        t.join();
    if (!race.till)
        race.error += QStringLiteral(" till: ") + tillError;
    return race;
}

bool insertLine(const QSqlDatabase& db, bool part, int item, const QString& day, double amount = 1)
{
    Sql::Binds b{{QStringLiteral(":t"), day}, {QStringLiteral(":i"), item}, {QStringLiteral(":a"), amount}};
    if (part)
        return Sql::exec(db,
                         QStringLiteral("insert into PartSaleDetail (TicketNo,SaleTime,Part_ID,SaleAmount,SaleOnce,InPrice,OutPrice,OutPrice1,"
                                        "Oper_ID,Sale_ID) values ('20261201100000',:t,:i,:a,1,0.8,1.2,1.2,'01','01')"),
                         b);
    b.emplace_back(QStringLiteral(":c"), Counter);
    return Sql::exec(db,
                     QStringLiteral("insert into SaleDetail (TicketNo,SaleTime,Drug_ID,SaleAmount,SaleOnce,InPrice,OutPrice,OutPrice1,"
                                    "Oper_ID,Sale_ID,Cabinet) values ('20261201100000',:t,:i,:a,1,8,10,10,'01','01',:c)"),
                     b);
}

// An open line at the counter written as another till would (no checks), of the day given.
OpenLineSeed openLine(const QString& oper, int storageRow, int drug, double price, const QString& day)
{
    OpenLineSeed l;
    l.operId = oper;
    l.storageIndex = storageRow;
    l.drugId = drug;
    l.price = price;
    l.place = Counter;
    l.saleTime = day;
    return l;
}

// Settles the operator's open lines, cash in full.
SettleResult settle(const QSqlDatabase& db, const QString& oper)
{
    SettleRequest q;
    q.operId = oper;
    q.cash = 100000;
    return SettleSale(db, q);
}

SplitFields split(double amount)
{
    SplitFields f;
    f.PartName = QStringLiteral("阿莫西林(拆零)");
    f.PartSpec = QStringLiteral("1粒");
    f.DrugUnit = QStringLiteral("粒");
    f.PartAmount = QString::number(amount);
    return f;
}

// A till's whole sale: open lines added as the till adds them, then settled. Its first line
// takes the later storage row, so that the sale takes its rows against their order.
SettleStatus sell(const QSqlDatabase& db, const QString& oper, int storageRow, int laterRow, int partRow, QString* error)
{
    SaleStockRow row;
    row.AutoIndex = laterRow;
    row.Drug_ID = Another;
    row.CabinetName = Counter; // as the till captured it: the place may be renamed since
    row.InPrice = 3;
    if (AddSaleLineToTemp(db, NewSaleLine{row, 1, 1, 5, oper, oper}, error) != AddLineResult::Added)
        return SettleStatus::Failed;
    row.AutoIndex = storageRow;
    row.Drug_ID = Drug;
    row.InPrice = 8;
    NewSaleLine line{row, 1, 1, 10, oper, oper};
    PartStockRow part;
    part.AutoIndex = partRow;
    part.Drug_ID = Drug;
    part.InPrice = 0.8;
    part.OutPrice = 1.2;
    if (AddSaleLineToTemp(db, line, error) != AddLineResult::Added
        || AddPartLineToTemp(db, NewPartLine{part, 3, 1.2, oper, oper}, error) != AddLineResult::Added)
        return SettleStatus::Failed;
    const SettleResult s = settle(db, oper);
    if (error)
        *error = s.error;
    return s.status;
}

// Lines at the counter, perDay a day for days from `first`, as the tills would have sold them,
// summed; the mark then at today.
bool generateLines(const QDate& first, int days, int perDay)
{
    const QSqlDatabase db = DM().db();
    const bool pg = Dialect::of(db).isPostgres();
    // (Built by hand: "%" is the engines' remainder here, not a placeholder.)
    const QString n = QString::number(days * perDay - 1);
    const QString d = QString::number(days);
    const QString series = pg ? QStringLiteral("generate_series(0,") + n + QStringLiteral(") as s(i)")
                              : QStringLiteral("(with recursive s(i) as (select 0 union all select i+1 from s where i<") + n
                                    + QStringLiteral(") select i from s) s");
    const QString time = pg ? QStringLiteral("cast(:f as timestamp)+(i%") + d + QStringLiteral(")*interval '1 day'+(28800+i%36000)*interval '1 second'")
                            : QStringLiteral("datetime(:f,'+'||(i%") + d + QStringLiteral(")||' days','+'||(28800+i%36000)||' seconds')");
    Summaries::BulkChange bulk(db);
    Transaction tx(db);
    return tx.begin() && bulk.begin()
           && Sql::exec(db, QStringLiteral("insert into SaleDetail (TicketNo,SaleTime,Drug_ID,SaleAmount,SaleOnce,InPrice,OutPrice,OutPrice1,"
                                           "Oper_ID,Sale_ID,Cabinet) select 'G'||i,") + time + QStringLiteral(",1+i%2,1,1,8,10,10,'01','01',:c from ") + series,
                        {{QStringLiteral(":f"), DbValue::dayStart(first)}, {QStringLiteral(":c"), Counter}})
           && bulk.finish(std::nullopt, std::nullopt) && tx.commit() && Summaries::Fold(db, QDateTime(QDate::currentDate(), QTime(0, 0)));
}

// A till selling one line at a time at the counter, on a connection of its own, until stopped.
struct Till {
    std::atomic<bool> stop{false};
    std::atomic<int> sales{0};
    std::atomic<qint64> longestMs{0};
    QString error;
    std::thread thread;
    void start(int storageRow)
    {
        thread = std::thread([this, storageRow, params = DM().params()] {
            ThreadConnection c(QStringLiteral("till"), params);
            while (c.ok() && !stop && error.isEmpty()) {
                QElapsedTimer t;
                t.start();
                SaleStockRow row;
                row.AutoIndex = storageRow;
                row.Drug_ID = Another;
                row.CabinetName = Counter;
                row.InPrice = 3;
                if (AddSaleLineToTemp(c.db(), NewSaleLine{row, 1, 1, 5, QStringLiteral("02"), QStringLiteral("02")}, &error) != AddLineResult::Added)
                    break;
                const SettleResult s = settle(c.db(), QStringLiteral("02"));
                if (s.status != SettleStatus::Settled) {
                    error = s.error.isEmpty() ? QStringLiteral("not settled") : s.error;
                    break;
                }
                longestMs = std::max<qint64>(longestMs, t.elapsed());
                ++sales;
                QThread::msleep(10);
            }
            if (!c.ok())
                error = c.error();
        });
    }
    void join()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

} // namespace

class TestSumsWriters : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tempDir(); }
    void init()
    {
        QVERIFY(connectFresh(currentEngine()));
        QVERIFY(seed());
    }

    // A split setting changed while a part line is written: every line of the part counts
    // once, at the new setting.
    void splitChangeBesideAPartLine_data() { addEngineRows(); }
    void splitChangeBesideAPartLine()
    {
        QVERIFY(insertLine(DM().db(), true, Part, QStringLiteral("2026-12-01 00:00:00"), 5));
        const Race r = officeAgainstHeld([](const QSqlDatabase& db) { return insertLine(db, true, Part, QStringLiteral("2026-12-01 00:00:00"), 5); },
                                         true, [](const QSqlDatabase& db, QString*) { return SplitModify(db, Drug, split(12)) == DataResult::Ok; });
        QVERIFY2(r.office, qPrintable(r.error));
        const auto day = Sql::firstRow(DM().db(), QStringLiteral("select Lines,Packs from SaleSumPerson where IsPart=1"));
        QVERIFY(day && !day->isEmpty());
        QCOMPARE(day->value(0).toInt(), 2);
        QCOMPARE(day->value(1).toDouble(), 10.0 / 12);
        QVERIFY(sumsAgreeWithLines(DM().db()));
    }

    // A place renamed while a sale line of it is written: the line takes the new name and
    // its sums go with it; an open line added under the old name is sold under the new one.
    void renameBesideASale_data() { addEngineRows(); }
    void renameBesideASale()
    {
        QVERIFY(insertLine(DM().db(), false, Drug, QStringLiteral("2026-12-01 00:00:00")));
        const int id = placeId(Counter);
        const Race r = officeAgainstHeld([](const QSqlDatabase& db) { return insertLine(db, false, Another, QStringLiteral("2026-12-01 00:00:00")); },
                                         true, [id](const QSqlDatabase& db, QString*) {
                                             return PlaceRename(db, id, Renamed, QString(), std::nullopt) == DataResult::Ok;
                                         });
        QVERIFY2(r.office, qPrintable(r.error));
        QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where Cabinet=:c"), {{QStringLiteral(":c"), Counter}}), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from SaleSumDrug where Cabinet=:c"), {{QStringLiteral(":c"), Counter}}), 0);
        QCOMPARE(count(QStringLiteral("select sum(Lines) from SaleSumDrug where Span=1 and Cabinet=:c"), {{QStringLiteral(":c"), Renamed}}), 2);
        QVERIFY(sumsAgreeWithLines(DM().db()));

        // A till that took its row before the rename adds the line after it.
        const int row = count(QStringLiteral("select AutoIndex from StorageInfo where Drug_ID=:d"), {{QStringLiteral(":d"), Drug}});
        QVERIFY(addOpenLine(openLine(QStringLiteral("02"), row, Drug, 10, QStringLiteral("2026-12-01 00:00:00"))));
        QCOMPARE(settle(DM().db(), QStringLiteral("02")).status, SettleStatus::Settled);
        QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where Cabinet=:c"), {{QStringLiteral(":c"), Renamed}}), 3);
        QVERIFY(sumsAgreeWithLines(DM().db()));
    }

    // A clean-up of this year's first eleven months while a till sells in December: the sale
    // comes in while the rebuild of the year waits for a sum row another connection holds.
    void cleanupBesideATill_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<bool>("settled");
        for (Engine e : engines()) {
            QTest::addRow("%s, a line written", qPrintable(engineName(e))) << int(e) << false;
            QTest::addRow("%s, a sale settled", qPrintable(engineName(e))) << int(e) << true;
        }
    }
    void cleanupBesideATill()
    {
        QFETCH(bool, settled);
        const int row = count(QStringLiteral("select AutoIndex from StorageInfo where Drug_ID=:d"), {{QStringLiteral(":d"), Another}});
        for (const char* day : {"2026-03-02 00:00:00", "2026-11-30 00:00:00", "2026-12-01 00:00:00"})
            QVERIFY(insertLine(DM().db(), false, Drug, QLatin1String(day)));
        const Race r = officeAgainstHeld(
            [](const QSqlDatabase& db) {
                // SQLite takes its writing transaction with the first write.
                return Dialect::of(db).isPostgres()
                           ? Sql::hasRow(db, QStringLiteral("select 1 from SaleSumDrug where Span=2 for update")).value_or(false)
                           : insertLine(db, false, Drug, QStringLiteral("2026-12-02 00:00:00"));
            },
            false,
            [](const QSqlDatabase& db, QString* error) {
                const auto d = PeriodCleanup::DeletePeriod(db, PeriodCleanup::SubPageOf(PeriodCleanup::Kind::Sales), QDate(2026, 1, 1),
                                                           QDate(2026, 11, 30));
                *error = d.error.text;
                return d.ok && d.deleted == 2;
            },
            // Meanwhile a till sells a drug the month had not sold (a new sum row).
            [settled, row](const QSqlDatabase& db, QString* error) {
                if (!settled)
                    return insertLine(db, false, Another, QStringLiteral("2026-12-14 00:00:00"));
                if (!addOpenLine(db, openLine(QStringLiteral("02"), row, Another, 5, QStringLiteral("2026-12-14 00:00:00"))))
                    return false;
                const SettleResult s = settle(db, QStringLiteral("02"));
                *error = s.error;
                return s.status == SettleStatus::Settled;
            });
        QVERIFY2(r.office && r.till, qPrintable(r.error));
        QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail")), 2);
        QVERIFY(sumsAgreeWithLines(DM().db()));
    }

    // The sums' mark moved past a sale line being written after it: the line is summed once,
    // by the fold.
    void foldBesideASaleLine_data() { addEngineRows(); }
    void foldBesideASaleLine()
    {
        QVERIFY(Summaries::Fold(DM().db(), QDateTime(QDate(2026, 12, 1), QTime(0, 0))));
        const Race r = officeAgainstHeld([](const QSqlDatabase& db) { return insertLine(db, false, Drug, QStringLiteral("2026-12-05 00:00:00")); },
                                         true, [](const QSqlDatabase& db, QString* error) {
                                             return Summaries::Fold(db, QDateTime(QDate(2026, 12, 10), QTime(0, 0)), error);
                                         });
        QVERIFY2(r.office, qPrintable(r.error));
        QCOMPARE(count(QStringLiteral("select sum(Lines) from SaleSumDrug where Span=1")), 1);
        QVERIFY(sumsAgreeWithLines(DM().db()));
    }

    // A sale begun at a till before another workstation's login folds the day and settled
    // after it: its lines, dated before the new mark, are summed once, by the sale.
    void saleBesideAFold_data() { addEngineRows(); }
    void saleBesideAFold()
    {
        const QDateTime mark(QDate(2026, 12, 10), QTime(0, 0));
        QVERIFY(Summaries::Fold(DM().db(), QDateTime(QDate(2026, 12, 1), QTime(0, 0))));
        const int row = count(QStringLiteral("select AutoIndex from StorageInfo where Drug_ID=:d"), {{QStringLiteral(":d"), Drug}});
        QVERIFY(addOpenLine(openLine(QStringLiteral("02"), row, Drug, 10, QStringLiteral("2026-12-09 23:59:00"))));
        const Race r = officeAgainstHeld([mark](const QSqlDatabase& db) { return Summaries::Fold(db, mark); }, true,
                                         [](const QSqlDatabase& db, QString* error) {
                                             const SettleResult s = settle(db, QStringLiteral("02"));
                                             *error = s.error;
                                             return s.status == SettleStatus::Settled;
                                         });
        QVERIFY2(r.office, qPrintable(r.error));
        QCOMPARE(*Summaries::Mark(DM().db()), mark);
        QCOMPARE(count(QStringLiteral("select sum(Lines) from SaleSumPerson")), 1);
        QVERIFY(sumsAgreeWithLines(DM().db()));
    }

    // A list split into its pieces before a fold and read after it, or read while another
    // connection holds a fold uncommitted: its figures are the lines', by day and by month.
    void readerBesideAFold_data() { addEngineRows(); }
    void readerBesideAFold()
    {
        const QSqlDatabase db = DM().db();
        for (const char* day : {"2026-10-20 10:00:00", "2026-12-03 10:00:00", "2026-12-07 10:00:00", "2026-12-12 10:00:00"})
            QVERIFY(insertLine(db, false, Drug, QLatin1String(day), 2) && insertLine(db, true, Part, QLatin1String(day), 3));
        QVERIFY(Summaries::Fold(db, QDateTime(QDate(2026, 12, 5), QTime(0, 0))));
        const QDateTime start(QDate(2026, 10, 1), QTime(0, 0));
        const QDateTime end(QDate(2027, 1, 1), QTime(0, 0));
        const std::vector<Summaries::LineTable> tables{{QStringLiteral("SaleDetail"), QStringLiteral("SaleTime")},
                                                       {QStringLiteral("PartSaleDetail"), QStringLiteral("SaleTime")}};
        // Lines and value, as the lists add their pieces up in one statement.
        const auto figures = [&db](const std::vector<Summaries::Piece>& pieces) {
            Sql::Binds b;
            QStringList arms;
            for (const Summaries::Piece& p : pieces) {
                if (p.source == Summaries::Piece::Lines)
                    for (const char* table : {"SaleDetail", "PartSaleDetail"})
                        arms << QStringLiteral("select 1 as Lines,%1 as SaleSum from %2 S where ").arg(LineSums::Sale, QLatin1String(table))
                                    + Summaries::Within(QStringLiteral("S.SaleTime"), p, b);
                else if (p.source == Summaries::Piece::Days)
                    arms << QStringLiteral("select Lines,SaleSum from SaleSumPerson where ") + Summaries::Within(QStringLiteral("SumDay"), p, b);
                else
                    arms << QStringLiteral("select Lines,SaleSum from SaleSumDrug where Span=%1 and ").arg(Summaries::SpanOf(p))
                                + Summaries::Within(QStringLiteral("SumStart"), p, b);
            }
            const auto r = Sql::firstRow(db, QStringLiteral("select sum(X.Lines),sum(X.SaleSum) from (%1) X").arg(arms.join(QStringLiteral(" union all "))), b);
            return r && !r->isEmpty() ? QStringLiteral("%1 lines %2").arg(r->value(0).toInt()).arg(r->value(1).toDouble(), 0, 'f', 2) : QString();
        };
        const QString truth = QStringLiteral("8 lines %1").arg(4 * (2 * 10 + 3 * 1.2), 0, 'f', 2);
        for (Summaries::Grain grain : {Summaries::Grain::Days, Summaries::Grain::MonthsAndYears}) {
            QVERIFY(Summaries::Fold(db, QDateTime(QDate(2026, 12, 5), QTime(0, 0))));
            const auto pieces = Summaries::Split(db, start, end, grain, tables);
            QVERIFY(pieces);
            QCOMPARE(figures(*pieces), truth);
            {
                ThreadConnection h(QStringLiteral("holder"), DM().params());
                Transaction held(h.db());
                QVERIFY(h.ok() && held.begin() && Summaries::Fold(h.db(), QDateTime(QDate(2026, 12, 10), QTime(0, 0))));
                QCOMPARE(figures(*pieces), truth);
                QVERIFY(held.commit());
            }
            QCOMPARE(figures(*pieces), truth);
            QVERIFY(Summaries::Fold(db, QDateTime(QDate(2026, 12, 1), QTime(0, 0))));
            QCOMPARE(figures(*pieces), truth);
        }
        QVERIFY(sumsAgreeWithLines(db));
    }

    // A sale of more lines than one statement writes (whole packs and parts): every line is
    // stored once and summed once.
    void bigSaleIsSummedWhole_data() { addEngineRows(); }
    void bigSaleIsSummedWhole()
    {
        const int row = count(QStringLiteral("select AutoIndex from StorageInfo where Drug_ID=:d"), {{QStringLiteral(":d"), Drug}});
        const int partRow = count(QStringLiteral("select AutoIndex from PartStorageInfo"));
        for (int i = 0; i < 130; ++i) {
            OpenLineSeed l = openLine(QStringLiteral("01"), i % 3 ? row : partRow, Drug, i % 3 ? 10 : 1.2, QStringLiteral("2026-12-01 00:00:00"));
            l.isPart = i % 3 ? 0 : 1;
            l.amount = 1 + i % 4;
            QVERIFY(addOpenLine(l));
        }
        const SettleResult s = settle(DM().db(), QStringLiteral("01"));
        QCOMPARE(s.status, SettleStatus::Settled);
        QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail")), 86);
        QCOMPARE(count(QStringLiteral("select count(*) from PartSaleDetail")), 44);
        QCOMPARE(count(QStringLiteral("select sum(Lines) from SaleSumPerson")), 130);
        QVERIFY(sumsAgreeWithLines(DM().db()));
    }

    // Long office work over 60 days of 1,500 lines beside a till: it completes, and the till
    // sells meanwhile, waiting for no more than the work's final step (on PostgreSQL: SQLite's
    // writers are serial, and only the fold goes in short steps there).
    void longWorkBesideATill_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("work");
        for (Engine e : engines())
            for (const char* work : {"fold", "clean-up", "restore", "rename"})
                if (e == Engine::PostgreSQL || QLatin1String(work) == QLatin1String("fold"))
                    QTest::addRow("%s, %s", qPrintable(engineName(e)), work) << int(e) << QString::fromLatin1(work);
    }
    void longWorkBesideATill()
    {
        QFETCH(QString, work);
        const QDate today = QDate::currentDate();
        const QDate first = today.addDays(-60);
        const QDate last = today.addDays(-1);
        QVERIFY(generateLines(first, 60, 1500));
        const auto& sales = PeriodCleanup::SubPageOf(PeriodCleanup::Kind::Sales);
        const QString file = tempDir() + QStringLiteral("/beside.tbl");
        if (work == QLatin1String("fold"))
            QVERIFY(Summaries::Fold(DM().db(), QDateTime(today.addDays(-30), QTime(0, 0))));
        if (work == QLatin1String("restore"))
            QVERIFY(BackupSaleLines(DM().db(), first, last, file) && PeriodCleanup::DeletePeriod(DM().db(), sales, first, last).ok);
        const int row = count(QStringLiteral("select AutoIndex from StorageInfo where Drug_ID=:d"), {{QStringLiteral(":d"), Another}});
        const int place = placeId(Counter);
        Till till;
        till.start(row);
        QTRY_VERIFY(till.sales > 0 || !till.error.isEmpty());
        const int before = till.sales;
        QElapsedTimer t;
        t.start();
        QString error;
        bool done = false;
        {
            ThreadConnection office(QStringLiteral("office"), DM().params());
            QVERIFY(office.ok());
            const QSqlDatabase db = office.db();
            if (work == QLatin1String("fold")) {
                Sql::Error err;
                done = Summaries::FoldToToday(db, &err);
                error = err.text;
            } else if (work == QLatin1String("clean-up")) {
                const auto r = PeriodCleanup::DeletePeriod(db, sales, first, last);
                done = r.ok && r.deleted == 90000;
                error = r.error.text;
            } else if (work == QLatin1String("restore")) {
                const SaleLinesRestore r = RestoreSaleLines(db, file);
                done = r.outcome == SaleLinesRestore::Outcome::Done && r.inserted == 90000;
                error = r.error;
            } else {
                done = PlaceRename(db, place, Renamed, QString(), std::nullopt) == DataResult::Ok;
            }
        }
        const qint64 took = t.elapsed();
        QThread::msleep(50);
        till.join();
        qInfo("%s took %lld ms; the till sold %d times meanwhile, its longest sale %lld ms", qPrintable(work), took, till.sales - before,
              qint64(till.longestMs));
        QVERIFY2(done, qPrintable(error));
        QVERIFY2(till.error.isEmpty(), qPrintable(till.error));
        QVERIFY(till.sales > before);
        QVERIFY2(till.longestMs < std::max<qint64>(1000, took / 2), qPrintable(QString::number(till.longestMs)));
        if (work == QLatin1String("rename"))
            QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where Cabinet=:c"), {{QStringLiteral(":c"), Counter}}), 0);
        QVERIFY(sumsAgreeWithLines(DM().db()));
    }

    // Tills sell while the office renames their place back and forth and changes the split
    // setting: no sale fails, every line carries the place's name of its moment.
    void tillsBesideOfficeTasks_data() { addEngineRows(); }
    void tillsBesideOfficeTasks()
    {
        constexpr int Tills = 6;
        const ConnectionParams params = DM().params();
        const int row = count(QStringLiteral("select AutoIndex from StorageInfo where Drug_ID=:d"), {{QStringLiteral(":d"), Drug}});
        const int laterRow = count(QStringLiteral("select AutoIndex from StorageInfo where Drug_ID=:d"), {{QStringLiteral(":d"), Another}});
        const int partRow = count(QStringLiteral("select AutoIndex from PartStorageInfo"));
        const int place = placeId(Counter);
        QVERIFY(row && laterRow > row && partRow && place);
        for (int t = 1; t <= Tills; ++t)
            QVERIFY(addOperator(QStringLiteral("T%1").arg(t), QStringLiteral("收银%1").arg(t)));
        std::atomic<bool> stop{false};
        std::atomic<int> sales{0};
        std::atomic<int> renames{0};
        QStringList failures;
        QMutex failed;
        const auto fail = [&](const QString& what) {
            QMutexLocker lock(&failed);
            failures << what;
        };
        std::vector<std::thread> tills;
        for (int t = 1; t <= Tills; ++t)
            tills.emplace_back([&, t] {
                ThreadConnection c(QStringLiteral("till%1").arg(t), params);
                if (!c.ok())
                    return fail(c.error());
                const QString oper = QStringLiteral("T%1").arg(t);
                while (!stop) {
                    QString error;
                    const SettleStatus s = sell(c.db(), oper, row, laterRow, partRow, &error);
                    if (s != SettleStatus::Settled)
                        return fail(QStringLiteral("till %1: %2 %3").arg(t).arg(int(s)).arg(error));
                    ++sales;
                    // A cashier's next sale takes a moment: SQLite's waiting writers then get their turn.
                    QThread::msleep(20);
                }
            });
        std::thread office([&] {
            ThreadConnection c(QStringLiteral("office"), params);
            if (!c.ok())
                return fail(c.error());
            for (int i = 0; i < 12; ++i) {
                const QString name = i % 2 ? Counter : Renamed;
                if (PlaceRename(c.db(), place, name, QString(), std::nullopt) != DataResult::Ok)
                    return fail(QStringLiteral("rename to %1").arg(name));
                if (SplitModify(c.db(), Drug, split(i % 2 ? 10 : 12)) != DataResult::Ok)
                    return fail(QStringLiteral("split setting"));
                ++renames;
                QThread::msleep(150);
            }
        });
        office.join();
        stop = true;
        for (std::thread& t : tills)
            t.join();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QVERIFY(sales > Tills);
        QCOMPARE(int(renames), 12);
        const QString now = count(QStringLiteral("select count(*) from Cabinet where Name=:c"), {{QStringLiteral(":c"), Counter}}) ? Counter : Renamed;
        QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail where Cabinet<>:c"), {{QStringLiteral(":c"), now}}), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from SaleDetail")), 2 * int(sales));
        QVERIFY(sumsAgreeWithLines(DM().db()));
    }
};

QTEST_MAIN(TestSumsWriters)
#include "test_sums_writers.moc"
