/*
 * Lists stock receipts three ways, one tab each: receipt notes by day range and supplier, receipt
 * lines under many filters, and supplier account figures. Each build*Page method lays out one tab
 * and wires it to QueryNotes, QueryLines or QueryAccount. Each of those builds a statement and
 * totals from StockQueryKit, puts the statement into its QueryScreen and runs it, then shows the
 * totals in the footer fields. The totals are also kept in members that the print buttons pass to
 * the report definitions. formShow resets every field under signal blockers and then runs all the
 * queries once; a double click on a note opens the lines page narrowed to that receipt.
 */
#include "StockQuery.h"

#include "StockQueryKit.h"
#include "app/Msg.h"
#include "app/ui/NamePicker.h"
#include "app/ui/Named.h"
#include "app/ui/QueryScreen.h"
#include "app/ui/UiHelpers.h"
#include "Notice.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace StockKit;
using namespace RecordKit;

namespace {

// Width 6 with two decimals, so 3.5 gives "  3.50"; larger values simply grow past six characters.
// Every footer total is written with it.
QString fixed2(double v)
{
    return QString::asprintf("%6.2f", v);
}

// The supplier picked into a box; none while the box is empty or holds a typed name.
QVariant pickedSupplier(const NamePicker* box)
{
    // An invalid QVariant leaves a filter's supplier unset. The print buttons also test isValid()
    // on this result to decide whether the report names a supplier.
    return box->text().isEmpty() ? QVariant() : box->key();
}

// Seconds are shown because the lines filter uses the full date-time. The drill-down sets both
// ends to a receipt's exact time.
QDateTimeEdit* dateTimeEdit(QWidget* parent, const char* name)
{
    auto* d = named(new QDateTimeEdit(parent), name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    d->setCalendarPopup(true);
    return d;
}

QDateEdit* namedDate(QWidget* parent, const char* name)
{
    return named(dateEdit(parent), name);
}

// Footer totals are read-only and capped at 110 pixels so one footer row holds them all.
QLineEdit* total(QWidget* parent, const char* name)
{
    auto* e = named(readOnlyEdit(parent), name);
    e->setMaximumWidth(110);
    return e;
}

// A label, then the field, on a bar.
void addTo(QHBoxLayout* bar, const QString& label, QWidget* w)
{
    auto* l = new QLabel(label);
    l->setBuddy(w);
    bar->addWidget(l);
    bar->addWidget(w);
}

QComboBox* makeBox(QWidget* parent, const char* name)
{
    auto* box = named(new QComboBox(parent), name);
    box->setMinimumWidth(80);
    return box;
}

} // namespace

// One screen at a time: the QPointer becomes null when the screen is deleted, and the next call
// builds a new one with no parent.
TfrmStockQuery* frmStockQuery()
{
    static QPointer<TfrmStockQuery> f;
    if (!f)
        f = new TfrmStockQuery;
    return f;
}

// The constructor only builds and wires the widgets. No query runs until formShow or a user
// action.
TfrmStockQuery::TfrmStockQuery(QWidget* parent)
    : ScreenBase(parent)
{
    setObjectName(QStringLiteral("frmStockQuery"));
    setWindowTitle(QStringLiteral("药品入库记录查询"));
    auto* top = new QVBoxLayout(this);
    auto* kinds = new QHBoxLayout;
    RB_DrugBuy = named(new QRadioButton(QStringLiteral("药品购进纪录"), this), "RB_DrugBuy");
    RB_StockCheck = named(new QRadioButton(QStringLiteral("入库验收纪录"), this), "RB_StockCheck");
    RB_DrugBuy->setChecked(true);
    kinds->addWidget(RB_DrugBuy);
    kinds->addWidget(RB_StockCheck);
    kinds->addStretch(1);
    top->addLayout(kinds);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    PageControl1->addTab(buildNotesPage(), QStringLiteral("入库单查询"));
    PageControl1->addTab(buildLinesPage(), QStringLiteral("记录明细查询"));
    PageControl1->addTab(buildAccountPage(), QStringLiteral("供应商应收应付"));
    top->addWidget(PageControl1, 1);
    // Both record kinds list from the same tables: switching re-reads the receipt pages so
    // that what is listed is what prints under the chosen title.
    connect(RB_StockCheck, &QRadioButton::toggled, this, [this] {
        // Lines are re-read before notes; each query refreshes its own totals, and those totals
        // are what the prints use.
        QueryLines();
        QueryNotes();
    });
}

// The grids behind the three QueryScreens. The print previews read their rows through these.
QueryList* TfrmStockQuery::wwDBGrid1() const { return Query1->list(); }
QueryList* TfrmStockQuery::wwDBGrid3() const { return Query3->list(); }
QueryList* TfrmStockQuery::wwDBGrid4() const { return Query4->list(); }

QWidget* TfrmStockQuery::buildNotesPage()
{
    auto* page = new QWidget(PageControl1);
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    // Dates only; QueryNotes widens them to whole days.
    DateTimePicker3 = namedDate(page, "DateTimePicker3");
    DateTimePicker4 = namedDate(page, "DateTimePicker4");
    edt_SupplyerBatch = named(new NamePicker(NamePicker::suppliers(), page), "edt_SupplyerBatch");
    BtnQry = named(new QPushButton(QStringLiteral("查询"), page), "BtnQry");
    addTo(bar, QStringLiteral("开始时间"), DateTimePicker3);
    addTo(bar, QStringLiteral("结束时间"), DateTimePicker4);
    addTo(bar, QStringLiteral("供货商"), edt_SupplyerBatch);
    bar->addWidget(BtnQry);
    bar->addStretch(1);
    v->addLayout(bar);
    Query3 = named(new QueryScreen(page), "Query3");
    Query3->filters()->hide();
    // With the filter bar hidden and runOnChange off, the list runs only when QueryNotes calls
    // run(), so rows and footer totals always come from the same filter.
    Query3->runOnChange(false);
    Query3->list()->setObjectName(QStringLiteral("wwDBGrid3"));
    Query3->columns({{QStringLiteral("StockDate"), QStringLiteral("入库时间"), 150, ColFmt::DateTime},
                     {QStringLiteral("Amount"), QStringLiteral("入库数量"), 80, ColFmt::Money},
                     {QStringLiteral("CashAmount"), QStringLiteral("入库金额"), 90, ColFmt::Money},
                     {QStringLiteral("Name"), QStringLiteral("供应商"), 180},
                     {QStringLiteral("OperName"), QStringLiteral("操作员"), 80}});
    v->addWidget(Query3, 1);
    auto* foot = new QHBoxLayout;
    edtRowNum = total(page, "edtRowNum");
    edtBatchAmount = total(page, "edtBatchAmount");
    edtBatchCash = total(page, "edtBatchCash");
    btn_Print = named(new QPushButton(QStringLiteral("打印"), page), "btn_Print");
    addTo(foot, QStringLiteral("笔数"), edtRowNum);
    addTo(foot, QStringLiteral("数量"), edtBatchAmount);
    addTo(foot, QStringLiteral("金额"), edtBatchCash);
    foot->addStretch(1);
    foot->addWidget(btn_Print);
    v->addLayout(foot);

    connect(BtnQry, &QPushButton::clicked, this, &TfrmStockQuery::QueryNotes);
    // Picking a supplier re-queries at once; typing text alone does not.
    connect(edt_SupplyerBatch, &NamePicker::picked, this, &TfrmStockQuery::QueryNotes);
    connect(Query3->list(), &QAbstractItemView::doubleClicked, this, &TfrmStockQuery::wwDBGrid3DblClick);
    connect(btn_Print, &QPushButton::clicked, this, &TfrmStockQuery::btn_PrintClick);
    return page;
}

QWidget* TfrmStockQuery::buildLinesPage()
{
    auto* page = new QWidget(PageControl1);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    auto* group = new QGroupBox(page);
    auto* g = new QGridLayout(group);
    // Labels close to their fields: four a row with the drug's name whole on a 1024-pixel screen.
    g->setHorizontalSpacing(4);
    // Unlike the notes page, lineFilter passes these date-times through unchanged, so hours and
    // minutes count until BitQry1Click resets them.
    DateTimePicker1 = dateTimeEdit(group, "DateTimePicker1");
    DateTimePicker2 = dateTimeEdit(group, "DateTimePicker2");
    // Only the picker's search field goes into the grid; the picker widget itself sits under the
    // list.
    Picker = makeDrugPicker(page);
    edtName = named(readOnlyEdit(group), "edtName");
    Ui::fitChars(edtName, Ui::NameChars);
    edtSupplyer = named(new NamePicker(NamePicker::suppliers(), group), "edtSupplyer");
    cbbDrugType = makeBox(group, "cbbDrugType");
    cbDrugType1 = makeBox(group, "cbDrugType1");
    CB_OTC = makeBox(group, "CB_OTC");
    CB_Nation = makeBox(group, "CB_Nation");
    // The item order matters: lineFilter casts the current index to ReceiptFilter::Nation, and
    // linePrintInfo treats index 2 as imported drugs.
    CB_Nation->addItems({QStringLiteral("所有药品"), QStringLiteral("国产药"), QStringLiteral("进口药")});
    edt_StockNo = named(new QLineEdit(group), "edt_StockNo");
    edt_TicketNo = named(new QLineEdit(group), "edt_TicketNo");
    // formShow shows this only at one user location. lineFilter and BtnQSDClick ignore it while it
    // is hidden.
    cb_Spec = named(new QCheckBox(QStringLiteral("特殊,贵细药品"), group), "cb_Spec");
    BitQry1 = named(new QPushButton(QStringLiteral("查询"), group), "BitQry1");
    addField(g, 0, 0, QStringLiteral("开始时间"), DateTimePicker1);
    addField(g, 0, 1, QStringLiteral("结束时间"), DateTimePicker2);
    addField(g, 0, 2, QStringLiteral("药品代码"), Picker->search);
    addField(g, 0, 3, QStringLiteral("发 票 号"), edt_TicketNo);
    // The drug's name under its code, over two columns.
    addField(g, 1, 0, QStringLiteral("药品国别"), CB_Nation);
    addField(g, 1, 1, QStringLiteral("入库单号"), edt_StockNo);
    auto* nameLabel = new QLabel(QStringLiteral("通 用 名"), group);
    nameLabel->setBuddy(edtName);
    g->addWidget(nameLabel, 1, 4);
    g->addWidget(edtName, 1, 5, 1, 3);
    addField(g, 2, 0, QStringLiteral("供 货 商"), edtSupplyer);
    addField(g, 2, 1, QStringLiteral("药品种类"), cbbDrugType);
    addField(g, 2, 2, QStringLiteral("子 种 类"), cbDrugType1);
    addField(g, 2, 3, QStringLiteral("药品类型"), CB_OTC);
    auto* end = new QHBoxLayout;
    end->addWidget(cb_Spec);
    end->addStretch(1);
    end->addWidget(BitQry1);
    g->addLayout(end, 3, 4, 1, 4);
    v->addWidget(group);
    Query1 = named(new QueryScreen(page), "Query1");
    Query1->filters()->hide();
    Query1->runOnChange(false);
    Query1->list()->setObjectName(QStringLiteral("wwDBGrid1"));
    // Here the date column takes a format string, not a ColFmt value like the notes page.
    Query1->columns({{QStringLiteral("StockDate"), QStringLiteral("入库时间"), 70, QStringLiteral("yy-mm-dd")},
                     {QStringLiteral("DrugName"), QStringLiteral("药品通用名"), 140},
                     {QStringLiteral("MedicamentType"), QStringLiteral("剂型"), 60},
                     {QStringLiteral("DrugKind"), QStringLiteral("类型"), 60},
                     {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                     {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                     {QStringLiteral("PassNo"), QStringLiteral("批准文号"), 120},
                     {QStringLiteral("Manufacturer"), QStringLiteral("生产厂商"), 150},
                     {QStringLiteral("IsQualified"), QStringLiteral("合格证"), 50},
                     {QStringLiteral("HaveRegBand"), QStringLiteral("注册商标"), 60},
                     {QStringLiteral("Name"), QStringLiteral("供应商"), 140},
                     {QStringLiteral("StockPrice"), QStringLiteral("进价"), 70, QStringLiteral("#0.000")},
                     {QStringLiteral("Conclusion"), QStringLiteral("结论"), 50},
                     {QStringLiteral("StockAmount"), QStringLiteral("入库量"), 70, ColFmt::Money},
                     {QStringLiteral("ValidTime"), QStringLiteral("有效期"), 60},
                     {QStringLiteral("ProductNo"), QStringLiteral("生产批号"), 80},
                     {QStringLiteral("Package"), QStringLiteral("包装情况"), 60},
                     {QStringLiteral("Quality"), QStringLiteral("质量情况"), 60},
                     {QStringLiteral("OperName"), QStringLiteral("操作员"), 70},
                     {QStringLiteral("StockNo"), QStringLiteral("入库单号"), 90},
                     {QStringLiteral("TicketNo"), QStringLiteral("发票号"), 90}});
    // A long period shows its first rows at once on PostgreSQL; the rest follow on scrolling.
    Query1->list()->setFirstRows(200);
    v->addWidget(Query1, 1);
    v->addWidget(Picker);
    auto* foot = new QHBoxLayout;
    edtTotalNum = total(page, "edtTotalNum");
    edtAmount = total(page, "edtAmount");
    edtTotal = total(page, "edtTotal");
    BitBtn1 = named(new QPushButton(QStringLiteral("药品购进纪录"), page), "BitBtn1");
    BtnQSD = named(new QPushButton(QStringLiteral("药品入库验收单"), page), "BtnQSD");
    // It starts with the same caption as BtnQSD; formShow renames BtnQSD and shows this button at
    // only one user location.
    Button1 = named(new QPushButton(QStringLiteral("药品入库验收单"), page), "Button1");
    btn_Print1 = named(new QPushButton(QStringLiteral("打印入库盘点单"), page), "btn_Print1");
    addTo(foot, QStringLiteral("共"), edtTotalNum);
    foot->addWidget(new QLabel(QStringLiteral("笔"), page));
    addTo(foot, QStringLiteral("数量总计"), edtAmount);
    addTo(foot, QStringLiteral("金额总计"), edtTotal);
    foot->addStretch(1);
    for (QPushButton* b : {BitBtn1, BtnQSD, Button1, btn_Print1})
        foot->addWidget(b);
    v->addLayout(foot);

    // activated fires only on a user's choice, so setting the index in code does not refill the
    // sub-types; the drill-down calls fillSubTypes itself.
    connect(cbbDrugType, &QComboBox::activated, this, &TfrmStockQuery::fillSubTypes);
    connect(BitQry1, &QPushButton::clicked, this, &TfrmStockQuery::BitQry1Click);
    connect(edtSupplyer, &NamePicker::picked, this, &TfrmStockQuery::QueryLines);
    wireDrugFilter(this, Picker, edtName, &TfrmStockQuery::QueryLines);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmStockQuery::BitBtn1Click);
    connect(BtnQSD, &QPushButton::clicked, this, &TfrmStockQuery::BtnQSDClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmStockQuery::Button1Click);
    connect(btn_Print1, &QPushButton::clicked, this, &TfrmStockQuery::btn_Print1Click);
    return page;
}

QWidget* TfrmStockQuery::buildAccountPage()
{
    auto* page = new QWidget(PageControl1);
    auto* v = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("查询条件："), page);
    auto* bar = new QHBoxLayout(group);
    RBSta = named(new QRadioButton(QStringLiteral("列出统计"), group), "RBSta");
    RBDetail = named(new QRadioButton(QStringLiteral("列出明细"), group), "RBDetail");
    RBSta->setChecked(true);
    DateTimePicker5 = namedDate(group, "DateTimePicker5");
    DateTimePicker6 = namedDate(group, "DateTimePicker6");
    edtSupply = named(new NamePicker(NamePicker::suppliers(), group), "edtSupply");
    bar->addWidget(RBSta);
    bar->addWidget(RBDetail);
    addTo(bar, QStringLiteral("开始时间"), DateTimePicker5);
    addTo(bar, QStringLiteral("结束时间"), DateTimePicker6);
    addTo(bar, QStringLiteral("供应商"), edtSupply);
    bar->addStretch(1);
    v->addWidget(group);
    Query4 = named(new QueryScreen(page), "Query4");
    Query4->filters()->hide();
    Query4->runOnChange(false);
    Query4->list()->setObjectName(QStringLiteral("wwDBGrid4"));
    v->addWidget(Query4, 1);
    auto* foot = new QHBoxLayout;
    edtA = total(page, "edtA");
    edtP = total(page, "edtP");
    EdtTA = total(page, "EdtTA");
    edtTP = total(page, "edtTP");
    BitBtn3 = named(new QPushButton(QStringLiteral("打印预览"), page), "BitBtn3");
    addTo(foot, QStringLiteral("应收"), edtA);
    addTo(foot, QStringLiteral("应付"), edtP);
    addTo(foot, QStringLiteral("总应收"), EdtTA);
    addTo(foot, QStringLiteral("总应付"), edtTP);
    foot->addStretch(1);
    foot->addWidget(BitBtn3);
    v->addLayout(foot);
    // The columns are set before the first query so the grid matches the checked mode.
    setAccountColumns();

    for (QRadioButton* rb : {RBSta, RBDetail})
        connect(rb, &QRadioButton::clicked, this, [this] {
            setAccountColumns();
            QueryAccount();
        });
    for (QDateEdit* d : {DateTimePicker5, DateTimePicker6})
        connect(d, &QDateEdit::dateChanged, this, &TfrmStockQuery::QueryAccount);
    connect(edtSupply, &NamePicker::picked, this, &TfrmStockQuery::QueryAccount);
    // Emptying the supplier text re-queries for all suppliers. Other typed text waits for a pick,
    // since pickedSupplier gives no supplier while the box is empty.
    connect(edtSupply, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.isEmpty())
            QueryAccount();
    });
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmStockQuery::BitBtn3Click);
    return page;
}

