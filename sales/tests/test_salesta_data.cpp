// The sales statistics on both engines: the three statistics against a hand calculation, the
// sale lines and their totals under combinations of filters, the rights, the customer accounts
// and the daily trend.
#include "Common.h"
#include "DataModule.h"
#include "TestSupport.h"

#include "SaleStaFixture.h"
#include "sales/SaleStaData.h"

#include <QSqlRecord>
#include <QTest>

#include <algorithm>

using namespace TestSupport;

Q_DECLARE_METATYPE(SaleStaMode)

namespace {

SaleStaFilter dayFilter(bool allSales = true, const QString& own = QStringLiteral("01"))
{
    SaleStaFilter f;
    f.from = f.to = SaleStaFixture::Day;
    f.allSales = allSales;
    f.ownOper = own;
    return f;
}

// "key amount sale profit discount" per row, rounded to cents.
QStringList rowsText(const std::vector<QSqlRecord>& rows, const QString& key)
{
    QStringList out;
    for (const QSqlRecord& r : rows) {
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(r.value(key).toString(), QString::number(r.value(QStringLiteral("AmountSum1")).toDouble(), 'f', 2),
                        QString::number(r.value(QStringLiteral("SaleSum1")).toDouble(), 'f', 2),
                        r.contains(QStringLiteral("Profit1")) ? QString::number(r.value(QStringLiteral("Profit1")).toDouble(), 'f', 2)
                                                              : QStringLiteral("-"),
                        QString::number(r.value(QStringLiteral("DiscountSum")).toDouble(), 'f', 2));
    }
    out.sort();
    return out;
}

QString totalsText(const SaleStaTotals& t)
{
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(t.count)
        .arg(t.amount, 0, 'f', 2)
        .arg(t.sale, 0, 'f', 2)
        .arg(t.profit ? QString::number(*t.profit, 'f', 2) : QStringLiteral("-"))
        .arg(t.discount, 0, 'f', 2);
}

// Only the day's lines stay, and the filter's period grows to over half a year around them
// (another plan reads the lines).
bool widenToLongPeriod(SaleStaFilter& f)
{
    f.from = f.from.addDays(-100);
    f.to = f.to.addDays(100);
    return exec(QStringLiteral("delete from SaleDetail where SaleTime<'2026-03-10'"))
           && exec(QStringLiteral("delete from PartSaleDetail where SaleTime>'2026-03-10 23:59:59'"));
}

bool addSettlement(const QString& when, int customer, double total, double discount, double cash, const QString& oper)
{
    return Sql::exec(DM().db(),
                     QStringLiteral("insert into CustomerDetail (SaleDate,Customer_ID,AmountTotal,Discount,Cash,ActionMemo,Oper_ID)"
                                    " values (:d,:c,:t,:p,:k,'零售',:o)"),
                     {{":d", when}, {":c", customer}, {":t", total}, {":p", discount}, {":k", cash}, {":o", oper}});
}

} // namespace

class TestSaleStaData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tempDir(); }
    void init();

    void statisticsEqualTheHandCalculation_data();
    void statisticsEqualTheHandCalculation();
    void filteredStatisticsOfALongPeriodEqualTheDay_data();
    void filteredStatisticsOfALongPeriodEqualTheDay();
    void detailTotalsCountTheListedLines_data();
    void detailTotalsCountTheListedLines();
    void totalsAreTheRowsWithADrugGone_data() { addEngineRows(); }
    void totalsAreTheRowsWithADrugGone();
    void withoutTheRightOnlyOwnLinesAndNoProfit_data() { addEngineRows(); }
    void withoutTheRightOnlyOwnLinesAndNoProfit();
    void customerAccounts_data() { addEngineRows(); }
    void customerAccounts();
    void trendHasOnePointPerDay_data() { addEngineRows(); }
    void trendHasOnePointPerDay();
};

void TestSaleStaData::init()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(SaleStaFixture::seed());
}

