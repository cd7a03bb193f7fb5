// Periods of whole days on representative lists, totals and reports of every folder: a row
// stored in the last half second of a day belongs to that day, and a row at the next day's
// first moment does not. A server database whose columns keep fractions of a second (one
// made with the server's own tools) is modelled by widening the column.
#include "DataModule.h"
#include "Sql.h"
#include "TestSupport.h"
#include "ui/FilterBar.h"

#include "admin/BackupData.h"
#include "quality/EnvironmentData.h"
#include "sales/PartSaleQry.h"
#include "sales/ReturnCheckData.h"
#include "stock/CabinetChangeData.h"
#include "stock/ChangePriceData.h"
#include "stock/StockOutQueryData.h"
#include "stock/StockQueryData.h"

#include <QDateEdit>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace TestSupport;

namespace {

const QDate Day(2024, 3, 10);

// The day before's last half second, the day's first moment and last half second, the next
// day's first moment: with values 1, 10, 100, 1000, a day's total is 110.
const struct {
    const char* at;
    int value;
} Stamps[] = {{"2024-03-09 23:59:59.500", 1}, {"2024-03-10 00:00:00", 10}, {"2024-03-10 23:59:59.500", 100}, {"2024-03-11 00:00:00", 1000}};

// The -1 defaults mark a read that failed or whose list and totals disagreed; a passing case gives
// 2 rows and 110.
struct Seen {
    int rows = -1;
    double total = -1;
};

struct Case {
    const char* name;
    const char* table;
    const char* column;
    const char* insert; // :d the time, :v the value, :n the row's number
    // Reads the case's list, and its totals where it has them, for Day; it gives Seen{} when they
    // disagree.
    std::function<Seen(const QSqlDatabase&)> seen;
};

// Counts the statement's rows and sums one column over it as subquery P; a failed query gives
// Seen{}.
Seen summed(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, const QString& value)
{
    const auto row = Sql::firstRow(db, QStringLiteral("select count(*), sum(%1) from (%2) P").arg(value, sql), binds);
    return row ? Seen{row->value(0).toInt(), row->value(1).toDouble()} : Seen{};
}

ReceiptFilter receiptDay()
{
    ReceiptFilter f;
    // From the day's first moment; paired with the picker's end time, the list must still catch
    // 23:59:59.500.
    f.from = QDateTime(Day, QTime(0, 0));
    f.to = QDateTime(Day, QTime(23, 59, 59)); // as the screen's pickers give it
    return f;
}

std::vector<Case> cases()
{
    return {
        {"query screen filter: opened-pack sales", "PartSaleDetail", "SaleTime",
         "insert into PartSaleDetail (TicketNo, SaleTime, Part_ID, SaleAmount, SaleOnce, InPrice, OutPrice) values (:n, :d, 1, 1, 1, 0, :v)",
         [](const QSqlDatabase& db) {
             FilterBar bar;
             // TotalsSql is followed by " and ", so it must already hold a where clause.
             // conditions() fills binds from the two pickers set to Day.
             auto [from, to] = bar.dateRange(QStringLiteral("S.SaleTime"));
             from->setDate(Day);
             to->setDate(Day);
             Sql::Binds binds;
             const QString sql = PartSaleQuery::TotalsSql() + QStringLiteral(" and ") + bar.conditions(&binds).join(QStringLiteral(" and "));
             return summed(db, sql, binds, QStringLiteral("SaleSum"));
         }},
        {"stock correction list and total", "InferiorStockInfo", "StockDate",
         "insert into InferiorStockInfo (Drug_ID, StockDate, StockAmount, StockPrice) values (1, :d, :v, 1)",
         [](const QSqlDatabase& db) {
             const RangeQuery q = CorrectionListQuery(Dialect::of(db), Day, Day, QString(), QString());
             const Seen list = summed(db, q.sql, q.binds, QStringLiteral("StockAmount"));
             const auto t = SumRange(db, q.totalSql, q.binds);
             // The separately read total must match the list's count and sum, or the case fails.
             return t && t->count == list.rows && t->value == list.total ? list : Seen{};
         }},
        {"receipt lines and totals", "StockInfo", "StockDate",
         "insert into StockInfo (Stock_Index, Drug_ID, StockDate, StockAmount, StockPrice) values (:n, 1, :d, :v, 1)",
         [](const QSqlDatabase& db) {
             const RecordStatement s = ReceiptLinesStatement(db, receiptDay());
             const Seen list = summed(db, s.sql, s.binds, QStringLiteral("StockAmount"));
             const auto t = ReceiptLineTotals(db, receiptDay());
             return t && t->count == list.rows && t->amount == list.total ? list : Seen{};
         }},
        {"stock-out records and totals", "StockOutInfo", "StockOutDate",
         "insert into StockOutInfo (Stock_Index, StockOutDate, StockOutAmount, StockOutPrice, OutPrice) values ('K', :d, :v, 1, 1)",
         [](const QSqlDatabase& db) {
             StockOutFilter f;
             f.from = QDateTime(Day, QTime(0, 0));
             f.to = QDateTime(Day, QTime(23, 59, 59));
             const RecordStatement s = StockOutStatement(f);
             const Seen list = summed(db, s.sql, s.binds, QStringLiteral("StockOutAmount"));
             const auto t = StockOutTotals(db, f);
             return t && t->count == list.rows && t->amount == list.total ? list : Seen{};
         }},
        {"inspected returns and totals", "ReturnDrug", "ReturnTime",
         "insert into ReturnDrug (Drug_ID, ReturnTime, Amount, ReturnPrice, inPrice, Discount, Conclusion) values (1, :d, :v, 1, 0, 100, '退货入库')",
         [](const QSqlDatabase& db) {
             const ReturnListQuery q = InspectedReturnsQuery(Day, Day);
             const Seen list = summed(db, q.sql, q.binds, QStringLiteral("Amount"));
             const auto t = ReadInspectedTotals(db, q);
             return t && t->count == list.rows && t->returnSum == list.total ? list : Seen{};
         }},
        {"price change log", "ChangePriceLog", "ChangeDate",
         "insert into ChangePriceLog (ChangeDate, Drug_ID, Stock_Index, PriceBefore, PriceAfter, StockAmount) values (:d, 1, 'K', 0, :v, 1)",
         [](const QSqlDatabase& db) {
             const PriceLogQuery q = PriceLogListQuery(Day, Day, std::nullopt, QString());
             return summed(db, q.sql, q.binds, QStringLiteral("PriceAfter"));
         }},
        {"climate log", "Environment", "RecDate",
         "insert into Environment (Cabinet_ID, RecDate, Temperature, Humidity) values (1, :d, :v, 50)",
         [](const QSqlDatabase& db) {
             const ClimateList l = ClimateListQuery(Day, Day);
             return summed(db, l.sql, l.binds, QStringLiteral("Temperature"));
         }},
        {"history list and backup file", "SaleDetail", "SaleTime",
         "insert into SaleDetail (TicketNo, SaleTime, Drug_ID, SaleAmount, SaleOnce, OutPrice, InPrice) values (:n, :d, 1, :v, 1, 1, 0)",
         [](const QSqlDatabase& db) {
             // The backup must save as many lines as the list shows for the same days.
             const Seen list = summed(db, BackupListSql(), BackupListBinds(Day, Day), QStringLiteral("SaleAmount"));
             // The temporary folder and the file in it are removed when dir goes out of scope.
             QTemporaryDir dir;
             qint64 saved = -1;
             const bool ok = BackupSaleLines(db, Day, Day, dir.filePath(QStringLiteral("h.tbl")), &saved);
             return ok && saved == list.rows ? list : Seen{};
         }},
    };
}

} // namespace

