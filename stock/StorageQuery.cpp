/*
 * The stock query screen has three tab pages: totals per drug, storage detail, and split (拆零)
 * stock. Each page's conditions build a StockFilter. A statement builder turns that filter into
 * SQL for the page's QueryScreen. runPage runs the list, stores the page's print header and queues
 * a count and money sum over the whole result. startSums and startSum run that sum through
 * RunOnOwnConnection, starting the page on show first, and a serial number per page drops results
 * that a newer run or a print has replaced. formShow fills the boxes and marks every page unread,
 * so PageControl1Change reads a page's list on its first show. The print buttons take the header
 * through printed(), which first finishes any sum still pending.
 */
#include "StorageQuery.h"

#include "StockOutKit.h"
#include "StockPlan.h"
#include "app/Background.h"
#include "app/DataModule.h"
#include "app/Dialect.h"
#include "app/Msg.h"
#include "app/PrintHelpers.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/Named.h"
#include "app/ui/QueryList.h"
#include "app/ui/QueryScreen.h"
#include "app/ui/SearchEdit.h"
#include "app/ui/TotalsBar.h"
#include "app/ui/UiHelpers.h"
#include "Notice.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace StockKit;

namespace {

// The first item of every filter box. boxValue treats index 0 as "no filter", so this item must
// stay first in each box it is added to.
const QString All = QStringLiteral("全部");

// A box's value as a filter: "全部" (first item) sets none.
QString boxValue(const QComboBox* box)
{
    // Index 0 is "全部" and index -1 is an empty box, so both give an empty string, which means no
    // filter. For example, with items "全部" and "中药", choosing index 1 gives "中药".
    return box->currentIndex() > 0 ? box->currentText() : QString();
}

// A filter box for the condition grids, at least 100 pixels wide.
QComboBox* makeBox(QWidget* parent, const char* name)
{
    auto* box = named(new QComboBox(parent), name);
    box->setMinimumWidth(100);
    return box;
}

// The bounds of the maximum and minimum settings on the totals page; formShow starts them at 10000
// and 1.
QSpinBox* makeSpin(QWidget* parent, const char* name)
{
    auto* spin = named(new QSpinBox(parent), name);
    spin->setRange(0, 1000000);
    return spin;
}

// The drug search: its field goes into the conditions, its list along the bottom of the page.
DrugPicker* makePicker(QWidget* parent, const char* search, const char* list)
{
    // The search field is taken out of the picker's own layout, so the caller can place it in its
    // condition grid. The picker widget itself then carries only the list. The object names given
    // here are the ones the screen's callers look up.
    auto* p = new DrugPicker(parent);
    p->search->setObjectName(QLatin1String(search));
    p->list->setObjectName(QLatin1String(list));
    p->layout()->removeWidget(p->search);
    p->setDictionaryColumns(QStringLiteral("生产厂商"));
    p->setEmptyMessage(QStringLiteral("药品字典中无该项药,请先添加!"));
    p->setMaximumHeight(180);
    return p;
}

// Two decimals, for example 1234.5 gives "1234.50".
QString moneyText(double v)
{
    return FormatFloat(QStringLiteral("#0.00"), v);
}

// "药品类型：" on the left, the place on the right.
void typeAndPlace(Rpt::ReportDef& def, const StockPrintHeader& h)
{
    // A header line in three parts: left text, an empty middle, and the right text built from the
    // place caption and the place.
    def.line(QStringLiteral("药品类型：") + h.drugType, QString(), h.placeCaption + QStringLiteral("：") + h.place);
}

// The labels of the two totals, beside the list and in its print.
QStringList totalLabels(const StockSummary& s)
{
    // The summary goes in because StockTotalLabel shapes each label from it. While a sum runs,
    // showSummary passes an empty StockSummary.
    return {StockTotalLabel(QStringLiteral("进货总成本"), QStringLiteral("："), s),
            StockTotalLabel(QStringLiteral("预期销售金额"), QStringLiteral("："), s)};
}

void listTotals(Rpt::ReportDef& def, const StockSummary& s)
{
    const QStringList labels = totalLabels(s);
    // This relies on totalLabels returning exactly two labels: the cost label first, the sale
    // label second.
    def.total({Rpt::text(labels[0] + moneyText(s.inputSum)), Rpt::text(labels[1] + moneyText(s.saleSum))});
}

Rpt::Column& number(Rpt::ReportDef& def, const QString& title, const QString& field, double mm, const char* format)
{
    // A right-aligned numeric column with the given display format; the column is returned so the
    // caller can set more on it.
    return def.column(title, field, mm).fmt(QLatin1String(format)).right();
}

void blank(Rpt::ReportDef& def, const QString& title, double mm)
{
    // The column yields an empty QVariant for every record, so the print shows the title over
    // empty cells. The stocktake prints use it for "实际库存", "实库存" and "备注".
    def.column(title, [](const Rpt::Record&) { return QVariant(); }, mm);
}

} // namespace

TfrmStorageQuery* frmStorageQuery()
{
    // A QPointer resets to null once the screen is deleted, so the next call builds a new one.
    // Until then every caller gets the same screen.
    static QPointer<TfrmStorageQuery> f;
    if (!f)
        f = new TfrmStorageQuery;
    return f;
}

TfrmStorageQuery::TfrmStorageQuery(QWidget* parent)
    : ScreenBase(parent)
{
    setObjectName(QStringLiteral("frmStorageQuery"));
    setWindowTitle(QStringLiteral("药品库存查询"));
    buildUi();
}

