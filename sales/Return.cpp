/*
 * Takes sold lines back at the till. FormShow loads the customer combo, with the walk-in customer
 * at index 0 and ID 0. Enter in the ticket field searches the returnable lines into wwDBGrid1.
 * Choosing a row copies it into m_chosen and fills the fields. Enter then walks price, discount
 * and quantity; the quantity's Enter appends a ReturnLine to m_lines and a matching item to
 * ReturnListView. Item i of the list always belongs to m_lines[i], and the LED sums their refunds.
 * "退药" hands m_lines to ConfirmReturn and clears the screen only when the return is written.
 */
#include "sales/Return.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Money.h"
#include "app/Msg.h"
#include "app/PrintHelpers.h"
#include "app/Sql.h"
#include "app/ui/Named.h"
#include "app/ui/QueryList.h"
#include "app/ui/UiHelpers.h"
#include "sales/ReturnUi.h"
#include "Notice.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace ReturnUi;

namespace {

// Shown when the quantity entered is 0 or below.
const char* const RefusedText = "请输入大于0的数值!";
// Shown for ReturnStatus::AlreadyReturned.
const char* const ReturnedMeanwhileText = "该销售记录已经退货!";

// Columns of the return list.
enum ListColumn {
    // The order matches the header labels and the widths array; ColumnCount sizes both and sets
    // the tree's column count.
    ColName, ColSpec, ColMaker, ColUnit, ColQuantity, ColPrice, ColRefund, ColBatch, ColDrug, ColSalePrice,
    ColDiscount, ColInPrice, ColSaleIndex, ColTicket, ColumnCount
};

// A number as typed back into a field: up to four decimals, no trailing zeros.
QString numberText(double v)
{
    return FormatFloat(QStringLiteral("0.####"), v);
}

QString refundText(double v)
{
    // Width 5 with two decimals pads small sums with leading spaces: 3.5 gives " 3.50" and 123.456
    // gives "123.46". The list trims the text, while edtReturnSum keeps it as is.
    return QString::asprintf("%5.2f", v);
}

bool isEnter(QEvent* e)
{
    // Only key presses count, and Ui::isEnterKey decides which keys are Enter.
    return e->type() == QEvent::KeyPress && Ui::isEnterKey(static_cast<QKeyEvent*>(e)->key());
}

} // namespace

TfrmReturn::TfrmReturn(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmReturn"));
    setWindowTitle(QStringLiteral("退货处理"));
    buildUi();
    // With m_lines empty, the LED starts at "0.00".
    updateLed();
}

