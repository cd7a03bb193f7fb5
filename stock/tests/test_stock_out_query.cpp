// Stock-out records: every stock out listed once whatever its suppliers, recipient or
// operator, the filters by number, totals equal to the listed rows on both engines, the
// screen's main path and its two prints.
#include "ReceiptRecordsFixture.h"
#include "stock/StockOutQuery.h"

#include "Msg.h"
#include "QueryList.h"
#include "TestSupport.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ScreenRegistry.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/NamePicker.h"
#include "app/ui/SearchEdit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace TestSupport;
using namespace ReceiptRecords;

namespace {

// Inserts one StockOutInfo row dated today at midnight, with StockOutPrice fixed at 2 and operator
// "01" unless another is given. An invalid recipient or out price binds a typed null (Int or
// Double), so that column is stored as NULL. Returns whether the insert ran.
bool stockOut(const char* memo, const QString& batch, const QVariant& recipient, int kind, double amount, const QVariant& outPrice,
              const QString& oper = QStringLiteral("01"))
{
    return Sql::exec(DM().db(),
                     QStringLiteral("insert into StockOutInfo (Stock_Index,Supplyer_ID,StockOutType,Oper_ID,StockOutDate,StockOutAmount,"
                                    "StockOutPrice,ActionMemo,OutPrice) values (:si,:sp,:k,:o,:d,:a,2,:m,:op)"),
                     {{QStringLiteral(":si"), batch},
                      {QStringLiteral(":sp"), recipient.isValid() ? recipient : QVariant(QMetaType(QMetaType::Int))},
                      {QStringLiteral(":k"), kind},
                      {QStringLiteral(":o"), oper},
                      {QStringLiteral(":d"), QDateTime(QDate::currentDate(), QTime(0, 0))},
                      {QStringLiteral(":a"), amount},
                      {QStringLiteral(":m"), QString::fromLatin1(memo)},
                      {QStringLiteral(":op"), outPrice.isValid() ? outPrice : QVariant(QMetaType(QMetaType::Double))}});
}

// Batches of the receipt fixture: P1 (drug 1, supplier 1, bought at 2), P3 (drug 3, no
// supplier, 10), P4 (drug 4, supplier 2, 50), and P5 of drug 5, named as drug 1 (supplier 1, 1).
// S1 to a supplier from a supplier's batch, S2 without recipient, S3 to a supplier from a
// batch without one (no retail price), S4 neither, S5 to recipient 0 (no such supplier), S6
// and S7 identical by the built-in account, S8 of drug 5.
bool seedStockOuts()
{
    // An invalid QVariant, which stockOut turns into a NULL recipient or a NULL retail price.
    const QVariant none;
    TestSupport::DrugSeed d;
    d.id = 5;
    d.name = QStringLiteral("阿莫西林");
    d.py = QStringLiteral("AMXL2");
    d.recipe = 1;
    // The && chain stops at the first failing step and returns false. The extra drug and its
    // receipt line give S8 a batch whose key is the literal it uses.
    return seed() && addDrug(d)
           && line(QStringLiteral("20200101000000001"), r1(), 5, 1, QStringLiteral("01"), 3, 1, QStringLiteral("合格"),
                   QStringLiteral("T5"), QStringLiteral("N5"), QStringLiteral("P5"), QStringLiteral("01"))
           && stockOut("S1", key(r1(), 1), 2, 5, 2, 3) && stockOut("S2", key(r1(), 1), none, 2, 1, 3)
           && stockOut("S3", key(r2(), 1), 1, 1, 1, none) && stockOut("S4", key(r2(), 1), none, 3, 1, 15)
           && stockOut("S5", key(r3(), 1), 0, 1, 1, 60) && stockOut("S6", key(r3(), 1), none, 2, 1, 60, QStringLiteral("yjj"))
           && stockOut("S7", key(r3(), 1), none, 2, 1, 60, QStringLiteral("yjj"))
           && stockOut("S8", QStringLiteral("20200101000000001"), none, 1, 1, 2);
}

// Sorted so that the comparison ignores the statement's own order; the expected lists in
// listed_data are written already sorted.
QStringList memos(const std::vector<QSqlRecord>& rows)
{
    QStringList out;
    for (const QSqlRecord& r : rows)
        out << r.value(QStringLiteral("ActionMemo")).toString();
    out.sort();
    return out;
}

// Spans the last 30 days up to 23:59:59 today, so every seeded stock out (dated today at 00:00)
// falls inside. The "before" case sets to = from, a window that ends 30 days back, so nothing
// matches.
StockOutFilter today()
{
    StockOutFilter f;
    f.from = QDateTime(QDate::currentDate().addDays(-30), QTime(0, 0));
    f.to = QDateTime(QDate::currentDate(), QTime(23, 59, 59));
    return f;
}

} // namespace