// The grid names used by the prints map onto the lists of the three query screens: wwDBGrid1 is
// the totals list, wwDBGrid3 the detail list and wwDBGrid4 the split stock list.
QueryList* TfrmStorageQuery::wwDBGrid1() const { return Query1->list(); }
QueryList* TfrmStorageQuery::wwDBGrid3() const { return Query2->list(); }
QueryList* TfrmStorageQuery::wwDBGrid4() const { return Query3->list(); }

void TfrmStorageQuery::buildUi()
{
    auto* top = new QVBoxLayout(this);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    // The tab order fixes the page indexes 0, 1 and 2 used by m_unread, m_ran and m_sums and by
    // the switches in PageControl1Change and the print handlers.
    PageControl1->addTab(buildTotalsPage(), QStringLiteral("库存查询"));
    PageControl1->addTab(buildDetailPage(), QStringLiteral("库存明细"));
    PageControl1->addTab(buildPartPage(), QStringLiteral("拆零库存"));
    top->addWidget(PageControl1, 1);

    auto* panel = named(new QWidget(this), "Panel1");
    auto* pl = new QHBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);
    LTotalCount = named(new QLabel(panel), "LTotalCount");
    // The bar starts with plain labels; showSummary later replaces them with labels from the
    // current summary, along with the values.
    Totals = named(new TotalsBar(panel), "Totals");
    Totals->setTotals({{QStringLiteral("进货总成本："), QStringLiteral("InputSum")},
                       {QStringLiteral("预期销售金额："), QStringLiteral("SaleSum")}});
    BitBtn1 = named(new QPushButton(QStringLiteral("打印清单"), panel), "BitBtn1");
    BitBtn2 = named(new QPushButton(QStringLiteral("打印盘点单"), panel), "BitBtn2");
    pl->addWidget(LTotalCount);
    pl->addSpacing(20);
    pl->addWidget(Totals);
    pl->addStretch(1);
    pl->addWidget(BitBtn1);
    pl->addWidget(BitBtn2);
    top->addWidget(panel);
    // The stocktake print starts hidden; PageControl1Change shows it on the detail and split pages
    // only.
    BitBtn2->hide();

    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmStorageQuery::PageControl1Change);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmStorageQuery::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmStorageQuery::BitBtn2Click);
}

// Wiring shared by the totals and detail pages. The query is passed as a member pointer, so taking
// a drug reruns that page's own list.
void TfrmStorageQuery::wirePicker(DrugPicker* picker, QLineEdit* name, bool (TfrmStorageQuery::*query)())
{
    // The name box shows the taken drug and is the drug filter while it is not empty.
    connect(picker->search, &QLineEdit::textChanged, this, [name](const QString& t) {
        // Emptying the search also empties the name box. The query methods read the taken drug
        // only while the name box has text, so this drops the drug filter.
        if (t.isEmpty())
            name->clear();
    });
    // Taking a drug writes its pinyin code into the search and its name into the name box, in that
    // order. The name box must be filled before the query runs, because the filter checks it.
    // Focus then goes back to the search for the next entry.
    connect(picker, &DrugPicker::drugTaken, this, [this, picker, name, query](const QVariant&, const QSqlRecord& r) {
        picker->search->setText(r.value(QStringLiteral("py_code")).toString());
        name->setText(r.value(QStringLiteral("DrugName")).toString());
        (this->*query)();
        picker->search->setFocus(Qt::OtherFocusReason);
    });
    // Enter on an empty result list means nothing was found, so the name box is cleared and the
    // drug filter is dropped.
    connect(picker->list, &QueryList::rowChosen, this, [picker, name](int, bool byEnter) {
        if (byEnter && picker->list->isEmpty())
            name->clear();
    });
}

