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

using ReturnUi::addField;

namespace {

const QString All = QStringLiteral("全部");
const QString NoDrugText = QStringLiteral("药品字典中无该项药,请先添加!");
// The site whose sale lines show the purchase price.
const QString PurchasePriceSite = QStringLiteral("Oskavel");

// List widths are given in characters.
int chars(int n)
{
    return n * 9;
}

QDateEdit* datePicker(QWidget* parent, const char* name)
{
    auto* d = named(new QDateEdit(parent), name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

QLineEdit* totalField(QWidget* parent, const char* name)
{
    auto* e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    e->setMaximumWidth(110);
    return e;
}

// A page whose query group "查询条件：" stands above the rest.
struct QueryPage {
    QWidget* page;
    QVBoxLayout* v;
    QGroupBox* box;
    QGridLayout* g;
};
QueryPage queryPage(QWidget* parent)
{
    QueryPage p;
    p.page = new QWidget(parent);
    p.v = new QVBoxLayout(p.page);
    p.box = new QGroupBox(QStringLiteral("查询条件："), p.page);
    p.g = new QGridLayout(p.box);
    p.v->addWidget(p.box);
    return p;
}

// The row of labelled total fields under a list.
QHBoxLayout* totalsRow(QWidget* page, std::initializer_list<std::pair<const char*, QLineEdit*>> fields)
{
    auto* row = new QHBoxLayout;
    for (const auto& [label, w] : fields) {
        row->addWidget(new QLabel(QString::fromUtf8(label), page));
        row->addWidget(w);
    }
    row->addStretch(1);
    return row;
}

QString total(double v)
{
    return QString::asprintf("%.2f", v);
}

// A combo's chosen name, empty on "全部".
QString chosenName(const NameCombo* c)
{
    return c->currentIndex() > 0 && c->currentText() != All ? c->currentText() : QString();
}

QString chosenOper(const OperatorCombo* c)
{
    return c->currentIndex() > 0 && c->currentText() != All ? c->currentOperId() : QString();
}

// A small square drawn at each point of a series.
QImage squareMarker(const QColor& color)
{
    QImage img(7, 7, QImage::Format_ARGB32_Premultiplied);
    img.fill(color);
    return img;
}

} // namespace

Tfrm_SaleSta* frm_SaleSta()
{
    static QPointer<Tfrm_SaleSta> f;
    if (!f)
        f = new Tfrm_SaleSta;
    return f;
}

Tfrm_SaleSta::Tfrm_SaleSta(QWidget* parent)
    : ScreenBase(parent)
{
    setObjectName(QStringLiteral("frm_SaleSta"));
    setWindowTitle(QStringLiteral("销售统计"));
    buildUi();
}

void Tfrm_SaleSta::buildUi()
{
    auto* top = new QVBoxLayout(this);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    top->addWidget(PageControl1, 3);
    Picker = named(new DrugPicker(this), "Picker");
    Picker->search->hide();
    Picker->setColumns({{QStringLiteral("DrugName"), QStringLiteral("通用名"), 140},
                        {QStringLiteral("SecondName"), QStringLiteral("简称"), 100},
                        {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                        {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                        {QStringLiteral("DrugKind"), QStringLiteral("类型"), 60},
                        {QStringLiteral("MedicamentType"), QStringLiteral("剂型"), 60},
                        {QStringLiteral("PassNo"), QStringLiteral("批准文号"), 120},
                        {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 160}});
    top->addWidget(Picker, 1);

    const auto codeField = [this](QWidget* parent, const char* name) {
        auto* e = named(new SearchEdit(parent), name);
        e->setList(Picker->list);
        e->installEventFilter(this);
        connect(e, &SearchEdit::searchRequested, this, [this](const QString& text) {
            Picker->search->setText(text);
            Picker->runSearch();
        });
        return e;
    };
    const auto nameField = [](QWidget* parent, const char* name) {
        auto* e = named(new QLineEdit(parent), name);
        e->setReadOnly(true);
        return e;
    };
    const auto combo = []<typename C>(C* c, const char* name) {
        named(c, name);
        c->setMinimumWidth(90);
        return c;
    };

    // ---- 销售统计 ----
    const QueryPage q0 = queryPage(PageControl1);
    QWidget* p0 = q0.page;
    QVBoxLayout* v0 = q0.v;
    QGroupBox* g0box = q0.box;
    QGridLayout* g0 = q0.g;
    DateTimePicker1 = datePicker(g0box, "DateTimePicker1");
    DateTimePicker2 = datePicker(g0box, "DateTimePicker2");
    edtPY1 = codeField(g0box, "edtPY1");
    edtName1 = nameField(g0box, "edtName1");
    cbOper1 = combo(new OperatorCombo(g0box), "cbOper1");
    cbType1 = combo(new NameCombo(g0box), "cbType1");
    cbSubType1 = combo(new NameCombo(g0box), "cbSubType1");
    cbKind1 = combo(new NameCombo(g0box), "cbKind1");
    addField(g0, 0, 0, QStringLiteral("开始时间"), DateTimePicker1);
    addField(g0, 0, 1, QStringLiteral("结束时间"), DateTimePicker2);
    addField(g0, 0, 2, QStringLiteral("拼音代码"), edtPY1);
    addField(g0, 0, 3, QStringLiteral("通 用 名"), edtName1);
    lblOper1 = addField(g0, 1, 0, QStringLiteral("销 售 员"), cbOper1);
    addField(g0, 1, 1, QStringLiteral("药品类型"), cbType1);
    addField(g0, 1, 2, QStringLiteral("子 种 类"), cbSubType1);
    addField(g0, 1, 3, QStringLiteral("药品种类"), cbKind1);
    auto* radios = new QHBoxLayout;
    rbDrug = named(new QRadioButton(QStringLiteral("按药品统计"), g0box), "rbDrug");
    rbSaler = named(new QRadioButton(QStringLiteral("按销售员统计"), g0box), "rbSaler");
    rbCashier = named(new QRadioButton(QStringLiteral("按收银员统计"), g0box), "rbCashier");
    btnQuery1 = named(new QPushButton(QStringLiteral("查询"), g0box), "btnQuery1");
    auto* group = new QButtonGroup(this);
    for (QRadioButton* r : {rbDrug, rbSaler, rbCashier}) {
        group->addButton(r);
        radios->addWidget(r);
    }
    radios->addStretch(1);
    radios->addWidget(btnQuery1);
    g0->addLayout(radios, 2, 0, 1, 8);
    grdSta = named(new QueryList(p0), "grdSta");
    grdSta->setToolTip(QStringLiteral("双击显示明细"));
    v0->addWidget(grdSta, 1);
    edtTSum1 = totalField(p0, "edtTSum1");
    edtTSale1 = totalField(p0, "edtTSale1");
    edtTProfit1 = totalField(p0, "edtTProfit1");
    edtTD1 = totalField(p0, "edtTD1");
    btnPrint1 = named(new QPushButton(QStringLiteral("打印预览"), p0), "btnPrint1");
    QHBoxLayout* f0 = totalsRow(p0, {{"总销售量", edtTSum1}, {"总销售额", edtTSale1}, {"总毛利", edtTProfit1}, {"折扣金额", edtTD1}});
    f0->addWidget(btnPrint1);
    v0->addLayout(f0);
    PageControl1->addTab(p0, QStringLiteral("销售统计"));

    // ---- 销售明细 ----
    const QueryPage q1 = queryPage(PageControl1);
    QWidget* p1 = q1.page;
    QVBoxLayout* v1 = q1.v;
    QGroupBox* g1box = q1.box;
    QGridLayout* g1 = q1.g;
    DateTimePicker3 = datePicker(g1box, "DateTimePicker3");
    DateTimePicker4 = datePicker(g1box, "DateTimePicker4");
    edtPY2 = codeField(g1box, "edtPY2");
    edtName2 = nameField(g1box, "edtName2");
    cbCashier = combo(new OperatorCombo(g1box), "cbCashier");
    cbSaler = combo(new OperatorCombo(g1box), "cbSaler");
    cbType2 = combo(new NameCombo(g1box), "cbType2");
    cbSubType2 = combo(new NameCombo(g1box), "cbSubType2");
    cbKind2 = combo(new NameCombo(g1box), "cbKind2");
    btnQuery2 = named(new QPushButton(QStringLiteral("查询"), g1box), "btnQuery2");
    addField(g1, 0, 0, QStringLiteral("开始时间"), DateTimePicker3);
    addField(g1, 0, 1, QStringLiteral("结束时间"), DateTimePicker4);
    addField(g1, 0, 2, QStringLiteral("拼音代码"), edtPY2);
    addField(g1, 0, 3, QStringLiteral("通 用 名"), edtName2);
    lblCashier = addField(g1, 1, 0, QStringLiteral("收 银 员"), cbCashier);
    lblSaler = addField(g1, 1, 1, QStringLiteral("销 售 员"), cbSaler);
    addField(g1, 1, 2, QStringLiteral("药品类型"), cbType2);
    addField(g1, 1, 3, QStringLiteral("子 种 类"), cbSubType2);
    addField(g1, 2, 0, QStringLiteral("药品种类"), cbKind2);
    g1->addWidget(btnQuery2, 2, 7);
    grdDetail = named(new QueryList(p1), "grdDetail");
    v1->addWidget(grdDetail, 1);
    lblCount = named(new QLabel(p1), "lblCount");
    edtTSum2 = totalField(p1, "edtTSum2");
    edtTSale2 = totalField(p1, "edtTSale2");
    edtTProfit2 = totalField(p1, "edtTProfit2");
    edtTD2 = totalField(p1, "edtTD2");
    QHBoxLayout* f1 = totalsRow(p1, {{"总销售量", edtTSum2}, {"总销售额", edtTSale2}, {"总毛利", edtTProfit2}, {"折扣金额", edtTD2}});
    f1->insertWidget(0, lblCount);
    btnPrint2 = named(new QPushButton(QStringLiteral("打印预览"), p1), "btnPrint2");
    btnPrintCheck = named(new QPushButton(QStringLiteral("打印盘点单"), p1), "btnPrintCheck");
    f1->addWidget(btnPrint2);
    f1->addWidget(btnPrintCheck);
    v1->addLayout(f1);
    PageControl1->addTab(p1, QStringLiteral("销售明细"));

    // ---- 客户应收应付 ----
    const QueryPage q2 = queryPage(PageControl1);
    QWidget* p2 = q2.page;
    QVBoxLayout* v2 = q2.v;
    QGroupBox* g2box = q2.box;
    QGridLayout* g2 = q2.g;
    DateTimePicker5 = datePicker(g2box, "DateTimePicker5");
    DateTimePicker6 = datePicker(g2box, "DateTimePicker6");
    cbOper3 = combo(new OperatorCombo(g2box), "cbOper3");
    cbCustomer = combo(new NameCombo(g2box), "cbCustomer");
    rbPerCustomer = named(new QRadioButton(QStringLiteral("列客户统计"), g2box), "rbPerCustomer");
    rbCustomerLines = named(new QRadioButton(QStringLiteral("列客户明细"), g2box), "rbCustomerLines");
    btnQuery3 = named(new QPushButton(QStringLiteral("查询"), g2box), "btnQuery3");
    auto* group2 = new QButtonGroup(this);
    group2->addButton(rbPerCustomer);
    group2->addButton(rbCustomerLines);
    rbPerCustomer->setChecked(true);
    addField(g2, 0, 0, QStringLiteral("开始时间"), DateTimePicker5);
    addField(g2, 0, 1, QStringLiteral("结束时间"), DateTimePicker6);
    addField(g2, 0, 2, QStringLiteral("销售员"), cbOper3);
    addField(g2, 0, 3, QStringLiteral("客  户"), cbCustomer);
    g2->addWidget(rbPerCustomer, 1, 0, 1, 2);
    g2->addWidget(rbCustomerLines, 1, 2, 1, 2);
    g2->addWidget(btnQuery3, 1, 7);
    grdCustomer = named(new QueryList(p2), "grdCustomer");
    v2->addWidget(grdCustomer, 1);
    edtReceivable = totalField(p2, "edtReceivable");
    edtPayable = totalField(p2, "edtPayable");
    edtTotalReceivable = totalField(p2, "edtTotalReceivable");
    edtTotalPayable = totalField(p2, "edtTotalPayable");
    QHBoxLayout* f2 = totalsRow(p2, {{"应收", edtReceivable}, {"应付", edtPayable}, {"总应收", edtTotalReceivable}, {"总应付", edtTotalPayable}});
    btnPrint3 = named(new QPushButton(QStringLiteral("打印预览"), p2), "btnPrint3");
    f2->addWidget(btnPrint3);
    v2->addLayout(f2);
    PageControl1->addTab(p2, QStringLiteral("客户应收应付"));

    // ---- 销售趋势图 ----
    const QueryPage q3 = queryPage(PageControl1);
    QWidget* p3 = q3.page;
    QVBoxLayout* v3 = q3.v;
    QGroupBox* g3box = q3.box;
    QGridLayout* g3 = q3.g;
    DateTimePicker7 = datePicker(g3box, "DateTimePicker7");
    DateTimePicker8 = datePicker(g3box, "DateTimePicker8");
    edtPY4 = codeField(g3box, "edtPY4");
    edtName4 = nameField(g3box, "edtName4");
    btnDraw = named(new QPushButton(QStringLiteral("确定"), g3box), "btnDraw");
    chkShowValues = named(new QCheckBox(QStringLiteral("显示数字"), g3box), "chkShowValues");
    chkShowValues->setChecked(true);
    addField(g3, 0, 0, QStringLiteral("开始时间"), DateTimePicker7);
    addField(g3, 0, 1, QStringLiteral("结束时间"), DateTimePicker8);
    addField(g3, 0, 2, QStringLiteral("拼音代码"), edtPY4);
    addField(g3, 0, 3, QStringLiteral("通 用 名"), edtName4);
    g3->addWidget(btnDraw, 0, 8);
    g3->addWidget(chkShowValues, 0, 9);
    Chart = named(new TrendChart(p3), "Chart");
    Chart->setTitle(QStringLiteral("销售趋势图"));
    Chart->setSeriesNames(QStringLiteral("营业额"), QStringLiteral("销售毛利"));
    QChart* chart = Chart->view()->chart();
    chart->setTitleBrush(Qt::red);
    if (!chart->axes(Qt::Horizontal).isEmpty())
        chart->axes(Qt::Horizontal).constFirst()->setTitleText(QStringLiteral("时间"));
    for (QLineSeries* s : {Chart->firstSeries(), Chart->secondSeries()}) {
        s->setMarkerSize(7);
        s->setLightMarker(squareMarker(s->color()));
    }
    v3->addWidget(Chart, 1);
    PageControl1->addTab(p3, QStringLiteral("销售趋势图"));

    // ---- handlers ----
    connect(btnQuery1, &QPushButton::clicked, this, &Tfrm_SaleSta::runStatistics);
    connect(edtName1, &QLineEdit::textChanged, this, &Tfrm_SaleSta::runStatistics);
    for (QRadioButton* r : {rbDrug, rbSaler, rbCashier}) {
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (!on)
                return;
            setStatisticsColumns();
            runStatistics();
        });
    }
    connect(grdSta, &QueryList::rowChosen, this, [this](int row, bool byEnter) {
        if (byEnter && row >= 0)
            carryOver();
    });
    connect(grdSta, &QAbstractItemView::doubleClicked, this, &Tfrm_SaleSta::carryOver);
    connect(btnPrint1, &QPushButton::clicked, this, &Tfrm_SaleSta::printStatistics);
    connect(btnQuery2, &QPushButton::clicked, this, &Tfrm_SaleSta::runDetail);
    connect(edtName2, &QLineEdit::textChanged, this, &Tfrm_SaleSta::runDetail);
    connect(btnPrint2, &QPushButton::clicked, this, &Tfrm_SaleSta::printDetail);
    connect(btnPrintCheck, &QPushButton::clicked, this, &Tfrm_SaleSta::printCheckSheet);
    connect(btnQuery3, &QPushButton::clicked, this, &Tfrm_SaleSta::runCustomers);
    for (QRadioButton* r : {rbPerCustomer, rbCustomerLines}) {
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (!on)
                return;
            setCustomerColumns();
            runCustomers();
        });
    }
    connect(btnPrint3, &QPushButton::clicked, this, &Tfrm_SaleSta::printCustomers);
    connect(btnDraw, &QPushButton::clicked, this, &Tfrm_SaleSta::runTrend);
    connect(edtName4, &QLineEdit::textChanged, this, &Tfrm_SaleSta::runTrend);
    connect(chkShowValues, &QCheckBox::toggled, this, [this](bool on) {
        Chart->firstSeries()->setPointLabelsVisible(on);
        Chart->secondSeries()->setPointLabelsVisible(on);
    });
    connect(cbType1, &QComboBox::currentIndexChanged, this, [this] { fillSubTypes(cbType1, cbSubType1); });
    connect(cbType2, &QComboBox::currentIndexChanged, this, [this] { fillSubTypes(cbType2, cbSubType2); });
    connect(PageControl1, &QTabWidget::currentChanged, this, &Tfrm_SaleSta::pageChanged);
    connect(Picker, &DrugPicker::drugTaken, this, [this](const QVariant& id, const QSqlRecord& row) {
        drugTaken(id, row.value(QStringLiteral("py_code")).toString(), row.value(QStringLiteral("DrugName")).toString());
    });
    // Enter in the search list finds no drug to take.
    connect(Picker->list, &QueryList::rowChosen, this, [this](int row, bool byEnter) {
        if (!byEnter || row >= 0)
            return;
        Msg::error(NoDrugText);
        const int page = PageControl1->currentIndex();
        SearchEdit* code = page == 1 ? edtPY2 : page == 3 ? edtPY4 : edtPY1;
        code->setFocus(Qt::OtherFocusReason);
    });
    cbSubType1->addItem(All);
    cbSubType2->addItem(All);
    setStatisticsColumns();
    setCustomerColumns();
}

