// Receipt records: which notes, lines and account rows each filter lists on both engines,
// totals equal to the listed rows, the period account by the balance rule, the screen's
// drill-down and sorting, and the record prints each site's Drug.ini selects.
#include "ReceiptRecordsFixture.h"
#include "stock/StockQuery.h"

#include "Msg.h"
#include "QueryList.h"
#include "TestSupport.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ScreenRegistry.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/NamePicker.h"
#include "app/ui/SearchEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using namespace TestSupport;
using namespace ReceiptRecords;

namespace {

ReceiptFilter wholePeriod()
{
    ReceiptFilter f;
    f.from = QDateTime(QDate::currentDate().addDays(-30), QTime(0, 0));
    f.to = QDateTime(QDate::currentDate(), QTime(23, 59, 59));
    return f;
}

std::vector<QSqlRecord> listed(const RecordStatement& s)
{
    // Appends the statement's own order clause to its SQL and runs it with its binds. A failed
    // statement gives an empty list plus a warning, so the comparisons that follow fail rather
    // than the test crashing.
    const auto rows = Sql::rows(DM().db(), s.sql + QStringLiteral(" order by ") + s.order, s.binds);
    if (!rows)
        qWarning("statement failed");
    return rows.value_or(std::vector<QSqlRecord>{});
}

QStringList field(const std::vector<QSqlRecord>& rows, const QString& name)
{
    QStringList out;
    for (const QSqlRecord& r : rows)
        out << r.value(name).toString();
    // Sorting makes the comparison ignore row order, so each expected list is written in sorted
    // order. A null value reads as an empty string and sorts first, which is why the note without
    // a supplier appears as "" at the front.
    out.sort();
    return out;
}

// Adds the column over all rows as doubles; a null reads as 0, so the totals must also count a
// missing value as nothing.
double sum(const std::vector<QSqlRecord>& rows, const QString& name)
{
    double s = 0;
    for (const QSqlRecord& r : rows)
        s += r.value(name).toDouble();
    return s;
}

// Unlike field, reads the values in the grid's shown order without sorting, so the screen test can
// check the effect of header clicks.
QStringList listedBy(QueryList* list, const QString& name)
{
    QStringList out;
    for (int i = 0; i < list->rowCountAll(); ++i)
        out << list->valueAt(i, name).toString();
    return out;
}

// Inserts one SupplyerDetail row for the supplier, dated today at 10:00, with a fixed discount of
// 100 and operator '01'. Negative totals are the returns and stock outs that periodAccount builds;
// returns false if the insert fails.
bool movement(int supplier, double total, double cash)
{
    return Sql::exec(DM().db(),
                     QStringLiteral("insert into SupplyerDetail (Supplyer_ID,StockDate,AmountTotal,Discount,Cash,ActionMemo,Oper_ID)"
                                    " values (:s,:d,:t,100,:c,'x','01')"),
                     {{QStringLiteral(":s"), supplier},
                      {QStringLiteral(":d"), QDateTime(QDate::currentDate(), QTime(10, 0))},
                      {QStringLiteral(":t"), total},
                      {QStringLiteral(":c"), cash}});
}

} // namespace

// Lets ReceiptFilter be a QTest data column, which lineFilters_data adds and lineFilters reads
// with QFETCH.
Q_DECLARE_METATYPE(ReceiptFilter)

class TestStockQuery : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before every test function: a fresh temporary directory and an empty Drug.ini, so a
        // site setting written by one prints case cannot reach a later test.
        tempDir();
        writeDrugIni(QString());
    }

    void lineFilters_data();
    void lineFilters();
    void notes_data() { addEngineRows(); }
    void notes();
    void periodAccount_data() { addEngineRows(); }
    void periodAccount();
    void layoutChoice();
    void screen();
    void prints();
    void menuOpensPages();
};