// Needed so that QTest::addColumn<StockOutFilter> and QFETCH can carry the filter through the data
// table.
Q_DECLARE_METATYPE(StockOutFilter)

class TestStockOutQuery : public QObject {
    Q_OBJECT

private slots:
    // Each test starts in its own temporary folder, with writeDrugIni given an empty text; screen
    // rewrites it with a UserLocation section.
    void init()
    {
        tempDir();
        writeDrugIni(QString());
    }

    void listed_data();
    void listed();
    void screen();
};

// Every engine is crossed with every case, and each row is named "<engine> <case>". Each case's
// lambda only adjusts a fresh today() filter, so the cases do not leak into one another.
void TestStockOutQuery::listed_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<StockOutFilter>("filter");
    QTest::addColumn<QStringList>("rows");
    struct Case {
        const char* name;
        std::function<void(StockOutFilter&)> set;
        QStringList rows;
    };
    const std::vector<Case> cases = {
        {"all", [](StockOutFilter&) {}, {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"}},
        // The batch's supplier, whatever the recipient.
        {"batch supplier", [](StockOutFilter& f) { f.supplierId = 1; }, {"S1", "S2", "S8"}},
        {"other supplier", [](StockOutFilter& f) { f.supplierId = 2; }, {"S5", "S6", "S7"}},
        // The drug by its number: drug 5 bears the same name.
        {"drug", [](StockOutFilter& f) { f.drugId = 1; }, {"S1", "S2"}},
        {"kind", [](StockOutFilter& f) { f.kind = 2; }, {"S2", "S6", "S7"}},
        {"before", [](StockOutFilter& f) { f.to = f.from; }, {}},
    };
    for (Engine e : engines())
        for (const Case& c : cases) {
            StockOutFilter f = today();
            c.set(f);
            QTest::addRow("%s %s", qPrintable(engineName(e)), c.name) << static_cast<int>(e) << f << c.rows;
        }
}

// Runs the statement with its order clause and checks which stock outs are listed. It then sums
// amount, amount × InPrice and amount × OutPrice over exactly those rows, and requires
// StockOutTotals to match, so the totals can never count rows the list leaves out. A NULL OutPrice
// (S3) converts to 0 and adds nothing.
void TestStockOutQuery::listed()
{
    QFETCH(StockOutFilter, filter);
    QFETCH(QStringList, rows);
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedStockOuts());
    const RecordStatement s = StockOutStatement(filter);
    const auto got = Sql::rows(DM().db(), s.sql + QStringLiteral(" order by ") + s.order, s.binds);
    QVERIFY(got);
    QCOMPARE(memos(*got), rows);
    double amount = 0, money = 0, retail = 0;
    for (const QSqlRecord& r : *got) {
        const double a = r.value(QStringLiteral("StockOutAmount")).toDouble();
        amount += a;
        money += a * r.value(QStringLiteral("InPrice")).toDouble();
        retail += a * r.value(QStringLiteral("OutPrice")).toDouble();
        const QString m = r.value(QStringLiteral("ActionMemo")).toString();
        // S1: SName is the batch's supplier (1), Name is the recipient (2), and kind 5 is shown as
        // its word.
        if (m == QLatin1String("S1")) {
            QCOMPARE(r.value(QStringLiteral("SName")).toString(), QStringLiteral("华东医药"));
            QCOMPARE(r.value(QStringLiteral("Name")).toString(), QStringLiteral("康达商贸"));
            QCOMPARE(r.value(QStringLiteral("StockOutType")).toString(), QStringLiteral("退货出库"));
            QCOMPARE(r.value(QStringLiteral("price")).toDouble(), 1.0);
        }
        // S3 comes from a batch without a supplier: SName is empty while the recipient's name
        // still shows.
        if (m == QLatin1String("S3")) {
            QVERIFY(r.value(QStringLiteral("SName")).toString().isEmpty());
            QCOMPARE(r.value(QStringLiteral("Name")).toString(), QStringLiteral("华东医药"));
        }
        // The operator "yjj" has no OperInfo row, so OperName is NULL. S6 and S7 must still appear
        // as two rows.
        if (m == QLatin1String("S6"))
            QVERIFY(r.value(QStringLiteral("OperName")).isNull());
    }
    const auto t = StockOutTotals(DM().db(), filter);
    QVERIFY(t);
    // QCOMPARE compares doubles fuzzily, so summation order does not matter.
    QCOMPARE(t->count, static_cast<int>(got->size()));
    QCOMPARE(t->amount, amount);
    QCOMPARE(t->money, money);
    QCOMPARE(t->retail, retail);
}