QWidget* TfrmStorageQuery::buildTotalsPage()
{
    auto* page = new QWidget(PageControl1);
    auto* v = new QVBoxLayout(page);
    // Tight margins and rows: on a 768-pixel desktop, inside a window frame, the page holds
    // the conditions, the totals, the plan and the drug list at their least.
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    auto* group = new QGroupBox(QStringLiteral("查询条件"), page);
    auto* g = new QGridLayout(group);
    g->setVerticalSpacing(3);
    RB1 = named(new QRadioButton(QStringLiteral("按设置值查"), group), "RB1");
    RB2 = named(new QRadioButton(QStringLiteral("按库存下限查询"), group), "RB2");
    // "按设置值查" is the default mode; RB2 sets belowMinimum in QueryStockTotals instead.
    RB1->setChecked(true);
    LMDExtSpinEdit1 = makeSpin(group, "LMDExtSpinEdit1");
    LMDExtSpinEdit2 = makeSpin(group, "LMDExtSpinEdit2");
    // The picker is parented to the page rather than the group. Its search goes into the grid
    // below, and its list goes into DrugLists at the bottom.
    Picker1 = makePicker(page, "edtPY", "wwDBGrid2");
    edtName = named(readOnlyEdit(group), "edtName");
    Ui::fitChars(edtName, Ui::NameChars);
    cbbDrugType = makeBox(group, "cbbDrugType");
    cbDrugType1 = makeBox(group, "cbDrugType1");
    CB_OTC = makeBox(group, "CB_OTC");
    CB_Cabinet2 = makeBox(group, "CB_Cabinet2");
    BtnQry = named(new QPushButton(QStringLiteral("查询"), group), "BtnQry");
    // Three rows, so that the plan (when shown) and the lists keep their rows on a small screen.
    g->addWidget(RB1, 0, 0);
    addField(g, 0, 1, QStringLiteral("最大值"), LMDExtSpinEdit1);
    addField(g, 0, 2, QStringLiteral("最小值"), LMDExtSpinEdit2);
    addField(g, 0, 3, QStringLiteral("类型"), CB_OTC);
    g->addWidget(RB2, 1, 0);
    addField(g, 1, 1, QStringLiteral("拼音代码"), Picker1->search);
    addField(g, 1, 2, QStringLiteral("通 用 名"), edtName);
    addField(g, 1, 3, QStringLiteral("存放地点"), CB_Cabinet2);
    addField(g, 2, 1, QStringLiteral("种类"), cbbDrugType);
    g->addWidget(cbDrugType1, 2, 5);
    CB_Plan = named(new QCheckBox(QStringLiteral("编辑进货单"), group), "CB_Plan");
    g->addWidget(CB_Plan, 2, 6, 1, 2, Qt::AlignRight);
    g->addWidget(BtnQry, 2, 8);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);
    g->setColumnStretch(7, 1);
    v->addWidget(group);
    Query1 = named(new QueryScreen(page), "Query1");
    // The screen's own filters are hidden and it does not rerun on changes; it runs only through
    // the query methods, via runPage.
    Query1->filters()->hide();
    Query1->runOnChange(false);
    Query1->list()->setObjectName(QStringLiteral("wwDBGrid1"));
    Query1->list()->setPageRows(StockTotalsPageRows);
    Query1->columns({{QStringLiteral("DrugName"), QStringLiteral("药品通用名"), 140},
                     {QStringLiteral("SecondName"), QStringLiteral("商品名"), 100},
                     {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                     {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                     {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 160},
                     {QStringLiteral("PassNo"), QStringLiteral("批准文号"), 120},
                     {QStringLiteral("DrugKind"), QStringLiteral("类型"), 60},
                     {QStringLiteral("sum"), QStringLiteral("总库存"), 70, ColFmt::Money},
                     {QStringLiteral("LowLevel"), QStringLiteral("库存下限"), 70, QStringLiteral("#0")}});
    v->addWidget(Query1, 1);
    // The plan panel works on the totals list and stays hidden until CB_Plan is checked.
    Panel3 = new StockPlanPanel(Query1->list(), page);
    Panel3->hide();
    v->addWidget(Panel3, 2);
    // One drug list at the bottom of the page: the search of whichever code field the user is
    // in (the conditions' or the plan's), so that the lists above keep their rows.
    DrugLists = named(new QStackedWidget(page), "DrugLists");
    DrugLists->addWidget(Picker1);
    DrugLists->addWidget(Panel3->Picker);
    DrugLists->setMaximumHeight(160);
    v->addWidget(DrugLists);
    // Focus in any other widget leaves the stack as it was, so the last drug list used stays
    // visible.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == Picker1->search || now == Picker1->list)
            DrugLists->setCurrentWidget(Picker1);
        else if (now == Panel3->Picker->search || now == Panel3->Picker->list)
            DrugLists->setCurrentWidget(Panel3->Picker);
    });

    // activated fires on a user's choice only. The programmatic fills in formShow therefore leave
    // the sub-type box at "全部".
    connect(cbbDrugType, &QComboBox::activated, this, [this] { fillSubTypes(cbbDrugType, cbDrugType1); });
    connect(BtnQry, &QPushButton::clicked, this, &TfrmStorageQuery::QueryStockTotals);
    connect(CB_Plan, &QCheckBox::toggled, this, &TfrmStorageQuery::CB_PlanClick);
    wirePicker(Picker1, edtName, &TfrmStorageQuery::QueryStockTotals);
    return page;
}