void TestStockQuery::lineFilters_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<ReceiptFilter>("filter");
    QTest::addColumn<QStringList>("batches");
    // set changes the whole-period filter in place; batches holds the expected ProductNo values,
    // already sorted because field sorts.
    struct Case {
        const char* name;
        std::function<void(ReceiptFilter&)> set;
        QStringList batches;
    };
    const std::vector<Case> cases = {
        // A line at two places once, the built-in account's line and the no-supplier line kept.
        {"all", [](ReceiptFilter&) {}, {"P1", "P2", "P3", "P4"}},
        {"inspected only", [](ReceiptFilter& f) { f.inspectedOnly = true; }, {"P1", "P3", "P4"}},
        {"supplier", [](ReceiptFilter& f) { f.supplierId = 1; }, {"P1", "P2"}},
        {"drug", [](ReceiptFilter& f) { f.drugId = 3; }, {"P3"}},
        {"kind", [](ReceiptFilter& f) { f.drugKind = QStringLiteral("处方药"); }, {"P4"}},
        {"imported", [](ReceiptFilter& f) { f.nation = ReceiptFilter::Nation::Imported; }, {"P4"}},
        {"domestic", [](ReceiptFilter& f) { f.nation = ReceiptFilter::Nation::Domestic; }, {"P1", "P2", "P3"}},
        {"special", [](ReceiptFilter& f) { f.specialOnly = true; }, {"P3"}},
        // Invoice and note numbers are prefixes, searched as typed whatever the letter case.
        {"invoice lower case", [](ReceiptFilter& f) { f.ticketNo = QStringLiteral("ab"); }, {"P1", "P2", "P4"}},
        {"invoice with quote", [](ReceiptFilter& f) { f.ticketNo = QStringLiteral("a'"); }, {}},
        {"note number", [](ReceiptFilter& f) { f.stockNo = QStringLiteral("rk"); }, {"P1"}},
        {"one receipt", [](ReceiptFilter& f) { f.from = f.to = r1(); }, {"P1", "P2"}},
    };
    // Crosses every engine with every case, so a row is named engine first, then the case name;
    // the engine is stored as an int column.
    for (Engine e : engines())
        for (const Case& c : cases) {
            // Each case starts from a fresh whole-period filter, so a field set by one case never
            // carries into the next.
            ReceiptFilter f = wholePeriod();
            c.set(f);
            QTest::addRow("%s %s", qPrintable(engineName(e)), c.name) << static_cast<int>(e) << f << c.batches;
        }
}

void TestStockQuery::lineFilters()
{
    QFETCH(ReceiptFilter, filter);
    QFETCH(QStringList, batches);
    // Every data row reconnects to a fresh database and seeds it again, so no row depends on
    // another row's writes.
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seed());
    const auto rows = listed(ReceiptLinesStatement(DM().db(), filter));
    QCOMPARE(field(rows, QStringLiteral("ProductNo")), batches);
    // The totals count and sum exactly the listed lines.
    const auto t = ReceiptLineTotals(DM().db(), filter);
    QVERIFY(t);
    QCOMPARE(t->count, static_cast<int>(rows.size()));
    QCOMPARE(t->amount, sum(rows, QStringLiteral("StockAmount")));
    QCOMPARE(t->money, sum(rows, QStringLiteral("SumAmount")));
    QCOMPARE(t->retail, sum(rows, QStringLiteral("SumOutAmount")));
    // Derived columns are checked only when P1 or P3 is listed; cases that filter those lines out
    // skip these checks.
    for (const QSqlRecord& r : rows) {
        if (r.value(QStringLiteral("ProductNo")).toString() == QLatin1String("P1")) {
            QCOMPARE(r.value(QStringLiteral("SumOutAmount")).toDouble(), 30.0);
            QCOMPARE(r.value(QStringLiteral("CSum")).toDouble(), 10.0);
        }
        if (r.value(QStringLiteral("ProductNo")).toString() == QLatin1String("P3")) {
            // P3 is the line of the receipt with no supplier, so the joined supplier Name comes
            // back empty rather than dropping the line.
            QVERIFY(r.value(QStringLiteral("Name")).toString().isEmpty());
            QVERIFY(r.value(QStringLiteral("OperName")).isNull()); // the built-in account
            QCOMPARE(r.value(QStringLiteral("OperName1")).toString(), QStringLiteral("李四"));
        }
    }
}