// Two menu items, N8 and N615, must both bring up the same stock-out query screen.
void TestStockOutQuery::screen()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedStockOuts());
    writeDrugIni(QStringLiteral("[UserLocation]\nLocation=Lunwick\n"));
    register_stock_screens();
    Msg::Recorder rec;
    TfrmMain main;
    main.show();
    for (const char* item : {"N8", "N615"}) {
        main.setItemEnabled(QString::fromLatin1(item), true);
        main.item(QString::fromLatin1(item))->trigger();
        QVERIFY2(main.visibleScreen(QStringLiteral("TfrmStockOutQuery")), item);
    }
    TfrmStockOutQuery& f = *frmStockOutQuery();
    QVERIFY(!f.btn_Print1->isHidden());
    QCOMPARE(f.CBType->count(), 7);
    QCOMPARE(f.CBType->currentText(), QStringLiteral("所有类型"));
    QCOMPARE(f.wwDBGrid1()->rowCountAll(), 8);
    // The drug's kind in words (drug 5 is a prescription drug, the others are not).
    QStringList kinds;
    for (int r = 0; r < 8; ++r)
        kinds << shownText(f.wwDBGrid1()->model(), r, QStringLiteral("类型"));
    kinds.sort();
    QCOMPARE(kinds, QStringList({QStringLiteral("处方药")}) + QStringList(7, QStringLiteral("非处方药")));
    // 2x2 + 1x2 + 1x10 + 1x10 + 3x(1x50) + 1x1
    QCOMPARE(f.edtTotal->text(), QStringLiteral("177.00"));
    // 2+1+1+1+1+1+1+1 = 9 units over the eight stock outs.
    QCOMPARE(f.edtAmount->text(), QStringLiteral("9.00"));

    // The supplier picked from the list filters by its number; the kind by its entry.
    f.edt_Supplyer->setPicked(2, QStringLiteral("康达商贸"));
    // Supplier 2 together with kind 2 leaves S6 and S7, each 1 × 50, giving the total of 100.
    f.CBType->setCurrentText(QStringLiteral("报损出库"));
    f.BtnQry->click();
    QCOMPARE(f.wwDBGrid1()->rowCountAll(), 2);
    QCOMPARE(f.edtTotal->text(), QStringLiteral("100.00"));

    const QString list = printed([&] { f.BitBtn1->click(); });
    QVERIFY2(list.contains(QStringLiteral("康宁药店药品退出记录")), qPrintable(list));
    QVERIFY(list.contains(QStringLiteral("供应商:康达商贸")));
    QVERIFY(list.contains(QStringLiteral("总出库数量：2.00")) && list.contains(QStringLiteral("总出库金额：100.00")));
    const QString loss = printed([&] { f.btn_Print1->click(); });
    QVERIFY2(loss.contains(QStringLiteral("商品报损明细汇总表")), qPrintable(loss));
    // The sales total is 2 × 60 retail = 120, and the difference is 120 − 100 = 20.
    QVERIFY(loss.contains(QStringLiteral("销售金额总计:120.00")) && loss.contains(QStringLiteral("差额:20.00")));

    // Taking a drug narrows the list to that drug's stock outs.
    f.edt_Supplyer->clearPicked();
    f.edt_Supplyer->clear();
    f.CBType->setCurrentIndex(0);
    f.activateWindow();
    f.Picker->search->setFocus();
    // Enter in the search field runs it; Enter in the result list takes 吗啡 (drug 3), whose batch
    // carries S3 and S4.
    QTest::keyClicks(f.Picker->search, QStringLiteral("mf"));
    QTest::keyClick(f.Picker->search, Qt::Key_Return);
    QTest::keyClick(f.Picker->list, Qt::Key_Return);
    QCOMPARE(f.edtName->text(), QStringLiteral("吗啡"));
    QCOMPARE(f.wwDBGrid1()->rowCountAll(), 2);
    // The whole path, including both prints, raises no message box.
    QVERIFY(rec.records.empty());
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestStockOutQuery)
#include "test_stock_out_query.moc"
