// The stock lists: which rows each page lists for each filter on both engines, totals equal to
// sums over exactly those rows, the screen's main paths and its five prints.
#include "MovesFixture.h"
#include "stock/StorageQuery.h"

#include "Common.h"
#include "Config.h"
#include "Msg.h"
#include "QueryList.h"
#include "TestSupport.h"
#include "TotalsBar.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ScreenRegistry.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/SearchEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <array>
#include <map>

using namespace TestSupport;
using namespace MovesFixture;

namespace {

const QString Old = QStringLiteral("旧柜"); // a place no longer in the place list

bool receipt(const QString& productNo, int drugId, const QVariant& conclusion, double price, const QVariant& supplierId)
{
    return Sql::exec(DM().db(),
                     QStringLiteral("insert into StockInfo (Stock_Index,Drug_ID,Supplyer_ID,Oper_ID,StockDate,StockAmount,StockPrice,"
                                    "ProductNo,ValidTime,Conclusion) values (:si,:d,:sp,'01','2008-03-01 10:00:00',100,:p,:pn,'201012',:c)"),
                     {{QStringLiteral(":si"), QStringLiteral("200803011000000") + productNo},
                      {QStringLiteral(":d"), drugId},
                      {QStringLiteral(":sp"), supplierId.isValid() ? supplierId : QVariant(QMetaType(QMetaType::Int))},
                      {QStringLiteral(":p"), price},
                      {QStringLiteral(":pn"), productNo},
                      {QStringLiteral(":c"), conclusion.isValid() ? conclusion : QVariant(QMetaType(QMetaType::QString))}});
}

QString key(const char* productNo)
{
    return QStringLiteral("200803011000000") + QLatin1String(productNo);
}

// Drug 1 (type 西药/抗生素, minimum 9) has accepted stock 5 + 3 + 1 = 9 (A1, A2, frozen A5)
// besides an awaiting (A3) and a rejected (A4) batch; drug 2 (西药, minimum 0) has 0 and -1;
// drug 3 (中成药, minimum 5) 10000 at a place that is gone; drug 4 (minimum 5) has none.
// Supplier 3 of A5 is deleted when the schema lets it. Opened packs of drug 1: P1 at the store
// room, P2 at the gone place, P3 (of the awaiting batch) at the counter.
bool seedStock()
{
    CurrentOperator.clear();
    CurrentOperator.Oper_ID = QStringLiteral("01");
    CurrentOperator.OperName = QStringLiteral("张三");
    CurrentOperator.OperLevel = true;
    ReportStoreName = QStringLiteral("康宁药店");
    const QVariant none;
    bool ok = StockFixture::seed() && exec(QStringLiteral("insert into OperInfo (Oper_ID,OperName,IsActive) values ('01','张三','1')"))
              && exec(QStringLiteral("insert into DrugType (Name) values ('西药')"))
              && exec(QStringLiteral("insert into DrugType (Name) values ('中成药')"))
              && exec(QStringLiteral("insert into DrugType1 (Parent,Name) select Type_ID,'抗生素' from DrugType where Name='西药'"))
              && exec(QStringLiteral("insert into DrugKind (Name) values ('处方药')"))
              && exec(QStringLiteral("insert into DrugKind (Name) values ('非处方药')"))
              && exec(QStringLiteral("update DrugInfo set DrugType='西药',DrugKind='处方药',LowLevel=9,DrugType1='抗生素' where Drug_ID=1"))
              && exec(QStringLiteral("update DrugInfo set DrugType='西药',DrugKind='非处方药',LowLevel=0 where Drug_ID=2"))
              && exec(QStringLiteral("update DrugInfo set DrugType='中成药',DrugKind='非处方药',LowLevel=5 where Drug_ID in (3,4)"))
              && exec(QStringLiteral("insert into SupplyerInfo (Supplyer_ID,Name,py_code,d_code,Receive,Pay) values (3,'旧供应商','JGYS','CCC',0,0)"))
              && receipt(QStringLiteral("A1"), 1, QStringLiteral("合格"), 2, 1) && receipt(QStringLiteral("A2"), 1, QStringLiteral("合格"), 3, none)
              && receipt(QStringLiteral("A3"), 1, none, 1, 1) && receipt(QStringLiteral("A4"), 1, QStringLiteral("不合格"), 1, 1)
              && receipt(QStringLiteral("A5"), 1, QStringLiteral("合格"), 2, 3) && receipt(QStringLiteral("A6"), 2, QStringLiteral("合格"), 1, 2)
              && receipt(QStringLiteral("A7"), 2, QStringLiteral("合格"), 1, 2) && receipt(QStringLiteral("A8"), 3, QStringLiteral("合格"), 10, 1)
              && row(key("A1"), Store, 5, 4) && row(key("A2"), Counter, 3, 5) && row(key("A3"), Store, 7, 2)
              && row(key("A4"), Store, 2, 2) && row(key("A5"), Store, 1, 4, 0) && row(key("A6"), Store, 0, 3)
              && row(key("A7"), Counter, -1, 3) && row(key("A8"), Old, 10000, 20)
              && addDrugPart(1, 1, QStringLiteral("阿莫西林(粒)"), QStringLiteral("10mg"), 12, QStringLiteral("粒"))
              && addPartStorage(key("A1"), Store, 10, 0.2, 0.5) && addPartStorage(key("A2"), Old, 4, 0.25, 0.6)
              && addPartStorage(key("A3"), Counter, 6, 0.1, 0.3);
    Sql::exec(DM().db(), QStringLiteral("delete from SupplyerInfo where Supplyer_ID=3"));
    return ok;
}

std::vector<QSqlRecord> listedRows(const StockStatement& s)
{
    return Sql::rows(DM().db(), s.sql + QStringLiteral(" order by ") + s.order, s.binds).value_or(std::vector<QSqlRecord>{});
}

// The rows' identity: drug numbers on the totals page, batch numbers on the others.
QStringList ids(const std::vector<QSqlRecord>& rows, const QString& field)
{
    QStringList out;
    for (const QSqlRecord& r : rows)
        out << r.value(field).toString();
    out.sort();
    return out;
}

QStringList listed(QueryList* list, const QString& field)
{
    QStringList out;
    for (int i = 0; i < list->rowCountAll(); ++i)
        out << list->valueAt(i, field).toString();
    out.sort();
    return out;
}

// Batches not accepted: A3 awaits inspection, A4 was rejected.
bool accepted(const QSqlRecord& r)
{
    const QString batch = r.value(QStringLiteral("ProductNo")).toString();
    return batch != QLatin1String("A3") && batch != QLatin1String("A4");
}

// The count is the listed rows'; the money sums are the listed rows' of accepted batches on
// the batch page, and the rows left out are counted apart.
void checkSummary(const StockStatement& s, const std::vector<QSqlRecord>& rows, bool batchPage)
{
    double in = 0, sale = 0;
    int left = 0;
    for (const QSqlRecord& r : rows) {
        if (batchPage && !accepted(r)) {
            ++left;
            continue;
        }
        in += r.value(QStringLiteral("InputSum")).toDouble();
        sale += r.value(QStringLiteral("SaleSum")).toDouble();
    }
    const auto sum = SummariseStock(DM().db(), s);
    QVERIFY(sum);
    QCOMPARE(sum->count, int(rows.size()));
    QCOMPARE(qRound64(sum->inputSum * 100), qRound64(in * 100));
    QCOMPARE(qRound64(sum->saleSum * 100), qRound64(sale * 100));
    QCOMPARE(sum->uncounted, left);
}

// Accepted stock per drug by a plain grouping of the storage rows joined to their receipt lines
// (at the place when one is given): amount, purchase value, retail value.
std::map<int, std::array<double, 3>> groupedByBatch(const QString& place)
{
    std::map<int, std::array<double, 3>> out;
    const auto rows = Sql::rows(DM().db(), QStringLiteral("select ST.Drug_ID,S.StockAmount,ST.StockPrice,S.OutPrice,S.Cabinet from StorageInfo S"
                                                          " join StockInfo ST on ST.Stock_Index=S.Stock_Index where ST.Conclusion='合格'"));
    for (const QSqlRecord& r : rows.value_or(std::vector<QSqlRecord>{})) {
        if (!place.isEmpty() && r.value(4).toString() != place)
            continue;
        auto& sums = out[r.value(0).toInt()];
        const double amount = r.value(1).toDouble();
        sums[0] += amount;
        sums[1] += amount * r.value(2).toDouble();
        sums[2] += amount * r.value(3).toDouble();
    }
    return out;
}

// Each listed drug's figures are the plain grouping's (0 for a drug without accepted stock).
void checkTotalsRows(const std::vector<QSqlRecord>& rows, const StockFilter& f)
{
    const auto grouped = groupedByBatch(f.place);
    for (const QSqlRecord& r : rows) {
        const auto it = grouped.find(r.value(QStringLiteral("Drug_ID")).toInt());
        const std::array<double, 3> want = it == grouped.end() ? std::array<double, 3>{} : it->second;
        QCOMPARE(qRound64(r.value(QStringLiteral("sum")).toDouble() * 100), qRound64(want[0] * 100));
        QCOMPARE(qRound64(r.value(QStringLiteral("InputSum")).toDouble() * 100), qRound64(f.owner ? want[1] * 100 : 0));
        QCOMPARE(qRound64(r.value(QStringLiteral("SaleSum")).toDouble() * 100), qRound64(want[2] * 100));
    }
}

enum class Page { Totals, Detail, Part };

StockStatement statementOf(Page page, const StockFilter& f)
{
    switch (page) {
    case Page::Totals:
        return StockTotalsStatement(f);
    case Page::Detail:
        return StockDetailStatement(f, DM().dialect());
    case Page::Part:
        break;
    }
    return PartStockStatement(f);
}

} // namespace

