/*
 * Runs a four-tab stock screen: moving a batch's stock to another cabinet, correcting a batch's
 * book amount to a counted amount, and listing past corrections and moves with print previews.
 * Each entry tab pairs a SearchEdit with a QueryList, and choosing a row copies its keys into
 * m_move or m_correct. The buttons check the typed amount against that stored row, then call
 * MoveStock or CorrectStock under Wait::run and branch on the outcome. After a write, both entry
 * lists reload and relocate to the row by AutoIndex. FormShow, run on each show the application
 * makes, resets everything; m_separated decides whether the direction buttons and the to-counter
 * box appear.
 */
#include "CabinetChange.h"

#include "StockOutKit.h"
#include "app/Money.h"
#include "app/Msg.h"
#include "app/Report.h"
#include "app/Wait.h"
#include "app/ui/EnterChain.h"
#include "app/ui/Named.h"
#include "app/ui/OperatorCombo.h"
#include "app/ui/QueryList.h"
#include "app/ui/QueryScreen.h"
#include "app/ui/SearchEdit.h"
#include "app/ui/UiHelpers.h"
#include "Notice.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace StockKit;

namespace {

// The combo entry that stands for no filter, used for the cabinet and operator combos.
const char* const AllText = "全部";

// Signals are blocked so that setting the date triggers no date-change handler; the blocker lets
// them through again when it goes out of scope.
void setDateQuiet(QDateEdit* d, const QDate& date)
{
    const QSignalBlocker block(d);
    d->setDate(date);
}

} // namespace

// The QPointer clears itself when the screen is deleted, so the next call builds a new one,
// without a parent.
Tfrm_CabinetChange* frm_CabinetChange()
{
    static QPointer<Tfrm_CabinetChange> f;
    if (!f)
        f = new Tfrm_CabinetChange;
    return f;
}

Tfrm_CabinetChange::Tfrm_CabinetChange(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frm_CabinetChange"));
    buildUi();
}

void Tfrm_CabinetChange::buildUi()
{
    auto* top = new QVBoxLayout(this);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    PageControl1->addTab(buildMovePage(), QStringLiteral("库存调整"));
    PageControl1->addTab(buildCorrectPage(), QStringLiteral("库存校正"));
    PageControl1->addTab(buildCorrectionListPage(), QStringLiteral("库存校正查询"));
    PageControl1->addTab(buildMoveListPage(), QStringLiteral("库存调整查询"));
    top->addWidget(PageControl1);

    // The chain is built after all four pages because it links fields from the move and correct
    // pages.
    m_chain = new EnterChain(this);
    // Enter in the amount before anything is typed waits for the amount: a row taken with a
    // click has put the focus here, and an Enter right after it means "take this row", not an
    // amount to refuse. ("调整" still refuses an empty amount.)
    m_chain->link(edtAmount1, [this]() -> QWidget* {
        if (edtAmount1->text().trimmed().isEmpty())
            return nullptr;
        return CheckMoveAmount() ? CB_Cabinet1 : nullptr;
    });
    // After a valid amount, Enter moves on from the target combo to the move button.
    m_chain->add({CB_Cabinet1, BitBtn1});
    // On the correct page, Enter goes from the counted amount to the memo and then to the confirm
    // button.
    m_chain->add({edt_RealAmount, edt_Memo, BtnOK});
}

