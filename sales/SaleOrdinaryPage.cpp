/*
 * Drives the ordinary-drug sale page. Typing in the code field reruns a stock search into the
 * list. A chosen or exact-code row is captured into m_taken. The amount, saler and price keys then
 * lead the cashier through the stock check and the insert of a sale line. TakeStockRow must run
 * first, because CheckSaleStock and AddSaleLine return false while nothing is taken, and
 * clearEntry drops the taken row again. The member-price box follows the session's customer, and
 * the price charged is the member price when that box is shown and its text parses. The search
 * list's column order and widths are loaded from, and saved to, one section of the grid layout
 * file.
 */
#include "sales/SaleOrdinaryPage.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/ui/QueryList.h"
#include "sales/CustomerDisplay.h"
#include "sales/GridLayout.h"
#include "sales/SaleLines.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The section of the grid layout file that holds the search list's columns; loadGridLayout and
// saveGridLayout must both use it.
const QString LayoutSection = QStringLiteral("frmSalewwDBGrid1");

// One column of the search list: the stock query's field, its header title, its default width in
// characters and its ColFmt display format.
struct SearchColumn {
    const char* field;
    const char* title;
    int chars;
    const char* format;
};

// Every column of the search list, shown while no layout is stored: first what the cashier
// reads to pick a batch (which drug, how much is left, the price, which batch and where), then
// the rest.
constexpr SearchColumn SearchColumns[] = {
    {"DrugName", "通用名", 20, ColFmt::Text},
    {"DrugSpec", "规格", 12, ColFmt::Text},
    {"DrugUnit", "单位", 5, ColFmt::Text},
    {"StockAmount", "库存量", 8, ColFmt::Money},
    {"OutPrice", "零售价", 9, ColFmt::Price4},
    {"ProductNo", "批号", 10, ColFmt::Text},
    {"ValidTime", "有效期", 8, ColFmt::Text},
    {"CabinetName", "货位", 10, ColFmt::Text},
    {"Manufacturer", "生产企业", 20, ColFmt::Text},
    {"OutPrice1", "会员价1", 9, ColFmt::Price4},
    {"SecondName", "简称", 12, ColFmt::Text},
    {"DrugKind", "类型", 8, ColFmt::Text},
    {"IsRecipe", "处方药", 6, ColFmt::YesNo},
    {"IsSpecial", "特殊药品", 6, ColFmt::YesNo},
    {"QryType", "查找方式", 6, ColFmt::Text},
    {"AutoIndex", "库存号", 7, ColFmt::Text},
    {"Stock_Index", "入库号", 17, ColFmt::Text},
    {"Drug_ID", "药品编号", 7, ColFmt::Text},
    {"PY_Code", "拼音码", 10, ColFmt::Text},
    {"d_Code", "五笔码", 10, ColFmt::Text},
    {"item_code", "条形码", 14, ColFmt::Text},
    {"StockDate", "入库日期", 10, ColFmt::Date},
    {"InPrice", "进价", 9, ColFmt::Price4},
    {"OutPrice2", "会员价2", 9, ColFmt::Price4},
    {"OutPrice3", "会员价3", 9, ColFmt::Price4},
    {"OutPrice4", "会员价4", 9, ColFmt::Price4},
    {"PFPrice", "批发价", 8, ColFmt::Price4},
};