Q_DECLARE_METATYPE(Page)
Q_DECLARE_METATYPE(StockFilter)

class TestStorageQuery : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        tempDir();
        writeDrugIni(QString());
    }

    void statements_data();
    void statements();
    void ownerOnlyPrices_data() { addEngineRows(); }
    void ownerOnlyPrices();
    void screen();
    void placeScope();
    void prints();
    void menuOpensPages();
};

void TestStorageQuery::statements_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<Page>("page");
    QTest::addColumn<StockFilter>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<double>("inputSum"); // owner's purchase value; < 0: not checked
    for (Engine e : engines()) {
        const QString en = engineName(e) + QStringLiteral(": ");
        const auto add = [&](const char* name, Page page, const StockFilter& f, const QStringList& expected, double in = -1) {
            QTest::newRow(qPrintable(en + QLatin1String(name))) << int(e) << page << f << expected << in;
        };
        StockFilter f;
        f.owner = true;
        // Accepted stock only: 9 for drug 1, 10000 for drug 3 (bounds included); -1 and 0 not.
        add("totals, 1..10000", Page::Totals, f, {"1", "3"}, 5 * 2 + 3 * 3 + 1 * 2 + 10000 * 10);
        StockFilter g = f;
        g.minimum = g.maximum = 9;
        add("totals, 9..9", Page::Totals, g, {"1"});
        g.minimum = 10;
        g.maximum = 10000;
        add("totals, 10..10000", Page::Totals, g, {"3"});
        g = f;
        g.place = Counter;
        add("totals at the counter", Page::Totals, g, {"1"}, 9);
        g = f;
        g.drugId = 3;
        add("totals of a drug", Page::Totals, g, {"3"});
        g = f;
        g.drugType = QStringLiteral("中成药");
        add("totals of a type", Page::Totals, g, {"3"});
        g = f;
        g.drugType1 = QStringLiteral("抗生素");
        g.drugKind = QStringLiteral("处方药");
        add("totals of a sub-type and kind", Page::Totals, g, {"1"});
        // Below the minimum: a total equal to it, a negative one at minimum 0, none at all with
        // a minimum; the taken drug plays no part.
        g = f;
        g.belowMinimum = true;
        g.drugId = 3;
        add("below minimum", Page::Totals, g, {"1", "2", "4"}, 21 - 1);
        g.place = Counter;
        add("below minimum at the counter", Page::Totals, g, {"1", "2", "3", "4"}, 9 - 1);
        // Every verdict, frozen, zero and negative rows; a batch without supplier. The purchase
        // total counts accepted stock only.
        add("batches", Page::Detail, f, {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"},
            5 * 2 + 3 * 3 + 1 * 2 + 0 - 1 + 10000 * 10);
        g = f;
        g.includeZero = false;
        add("batches without zero", Page::Detail, g, {"A1", "A2", "A3", "A4", "A5", "A7", "A8"});
        g = f;
        g.place = Store;
        add("batches in the store room", Page::Detail, g, {"A1", "A3", "A4", "A5", "A6"});
        g = f;
        g.scope = StockFilter::Scope::StoreRooms;
        add("batches in store rooms", Page::Detail, g, {"A1", "A3", "A4", "A5", "A6"});
        g.scope = StockFilter::Scope::Counters;
        add("batches at counters", Page::Detail, g, {"A2", "A7"});
        g.place = Store; // a chosen place wins over the scope
        add("chosen place in a scope", Page::Detail, g, {"A1", "A3", "A4", "A5", "A6"});
        g = f;
        g.drugId = 2;
        add("batches of a drug", Page::Detail, g, {"A6", "A7"});
        g = f;
        g.drugKind = QStringLiteral("非处方药");
        g.drugType = QStringLiteral("西药");
        add("batches of a kind and type", Page::Detail, g, {"A6", "A7"});
        // Opened packs at known places only, every verdict.
        add("opened packs", Page::Part, f, {"A1", "A3"}, 10 * 0.2 + 6 * 0.1);
        g = f;
        g.place = Counter;
        add("opened packs at the counter", Page::Part, g, {"A3"});
        g = f;
        g.drugType = QStringLiteral("中成药");
        add("opened packs of another type", Page::Part, g, {});
    }
}