QWidget* Tfrm_CabinetChange::buildMovePage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    auto* group = new QGroupBox(QStringLiteral("药品信息："), page);
    auto* g = new QGridLayout(group);
    edtPY = named(new SearchEdit(group), "edtPY");
    edtName = named(readOnlyEdit(group), "edtName");
    edtSpec = named(readOnlyEdit(group), "edtSpec");
    Ui::fitText(edtSpec, Ui::specSample());
    edtManu = named(readOnlyEdit(group), "edtManu");
    edtAmount = named(readOnlyEdit(group), "edtAmount");
    edt_Cabinet = named(readOnlyEdit(group), "edt_Cabinet");
    // The taken row's name and maker show whole.
    Ui::fitChars(edtName, Ui::NameChars);
    Ui::fitChars(edtManu, Ui::MakerChars);
    edtAmount1 = named(new QLineEdit(group), "edtAmount1");
    CB_Cabinet1 = named(new QComboBox(group), "CB_Cabinet1");
    BitBtn1 = named(new QPushButton(QStringLiteral("调整"), group), "BitBtn1");
    // Three fields a line, the maker under the name, so that name, 规格 and maker show whole
    // beside the direction box.
    addField(g, 0, 0, QStringLiteral("药品编码"), edtPY);
    addField(g, 0, 1, QStringLiteral("通 用 名"), edtName);
    addField(g, 0, 2, QStringLiteral("规    格"), edtSpec);
    addField(g, 1, 0, QStringLiteral("数    量"), edtAmount);
    addField(g, 1, 1, QStringLiteral("生产厂家"), edtManu);
    addField(g, 1, 2, QStringLiteral("存放地点"), edt_Cabinet);
    addField(g, 2, 0, QStringLiteral("调整数量"), edtAmount1);
    addField(g, 2, 1, QStringLiteral("调整到"), CB_Cabinet1);
    g->addWidget(BitBtn1, 2, 5);
    // The stretch factors 4 and 1 give the drug box most of the row and the direction box the
    // rest.
    row->addWidget(group, 4);

    GroupBox5 = named(new QGroupBox(QStringLiteral("调整方式"), page), "GroupBox5");
    auto* rg = new QGridLayout(GroupBox5);
    RB1 = named(new QRadioButton(QStringLiteral("仓库到货柜"), GroupBox5), "RB1");
    RB2 = named(new QRadioButton(QStringLiteral("仓库到仓库"), GroupBox5), "RB2");
    RB3 = named(new QRadioButton(QStringLiteral("货柜到仓库"), GroupBox5), "RB3");
    RB4 = named(new QRadioButton(QStringLiteral("货柜到货柜"), GroupBox5), "RB4");
    rg->addWidget(RB1, 0, 0);
    rg->addWidget(RB2, 0, 1);
    rg->addWidget(RB3, 1, 0);
    rg->addWidget(RB4, 1, 1);
    // The buttons may all be off (no store rooms): no exclusive group does that, so each
    // click switches the others off by hand.
    for (QRadioButton* rb : {RB1, RB2, RB3, RB4}) {
        rb->setAutoExclusive(false);
        connect(rb, &QRadioButton::clicked, this, [this, rb] {
            for (QRadioButton* other : {RB1, RB2, RB3, RB4})
                other->setChecked(other == rb);
            // Clicking the button that is already on first unchecks it, and then the loop turns it
            // back on, so a clicked button always ends up checked. DirectionClick then reloads
            // targets and the movable list for the new direction.
            DirectionClick();
        });
    }
    row->addWidget(GroupBox5, 1);
    v->addLayout(row);

    wwDBGrid1 = named(new QueryList(page), "wwDBGrid1");
    wwDBGrid1->setColumns(BatchListColumns(QStringLiteral("商品名")));
    wwDBGrid1->setFirstRows(200);
    v->addWidget(wwDBGrid1, 1);
    // The search field and the list are linked both ways.
    edtPY->setList(wwDBGrid1);
    wwDBGrid1->setSearchField(edtPY);
    connect(edtPY, &SearchEdit::searchRequested, this, &Tfrm_CabinetChange::RunMovable);
    // The signal's arguments are ignored; TakeMoveRow reads the list's current row.
    connect(wwDBGrid1, &QueryList::rowChosen, this, [this](int, bool) { TakeMoveRow(); });
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_CabinetChange::BitBtn1Click);
    return page;
}