QWidget* TfrmStorageQuery::buildDetailPage()
{
    auto* page = new QWidget(PageControl1);
    auto* v = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    auto* group = new QGroupBox(QStringLiteral("查询条件"), page);
    auto* g = new QGridLayout(group);
    Picker2 = makePicker(page, "edtPY1", "wwDBGrid2_1");
    edtName1 = named(readOnlyEdit(group), "edtName1");
    cbbDrugType1 = makeBox(group, "cbbDrugType1");
    cbDrugType11 = makeBox(group, "cbDrugType11");
    CB_OTC1 = makeBox(group, "CB_OTC1");
    CB_Cabinet = makeBox(group, "CB_Cabinet");
    cb_Zero = named(new QCheckBox(QStringLiteral("包括零库存"), group), "cb_Zero");
    // Checked by default, so the detail list includes rows with zero stock unless the box is
    // cleared.
    cb_Zero->setChecked(true);
    BitBtn4 = named(new QPushButton(QStringLiteral("查询"), group), "BitBtn4");
    addField(g, 0, 0, QStringLiteral("药品代码"), Picker2->search);
    addField(g, 0, 1, QStringLiteral("通 用 名"), edtName1);
    addField(g, 1, 0, QStringLiteral("药品种类"), cbbDrugType1);
    addField(g, 1, 1, QStringLiteral("子 种 类"), cbDrugType11);
    addField(g, 2, 0, QStringLiteral("类    型"), CB_OTC1);
    // addField hands back the label it creates through LabelPlace. setScope later rewrites that
    // label's text, and QueryStockDetail prints it as the place caption.
    addField(g, 2, 1, QStringLiteral("存放货柜"), CB_Cabinet, &LabelPlace);
    LabelPlace->setObjectName(QStringLiteral("LabelPlace"));
    g->addWidget(cb_Zero, 3, 1);
    g->addWidget(BitBtn4, 3, 3);
    row->addWidget(group, 1);
    GroupBox4 = named(new QGroupBox(QStringLiteral("查询设置"), page), "GroupBox4");
    auto* sv = new QVBoxLayout(GroupBox4);
    RB_All = named(new QRadioButton(QStringLiteral("仓库和货柜查询"), GroupBox4), "RB_All");
    RB_Cabinet1 = named(new QRadioButton(QStringLiteral("仓库查询"), GroupBox4), "RB_Cabinet1");
    RB_Cabinet2 = named(new QRadioButton(QStringLiteral("货柜查询"), GroupBox4), "RB_Cabinet2");
    // Each scope button refills the place box for its scope and reruns the detail list at once.
    for (QRadioButton* rb : {RB_All, RB_Cabinet1, RB_Cabinet2}) {
        sv->addWidget(rb);
        connect(rb, &QRadioButton::clicked, this, [this, rb] {
            setScope(rb);
            QueryStockDetail();
        });
    }
    row->addWidget(GroupBox4);
    v->addLayout(row);
    Query2 = named(new QueryScreen(page), "Query2");
    Query2->filters()->hide();
    Query2->runOnChange(false);
    Query2->list()->setObjectName(QStringLiteral("wwDBGrid3"));
    Query2->columns({{QStringLiteral("StockDate"), QStringLiteral("入库日期"), 80, ColFmt::Date},
                     {QStringLiteral("DrugName"), QStringLiteral("药品通用名"), 140},
                     {QStringLiteral("SecondName"), QStringLiteral("商品名"), 100},
                     {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                     {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                     {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 160},
                     {QStringLiteral("Name"), QStringLiteral("供应商"), 140},
                     {QStringLiteral("DrugKind"), QStringLiteral("类型"), 60},
                     {QStringLiteral("ProductNo"), QStringLiteral("批号"), 80},
                     {QStringLiteral("StockAmount"), QStringLiteral("库存量"), 70, ColFmt::Money},
                     {QStringLiteral("StockPrice"), QStringLiteral("进价"), 70, ColFmt::Price4},
                     {QStringLiteral("STotal"), QStringLiteral("进货金额"), 80, ColFmt::Money},
                     {QStringLiteral("OutPrice"), QStringLiteral("零售价"), 70, ColFmt::Price4},
                     {QStringLiteral("Cabinet"), QStringLiteral("存放货柜"), 80},
                     {QStringLiteral("OutPrice1"), QStringLiteral("会员价1"), 70, ColFmt::Price4},
                     {QStringLiteral("OutPrice2"), QStringLiteral("会员价2"), 70, ColFmt::Price4},
                     {QStringLiteral("OutPrice3"), QStringLiteral("会员价3"), 70, ColFmt::Price4},
                     {QStringLiteral("OutPrice4"), QStringLiteral("会员价4"), 70, ColFmt::Price4},
                     {QStringLiteral("PFPrice"), QStringLiteral("批发价"), 70, ColFmt::Price4}});
    // A long list shows its first rows at once on PostgreSQL; the rest follow on scrolling.
    Query2->list()->setFirstRows(200);
    v->addWidget(Query2, 1);
    // The detail page's drug list sits below the detail list, not in a shared stack.
    v->addWidget(Picker2);

    connect(cbbDrugType1, &QComboBox::activated, this, [this] { fillSubTypes(cbbDrugType1, cbDrugType11); });
    connect(BitBtn4, &QPushButton::clicked, this, &TfrmStorageQuery::QueryStockDetail);
    wirePicker(Picker2, edtName1, &TfrmStorageQuery::QueryStockDetail);
    return page;
}

QWidget* TfrmStorageQuery::buildPartPage()
{
    auto* page = new QWidget(PageControl1);
    auto* v = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("查询条件"), page);
    auto* g = new QGridLayout(group);
    cbbDrugType2 = makeBox(group, "cbbDrugType2");
    cbDrugType111 = makeBox(group, "cbDrugType111");
    CB_Cabinet1 = makeBox(group, "CB_Cabinet1");
    BitBtn5 = named(new QPushButton(QStringLiteral("查询"), group), "BitBtn5");
    addField(g, 0, 0, QStringLiteral("药品种类"), cbbDrugType2);
    addField(g, 0, 1, QStringLiteral("子 种 类"), cbDrugType111);
    addField(g, 0, 2, QStringLiteral("存放货柜"), CB_Cabinet1);
    g->addWidget(BitBtn5, 0, 7);
    g->setColumnStretch(6, 1);
    v->addWidget(group);
    Query3 = named(new QueryScreen(page), "Query3");
    Query3->filters()->hide();
    Query3->runOnChange(false);
    Query3->list()->setObjectName(QStringLiteral("wwDBGrid4"));
    Query3->columns({{QStringLiteral("StockDate"), QStringLiteral("入库日期"), 80, ColFmt::Date},
                     {QStringLiteral("PartName"), QStringLiteral("拆零名称"), 140},
                     {QStringLiteral("PartSpec"), QStringLiteral("拆零规格"), 90},
                     {QStringLiteral("DrugUnit"), QStringLiteral("拆零单位"), 60},
                     {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 160},
                     {QStringLiteral("Name"), QStringLiteral("供应商"), 140},
                     {QStringLiteral("DrugKind"), QStringLiteral("类型"), 60},
                     {QStringLiteral("ProductNo"), QStringLiteral("批号"), 80},
                     {QStringLiteral("StockAmount"), QStringLiteral("库存量"), 70, ColFmt::Money},
                     {QStringLiteral("OutPrice"), QStringLiteral("零售价"), 70, ColFmt::Price4},
                     {QStringLiteral("Cabinet"), QStringLiteral("存放货柜"), 80}});
    v->addWidget(Query3, 1);

    connect(cbbDrugType2, &QComboBox::activated, this, [this] { fillSubTypes(cbbDrugType2, cbDrugType111); });
    connect(BitBtn5, &QPushButton::clicked, this, &TfrmStorageQuery::QueryPartStock);
    return page;
}

void TfrmStorageQuery::formShow()
{
    {
        // The blocker keeps the tab change from calling PageControl1Change before the boxes are
        // filled and m_unread is reset. The explicit call at the end then runs it once.
        const QSignalBlocker block(PageControl1);
        PageControl1->setCurrentIndex(0);
    }
    // The scope group shows only when the split setting is on, and detailFilter and
    // QueryStockDetail ignore the scope buttons when it is off.
    m_split = Settings().cabinetSplit();
    GroupBox4->setVisible(m_split);
    for (QComboBox* box : {cbbDrugType, cbbDrugType1, cbbDrugType2})
        fillNames(box, QStringLiteral("select Name from DrugType order by Type_ID"), {}, All);
    for (QComboBox* box : {CB_OTC, CB_OTC1})
        fillNames(box, QStringLiteral("select Name from DrugKind order by Type_ID"), {}, All);
    for (QComboBox* box : {CB_Cabinet2, CB_Cabinet1})
        fillNames(box, QStringLiteral("select Name from Cabinet order by Cabinet_ID"), {}, All);
    // The sub-type boxes hold only "全部" until a type is chosen; fillSubTypes fills them then.
    for (QComboBox* box : {cbDrugType1, cbDrugType11, cbDrugType111}) {
        box->clear();
        box->addItem(All);
    }
    if (m_split) {
        RB_All->setChecked(true);
        setScope(RB_All);
    } else {
        // No scope: none of the three is chosen.
        for (QRadioButton* rb : {RB_All, RB_Cabinet1, RB_Cabinet2}) {
            // A checked auto-exclusive radio button cannot be unchecked directly in Qt.
            // Exclusivity is therefore turned off around setChecked(false) and then restored.
            rb->setAutoExclusive(false);
            rb->setChecked(false);
            rb->setAutoExclusive(true);
        }
        // With no button, setScope lists every place and leaves the place label's text as it
        // stands.
        setScope(nullptr);
    }
    LMDExtSpinEdit1->setValue(10000);
    LMDExtSpinEdit2->setValue(1);
    // Only the page on show reads its lists; the others read theirs when first shown.
    m_unread.fill(true);
    PageControl1Change();
}

void TfrmStorageQuery::CB_PlanClick()
{
    // While the plan shows, several drugs of the totals list can be chosen at once.
    const bool on = CB_Plan->isChecked();
    // The plan panel and its drug list are shown together. With the plan off, the conditions' drug
    // list comes back and the totals list returns to single selection.
    Panel3->setVisible(on);
    DrugLists->setCurrentWidget(on ? static_cast<QWidget*>(Panel3->Picker) : static_cast<QWidget*>(Picker1));
    Query1->list()->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if (on)
        Panel3->showPlan();
}

void TfrmStorageQuery::fillSubTypes(QComboBox* type, QComboBox* sub)
{
    // With "全部" or no type chosen, the sub-type box is reset to "全部" alone, so no stale sub-types
    // remain from an earlier type.
    if (type->currentIndex() <= 0) {
        sub->clear();
        sub->addItem(All);
        return;
    }
    // The sub-types are the DrugType1 rows whose Parent is the chosen type's Type_ID, bound by
    // name. The box then goes back to "全部".
    fillNames(sub,
              QStringLiteral("select DT1.Name from DrugType DT join DrugType1 DT1 on DT.Type_ID=DT1.Parent"
                             " where DT.Name=:Name order by DT1.Type_ID"),
              {{QStringLiteral(":Name"), type->currentText()}}, All);
    sub->setCurrentIndex(0);
}

// RB_Cabinet1 lists the places with isCabinet=1 and RB_Cabinet2 those with isCabinet=0. RB_All or
// null lists them all. The place choice is reset to "全部" each time, because the old place may not
// be in the new list.
void TfrmStorageQuery::setScope(QRadioButton* rb)
{
    QString sql = QStringLiteral("select Name from Cabinet");
    if (rb == RB_Cabinet1) {
        LabelPlace->setText(QStringLiteral("存放仓库"));
        sql += QStringLiteral(" where isCabinet=1");
    } else if (rb == RB_Cabinet2) {
        LabelPlace->setText(QStringLiteral("存放货柜"));
        sql += QStringLiteral(" where isCabinet=0");
    } else if (rb == RB_All) {
        LabelPlace->setText(QStringLiteral("存放地点"));
    }
    fillNames(CB_Cabinet, sql + QStringLiteral(" order by Cabinet_ID"), {}, All);
    CB_Cabinet->setCurrentIndex(0);
}

// The drug is taken from the picker only while the name box has text. The scope is set only with
// the split setting and a store-room or counter button checked; otherwise the filter keeps
// StockFilter's default scope.
StockFilter TfrmStorageQuery::detailFilter() const
{
    StockFilter f;
    f.drugType = boxValue(cbbDrugType1);
    f.drugType1 = boxValue(cbDrugType11);
    f.drugKind = boxValue(CB_OTC1);
    f.place = boxValue(CB_Cabinet);
    if (!edtName1->text().isEmpty())
        f.drugId = Picker2->takenDrug();
    if (m_split && RB_Cabinet1->isChecked())
        f.scope = StockFilter::Scope::StoreRooms;
    else if (m_split && RB_Cabinet2->isChecked())
        f.scope = StockFilter::Scope::Counters;
    f.includeZero = cb_Zero->isChecked();
    f.owner = CurrentOperator.OperLevel;
    return f;
}

bool TfrmStorageQuery::runPage(int page, QueryScreen* screen, const StockStatement& s, const StockPrintHeader& header)
{
    // The page is marked read before the run, so a failed run is not retried on the next tab
    // switch; only the query button or a taken drug runs it again.
    m_unread[static_cast<size_t>(page)] = false;
    screen->statement(s.sql, s.order, s.binds).wholeStatement(s.wholeSql, s.wholeBinds).printStatement(s.printSql, s.printBinds);
    // On failure the page keeps its previous header and sum state, and no new sum is queued.
    if (!screen->run())
        return false; // reported by the list
    // On a server every row is summed beside the window for a sort by a title and the print,
    // as the statistics are; the program holds only their compact form. On SQLite those rows
    // beside the file's cache took the screen past its memory bound: a title click reads them.
    if (!s.wholeSql.isEmpty() && DM().dialect().isPostgres())
        screen->list()->holdWholeBeside();
    const auto p = static_cast<size_t>(page);
    // The header is stored before the sum starts. Its summary is filled later by the sum's
    // callback or by printed().
    m_ran[p] = header;
    PageSum& sum = m_sums[p];
    sum.statement = s;
    sum.running = true;
    // Bumping the serial makes any sum already running for this page stale; its callback will see
    // a different serial and drop its result.
    ++sum.serial;
    showSummary();
    // The page shown is summed first; a page not shown waits until it is shown or no other
    // sum runs (the stock query's opening sums all three: side by side they took the totals of
    // the page shown three times as long).
    sum.waiting = true;
    startSums();
    return true;
}

// The page on show may start even while other sums run. Any other waiting page starts only when no
// sum is running and not waiting. For example, with page 1 shown and pages 0 and 1 waiting: page 1
// starts, page 0 is skipped because page 1 is busy, and the later entries find nothing waiting.
// Page 0 starts when page 1's callback calls startSums again.
void TfrmStorageQuery::startSums()
{
    // qMax turns the -1 of a tab widget with no current page into page 0.
    const auto shown = static_cast<size_t>(qMax(0, PageControl1->currentIndex()));
    const auto busy = [this] {
        return std::any_of(m_sums.begin(), m_sums.end(), [](const PageSum& s) { return s.running && !s.waiting; });
    };
    for (size_t p : {shown, size_t{0}, size_t{1}, size_t{2}}) {
        PageSum& sum = m_sums[p];
        if (!sum.waiting || (p != shown && busy()))
            continue;
        sum.waiting = false;
        startSum(p);
    }
}

void TfrmStorageQuery::startSum(size_t p)
{
    // The statement and serial are copied now, so the callback can tell whether a newer run
    // replaced this sum while it ran.
    const StockStatement s = m_sums[p].statement;
    const int serial = m_sums[p].serial;
    // Only the totals page, which groups by drug, turns hash aggregation off.
    const bool perDrug = p == 0;
    RunOnOwnConnection(
        this,
        [s, perDrug](const QSqlDatabase& db, QString* error) {
            OnePassCache(db);
            // The totals group the storage rows by drug: PostgreSQL guesses that few groups pass
            // the range and hashes every row read in full (1.1-2.2 s at ten years' size) where a
            // walk of the drug-ordered index that holds every summed column takes 0.23-0.79 s.
            // The connection is this sum's alone.
            if (perDrug && Dialect::of(db).isPostgres())
                QSqlQuery(db).exec(QStringLiteral("SET enable_hashagg TO off"));
            Sql::Error err;
            const auto summary = SummariseStock(db, s, &err);
            if (!summary) {
                *error = err.text;
                return QVariant();
            }
            // The four values are, in order, the count, the cost sum, the sale sum and the
            // uncounted number. The callback checks for exactly four.
            return QVariant(QVariantList{summary->count, summary->inputSum, summary->saleSum, summary->uncounted});
        },
        [this, p, serial](const QVariant& result, const QString& error) {
            // A stale result is dropped without touching running, since the newer run owns the
            // page's state now.
            if (serial != m_sums[p].serial)
                return;
            // The page is marked done and the next waiting sum is started before the result is
            // checked, so an error does not hold up the other pages.
            m_sums[p].running = false;
            startSums();
            const QVariantList v = result.toList();
            if (!error.isEmpty() || v.size() != 4) {
                qWarning("database error: %s", qPrintable(error));
                Notice::failed();
                // No count rather than a wrong one.
                if (static_cast<size_t>(qMax(0, PageControl1->currentIndex())) == p)
                    LTotalCount->clear();
                return;
            }
            // Only the header's summary is replaced; the type and place stored by runPage stay as
            // they were.
            m_ran[p].summary = StockSummary{v[0].toInt(), v[1].toDouble(), v[2].toDouble(), v[3].toInt()};
            showSummary();
        });
}

// A print needs the sum at once. A page whose sum is still queued or running is summed here on the
// main connection. The serial bump makes the background result stale, and waiting is cleared so
// the queued sum does not start. On failure the header keeps its earlier summary.
const StockPrintHeader& TfrmStorageQuery::printed(int page)
{
    const auto p = static_cast<size_t>(page);
    PageSum& sum = m_sums[p];
    if (sum.running) {
        Sql::Error err;
        if (const auto summary = SummariseStock(DM().db(), sum.statement, &err)) {
            m_ran[p].summary = *summary;
            sum.running = false;
            sum.waiting = false;
            ++sum.serial; // the sum still running is no longer wanted
            showSummary();
        } else {
            Notice::failed(err);
        }
    }
    return m_ran[p];
}

bool TfrmStorageQuery::QueryStockTotals()
{
    StockFilter f;
    f.drugType = boxValue(cbbDrugType);
    f.drugType1 = boxValue(cbDrugType1);
    f.drugKind = boxValue(CB_OTC);
    f.place = boxValue(CB_Cabinet2);
    if (!edtName->text().isEmpty())
        f.drugId = Picker1->takenDrug();
    // Both mode settings go in with each run. The maximum and minimum are passed even in
    // below-minimum mode, and the statement builder decides which apply.
    f.belowMinimum = RB2->isChecked();
    f.maximum = LMDExtSpinEdit1->value();
    f.minimum = LMDExtSpinEdit2->value();
    f.owner = CurrentOperator.OperLevel;
    StockPrintHeader h;
    h.drugType = cbbDrugType->currentText();
    // The totals page has a fixed place caption; the detail page takes its caption from LabelPlace
    // instead.
    h.placeCaption = QStringLiteral("存放地点");
    h.place = CB_Cabinet2->currentText();
    return runPage(0, Query1, StockTotalsStatement(f), h);
}

bool TfrmStorageQuery::QueryStockDetail()
{
    StockPrintHeader h;
    h.drugType = cbbDrugType1->currentText();
    h.placeCaption = LabelPlace->text();
    h.place = CB_Cabinet->currentText();
    // With the split setting on and "全部" chosen in a store-room or counter scope, the printed
    // place names that scope. For example, "全部" under RB_Cabinet1 prints "全部仓库".
    if (m_split && CB_Cabinet->currentIndex() == 0 && RB_Cabinet1->isChecked())
        h.place = QStringLiteral("全部仓库");
    else if (m_split && CB_Cabinet->currentIndex() == 0 && RB_Cabinet2->isChecked())
        h.place = QStringLiteral("全部货柜");
    return runPage(1, Query2, StockDetailStatement(detailFilter(), DM().dialect()), h);
}

// The split stock page has no drug, kind or scope condition, only type, sub-type and place.
bool TfrmStorageQuery::QueryPartStock()
{
    StockFilter f;
    f.drugType = boxValue(cbbDrugType2);
    f.drugType1 = boxValue(cbDrugType111);
    f.place = boxValue(CB_Cabinet1);
    f.owner = CurrentOperator.OperLevel;
    StockPrintHeader h;
    h.drugType = cbbDrugType2->currentText();
    h.placeCaption = QStringLiteral("存放货柜");
    h.place = CB_Cabinet1->currentText();
    return runPage(2, Query3, PartStockStatement(f), h);
}

// The label and totals always show the page on show. While its sum runs, they show "正在统计…" with
// empty values; otherwise they show the count, for example "共有25笔记录" for a count of 25, and the
// two sums.
void TfrmStorageQuery::showSummary()
{
    const auto page = static_cast<size_t>(qMax(0, PageControl1->currentIndex()));
    const StockSummary& s = m_ran[page].summary;
    if (m_sums[page].running) {
        LTotalCount->setText(QStringLiteral("正在统计…"));
        Totals->setLabels(totalLabels(StockSummary{}));
        Totals->setValues({});
        return;
    }
    LTotalCount->setText(QStringLiteral("共有") + QString::number(s.count) + QStringLiteral("笔记录"));
    Totals->setLabels(totalLabels(s));
    Totals->setValues({s.inputSum, s.saleSum});
}

void TfrmStorageQuery::PageControl1Change()
{
    // Called before the page's first run, so a sum that waited while another page was on show
    // starts now ahead of the others.
    startSums();
    const int page = PageControl1->currentIndex();
    BitBtn2->setVisible(page > 0);
    // The range check also covers the -1 given when there is no current page.
    if (page >= 0 && page < 3 && m_unread[static_cast<size_t>(page)]) {
        // The page's first show since the screen opened: its drug search and its list.
        if (page == 0) {
            Picker1->runSearch();
            QueryStockTotals();
        } else if (page == 1) {
            Picker2->runSearch();
            QueryStockDetail();
        } else {
            QueryPartStock();
        }
    }
    showSummary();
}

void TfrmStorageQuery::BitBtn1Click()
{
    // Each print takes its header through printed(), so the totals it shows match the whole result
    // of the list it prints.
    switch (PageControl1->currentIndex()) {
    case 0:
        PreviewList(StockTotalsReportDef(m_ran[0].place, printed(0).summary), *wwDBGrid1(), this);
        break;
    case 1:
        PreviewList(StockDetailReportDef(printed(1)), *wwDBGrid3(), this);
        break;
    case 2:
        PreviewList(PartStockReportDef(printed(2)), *wwDBGrid4(), this);
        break;
    default:
        break;
    }
}

void TfrmStorageQuery::BitBtn2Click()
{
    // The totals page has no stocktake print; its button is hidden there anyway.
    if (PageControl1->currentIndex() == 1)
        PreviewList(StocktakeReportDef(printed(1)), *wwDBGrid3(), this);
    else if (PageControl1->currentIndex() == 2)
        PreviewList(PartStocktakeReportDef(printed(2)), *wwDBGrid4(), this);
}

// ---- Prints ------------------------------------------------------------------

Rpt::ReportDef StockTotalsReportDef(const QString& place, const StockSummary& s)
{
    // A portrait print that shows only the place in its header line and the two totals at the
    // foot.
    Rpt::ReportDef def;
    def.caption = QStringLiteral("药品库存量查询结果");
    def.title = ReportStoreName + def.caption;
    def.line(QStringLiteral(" 存放地点：") + place, QString(), QString());
    def.column(QStringLiteral("药品通用名"), QStringLiteral("DrugName"), 36);
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 22);
    def.column(QStringLiteral("单位"), QStringLiteral("DrugUnit"), 10);
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 40);
    def.column(QStringLiteral("批准文号"), QStringLiteral("PassNo"), 30);
    number(def, QStringLiteral("库存量"), QStringLiteral("sum"), 18, "#0.00");
    def.column(QStringLiteral("库存下限"), QStringLiteral("LowLevel"), 16).fmt(QStringLiteral("#0")).right();
    listTotals(def, s);
    return def;
}

