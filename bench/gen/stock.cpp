// Stock area of the benchmark database: suppliers, operators and places where missing, then
// 200,000 receipt lines over the drugs (about three years of receipts, the newest 1,000 lines
// still awaiting inspection) and the storage rows of the inspected lines.
#include "BenchGen.h"
#include "Sql.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <set>

namespace {

// Lines are written newest first and counted from zero, so the newest 1,000 lines get null quality
// fields and no storage row.
constexpr int AwaitingLines = 1000;
// fillMasterRows tops SupplyerInfo up to this many rows; a table that already holds 500 or more
// gets none.
constexpr int Suppliers = 500;

// Executes the prepared statement with its bound values; on failure prints the driver error tagged
// with `what`.
bool run(QSqlQuery& q, const char* what)
{
    if (q.exec())
        return true;
    std::fprintf(stderr, "stock (%s): %s\n", what, qPrintable(q.lastError().text()));
    return false;
}

bool plain(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    // Unlike run, the message carries the whole SQL text.
    std::fprintf(stderr, "stock: %s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// Returns 0 both for an empty result and for a failed query, so callers cannot tell the two apart.
int count(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toInt() : 0;
}

// A failed query yields an empty list, which the caller treats the same as a table without rows.
QList<int> ids(const QSqlDatabase& db, const QString& sql)
{
    QList<int> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(sql))
        while (q.next())
            out << q.value(0).toInt();
    return out;
}

// Suppliers are numbered from the current count, e.g. with 480 present it adds 医药公司480..499. Pay
// is bounded(100000) / 10, from 0.0 to 9999.9.
bool fillMasterRows(const QSqlDatabase& db, QRandomGenerator& rng)
{
    const int have = count(db, QStringLiteral("select count(*) from SupplyerInfo"));
    QSqlQuery s(db);
    s.prepare(QStringLiteral("insert into SupplyerInfo (Name,py_code,d_code,Receive,Pay) values (:n,:py,:d,0,:pay)"));
    for (int i = have; i < Suppliers; ++i) {
        s.bindValue(QStringLiteral(":n"), QStringLiteral("医药公司%1").arg(i));
        s.bindValue(QStringLiteral(":py"), BenchGen::pinyinCode(rng, 3, 6));
        s.bindValue(QStringLiteral(":d"), BenchGen::wubiCode(rng));
        s.bindValue(QStringLiteral(":pay"), rng.bounded(100000) / 10.0);
        if (!run(s, "suppliers"))
            return false;
    }
    // Operators 01..05, each inserted only when its key is absent.
    for (int i = 1; i <= 5; ++i) {
        const QString id = QStringLiteral("0%1").arg(i);
        if (count(db, QStringLiteral("select count(*) from OperInfo where Oper_ID='%1'").arg(id)) == 0
            && !plain(db, QStringLiteral("insert into OperInfo (Oper_ID,OperName,IsActive) values ('%1','操作员%1','是')").arg(id)))
            return false;
    }
    // The second string is the isCabinet value pasted into the SQL: 1 for the two stores, 0 for
    // the two counters. Each of the five operators is then linked to each place, 20 links in all.
    const char* places[][2] = {{"药库1", "1"}, {"药库2", "1"}, {"柜台1", "0"}, {"柜台2", "0"}};
    for (const auto& p : places) {
        const QString name = QString::fromUtf8(p[0]);
        if (count(db, QStringLiteral("select count(*) from Cabinet where Name='%1'").arg(name)) == 0
            && !plain(db, QStringLiteral("insert into Cabinet (Name,CType,isCabinet) values ('%1','',%2)").arg(name, QLatin1String(p[1]))))
            return false;
        for (int i = 1; i <= 5; ++i)
            if (count(db, QStringLiteral("select count(*) from OperCabinet where Oper_ID='0%1' and Cabinet_Name='%2'").arg(i).arg(name)) == 0
                && !plain(db, QStringLiteral("insert into OperCabinet (Oper_ID,Cabinet_Name) values ('0%1','%2')").arg(i).arg(name)))
                return false;
    }
    return true;
}

} // namespace

// Also called by the receiving benchmark when an older benchmark database lacks this area.
bool FillStockBenchArea(const QSqlDatabase& db, const BenchSizes& sizes, QRandomGenerator& rng)
{
    if (!fillMasterRows(db, rng))
        return false;
    // Both lists are ordered, so the index-based picks below depend only on the generator's state.
    const QList<int> drugs = ids(db, QStringLiteral("select Drug_ID from DrugInfo where IsHerbal=0 order by Drug_ID"));
    const QList<int> suppliers = ids(db, QStringLiteral("select Supplyer_ID from SupplyerInfo order by Supplyer_ID"));
    // The picks index into both lists, so an empty list stops here.
    if (drugs.isEmpty() || suppliers.isEmpty()) {
        std::fprintf(stderr, "stock: no drugs or suppliers\n");
        return false;
    }
    // One drug in ten is sold out. Earlier clean-ups removed its older exhausted rows, so it
    // keeps one storage row at 0: that of its newest receipt line.
    std::set<int> soldOut;
    // Sold-out drugs that already have their storage row. Because lines go newest to oldest, the
    // first inspected line met is the drug's newest one.
    std::set<int> soldOutKept;
    for (int d : drugs)
        if (rng.bounded(10) == 0)
            soldOut.insert(d);
    const QStringList places{QStringLiteral("药库1"), QStringLiteral("药库2"), QStringLiteral("柜台1"), QStringLiteral("柜台2")};

    QSqlQuery li(db);
    li.prepare(QStringLiteral("insert into StockInfo (Stock_Index,Drug_ID,Supplyer_ID,Oper_ID,Oper_ID2,StockDate,StockAmount,StockPrice,"
                              "ProductDate,ProductNo,ValidTime,TicketNo,StockNo,Cabinet,Book,Quality,Package,Conclusion)"
                              " values (:k,:d,:s,:o,:o2,:sd,:a,:p,:pd,:pn,:vt,:tn,:sn,:c,'',:q,:pk,:cc)"));
    QSqlQuery st(db);
    st.prepare(QStringLiteral("insert into StorageInfo (Stock_Index,Cabinet,StockAmount,OutPrice,OutPrice1,OutPrice2,OutPrice3,OutPrice4,PFPrice,IsActive)"
                              " values (:k,:c,:a,:op,:op1,:op2,:op3,:op4,:pf,:act)"));

    // Receipts from the newest backwards, about 10 lines and 80 minutes apart; a database that
    // holds fewer lines than asked for gets older receipts before its oldest.
    const int ReceiptLines = sizes.storageRows;
    // Starting from the present count lets a rerun continue until sizes.storageRows lines exist.
    int written = static_cast<int>(BenchGen::count(db, QStringLiteral("select count(*) from StockInfo")));
    // With no lines yet, the newest receipt is one hour before now.
    QDateTime moment = QDateTime::currentDateTime().addSecs(-3600);
    if (written > 0) {
        // Keys of the benchmarks' own rows start with "1999": not receipts of the store.
        const auto oldest = Sql::scalar(db, QStringLiteral("select min(Stock_Index) from StockInfo where Stock_Index > '2'"));
        if (oldest && oldest->isValid())
            moment = QDateTime::fromString(oldest->toString().left(14), QStringLiteral("yyyyMMddHHmmss")).addSecs(-3600);
    }
    // Drops the milliseconds, so the moment equals what its key and StockDate text state.
    moment.setTime(QTime(moment.time().hour(), moment.time().minute(), moment.time().second()));
    int pendingZero = 0;
    int negative = 0;
    while (written < ReceiptLines) {
        // 1 to 19 lines per receipt, capped by what remains: at 199,995 written and a target of
        // 200,000, at most 5.
        const int lines = std::min(rng.bounded(1, 20), ReceiptLines - written);
        const QString prefix = moment.toString(QStringLiteral("yyyyMMddHHmmss"));
        // One receipt in ten has a typed null supplier. The supplier and operator are shared by
        // all lines of a receipt.
        const QVariant supplier = rng.bounded(10) == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(suppliers.at(rng.bounded(suppliers.size())));
        const QString oper = QStringLiteral("0%1").arg(rng.bounded(1, 6));
        for (int n = 1; n <= lines; ++n, ++written) {
            const int drug = drugs.at(rng.bounded(drugs.size()));
            // True for the first 1,000 lines written into the table, which are the newest
            // receipts.
            const bool awaiting = written < AwaitingLines;
            // Amount is 1..199. Price is 50..19,999 hundredths, so 0.50 to 199.99.
            const double amount = rng.bounded(1, 200);
            const double price = rng.bounded(50, 20000) / 100.0;
            // Produced 30..399 days before the receipt. The validity is 24 months after
            // production, written as yyyyMM.
            const QDate produced = moment.date().addDays(-rng.bounded(30, 400));
            const QString key = prefix + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
            const QString place = places.at(rng.bounded(places.size()));
            // 97 in 100 lines pass.
            const QString verdict = rng.bounded(100) < 97 ? QStringLiteral("合格") : QStringLiteral("不合格");
            li.bindValue(QStringLiteral(":k"), key);
            li.bindValue(QStringLiteral(":d"), drug);
            li.bindValue(QStringLiteral(":s"), supplier);
            li.bindValue(QStringLiteral(":o"), oper);
            li.bindValue(QStringLiteral(":o2"), oper);
            li.bindValue(QStringLiteral(":sd"), moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            li.bindValue(QStringLiteral(":a"), amount);
            li.bindValue(QStringLiteral(":p"), price);
            li.bindValue(QStringLiteral(":pd"), produced.toString(QStringLiteral("yyyy-MM-dd")));
            li.bindValue(QStringLiteral(":pn"), produced.toString(QStringLiteral("yyMMdd")));
            li.bindValue(QStringLiteral(":vt"), produced.addMonths(24).toString(QStringLiteral("yyyyMM")));
            li.bindValue(QStringLiteral(":tn"), QStringLiteral("FP%1").arg(written / 10));
            li.bindValue(QStringLiteral(":sn"), QStringLiteral("RK%1").arg(written / 10));
            li.bindValue(QStringLiteral(":c"), place);
            // Awaiting lines get typed null strings in all three inspection fields.
            li.bindValue(QStringLiteral(":q"), awaiting ? QVariant(QMetaType::fromType<QString>()) : QVariant(verdict));
            li.bindValue(QStringLiteral(":pk"), awaiting ? QVariant(QMetaType::fromType<QString>()) : QVariant(verdict));
            li.bindValue(QStringLiteral(":cc"), awaiting ? QVariant(QMetaType::fromType<QString>()) : QVariant(verdict));
            if (!run(li, "receipt lines"))
                return false;
            if (awaiting)
                continue;
            // Stock on hand: sold-out drugs at 0; a few rows sold to 0 (or below) since the
            // last receipt's clean-up; the rest part of what was received.
            double onHand = rng.bounded(1, static_cast<int>(amount) + 1);
            if (soldOut.count(drug)) {
                // Only the newest line of a sold-out drug gets a storage row, at 0; its older
                // lines get none.
                if (!soldOutKept.insert(drug).second)
                    continue;
                onHand = 0;
            } else if (rng.bounded(2000) == 0 && pendingZero < 100) {
                onHand = 0;
                ++pendingZero;
            } else if (rng.bounded(5000) == 0 && negative < 20) {
                onHand = -1;
                ++negative;
            }
            // Sale prices derive from the cost price, e.g. price 10.00 gives 13.00, then 12.35,
            // 11.96, 11.70 and 11.44, with a wholesale price of 11.00.
            const double out = price * 1.3;
            st.bindValue(QStringLiteral(":k"), key);
            st.bindValue(QStringLiteral(":c"), place);
            st.bindValue(QStringLiteral(":a"), onHand);
            st.bindValue(QStringLiteral(":op"), out);
            st.bindValue(QStringLiteral(":op1"), out * 0.95);
            st.bindValue(QStringLiteral(":op2"), out * 0.92);
            st.bindValue(QStringLiteral(":op3"), out * 0.9);
            st.bindValue(QStringLiteral(":op4"), out * 0.88);
            st.bindValue(QStringLiteral(":pf"), price * 1.1);
            // One storage row in 100 is inactive.
            st.bindValue(QStringLiteral(":act"), rng.bounded(100) == 0 ? 0 : 1);
            if (!run(st, "storage rows"))
                return false;
        }
        // The previous receipt is 600..8,999 seconds earlier, about 80 minutes on average.
        moment = moment.addSecs(-rng.bounded(600, 9000));
    }
    return true;
}

namespace {
// No clear function. The area counts as present once StockInfo holds 200,000 lines, whatever
// sizes.storageRows asks.
const BenchGen::Registrar stockArea({QStringLiteral("stock"), 30, FillStockBenchArea, 1, nullptr, [](const QSqlDatabase& db) {
                                        return BenchGen::count(db, QStringLiteral("select count(*) from StockInfo")) >= 200000;
                                    }});
}