QWidget* Tfrm_CabinetChange::buildCorrectPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    CB_Cabi = named(new QComboBox(page), "CB_Cabi");
    edt_PY = named(new SearchEdit(page), "edt_PY");
    bar->addWidget(new QLabel(QStringLiteral("存放货柜")));
    bar->addWidget(CB_Cabi, 1);
    bar->addWidget(new QLabel(QStringLiteral("药品代码")));
    bar->addWidget(edt_PY, 1);
    bar->addStretch(2);
    v->addLayout(bar);

    auto* group = new QGroupBox(QStringLiteral("库存药品信息"), page);
    auto* g = new QGridLayout(group);
    edt_PY1 = named(readOnlyEdit(group), "edt_PY1");
    edt_Name1 = named(readOnlyEdit(group), "edt_Name1");
    Ui::fitChars(edt_Name1, Ui::NameChars);
    edt_Spec = named(readOnlyEdit(group), "edt_Spec");
    edt_Amount = named(readOnlyEdit(group), "edt_Amount");
    edt_Cabi = named(readOnlyEdit(group), "edt_Cabi");
    edt_ChangeAmount = named(readOnlyEdit(group), "edt_ChangeAmount");
    edt_RealAmount = named(new QLineEdit(group), "edt_RealAmount");
    edt_Memo = named(new QLineEdit(group), "edt_Memo");
    BtnOK = named(new QPushButton(QStringLiteral("确认"), group), "BtnOK");
    addField(g, 0, 0, QStringLiteral("药品代码"), edt_PY1);
    addField(g, 0, 1, QStringLiteral("通 用 名"), edt_Name1);
    addField(g, 0, 2, QStringLiteral("药品规格"), edt_Spec);
    addField(g, 1, 0, QStringLiteral("帐面库存"), edt_Amount);
    addField(g, 1, 1, QStringLiteral("存放地点"), edt_Cabi);
    addField(g, 1, 2, QStringLiteral("调 整 量"), edt_ChangeAmount);
    addField(g, 2, 0, QStringLiteral("实际库存"), edt_RealAmount);
    addField(g, 2, 1, QStringLiteral("说     明"), edt_Memo);
    g->addWidget(BtnOK, 2, 5);
    v->addWidget(group);

    wwDBGrid2 = named(new QueryList(page), "wwDBGrid2");
    wwDBGrid2->setColumns({{QStringLiteral("PY_Code"), QStringLiteral("药品代码"), 80},
                           {QStringLiteral("DrugName"), QStringLiteral("药品通用名"), 140},
                           {QStringLiteral("SecondName"), QStringLiteral("商品名"), 100},
                           {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                           {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 140},
                           {QStringLiteral("StockDate"), QStringLiteral("进货时间"), 80, ColFmt::Date},
                           {QStringLiteral("StockAmount"), QStringLiteral("库存量"), 60, ColFmt::Money},
                           {QStringLiteral("Cabinet"), QStringLiteral("存放货柜"), 70},
                           {QStringLiteral("ValidTime"), QStringLiteral("有效期至"), 60},
                           {QStringLiteral("ProductNo"), QStringLiteral("生产批号"), 80},
                           {QStringLiteral("OutPrice"), QStringLiteral("零售价"), 70, ColFmt::Price4}});
    wwDBGrid2->setFirstRows(200);
    v->addWidget(wwDBGrid2, 1);
    edt_PY->setList(wwDBGrid2);
    wwDBGrid2->setSearchField(edt_PY);
    connect(edt_PY, &SearchEdit::searchRequested, this, &Tfrm_CabinetChange::RunCorrectable);
    // activated fires only on a user choice, so the setCurrentIndex in FillTargets does not rerun
    // this list.
    connect(CB_Cabi, &QComboBox::activated, this, &Tfrm_CabinetChange::RunCorrectable);
    connect(wwDBGrid2, &QueryList::rowChosen, this, [this](int, bool) { TakeCorrectRow(); });
    // textEdited fires only on typing, so the setText calls in TakeCorrectRow do not reach
    // RealAmountChanged.
    connect(edt_RealAmount, &QLineEdit::textEdited, this, &Tfrm_CabinetChange::RealAmountChanged);
    connect(BtnOK, &QPushButton::clicked, this, &Tfrm_CabinetChange::BtnOKClick);
    return page;
}