// Matches the field name without regard to case, so a stored "drugname" still finds "DrugName".
// Returns nullptr for a field not in SearchColumns, and loadGridLayout then drops that entry.
const SearchColumn* searchColumn(const QString& field)
{
    for (const SearchColumn& c : SearchColumns)
        if (field.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

} // namespace

// Hands the base page its object names and the two switches. It then adds the member-price label
// and box at row 0, columns 6 and 7 of the entry grid, hidden until showMemberPrice shows them.
// edtOnce is a hidden dose count that starts at "1", so in the stock check doses times quantity is
// just the quantity.
TSaleOrdinaryPage::TSaleOrdinaryPage(SaleSession* session, QWidget* parent)
    : TSaleEntryPage(session,
                     {"TabSheet1", "数量", {"edtPY", "edtAmount", "LblUnit", "edtPrice", "edtName", "edtSpec", "CB_Saler", "EdtCNo", "CBCustomer"},
                      {"wwDBGrid2", "BitBtn1", "BitBtn3", "CB_Print1", "CB_doublePrint1"}, "LMDLEDLabel1", "wwDBGrid1", "btnRecipe",
                      /*searchFollowsStock=*/true, /*priceEmptiesOnLeave=*/false},
                     parent)
{
    QGroupBox* group = m_entry.box;
    Label53 = new QLabel(QStringLiteral("会员价"), group);
    Label53->setObjectName(QStringLiteral("Label53"));
    edt_hyPrice = SaleReadOnlyEdit(group, "edt_hyPrice");
    edtOnce = new QLineEdit(QStringLiteral("1"), group);
    edtOnce->setObjectName(QStringLiteral("edtOnce"));
    edtOnce->hide();
    Label53->hide();
    edt_hyPrice->hide();
    m_entry.grid->addWidget(Label53, 0, 6);
    m_entry.grid->addWidget(edt_hyPrice, 0, 7);

    // While the cashier types, the list pages in TypingPageSize rows.
    wwDBGrid1->setPageRows(StreamModel::TypingPageSize);
    wwDBGrid1->horizontalHeader()->setSectionsMovable(true);
    // These three filters let eventFilter see mouse releases on the list and its header, so a
    // dragged or resized column is saved.
    wwDBGrid1->viewport()->installEventFilter(this);
    wwDBGrid1->horizontalHeader()->installEventFilter(this);
    wwDBGrid1->horizontalHeader()->viewport()->installEventFilter(this);

    // Every change of the code text reruns the search through edtPYChange. A customer shown by the
    // people boxes reshows the member price, and the call below sets the boxes for the customer
    // already chosen.
    connect(edtPY, &QLineEdit::textChanged, this, &TSaleOrdinaryPage::edtPYChange);
    connect(m_people, &SalePeopleBoxes::customerShown, this, &TSaleOrdinaryPage::showMemberPrice);
    showMemberPrice();
}

// The label text comes from the customer: empty when it has no member price, 批发价 for type 2,
// otherwise 会员价.
void TSaleOrdinaryPage::showMemberPrice()
{
    const bool shown = session().memberPriceShown();
    Label53->setText(session().customer().priceLabel());
    Label53->setVisible(shown);
    edt_hyPrice->setVisible(shown);
    // A customer chosen after the row was taken gets the row's price of that customer.
    if (!shown)
        edt_hyPrice->clear();
    else if (m_taken)
        edt_hyPrice->setText(SalePriceText(MemberPrice(*m_taken, session().memberLevel())));
}

// Drops the taken row before anything else, so a later Enter cannot insert the previous row. It
// then empties the base fields and this page's own dose, price and member-price boxes.
void TSaleOrdinaryPage::clearEntry()
{
    m_taken.reset();
    TSaleEntryPage::clearEntry();
    edtOnce->clear();
    edtPrice->clear();
    edt_hyPrice->clear();
}

void TSaleOrdinaryPage::formShow()
{
    // Price editing: allowed by the setting, or for the owner.
    const bool editable = !Settings().salePriceLocked()
                          || CurrentOperator.OperLevel;
    // A locked price box is made read-only and painted in the button colour, so it looks different
    // from a field that can be typed into.
    edtPrice->setReadOnly(!editable);
    QPalette pal = edtPrice->palette();
    pal.setColor(QPalette::Base, editable ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    edtPrice->setPalette(pal);
    // The order matters: people and total first, then the stored column layout, then the search
    // that fills those columns, and last the focus back to the code field.
    showPeopleAndTotal();
    loadGridLayout();
    SearchSaleStock();
    edtPY->setFocus(Qt::OtherFocusReason);
}

// ---- Stock search ---------------------------------------------------------------------------

SaleStockSearch TSaleOrdinaryPage::stockSearch() const
{
    // Searches the code field's text for the current operator; countersOnly follows the
    // cabinet-split setting.
    SaleStockSearch s;
    s.text = edtPY->text();
    s.operId = CurrentOperator.Oper_ID;
    s.countersOnly = Settings().cabinetSplit();
    s.ordinaryPage = true;
    return s;
}

void TSaleOrdinaryPage::SearchSaleStock()
{
    // Builds the SQL, the binds and the order for the search and passes them to the list through
    // setQuery.
    const SaleStockSearch s = stockSearch();
    const SaleStockSearchList list = SaleStockSearchFor(DM().db(), s);
    wwDBGrid1->setQuery(list.sql, list.binds, list.order);
}

bool TSaleOrdinaryPage::exactItemFirst() const
{
    // Both emptiness checks come before valueAt, so row 0 is read only when it exists. "Item" in
    // QryType is the mark tested for an item-code row.
    return !edtPY->text().isEmpty() && !wwDBGrid1->isEmpty()
           && wwDBGrid1->valueAt(0, QStringLiteral("QryType")).toString() == QLatin1String("Item");
}

void TSaleOrdinaryPage::edtPYChange(const QString& text)
{
    // In barcode mode the code is handled on Enter, in codeTyped. m_inChange stops the setText
    // below from re-entering this slot.
    if (BarcodeInputMode || m_inChange)
        return;
    QString t = text;
    if (t.endsWith(QLatin1Char('\r')) || t.endsWith(QLatin1Char('\n'))) {
        // A scanner's trailing carriage return is not part of the code.
        t.chop(1);
        // The guard wraps setText because setText emits textChanged again. chop(1) removes one
        // character, so "123\r" becomes "123".
        m_inChange = true;
        edtPY->setText(t);
        m_inChange = false;
    }
    SearchSaleStock();
    // An exact item code is taken at once only when no longer sellable code starts with it:
    // typing "123" must not stop at "12". Otherwise Enter takes it.
    if (!exactItemFirst())
        return;
    // A failed check is treated like a longer code being present: the row then waits for Enter
    // instead of being taken.
    bool failed = false;
    if (LongerSellableItemCode(DM().db(), stockSearch(), &failed) || failed)
        return;
    // Selecting row 0 makes it the current record that TakeStockRow captures. The check then only
    // moves the focus (addAtOnce false) and inserts nothing.
    wwDBGrid1->selectRowIndex(0);
    TakeStockRow();
    CheckSaleStock(false);
}

void TSaleOrdinaryPage::codeTyped()
{
    // Outside barcode mode the search is already current from typing. Enter therefore either takes
    // an item-code row that was waiting, or moves into the list so the cashier can choose.
    if (!BarcodeInputMode) {
        if (exactItemFirst()) { // an item code that waited for Enter
            wwDBGrid1->selectRowIndex(0);
            TakeStockRow();
            CheckSaleStock(false);
            return;
        }
        wwDBGrid1->setFocus(Qt::OtherFocusReason);
        return;
    }
    // In barcode mode the search runs only now, on Enter. A first row that is not an item-code
    // match leaves the choice to the list. Otherwise the row is taken, checked, shown on the
    // customer display and inserted in one go.
    SearchSaleStock();
    if (wwDBGrid1->isEmpty())
        return;
    if (wwDBGrid1->valueAt(0, QStringLiteral("QryType")).toString() != QLatin1String("Item")) {
        wwDBGrid1->setFocus(Qt::OtherFocusReason);
        return;
    }
    wwDBGrid1->selectRowIndex(0);
    TakeStockRow();
    // A shortage was just reported: no second message from the insert.
    if (!CheckSaleStock(false))
        return;
    sendPriceToDisplay();
    AddSaleLine();
}

// A row chosen in the list is taken and checked without an insert, so the cashier still confirms
// the amount.
void TSaleOrdinaryPage::rowChosen()
{
    TakeStockRow();
    CheckSaleStock(false);
}

void TSaleOrdinaryPage::TakeStockRow()
{
    // When listHasRow(false) says there is no row, nothing changes and the previous taken row
    // stays.
    if (!listHasRow(false))
        return;
    // The row is captured now: the line inserted later is this row, whatever the list shows then.
    m_taken = SaleStockRowFrom(wwDBGrid1->currentRecord());
    showTaken(m_taken->DrugName, m_taken->DrugSpec, m_taken->DrugUnit);
    // One, shown as the lines show their quantities.
    if (edtAmount->text().isEmpty())
        edtAmount->setText(QStringLiteral("1.00"));
    // An amount already typed is kept, but the dose count is reset to 1 on every row taken.
    edtOnce->setText(QStringLiteral("1"));
    // The price box gets the row's retail price; showMemberPrice then fills the member box for the
    // current customer's level.
    edtPrice->setText(SalePriceText(m_taken->OutPrice));
    showMemberPrice();
    edtAmount->setFocus(Qt::OtherFocusReason);
    edtAmount->selectAll();
}

bool TSaleOrdinaryPage::CheckSaleStock(bool addAtOnce)
{
    if (!m_taken)
        return false;
    const auto q = ParseNumber(edtAmount->text());
    const auto d = ParseInt(edtOnce->text());
    // An amount or dose count that does not parse, or a dose count not above zero, fails without a
    // message. A non-positive amount is reported only when the cashier meant to insert
    // (addAtOnce).
    if (!q || !d || *d <= 0)
        return false;
    if (*q <= 0) {
        if (addAtOnce) {
            Msg::error(QStringLiteral("请输入大于0的数值!"));
            edtAmount->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }
    QString error;
    // Free stock is read from the database for this batch (AutoIndex) and drug, not taken from the
    // captured row. An empty result means the read failed.
    const auto free = FreeSaleStock(DM().db(), m_taken->AutoIndex, m_taken->Drug_ID, &error);
    if (!free) {
        databaseFailed(error);
        return false;
    }
    // Compares doses times amount with free stock, allowing 1e-9 so that equal figures pass
    // despite rounding. For example, 2 doses of 1.5 against 3 free passes, and against 2.9 free it
    // fails.
    if (*d * *q > *free + 1e-9) {
        Msg::error(QStringLiteral("库存不够"));
        return false;
    }
    // If the price is locked for this operator, Enter inserts the line at once. Otherwise Enter
    // moves to the price. A check without an insert moves to the price only when jump-to-price is
    // set.
    const bool priceLocked = Settings().salePriceLocked()
                             && !CurrentOperator.OperLevel;
    if (priceLocked && addAtOnce)
        AddSaleLine();
    else if (addAtOnce)
        edtPrice->setFocus(Qt::OtherFocusReason);
    else if (Settings().jumpToPrice())
        edtPrice->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TSaleOrdinaryPage::AddSaleLine()
{
    if (!m_taken) {
        edtPY->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const auto q = ParseNumber(edtAmount->text());
    const auto d = ParseInt(edtOnce->text());
    // Checks run in this order: amount and doses parse, price parses, a price below cost is
    // confirmed by the cashier, doses and amount are above zero, a saler is chosen, then the
    // charged price is above zero.
    if (!q || !d) {
        Msg::error(QStringLiteral("付数输入有误,请检查!"));
        return false;
    }
    const auto price = ParseNumber(edtPrice->text());
    if (!price) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    // A price under the row's purchase price goes ahead only after the cashier answers Yes; No
    // sends the focus back to the price.
    if (*price < m_taken->InPrice && !Msg::askYesNo(QStringLiteral("售价应该高于进价，确定要按此价出售吗？"))) {
        edtPrice->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (*d <= 0) {
        Msg::error(QStringLiteral("请输入大于0的整数!"));
        return false;
    }
    if (*q <= 0) {
        Msg::error(QStringLiteral("请输入大于0的数值!"));
        edtAmount->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!salerChosen())
        return false;
    // The member price replaces the typed price only when its box is shown and parses; an empty
    // member box falls back to the typed price. For example, with a price of 12.00 and a member
    // price of 10.50 shown, outPrice is 10.50.
    double charged = *price;
    if (session().memberPriceShown())
        if (const auto member = ParseNumber(edt_hyPrice->text()))
            charged = *member;
    if (*price <= 0 || charged <= 0) {
        Msg::error(QStringLiteral("请输入大于0的数值!"));
        return false;
    }

    NewSaleLine line;
    line.row = *m_taken;
    line.amount = *q;
    line.once = *d;
    line.outPrice = charged;
    line.operId = CurrentOperator.Oper_ID;
    line.salerId = session().salerId();
    QString error;
    // lineInserted reports a failure or the 库存不够 shortage; afterLineAdded runs only after a
    // successful insert.
    if (!lineInserted(AddSaleLineToTemp(DM().db(), line, &error), error, QStringLiteral("库存不够")))
        return false;
    afterLineAdded();
    return true;
}

// ---- Keys and choices ------------------------------------------------------------------------

void TSaleOrdinaryPage::amountEntered()
{
    // When uniteSalerOperOff is set, Enter in the amount goes to the saler box first; otherwise it
    // runs the stock check, which may insert.
    if (!Settings().uniteSalerOperOff())
        CheckSaleStock(true);
    else
        CB_Saler->setFocus(Qt::OtherFocusReason);
}

bool TSaleOrdinaryPage::salerEntered()
{
    // With a saler chosen the focus moves to the price; with none chosen the error is shown and
    // the focus stays on the saler box.
    if (CB_Saler->currentIndex() >= 0) {
        edtPrice->setFocus(Qt::OtherFocusReason);
        return true;
    }
    Msg::error(QStringLiteral("请输入销售员!"), QStringLiteral("错误！"));
    CB_Saler->setFocus(Qt::OtherFocusReason);
    return true;
}

void TSaleOrdinaryPage::priceEntered()
{
    // The price goes to the customer display before the insert, so the display shows it even when
    // validation then refuses the line.
    sendPriceToDisplay();
    AddSaleLine();
}

QString TSaleOrdinaryPage::chargedPriceText() const
{
    // Uses the member box's text when that box would be visible together with the page, otherwise
    // the typed price. isVisibleTo needs a non-const widget, hence the cast.
    return edt_hyPrice->isVisibleTo(const_cast<TSaleOrdinaryPage*>(this)) ? edt_hyPrice->text() : edtPrice->text();
}

void TSaleOrdinaryPage::sendPriceToDisplay()
{
    SendToCustomerDisplay(QStringLiteral("Price"), chargedPriceText());
}

bool TSaleOrdinaryPage::eventFilter(QObject* o, QEvent* e)
{
    // A mouse release on the list body, the header or the header viewport ends a drag or a resize,
    // so the layout is saved then. Every event still goes on to the base filter.
    if (e->type() == QEvent::MouseButtonRelease
        && (o == wwDBGrid1->viewport() || o == wwDBGrid1->horizontalHeader() || o == wwDBGrid1->horizontalHeader()->viewport()))
        saveGridLayout();
    return TSaleEntryPage::eventFilter(o, e);
}

// ---- Column layout of the search list -------------------------------------------------------------

void TSaleOrdinaryPage::loadGridLayout()
{
    const QFontMetrics fm = wwDBGrid1->horizontalHeader()->fontMetrics();
    // The average character width, at least 1, turns stored character counts into pixels. At 7 px,
    // 10 characters become 10*7+8 = 78 px, unless the title needs more: its advance plus 16.
    const int cw = qMax(1, fm.averageCharWidth());
    // Widths count characters; a column is never narrower than its title.
    auto column = [&](const SearchColumn& c, const QString& title, int chars) {
        return ListColumn{QLatin1String(c.field), title, qMax(chars * cw + 8, fm.horizontalAdvance(title) + 16),
                          QString::fromUtf8(c.format)};
    };
    std::vector<ListColumn> cols;
    // Stored entries with an unknown field are skipped. An empty or absent layout falls back to
    // every SearchColumns entry with its default title and width.
    for (const GridColumnLayout& l : LoadGridLayout(GridLayoutFile(), LayoutSection))
        if (const SearchColumn* c = searchColumn(l.field))
            cols.push_back(column(*c, l.title, l.widthChars));
    if (cols.empty())
        for (const SearchColumn& c : SearchColumns)
            cols.push_back(column(c, QString::fromUtf8(c.title), c.chars));
    QHeaderView* h = wwDBGrid1->horizontalHeader();
    // Back to the natural order before the stored order is applied.
    for (int v = 0; v < h->count(); ++v)
        if (h->logicalIndex(v) != v)
            h->moveSection(h->visualIndex(v), v);
    wwDBGrid1->setColumns(cols);
}

void TSaleOrdinaryPage::saveGridLayout()
{
    const int cw = qMax(1, wwDBGrid1->horizontalHeader()->fontMetrics().averageCharWidth());
    const auto& cols = wwDBGrid1->listModel()->columns();
    QHeaderView* h = wwDBGrid1->horizontalHeader();
    std::vector<GridColumnLayout> layout;
    // Walks the header in visual order, so the saved list keeps the cashier's column order. Hidden
    // sections and indexes outside the model's columns are left out.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (logical < 0 || logical >= static_cast<int>(cols.size()) || h->isSectionHidden(logical))
            continue;
        // The width is turned back into characters with rounding to the nearest, the reverse of
        // loadGridLayout. At 7 px, 78 px gives (78-8+3)/7 = 10.
        const ListColumn& c = cols[static_cast<size_t>(logical)];
        // The widths the cashier set, not those the list widened for its figures or names.
        layout.push_back({c.field, qMax(1, (Ui::declaredColumnWidth(wwDBGrid1, logical) - 8 + cw / 2) / cw), c.title});
    }
    SaveGridLayout(GridLayoutFile(), LayoutSection, layout);
}