void TestSaleStaData::statisticsEqualTheHandCalculation_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<SaleStaMode>("mode");
    QTest::addColumn<bool>("longPeriod");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("totals");
    // A long period reads the lines by another plan; the same lines give the same figures.
    for (Engine e : engines()) {
        for (const auto& [longPeriod, period] : {std::pair{false, ""}, std::pair{true, ", half a year"}}) {
            const QByteArray n = engineName(e).toUtf8() + period;
            const int en = static_cast<int>(e);
            // A drug sold whole and in parts has two rows; 6 of 12 parts are half a pack.
            QTest::newRow(n + " by drug") << en << SaleStaMode::ByDrug << longPeriod
                                          << QStringList{"1 0.75 9.00 4.50 1.20", "1 5.00 40.00 15.00 6.00", "2 1.00 3.00 1.00 0.00"}
                                          << "6 6.75 52.00 20.50 7.20";
            // Lines of the built-in account and of a deleted operator are counted under their number.
            QTest::newRow(n + " by salesperson") << en << SaleStaMode::BySaler << longPeriod
                                                 << QStringList{"000 2.00 6.00 2.00 0.00", "09 -0.75 0.00 0.50 0.00",
                                                                "李四 0.50 6.00 3.00 1.20", "张三 5.00 40.00 15.00 6.00"}
                                                 << "6 6.75 52.00 20.50 7.20";
            QTest::newRow(n + " by cashier") << en << SaleStaMode::ByCashier << longPeriod
                                             << QStringList{"000 2.00 6.00 2.00 0.00", "张三 3.25 27.00 10.50 6.00", "李四 1.50 19.00 8.00 1.20"}
                                             << "6 6.75 52.00 20.50 7.20";
        }
    }
}

void TestSaleStaData::statisticsEqualTheHandCalculation()
{
    QFETCH(SaleStaMode, mode);
    QFETCH(bool, longPeriod);
    QFETCH(QStringList, rows);
    QFETCH(QString, totals);
    SaleStaFilter f = dayFilter();
    if (longPeriod)
        QVERIFY(widenToLongPeriod(f));
    const auto list = ListSaleStatistics(DM().db(), f, mode);
    QVERIFY(list);
    QStringList expected = rows;
    expected.sort();
    QCOMPARE(rowsText(*list, mode == SaleStaMode::ByDrug ? QStringLiteral("Drug_ID") : QStringLiteral("SaleMan1")), expected);
    // The totals come with the rows, whichever row is read.
    QCOMPARE(totalsText(ShowStatisticsTotals(list->front(), true)), totals);
    QCOMPARE(totalsText(ShowStatisticsTotals(list->back(), true)), totals);

    // A period without sales lists nothing, and its totals are 0.
    SaleStaFilter none = dayFilter();
    none.from = none.to = SaleStaFixture::Day.addDays(5);
    const auto empty = ListSaleStatistics(DM().db(), none, mode);
    QVERIFY(empty && empty->empty());
    QCOMPARE(totalsText(ShowStatisticsTotals(QSqlRecord(), true)), QStringLiteral("0 0.00 0.00 0.00 0.00"));
}

void TestSaleStaData::filteredStatisticsOfALongPeriodEqualTheDay_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<SaleStaMode>("mode");
    QTest::addColumn<QVariant>("drug");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("own"); // without A2: the own number
    for (Engine e : engines()) {
        const QByteArray n = engineName(e).toUtf8();
        const int en = static_cast<int>(e);
        const QString x;
        QTest::newRow(n + " by drug, one drug") << en << SaleStaMode::ByDrug << QVariant(1) << x << x << x;
        QTest::newRow(n + " by drug, type") << en << SaleStaMode::ByDrug << QVariant() << "西药" << x << x;
        QTest::newRow(n + " by drug, lower-case kind") << en << SaleStaMode::ByDrug << QVariant() << x << "otc" << x;
        QTest::newRow(n + " by drug, own lines") << en << SaleStaMode::ByDrug << QVariant() << x << x << "01";
        QTest::newRow(n + " by cashier, type") << en << SaleStaMode::ByCashier << QVariant() << "中成药" << x << x;
        QTest::newRow(n + " by salesperson, own lines") << en << SaleStaMode::BySaler << QVariant(1) << x << x << "02";
    }
}