void TestStorageQuery::statements()
{
    QFETCH(int, engine);
    QFETCH(Page, page);
    QFETCH(StockFilter, filter);
    QFETCH(QStringList, expected);
    QFETCH(double, inputSum);
    QVERIFY(connectFresh(Engine(engine)));
    QVERIFY(seedStock());
    const StockStatement s = statementOf(page, filter);
    const auto rows = listedRows(s);
    QCOMPARE(ids(rows, page == Page::Totals ? QStringLiteral("Drug_ID") : QStringLiteral("ProductNo")), expected);
    checkSummary(s, rows, page == Page::Detail);
    if (page == Page::Totals) {
        checkTotalsRows(rows, filter);
        // The grouped statement that a sort by a title and a print read lists the same rows.
        if (!s.wholeSql.isEmpty()) {
            const auto whole = Sql::rows(DM().db(), s.wholeSql + QStringLiteral(" order by ") + s.order, s.wholeBinds);
            QVERIFY(whole);
            QCOMPARE(ids(*whole, QStringLiteral("Drug_ID")), expected);
            checkTotalsRows(*whole, filter);
        }
    }
    // On SQLite the print reads the batches without conditions on the drug by a statement of
    // its own: the same rows with the same values.
    const bool ownPrint = page == Page::Detail && Engine(engine) == Engine::SQLite && !filter.drugId.isValid()
                          && filter.drugKind.isEmpty() && filter.drugType.isEmpty();
    QCOMPARE(!s.printSql.isEmpty(), ownPrint);
    if (ownPrint) {
        const auto printed = Sql::rows(DM().db(), s.printSql + QStringLiteral(" order by ") + s.order, s.printBinds);
        QVERIFY(printed);
        QCOMPARE(printed->size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            for (int c = 0; c < rows[i].count(); ++c)
                QCOMPARE((*printed)[i].value(rows[i].fieldName(c)), rows[i].value(c));
    }
    if (inputSum >= 0)
        QCOMPARE(qRound64(SummariseStock(DM().db(), s)->inputSum * 100), qRound64(inputSum * 100));
    for (const QSqlRecord& r : rows) {
        if (r.value(QStringLiteral("ProductNo")).toString() == QLatin1String("A2"))
            QCOMPARE(r.value(QStringLiteral("Name")).toString(), QString()); // no supplier
        if (page == Page::Totals && r.value(QStringLiteral("Drug_ID")).toInt() == 4)
            QCOMPARE(r.value(QStringLiteral("sum")).toDouble(), 0.0);
    }
}

void TestStorageQuery::ownerOnlyPrices()
{
    // A clerk sees 0 for purchase prices and values, in the rows and in every total.
    QVERIFY(connectFresh(currentEngine()));
    QVERIFY(seedStock());
    StockFilter f;
    f.owner = false;
    for (Page page : {Page::Totals, Page::Detail, Page::Part}) {
        const StockStatement s = statementOf(page, f);
        const auto rows = listedRows(s);
        QVERIFY(!rows.empty());
        for (const QSqlRecord& r : rows) {
            for (const char* field : {"StockPrice", "STotal", "InPrice"})
                if (r.indexOf(QLatin1String(field)) >= 0)
                    QCOMPARE(r.value(QLatin1String(field)).toDouble(), 0.0);
        }
        const auto sum = SummariseStock(DM().db(), s);
        QVERIFY(sum);
        QCOMPARE(sum->inputSum, 0.0);
        QVERIFY(sum->saleSum > 0);
    }
}

void TestStorageQuery::screen()
{
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedStock());
    Msg::Recorder rec;
    TfrmStorageQuery f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.PageControl1->currentIndex(), 0);
    // The pages not shown read nothing until they are.
    QVERIFY(f.wwDBGrid3()->statement().isEmpty());
    QVERIFY(f.wwDBGrid4()->statement().isEmpty());
    QVERIFY(f.Picker2->list->statement().isEmpty());
    QCOMPARE(f.LMDExtSpinEdit1->value(), 10000);
    QCOMPARE(f.LMDExtSpinEdit2->value(), 1);
    QVERIFY(f.GroupBox4->isHidden()); // [Config] Cabinet is not "1"
    QVERIFY(f.BitBtn2->isHidden());
    QCOMPARE(listed(f.wwDBGrid1(), QStringLiteral("Drug_ID")), (QStringList{"1", "3"}));
    QTRY_COMPARE(f.LTotalCount->text(), QStringLiteral("共有2笔记录"));
    QTRY_COMPARE(f.Totals->texts(), (QStringList{QStringLiteral("进货总成本：100021.00"), QStringLiteral("预期销售金额：200039.00")}));

    // Sub-types follow the type.
    f.cbbDrugType->setCurrentText(QStringLiteral("西药"));
    emit f.cbbDrugType->activated(f.cbbDrugType->currentIndex());
    QCOMPARE(f.cbDrugType1->count(), 2);
    QCOMPARE(f.cbDrugType1->itemText(1), QStringLiteral("抗生素"));
    f.cbbDrugType->setCurrentIndex(0);

    // Taking a drug narrows the list at once; emptying the code drops it again.
    f.activateWindow();
    f.Picker1->search->setFocus();
    QTest::keyClicks(f.Picker1->search, QStringLiteral("mf"));
    QTest::keyClick(f.Picker1->search, Qt::Key_Return);
    QTest::keyClick(f.Picker1->list, Qt::Key_Return);
    QCOMPARE(f.edtName->text(), QStringLiteral("吗啡"));
    QCOMPARE(f.Picker1->search->text(), QStringLiteral("MF"));
    QCOMPARE(listed(f.wwDBGrid1(), QStringLiteral("Drug_ID")), QStringList{"3"});
    QTRY_COMPARE(f.LTotalCount->text(), QStringLiteral("共有1笔记录"));
    f.Picker1->search->clear();
    QVERIFY(f.edtName->text().isEmpty());
    f.RB2->setChecked(true);
    f.BtnQry->click();
    QCOMPARE(listed(f.wwDBGrid1(), QStringLiteral("Drug_ID")), (QStringList{"1", "2", "4"}));
    // A code without a drug.
    QTest::keyClicks(f.Picker1->search, QStringLiteral("zz"));
    QTest::keyClick(f.Picker1->search, Qt::Key_Down);
    QTest::keyClick(f.Picker1->list, Qt::Key_Return);
    QCOMPARE(rec.last(), QStringLiteral("药品字典中无该项药,请先添加!"));

    // A title click sorts by that column, a second one turns the order round.
    f.RB1->setChecked(true);
    f.BtnQry->click();
    const auto firstDrug = [&] { return f.wwDBGrid1()->valueAt(0, QStringLiteral("Drug_ID")).toInt(); };
    f.wwDBGrid1()->horizontalHeader()->sectionClicked(7); // 总库存
    QCOMPARE(firstDrug(), 1);
    f.wwDBGrid1()->horizontalHeader()->sectionClicked(7);
    QCOMPARE(firstDrug(), 3);

    // Each page shows its own count and totals; the stocktake sheet on pages 2 and 3.
    f.PageControl1->setCurrentIndex(1);
    QVERIFY(!f.BitBtn2->isHidden());
    QVERIFY(!f.wwDBGrid3()->statement().isEmpty());
    QVERIFY(f.wwDBGrid4()->statement().isEmpty());
    QTRY_COMPARE(f.LTotalCount->text(), QStringLiteral("共有8笔记录"));
    // Awaiting and rejected batches are listed, and the totals' labels say they are left out.
    QTRY_COMPARE(f.Totals->texts(), (QStringList{QStringLiteral("进货总成本(仅合格库存)：100020.00"),
                                             QStringLiteral("预期销售金额(仅合格库存)：200036.00")}));
    f.cb_Zero->setChecked(false);
    f.BitBtn4->click();
    QTRY_COMPARE(f.LTotalCount->text(), QStringLiteral("共有7笔记录"));
    f.CB_OTC1->setCurrentText(QStringLiteral("非处方药"));
    f.BitBtn4->click();
    QTRY_COMPARE(f.Totals->texts().at(0), QStringLiteral("进货总成本：99999.00")); // A7 and A8, all accepted
    f.CB_OTC1->setCurrentIndex(0);
    f.PageControl1->setCurrentIndex(2);
    QTRY_COMPARE(f.LTotalCount->text(), QStringLiteral("共有2笔记录"));
    QTRY_COMPARE(f.Totals->texts().at(0), QStringLiteral("进货总成本：2.60"));
    f.PageControl1->setCurrentIndex(0);
    QVERIFY(f.BitBtn2->isHidden());
    QTRY_COMPARE(f.LTotalCount->text(), QStringLiteral("共有2笔记录"));
}

