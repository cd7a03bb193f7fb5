/*
 * A screen for changing a stock batch's retail, member and wholesale prices, with a second page
 * that lists past price changes. The price page lists stock rows through PriceListQuery: first
 * FirstRows rows, and the whole list once the user reaches their end. TakeRow fills the fields
 * from the current row and keeps it in m_row. BtnOKClick writes the new prices with
 * ChangeBatchPrices, relists, and finds the row again through m_savedKey. On the log page a
 * DrugPicker sets m_logDrug and a QueryScreen is refilled by RunLog from the dates, operator and
 * drug. FormShow resets both pages each time the program shows the screen.
 */
#include "ChangePrice.h"

#include "StockOutKit.h"
#include "app/Money.h"
#include "app/Msg.h"
#include "app/Report.h"
#include "app/Wait.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/EnterChain.h"
#include "app/ui/Named.h"
#include "app/ui/OperatorCombo.h"
#include "app/ui/QueryList.h"
#include "app/ui/QueryScreen.h"
#include "app/ui/SearchEdit.h"
#include "app/ui/UiHelpers.h"
#include "Notice.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace StockKit;

namespace {

// The first entry of the operator and drug type combos, meaning no filter. listQuery reads index 0
// of the type combo as no type.
const char* const AllText = "全部";
// The list column whose title sorts the list.
constexpr int ProfitColumn = 6;

} // namespace

Tfrm_ChangePrice* frm_ChangePrice()
{
    // The QPointer goes null when the screen is deleted, so the next call builds a new one. The
    // screen is made without a parent.
    static QPointer<Tfrm_ChangePrice> f;
    if (!f)
        f = new Tfrm_ChangePrice;
    return f;
}

Tfrm_ChangePrice::Tfrm_ChangePrice(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frm_ChangePrice"));
    setWindowTitle(QStringLiteral("药品调价"));
    buildUi();
}

void Tfrm_ChangePrice::buildUi()
{
    auto* top = new QVBoxLayout(this);
    PC1 = named(new QTabWidget(this), "PC1");
    PC1->addTab(buildPricePage(), QStringLiteral("药品调价"));
    PC1->addTab(buildLogPage(), QStringLiteral("调价查询"));
    top->addWidget(PC1);

    // Enter in any price box moves on to BtnOK only when the retail price passes CheckRetailPrice.
    // Otherwise the link gives nullptr, after CheckRetailPrice has shown its message.
    m_chain = new EnterChain(this);
    for (QLineEdit* box : {edtPrice, edt_Price1, edt_Price2, edt_Price3, edt_Price4, edt_PFPrice})
        m_chain->link(box, [this]() -> QWidget* { return CheckRetailPrice() ? BtnOK : nullptr; });
}

