// Goods in at 200,000 receipt lines and storage rows over 50,000 drugs and 500 suppliers:
// committing a 50-line receipt with direct inspection, opening the inspection list with 1,000
// lines awaiting inspection, and the clean-up of exhausted storage rows.
#include "BenchGen.h"
#include "EngineTime.h"
#include "ReplayTime.h"
#include "stock/StockCheckData.h"
#include "stock/StockInData.h"
#include "stock/StockModel.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {

QVariant scalar(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

QList<TStockInInfo> receiptLines(const QSqlDatabase& db, int n)
{
    QList<TStockInInfo> out;
    QSqlQuery q(db);
    q.exec(QStringLiteral("select Drug_ID from DrugInfo where IsHerbal=0 order by Drug_ID") + Dialect::of(db).limit(n));
    while (q.next()) {
        TStockInInfo l;
        l.drugId = q.value(0).toInt();
        l.amount = 12;
        l.stockPrice = 3.25;
        l.stockDate = l.productDate = QDate::currentDate();
        l.validDate = QDate::currentDate().addMonths(24);
        l.productNo = DefaultProductNo(l.productDate);
        l.quality = l.package = l.conclusion = QString::fromUtf8(StockAccepted);
        l.outPrice = l.outPrice1 = l.outPrice2 = l.outPrice3 = l.outPrice4 = l.pfPrice = 4.5;
        l.cabinet = QStringLiteral("药库1");
        out << l;
    }
    return out;
}

void benchCommit(const QSqlDatabase& db)
{
    const int supplier = scalar(db, QStringLiteral("select min(Supplyer_ID) from SupplyerInfo")).toInt();
    const QVariant receive = scalar(db, QStringLiteral("select Receive from SupplyerInfo where Supplyer_ID=%1").arg(supplier));
    const QVariant pay = scalar(db, QStringLiteral("select Pay from SupplyerInfo where Supplyer_ID=%1").arg(supplier));
    ReceiptCommit c;
    c.lines = receiptLines(db, 50);
    c.directCheck = true;
    c.supplier = ReceiptSupplier{supplier, QStringLiteral("医药公司0")};
    c.cash = 100;
    c.operId = QStringLiteral("bench");
    // Each receipt is sent again by the engine as the program sent it (the engine's own time),
    // under the same moment of 1998 so that its keys are free (a later moment would be the
    // next receipt's: keys are claimed after the latest one); both stay, as receipts do. The
    // first commit also removes the rows sold to 0 since the generator's "last receipt".
    QStringList prefixes;
    std::vector<double> program, engine;
    ReplayTime replay(db);
    bool ok = true;
    for (int i = 0; i < 21 && ok; ++i) {
        c.now = QDateTime::currentDateTime();
        replay.record();
        QElapsedTimer t;
        t.start();
        const ReceiptResult r = CommitReceipt(db, c);
        program.push_back(t.nsecsElapsed() / 1e6);
        replay.stop();
        ok = r.ok;
        if (!r.ok) {
            std::fprintf(stderr, "commit failed: %s\n", qPrintable(r.error));
            break;
        }
        const QString again = QStringLiteral("1998") + r.prefix.mid(4);
        replay.rewrite(r.prefix.toStdString(), again.toStdString());
        engine.push_back(replay.replay());
        prefixes << r.prefix << again;
    }
    printBeside(QStringLiteral("commit of a 50-line receipt with direct inspection (its clean-up included)"),
                ok ? spreadOfTimes(program) : Spread{}, spreadOfTimes(engine), Dialect::of(db).isPostgres() ? 60 : 30);

    // Leave the database as it was.
    Transaction tx(db);
    tx.begin();
    QSqlQuery q(db);
    for (const QString& p : prefixes) {
        const QString range = QStringLiteral(" where Stock_Index >= '") + p + QStringLiteral("000' and Stock_Index <= '") + p + QStringLiteral("999'");
        q.exec(QStringLiteral("delete from StorageInfo") + range);
        q.exec(QStringLiteral("delete from StockInfo") + range);
    }
    q.exec(QStringLiteral("delete from SupplyerDetail where Oper_ID='bench'"));
    q.prepare(QStringLiteral("update SupplyerInfo set Receive=:r, Pay=:p where Supplyer_ID=:s"));
    q.bindValue(QStringLiteral(":r"), receive);
    q.bindValue(QStringLiteral(":p"), pay);
    q.bindValue(QStringLiteral(":s"), supplier);
    q.exec();
    tx.commit();
    // The next run's commits would step over the receipts' index entries for the same 50 drugs.
    BenchGen::vacuumOnServer(db, {"StockInfo", "StorageInfo", "SupplyerDetail"});
}

void benchInspectionList(const QSqlDatabase& db)
{
    // The default range (the last 30 days) holds the lines awaiting inspection.
    const QDate from = QDate::currentDate().addDays(-30);
    const QDate to = QDate::currentDate();
    int rows = 0;
    bool ok = true;
    const double ms = BenchGen::medianMs(21, [&](int) {
        QSqlQuery q(db);
        q.prepare(AwaitingLinesSql(false) + QStringLiteral(" order by ") + AwaitingLinesOrder());
        Sql::Period::days(from, to).bind(q, QStringLiteral(":stime"), QStringLiteral(":etime"));
        ok = ok && q.exec();
        rows = 0;
        while (q.next()) {
            q.value(0);
            ++rows;
        }
    });
    BenchGen::printFigure(QStringLiteral("inspection list, %1 awaiting lines, all rows fetched").arg(rows), ok ? ms : -1, 200);
}

void benchCleanup(const QSqlDatabase& db)
{
    // Each round zeroes 100 rows of drugs that still have stock, removes them and rolls back.
    QStringList keys;
    QSqlQuery k(db);
    k.exec(QStringLiteral("select S.AutoIndex from StorageInfo S where S.StockAmount>0 order by S.AutoIndex") + Dialect::of(db).limit(100));
    while (k.next())
        keys << k.value(0).toString();
    const QString zero = QStringLiteral("update StorageInfo set StockAmount=0 where AutoIndex in (%1)").arg(keys.join(QLatin1Char(',')));
    const auto round = [&](const std::function<bool()>& statement, int* removed) {
        QElapsedTimer t;
        Transaction tx(db);
        tx.begin();
        QSqlQuery q(db);
        q.exec(zero);
        const int before = scalar(db, QStringLiteral("select count(*) from StorageInfo")).toInt();
        t.start();
        const bool ok = statement();
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        *removed = before - scalar(db, QStringLiteral("select count(*) from StorageInfo")).toInt();
        tx.rollback();
        return ok ? ms : -1.0;
    };
    // On PostgreSQL the probe per exhausted row that SQLite uses runs alternately with the
    // clean-up, so that both figures see the same load.
    const bool pg = Dialect::of(db).isPostgres();
    const auto probePerRow = [&] {
        QSqlQuery q(db);
        return q.exec(QStringLiteral("delete from StorageInfo where StockAmount=0 and exists (select 1 from StorageInfo S"
                                     " where S.Drug_ID=StorageInfo.Drug_ID and S.StockAmount>0 offset 0)"));
    };
    int removed = 0;
    int removedByProbe = 0;
    std::vector<double> times;
    std::vector<double> probeTimes;
    for (int i = 0; i < 11; ++i) {
        times.push_back(round([&] { return RemoveExhaustedStorage(db, ExhaustedRows::Zero); }, &removed));
        if (pg)
            probeTimes.push_back(round(probePerRow, &removedByProbe));
    }
    std::sort(times.begin(), times.end());
    BenchGen::printFigure(QStringLiteral("full pass over exhausted rows at login (%1 removed)").arg(removed), times[times.size() / 2], 500);

    // What a 50-line receipt or sale clears: its own drugs, 50 of those just zeroed.
    QList<int> drugs;
    k.exec(QStringLiteral("select ST.Drug_ID from StorageInfo S join StockInfo ST on ST.Stock_Index=S.Stock_Index where S.AutoIndex in (%1)")
               .arg(keys.mid(0, 50).join(QLatin1Char(','))));
    while (k.next())
        drugs << k.value(0).toInt();
    std::vector<double> scoped;
    int removedScoped = 0;
    for (int i = 0; i < 11; ++i)
        scoped.push_back(round([&] { return RemoveExhaustedStorageOf(db, ExhaustedRows::Zero, drugs); }, &removedScoped));
    std::sort(scoped.begin(), scoped.end());
    BenchGen::printFigure(QStringLiteral("clean-up of a receipt's 50 drugs (%1 removed)").arg(removedScoped), scoped[scoped.size() / 2], 5);
    if (pg) {
        std::sort(probeTimes.begin(), probeTimes.end());
        std::printf("%-60s %9.3f ms   (%d removed, for comparison)\n", "  the same as one probe per exhausted row",
                    probeTimes[probeTimes.size() / 2], removedByProbe);
    }

    // The condition written as nested IN lists, for comparison.
    const double literal = round([&] {
        QSqlQuery q(db);
        return q.exec(QStringLiteral("delete from StorageInfo where stockamount=0 and Stock_Index in (select S1.Stock_Index from StorageInfo S1, StockInfo ST1"
                                     " where S1.Stock_Index=ST1.Stock_Index and ST1.Drug_ID in (select ST.Drug_ID from StorageInfo S, StockInfo ST"
                                     " where S.Stock_Index=ST.Stock_Index and S.StockAmount>0))"));
    }, &removed);
    std::printf("%-60s %9.3f ms   (%d removed, for comparison)\n", "  the same as nested IN lists", literal, removed);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {BenchGen::Via::Generator}, [&](const BenchGen::EngineRun& turn) {
        QSqlDatabase db = turn.db();
        std::printf("== Goods in on %s: %d receipt lines, %d storage rows, %d suppliers\n", qPrintable(turn.name),
                    scalar(db, QStringLiteral("select count(*) from StockInfo")).toInt(),
                    scalar(db, QStringLiteral("select count(*) from StorageInfo")).toInt(),
                    scalar(db, QStringLiteral("select count(*) from SupplyerInfo")).toInt());
        benchCommit(db);
        benchInspectionList(db);
        benchCleanup(db);
        return true;
    });
}