void TfrmStockQuery::setAccountColumns()
{
    // The field names in each column set must match what SupplierAccountStatement returns for that
    // mode.
    if (RBDetail->isChecked())
        Query4->columns({{QStringLiteral("StockDate"), QStringLiteral("时间"), 150, ColFmt::DateTime},
                         {QStringLiteral("Name"), QStringLiteral("供应商"), 180},
                         {QStringLiteral("AmountTotal"), QStringLiteral("总金额"), 90, ColFmt::Money},
                         {QStringLiteral("Cash"), QStringLiteral("现金支付"), 90, ColFmt::Money},
                         {QStringLiteral("OperName"), QStringLiteral("操作员"), 80},
                         {QStringLiteral("ActionMemo"), QStringLiteral("备注"), 160}});
    else
        Query4->columns({{QStringLiteral("Name"), QStringLiteral("供应商"), 180},
                         {QStringLiteral("Total"), QStringLiteral("总金额"), 90, ColFmt::Money},
                         {QStringLiteral("Ca"), QStringLiteral("现金支付"), 90, ColFmt::Money},
                         {QStringLiteral("Pa"), QStringLiteral("总应付"), 90, ColFmt::Money}});
}

void TfrmStockQuery::formShow()
{
    const Settings settings;
    // Settings are read on every show, so a changed location takes effect the next time the screen
    // opens.
    m_userLocation = settings.userLocation();
    m_stockCheckLocation = settings.stockCheckLocation();
    cb_Spec->setVisible(m_userLocation == QLatin1String("Ferrand"));
    BtnQSD->setText(m_userLocation == QLatin1String("Sabrell") ? QStringLiteral("药品质量验收单") : QStringLiteral("药品入库验收单"));
    Button1->setVisible(m_userLocation == QLatin1String("Sabrell"));
    btn_Print1->setVisible(m_userLocation == QLatin1String("Lunwick"));
    const QDate today = QDate::currentDate();
    {
        // The blockers keep the account dates and supplier box, and the name field, from firing
        // queries while they are reset; the queries run explicitly once the block ends.
        const QSignalBlocker b1(DateTimePicker5), b2(DateTimePicker6), b3(edtName), b4(edtSupply), b5(PageControl1);
        // The lines page covers the last 30 days, from midnight to 23:59:59 today; the notes page
        // covers the same days by date.
        DateTimePicker1->setDateTime(QDateTime(today.addDays(-30), QTime(0, 0)));
        DateTimePicker2->setDateTime(QDateTime(today, QTime(23, 59, 59)));
        DateTimePicker3->setDate(today.addDays(-30));
        DateTimePicker4->setDate(today);
        // The account page starts on today alone.
        DateTimePicker5->setDate(today);
        DateTimePicker6->setDate(today);
        Picker->reset();
        edtName->clear();
        edtSupplyer->clearPicked();
        edtSupplyer->clear();
        edtSupply->clearPicked();
        edtSupply->clear();
        fillNames(cbbDrugType, QStringLiteral("select Name from DrugType order by Type_ID"), {}, All);
        fillNames(CB_OTC, QStringLiteral("select Name from DrugKind order by Type_ID"), {}, All);
        cbDrugType1->clear();
        cbDrugType1->addItem(All);
        CB_Nation->setCurrentIndex(0);
        PageControl1->setCurrentIndex(0);
    }
    // The picker search runs before QueryLines; lineFilter reads the taken drug only while the
    // name field has text, and the name field was just cleared.
    QueryAccount();
    Picker->runSearch();
    QueryLines();
    QueryNotes();
}