QWidget* Tfrm_CabinetChange::buildCorrectionListPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    DateTimePicker1 = named(dateEdit(page), "DateTimePicker1");
    DateTimePicker2 = named(dateEdit(page), "DateTimePicker2");
    CbbOperator = named(new OperatorCombo(page), "CbbOperator");
    Edt_Drug = named(new SearchEdit(page), "Edt_Drug");
    BitBtn2 = named(new QPushButton(QStringLiteral("查询"), page), "BitBtn2");
    BitBtn3 = named(new QPushButton(QStringLiteral("打印"), page), "BitBtn3");
    // Each label is placed just before its widget, in the order given.
    for (const auto& [label, w] : std::initializer_list<std::pair<const char*, QWidget*>>{
             {"开始时间", DateTimePicker1}, {"结束时间", DateTimePicker2}, {"操作员", CbbOperator}, {"药品代码", Edt_Drug}}) {
        bar->addWidget(new QLabel(QString::fromUtf8(label)));
        bar->addWidget(w);
    }
    bar->addWidget(BitBtn2);
    bar->addWidget(BitBtn3);
    v->addLayout(bar);
    auto* labels = new QHBoxLayout;
    Label18 = named(new QLabel(page), "Label18");
    Lab_Total = named(new QLabel(page), "Lab_Total");
    labels->addWidget(Label18);
    labels->addStretch(1);
    labels->addWidget(Lab_Total);
    v->addLayout(labels);

    // The list streams; the count and the value are summed over its rows into the labels.
    Qry_ModiQuery = named(new QueryScreen(page), "Qry_ModiQuery");
    Qry_ModiQuery->filters()->hide();
    Qry_ModiQuery->totalsBar()->hide();
    // With the filters and totals bar hidden and runOnChange off, the list runs only when
    // RunCorrections calls it.
    Qry_ModiQuery->runOnChange(false);
    wwDBGrid3 = named(Qry_ModiQuery->list(), "wwDBGrid3");
    Qry_ModiQuery->columns({{QStringLiteral("DrugName"), QStringLiteral("药品通用名"), 140},
                            {QStringLiteral("SecondName"), QStringLiteral("商品名"), 100},
                            {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                            {QStringLiteral("OperName"), QStringLiteral("操作员"), 70},
                            {QStringLiteral("StockDate"), QStringLiteral("入库日期"), 130, ColFmt::DateTime},
                            {QStringLiteral("StockAmount"), QStringLiteral("入库数量"), 70, ColFmt::Money},
                            {QStringLiteral("StockPrice"), QStringLiteral("进价"), 70, ColFmt::Price4},
                            {QStringLiteral("ProductNo"), QStringLiteral("生产批号"), 80},
                            {QStringLiteral("ActionMemo"), QStringLiteral("备注"), 160}});
    wwDBGrid3->setFirstRows(200);
    v->addWidget(Qry_ModiQuery, 1);
    Edt_Drug->setList(wwDBGrid3);
    wwDBGrid3->setSearchField(Edt_Drug);
    connect(Edt_Drug, &SearchEdit::searchRequested, this, [this](const QString& text) {
        // A search with empty text leaves the list as it is.
        if (!text.isEmpty())
            RunCorrections();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &Tfrm_CabinetChange::RunCorrections);
    connect(BitBtn3, &QPushButton::clicked, this, &Tfrm_CabinetChange::BitBtn3Click);
    return page;
}

QWidget* Tfrm_CabinetChange::buildMoveListPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    DateTimePicker3 = named(dateEdit(page), "DateTimePicker3");
    DateTimePicker4 = named(dateEdit(page), "DateTimePicker4");
    edt_DrugName = named(new SearchEdit(page), "edt_DrugName");
    btn_Query = named(new QPushButton(QStringLiteral("查询"), page), "btn_Query");
    cb_Cabinet = named(new QCheckBox(QStringLiteral("仓库到货柜"), page), "cb_Cabinet");
    BitBtn4 = named(new QPushButton(QStringLiteral("打印"), page), "BitBtn4");
    for (const auto& [label, w] : std::initializer_list<std::pair<const char*, QWidget*>>{
             {"开始时间", DateTimePicker3}, {"结束时间", DateTimePicker4}, {"药品编码", edt_DrugName}}) {
        bar->addWidget(new QLabel(QString::fromUtf8(label)));
        bar->addWidget(w);
    }
    bar->addWidget(btn_Query);
    bar->addWidget(cb_Cabinet);
    bar->addWidget(BitBtn4);
    v->addLayout(bar);

    Query1 = named(new QueryScreen(page), "Query1");
    Query1->filters()->hide();
    Query1->totalsBar()->hide();
    Query1->runOnChange(false);
    wwDBGrid4 = named(Query1->list(), "wwDBGrid4");
    Query1->columns({{QStringLiteral("ChangeDate"), QStringLiteral("调整时间"), 130, ColFmt::DateTime},
                     {QStringLiteral("DrugName"), QStringLiteral("通用名"), 140},
                     {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                     {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                     {QStringLiteral("Manufacturer"), QStringLiteral("生产厂商"), 140},
                     {QStringLiteral("StockDate"), QStringLiteral("入库时间"), 80, ColFmt::Date},
                     {QStringLiteral("Cabinet1"), QStringLiteral("调整前仓库"), 80},
                     {QStringLiteral("Cabinet2"), QStringLiteral("调整到仓库"), 80},
                     {QStringLiteral("Amount"), QStringLiteral("调整数量"), 70, ColFmt::Money},
                     {QStringLiteral("Price"), QStringLiteral("进价"), 70, ColFmt::Price4}});
    wwDBGrid4->setFirstRows(200);
    // RunMoves shows its own notice when run() fails.
    wwDBGrid4->setReportErrors(false);
    v->addWidget(Query1, 1);
    edt_DrugName->setList(wwDBGrid4);
    connect(btn_Query, &QPushButton::clicked, this, &Tfrm_CabinetChange::RunMoves);
    connect(BitBtn4, &QPushButton::clicked, this, &Tfrm_CabinetChange::BitBtn4Click);
    return page;
}

void Tfrm_CabinetChange::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Shows the system makes on its own, such as restoring a minimized window, keep what was
    // typed; only the application's own shows reset the screen.
    if (!e->spontaneous())
        FormShow();
}

// Maps the checked button to a direction. If no button is checked, as when store rooms are not
// separated, the result is Any.
MoveDirection Tfrm_CabinetChange::direction() const
{
    if (RB1->isChecked())
        return MoveDirection::StoreToCounter;
    if (RB2->isChecked())
        return MoveDirection::StoreToStore;
    if (RB3->isChecked())
        return MoveDirection::CounterToStore;
    if (RB4->isChecked())
        return MoveDirection::CounterToCounter;
    return MoveDirection::Any;
}

void Tfrm_CabinetChange::FormShow()
{
    m_separated = separatesStoreRooms();
    GroupBox5->setVisible(m_separated);
    cb_Cabinet->setVisible(m_separated);
    // RB1 is on only when store rooms are separated; otherwise all four are off and direction()
    // gives Any.
    for (QRadioButton* rb : {RB1, RB2, RB3, RB4})
        rb->setChecked(m_separated && rb == RB1);
    // FillTargets runs after the buttons are set because its query uses direction().
    FillTargets();
    CbbOperator->load(QString(), {}, QString::fromUtf8(AllText));
    PageControl1->setCurrentIndex(0);
    ClearMove();
    ClearCorrection();
    // The dates are set to today before the list queries below run, so both lists open on today's
    // range.
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2, DateTimePicker3, DateTimePicker4})
        setDateQuiet(d, QDate::currentDate());
    RunMovable();
    RunCorrectable();
    RunCorrections();
    RunMoves();
    edtPY->setFocus(Qt::OtherFocusReason);
}