void TestStockQuery::notes()
{
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seed());
    // f is reused across the cases; each case sets both inspectedOnly and supplierId, so no
    // earlier case's value is left behind.
    ReceiptFilter f = wholePeriod();
    struct Case {
        bool inspected;
        QVariant supplier;
        QStringList names;
        QStringList amounts;
    };
    // Inspected-only keeps all three notes but cuts one note's amount from 15 to 10, the line left
    // out awaiting inspection. Supplier 2 alone lists one note, amount 1.
    for (const Case& c : {Case{false, {}, {"", "华东医药", "康达商贸"}, {"1", "15", "2"}},
                          Case{true, {}, {"", "华东医药", "康达商贸"}, {"1", "10", "2"}},
                          Case{false, 2, {"康达商贸"}, {"1"}}}) {
        f.inspectedOnly = c.inspected;
        // An empty QVariant means no supplier filter at all, not supplier 0.
        f.supplierId = c.supplier;
        const auto rows = listed(ReceiptNotesStatement(f));
        QCOMPARE(field(rows, QStringLiteral("Name")), c.names);
        QCOMPARE(field(rows, QStringLiteral("Amount")), c.amounts);
        const auto t = ReceiptNoteTotals(DM().db(), f);
        QVERIFY(t);
        QCOMPARE(t->count, static_cast<int>(rows.size()));
        QCOMPARE(t->amount, sum(rows, QStringLiteral("Amount")));
        QCOMPARE(t->money, sum(rows, QStringLiteral("CashAmount")));
    }
    // The receipt without a supplier is supplier 0.
    f = wholePeriod();
    for (const QSqlRecord& r : listed(ReceiptNotesStatement(f)))
        if (r.value(QStringLiteral("Name")).toString().isEmpty())
            QCOMPARE(r.value(QStringLiteral("Supplyer_ID")).toInt(), 0);
}

void TestStockQuery::periodAccount()
{
    // A receipt of 1000 paid 300 in cash, a return of 20 with 5 cash back, a stock out of 25
    // to the supplier: the store owes 700 - 15 - 25 = 660, as the balance rule made it.
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seed());
    // Two suppliers added after the seed, so their movements are the only ones dated today among
    // these ids.
    QVERIFY(addSupplier({5, QStringLiteral("新华药业"), QStringLiteral("XHYY"), QStringLiteral("EEE"), 0, 660}));
    QVERIFY(addSupplier({6, QStringLiteral("退货商"), QStringLiteral("THS"), QStringLiteral("FFF"), 15, 0}));
    // Supplier 5: 1000 with 300 cash, -20 with 5 cash, -25 with none. Supplier 6: -20 with 5 cash,
    // netting -15. The && chain stops at the first failed insert.
    QVERIFY(movement(5, 1000, 300) && movement(5, -20, 5) && movement(5, -25, 0) && movement(6, -20, 5));
    AccountFilter f;
    f.from = QDateTime(QDate::currentDate(), QTime(0, 0));
    f.to = QDateTime(QDate::currentDate(), QTime(23, 59, 59));
    struct Case {
        QVariant supplier;
        double receive, pay, totalReceive, totalPay;
    };
    // Supplier 6 alone: the return leaves the supplier owing 15, in the period and the balance.
    for (const Case& c : {Case{5, 0, 660, 0, 660}, Case{6, 15, 0, 15, 0}, Case{{}, 0, 645, 45, 760}}) {
        f.supplierId = c.supplier;
        const auto a = SupplierAccountFigures(DM().db(), f);
        QVERIFY(a);
        QCOMPARE(a->receive, c.receive);
        QCOMPARE(a->pay, c.pay);
        QCOMPARE(a->totalReceive, c.totalReceive);
        QCOMPARE(a->totalPay, c.totalPay);
    }
    // Clears the supplier left by the last case, so the statistics list every supplier with
    // movements.
    f.supplierId = QVariant();
    f.detail = false;
    const auto stats = listed(SupplierAccountStatement(f));
    // Statistics give one row per supplier. Supplier 6: Pa -15, Total -20. Supplier 5: Pa 660,
    // Total 1000 - 20 - 25 = 955. Values are compared as sorted strings.
    QCOMPARE(field(stats, QStringLiteral("Pa")), (QStringList{"-15", "660"}));
    QCOMPARE(field(stats, QStringLiteral("Total")), (QStringList{"-20", "955"}));
    f.detail = true;
    f.supplierId = 5;
    const auto detail = listed(SupplierAccountStatement(f));
    // Detail lists supplier 5's movements one by one: TPay is total minus cash, 1000 - 300 = 700,
    // -20 + 5 = -15, and -25.
    QCOMPARE(field(detail, QStringLiteral("TPay")), (QStringList{"-15", "-25", "700"}));
    // front() is the first row by the statement's own order clause; every movement was written by
    // operator '01'.
    QCOMPARE(detail.front().value(QStringLiteral("OperName")).toString(), QStringLiteral("张三"));
}