void TestStorageQuery::placeScope()
{
    // [Config] Cabinet "1": the scope group relabels and refills the place box and narrows
    // the batches to store rooms or counters.
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedStock());
    writeDrugIni(QStringLiteral("[Config]\nCabinet=1\n"));
    Msg::Recorder rec;
    TfrmStorageQuery f;
    f.show();
    f.PageControl1->setCurrentIndex(1);
    QVERIFY(!f.GroupBox4->isHidden());
    QVERIFY(f.RB_All->isChecked());
    QCOMPARE(f.LabelPlace->text(), QStringLiteral("存放地点"));
    QCOMPARE(f.CB_Cabinet->count(), 3);
    struct Case {
        QRadioButton* rb;
        const char* label;
        QStringList places;
        QStringList rows;
    };
    const Case cases[] = {
        {f.RB_Cabinet1, "存放仓库", {"全部", "药库"}, {"A1", "A3", "A4", "A5", "A6"}},
        {f.RB_Cabinet2, "存放货柜", {"全部", "柜台"}, {"A2", "A7"}},
        {f.RB_All, "存放地点", {"全部", "药库", "柜台"}, {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"}},
    };
    for (const Case& c : cases) {
        c.rb->click();
        QCOMPARE(f.LabelPlace->text(), QString::fromUtf8(c.label));
        QStringList items;
        for (int i = 0; i < f.CB_Cabinet->count(); ++i)
            items << f.CB_Cabinet->itemText(i);
        QCOMPARE(items, c.places);
        QCOMPARE(listed(f.wwDBGrid3(), QStringLiteral("ProductNo")), c.rows);
        QTRY_COMPARE(f.LTotalCount->text(), QStringLiteral("共有%1笔记录").arg(c.rows.size()));
    }
    QVERIFY(rec.records.empty());
}

void TestStorageQuery::prints()
{
    // Each print: its title, header lines, exactly the listed rows and the totals as shown.
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedStock());
    writeDrugIni(QStringLiteral("[Config]\nCabinet=1\n"));
    Msg::Recorder rec;
    TfrmStorageQuery f;
    f.show();
    f.CB_Cabinet2->setCurrentText(Counter);
    f.BtnQry->click();
    const QString totals = printed([&] { f.BitBtn1->click(); });
    QVERIFY2(totals.contains(QStringLiteral("康宁药店药品库存量查询结果")), qPrintable(totals));
    QVERIFY(totals.contains(QStringLiteral("存放地点：柜台")));
    QVERIFY(totals.contains(QStringLiteral("阿莫西林")) && !totals.contains(QStringLiteral("吗啡")));
    QVERIFY(totals.contains(QStringLiteral("进货总成本：9.00")));
    QVERIFY(totals.contains(QStringLiteral("预期销售金额：15.00")));

    f.PageControl1->setCurrentIndex(1);
    f.RB_Cabinet2->click();
    const QString detail = printed([&] { f.BitBtn1->click(); });
    QVERIFY2(detail.contains(QStringLiteral("康宁药店库存药品记录")), qPrintable(detail));
    QVERIFY(detail.contains(QStringLiteral("药品类型：全部")));
    QVERIFY(detail.contains(QStringLiteral("存放货柜：全部货柜")));
    QVERIFY(detail.contains(QStringLiteral("A2")) && detail.contains(QStringLiteral("A7")) && !detail.contains(QStringLiteral("A1")));
    QVERIFY(detail.contains(QStringLiteral("进货总成本：8.00")));
    QVERIFY(detail.contains(QStringLiteral("预期销售金额：12.00")));
    const QString sheet = printed([&] { f.BitBtn2->click(); });
    QVERIFY2(sheet.contains(QStringLiteral("康宁药店库存药品盘点")), qPrintable(sheet));
    QVERIFY(sheet.contains(QStringLiteral("实际库存")) && sheet.contains(QStringLiteral("备注")));
    QVERIFY(sheet.contains(QStringLiteral("存放货柜：全部货柜")));
    QVERIFY(sheet.contains(QStringLiteral("进货金额: 8.00")));
    QVERIFY(sheet.contains(QStringLiteral("销售金额: 12.00")));

    // A clerk's sheet hides the purchase value as the list does; the store rooms hold batches
    // not accepted, which the sums leave out and the labels say so.
    CurrentOperator.OperLevel = false;
    f.RB_Cabinet1->click();
    const QString clerk = printed([&] { f.BitBtn2->click(); });
    QVERIFY(clerk.contains(QStringLiteral("存放仓库：全部仓库")));
    QVERIFY2(clerk.contains(QStringLiteral("进货金额(仅合格库存): 0.00")), qPrintable(clerk));
    QVERIFY(clerk.contains(QStringLiteral("销售金额(仅合格库存): 24.00")));
    CurrentOperator.OperLevel = true;

    f.PageControl1->setCurrentIndex(2);
    f.CB_Cabinet1->setCurrentText(Counter);
    f.BitBtn5->click();
    const QString part = printed([&] { f.BitBtn1->click(); });
    QVERIFY2(part.contains(QStringLiteral("康宁药店拆零库存药品记录")), qPrintable(part));
    QVERIFY(part.contains(QStringLiteral("存放货柜：柜台")));
    QVERIFY(part.contains(QStringLiteral("A3")) && !part.contains(QStringLiteral("A1")));
    QVERIFY(part.contains(QStringLiteral("进货总成本：0.60")));
    QVERIFY(part.contains(QStringLiteral("预期销售金额：1.80")));
    const QString partSheet = printed([&] { f.BitBtn2->click(); });
    QVERIFY2(partSheet.contains(QStringLiteral("拆零库存药品盘点")), qPrintable(partSheet));
    QVERIFY(!partSheet.contains(QStringLiteral("康宁药店")));
    QVERIFY(partSheet.contains(QStringLiteral("实库存")));
    QVERIFY(partSheet.contains(QStringLiteral("A3")));
    QVERIFY(rec.records.empty());
}