bool Tfrm_SaleSta::allSales() const
{
    return CurrentOperator.right(2);
}

void Tfrm_SaleSta::maskProfit(bool mask)
{
    m_maskProfit = mask;
}

void Tfrm_SaleSta::setDatePickersEnabled(bool on)
{
    m_pickersEnabled = on;
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2, DateTimePicker3, DateTimePicker4, DateTimePicker5, DateTimePicker6})
        d->setEnabled(on);
}

SaleStaMode Tfrm_SaleSta::mode() const
{
    if (rbSaler->isChecked())
        return SaleStaMode::BySaler;
    if (rbCashier->isChecked() && !rbCashier->isHidden())
        return SaleStaMode::ByCashier;
    return SaleStaMode::ByDrug;
}

SaleStaFilter Tfrm_SaleSta::filterOf(int page) const
{
    SaleStaFilter f;
    f.allSales = allSales();
    f.ownOper = CurrentOperator.Oper_ID;
    switch (page) {
    case 0:
        f.from = DateTimePicker1->date();
        f.to = DateTimePicker2->date();
        if (!edtName1->text().isEmpty())
            f.drugId = m_drug;
        f.oper = chosenOper(cbOper1);
        f.type = chosenName(cbType1);
        f.subType = chosenName(cbSubType1);
        f.kind = chosenName(cbKind1);
        break;
    case 1:
        f.from = DateTimePicker3->date();
        f.to = DateTimePicker4->date();
        if (!edtName2->text().isEmpty())
            f.drugId = m_drug;
        f.oper = chosenOper(cbCashier);
        if (!cbSaler->isHidden())
            f.saler = chosenOper(cbSaler);
        f.type = chosenName(cbType2);
        f.subType = chosenName(cbSubType2);
        f.kind = chosenName(cbKind2);
        break;
    case 2:
        f.from = DateTimePicker5->date();
        f.to = DateTimePicker6->date();
        f.oper = chosenOper(cbOper3);
        if (cbCustomer->currentIndex() > 0)
            f.customerId = cbCustomer->key();
        break;
    default:
        f.from = DateTimePicker7->date();
        f.to = DateTimePicker8->date();
        if (!edtName4->text().isEmpty())
            f.drugId = m_drug;
        break;
    }
    return f;
}