void TestSaleStaData::filteredStatisticsOfALongPeriodEqualTheDay()
{
    // A long period reads the lines by other plans (on SQLite the drugs walked in order); with
    // only the day's lines left it must give the day's rows and totals for every filter.
    QFETCH(SaleStaMode, mode);
    QFETCH(QVariant, drug);
    QFETCH(QString, type);
    QFETCH(QString, kind);
    QFETCH(QString, own);
    SaleStaFilter f = own.isEmpty() ? dayFilter() : dayFilter(false, own);
    f.drugId = drug;
    f.type = type;
    f.kind = kind;
    const QString key = mode == SaleStaMode::ByDrug ? QStringLiteral("Drug_ID") : QStringLiteral("SaleMan1");
    const auto day = ListSaleStatistics(DM().db(), f, mode);
    QVERIFY(day && !day->empty());

    QVERIFY(widenToLongPeriod(f));
    const auto year = ListSaleStatistics(DM().db(), f, mode);
    QVERIFY(year);
    QCOMPARE(rowsText(*year, key), rowsText(*day, key));
    QCOMPARE(totalsText(ShowStatisticsTotals(year->front(), f.allSales)), totalsText(ShowStatisticsTotals(day->front(), f.allSales)));
}

void TestSaleStaData::detailTotalsCountTheListedLines_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QVariant>("drug");
    QTest::addColumn<QString>("cashier");
    QTest::addColumn<QString>("saler");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("subType");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("totals");
    for (Engine e : engines()) {
        const QByteArray n = engineName(e).toUtf8();
        const int en = static_cast<int>(e);
        const QString x;
        QTest::newRow(n + " everything") << en << QVariant() << x << x << x << x << x << "6 6.75 52.00 20.50 7.20";
        QTest::newRow(n + " drug") << en << QVariant(1) << x << x << x << x << x << "4 5.75 49.00 19.50 7.20";
        QTest::newRow(n + " cashier") << en << QVariant() << "02" << x << x << x << x << "3 1.50 19.00 8.00 1.20";
        QTest::newRow(n + " deleted salesperson") << en << QVariant() << x << "09" << x << x << x << "2 -0.75 0.00 0.50 0.00";
        QTest::newRow(n + " type and sub-type") << en << QVariant() << x << x << "西药" << "抗生素" << x << "4 5.75 49.00 19.50 7.20";
        QTest::newRow(n + " lower-case kind") << en << QVariant() << x << x << x << x << "otc" << "2 1.00 3.00 1.00 0.00";
        QTest::newRow(n + " drug, cashier and kind") << en << QVariant(1) << "02" << x << x << x << "处方药" << "2 2.50 22.00 9.00 1.20";
        QTest::newRow(n + " nothing") << en << QVariant(2) << "01" << x << x << x << x << "0 0.00 0.00 0.00 0.00";
    }
}

void TestSaleStaData::detailTotalsCountTheListedLines()
{
    QFETCH(QVariant, drug);
    QFETCH(QString, cashier);
    QFETCH(QString, saler);
    QFETCH(QString, type);
    QFETCH(QString, subType);
    QFETCH(QString, kind);
    QFETCH(QString, totals);
    SaleStaFilter f = dayFilter();
    f.drugId = drug;
    f.oper = cashier;
    f.saler = saler;
    f.type = type;
    f.subType = subType;
    f.kind = kind;
    const auto t = ShowDetailTotals(DM().db(), f);
    QVERIFY(t);
    QCOMPARE(totalsText(*t), totals);

    // The list holds exactly the counted lines, and their sums are the totals.
    const SaleStaQuery q = ListSaleDetail(DM().db(), f);
    const auto rows = Sql::rows(DM().db(), q.sql + QStringLiteral(" order by ") + q.order, q.binds);
    QVERIFY(rows);
    QCOMPARE(qint64(rows->size()), t->count);
    double sale = 0, amount = 0;
    for (const QSqlRecord& r : *rows) {
        sale += r.value(QStringLiteral("SaleSum")).toDouble();
        amount += r.value(QStringLiteral("AmountSum")).toDouble(); // opened-pack lines in packs
        QVERIFY(!r.value(QStringLiteral("DrugKind")).toString().isEmpty());
    }
    QCOMPARE(QString::number(sale, 'f', 2), QString::number(t->sale, 'f', 2));
    QCOMPARE(QString::number(amount, 'f', 2), QString::number(t->amount, 'f', 2));
}