void TfrmReturn::buildUi()
{
    auto* top = new QVBoxLayout(this);

    auto* upper = new QHBoxLayout;
    auto* entry = new QGroupBox(this);
    auto* g = new QGridLayout(entry);
    edtNo = named(new QLineEdit(entry), "edtNo");
    CBCustomer = named(new QComboBox(entry), "CBCustomer");
    addField(g, 0, 0, QStringLiteral("小票NO(日期)"), edtNo);
    // A whole ticket number ("yyyymmddhhnnss") shows whole.
    Ui::fitText(edtNo, QStringLiteral("20260302120000"));
    addField(g, 0, 1, QStringLiteral("客户"), CBCustomer);

    auto* chosen = new QGroupBox(entry);
    auto* cg = new QGridLayout(chosen);
    // The group shows the sale line under the cursor; these fields are only filled by
    // showChosenLine and emptied by clearEntry.
    edtDrugName = readOnlyEdit(chosen);
    edtDrugSpec = readOnlyEdit(chosen);
    edtAmount = readOnlyEdit(chosen);
    edtPrice = readOnlyEdit(chosen);
    edtSum = readOnlyEdit(chosen);
    edtDiscount = readOnlyEdit(chosen);
    // The name and the 规格 a line each, across the group: whole beside the return
    // list on a 1024-pixel screen.
    addField(cg, 0, 0, QStringLiteral("通 用 名"), edtDrugName);
    cg->addWidget(edtDrugName, 0, 1, 1, 3);
    addField(cg, 1, 0, QStringLiteral("药品规格"), edtDrugSpec);
    cg->addWidget(edtDrugSpec, 1, 1, 1, 3);
    Ui::fitChars(edtDrugName, Ui::NameChars);
    addField(cg, 2, 0, QStringLiteral("数量"), edtAmount);
    addField(cg, 2, 1, QStringLiteral("单价"), edtPrice);
    addField(cg, 3, 0, QStringLiteral("金额"), edtSum);
    addField(cg, 3, 1, QStringLiteral("折扣"), edtDiscount);
    g->addWidget(chosen, 1, 0, 1, 4);

    edtReturnPrice = named(new QLineEdit(entry), "edtReturnPrice");
    edtReturnDiscount = named(new QLineEdit(entry), "edtReturnDiscount");
    edtReturnAmount = named(new QLineEdit(entry), "edtReturnAmount");
    // Read-only: the refund is written only by refundFromFields and ChooseLine.
    edtReturnSum = named(readOnlyEdit(entry), "edtReturnSum");
    addField(g, 2, 0, QStringLiteral("退货单价"), edtReturnPrice);
    addField(g, 2, 1, QStringLiteral("折扣"), edtReturnDiscount);
    addField(g, 3, 0, QStringLiteral("退货数量"), edtReturnAmount);
    addField(g, 3, 1, QStringLiteral("退货金额"), edtReturnSum);
    upper->addWidget(entry);

    auto* right = new QVBoxLayout;
    auto* ledRow = new QHBoxLayout;
    ledRow->addWidget(new QLabel(QStringLiteral("总计")));
    // Twelve digits, enough for the total as "%4.2f" formats it.
    LED = named(new QLCDNumber(12, this), "LED");
    LED->setSegmentStyle(QLCDNumber::Flat);
    LED->setMinimumHeight(40);
    ledRow->addWidget(LED, 1);
    right->addLayout(ledRow);
    ReturnListView = named(new QTreeWidget(this), "ReturnListView");
    ReturnListView->setRootIsDecorated(false);
    ReturnListView->setColumnCount(ColumnCount);
    ReturnListView->setHeaderLabels({QStringLiteral("药品通用名"), QStringLiteral("规格"), QStringLiteral("产地"), QStringLiteral("单位"),
                                     QStringLiteral("退货数量"), QStringLiteral("退货单价"), QStringLiteral("退货金额"), QStringLiteral("批号"),
                                     QStringLiteral("药品代码"), QStringLiteral("原售价"), QStringLiteral("折扣"), QStringLiteral("原进价"),
                                     QStringLiteral("序号"), QStringLiteral("小票号")});
    ReturnListView->header()->setSectionResizeMode(QHeaderView::Interactive);
    // Widths for what each column holds; the maker moves behind the refund, so that name, spec,
    // unit, quantity, price and refund show without scrolling.
    const int widths[ColumnCount] = {110, 70, 80, 36, 60, 64, 64, 70, 60, 60, 40, 60, 40, 110};
    // Each column is at least as wide as its title, so no title is cut even where the preset width
    // is smaller.
    for (int c = 0; c < ColumnCount; ++c)
        ReturnListView->setColumnWidth(c, std::max(widths[c], ColumnTitleWidth(ReturnListView->header(), ReturnListView->headerItem()->text(c))));
    // Only the visual order moves. Logical indices stay as the enum has them, so setText(ColMaker,
    // …) still fills the maker column.
    ReturnListView->header()->moveSection(ColMaker, ColRefund);
    right->addWidget(ReturnListView, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnReturn = named(new QPushButton(QStringLiteral("退药"), this), "BtnReturn");
    BitBtn1 = named(new QPushButton(QStringLiteral(" 取消"), this), "BitBtn1");
    buttons->addWidget(BtnReturn);
    buttons->addWidget(BitBtn1);
    right->addLayout(buttons);
    upper->addLayout(right, 1);
    top->addLayout(upper);

    wwDBGrid1 = named(new QueryList(this), "wwDBGrid1");
    wwDBGrid1->setColumns({{QStringLiteral("SaleTime"), QStringLiteral("销售时间"), 90, ColFmt::Date, QStringLiteral("S.SaleTime")},
                           {QStringLiteral("DrugName"), QStringLiteral("药品通用名"), 150},
                           {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 100},
                           {QStringLiteral("IsRecipe"), QStringLiteral("OTC"), 40, ColFmt::TickInverse},
                           {QStringLiteral("SaleAmount"), QStringLiteral("数量"), 60, ColFmt::Money, QStringLiteral("S.SaleAmount")},
                           {QStringLiteral("Doses"), QStringLiteral("付数"), 40, QStringLiteral("0.##"), QStringLiteral("Doses")},
                           {QStringLiteral("OutPrice"), QStringLiteral("单价"), 60, ColFmt::Money, QStringLiteral("S.OutPrice")},
                           {QStringLiteral("Discount"), QStringLiteral("折扣"), 50, ColFmt::Money, QStringLiteral("S.Discount")},
                           {QStringLiteral("SaleSum"), QStringLiteral("金额"), 70, ColFmt::Money},
                           {QStringLiteral("OperName"), QStringLiteral("销售员"), 70},
                           {QStringLiteral("TicketNo"), QStringLiteral("小票"), 130, ColFmt::Text, QStringLiteral("S.TicketNo")}});
    // An empty ticket field finds every returnable line: PostgreSQL sends the first rows first.
    wwDBGrid1->setFirstRows(500);
    top->addWidget(wwDBGrid1, 1);

    // These widgets send their keys here first: Enter on the ticket and the three return fields,
    // and "." on the return list.
    for (QWidget* w : {static_cast<QWidget*>(edtNo), static_cast<QWidget*>(edtReturnPrice), static_cast<QWidget*>(edtReturnDiscount),
                       static_cast<QWidget*>(edtReturnAmount), static_cast<QWidget*>(ReturnListView)})
        w->installEventFilter(this);
    connect(CBCustomer, &QComboBox::currentIndexChanged, this, &TfrmReturn::CBCustomerChange);
    // rowChosen takes a line into m_chosen, while currentRowChanged only shows the row under the
    // cursor without taking it.
    connect(wwDBGrid1, &QueryList::rowChosen, this, &TfrmReturn::ChooseLine);
    connect(wwDBGrid1, &QueryList::currentRowChanged, this, &TfrmReturn::showChosenLine);
    connect(ReturnListView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { RemoveListRow(item); });
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmReturn::BitBtn1Click);
    connect(BtnReturn, &QPushButton::clicked, this, &TfrmReturn::BtnReturnClick);
}