void TestStockQuery::layoutChoice()
{
    using L = InspectionLayout;
    struct Case {
        const char* user;
        const char* check;
        bool inspected, imported, special;
        InspectionChoice choice;
    };
    // The checking setting can override the flags: site and setting together pick D even with all
    // three flags set. With no site, the setting alone decides between B variants, and with
    // neither, special picks H.
    const Case cases[] = {
        {"Pendrow", "Oskavel", true, true, true, {L::D}},
        {"Talvick", "", false, false, false, {L::B, true}},
        {"Velmark", "", true, false, false, {L::G}},
        {"Velmark", "", false, false, true, {L::H}},
        {"Merrisk", "", false, true, false, {L::F}},
        {"Merrisk", "", false, false, false, {L::E}},
        {"", "Oskavel", false, false, false, {L::B, false}},
        {"", "Quorvan", false, false, true, {L::B, true}},
        {"", "", false, false, true, {L::H}},
        {"Sabrell", "", true, false, false, {L::A}},
    };
    // QVERIFY2 reports the site of the failing case; cases with no site report an empty string.
    for (const Case& c : cases)
        QVERIFY2((ChooseInspectionLayout(QLatin1String(c.user), QLatin1String(c.check), c.inspected, c.imported, c.special)
                  == c.choice),
                 c.user);
}