void Tfrm_SaleSta::fillOperators()
{
    const bool all = allSales();
    for (OperatorCombo* c : {cbOper1, cbCashier, cbSaler, cbOper3}) {
        const QSignalBlocker block(c);
        if (all) {
            c->load(QString(), {}, All);
            c->setCurrentIndex(0);
        } else {
            // The own name only; the statements take the own number from the rights anyway.
            c->load(QStringLiteral("select Oper_ID,OperName from OperInfo where Oper_ID=:id"),
                    {{QStringLiteral(":id"), CurrentOperator.Oper_ID}}, All);
            c->setCurrentIndex(c->count() - 1);
        }
        c->setEnabled(all);
    }
    if (!all) {
        lblSaler->hide();
        cbSaler->hide();
    }
}

void Tfrm_SaleSta::fillSubTypes(NameCombo* type, NameCombo* sub)
{
    const QSignalBlocker block(sub);
    if (type->currentIndex() <= 0) {
        sub->clear();
        sub->addItem(All);
        return;
    }
    sub->load(QStringLiteral("select DT1.Type_ID,DT1.Name from DrugType DT,DrugType1 DT1 where DT.Type_ID=DT1.Parent and DT.Name=:Name"
                             " order by DT1.Type_ID"),
              {{QStringLiteral(":Name"), type->currentText()}}, All);
    sub->setCurrentIndex(0);
}