QWidget* Tfrm_ChangePrice::buildPricePage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("库存药品信息"), page);
    auto* g = new QGridLayout(group);
    edtPY = named(new SearchEdit(group), "edtPY");
    edtName = named(readOnlyEdit(group), "edtName");
    Ui::fitChars(edtName, Ui::NameChars);
    edtSpec = named(readOnlyEdit(group), "edtSpec");
    Ui::fitText(edtSpec, Ui::specSample());
    edtAmount = named(readOnlyEdit(group), "edtAmount");
    edtInprice = named(readOnlyEdit(group), "edtInprice");
    edtStockDate = named(readOnlyEdit(group), "edtStockDate");
    CB_Cabinet = named(new QComboBox(group), "CB_Cabinet");
    // The place only shows where the taken row stands; it cannot be changed on this screen.
    CB_Cabinet->setEnabled(false);
    cbbDrugType = named(new QComboBox(group), "cbbDrugType");
    edtPrice = named(new QLineEdit(group), "edtPrice");
    edt_Price1 = named(new QLineEdit(group), "edt_Price1");
    edt_Price2 = named(new QLineEdit(group), "edt_Price2");
    edt_Price3 = named(new QLineEdit(group), "edt_Price3");
    edt_Price4 = named(new QLineEdit(group), "edt_Price4");
    edt_PFPrice = named(new QLineEdit(group), "edt_PFPrice");
    BtnOK = named(new QPushButton(QStringLiteral("确认"), group), "BtnOK");
    Btn_Print = named(new QPushButton(QStringLiteral("打印"), group), "Btn_Print");
    addField(g, 0, 0, QStringLiteral("药品代码"), edtPY);
    addField(g, 0, 1, QStringLiteral("通  用 名"), edtName);
    addField(g, 0, 2, QStringLiteral("药品规格"), edtSpec);
    addField(g, 0, 3, QStringLiteral("库 存 量"), edtAmount);
    addField(g, 1, 0, QStringLiteral("进    价"), edtInprice);
    addField(g, 1, 1, QStringLiteral("进货日期"), edtStockDate);
    // addField hands back the label through lblCabinet, so PlaceClick and FormShow can retitle it
    // between store room and counter.
    addField(g, 1, 2, QStringLiteral("存放货柜"), CB_Cabinet, &lblCabinet);
    addField(g, 1, 3, QStringLiteral("药品种类"), cbbDrugType);
    addField(g, 2, 0, QStringLiteral("零 售 价"), edtPrice);
    addField(g, 2, 1, QStringLiteral("会员价 1"), edt_Price1);
    addField(g, 2, 2, QStringLiteral("会员价 2"), edt_Price2);
    addField(g, 2, 3, QStringLiteral("会员价 3"), edt_Price3);
    addField(g, 3, 0, QStringLiteral("会员价 4"), edt_Price4);
    addField(g, 3, 1, QStringLiteral("批 发 价"), edt_PFPrice);
    g->addWidget(BtnOK, 3, 4);
    g->addWidget(Btn_Print, 3, 5);
    v->addWidget(group);

    auto* bar = new QHBoxLayout;
    Panel1 = named(new QWidget(page), "Panel1");
    auto* pl = new QHBoxLayout(Panel1);
    pl->setContentsMargins(0, 0, 0, 0);
    RB_Cabinet1 = named(new QRadioButton(QStringLiteral("仓库药品"), Panel1), "RB_Cabinet1");
    RB_Cabinet2 = named(new QRadioButton(QStringLiteral("货柜药品"), Panel1), "RB_Cabinet2");
    pl->addWidget(RB_Cabinet1);
    pl->addWidget(RB_Cabinet2);
    // Both may be off (no store rooms): no exclusive group, each click switches the other off.
    for (QRadioButton* rb : {RB_Cabinet1, RB_Cabinet2}) {
        rb->setAutoExclusive(false);
        connect(rb, &QRadioButton::clicked, this, [this, rb] {
            // Checking the clicked button and unchecking the other keeps at most one on, while
            // both can still be off as FormShow leaves them without separation.
            RB_Cabinet1->setChecked(rb == RB_Cabinet1);
            RB_Cabinet2->setChecked(rb == RB_Cabinet2);
            PlaceClick();
        });
    }
    rb1 = named(new QRadioButton(QStringLiteral("按进价和销售价的差价排序"), page), "rb1");
    rb2 = named(new QRadioButton(QStringLiteral("按药品名称排序"), page), "rb2");
    auto* sortGroup = new QButtonGroup(page);
    sortGroup->addButton(rb1);
    sortGroup->addButton(rb2);
    // The margin order is the starting order. Each sort button sets m_order and relists at once.
    rb1->setChecked(true);
    connect(rb1, &QRadioButton::clicked, this, [this] {
        m_order = PriceOrder::MarginDesc;
        RunList();
    });
    connect(rb2, &QRadioButton::clicked, this, [this] {
        m_order = PriceOrder::Name;
        RunList();
    });
    bar->addWidget(Panel1);
    bar->addStretch(1);
    bar->addWidget(rb1);
    bar->addWidget(rb2);
    v->addLayout(bar);

    wwDBGrid1 = named(new QueryList(page), "wwDBGrid1");
    wwDBGrid1->setColumns({{QStringLiteral("drugname"), QStringLiteral("药品名称"), 140},
                           {QStringLiteral("secondname"), QStringLiteral("商品名"), 100},
                           {QStringLiteral("drugspec"), QStringLiteral("药品规格"), 90},
                           {QStringLiteral("manu"), QStringLiteral("生产企业"), 140},
                           {QStringLiteral("inprice"), QStringLiteral("进价"), 70, ColFmt::Price4},
                           {QStringLiteral("outprice"), QStringLiteral("零售价"), 70, ColFmt::Price4},
                           {QStringLiteral("profit"), QStringLiteral("利润"), 70, ColFmt::Price4},
                           {QStringLiteral("stockamount"), QStringLiteral("库存量"), 60, ColFmt::Money},
                           {QStringLiteral("stockdate"), QStringLiteral("入库时间"), 80, ColFmt::Date},
                           {QStringLiteral("validtime"), QStringLiteral("有效期至"), 60},
                           {QStringLiteral("cabinet"), QStringLiteral("货柜"), 70}});
    wwDBGrid1->setFirstRows(200);
    // Only the 利润 title sorts: the list's own title sorting is off, a press on that title
    // toggles the margin order.
    wwDBGrid1->horizontalHeader()->setSectionsClickable(false);
    // Mouse presses on the sections arrive at the header's viewport, so the filter is installed
    // there and not on the header itself.
    wwDBGrid1->horizontalHeader()->viewport()->installEventFilter(this);
    v->addWidget(wwDBGrid1, 1);
    edtPY->setList(wwDBGrid1);
    wwDBGrid1->setSearchField(edtPY);

    connect(edtPY, &SearchEdit::searchRequested, this, &Tfrm_ChangePrice::RunList);
    connect(wwDBGrid1, &QueryList::rowChosen, this, [this](int, bool) { TakeRow(); });
    connect(wwDBGrid1, &QueryList::currentRowChanged, this, [this](int row) {
        // Moving the current row onto the last of the first rows, for example with the arrow keys,
        // reads the whole list so that a next row exists.
        if (row >= FirstRows - 1)
            readWholeList();
    });
    connect(wwDBGrid1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Scrolling to the bottom does the same. The value > 0 test keeps a change back to the top
        // of a list with no scroll range from counting as its end.
        if (value > 0 && value == wwDBGrid1->verticalScrollBar()->maximum())
            readWholeList();
    });
    connect(cbbDrugType, &QComboBox::activated, this, [this] {
        // The emptied fields no longer show the row taken: nothing is left to change.
        ClearEntry();
        m_row.reset();
        RunList();
    });
    connect(BtnOK, &QPushButton::clicked, this, &Tfrm_ChangePrice::BtnOKClick);
    connect(Btn_Print, &QPushButton::clicked, this, &Tfrm_ChangePrice::Btn_PrintClick);
    return page;
}