void TfrmStockQuery::fillSubTypes()
{
    RecordKit::fillSubTypes(cbbDrugType, cbDrugType1);
}

// Returns false if the list fails to run or the totals fail. On failure the totals fields and
// m_noteTotals keep their earlier values.
bool TfrmStockQuery::QueryNotes()
{
    ReceiptFilter f;
    // Dates widen to whole days: for example, a start and end on the same day cover 00:00:00 to
    // 23:59:59 of that day.
    f.from = QDateTime(DateTimePicker3->date(), QTime(0, 0));
    f.to = QDateTime(DateTimePicker4->date(), QTime(23, 59, 59));
    // The radio button chosen above the tabs decides whether only inspected receipts are counted.
    f.inspectedOnly = RB_StockCheck->isChecked();
    f.supplierId = pickedSupplier(edt_SupplyerBatch);
    const RecordStatement s = ReceiptNotesStatement(f);
    Query3->statement(s.sql, s.order, s.binds);
    if (!Query3->run())
        return false;
    Sql::Error err;
    // The totals come from the same filter as the list, so the count matches the rows shown.
    const auto t = ReceiptNoteTotals(DM().db(), f, &err);
    if (!t) {
        Notice::failed(err);
        return false;
    }
    m_noteTotals = *t;
    edtRowNum->setText(QString::number(t->count));
    edtBatchAmount->setText(fixed2(t->amount));
    edtBatchCash->setText(fixed2(t->money));
    return true;
}