void Tfrm_SaleSta::setStatisticsColumns()
{
    const bool all = allSales();
    // Without A2 the list has no profit to sort by.
    const QString profitSort = all ? QString() : QStringLiteral("SaleSum1");
    const SaleStaMode m = mode();
    if (m == SaleStaMode::ByDrug) {
        grdSta->setColumns({{QStringLiteral("DrugName1"), QStringLiteral("药名"), chars(20)},
                            {QStringLiteral("DrugSpec1"), QStringLiteral("规格"), chars(18)},
                            {QStringLiteral("Manufacturer1"), QStringLiteral("生产企业"), chars(20)},
                            {QStringLiteral("PassNo"), QStringLiteral("批准文号"), chars(20)},
                            {QStringLiteral("AmountSum1"), QStringLiteral("数量"), chars(14), ColFmt::Money},
                            {QStringLiteral("SaleSum1"), QStringLiteral("金额"), chars(14), ColFmt::Money},
                            {QStringLiteral("Profit1"), QStringLiteral("利润"), chars(14), ColFmt::Money, profitSort}});
        lblOper1->setText(QStringLiteral("销 售 员"));
    } else {
        const bool saler = m == SaleStaMode::BySaler;
        grdSta->setColumns({{QStringLiteral("SaleMan1"), saler ? QStringLiteral("销售人") : QStringLiteral("收银员"), chars(16)},
                            {QStringLiteral("AmountSum1"), QStringLiteral("数量"), chars(16), ColFmt::Money},
                            {QStringLiteral("SaleSum1"), QStringLiteral("金额"), chars(16), ColFmt::Money},
                            {QStringLiteral("Profit1"), QStringLiteral("利润"), chars(16), ColFmt::Money, profitSort}});
        lblOper1->setText(saler ? QStringLiteral("销售员") : QStringLiteral("收银员"));
    }
    // Only the by-drug list sorts by its titles.
    grdSta->horizontalHeader()->setSectionsClickable(m == SaleStaMode::ByDrug);
}