QWidget* Tfrm_ChangePrice::buildLogPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("库存药品信息"), page);
    auto* g = new QGridLayout(group);
    // The DrugPicker supplies both the search field and the list. They are used under the names
    // edtPy1 and wwDBGrid2.
    Picker = named(new DrugPicker(page), "Picker");
    edtPy1 = Picker->search;
    edtPy1->setObjectName(QStringLiteral("edtPy1"));
    wwDBGrid2 = Picker->list;
    wwDBGrid2->setObjectName(QStringLiteral("wwDBGrid2"));
    // The search field is taken out of the picker's layout so the grid below can place it beside
    // the name.
    Picker->layout()->removeWidget(edtPy1);
    Picker->setEmptyMessage(QStringLiteral("药品字典中无该项药,请先添加!"));
    Picker->setColumns({{QStringLiteral("DrugName"), QStringLiteral("通用名"), 140},
                        {QStringLiteral("SecondName"), QStringLiteral("商品名"), 100},
                        {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                        {QStringLiteral("DrugKind"), QStringLiteral("类型"), 60},
                        {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                        {QStringLiteral("MedicamentType"), QStringLiteral("剂型"), 60},
                        {QStringLiteral("PassNo"), QStringLiteral("批准文号"), 120},
                        {QStringLiteral("Manufacturer"), QStringLiteral("生产厂商"), 140}});
    // The common drug search fills this list; its titles do not sort it.
    wwDBGrid2->horizontalHeader()->setSectionsClickable(false);
    edtName1 = named(readOnlyEdit(group), "edtName1");
    Ui::fitChars(edtName1, Ui::NameChars);
    DateTimePicker1 = named(dateEdit(group), "DateTimePicker1");
    DateTimePicker2 = named(dateEdit(group), "DateTimePicker2");
    CbbOperator = named(new OperatorCombo(group), "CbbOperator");
    // The drug on one line, the period and the operator under it: the name and the
    // operators' names show whole on a 1024-pixel screen.
    int at = 0;
    // Items 0 and 1 go in row 0 and the rest in row 1, two grid columns each. For example 操作员,
    // item 4, lands in row 1 with its label in column 4 and the combo in column 5. The name box
    // spans three columns.
    for (const auto& [label, w] : std::initializer_list<std::pair<const char*, QWidget*>>{
             {"拼音代码", edtPy1}, {"通 用 名", edtName1}, {"开始时间", DateTimePicker1}, {"结束时间", DateTimePicker2},
             {"操作员", CbbOperator}}) {
        const int row = at < 2 ? 0 : 1;
        const int column = 2 * (at < 2 ? at : at - 2);
        g->addWidget(new QLabel(QString::fromUtf8(label)), row, column);
        g->addWidget(w, row, column + 1, 1, w == edtName1 ? 3 : 1);
        ++at;
    }
    // Column 6, right of every field, takes the spare width so the fields keep their sizes.
    g->setColumnStretch(6, 1);
    v->addWidget(group);
    v->addWidget(Picker, 1);

    Query2 = named(new QueryScreen(page), "Query2");
    Query2->filters()->hide();
    Query2->totalsBar()->hide();
    // The log is not rerun by the screen's own changes; it runs only when RunLog asks for it.
    Query2->runOnChange(false);
    wwDBGrid3 = named(Query2->list(), "wwDBGrid3");
    Query2->columns({{QStringLiteral("ChangeDate"), QStringLiteral("调整日期"), 90, ColFmt::Date},
                     {QStringLiteral("drugname"), QStringLiteral("药品名称"), 140},
                     {QStringLiteral("secondname"), QStringLiteral("商品名"), 100},
                     {QStringLiteral("drugspec"), QStringLiteral("药品规格"), 90},
                     {QStringLiteral("manu"), QStringLiteral("生产企业"), 140},
                     {QStringLiteral("inprice"), QStringLiteral("进价"), 70, ColFmt::Price4},
                     {QStringLiteral("StockAmount"), QStringLiteral("调整时库存"), 70, ColFmt::Money},
                     {QStringLiteral("PriceAfter"), QStringLiteral("调价后"), 70, ColFmt::Price4},
                     {QStringLiteral("PriceBefore"), QStringLiteral("调价前"), 70, ColFmt::Price4},
                     {QStringLiteral("OperName"), QStringLiteral("操作员"), 70}});
    wwDBGrid3->setFirstRows(200);
    v->addWidget(Query2, 2);

    // Enter in an empty search field drops the drug (the log then lists every drug).
    connect(edtPy1, &QLineEdit::returnPressed, this, [this] {
        if (edtPy1->text().isEmpty()) {
            m_logDrug.reset();
            edtName1->clear();
        }
    });
    // m_logDrug is set before the name changes, so the RunLog that textChanged fires already
    // filters by the new drug.
    connect(Picker, &DrugPicker::drugTaken, this, [this](const QVariant& id, const QSqlRecord& row) {
        m_logDrug = id.toInt();
        const QString name = row.value(QStringLiteral("DrugName")).toString();
        if (edtName1->text() == name)
            RunLog(); // another drug of the same name: the text does not change
        else
            edtName1->setText(name);
    });
    // Every filter change reruns the log at once.
    connect(edtName1, &QLineEdit::textChanged, this, &Tfrm_ChangePrice::RunLog);
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, &Tfrm_ChangePrice::RunLog);
    connect(DateTimePicker2, &QDateEdit::dateChanged, this, &Tfrm_ChangePrice::RunLog);
    connect(CbbOperator, &QComboBox::activated, this, &Tfrm_ChangePrice::RunLog);
    return page;
}

