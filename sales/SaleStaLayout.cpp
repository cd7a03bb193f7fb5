// The statistics screen's widgets: its four pages, their fields and the lists' columns.
#include "sales/SaleSta.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/NameCombo.h"
#include "app/ui/Named.h"
#include "app/ui/OperatorCombo.h"
#include "app/ui/QueryList.h"
#include "app/ui/QueryScreen.h"
#include "app/ui/SearchEdit.h"
#include "app/ui/TrendChart.h"
#include "app/ui/UiHelpers.h"
#include "sales/ReturnUi.h"

#include <QAbstractAxis>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <tuple>

using ReturnUi::addField;

namespace {

// Shown when Enter is pressed in the picker's search list while no row is chosen (a row below
// zero, see the handler near the end of buildUi), after which focus goes back to the current
// page's code field.
const QString NoDrugText = QStringLiteral("药品字典中无该项药,请先添加!");
// The site whose sale lines show the purchase price.
const QString PurchasePriceSite = QStringLiteral("Oskavel");

// List widths are given in characters.
int chars(int n)
{
    // Nine pixels per character, so a column given as chars(20) is 180 pixels wide and one of
    // chars(8) is 72.
    return n * 9;
}

// Every period field of the four pages comes from here, so all of them show days as yyyy-MM-dd and
// open a calendar to pick from.
QDateEdit* datePicker(QWidget* parent, const char* name)
{
    auto* d = named(new QDateEdit(parent), name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

// Read-only, so a total only ever shows what the screen writes after a query; the width is capped
// at 110 pixels.
QLineEdit* totalField(QWidget* parent, const char* name)
{
    auto* e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    e->setMaximumWidth(110);
    return e;
}

// A page whose query group "查询条件：" stands above the rest.
struct QueryPage {
    // The tab's own widget, parented to the tab control; the caller adds it with addTab once the
    // page is complete.
    QWidget* page;
    // The page's column: the query box first, then whatever the caller adds (list, totals row) in
    // the order it adds them.
    QVBoxLayout* v;
    QGroupBox* box;
    // The grid inside the box, where addField places each label and its field by row and column.
    QGridLayout* g;
};
QueryPage queryPage(QWidget* parent)
{
    QueryPage p;
    p.page = new QWidget(parent);
    p.v = new QVBoxLayout(p.page);
    p.box = new QGroupBox(QStringLiteral("查询条件："), p.page);
    p.g = new QGridLayout(p.box);
    // Labels close to their fields: four fields a row, the drug's name whole, on a 1024-pixel
    // screen.
    p.g->setHorizontalSpacing(4);
    // Added before anything else, so the list and totals each page adds later always come below
    // the query group.
    p.v->addWidget(p.box);
    return p;
}

// The row of labelled total fields under a list.
QHBoxLayout* totalsRow(QWidget* page, std::initializer_list<std::pair<const char*, QLineEdit*>> fields)
{
    auto* row = new QHBoxLayout;
    for (const auto& [label, w] : fields) {
        // The labels are given as UTF-8 byte strings, so they are decoded here rather than taken
        // as QString literals.
        row->addWidget(new QLabel(QString::fromUtf8(label), page));
        row->addWidget(w);
    }
    // The stretch comes last, so buttons a caller appends afterwards (print preview, check sheet)
    // sit at the right edge while the labelled fields stay packed at the left.
    row->addStretch(1);
    return row;
}

// A small square drawn at each point of a series.
QImage squareMarker(const QColor& color)
{
    // Seven by seven pixels to match the marker size set on both trend series; the fill takes the
    // series' colour as it is when the marker is made.
    QImage img(7, 7, QImage::Format_ARGB32_Premultiplied);
    img.fill(color);
    return img;
}

} // namespace

// The tabs are added in the order 销售统计, 销售明细, 客户应收应付, 销售趋势图; drugCode is asked by the current tab
// index, so that order is what ties an index to its page.
void Tfrm_SaleSta::buildUi()
{
    auto* top = new QVBoxLayout(this);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    // A stretch of 3 against the picker's 1 gives the tabs about three quarters of the height.
    top->addWidget(PageControl1, 3);
    Picker = named(new DrugPicker(this), "Picker");
    // The picker's own search field is hidden: the pages' code fields copy their text into it and
    // start its search.
    Picker->search->hide();
    Picker->setDictionaryColumns(QStringLiteral("生产企业"));
    top->addWidget(Picker, 1);

    // Returns the pointer with its own type, so the result can be assigned straight to an
    // OperatorCombo or NameCombo member; every combo gets at least 90 pixels.
    const auto combo = []<typename C>(C* c, const char* name) {
        named(c, name);
        c->setMinimumWidth(90);
        return c;
    };
    // The first row of a query group: the period, then on the pages that filter by drug the
    // drug's code (searching the picker below) and its name.
    const auto periodRow = [this](const QueryPage& p, const char* from, const char* to, const char* code, const char* name) {
        auto* f = datePicker(p.box, from);
        auto* t = datePicker(p.box, to);
        addField(p.g, 0, 0, QStringLiteral("开始时间"), f);
        addField(p.g, 0, 1, QStringLiteral("结束时间"), t);
        SearchEdit* c = nullptr;
        QLineEdit* n = nullptr;
        // Only pages that pass a code name get drug fields; the customer page passes null and gets
        // null back for both.
        if (code) {
            c = named(new SearchEdit(p.box), code);
            // A code of several letters stays readable as it is typed.
            Ui::fitText(c, QStringLiteral("ABCDEFGH"));
            // The code field works on the picker's list, the same list whose Enter with no row
            // reports NoDrugText.
            c->setList(Picker->list);
            // The screen sees this field's events before the field does.
            c->installEventFilter(this);
            // A search request copies the typed text into the hidden search field and runs the
            // picker, so the list below shows the matches.
            connect(c, &SearchEdit::searchRequested, this, [this](const QString& text) {
                Picker->search->setText(text);
                Picker->runSearch();
            });
            n = named(new QLineEdit(p.box), name);
            // Read-only: it is set only when a drug is taken, and each change of its text reruns
            // the page (see runOn).
            n->setReadOnly(true);
            Ui::fitChars(n, Ui::NameChars);
            addField(p.g, 0, 2, QStringLiteral("拼音代码"), c);
            addField(p.g, 0, 3, QStringLiteral("通 用 名"), n);
        }
        // Returned as a tuple so each page can std::tie it onto its own members.
        return std::tuple{f, t, c, n};
    };
    // 药品类型, 子 种 类 and 药品种类 from a grid place on, four fields to a row.
    const auto drugClassCombos = [&combo](const QueryPage& p, int row, int col, const char* type, const char* sub,
                                          const char* kind) {
        const std::tuple out{combo(new NameCombo(p.box), type), combo(new NameCombo(p.box), sub), combo(new NameCombo(p.box), kind)};
        int i = col;
        for (const auto& [label, c] : {std::pair{"药品类型", std::get<0>(out)}, std::pair{"子 种 类", std::get<1>(out)},
                                       std::pair{"药品种类", std::get<2>(out)}}) {
            // Four fields to a grid row from the starting place: the first page starts at row 1,
            // column 1 and gets (1,1), (1,2), (1,3); the detail page starts at column 2 and gets
            // (1,2), (1,3), then (2,0) for 药品种类.
            addField(p.g, row + i / 4, i % 4, QString::fromUtf8(label), c);
            ++i;
        }
        return out;
    };
    // 总销售量, 总销售额, 总毛利 and 折扣金额 under a sale list.
    const auto salesTotals = [](const QueryPage& p, const char* amount, const char* sale, const char* profit, const char* discount) {
        const std::tuple out{totalField(p.page, amount), totalField(p.page, sale), totalField(p.page, profit), totalField(p.page, discount)};
        QHBoxLayout* row = totalsRow(p.page, {{"总销售量", std::get<0>(out)}, {"总销售额", std::get<1>(out)},
                                              {"总毛利", std::get<2>(out)}, {"折扣金额", std::get<3>(out)}});
        // Added to the page's column after the list the caller has already placed, so the totals
        // stand under it.
        p.v->addLayout(row);
        // The row itself is returned too, so the caller can put its count label in front or its
        // print buttons behind.
        return std::tuple_cat(out, std::tuple{row});
    };
    // One choice among radio buttons.
    const auto radioGroup = [this](std::initializer_list<QRadioButton*> buttons) {
        // QButtonGroup is exclusive by default, so at most one of the given buttons stays checked.
        auto* group = new QButtonGroup(this);
        for (QRadioButton* r : buttons)
            group->addButton(r);
    };
    // Reused for each page's totals row in turn; only the row of the page being built is touched
    // through it.
    QHBoxLayout* totals = nullptr;

    // ---- 销售统计 ----
    const QueryPage q0 = queryPage(PageControl1);
    std::tie(DateTimePicker1, DateTimePicker2, edtPY1, edtName1) = periodRow(q0, "DateTimePicker1", "DateTimePicker2", "edtPY1", "edtName1");
    cbOper1 = combo(new OperatorCombo(q0.box), "cbOper1");
    // Kept as a member because setStatisticsColumns retitles it for the by-person modes.
    lblOper1 = addField(q0.g, 1, 0, QStringLiteral("销 售 员"), cbOper1);
    std::tie(cbType1, cbSubType1, cbKind1) = drugClassCombos(q0, 1, 1, "cbType1", "cbSubType1", "cbKind1");
    auto* radios = new QHBoxLayout;
    rbDrug = named(new QRadioButton(QStringLiteral("按药品统计"), q0.box), "rbDrug");
    rbSaler = named(new QRadioButton(QStringLiteral("按销售员统计"), q0.box), "rbSaler");
    rbCashier = named(new QRadioButton(QStringLiteral("按收银员统计"), q0.box), "rbCashier");
    btnQuery1 = named(new QPushButton(QStringLiteral("查询"), q0.box), "btnQuery1");
    radioGroup({rbDrug, rbSaler, rbCashier});
    for (QRadioButton* r : {rbDrug, rbSaler, rbCashier})
        radios->addWidget(r);
    radios->addStretch(1);
    radios->addWidget(btnQuery1);
    // The mode choice and the query button take a whole grid row under the drug filters.
    q0.g->addLayout(radios, 2, 0, 1, 8);
    grdSta = named(new QueryList(q0.page), "grdSta");
    // A double-click carries the row over (see carryOver below).
    grdSta->setToolTip(QStringLiteral("双击显示明细"));
    q0.v->addWidget(grdSta, 1);
    std::tie(edtTSum1, edtTSale1, edtTProfit1, edtTD1, totals) = salesTotals(q0, "edtTSum1", "edtTSale1", "edtTProfit1", "edtTD1");
    btnPrint1 = named(new QPushButton(QStringLiteral("打印预览"), q0.page), "btnPrint1");
    // Appended after the row's stretch, so it stands at the right end.
    totals->addWidget(btnPrint1);
    PageControl1->addTab(q0.page, QStringLiteral("销售统计"));

    // ---- 销售明细 ----
    const QueryPage q1 = queryPage(PageControl1);
    std::tie(DateTimePicker3, DateTimePicker4, edtPY2, edtName2) = periodRow(q1, "DateTimePicker3", "DateTimePicker4", "edtPY2", "edtName2");
    cbCashier = combo(new OperatorCombo(q1.box), "cbCashier");
    cbSaler = combo(new OperatorCombo(q1.box), "cbSaler");
    lblCashier = addField(q1.g, 1, 0, QStringLiteral("收 银 员"), cbCashier);
    lblSaler = addField(q1.g, 1, 1, QStringLiteral("销 售 员"), cbSaler);
    std::tie(cbType2, cbSubType2, cbKind2) = drugClassCombos(q1, 1, 2, "cbType2", "cbSubType2", "cbKind2");
    btnQuery2 = named(new QPushButton(QStringLiteral("查询"), q1.box), "btnQuery2");
    q1.g->addWidget(btnQuery2, 2, 7);
    grdDetail = named(new QueryList(q1.page), "grdDetail");
    q1.v->addWidget(grdDetail, 1);
    lblCount = named(new QLabel(q1.page), "lblCount");
    std::tie(edtTSum2, edtTSale2, edtTProfit2, edtTD2, totals) = salesTotals(q1, "edtTSum2", "edtTSale2", "edtTProfit2", "edtTD2");
    // Put in front of the first total label, at the left end of the row.
    totals->insertWidget(0, lblCount);
    btnPrint2 = named(new QPushButton(QStringLiteral("打印预览"), q1.page), "btnPrint2");
    btnPrintCheck = named(new QPushButton(QStringLiteral("打印盘点单"), q1.page), "btnPrintCheck");
    totals->addWidget(btnPrint2);
    totals->addWidget(btnPrintCheck);
    PageControl1->addTab(q1.page, QStringLiteral("销售明细"));

    // ---- 客户应收应付 ----
    const QueryPage q2 = queryPage(PageControl1);
    // No code or name names, so no drug fields: the two nulls are dropped, and runOn later gets no
    // name field for this page.
    std::tie(DateTimePicker5, DateTimePicker6, std::ignore, std::ignore) = periodRow(q2, "DateTimePicker5", "DateTimePicker6", nullptr, nullptr);
    cbOper3 = combo(new OperatorCombo(q2.box), "cbOper3");
    cbCustomer = combo(new NameCombo(q2.box), "cbCustomer");
    rbPerCustomer = named(new QRadioButton(QStringLiteral("列客户统计"), q2.box), "rbPerCustomer");
    rbCustomerLines = named(new QRadioButton(QStringLiteral("列客户明细"), q2.box), "rbCustomerLines");
    btnQuery3 = named(new QPushButton(QStringLiteral("查询"), q2.box), "btnQuery3");
    radioGroup({rbPerCustomer, rbCustomerLines});
    // Checked before the toggled handlers are connected, so no query runs here; setCustomerColumns
    // at the end of buildUi sets the matching columns.
    rbPerCustomer->setChecked(true);
    addField(q2.g, 0, 2, QStringLiteral("销售员"), cbOper3);
    addField(q2.g, 0, 3, QStringLiteral("客  户"), cbCustomer);
    q2.g->addWidget(rbPerCustomer, 1, 0, 1, 2);
    q2.g->addWidget(rbCustomerLines, 1, 2, 1, 2);
    q2.g->addWidget(btnQuery3, 1, 7);
    grdCustomer = named(new QueryList(q2.page), "grdCustomer");
    q2.v->addWidget(grdCustomer, 1);
    edtReceivable = totalField(q2.page, "edtReceivable");
    edtPayable = totalField(q2.page, "edtPayable");
    edtTotalReceivable = totalField(q2.page, "edtTotalReceivable");
    edtTotalPayable = totalField(q2.page, "edtTotalPayable");
    // The period's 应收 and 应付 beside the stored balances 总应收 and 总应付, all read-only.
    totals = totalsRow(q2.page, {{"应收", edtReceivable}, {"应付", edtPayable}, {"总应收", edtTotalReceivable}, {"总应付", edtTotalPayable}});
    btnPrint3 = named(new QPushButton(QStringLiteral("打印预览"), q2.page), "btnPrint3");
    totals->addWidget(btnPrint3);
    q2.v->addLayout(totals);
    PageControl1->addTab(q2.page, QStringLiteral("客户应收应付"));

    // ---- 销售趋势图 ----
    const QueryPage q3 = queryPage(PageControl1);
    std::tie(DateTimePicker7, DateTimePicker8, edtPY4, edtName4) = periodRow(q3, "DateTimePicker7", "DateTimePicker8", "edtPY4", "edtName4");
    btnDraw = named(new QPushButton(QStringLiteral("确定"), q3.box), "btnDraw");
    chkShowValues = named(new QCheckBox(QStringLiteral("显示数字"), q3.box), "chkShowValues");
    chkShowValues->setChecked(true);
    // Under the drug's name, as the other pages' buttons: the first row keeps its room for
    // the code and the name.
    q3.g->addWidget(chkShowValues, 1, 6);
    q3.g->addWidget(btnDraw, 1, 7);
    Chart = named(new TrendChart(q3.page), "Chart");
    Chart->setTitle(QStringLiteral("销售趋势图"));
    Chart->setSeriesNames(QStringLiteral("营业额"), QStringLiteral("销售毛利"));
    QChart* chart = Chart->view()->chart();
    chart->setTitleBrush(Qt::red);
    // The horizontal axis is titled only when the chart already has one; with no axes the title is
    // skipped.
    if (!chart->axes(Qt::Horizontal).isEmpty())
        chart->axes(Qt::Horizontal).constFirst()->setTitleText(QStringLiteral("时间"));
    for (QLineSeries* s : {Chart->firstSeries(), Chart->secondSeries()}) {
        // The same size as squareMarker's image, so the square drawn is exactly the marker.
        s->setMarkerSize(7);
        s->setLightMarker(squareMarker(s->color()));
    }
    q3.v->addWidget(Chart, 1);
    PageControl1->addTab(q3.page, QStringLiteral("销售趋势图"));

    // ---- handlers ----
    // A page runs on its button and whenever its drug changes; a radio choice sets the list's
    // columns first.
    const auto runOn = [this](QPushButton* button, QLineEdit* drugName, void (Tfrm_SaleSta::*run)()) {
        // The clicked signal's bool is dropped by the member pointer, so one button serves run
        // methods that take no arguments.
        connect(button, &QPushButton::clicked, this, run);
        // A taken drug changes the name field, which reruns the page at once without another
        // click.
        if (drugName)
            connect(drugName, &QLineEdit::textChanged, this, run);
    };
    const auto rerunOnChoice = [this](std::initializer_list<QRadioButton*> buttons, void (Tfrm_SaleSta::*columns)(),
                                      void (Tfrm_SaleSta::*run)()) {
        for (QRadioButton* r : buttons) {
            // toggled fires for the button turned off as well as the one turned on; returning on
            // off keeps it to one run per choice.
            connect(r, &QRadioButton::toggled, this, [this, columns, run](bool on) {
                if (!on)
                    return;
                (this->*columns)();
                (this->*run)();
            });
        }
    };
    runOn(btnQuery1, edtName1, &Tfrm_SaleSta::runStatistics);
    runOn(btnQuery2, edtName2, &Tfrm_SaleSta::runDetail);
    runOn(btnQuery3, nullptr, &Tfrm_SaleSta::runCustomers);
    runOn(btnDraw, edtName4, &Tfrm_SaleSta::runTrend);
    rerunOnChoice({rbDrug, rbSaler, rbCashier}, &Tfrm_SaleSta::setStatisticsColumns, &Tfrm_SaleSta::runStatistics);
    rerunOnChoice({rbPerCustomer, rbCustomerLines}, &Tfrm_SaleSta::setCustomerColumns, &Tfrm_SaleSta::runCustomers);
    connect(grdSta, &QueryList::rowChosen, this, [this](int row, bool byEnter) {
        // Only Enter on a real row carries it over; Enter with no row does nothing here.
        if (byEnter && row >= 0)
            carryOver();
    });
    connect(grdSta, &QAbstractItemView::doubleClicked, this, &Tfrm_SaleSta::carryOver);
    // The list reports rows held and the screen's totals follow it.
    connect(grdSta, &QueryList::rowsHeld, this, &Tfrm_SaleSta::totalsHeld);
    connect(btnPrint1, &QPushButton::clicked, this, &Tfrm_SaleSta::printStatistics);
    connect(btnPrint2, &QPushButton::clicked, this, &Tfrm_SaleSta::printDetail);
    connect(btnPrintCheck, &QPushButton::clicked, this, &Tfrm_SaleSta::printCheckSheet);
    connect(btnPrint3, &QPushButton::clicked, this, &Tfrm_SaleSta::printCustomers);
    connect(chkShowValues, &QCheckBox::toggled, this, [this](bool on) {
        Chart->firstSeries()->setPointLabelsVisible(on);
        Chart->secondSeries()->setPointLabelsVisible(on);
    });
    // A new type refills the sub-type choices of the same page only.
    connect(cbType1, &QComboBox::currentIndexChanged, this, [this] { fillSubTypes(cbType1, cbSubType1); });
    connect(cbType2, &QComboBox::currentIndexChanged, this, [this] { fillSubTypes(cbType2, cbSubType2); });
    connect(PageControl1, &QTabWidget::currentChanged, this, &Tfrm_SaleSta::pageChanged);
    connect(Picker, &DrugPicker::drugTaken, this, [this](const QVariant& id, const QSqlRecord& row) {
        // The chosen dictionary row gives its py_code and DrugName to drugTaken, which fills the
        // current page's code and name.
        drugTaken(id, row.value(QStringLiteral("py_code")).toString(), row.value(QStringLiteral("DrugName")).toString());
    });
    // Enter in the search list finds no drug to take.
    connect(Picker->list, &QueryList::rowChosen, this, [this](int row, bool byEnter) {
        // Only Enter with no row chosen (row below zero) is reported; a chosen row is handled by
        // drugTaken.
        if (!byEnter || row >= 0)
            return;
        Msg::error(NoDrugText);
        // drugCode is asked by tab index, so focus returns to the code field of the page in view.
        drugCode(PageControl1->currentIndex())->setFocus(Qt::OtherFocusReason);
    });
    // The sub-type combos start with the All entry until a type is chosen and fillSubTypes refills
    // them.
    cbSubType1->addItem(All);
    cbSubType2->addItem(All);
    // Set once here because the toggled handlers only set columns on a later change of choice.
    setStatisticsColumns();
    setCustomerColumns();
}

void Tfrm_SaleSta::setStatisticsColumns()
{
    const bool all = allSales();
    // Without A2 the list has no profit to sort by.
    const QString profitSort = all ? QString() : QStringLiteral("SaleSum1");
    const SaleStaMode m = mode();
    if (m == SaleStaMode::ByDrug) {
        // The figures follow the name and spec, so that they show without scrolling on a narrow
        // screen; maker and approval number come after them.
        grdSta->setColumns({{QStringLiteral("DrugName1"), QStringLiteral("药名"), chars(20)},
                            {QStringLiteral("DrugSpec1"), QStringLiteral("规格"), chars(18)},
                            // The pack's unit, marked on the row of opened-pack parts (counted in packs too).
                            {QStringLiteral("Unit1"), QStringLiteral("单位"), chars(8)},
                            {QStringLiteral("AmountSum1"), QStringLiteral("数量"), chars(14), ColFmt::Money},
                            {QStringLiteral("SaleSum1"), QStringLiteral("金额"), chars(14), ColFmt::Money},
                            {QStringLiteral("Profit1"), QStringLiteral("利润"), chars(14), ColFmt::Money, profitSort},
                            {QStringLiteral("Manufacturer1"), QStringLiteral("生产企业"), chars(20)},
                            {QStringLiteral("PassNo"), QStringLiteral("批准文号"), chars(20)}});
        // Back to the spaced title the field was built with, after a by-person mode had retitled
        // it.
        lblOper1->setText(QStringLiteral("销 售 员"));
    } else {
        const bool saler = m == SaleStaMode::BySaler;
        // The same person column under either title; only its heading tells salesperson from
        // cashier.
        grdSta->setColumns({{QStringLiteral("SaleMan1"), saler ? QStringLiteral("销售人") : QStringLiteral("收银员"), chars(16)},
                            {QStringLiteral("AmountSum1"), QStringLiteral("数量"), chars(16), ColFmt::Money},
                            {QStringLiteral("SaleSum1"), QStringLiteral("金额"), chars(16), ColFmt::Money},
                            {QStringLiteral("Profit1"), QStringLiteral("利润"), chars(16), ColFmt::Money, profitSort}});
        // The operator filter's label follows the mode, so it names the person the list groups by.
        lblOper1->setText(saler ? QStringLiteral("销售员") : QStringLiteral("收银员"));
    }
    // Only the by-drug list sorts by its titles.
    grdSta->horizontalHeader()->setSectionsClickable(m == SaleStaMode::ByDrug);
}

void Tfrm_SaleSta::setCustomerColumns()
{
    // The per-customer choice lists the statement's sums; Customer_ID is read but gets no column.
    if (rbPerCustomer->isChecked()) {
        grdCustomer->setColumns({{QStringLiteral("Name"), QStringLiteral("客户"), chars(12)},
                                 {QStringLiteral("Total"), QStringLiteral("总金额"), chars(10), ColFmt::Money},
                                 {QStringLiteral("RealA"), QStringLiteral("折后总金额"), chars(10), ColFmt::Money},
                                 {QStringLiteral("Ca"), QStringLiteral("现金支付"), chars(10), ColFmt::Money},
                                 {QStringLiteral("Ac"), QStringLiteral("总应收"), chars(10), ColFmt::Money},
                                 {QStringLiteral("Pa"), QStringLiteral("总应付"), chars(10), ColFmt::Money}});
    } else {
        // Line by line: Discount shows one decimal with "#0.0", the money columns their money
        // format.
        grdCustomer->setColumns({{QStringLiteral("SaleDate"), QStringLiteral("时间"), chars(17), ColFmt::DateTime},
                                 {QStringLiteral("Name"), QStringLiteral("客户"), chars(10)},
                                 {QStringLiteral("AmountTotal"), QStringLiteral("总金额"), chars(10), ColFmt::Money},
                                 {QStringLiteral("Discount"), QStringLiteral("折扣"), chars(8), QStringLiteral("#0.0")},
                                 {QStringLiteral("RealAmount"), QStringLiteral("折后金额"), chars(9), ColFmt::Money},
                                 {QStringLiteral("Cash"), QStringLiteral("现金支付"), chars(9), ColFmt::Money},
                                 {QStringLiteral("Accept"), QStringLiteral("应收"), chars(9), ColFmt::Money},
                                 {QStringLiteral("Paid"), QStringLiteral("应付"), chars(9), ColFmt::Money},
                                 {QStringLiteral("Operator"), QStringLiteral("销售人"), chars(8)},
                                 {QStringLiteral("Memo"), QStringLiteral("记录"), chars(24)}});
    }
}

void Tfrm_SaleSta::setDetailColumns(bool allSales)
{
    std::vector<ListColumn> cols{{QStringLiteral("SaleTime"), QStringLiteral("时间"), chars(10), ColFmt::Date},
                                 {QStringLiteral("DrugName"), QStringLiteral("药名"), chars(17)},
                                 {QStringLiteral("DrugSpec"), QStringLiteral("规格"), chars(16)},
                                 {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), chars(20)},
                                 {QStringLiteral("PassNo"), QStringLiteral("批准文号"), chars(20)},
                                 {QStringLiteral("DrugKind"), QStringLiteral("类型"), chars(8)},
                                 {QStringLiteral("ProductNo"), QStringLiteral("生产批号"), chars(10)}};
    // The purchase price column needs both A2 (InPrice1 is selected only then) and the stock check
    // location set to PurchasePriceSite.
    if (allSales && Settings().stockCheckLocation() == PurchasePriceSite)
        cols.push_back({QStringLiteral("InPrice1"), QStringLiteral("进价"), chars(9), ColFmt::Price4});
    // Without A2, SaleProfit holds the text "***", so it gets no number format; with A2 it is
    // shown as money.
    cols.insert(cols.end(), {{QStringLiteral("SaleAmount"), QStringLiteral("数量"), chars(9), ColFmt::Money},
                             {QStringLiteral("Doses"), QStringLiteral("付数"), chars(6), QStringLiteral("0.##")},
                             {QStringLiteral("OutPrice"), QStringLiteral("零售价"), chars(9), ColFmt::Price4},
                             {QStringLiteral("SaleSum"), QStringLiteral("销售金额"), chars(10), ColFmt::Money},
                             {QStringLiteral("SaleProfit"), QStringLiteral("单笔利润"), chars(9),
                              allSales ? QString::fromLatin1(ColFmt::Money) : QString()},
                             {QStringLiteral("OperName"), QStringLiteral("操作员"), chars(10)}});
    // The columns are replaced as a whole, so the purchase price column comes and goes with A2 and
    // the site on each call.
    grdDetail->setColumns(cols);
}