void TestStockQuery::screen()
{
    // The screen is tested on SQLite only; the statements behind it are covered on both engines
    // above.
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seed());
    // Collects every message the screen raises; the test ends by requiring none were raised.
    Msg::Recorder rec;
    TfrmStockQuery f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.PageControl1->currentIndex(), 0);
    QVERIFY(f.cb_Spec->isHidden() && f.Button1->isHidden() && f.btn_Print1->isHidden());
    QCOMPARE(f.BtnQSD->text(), QStringLiteral("药品入库验收单"));
    // Three notes and four lines, as in notes and lineFilters. The batch amount 18 is 1 + 15 + 2,
    // right-aligned with a leading space.
    QCOMPARE(f.edtRowNum->text(), QStringLiteral("3"));
    QCOMPARE(f.edtBatchAmount->text(), QStringLiteral(" 18.00"));
    QCOMPARE(f.edtBatchCash->text(), QStringLiteral("110.00"));
    QCOMPARE(f.edtTotalNum->text(), QStringLiteral("4"));

    // "入库验收纪录" drops the awaiting line from the lists and the totals.
    f.RB_StockCheck->setChecked(true);
    // Inspected only: three lines, and amount 1 + 10 + 2 = 13, matching the inspected notes case.
    QCOMPARE(f.edtTotalNum->text(), QStringLiteral("3"));
    QCOMPARE(f.edtAmount->text(), QStringLiteral(" 13.00"));
    QCOMPARE(f.edtBatchAmount->text(), QStringLiteral(" 13.00"));
    // Back to purchase records, so the drill-down below sees all four lines again.
    f.RB_DrugBuy->setChecked(true);

    // Double-clicking the first receipt shows exactly its lines.
    QVERIFY(f.wwDBGrid3()->locate(QStringLiteral("Name"), QStringLiteral("华东医药")));
    // The double-click switches to page 1 and fills the date and supplier from the chosen note, so
    // page 1 then lists only that receipt's lines.
    f.wwDBGrid3DblClick();
    QCOMPARE(f.PageControl1->currentIndex(), 1);
    QCOMPARE(f.DateTimePicker1->dateTime(), r1());
    QCOMPARE(f.edtSupplyer->text(), QStringLiteral("华东医药"));
    QCOMPARE(listedBy(f.wwDBGrid1(), QStringLiteral("ProductNo")), (QStringList{"P1", "P2"}));
    QCOMPARE(f.edtTotalNum->text(), QStringLiteral("2"));
    // The receipt without a supplier too.
    f.PageControl1->setCurrentIndex(0);
    // Supplier id 0 finds the note with no supplier, whose only line is P3.
    QVERIFY(f.wwDBGrid3()->locate(QStringLiteral("Supplyer_ID"), 0));
    f.wwDBGrid3DblClick();
    QCOMPARE(listedBy(f.wwDBGrid1(), QStringLiteral("ProductNo")), QStringList{"P3"});

    // A filtered list sorted twice turns round and keeps its rows.
    f.edtSupplyer->clearPicked();
    f.edtSupplyer->clear();
    f.edt_TicketNo->setText(QStringLiteral("ab"));
    f.DateTimePicker1->setDate(QDate::currentDate().addDays(-30));
    f.DateTimePicker2->setDate(QDate::currentDate());
    f.BitQry1->click();
    const QStringList asc = {"P1", "P2", "P4"};
    // Section 15 is the batch column. The first click sorts ascending, the second reverses, and
    // the total stays at 3 lines.
    f.wwDBGrid1()->horizontalHeader()->sectionClicked(15); // 生产批号
    QCOMPARE(listedBy(f.wwDBGrid1(), QStringLiteral("ProductNo")), asc);
    f.wwDBGrid1()->horizontalHeader()->sectionClicked(15);
    QCOMPARE(listedBy(f.wwDBGrid1(), QStringLiteral("ProductNo")), (QStringList{"P4", "P2", "P1"}));
    QCOMPARE(f.edtTotalNum->text(), QStringLiteral("3"));

    // Taking a drug narrows the lines; emptying the code drops the filter.
    f.edt_TicketNo->clear();
    // The window must be active for the key clicks to reach the focused search edit.
    f.activateWindow();
    f.Picker->search->setFocus();
    QTest::keyClicks(f.Picker->search, QStringLiteral("mf"));
    // Return in the search edit opens the list and Return in the list takes the drug. P3 is the
    // one line of drug 3, as in the drug case.
    QTest::keyClick(f.Picker->search, Qt::Key_Return);
    QTest::keyClick(f.Picker->list, Qt::Key_Return);
    QCOMPARE(f.edtName->text(), QStringLiteral("吗啡"));
    QCOMPARE(listedBy(f.wwDBGrid1(), QStringLiteral("ProductNo")), QStringList{"P3"});
    // An empty code drops the drug filter, bringing the line total back to 4.
    f.Picker->search->clear();
    QCOMPARE(f.edtTotalNum->text(), QStringLiteral("4"));

    // The account page: statistics, then detail.
    f.PageControl1->setCurrentIndex(2);
    // The supplier and its movement are added while the screen is open. Clicking Detail queries
    // again, so the new row shows: payable 1000 - 300 = 700, receivable 0.
    QVERIFY(addSupplier({5, QStringLiteral("新华药业"), QStringLiteral("XHYY"), QStringLiteral("EEE"), 0, 700}));
    QVERIFY(movement(5, 1000, 300));
    f.RBDetail->click();
    QCOMPARE(f.wwDBGrid4()->rowCountAll(), 1);
    QCOMPARE(f.edtP->text(), QStringLiteral("700.00"));
    QCOMPARE(f.edtA->text(), QStringLiteral("  0.00"));
    QVERIFY(rec.records.empty());
}