void Tfrm_ChangePrice::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Only shows caused by the program reset the screen. A spontaneous show, such as restoring a
    // minimised window, keeps what the user has entered.
    if (!e->spontaneous())
        FormShow();
}

bool Tfrm_ChangePrice::eventFilter(QObject* o, QEvent* e)
{
    if (o == wwDBGrid1->horizontalHeader()->viewport() && e->type() == QEvent::MouseButtonPress) {
        const auto* me = static_cast<QMouseEvent*>(e);
        // Only a press on the 利润 section switches the order. Returning false lets the header go on
        // handling the press.
        if (wwDBGrid1->horizontalHeader()->logicalIndexAt(me->position().toPoint()) == ProfitColumn)
            ProfitTitleClick();
        return false;
    }
    return QWidget::eventFilter(o, e);
}

PricePlaces Tfrm_ChangePrice::places() const
{
    // Neither button checked, as when store rooms are not separated, lists every place.
    if (RB_Cabinet1->isChecked())
        return PricePlaces::StoreRooms;
    if (RB_Cabinet2->isChecked())
        return PricePlaces::Counters;
    return PricePlaces::Any;
}

void Tfrm_ChangePrice::PlaceClick()
{
    lblCabinet->setText(RB_Cabinet1->isChecked() ? QStringLiteral("存放仓库") : QStringLiteral("存放货柜"));
    RunList();
}