void Tfrm_SaleSta::setCustomerColumns()
{
    if (rbPerCustomer->isChecked()) {
        grdCustomer->setColumns({{QStringLiteral("Name"), QStringLiteral("客户"), chars(12)},
                                 {QStringLiteral("Total"), QStringLiteral("总金额"), chars(10), ColFmt::Money},
                                 {QStringLiteral("RealA"), QStringLiteral("折后总金额"), chars(10), ColFmt::Money},
                                 {QStringLiteral("Ca"), QStringLiteral("现金支付"), chars(10), ColFmt::Money},
                                 {QStringLiteral("Ac"), QStringLiteral("总应收"), chars(10), ColFmt::Money},
                                 {QStringLiteral("Pa"), QStringLiteral("总应付"), chars(10), ColFmt::Money}});
    } else {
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

void Tfrm_SaleSta::formShow()
{
    const bool all = allSales();
    const QSignalBlocker b0(PageControl1);
    std::vector<std::unique_ptr<QSignalBlocker>> blocks;
    for (QObject* o : std::initializer_list<QObject*>{edtName1, edtName2, edtName4, rbDrug, rbSaler, rbCashier, rbPerCustomer,
                                                      rbCustomerLines})
        blocks.push_back(std::make_unique<QSignalBlocker>(o));

    // Salesperson and cashier kept apart only when the setting says "0".
    const bool apart = Settings().uniteSalerOperOff();
    lblSaler->setVisible(apart);
    cbSaler->setVisible(apart);
    lblCashier->setText(apart ? QStringLiteral("收银员") : QStringLiteral("销售员"));
    rbCashier->setVisible(apart);
    rbDrug->setChecked(true);
    fillOperators();

    for (NameCombo* c : {cbType1, cbType2}) {
        const QSignalBlocker block(c);
        c->load(QStringLiteral("select Type_ID,Name from DrugType order by Type_ID"), {}, All);
        c->setCurrentIndex(0);
    }
    for (NameCombo* c : {cbKind1, cbKind2}) {
        c->load(QStringLiteral("select Type_ID,Name from DrugKind order by Type_ID"), {}, All);
        c->setCurrentIndex(0);
    }
    cbCustomer->load(QStringLiteral("select Customer_ID,Name from Customer order by Customer_ID"), {}, All);
    cbCustomer->setCurrentIndex(0);
    fillSubTypes(cbType1, cbSubType1);
    fillSubTypes(cbType2, cbSubType2);

    const QDate today = QDate::currentDate();
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2, DateTimePicker3, DateTimePicker4, DateTimePicker5, DateTimePicker6,
                         DateTimePicker8})
        d->setDate(today);
    DateTimePicker7->setDate(today.addDays(-30));
    // The shell locks the period of an operator without A2 before showing the screen.
    setDatePickersEnabled(all || m_pickersEnabled);
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{edtPY1, edtName1, edtPY2, edtName2, edtPY4, edtName4})
        e->clear();
    m_drug = QVariant();
    PageControl1->setCurrentIndex(0);
    pageChanged(0);

    Picker->search->clear();
    Picker->runSearch();
    setStatisticsColumns();
    blocks.clear();

    runDetail();
    runStatistics();
    runCustomers();
    runTrend();
}