ReceiptFilter TfrmStockQuery::lineFilter() const
{
    ReceiptFilter f;
    f.from = DateTimePicker1->dateTime();
    f.to = DateTimePicker2->dateTime();
    f.inspectedOnly = RB_StockCheck->isChecked();
    f.supplierId = pickedSupplier(edtSupplyer);
    if (!edtName->text().isEmpty())
        f.drugId = Picker->takenDrug();
    f.drugType = boxValue(cbbDrugType);
    f.drugType1 = boxValue(cbDrugType1);
    f.drugKind = boxValue(CB_OTC);
    // An empty combo reports index -1; qMax turns that into 0, the first entry.
    f.nation = static_cast<ReceiptFilter::Nation>(qMax(0, CB_Nation->currentIndex()));
    // A checkbox hidden at this location may still be checked, so it counts only while shown.
    f.specialOnly = cb_Spec->isVisibleTo(this) && cb_Spec->isChecked();
    f.ticketNo = edt_TicketNo->text();
    f.stockNo = edt_StockNo->text();
    return f;
}

bool TfrmStockQuery::QueryLines()
{
    const ReceiptFilter f = lineFilter();
    const RecordStatement s = ReceiptLinesStatement(DM().db(), f);
    Query1->statement(s.sql, s.order, s.binds);
    if (!Query1->run())
        return false;
    Sql::Error err;
    const auto t = ReceiptLineTotals(DM().db(), f, &err);
    if (!t) {
        Notice::failed(err);
        return false;
    }
    m_lineTotals = *t;
    edtTotalNum->setText(QString::number(t->count));
    edtAmount->setText(fixed2(t->amount));
    edtTotal->setText(fixed2(t->money));
    return true;
}