Rpt::ReportDef StockDetailReportDef(const StockPrintHeader& h)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("库存药品记录");
    def.title = ReportStoreName + def.caption;
    // The detail print is landscape, with the type and place line above the columns.
    def.landscape();
    typeAndPlace(def, h);
    def.column(QStringLiteral("商品编码"), QStringLiteral("Drug_ID"), 16);
    def.column(QStringLiteral("药品通用名"), QStringLiteral("DrugName"), 40);
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 24);
    def.column(QStringLiteral("单位"), QStringLiteral("DrugUnit"), 10);
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 44);
    number(def, QStringLiteral("库存"), QStringLiteral("StockAmount"), 18, "#0.00");
    number(def, QStringLiteral("进价"), QStringLiteral("StockPrice"), 18, "#0.0000");
    number(def, QStringLiteral("进货金额"), QStringLiteral("STotal"), 20, "#0.00");
    number(def, QStringLiteral("零售价"), QStringLiteral("OutPrice"), 18, "#0.0000");
    def.column(QStringLiteral("批号"), QStringLiteral("ProductNo"), 22);
    def.column(QStringLiteral("有效期"), QStringLiteral("ValidTime"), 16);
    // One batch may lie at two places at two prices.
    def.column(QStringLiteral("存放货柜"), QStringLiteral("Cabinet"), 20);
    listTotals(def, h.summary);
    return def;
}