void Tfrm_ChangePrice::FormShow()
{
    // With separation the list opens on store room rows. Without it both buttons stay off and the
    // panel hidden, so places() gives Any.
    const bool separated = separatesStoreRooms();
    Panel1->setVisible(separated);
    RB_Cabinet1->setChecked(separated);
    RB_Cabinet2->setChecked(false);
    lblCabinet->setText(separated ? QStringLiteral("存放仓库") : QStringLiteral("存放货柜"));
    PC1->setCurrentIndex(0);
    // The place combo lists the operator's places, with none selected until a row is taken.
    fillNames(CB_Cabinet, QStringLiteral("select Cabinet_Name from OperCabinet where Oper_ID=:OperID order by Cabinet_Name"),
              {{QStringLiteral(":OperID"), CurrentOperator.Oper_ID}});
    CB_Cabinet->setCurrentIndex(-1);
    const Dialect d = DM().dialect();
    // Each operator shows as id.name. The name is coalesced to '' so an operator without one still
    // shows. AllText heads the list.
    CbbOperator->load(QStringLiteral("select Oper_ID, %1 as OperName from OperInfo order by Oper_ID")
                          .arg(d.concat({QStringLiteral("Oper_ID"), QStringLiteral("'.'"), QStringLiteral("coalesce(OperName,'')")})),
                      {}, QString::fromUtf8(AllText));
    fillNames(cbbDrugType, QStringLiteral("select Name from DrugType order by Name"), {}, QString::fromUtf8(AllText));
    // Index 0 is AllText, so the list opens unfiltered by type.
    cbbDrugType->setCurrentIndex(0);
    {
        // The date changes are blocked so that RunLog does not run once for each of them; it runs
        // once below.
        const QSignalBlocker b1(DateTimePicker1);
        const QSignalBlocker b2(DateTimePicker2);
        DateTimePicker1->setDate(QDate::currentDate());
        DateTimePicker2->setDate(QDate::currentDate());
    }
    ClearEntry();
    edtPY->clear();
    edtPY->setFocus(Qt::OtherFocusReason);
    RunList();
    // m_savedKey survives between showings, so the list returns to the row last taken and reads
    // past the first rows when it has to.
    if (m_savedKey)
        locateRow(m_savedKey);
    RunDrugSearch();
    RunLog();
    // The fields are empty now, so BtnOKClick holds no row until one is taken again.
    m_row.reset();
}

void Tfrm_ChangePrice::ClearEntry()
{
    for (QLineEdit* e : {edtName, edtSpec, edtAmount, edtInprice, edtStockDate, edtPrice, edt_Price1, edt_Price2, edt_Price3,
                         edt_Price4, edt_PFPrice})
        e->clear();
    CB_Cabinet->setCurrentIndex(-1);
}

StockList Tfrm_ChangePrice::listQuery(int firstRows) const
{
    // Index 0 is AllText; an empty type means any type.
    const QString type = cbbDrugType->currentIndex() > 0 ? cbbDrugType->currentText() : QString();
    return PriceListQuery(DM().dialect(), CurrentOperator.Oper_ID, places(), edtPY->text(), type, firstRows, m_order);
}

void Tfrm_ChangePrice::RunList()
{
    runList(false);
}

void Tfrm_ChangePrice::runList(bool whole)
{
    // First the first rows (a keystroke or a price change shows them at once); the rest
    // when the list is scrolled to its end.
    m_whole = whole;
    // FirstRows is used for a keystroke or a relist. 0 asks for every row and is used once the
    // list end is reached, and by the print.
    const StockList l = listQuery(whole ? 0 : FirstRows);
    wwDBGrid1->setQuery(l.sql, l.binds, PriceListOrder(m_order));
}