void TfrmReturn::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Spontaneous shows come from the window system, such as a restore after minimizing, and leave
    // the screen as it was. FormShow does not empty the return list either way.
    if (!e->spontaneous())
        FormShow();
}

bool TfrmReturn::eventFilter(QObject* o, QEvent* e)
{
    // Enter is consumed on each of these fields, so it goes no further than the handler chosen
    // here.
    if (isEnter(e)) {
        if (o == edtNo) {
            SearchReturnableSales();
            return true;
        }
        if (o == edtReturnPrice) {
            edtReturnPriceEnter();
            return true;
        }
        if (o == edtReturnDiscount) {
            edtReturnDiscountEnter();
            return true;
        }
        if (o == edtReturnAmount) {
            edtReturnAmountEnter();
            return true;
        }
    }
    // The "." is consumed, so the list does not also use it for its own key search.
    if (o == ReturnListView && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->text() == QLatin1String(".")) {
        RemoveListRow(ReturnListView->currentItem());
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void TfrmReturn::FormShow()
{
    // m_customers is kept index for index with the combo, which customerId relies on.
    m_customers.clear();
    {
        // Clearing and refilling the combo would emit currentIndexChanged and so run
        // CBCustomerChange; the blocker holds that back until index 0 is set.
        const QSignalBlocker block(CBCustomer);
        CBCustomer->clear();
        m_customers.push_back({QStringLiteral("普通客户"), 0});
        CBCustomer->addItem(m_customers.front().Name);
        const auto rows = Sql::rows(DM().db(), QStringLiteral("select Customer_ID,Name from Customer order by Name,Customer_ID"));
        // When the customers cannot be read, the combo keeps only the walk-in entry and the rest
        // of the reset below is skipped.
        if (!rows) {
            Notice::failed();
            return;
        }
        for (const QSqlRecord& r : *rows) {
            m_customers.push_back({r.value(1).toString().trimmed(), r.value(0).toInt()});
            CBCustomer->addItem(m_customers.back().Name);
        }
        CBCustomer->setCurrentIndex(0);
    }
    wwDBGrid1->clearQuery();
    m_chosen = QSqlRecord();
    edtNo->clear();
    clearEntry();
    edtNo->setFocus(Qt::OtherFocusReason);
}

int TfrmReturn::customerId() const
{
    const int i = CBCustomer->currentIndex();
    // An index outside m_customers, such as -1 on an empty combo, gives 0, the same ID as the
    // walk-in customer.
    return i >= 0 && i < static_cast<int>(m_customers.size()) ? m_customers[static_cast<size_t>(i)].Customer_ID : 0;
}

void TfrmReturn::SearchReturnableSales()
{
    // The search uses the ticket text and the chosen customer, for the current dialect.
    const ReturnableSearch s = ReturnableLinesQuery(DM().dialect(), edtNo->text(), customerId());
    // A new search forgets the line taken before: nothing of it stays in the fields.
    m_chosen = QSqlRecord();
    clearEntry();
    wwDBGrid1->setQuery(s.sql, s.binds, ReturnableLinesOrder());
    wwDBGrid1->setFocus(Qt::OtherFocusReason);
}

void TfrmReturn::CBCustomerChange()
{
    // With an empty ticket field, a change of customer does not search.
    if (!edtNo->text().isEmpty())
        SearchReturnableSales();
}

void TfrmReturn::showChosenLine(int row)
{
    // No current row: only the six display fields are emptied, while the return fields and
    // m_chosen stay.
    if (row < 0) {
        for (QLineEdit* e : {edtDrugName, edtDrugSpec, edtAmount, edtPrice, edtSum, edtDiscount})
            e->clear();
        return;
    }
    const auto v = [this, row](const char* field) { return wwDBGrid1->valueAt(row, QString::fromLatin1(field)); };
    edtDrugName->setText(v("DrugName").toString());
    edtDrugSpec->setText(v("DrugSpec").toString());
    edtAmount->setText(Money::text(v("TotalAmount").toDouble()));
    edtPrice->setText(Money::text(v("OutPrice").toDouble()));
    edtSum->setText(Money::text(v("SaleSum").toDouble()));
    edtDiscount->setText(Money::text(v("Discount").toDouble()));
}

void TfrmReturn::ChooseLine(int row, bool byEnter)
{
    // A negative row takes nothing and leaves the earlier line chosen.
    if (row < 0)
        return;
    // The line taken is remembered: the grid's cursor may move before the quantity is entered.
    wwDBGrid1->selectRowIndex(row);
    m_chosen = rowRecord(wwDBGrid1, row,
                             {QStringLiteral("AutoIndex"), QStringLiteral("TicketNo"), QStringLiteral("Drug_ID"),
                              QStringLiteral("DrugName"), QStringLiteral("DrugSpec"), QStringLiteral("Manufacturer"),
                              QStringLiteral("DrugUnit"), QStringLiteral("ProductNo"), QStringLiteral("OutPrice"),
                              QStringLiteral("TotalAmount"), QStringLiteral("Discount"), QStringLiteral("SaleSum"),
                              QStringLiteral("InPrice")});
    showChosenLine(row);
    const auto v = [this](const char* field) { return m_chosen.value(QString::fromLatin1(field)); };
    // As the line shows them (two decimals), ready to be typed over.
    edtReturnPrice->setText(Money::text(v("OutPrice").toDouble()));
    edtReturnAmount->setText(Money::text(v("TotalAmount").toDouble()));
    edtReturnDiscount->setText(Money::text(v("Discount").toDouble()));
    edtReturnSum->setText(refundText(v("SaleSum").toDouble()));
    // Only a choice made by Enter moves the focus on to the price, with its text selected to be
    // typed over.
    if (byEnter) {
        edtReturnPrice->setFocus(Qt::OtherFocusReason);
        edtReturnPrice->selectAll();
    }
}

// Reads price, discount and quantity; shows the refund. False, after the message, when a
// field is not a number, the price or discount is below 0 or the refund per unit is above the
// chosen line's sale price.
bool TfrmReturn::refundFromFields()
{
    const auto price = Money::parsePrice(edtReturnPrice->text());
    const auto discount = Money::parsePrice(edtReturnDiscount->text());
    const auto quantity = Money::parseQuantity(edtReturnAmount->text());
    // With no line chosen, the bound is Money::MaxAmount, so only the other checks can refuse.
    const double salePrice = m_chosen.isEmpty() ? Money::MaxAmount : m_chosen.value(QStringLiteral("OutPrice")).toDouble();
    if (!price || !discount || !quantity || !RefundPriceAllowed(*price, *discount, salePrice)) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    edtReturnSum->setText(refundText(ReturnRefund(*quantity, *price, *discount)));
    return true;
}

void TfrmReturn::edtReturnPriceEnter()
{
    // Focus moves on only when the fields are accepted; after the error message it stays on the
    // price.
    if (refundFromFields())
        edtReturnDiscount->setFocus(Qt::OtherFocusReason);
}

void TfrmReturn::edtReturnDiscountEnter()
{
    if (refundFromFields())
        edtReturnAmount->setFocus(Qt::OtherFocusReason);
}

void TfrmReturn::edtReturnAmountEnter()
{
    // Enter with no line chosen is ignored without a message.
    if (m_chosen.isEmpty())
        return;
    // A sale line already in the list, matched by AutoIndex, is not added a second time, and no
    // message is shown.
    const int saleIndex = m_chosen.value(QStringLiteral("AutoIndex")).toInt();
    for (const ReturnLine& l : m_lines)
        if (l.saleIndex == saleIndex)
            return;
    const auto quantity = Money::parseQuantity(edtReturnAmount->text());
    if (!quantity) {
        Msg::error(QString::fromUtf8(BadInputText));
        return;
    }
    if (*quantity <= 0) {
        Msg::error(QString::fromUtf8(RefusedText));
        return;
    }
    const double total = m_chosen.value(QStringLiteral("TotalAmount")).toDouble();
    // Asking for more than was sold sets the field to the sold quantity and adds nothing. For
    // example, with 3 sold and 5 typed, the field shows 3.00, and a second Enter adds all 3.
    if (*quantity > total) {
        edtReturnAmount->setText(Money::text(total));
        return;
    }
    // This checks price and discount against the line and writes the refund before anything is
    // added.
    if (!refundFromFields())
        return;

    ReturnLine l;
    l.saleIndex = saleIndex;
    l.ticketNo = m_chosen.value(QStringLiteral("TicketNo")).toString();
    l.drugId = m_chosen.value(QStringLiteral("Drug_ID")).toInt();
    l.productNo = m_chosen.value(QStringLiteral("ProductNo")).toString();
    l.quantity = *quantity;
    // Both texts parse here, as refundFromFields has just accepted the same texts.
    l.price = *Money::parsePrice(edtReturnPrice->text());
    l.discount = *Money::parsePrice(edtReturnDiscount->text());
    l.inPrice = m_chosen.value(QStringLiteral("InPrice")).toDouble();
    // The line and its list item are appended together, keeping index i of m_lines and of
    // ReturnListView in step.
    m_lines.push_back(l);

    auto* item = new QTreeWidgetItem(ReturnListView);
    const auto v = [this](const char* field) { return m_chosen.value(QString::fromLatin1(field)).toString(); };
    item->setText(ColName, v("DrugName"));
    item->setText(ColSpec, v("DrugSpec"));
    item->setText(ColMaker, v("Manufacturer"));
    item->setText(ColUnit, v("DrugUnit"));
    item->setText(ColQuantity, numberText(l.quantity));
    item->setText(ColPrice, numberText(l.discountedPrice()));
    item->setText(ColRefund, refundText(l.refund()).trimmed());
    item->setText(ColBatch, l.productNo);
    item->setText(ColDrug, QString::number(l.drugId));
    item->setText(ColSalePrice, numberText(m_chosen.value(QStringLiteral("OutPrice")).toDouble()));
    // The discount column keeps the text as typed, not reformatted.
    item->setText(ColDiscount, edtReturnDiscount->text());
    item->setText(ColInPrice, numberText(l.inPrice));
    item->setText(ColSaleIndex, QString::number(l.saleIndex));
    item->setText(ColTicket, l.ticketNo);
    updateLed();
    // The focus goes back to the grid for the next line, while m_chosen stays set.
    wwDBGrid1->setFocus(Qt::OtherFocusReason);
}

void TfrmReturn::RemoveListRow(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The item's index in the tree is the index of its line in m_lines. An item outside that range
    // is left alone.
    const int i = ReturnListView->indexOfTopLevelItem(item);
    if (i < 0 || i >= static_cast<int>(m_lines.size()))
        return;
    delete item;
    m_lines.erase(m_lines.begin() + i);
    // The total always equals the listed refunds.
    updateLed();
}

void TfrmReturn::updateLed()
{
    double sum = 0;
    // Each refund is rounded before it is added, so the total is the sum of the rounded refunds,
    // e.g. 12.5 shows as "12.50".
    for (const ReturnLine& l : m_lines)
        sum += Money::round(l.refund());
    LED->display(QString::asprintf("%4.2f", sum));
}

void TfrmReturn::BitBtn1Click()
{
    // The list, the lines and the LED are cleared together, so they stay equal.
    ReturnListView->clear();
    m_lines.clear();
    updateLed();
}

void TfrmReturn::clearEntry()
{
    for (QLineEdit* e : {edtReturnPrice, edtReturnDiscount, edtReturnAmount, edtReturnSum, edtDrugName, edtDrugSpec, edtAmount,
                         edtPrice, edtSum, edtDiscount})
        e->clear();
}

void TfrmReturn::BtnReturnClick()
{
    // An empty list writes nothing and asks nothing.
    if (m_lines.empty())
        return;
    if (!Msg::askOkCancel(QStringLiteral("确信退药么？"), QStringLiteral("退药确认")))
        return;
    // The return is written for the chosen customer and the current operator at the present time.
    const ReturnResult r = ConfirmReturn(DM().db(), m_lines, customerId(), CurrentOperator.Oper_ID, QDateTime::currentDateTime());
    switch (r.status) {
    case ReturnStatus::Returned:
        break;
    case ReturnStatus::AlreadyReturned:
        // Another till took this line back meanwhile: nothing was written, the list stays.
        Msg::error(QString::fromUtf8(ReturnedMeanwhileText));
        return;
    // These outcomes show the same input message, and the list is kept for correction.
    case ReturnStatus::Invalid:
    case ReturnStatus::TooMany:
    case ReturnStatus::PriceTooHigh:
        Msg::error(QString::fromUtf8(BadInputText));
        return;
    case ReturnStatus::Failed:
        // A database failure also keeps the list, so it can be sent again.
        Notice::failed(QString::fromUtf8(DbErrorText));
        return;
    }
    // Only a written return resets the list, the LED, the search, the chosen line and the fields.
    BitBtn1Click();
    wwDBGrid1->clearQuery();
    m_chosen = QSqlRecord();
    edtNo->clear();
    clearEntry();
    edtNo->setFocus(Qt::OtherFocusReason);
}

TfrmReturn* frmReturn()
{
    // The QPointer turns null when the window is destroyed, so a new parentless window is built on
    // the next call.
    static QPointer<TfrmReturn> instance;
    if (!instance)
        instance = new TfrmReturn;
    return instance;
}
