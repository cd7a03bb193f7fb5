// The moves area of the benchmark database: stock outs and moves (50,000 each a year) and
// corrections and price changes (20,000 each a year) over the accepted batches of the stock area,
// for each year the sales cover.
#include "BenchGen.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {

// Rows per year of sales cover. Each loop below runs its count times `years`, so with three sale
// years there are 150,000 stock outs and 60,000 corrections.
constexpr int StockOuts = 50000;
constexpr int Moves = 50000;
constexpr int Corrections = 20000;
constexpr int PriceChanges = 20000;

// Executes a statement whose values are already bound. On failure it prints the label and the
// driver's error text to stderr and returns false, so each loop stops at its first failed row.
bool run(QSqlQuery& q, const char* what)
{
    if (q.exec())
        return true;
    std::fprintf(stderr, "moves: %s: %s\n", what, qPrintable(q.lastError().text()));
    return false;
}

// One accepted stock batch as read from StockInfo: its stock key, drug and purchase price. Every
// generated row copies its key, drug and price from a batch.
struct Batch {
    QString key;
    int drug;
    double price;
};

// Goes back from now by a random fraction of `years` 365-day years and formats the result to the
// second. For example, 0.5 from generateDouble with 2 years goes back 365 days.
QString momentInYears(QRandomGenerator& rng, int years)
{
    const QDateTime t = QDateTime::currentDateTime().addSecs(-static_cast<qint64>(rng.generateDouble() * 365 * 86400 * years));
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

bool FillMovesBenchArea(const QSqlDatabase& db, const BenchSizes& sizes, QRandomGenerator& rng)
{
    // Clamps the count to at least one, so a zero or negative saleYears still yields one year of
    // rows and one year of dates.
    const int years = std::max(1, sizes.saleYears);
    const auto momentInYear = [&] { return momentInYears(rng, years); };
    std::vector<Batch> batches;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // Reads only the batches whose conclusion is the accepted value. A failed query returns
        // false without a message.
        if (!q.exec(QStringLiteral("select Stock_Index,Drug_ID,StockPrice from StockInfo where Conclusion='合格'")))
            return false;
        while (q.next())
            batches.push_back({q.value(0).toString(), q.value(1).toInt(), q.value(2).toDouble()});
    }
    // Every later row draws a batch from this list, so an empty list ends the fill here with a
    // message.
    if (batches.empty()) {
        std::fprintf(stderr, "moves: no accepted batches\n");
        return false;
    }
    // Returns a reference into `batches`, which is not changed after loading, so the reference
    // stays valid while a row is bound.
    const auto anyBatch = [&]() -> const Batch& { return batches[static_cast<size_t>(rng.bounded(static_cast<int>(batches.size())))]; };
    const QStringList stores{QStringLiteral("药库1"), QStringLiteral("药库2")};
    const QStringList counters{QStringLiteral("柜台1"), QStringLiteral("柜台2")};
    // bounded's upper limit is exclusive, so operator ids run from 01 to 05.
    const auto oper = [&] { return QStringLiteral("0%1").arg(rng.bounded(1, 6)); };

    QSqlQuery so(db);
    so.prepare(QStringLiteral("insert into StockOutInfo (Stock_Index,Supplyer_ID,StockOutType,Oper_ID,StockOutDate,StockOutAmount,"
                              "StockOutPrice,ActionMemo,OutPrice) values (:k,:s,:t,:o,:d,:a,:p,'',:op)"));
    for (int i = 0; i < StockOuts * years; ++i) {
        const Batch& b = anyBatch();
        so.bindValue(QStringLiteral(":k"), b.key);
        // One stock out in four names a supplier from 1 to 499; the rest bind a null integer.
        so.bindValue(QStringLiteral(":s"), rng.bounded(4) == 0 ? QVariant(rng.bounded(1, 500)) : QVariant(QMetaType::fromType<int>()));
        so.bindValue(QStringLiteral(":t"), rng.bounded(1, 7));
        so.bindValue(QStringLiteral(":o"), oper());
        // Keeps only the yyyy-MM-dd part, so every stock out falls at midnight.
        so.bindValue(QStringLiteral(":d"), momentInYear().left(10) + QStringLiteral(" 00:00:00"));
        so.bindValue(QStringLiteral(":a"), rng.bounded(1, 20));
        so.bindValue(QStringLiteral(":p"), b.price);
        // Sells at 1.3 times the purchase price, for example 10.00 becomes 13.00.
        so.bindValue(QStringLiteral(":op"), b.price * 1.3);
        if (!run(so, "stock outs"))
            return false;
    }
    // Moves name a target row that mostly no longer exists (sold out and removed).
    QSqlQuery mv(db);
    mv.prepare(QStringLiteral("insert into CabinetChangeInfo (Stock_Index,Drug_ID,Cabinet1,Cabinet2,AutoIndex,ChangeDate,Amount,Price)"
                              " values (:k,:d,:c1,:c2,:ai,:t,:a,:p)"));
    for (int i = 0; i < Moves * years; ++i) {
        const Batch& b = anyBatch();
        mv.bindValue(QStringLiteral(":k"), b.key);
        mv.bindValue(QStringLiteral(":d"), b.drug);
        mv.bindValue(QStringLiteral(":c1"), stores.at(rng.bounded(2)));
        // One move in five goes from store to store; the others go from a store to a counter.
        mv.bindValue(QStringLiteral(":c2"), rng.bounded(5) == 0 ? stores.at(rng.bounded(2)) : counters.at(rng.bounded(2)));
        // Starts at 10,000,000 and rises by one per row, so the keys are distinct within one call.
        mv.bindValue(QStringLiteral(":ai"), 10000000 + i);
        mv.bindValue(QStringLiteral(":t"), momentInYear());
        mv.bindValue(QStringLiteral(":a"), rng.bounded(1, 50));
        mv.bindValue(QStringLiteral(":p"), b.price);
        if (!run(mv, "moves"))
            return false;
    }
    QSqlQuery co(db);
    co.prepare(QStringLiteral("insert into InferiorStockInfo (Stock_Index,StockDate,Drug_ID,Oper_ID,StockAmount,StockPrice,ProductNo,"
                              "ValidTime,ActionMemo,Cabinet) values (:k,:t,:d,:o,:a,:p,'080101','201012','盘点',:c)"));
    for (int i = 0; i < Corrections * years; ++i) {
        const Batch& b = anyBatch();
        const QString t = momentInYear();
        // Builds the key as "10" followed by the moment's digits alone (yyyyMMddHHmmss). Two
        // corrections drawn in the same second therefore get the same key.
        co.bindValue(QStringLiteral(":k"), QStringLiteral("10") + QString(t).remove(QLatin1Char('-')).remove(QLatin1Char(' ')).remove(QLatin1Char(':')));
        co.bindValue(QStringLiteral(":t"), t);
        co.bindValue(QStringLiteral(":d"), b.drug);
        co.bindValue(QStringLiteral(":o"), oper());
        // Draws from -10 to 5, so a correction lowers stock more often than it raises it.
        co.bindValue(QStringLiteral(":a"), rng.bounded(-10, 6));
        co.bindValue(QStringLiteral(":p"), b.price);
        // Books the correction to the first store or the first counter with equal odds.
        co.bindValue(QStringLiteral(":c"), rng.bounded(2) ? stores.at(0) : counters.at(0));
        if (!run(co, "corrections"))
            return false;
    }
    QSqlQuery cp(db);
    cp.prepare(QStringLiteral("insert into ChangePriceLog (ChangeDate,Drug_ID,Stock_Index,PriceBefore,PriceAfter,StockAmount,Oper_ID)"
                              " values (:t,:d,:k,:b,:a,:s,:o)"));
    for (int i = 0; i < PriceChanges * years; ++i) {
        const Batch& b = anyBatch();
        cp.bindValue(QStringLiteral(":t"), momentInYear().left(10) + QStringLiteral(" 00:00:00"));
        cp.bindValue(QStringLiteral(":d"), b.drug);
        cp.bindValue(QStringLiteral(":k"), b.key);
        // Records a change from 1.3 to 1.4 times the purchase price, for example 13.00 to 14.00
        // for a price of 10.00.
        cp.bindValue(QStringLiteral(":b"), b.price * 1.3);
        cp.bindValue(QStringLiteral(":a"), b.price * 1.4);
        cp.bindValue(QStringLiteral(":s"), rng.bounded(0, 200));
        cp.bindValue(QStringLiteral(":o"), oper());
        if (!run(cp, "price changes"))
            return false;
    }
    return true;
}

namespace {
// This namespace-scope object is built during static initialization and hands FillMovesBenchArea
// to BenchGen under the name "moves".
const BenchGen::Registrar movesArea({QStringLiteral("moves"), 35, FillMovesBenchArea});
}