void Tfrm_ChangePrice::readWholeList()
{
    // Nothing is read when the whole list is already shown, or when the first read gave fewer than
    // FirstRows rows, since that read already held them all.
    if (m_whole || wwDBGrid1->listModel()->rowCount() < FirstRows)
        return;
    // The current row is found again by AutoIndex after the reload. An invalid key means no row
    // was current.
    const QVariant key = wwDBGrid1->value(QStringLiteral("AutoIndex"));
    runList(true);
    if (key.isValid())
        wwDBGrid1->locate(QStringLiteral("AutoIndex"), key);
}

bool Tfrm_ChangePrice::locateRow(int key)
{
    if (wwDBGrid1->locate(QStringLiteral("AutoIndex"), key))
        return true;
    // The row may lie beyond the first rows now (its margin changed).
    if (m_whole || wwDBGrid1->listModel()->rowCount() < FirstRows)
        return false;
    runList(true);
    return wwDBGrid1->locate(QStringLiteral("AutoIndex"), key);
}

void Tfrm_ChangePrice::ProfitTitleClick()
{
    // Toggles between the two margin orders; from the name order the first press gives ascending
    // margin. rb1 and rb2 keep their checked state.
    m_order = m_order == PriceOrder::MarginAsc ? PriceOrder::MarginDesc : PriceOrder::MarginAsc;
    const int key = wwDBGrid1->value(QStringLiteral("AutoIndex")).toInt();
    RunList();
    // A key of 0 means no row was current, so nothing is sought.
    if (key)
        locateRow(key);
}

void Tfrm_ChangePrice::TakeRow()
{
    // An empty list and a list without a current row get the same message, and the focus goes back
    // to the search.
    if (wwDBGrid1->isEmpty() || wwDBGrid1->currentRowIndex() < 0) {
        Msg::error(QStringLiteral("没有该库存的药,请检查!"));
        edtPY->setFocus(Qt::OtherFocusReason);
        return;
    }
    const auto val = [this](const char* f) { return wwDBGrid1->value(QString::fromLatin1(f)); };
    TakenRow r;
    r.autoIndex = val("AutoIndex").toInt();
    r.stockIndex = val("stock_index").toString();
    r.drugId = val("drug_id").toInt();
    r.priceBefore = val("outprice").toDouble();
    m_row = r;
    // m_savedKey outlives m_row: it is kept after the change so that the list can return to this
    // row.
    m_savedKey = r.autoIndex;
    edtPY->setText(val("PY_Code").toString());
    edtName->setText(val("drugname").toString());
    edtSpec->setText(val("drugspec").toString());
    // Prices show with four decimals and the stock with two.
    edtInprice->setText(QString::asprintf("%.4f", val("inprice").toDouble()));
    edtPrice->setText(QString::asprintf("%.4f", r.priceBefore));
    edtAmount->setText(QString::asprintf("%.2f", val("stockamount").toDouble()));
    edtStockDate->setText(DbValue::toDateTime(val("stockdate")).toString(QStringLiteral("yyyy-MM-dd")));
    edt_Price1->setText(QString::asprintf("%.4f", val("OutPrice1").toDouble()));
    edt_Price2->setText(QString::asprintf("%.4f", val("OutPrice2").toDouble()));
    edt_Price3->setText(QString::asprintf("%.4f", val("OutPrice3").toDouble()));
    edt_Price4->setText(QString::asprintf("%.4f", val("OutPrice4").toDouble()));
    edt_PFPrice->setText(QString::asprintf("%.4f", val("PFPrice").toDouble()));
    CB_Cabinet->setCurrentIndex(FindComboItem(CB_Cabinet, val("cabinet").toString()));
    edtPrice->setFocus(Qt::OtherFocusReason);
    edtPrice->selectAll();
}

bool Tfrm_ChangePrice::CheckRetailPrice()
{
    // parseAmount gives no value for text it cannot read. A readable price must still be above 0.
    const auto price = Money::parseAmount(edtPrice->text());
    if (!price) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    if (*price <= 0) {
        Msg::error(QStringLiteral("请输入大于0的整数!"));
        return false;
    }
    return true;
}