void Tfrm_SaleSta::pageChanged(int page)
{
    if (page == 3 && !allSales()) {
        PageControl1->setCurrentIndex(0);
        return;
    }
    Picker->setVisible(page != 2);
    Picker->list->setSearchField(page == 1 ? edtPY2 : page == 3 ? edtPY4 : edtPY1);
}

bool Tfrm_SaleSta::eventFilter(QObject* o, QEvent* e)
{
    // Enter in an empty code field drops the drug filter of its page.
    if (e->type() == QEvent::KeyPress && Ui::isEnterKey(static_cast<QKeyEvent*>(e)->key())) {
        auto* code = qobject_cast<SearchEdit*>(o);
        if (code && code->text().isEmpty()) {
            QLineEdit* name = code == edtPY2 ? edtName2 : code == edtPY4 ? edtName4 : edtName1;
            name->clear();
            return true;
        }
    }
    return ScreenBase::eventFilter(o, e);
}

void Tfrm_SaleSta::drugTaken(const QVariant& id, const QString& py, const QString& name)
{
    const int page = PageControl1->currentIndex();
    SearchEdit* code = page == 1 ? edtPY2 : page == 3 ? edtPY4 : edtPY1;
    QLineEdit* nameField = page == 1 ? edtName2 : page == 3 ? edtName4 : edtName1;
    m_drug = id;
    code->setText(py);
    // A change of the name runs the page; the same name again runs it too.
    if (nameField->text() == name)
        emit nameField->textChanged(name);
    else
        nameField->setText(name);
    code->setFocus(Qt::OtherFocusReason);
}