// A line of a drug the dictionary no longer has: every statistics list's totals, however its
// first rows come, are the sums of its rows and count it (by drug in a row of its own, named as
// gone), and the sale lines' totals count exactly the lines listed (that one with it), for a day
// and over half a year.
void TestSaleStaData::totalsAreTheRowsWithADrugGone()
{
    QVERIFY(SaleStaFixture::line(false, "2026-03-10 11:00:00", 9, 5, 1, 1, 2, 2, QVariant(), "01", "01"));
    for (const int days : {0, 100}) {
        SaleStaFilter f = dayFilter();
        f.from = f.from.addDays(-days);
        f.to = f.to.addDays(days);
        for (const SaleStaMode mode : {SaleStaMode::ByDrug, SaleStaMode::BySaler, SaleStaMode::ByCashier}) {
            const SaleStaQuery q = BuildSaleStatistics(DM().db(), f, mode);
            const auto first = Sql::rows(DM().db(), q.sql + QStringLiteral(" order by ") + q.order, q.binds);
            const auto all = ListSaleStatistics(DM().db(), f, mode);
            QVERIFY(first && all && !all->empty());
            SaleStaTotals rows;
            rows.profit = 0;
            for (const QSqlRecord& r : *all) {
                rows.amount += r.value(QStringLiteral("AmountSum1")).toDouble();
                rows.sale += r.value(QStringLiteral("SaleSum1")).toDouble();
                *rows.profit += r.value(QStringLiteral("Profit1")).toDouble();
                rows.discount += r.value(QStringLiteral("DiscountSum")).toDouble();
                rows.count += r.value(QStringLiteral("Lines")).toLongLong();
            }
            const auto shown = q.totalsApart ? ReadStatisticsTotals(DM().db(), f, mode) : ShowStatisticsTotals(first->front(), true);
            const QString what = QStringLiteral("%1 days, mode %2").arg(days).arg(int(mode));
            QVERIFY2(shown, qPrintable(what));
            QCOMPARE(totalsText(*shown), totalsText(rows));
            QCOMPARE(rows.sale, (days == 0 ? 52.0 : 52.0 + 56 + 7) + 10);
            if (mode == SaleStaMode::ByDrug) {
                const auto gone = std::find_if(all->begin(), all->end(), [](const QSqlRecord& r) { return r.value(QStringLiteral("Drug_ID")).toInt() == 9; });
                QVERIFY(gone != all->end());
                QCOMPARE(gone->value(QStringLiteral("DrugName1")).toString(), QStringLiteral("已删除(9)"));
            }
            // The walked list is the grouped one, row by row.
            QCOMPARE(first->size(), all->size());
        }
        // The trend chart counts it too: its points add up to the totals.
        const auto trend = ShowSalesTrend(DM().db(), f);
        QVERIFY(trend);
        double charted = 0;
        for (const SalesTrendPoint& p : *trend)
            charted += p.amount;
        QCOMPARE(charted, (days == 0 ? 52.0 : 52.0 + 56 + 7) + 10);
        const auto t = ShowDetailTotals(DM().db(), f);
        const SaleStaQuery q = ListSaleDetail(DM().db(), f);
        const auto lines = Sql::rows(DM().db(), q.sql + QStringLiteral(" order by ") + q.order, q.binds);
        QVERIFY(t && lines);
        double sale = 0;
        for (const QSqlRecord& r : *lines)
            sale += r.value(QStringLiteral("SaleSum")).toDouble();
        QCOMPARE(qint64(lines->size()), t->count);
        QCOMPARE(QString::number(sale, 'f', 2), QString::number(t->sale, 'f', 2));
        QCOMPARE(t->count, days == 0 ? 7 : 9);
    }
}