void TestStorageQuery::menuOpensPages()
{
    // F7 and the report items open the screen on their page with its stocktake button at once,
    // and that page's count and totals once summed.
    QVERIFY(connectFresh(Engine::SQLite));
    QVERIFY(seedStock());
    register_stock_screens();
    Msg::Recorder rec;
    TfrmMain main;
    main.show();
    struct Case {
        const char* item;
        int page;
        const char* count;
    };
    for (const Case& c : {Case{"N304", 0, "共有2笔记录"}, Case{"N607", 1, "共有8笔记录"}, Case{"N610", 2, "共有2笔记录"},
                          Case{"N606", 0, "共有2笔记录"}}) {
        main.setItemEnabled(QString::fromLatin1(c.item), true);
        main.item(QString::fromLatin1(c.item))->trigger();
        QVERIFY2(main.visibleScreen(QStringLiteral("TfrmStorageQuery")), c.item);
        QCOMPARE(frmStorageQuery()->PageControl1->currentIndex(), c.page);
        QTRY_COMPARE(frmStorageQuery()->LTotalCount->text(), QString::fromUtf8(c.count));
        QCOMPARE(frmStorageQuery()->BitBtn2->isHidden(), c.page == 0);
    }
    QVERIFY(rec.records.empty());
}

QTEST_MAIN(TestStorageQuery)
#include "test_storage_query.moc"