class TestPeriods : public QObject {
    Q_OBJECT

private slots:
    void lastFractionOfADayBelongsToIt_data() { addEngineRows(); }
    void lastFractionOfADayBelongsToIt()
    {
        QVERIFY(connectFresh(currentEngine()));
        const QSqlDatabase db = DM().db();
        QVERIFY(addDrug(1, QStringLiteral("阿莫西林"), QStringLiteral("AMXL")));
        QVERIFY(addDrugPart(1, 1, QStringLiteral("阿莫西林(拆零)"), QStringLiteral("粒"), 1, QStringLiteral("粒")));
        // A receipt with the index 'K' for drug 1, dated long before Day; the stock-out and
        // price-log rows name that index.
        QVERIFY(Sql::exec(db, QStringLiteral("insert into StockInfo (Stock_Index, Drug_ID, StockDate, StockAmount, StockPrice) "
                                             "values ('K', 1, '2020-01-01 00:00:00', 0, 1)")));
        for (const Case& c : cases()) {
            // Widens each case's column so the half-second stamps are kept and not rounded.
            QVERIFY(TestSupport::keepFractionsOfSeconds(db, QLatin1String(c.table), QLatin1String(c.column)));
            int n = 0;
            // Four rows per case, one per stamp, numbered T1 to T4 through :n.
            for (const auto& s : Stamps)
                QVERIFY2(Sql::exec(db, QString::fromUtf8(c.insert),
                                   {{QStringLiteral(":d"), QString::fromLatin1(s.at)}, {QStringLiteral(":v"), s.value}, {QStringLiteral(":n"), QStringLiteral("T%1").arg(++n)}}),
                         c.name);
            const Seen seen = c.seen(db);
            // Only the rows at 00:00:00 and 23:59:59.500 belong to Day, 10 + 100 = 110; the 1
            // before it and the 1000 after it stay out.
            QVERIFY2(seen.rows == 2 && seen.total == 110,
                     qPrintable(QStringLiteral("%1: %2 rows, total %3").arg(QLatin1String(c.name)).arg(seen.rows).arg(seen.total)));
        }
    }
};

QTEST_MAIN(TestPeriods)
#include "test_periods.moc"