Rpt::ReportDef PartStockReportDef(const StockPrintHeader& h)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("拆零库存药品记录");
    def.title = ReportStoreName + def.caption;
    typeAndPlace(def, h);
    def.column(QStringLiteral("拆零药品名"), QStringLiteral("PartName"), 40);
    def.column(QStringLiteral("规格"), QStringLiteral("PartSpec"), 22);
    def.column(QStringLiteral("单位"), QStringLiteral("DrugUnit"), 10);
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 44);
    number(def, QStringLiteral("库存"), QStringLiteral("StockAmount"), 18, "#0.00");
    number(def, QStringLiteral("零售价"), QStringLiteral("OutPrice"), 18, "#0.0000");
    def.column(QStringLiteral("批号"), QStringLiteral("ProductNo"), 22);
    listTotals(def, h.summary);
    return def;
}

Rpt::ReportDef StocktakeReportDef(const StockPrintHeader& h)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("库存药品盘点");
    def.title = ReportStoreName + def.caption;
    def.landscape();
    typeAndPlace(def, h);
    def.column(QStringLiteral("商品编码"), QStringLiteral("Drug_ID"), 16);
    def.column(QStringLiteral("药品商品名"), QStringLiteral("DrugName"), 36);
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 20);
    def.column(QStringLiteral("单位"), QStringLiteral("DrugUnit"), 10);
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 36);
    def.column(QStringLiteral("供应商"), QStringLiteral("Name"), 30);
    def.column(QStringLiteral("批号"), QStringLiteral("ProductNo"), 18);
    number(def, QStringLiteral("零售价"), QStringLiteral("OutPrice"), 16, "#0.0000");
    def.column(QStringLiteral("有效期"), QStringLiteral("ValidTime"), 14);
    number(def, QStringLiteral("库存"), QStringLiteral("StockAmount"), 16, "#0.00");
    // A blank column beside the stock figure.
    blank(def, QStringLiteral("实际库存"), 16);
    number(def, QStringLiteral("入库金额"), QStringLiteral("STotal"), 18, "#0.00");
    blank(def, QStringLiteral("备注"), 20);
    // The stocktake totals use their own labels with a ": " separator, unlike the "：" of
    // listTotals.
    def.total({Rpt::text(StockTotalLabel(QStringLiteral("进货金额"), QStringLiteral(": "), h.summary) + moneyText(h.summary.inputSum)),
               Rpt::text(StockTotalLabel(QStringLiteral("销售金额"), QStringLiteral(": "), h.summary) + moneyText(h.summary.saleSum))});
    return def;
}

Rpt::ReportDef PartStocktakeReportDef(const StockPrintHeader& h)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("拆零库存药品盘点");
    // This title does not include ReportStoreName, unlike the other four prints in this file.
    def.title = def.caption;
    typeAndPlace(def, h);
    def.column(QStringLiteral("药品通用名"), QStringLiteral("PartName"), 36);
    def.column(QStringLiteral("规格"), QStringLiteral("PartSpec"), 20);
    def.column(QStringLiteral("单位"), QStringLiteral("DrugUnit"), 10);
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 36);
    def.column(QStringLiteral("供应商"), QStringLiteral("Name"), 28);
    def.column(QStringLiteral("批号"), QStringLiteral("ProductNo"), 18);
    number(def, QStringLiteral("库存"), QStringLiteral("StockAmount"), 16, "#0.00");
    // The split stocktake has two blank columns and no totals line.
    blank(def, QStringLiteral("实库存"), 16);
    blank(def, QStringLiteral("备注"), 18);
    return def;
}