void Tfrm_SaleSta::runStatistics()
{
    const SaleStaFilter f = filterOf(0);
    const SaleStaQuery q = BuildSaleStatistics(DM().db(), f, mode());
    if (!grdSta->setQuery(q.sql, q.binds, q.order))
        return;
    Sql::Error err;
    const auto t = ShowStatisticsTotals(DM().db(), f, mode(), &err);
    if (!t) {
        DM().reportError(err);
        return;
    }
    edtTSum1->setText(total(t->amount));
    edtTSale1->setText(total(t->sale));
    edtTProfit1->setText(t->profit && !m_maskProfit ? total(*t->profit) : QStringLiteral("*"));
    edtTD1->setText(total(t->discount));
}

void Tfrm_SaleSta::runDetail()
{
    const SaleStaFilter f = filterOf(1);
    std::vector<ListColumn> cols{{QStringLiteral("SaleTime"), QStringLiteral("时间"), chars(17), ColFmt::DateTime},
                                 {QStringLiteral("DrugName"), QStringLiteral("药名"), chars(17)},
                                 {QStringLiteral("DrugSpec"), QStringLiteral("规格"), chars(16)},
                                 {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), chars(20)},
                                 {QStringLiteral("PassNo"), QStringLiteral("批准文号"), chars(20)},
                                 {QStringLiteral("DrugKind"), QStringLiteral("类型"), chars(8)},
                                 {QStringLiteral("ProductNo"), QStringLiteral("生产批号"), chars(10)}};
    if (f.allSales && Settings().stockCheckLocation() == PurchasePriceSite)
        cols.push_back({QStringLiteral("InPrice1"), QStringLiteral("进价"), chars(9), ColFmt::Price4});
    cols.insert(cols.end(), {{QStringLiteral("SaleAmount"), QStringLiteral("数量"), chars(9), ColFmt::Money},
                             {QStringLiteral("SaleOnce"), QStringLiteral("付数"), chars(6)},
                             {QStringLiteral("OutPrice"), QStringLiteral("零售价"), chars(9), ColFmt::Price4},
                             {QStringLiteral("SaleSum"), QStringLiteral("销售金额"), chars(10), ColFmt::Money},
                             {QStringLiteral("SaleProfit"), QStringLiteral("单笔利润"), chars(9),
                              f.allSales ? QString::fromLatin1(ColFmt::Money) : QString()},
                             {QStringLiteral("OperName"), QStringLiteral("操作员"), chars(10)}});
    grdDetail->setColumns(cols);
    const SaleStaQuery q = ListSaleDetail(DM().db(), f);
    if (!grdDetail->setQuery(q.sql, q.binds, q.order))
        return;
    const auto t = ShowDetailTotals(DM().db(), f);
    if (!t) {
        DM().reportError();
        return;
    }
    lblCount->setText(QStringLiteral("共有%1笔销售明细").arg(t->count));
    edtTSum2->setText(total(t->amount));
    edtTSale2->setText(total(t->sale));
    edtTProfit2->setText(t->profit && !m_maskProfit ? total(*t->profit) : QStringLiteral("*"));
    edtTD2->setText(total(t->discount));
}