void Tfrm_CabinetChange::FillTargets()
{
    // One query fills both combos, and only CB_Cabi gets the no-filter entry. An empty target
    // combo gets index -1, which BitBtn1Click refuses.
    const StockList targets = MoveTargetsQuery(CurrentOperator.Oper_ID, direction());
    fillNames(CB_Cabinet1, targets.sql, targets.binds);
    fillNames(CB_Cabi, targets.sql, targets.binds, QString::fromUtf8(AllText));
    CB_Cabinet1->setCurrentIndex(CB_Cabinet1->count() > 0 ? 0 : -1);
    CB_Cabi->setCurrentIndex(0);
}

void Tfrm_CabinetChange::DirectionClick()
{
    FillTargets();
    RunMovable();
}

// ---- Moves ----------------------------------------------------------------------------------

void Tfrm_CabinetChange::RunMovable()
{
    const StockList l = MovableListQuery(DM().dialect(), CurrentOperator.Oper_ID, direction(), edtPY->text());
    // The list depends on the operator, the direction and the search text, so a direction change
    // or a search rebuilds it.
    wwDBGrid1->setQuery(l.sql, l.binds);
}

void Tfrm_CabinetChange::ClearMove()
{
    m_move.reset();
    // The cast gives the braced list one element type, since edtPY is a SearchEdit.
    for (QLineEdit* e : {static_cast<QLineEdit*>(edtPY), edtName, edtSpec, edtManu, edtAmount, edt_Cabinet, edtAmount1})
        e->clear();
}

void Tfrm_CabinetChange::TakeMoveRow()
{
    // With no row to take, the focus goes back to the search field and m_move keeps whatever it
    // held.
    if (wwDBGrid1->isEmpty() || wwDBGrid1->currentRowIndex() < 0) {
        edtPY->setFocus(Qt::OtherFocusReason);
        return;
    }
    MoveRow r;
    r.autoIndex = wwDBGrid1->value(QStringLiteral("AutoIndex")).toInt();
    r.stockIndex = wwDBGrid1->value(QStringLiteral("Stock_Index")).toString();
    r.drugId = wwDBGrid1->value(QStringLiteral("Drug_ID")).toInt();
    r.stock = wwDBGrid1->value(QStringLiteral("StockAmount")).toDouble();
    r.outPrice = wwDBGrid1->value(QStringLiteral("OutPrice")).toDouble();
    r.stockPrice = wwDBGrid1->value(QStringLiteral("StockPrice")).toDouble();
    r.cabinet = wwDBGrid1->value(QStringLiteral("Cabinet")).toString();
    // The stored row is what the check and the move use later, so a reload of the list does not
    // change what will be moved.
    m_move = r;
    edtName->setText(wwDBGrid1->value(QStringLiteral("DrugName")).toString());
    edtSpec->setText(wwDBGrid1->value(QStringLiteral("DrugSpec")).toString());
    edtManu->setText(wwDBGrid1->value(QStringLiteral("Manufacturer")).toString());
    edtAmount->setText(Money::text(r.stock));
    edtPY->setText(wwDBGrid1->value(QStringLiteral("PY_Code")).toString());
    edt_Cabinet->setText(r.cabinet);
    edtAmount1->setFocus(Qt::OtherFocusReason);
}