void Tfrm_ChangePrice::BtnOKClick()
{
    // Nothing happens without a taken row, as after a type change or a successful change.
    if (!m_row)
        return;
    if (!CheckRetailPrice()) {
        edtPrice->setFocus(Qt::OtherFocusReason);
        return;
    }
    SalePrices p;
    // CheckRetailPrice has just parsed the same text, so this parse gives a value.
    p.outPrice = *Money::parseAmount(edtPrice->text());
    const std::pair<QLineEdit*, double*> boxes[] = {{edt_Price1, &p.outPrice1}, {edt_Price2, &p.outPrice2}, {edt_Price3, &p.outPrice3},
                                                    {edt_Price4, &p.outPrice4}, {edt_PFPrice, &p.pfPrice}};
    // The other five prices are read with parsePrice. The first unreadable one stops the change
    // and takes the focus, before anything is written.
    for (const auto& [box, out] : boxes) {
        const auto v = Money::parsePrice(box->text());
        if (!v) {
            Msg::error(QString::fromUtf8(BadInputText));
            box->setFocus(Qt::OtherFocusReason);
            return;
        }
        *out = *v;
    }
    PriceChangeInput in;
    in.stockIndex = m_row->stockIndex;
    in.drugId = m_row->drugId;
    in.priceBefore = m_row->priceBefore;
    in.prices = p;
    in.operId = CurrentOperator.Oper_ID;
    QString err;
    // Wait::run hands back the outcome of ChangeBatchPrices. The change names the batch by its
    // stock index, with the price before taken from the row that was taken.
    switch (Wait::run(DM().db(), [&] { return ChangeBatchPrices(DM().db(), in, &err); })) {
    case PriceChangeOutcome::Changed:
        break;
    case PriceChangeOutcome::BadInput:
        Msg::error(QString::fromUtf8(BadInputText));
        return;
    case PriceChangeOutcome::NoRows:
        Msg::error(QStringLiteral("没有该库存的药,请检查!"));
        return;
    case PriceChangeOutcome::Failed:
        Notice::failed(QString::fromUtf8(DbErrorText));
        return;
    }
    // After a change the list is read again because the margin order may move the row. locateRow
    // then finds it, reading the whole list if needed, and the log is rerun so it can include the
    // change.
    ClearEntry();
    m_row.reset();
    RunList();
    locateRow(m_savedKey);
    edtPY->setFocus(Qt::OtherFocusReason);
    RunLog();
}

void Tfrm_ChangePrice::Btn_PrintClick()
{
    // Every row of the list, also those not read yet.
    const StockList l = listQuery(0);
    // The print uses the list statement without the row limit. The order is appended here because
    // the list's setQuery receives it separately.
    PreviewRows(PriceListReportDef(), l.sql + QStringLiteral(" order by ") + PriceListOrder(m_order), l.binds, this);
}

void Tfrm_ChangePrice::RunDrugSearch()
{
    Picker->runSearch();
}

bool Tfrm_ChangePrice::RunLog()
{
    // Clearing the name by any means drops the drug filter too, so m_logDrug stays in line with
    // what the page shows.
    if (edtName1->text().isEmpty())
        m_logDrug.reset();
    // The dates bound the log by day, and the combo supplies the chosen operator's id.
    const PriceLogQuery q = PriceLogListQuery(DateTimePicker1->date(), DateTimePicker2->date(), m_logDrug, CbbOperator->currentOperId());
    Query2->statement(q.sql, q.order, q.binds);
    // Returns whether the query ran; the slots connected to RunLog do not use it.
    return Query2->run();
}

Rpt::ReportDef PriceListReportDef()
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("药 品 列 表");
    def.title = QStringLiteral("药 品 列 表");
    def.column(QStringLiteral("药品通用名"), QStringLiteral("drugname"), 44);
    def.column(QStringLiteral("规格"), QStringLiteral("drugspec"), 28);
    def.column(QStringLiteral("存放货柜"), QStringLiteral("cabinet"), 22);
    // Stock prints with two decimals and the prices with four, all right-aligned. The widths are
    // in the report's own units.
    def.column(QStringLiteral("库存量"), QStringLiteral("stockamount"), 18).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("进价"), QStringLiteral("inprice"), 20).fmt(QStringLiteral("#0.0000")).right();
    def.column(QStringLiteral("零售价"), QStringLiteral("outprice"), 20).fmt(QStringLiteral("#0.0000")).right();
    def.column(QStringLiteral("有效期至"), QStringLiteral("validtime"), 18);
    return def;
}