// The figures are read before the grid. If they fail, the grid is not re-run and keeps its old
// rows.
bool TfrmStockQuery::QueryAccount()
{
    AccountFilter f;
    f.from = QDateTime(DateTimePicker5->date(), QTime(0, 0));
    f.to = QDateTime(DateTimePicker6->date(), QTime(23, 59, 59));
    f.supplierId = pickedSupplier(edtSupply);
    f.detail = RBDetail->isChecked();
    Sql::Error err;
    const auto a = SupplierAccountFigures(DM().db(), f, &err);
    if (!a) {
        Notice::failed(err);
        return false;
    }
    m_account = *a;
    edtA->setText(fixed2(a->receive));
    edtP->setText(fixed2(a->pay));
    EdtTA->setText(fixed2(a->totalReceive));
    edtTP->setText(fixed2(a->totalPay));
    const RecordStatement s = SupplierAccountStatement(f);
    Query4->statement(s.sql, s.order, s.binds);
    return Query4->run();
}

void TfrmStockQuery::wwDBGrid3DblClick()
{
    QueryList* notes = wwDBGrid3();
    // With no current note row there is nothing to open.
    if (notes->currentRowIndex() < 0)
        return;
    const QDateTime at = DbValue::toDateTime(notes->value(QStringLiteral("StockDate")));
    const int supplier = notes->value(QStringLiteral("Supplyer_ID")).toInt();
    const QString name = notes->value(QStringLiteral("Name")).toString().trimmed();
    {
        // Every other line filter is cleared too, so that the page shows that receipt whole.
        const QSignalBlocker b1(edtName), b2(PageControl1);
        // Both ends are set to the note's StockDate, so only lines stored at exactly that time
        // match.
        DateTimePicker1->setDateTime(at);
        DateTimePicker2->setDateTime(at);
        Picker->reset();
        edtName->clear();
        // A supplier id of 0 is read as none, and the supplier filter is cleared.
        if (supplier != 0)
            edtSupplyer->setPicked(supplier, name);
        else
            edtSupplyer->clearPicked();
        cbbDrugType->setCurrentIndex(0);
        // Needed because setCurrentIndex does not emit activated, so the sub-type list would
        // otherwise stay on the old type.
        fillSubTypes();
        CB_OTC->setCurrentIndex(0);
        CB_Nation->setCurrentIndex(0);
        edt_StockNo->clear();
        edt_TicketNo->clear();
        cb_Spec->setChecked(false);
        // The signal blocker on the tab widget lets the page switch without side effects; the one
        // QueryLines below does the query.
        PageControl1->setCurrentIndex(1);
    }
    QueryLines();
}