// Checks run in this order: the amount parses, it is above 0, a row is taken, and it is not above
// that row's stock. For example, with stock 10, an input of 12 is refused, and an input of 0 is
// refused even before a row is taken.
bool Tfrm_CabinetChange::CheckMoveAmount()
{
    const auto amount = Money::parseQuantity(edtAmount1->text());
    if (!amount) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    if (*amount <= 0) {
        Msg::error(QStringLiteral("请输入大于0的数值!"));
        return false;
    }
    if (!m_move) {
        Msg::info(QStringLiteral("请选择需要调整的库存!"));
        edtPY->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (*amount > m_move->stock) {
        Msg::error(QStringLiteral("输入值大于当前的库存量!"));
        return false;
    }
    return true;
}

void Tfrm_CabinetChange::BitBtn1Click()
{
    if (!CheckMoveAmount())
        return;
    // An empty target combo, or an empty target text, stops the move before anything is written.
    if (CB_Cabinet1->currentIndex() < 0 || CB_Cabinet1->currentText().isEmpty()) {
        Msg::error(QStringLiteral("货柜不能为空，请选择货柜！"));
        CB_Cabinet1->setFocus(Qt::OtherFocusReason);
        return;
    }
    MoveInput in;
    in.sourceIndex = m_move->autoIndex;
    in.stockIndex = m_move->stockIndex;
    in.drugId = m_move->drugId;
    in.fromCabinet = m_move->cabinet;
    in.toCabinet = CB_Cabinet1->currentText();
    // CheckMoveAmount has just accepted this same text, so the parse yields a value here.
    in.amount = *Money::parseQuantity(edtAmount1->text());
    in.stockPrice = m_move->stockPrice;
    in.when = QDateTime::currentDateTime();
    QString err;
    // MoveStock runs under Wait::run, and its outcome picks the branch; only Moved goes on to the
    // clean-up below.
    switch (Wait::run(DM().db(), [&] { return MoveStock(DM().db(), in, nullptr, &err); })) {
    case MoveOutcome::Moved:
        break;
    case MoveOutcome::NotEnoughStock:
        // Sold or moved meanwhile: nothing was written; the list shows what is left.
        Msg::error(QStringLiteral("输入值大于当前的库存量!"));
        RunMovable();
        // After the reload, the list is placed back on the source batch if it is still listed.
        wwDBGrid1->locate(QStringLiteral("AutoIndex"), in.sourceIndex);
        return;
    case MoveOutcome::Failed:
        Notice::failed(QStringLiteral("数据库连接失败!请检查"), QStringLiteral("提示"));
        return;
    }
    // A move changes both lists, so both reload. If the whole stock was moved, the source row may
    // be gone and locate finds nothing.
    ClearMove();
    edtPY->setFocus(Qt::OtherFocusReason);
    RunMovable();
    RunCorrectable();
    wwDBGrid1->locate(QStringLiteral("AutoIndex"), in.sourceIndex);
}

// ---- Corrections ----------------------------------------------------------------------------

void Tfrm_CabinetChange::RunCorrectable()
{
    // Index 0 is the no-filter entry, so an empty cabinet is passed and every cabinet is listed.
    const QString cabinet = CB_Cabi->currentIndex() > 0 ? CB_Cabi->currentText() : QString();
    const StockList l = CorrectableListQuery(DM().dialect(), CurrentOperator.Oper_ID, cabinet, edt_PY->text());
    wwDBGrid2->setQuery(l.sql, l.binds);
}

void Tfrm_CabinetChange::ClearCorrection()
{
    m_correct.reset();
    for (QLineEdit* e : {edt_PY1, edt_Name1, edt_Spec, edt_Amount, edt_Cabi, edt_ChangeAmount, edt_RealAmount, edt_Memo})
        e->clear();
}

void Tfrm_CabinetChange::TakeCorrectRow()
{
    if (wwDBGrid2->isEmpty() || wwDBGrid2->currentRowIndex() < 0) {
        edt_PY->setFocus(Qt::OtherFocusReason);
        return;
    }
    const double book = wwDBGrid2->value(QStringLiteral("StockAmount")).toDouble();
    // The book amount is kept with the row's AutoIndex; the correction is later checked against
    // this value.
    m_correct = CorrectRow{wwDBGrid2->value(QStringLiteral("AutoIndex")).toInt(), book};
    edt_PY1->setText(wwDBGrid2->value(QStringLiteral("PY_Code")).toString());
    edt_Name1->setText(wwDBGrid2->value(QStringLiteral("DrugName")).toString());
    edt_Spec->setText(wwDBGrid2->value(QStringLiteral("DrugSpec")).toString());
    edt_Amount->setText(Money::text(book));
    // The counted amount starts at the book amount, so the change starts at 0; selectAll lets the
    // first keystroke replace it.
    edt_RealAmount->setText(Money::text(book));
    edt_ChangeAmount->setText(Money::text(0));
    edt_Cabi->setText(wwDBGrid2->value(QStringLiteral("Cabinet")).toString());
    edt_RealAmount->setFocus(Qt::OtherFocusReason);
    edt_RealAmount->selectAll();
}

void Tfrm_CabinetChange::RealAmountChanged()
{
    if (edt_RealAmount->text().isEmpty() || !m_correct)
        return;
    const auto counted = Money::parseQuantity(edt_RealAmount->text());
    if (!counted) {
        Msg::info(QStringLiteral("请输入数字,请检查!"));
        edt_RealAmount->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The difference goes through Money::roundQuantity before it is shown.
    edt_ChangeAmount->setText(Money::text(Money::roundQuantity(*counted - m_correct->book)));
}

void Tfrm_CabinetChange::BtnOKClick()
{
    const QDateTime now = QDateTime::currentDateTime();
    const auto counted = Money::parseQuantity(edt_RealAmount->text());
    // A counted amount of 0 is accepted; only text that does not parse, or a negative amount, is
    // refused.
    if (!counted || *counted < 0) {
        Msg::info(QString::fromUtf8(BadInputText));
        return;
    }
    if (!m_correct) {
        Msg::info(QStringLiteral("请选择需要调整的库存!"));
        edt_PY->setFocus(Qt::OtherFocusReason);
        return;
    }
    CorrectionInput in;
    in.storageIndex = m_correct->autoIndex;
    in.bookAmount = m_correct->book;
    in.counted = *counted;
    in.memo = edt_Memo->text();
    in.operId = CurrentOperator.Oper_ID;
    in.when = now;
    QString err;
    switch (Wait::run(DM().db(), [&] { return CorrectStock(DM().db(), in, &err); })) {
    case CorrectionOutcome::Corrected:
        break;
    case CorrectionOutcome::BadInput:
        Msg::info(QString::fromUtf8(BadInputText));
        return;
    // Another writer changed the book amount since the row was taken. The row is taken again with
    // its new amount, and the memo typed so far is put back.
    case CorrectionOutcome::BookChanged: {
        // Counted against a book amount that is no longer there: show the row as it is now.
        Msg::info(QStringLiteral("帐面库存已变化,请重新选择!"));
        const QString memo = edt_Memo->text();
        ClearCorrection();
        RunCorrectable();
        if (wwDBGrid2->locate(QStringLiteral("AutoIndex"), in.storageIndex)) {
            TakeCorrectRow();
            edt_Memo->setText(memo);
        } else {
            edt_PY->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // After the notice, this case falls through to the same clearing and reloading as a success.
    case CorrectionOutcome::Failed:
        Notice::failed(QStringLiteral("数据库连接失败!"), QStringLiteral("提示"));
        break;
    }
    ClearCorrection();
    edt_PY->setFocus(Qt::OtherFocusReason);
    // A correction changes the stock shown on both entry tabs, so both lists reload.
    RunCorrectable();
    RunMovable();
    wwDBGrid2->locate(QStringLiteral("AutoIndex"), in.storageIndex);
}

// ---- Lists and prints -----------------------------------------------------------------------

bool Tfrm_CabinetChange::RunCorrections()
{
    const RangeQuery q = CorrectionListQuery(DM().dialect(), DateTimePicker1->date(), DateTimePicker2->date(),
                                             CbbOperator->currentOperId(), Edt_Drug->text());
    Qry_ModiQuery->statement(q.sql, QStringLiteral("Inf.StockDate"), q.binds).totalsStatement(q.totalSql);
    std::optional<RangeTotals> tot;
    // The totals are summed only if the list ran; on failure Tot stays empty and the labels clear.
    if (Qry_ModiQuery->run()) {
        // Count and value of the listed corrections, summed over the list's own rows.
        Sql::Binds binds;
        const QString rows = Qry_ModiQuery->totalsSql(&binds);
        Sql::Error err;
        tot = SumRange(DM().db(), rows, binds, &err);
        if (!tot)
            Notice::failed(err);
    }
    if (!tot) {
        Label18->clear();
        Lab_Total->clear();
        return false;
    }
    Label18->setText(QStringLiteral("库存校正数量：%1 条").arg(tot->count));
    Lab_Total->setText(CorrectionTotalText(tot->value));
    // A total of 0 or more shows in green, a negative total in red.
    Lab_Total->setStyleSheet(tot->value >= 0 ? QStringLiteral("color: green;") : QStringLiteral("color: red;"));
    return true;
}

bool Tfrm_CabinetChange::RunMoves()
{
    const RangeQuery q = MoveListQuery(DM().dialect(), DateTimePicker3->date(), DateTimePicker4->date(), edt_DrugName->text(),
                                       m_separated && cb_Cabinet->isChecked());
    Query1->statement(q.sql, QStringLiteral("C.ChangeDate"), q.binds);
    if (!Query1->run()) {
        Notice::failed(QStringLiteral("数据库连接出错，错误a"));
        return false;
    }
    return true;
}

void Tfrm_CabinetChange::BitBtn3Click()
{
    // The preview prints the rows now in the correction list.
    PreviewList(CorrectionReportDef(), *wwDBGrid3, this);
}

void Tfrm_CabinetChange::BitBtn4Click()
{
    // The to-counter flag is worked out the same way as in RunMoves, and the period line takes the
    // two dates now in the pickers.
    PreviewList(MoveReportDef(m_separated && cb_Cabinet->isChecked(), DateTimePicker3->date(), DateTimePicker4->date()), *wwDBGrid4, this);
}

Rpt::ReportDef CorrectionReportDef()
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("库存校正记录");
    def.title = ReportStoreName + QStringLiteral("库存校正记录");
    def.column(QStringLiteral("时间"), QStringLiteral("StockDate"), 32).fmt(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    def.column(QStringLiteral("药品通用名"), QStringLiteral("DrugName"), 36);
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 22);
    def.column(QStringLiteral("调整量"), QStringLiteral("StockAmount"), 16).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("生产批号"), QStringLiteral("ProductNo"), 20);
    def.column(QStringLiteral("调整说明"), QStringLiteral("ActionMemo"), 40);
    def.column(QStringLiteral("操作员"), QStringLiteral("OperName"), 18);
    return def;
}

Rpt::ReportDef MoveReportDef(bool toCounter, const QDate& from, const QDate& to)
{
    // The to-counter flag picks the title here and the heading of the Cabinet2 column below.
    const QString what = toCounter ? QStringLiteral("药品从仓库调拨到货柜记录") : QStringLiteral("库存调整记录");
    Rpt::ReportDef def;
    def.caption = what;
    def.title = ReportStoreName + what;
    def.line(from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ")
             + to.toString(QStringLiteral("yyyy-MM-dd")));
    def.column(QStringLiteral("药品通用名"), QStringLiteral("DrugName"), 30);
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 18);
    def.column(QStringLiteral("批号"), QStringLiteral("ProductNo"), 16);
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 30);
    def.column(QStringLiteral("调整时间"), QStringLiteral("ChangeDate"), 20).fmt(QStringLiteral("yyyy-mm-dd"));
    def.column(QStringLiteral("调整前仓库"), QStringLiteral("Cabinet1"), 18);
    def.column(toCounter ? QStringLiteral("调整后货柜") : QStringLiteral("调整后仓库"), QStringLiteral("Cabinet2"), 18);
    def.column(QStringLiteral("进价"), QStringLiteral("Price"), 16).fmt(QStringLiteral("#0.0000")).right();
    def.column(QStringLiteral("调整数量"), QStringLiteral("Amount"), 16).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("调整金额"), QStringLiteral("Total"), 18).fmt(QStringLiteral("#0.00")).right();
    // This column has no field; every row prints an empty text in it.
    def.column(QStringLiteral("备注"), [](const Rpt::Record&) { return QVariant(QString()); }, 16);
    // The report prints in landscape.
    def.landscape();
    return def;
}