void Tfrm_SaleSta::runCustomers()
{
    const SaleStaFilter f = filterOf(2);
    const SaleStaQuery q = ListCustomerAccounts(DM().db(), f, rbPerCustomer->isChecked());
    grdCustomer->setQuery(q.sql, q.binds, q.order);
    if (const auto t = ShowCustomerPeriodTotals(DM().db(), f)) {
        edtReceivable->setText(total(t->receivable));
        edtPayable->setText(total(t->payable));
    } else {
        DM().reportError();
    }
    if (const auto b = ShowCustomerBalances(DM().db(), f.customerId)) {
        edtTotalReceivable->setText(total(b->receivable));
        edtTotalPayable->setText(total(b->payable));
    } else {
        DM().reportError();
    }
}

void Tfrm_SaleSta::runTrend()
{
    if (!allSales())
        return;
    const auto points = ShowSalesTrend(DM().db(), filterOf(3));
    if (!points) {
        DM().reportError();
        return;
    }
    std::vector<TrendPoint> pts;
    pts.reserve(points->size());
    for (const SalesTrendPoint& p : *points)
        pts.push_back({p.day, p.amount, p.profit});
    Chart->setPoints(pts);
}

void Tfrm_SaleSta::carryOver()
{
    if (grdSta->isEmpty() || grdSta->currentRowIndex() < 0)
        return;
    const QSignalBlocker block(edtName2);
    DateTimePicker3->setDate(DateTimePicker1->date());
    DateTimePicker4->setDate(DateTimePicker2->date());
    if (mode() == SaleStaMode::ByDrug) {
        m_drug = grdSta->value(QStringLiteral("Drug_ID"));
        edtName2->setText(grdSta->value(QStringLiteral("DrugName1")).toString());
    } else {
        edtName2->setText(edtName1->text());
    }
    if (allSales())
        cbCashier->setCurrentIndex(cbOper1->currentIndex());
    cbKind2->setCurrentIndex(cbKind1->currentIndex());
    cbType2->setCurrentIndex(cbType1->currentIndex());
    PageControl1->setCurrentIndex(1);
    runDetail();
}

SaleStaPrintHead Tfrm_SaleSta::printHead(int page) const
{
    SaleStaPrintHead h;
    h.allSales = allSales();
    if (page == 0) {
        h.from = DateTimePicker1->date();
        h.to = DateTimePicker2->date();
        h.type = cbType1->currentText();
        h.kind = cbKind1->currentText();
        h.drugName = edtName1->text();
        h.oper = cbOper1->currentText();
        h.amount = edtTSum1->text();
        h.sale = edtTSale1->text();
        h.profit = edtTProfit1->text();
    } else if (page == 1) {
        h.from = DateTimePicker3->date();
        h.to = DateTimePicker4->date();
        h.type = cbType2->currentText();
        h.kind = cbKind2->currentText();
        h.drugName = edtName2->text();
        h.oper = cbCashier->currentText();
        h.amount = edtTSum2->text();
        h.sale = edtTSale2->text();
        h.profit = edtTProfit2->text();
    } else {
        h.from = DateTimePicker5->date();
        h.to = DateTimePicker6->date();
        h.oper = cbOper3->currentText();
        h.customer = cbCustomer->currentText();
        h.receivable = edtReceivable->text();
        h.payable = edtPayable->text();
        h.totalReceivable = edtTotalReceivable->text();
        h.totalPayable = edtTotalPayable->text();
    }
    return h;
}

Rpt::ReportDef Tfrm_SaleSta::statisticsReport() const
{
    return SaleStaReportDef(mode(), printHead(0));
}

Rpt::ReportDef Tfrm_SaleSta::detailReport() const
{
    return SaleDetailReportDef(printHead(1));
}

Rpt::ReportDef Tfrm_SaleSta::checkSheetReport() const
{
    return SaleCheckSheetReportDef(printHead(1));
}

Rpt::ReportDef Tfrm_SaleSta::customerReport() const
{
    return CustomerReportDef(rbPerCustomer->isChecked(), printHead(2));
}

void Tfrm_SaleSta::printStatistics()
{
    PreviewList(statisticsReport(), *grdSta, this);
}

void Tfrm_SaleSta::printDetail()
{
    PreviewList(detailReport(), *grdDetail, this);
}

void Tfrm_SaleSta::printCheckSheet()
{
    PreviewList(checkSheetReport(), *grdDetail, this);
}

void Tfrm_SaleSta::printCustomers()
{
    PreviewList(customerReport(), *grdCustomer, this);
}