void TfrmStockQuery::BitQry1Click()
{
    // Any hand-set times are overwritten: 09:15 to 16:00 becomes 00:00:00 to 23:59:59 of the
    // chosen days.
    DateTimePicker1->setDateTime(QDateTime(DateTimePicker1->date(), QTime(0, 0)));
    DateTimePicker2->setDateTime(QDateTime(DateTimePicker2->date(), QTime(23, 59, 59)));
    QueryLines();
}

ReceiptPrintInfo TfrmStockQuery::linePrintInfo() const
{
    ReceiptPrintInfo p;
    p.from = DateTimePicker1->date();
    p.to = DateTimePicker2->date();
    // These are the totals from the last successful QueryLines, so a filter changed since then
    // without re-querying does not change the printed totals.
    p.totals = m_lineTotals;
    p.inspectedOnly = RB_StockCheck->isChecked();
    // Index 2 is the third entry added to CB_Nation.
    p.imported = CB_Nation->currentIndex() == 2;
    p.kind = boxValue(CB_OTC);
    return p;
}

void TfrmStockQuery::previewLines(const Rpt::ReportDef& def)
{
    PreviewList(def, *wwDBGrid1(), this);
}

void TfrmStockQuery::btn_PrintClick()
{
    // A supplier is named on the report only when one is picked; the box text is trimmed.
    const QString supplier = pickedSupplier(edt_SupplyerBatch).isValid() ? edt_SupplyerBatch->text().trimmed() : QString();
    PreviewList(ReceiptNoteSummaryDef(Settings().receiptMode(), RB_StockCheck->isChecked(), DateTimePicker3->date(),
                                      DateTimePicker4->date(), supplier, m_noteTotals),
                *wwDBGrid3(), this);
}