void TestSaleStaData::withoutTheRightOnlyOwnLinesAndNoProfit()
{
    // Cashier 02 without A2; the operator filters point at someone else.
    SaleStaFilter f = dayFilter(false, QStringLiteral("02"));
    f.oper = QStringLiteral("01");
    f.saler = QStringLiteral("01");

    const auto byDrug = ListSaleStatistics(DM().db(), f, SaleStaMode::ByDrug);
    QVERIFY(byDrug);
    QCOMPARE(rowsText(*byDrug, QStringLiteral("Drug_ID")), QStringList{"1 0.50 6.00 - 1.20"}); // sold by 02
    const auto byCashier = ListSaleStatistics(DM().db(), f, SaleStaMode::ByCashier);
    QVERIFY(byCashier);
    QCOMPARE(rowsText(*byCashier, QStringLiteral("SaleMan1")), QStringList{"李四 1.50 19.00 - 1.20"});
    const auto bySaler = ListSaleStatistics(DM().db(), f, SaleStaMode::BySaler);
    QVERIFY(bySaler && bySaler->size() == 1);
    QVERIFY(!bySaler->front().contains(QStringLiteral("StaProfit")));
    QCOMPARE(totalsText(ShowStatisticsTotals(bySaler->front(), false)), QStringLiteral("1 0.50 6.00 - 1.20"));

    // The lines where 02 took the money, without any cost or profit.
    const SaleStaQuery q = ListSaleDetail(DM().db(), f);
    const auto rows = Sql::rows(DM().db(), q.sql, q.binds);
    QVERIFY(rows);
    QCOMPARE(rows->size(), size_t(3));
    for (const QSqlRecord& r : *rows) {
        QCOMPARE(r.value(QStringLiteral("SaleProfit")).toString(), QStringLiteral("***"));
        for (const char* hidden : {"InPrice1", "cPrice", "InSum"})
            QVERIFY2(!r.contains(QLatin1String(hidden)), hidden);
        QVERIFY(r.contains(QStringLiteral("DrugUnit")) && r.contains(QStringLiteral("OperName")));
    }
    const auto dt = ShowDetailTotals(DM().db(), f);
    QVERIFY(dt);
    QCOMPARE(totalsText(*dt), QStringLiteral("3 1.50 19.00 - 1.20"));
}