void TestStockQuery::prints()
{
    // Site values choose the layout: title and telling headers in the PDF text.
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seed());
    // Supplier 1 gets a name of 20 double-byte characters, so the layout 1 case can check that it
    // wraps between the tenth and eleventh characters.
    QVERIFY(exec(QStringLiteral("update SupplyerInfo set Name='一二三四五六七八九十甲乙丙丁戊己庚辛壬癸' where Supplyer_ID=1")));
    Msg::Recorder rec;
    struct Case {
        const char* ini;
        bool inspected;
        int nation;
        bool special;
        std::function<void(TfrmStockQuery&)> click;
        QStringList present;
        QStringList absent;
    };
    const auto qsd = [](TfrmStockQuery& f) { f.BtnQSD->click(); };
    const std::vector<Case> cases = {
        // Purchase records: the inspection columns of A are not printed.
        {"", false, 0, false, qsd, {"康宁药店药品入库验收记录", "批准文号", "P1"}, {"外观", "结论"}},
        {"", true, 2, false, qsd, {"康宁药店药品入库验收记录", "进口药品注册证", "外观", "结论", "202712"}, {"P1"}},
        {"[UserLocation]\nLocation=Ferrand\n", true, 0, true, qsd, {"特殊,贵细药品入库验收记录", "人员2", "李四"}, {"P1"}},
        {"[UserLocation]\nLocation=Talvick\n", true, 0, false, qsd, {"药品质量验收记录", "发票号", "ab-001"}, {"康宁药店药品质量"}},
        {"[UserLocation]\nLocation=Merrisk\n", false, 0, false, qsd, {"康宁药店药品质量验收记录", "商品名", "外观"}, {}},
        {"[UserLocation]\nLocation=Merrisk\n", false, 2, false, qsd, {"康宁药店进口药品质量验收记录", "口岸检验报告", "品名"}, {}},
        {"[UserLocation]\nLocation=Sabrell\n", false, 0, false, [](TfrmStockQuery& f) { f.Button1->click(); },
         {"药品入库验收记录", "零售价", "号码"}, {"康宁药店药品入库验收记录"}},
        // Layout 1 wraps a supplier of 20 double-byte characters at 20 bytes.
        {"", false, 0, false, [](TfrmStockQuery& f) { f.BitBtn1->click(); },
         {"康宁药店药品购进记录", "一二三四五六七八九十", "甲乙丙丁戊己庚辛壬癸", "总计数量：18.00", "总计金额：110.00"},
         {"十甲"}},
        {"[UserLocation]\nLocation=Lunwick\n", false, 0, false, [](TfrmStockQuery& f) { f.btn_Print1->click(); },
         {"商品进货验收明细表", "零售金额总计:120.00", "进货金额总计:110.00", "差额:10.00"}, {}},
    };
    // Each case writes its Drug.ini before building a new form, then sets page 1's filters and
    // queries before printing.
    for (const Case& c : cases) {
        writeDrugIni(QString::fromUtf8(c.ini));
        TfrmStockQuery f;
        f.show();
        f.PageControl1->setCurrentIndex(1);
        f.RB_StockCheck->setChecked(c.inspected);
        f.CB_Nation->setCurrentIndex(c.nation);
        f.cb_Spec->setChecked(c.special);
        f.BitQry1->click();
        // printed runs the click and returns the text of what it printed, so titles and headers
        // can be searched.
        const QString text = printed([&] { c.click(f); });
        for (const QString& s : c.present)
            QVERIFY2(text.contains(s), qPrintable(QString::fromUtf8(c.ini) + s + QLatin1Char('\n') + text));
        for (const QString& s : c.absent)
            QVERIFY2(!text.contains(s), qPrintable(QString::fromUtf8(c.ini) + s + QLatin1Char('\n') + text));
    }

    // The receipt-note summary and the supplier account report.
    writeDrugIni(QStringLiteral("[Config]\nPrint=Dorvish\n"));
    TfrmStockQuery f;
    f.show();
    const QString summary = printed([&] { f.btn_Print->click(); });
    QVERIFY2(summary.contains(QStringLiteral("康宁药店购进记录汇总")), qPrintable(summary));
    // Three notes totalling 110.00, the same cash total the screen shows on opening.
    QVERIFY(summary.contains(QStringLiteral("笔数:3")) && summary.contains(QStringLiteral("金额:110.00")));
    f.PageControl1->setCurrentIndex(2);
    const QString account = printed([&] { f.BitBtn3->click(); });
    QVERIFY2(account.contains(QStringLiteral("康宁药店供应商应收应付统计报表")), qPrintable(account));
    QVERIFY(account.contains(QStringLiteral("供应商：全部")) && account.contains(QStringLiteral("总应付：100.00")));
    QVERIFY(rec.records.empty());
}

void TestStockQuery::menuOpensPages()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seed());
    // Registers the stock screens, so the main window's menu items can open the query screen.
    register_stock_screens();
    Msg::Recorder rec;
    TfrmMain main;
    main.show();
    // Each item is enabled before triggering it. Every item must show the one query screen, opened
    // at the page paired with the item.
    for (const auto& [item, page] : {std::pair{"N5", 0}, std::pair{"N612", 1}, std::pair{"N613", 1}, std::pair{"N614", 2}}) {
        main.setItemEnabled(QString::fromLatin1(item), true);
        main.item(QString::fromLatin1(item))->trigger();
        QVERIFY2(main.visibleScreen(QStringLiteral("TfrmStockQuery")), item);
        QCOMPARE(frmStockQuery()->PageControl1->currentIndex(), page);
    }
    QVERIFY(rec.records.empty());
}

QTEST_MAIN(TestStockQuery)
#include "test_stock_query.moc"