void TfrmStockQuery::BitBtn1Click()
{
    previewLines(PurchaseRecordDef(m_userLocation, linePrintInfo()));
}

void TfrmStockQuery::BtnQSDClick()
{
    const ReceiptPrintInfo p = linePrintInfo();
    // The same visibility test as lineFilter, so the layout choice matches the rows listed.
    const bool special = cb_Spec->isVisibleTo(this) && cb_Spec->isChecked();
    previewLines(InspectionRecordDef(ChooseInspectionLayout(m_userLocation, m_stockCheckLocation, p.inspectedOnly, p.imported, special), p));
}

void TfrmStockQuery::Button1Click()
{
    // This button always uses layout C, whatever the location settings say.
    previewLines(InspectionRecordDef({InspectionLayout::C}, linePrintInfo()));
}

void TfrmStockQuery::btn_Print1Click()
{
    previewLines(ReceiptStocktakeDef(linePrintInfo()));
}

void TfrmStockQuery::BitBtn3Click()
{
    const QString supplier = pickedSupplier(edtSupply).isValid() ? edtSupply->text().trimmed() : QString();
    // The figures come from the last successful QueryAccount, the same query that filled this
    // grid.
    PreviewList(SupplierAccountDef(RBDetail->isChecked(), DateTimePicker5->date(), DateTimePicker6->date(), supplier, m_account),
                *wwDBGrid4(), this);
}