void TestSaleStaData::customerAccounts()
{
    QVERIFY(exec(QStringLiteral("update Customer set Receive=33.5,Pay=4 where Customer_ID=1")));
    QVERIFY(addCustomer(2, QStringLiteral("赵六"), QStringLiteral("C2"), 0, 0));
    QVERIFY(exec(QStringLiteral("update Customer set Receive=1,Pay=2 where Customer_ID=2")));
    // Total 100 at 90 percent with 80 paid; an overpayment of 20 by another customer, sold by
    // an operator who is gone.
    QVERIFY(addSettlement(QStringLiteral("2026-03-10 09:30:00"), 1, 100, 90, 80, QStringLiteral("01")));
    QVERIFY(addSettlement(QStringLiteral("2026-03-10 11:00:00"), 2, 50, 100, 70, QStringLiteral("09")));

    SaleStaFilter f = dayFilter();
    const SaleStaQuery per = ListCustomerAccounts(DM().db(), f, true);
    auto rows = Sql::rows(DM().db(), per.sql + QStringLiteral(" order by ") + per.order, per.binds);
    QVERIFY(rows);
    QCOMPARE(rows->size(), size_t(2));
    QStringList got;
    for (const QSqlRecord& r : *rows) {
        QStringList v{r.value(QStringLiteral("Name")).toString()};
        for (const char* c : {"Total", "RealA", "Ca", "Ac", "Pa"})
            v << QString::number(r.value(QLatin1String(c)).toDouble(), 'f', 2);
        got << v.join(QLatin1Char(' '));
    }
    got.sort();
    QCOMPARE(got, (QStringList{"王五 100.00 90.00 80.00 10.00 0.00", "赵六 50.00 50.00 70.00 0.00 20.00"}));

    const SaleStaQuery lines = ListCustomerAccounts(DM().db(), f, false);
    rows = Sql::rows(DM().db(), lines.sql + QStringLiteral(" order by ") + lines.order, lines.binds);
    QVERIFY(rows);
    QCOMPARE(rows->size(), size_t(2)); // the line of the deleted operator stays
    QCOMPARE(rows->at(0).value(QStringLiteral("RealAmount")).toDouble(), 90.0);
    QCOMPARE(rows->at(0).value(QStringLiteral("Accept")).toDouble(), 10.0);
    QCOMPARE(rows->at(0).value(QStringLiteral("Operator")).toString(), QStringLiteral("张三"));
    QCOMPARE(rows->at(1).value(QStringLiteral("Paid")).toDouble(), 20.0);

    // The period nets to 10 paid back; one customer alone is 10 to receive.
    auto t = ShowCustomerPeriodTotals(DM().db(), f);
    QVERIFY(t);
    QCOMPARE(t->receivable, 0.0);
    QCOMPARE(t->payable, 10.0);
    f.customerId = 1;
    t = ShowCustomerPeriodTotals(DM().db(), f);
    QVERIFY(t);
    QCOMPARE(t->receivable, 10.0);
    QCOMPARE(t->payable, 0.0);

    // Balances are the stored ones, whatever the period or the operator.
    auto b = ShowCustomerBalances(DM().db(), QVariant());
    QVERIFY(b);
    QCOMPARE(b->receivable, 34.5);
    QCOMPARE(b->payable, 6.0);
    b = ShowCustomerBalances(DM().db(), 1);
    QVERIFY(b);
    QCOMPARE(b->receivable, 33.5);

    // An empty period: nothing listed, nothing to receive or pay.
    f = dayFilter();
    f.from = f.to = SaleStaFixture::Day.addDays(5);
    t = ShowCustomerPeriodTotals(DM().db(), f);
    QVERIFY(t);
    QCOMPARE(t->receivable + t->payable, 0.0);
    const SaleStaQuery none = ListCustomerAccounts(DM().db(), f, true);
    QCOMPARE(Sql::rows(DM().db(), none.sql, none.binds)->size(), size_t(0));

    // Without A2 only the own settlements.
    f = dayFilter(false, QStringLiteral("09"));
    t = ShowCustomerPeriodTotals(DM().db(), f);
    QVERIFY(t);
    QCOMPARE(t->payable, 20.0);
}

void TestSaleStaData::trendHasOnePointPerDay()
{
    // Day 10 has four whole-pack lines at different times and opened-pack lines, drawn as the
    // day's totals count them; two more days, and days without a sale around them that give no
    // point.
    SaleStaFilter f = dayFilter();
    f.from = SaleStaFixture::Day.addDays(-4);
    f.to = SaleStaFixture::Day.addDays(3);
    QVERIFY(SaleStaFixture::line(false, "2026-03-11 18:00:00", 2, 1, 1, 2, 3, 3, QVariant(), "01", "01"));
    auto points = ShowSalesTrend(DM().db(), f);
    QVERIFY(points);
    QCOMPARE(points->size(), size_t(3));
    QCOMPARE(points->at(0).day, SaleStaFixture::Day.addDays(-1));
    QCOMPARE(points->at(1).day, SaleStaFixture::Day);
    QCOMPARE(points->at(1).amount, 52.0);
    QCOMPARE(points->at(1).profit, 20.5);
    QCOMPARE(points->at(2).amount, 3.0 + 7);
    SaleStaFilter day = dayFilter();
    const auto totals = ShowDetailTotals(DM().db(), day);
    QVERIFY(totals);
    QCOMPARE(points->at(1).amount, totals->sale);

    f.drugId = 2;
    points = ShowSalesTrend(DM().db(), f);
    QVERIFY(points);
    QCOMPARE(points->size(), size_t(2));
    QCOMPARE(points->at(0).amount, 3.0);
    // A drug sold whole and by the part.
    f.drugId = 1;
    points = ShowSalesTrend(DM().db(), f);
    QVERIFY(points && points->size() == 3);
    QCOMPARE(points->at(0).amount, 56.0);
    QCOMPARE(points->at(1).amount, 49.0);
    QCOMPARE(points->at(2).amount, 7.0);
}

QTEST_MAIN(TestSaleStaData)
#include "test_salesta_data.moc"
