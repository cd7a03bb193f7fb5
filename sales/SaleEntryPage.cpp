/*
 * Builds the shared entry group and the base of the selling pages, and keeps the salesperson,
 * card-number and customer controls in step with a SaleSession in both directions. User changes in
 * the boxes go to the session. The session's signals come back to refill the boxes, redraw the
 * total, or clear the entry and search again. The m_filling flag and signal blockers stop those
 * programmatic updates from being echoed back. Enter on the page's fields is routed through
 * eventFilter: an empty code starts settlement, a typed code moves to the list, and amount and
 * price go to the subclass hooks.
 */
#include "sales/SaleEntryPage.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/ui/QueryList.h"
#include "sales/CustomerDisplay.h"
#include "sales/SaleLines.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

// ---- Entry group and the people boxes -----------------------------------------------------------

SaleEntryGroup BuildSaleEntryGroup(QWidget* parent, const char* amountLabel, const std::array<const char*, 9>& names)
{
    // Every pointer starts as nullptr and is set below, so a returned group always has all its
    // controls.
    SaleEntryGroup e;
    e.box = new QGroupBox(QStringLiteral("药品信息："), parent);
    // The generic lambda returns the pointer with its exact widget type, so each member can be
    // assigned without a cast.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    // The index into names follows the struct's member order; for example, names[6] names the
    // salesperson box and names[8] the customer box.
    e.code = named(new QLineEdit(e.box), names[0]);
    e.amount = named(new QLineEdit(e.box), names[1]);
    e.unit = named(new QLabel(e.box), names[2]);
    e.price = named(new QLineEdit(e.box), names[3]);
    e.name = SaleReadOnlyEdit(e.box, names[4]);
    e.spec = SaleReadOnlyEdit(e.box, names[5]);
    e.saler = named(new QComboBox(e.box), names[6]);
    e.card = named(new QLineEdit(e.box), names[7]);
    e.customer = named(new QComboBox(e.box), names[8]);

    QGroupBox* box = e.box;
    auto label = [box](const char* text) { return new QLabel(QString::fromUtf8(text), box); };
    // The grid is kept in the group so a page can add its own fields to the columns that the
    // shared layout leaves free.
    QGridLayout* g = e.grid = new QGridLayout(box);
    // Each entry gives a label text, its widget, and the label's row and column; the widget goes
    // one column to the right. For example, 单价 at (0,4) puts the price field at (0,5).
    const std::tuple<const char*, QWidget*, int, int> fields[] = {
        {"药品代码", e.code, 0, 0}, {"单价", e.price, 0, 4},  {"通 用 名", e.name, 1, 0}, {"规  格", e.spec, 1, 2},
        {"销售员", e.saler, 1, 4},  {"卡  号", e.card, 2, 0}, {"客  户", e.customer, 2, 2},
    };
    for (const auto& [text, w, row, col] : fields) {
        g->addWidget(label(text), row, col);
        g->addWidget(w, row, col + 1);
    }
    // The amount shares its cell with its unit.
    g->addWidget(label(amountLabel), 0, 2);
    // The amount and its unit label share grid cell (0,3) through a nested row; addLayout makes
    // the grid its owner.
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(e.amount);
    amountRow->addWidget(e.unit);
    g->addLayout(amountRow, 0, 3);
    return e;
}

QString SaleTakenCode(const QString& typed, const QString& pyCode, const QString& itemCode)
{
    // toLongLong sets number only when the whole text parses as a 64-bit integer. "690123" gives
    // itemCode, "12345" is too short and gives pyCode, and "ab1234" gives pyCode. An all-digit
    // text too long to fit in a long long also fails to parse and gives pyCode.
    bool number = false;
    typed.toLongLong(&number);
    return typed.size() < 6 || !number ? pyCode : itemCode;
}

// Parented to the salesperson box, so this object is deleted along with that box.
SalePeopleBoxes::SalePeopleBoxes(SaleSession* session, QComboBox* saler, QLineEdit* cardNo, QComboBox* customer, QWidget* codeField)
    : QObject(saler)
    , m_session(session)
    , m_saler(saler)
    , m_cardNo(cardNo)
    , m_customer(customer)
    , m_codeField(codeField)
{
    // The choices are kept whichever way they change (mouse or keyboard).
    connect(saler, &QComboBox::currentIndexChanged, this, [this](int index) {
        // While fill or showCustomer are changing the box from code, the index is not written back
        // to the session.
        if (!m_filling)
            m_session->setSalerIndex(index);
    });
    connect(customer, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 is what a cleared box reports; it is ignored along with changes made while
        // filling.
        if (m_filling || index < 0)
            return;
        if (!m_session->selectCustomerIndex(index))
            showCustomer(); // the read failed: the list shows the customer as it was
    });
    // textEdited fires only on user edits, not on setText, so showCustomer rewriting the field
    // does not loop back into the session.
    connect(cardNo, &QLineEdit::textEdited, session, &SaleSession::setCustomerCodeText);
    connect(session, &SaleSession::listsChanged, this, &SalePeopleBoxes::fill);
    connect(session, &SaleSession::salespersonChanged, this, [this] {
        // The blocker keeps this programmatic index change from reaching the salesperson handler
        // above.
        const QSignalBlocker b(m_saler);
        m_saler->setCurrentIndex(m_session->salerIndex());
    });
    connect(session, &SaleSession::customerChanged, this, &SalePeopleBoxes::showCustomer);
    connect(session, &SaleSession::customerCodeChanged, this, &SalePeopleBoxes::showCustomer);
    // Both filters feed eventFilter below, which handles Enter in these two controls.
    cardNo->installEventFilter(this);
    customer->installEventFilter(this);
    // Filled once here so the boxes show the session's lists before any session signal arrives.
    fill();
}

void SalePeopleBoxes::fill()
{
    // clear() and the first addItem both change the current index and emit currentIndexChanged;
    // the flag keeps those changes away from the session.
    m_filling = true;
    m_saler->clear();
    for (const TSalerInfo& s : m_session->salers())
        m_saler->addItem(s.OperName);
    // The session's salesperson index is applied only after the items exist; -1 leaves the box
    // with no choice.
    m_saler->setCurrentIndex(m_session->salerIndex());
    m_customer->clear();
    for (const TCustomerInfo& c : m_session->customers())
        m_customer->addItem(c.Name);
    m_filling = false;
    // Called after the flag is reset, because showCustomer sets and clears the flag itself.
    showCustomer();
}

void SalePeopleBoxes::showCustomer()
{
    m_filling = true;
    // An index of -1 leaves the customer box without a current item.
    m_customer->setCurrentIndex(m_session->customer().index);
    m_filling = false;
    // The text is only rewritten when it differs, so an unchanged field keeps its cursor and
    // selection.
    if (m_cardNo->text() != m_session->customerCodeText())
        m_cardNo->setText(m_session->customerCodeText());
    emit customerShown();
}

bool SalePeopleBoxes::eventFilter(QObject* o, QEvent* e)
{
    if (IsEnterKey(e)) {
        if (o == m_cardNo) {
            // When no member matches the code, the focus stays in the card field; the key is
            // consumed either way.
            if (m_session->findCustomerByCode(m_cardNo->text()))
                m_codeField->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (o == m_customer) {
            m_codeField->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    // Every other event, and Enter on any other object, goes to the default handling.
    return QObject::eventFilter(o, e);
}

// ---- The selling page ---------------------------------------------------------------------------

TSaleEntryPage::TSaleEntryPage(SaleSession* session, const SaleEntryPageDecl& decl, QWidget* parent)
    : TSalePage(session, parent)
    , m_priceEmptiesOnLeave(decl.priceEmptiesOnLeave)
{
    setObjectName(QLatin1String(decl.page));
    // The entry group comes first, because the panel, the search list and the people boxes below
    // all take its controls.
    m_entry = BuildSaleEntryGroup(this, decl.amountLabel, decl.entry);

    lines = new SaleLinesPanel(session, decl.lines, this);
    // Linking the panel to the code field lets Enter on its print boxes return here.
    lines->setCodeField(m_entry.code);
    m_total = new QLCDNumber(this);
    m_total->setObjectName(QLatin1String(decl.total));
    m_total->setDigitCount(12);
    m_total->setSegmentStyle(QLCDNumber::Flat);
    m_total->setMinimumHeight(48);
    m_list = new QueryList(this);
    m_list->setObjectName(QLatin1String(decl.list));
    m_list->setSearchField(m_entry.code);

    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("总计"), this));
    totalRow->addWidget(m_total, 1);
    // The button exists only when the declaration names one; otherwise m_recipe stays nullptr.
    if (decl.recipeButton) {
        m_recipe = new QPushButton(QStringLiteral("处方登记"), this);
        m_recipe->setObjectName(QLatin1String(decl.recipeButton));
        // With NoFocus, clicking the button does not take focus away from the entry fields.
        m_recipe->setFocusPolicy(Qt::NoFocus);
        m_recipe->setEnabled(false); // comes with the prescription page
        totalRow->addWidget(m_recipe);
        connect(m_recipe, &QPushButton::clicked, this, &TSaleEntryPage::recipeRequested);
    }
    // The stretch factors split spare height 2:3 between the open lines and the search list.
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_entry.box);
    lay->addWidget(lines, 2);
    lay->addLayout(totalRow);
    lay->addWidget(m_list, 3);

    // Built after the entry group, because it needs the group's salesperson, card and customer
    // controls and uses the code field as the place Enter goes to.
    m_people = new SalePeopleBoxes(session, m_entry.saler, m_entry.card, m_entry.customer, m_entry.code);
    // These four fields get their Enter keys in this class's eventFilter; the card and customer
    // controls are handled by SalePeopleBoxes.
    filterKeys({m_entry.code, m_entry.amount, m_entry.price, m_entry.saler});
    whenRowEntered(m_list, [this] { rowChosen(); });
    connect(session, &SaleSession::linesChanged, this, &TSaleEntryPage::showTotal);
    // A reset sale empties the fields and then searches with the now-empty code.
    connect(session, &SaleSession::saleReset, this, [this] {
        clearEntry();
        search();
    });
    // When the declaration turns this off, a stock change leaves the list as it is.
    if (decl.searchFollowsStock)
        connect(session, &SaleSession::stockChanged, this, [this] { search(); });
    // Shows the session's current total straight away, before any linesChanged signal.
    showTotal();
}

QWidget* TSaleEntryPage::codeField() const
{
    return m_entry.code;
}

void TSaleEntryPage::showPeopleAndTotal()
{
    // The cashier is the salesperson.
    m_entry.saler->setEnabled(!Settings().uniteSalerOper());
    // The lists are refilled after the lock is set, then the total is redrawn.
    m_people->fill();
    showTotal();
}

void TSaleEntryPage::showTotal()
{
    m_total->display(session().totalText());
}

void TSaleEntryPage::clearEntry()
{
    {
        // The blocker keeps the code field's change signals quiet while it is cleared, so clearing
        // it starts no new search.
        const QSignalBlocker b(m_entry.code);
        m_entry.code->clear();
    }
    // The price field is not cleared here; pages that hold more fields clear those in their own
    // override.
    for (QLineEdit* e : {m_entry.spec, m_entry.amount, m_entry.name})
        e->clear();
    m_entry.unit->clear();
}

void TSaleEntryPage::codeTyped()
{
    // With the focus in the list, the next Enter there reaches rowChosen.
    m_list->setFocus(Qt::OtherFocusReason);
}

bool TSaleEntryPage::listHasRow(bool withMessage)
{
    // A filled list with no current row also fails.
    if (!m_list->isEmpty() && m_list->currentRowIndex() >= 0)
        return true;
    if (withMessage)
        Msg::error(QStringLiteral("没有该库存的药,请检查!"));
    // The focus returns to the code field whether or not a message was shown.
    m_entry.code->setFocus(Qt::OtherFocusReason);
    return false;
}

void TSaleEntryPage::showTaken(const QString& name, const QString& spec, const QString& unit)
{
    m_entry.spec->setText(spec);
    m_entry.name->setText(name);
    m_entry.unit->setText(unit);
}

void TSaleEntryPage::showTakenCode(const QString& pyCode, const QString& itemCode)
{
    // Blocked so writing the code does not trigger a search that would replace the list and the
    // row just taken.
    const QSignalBlocker b(m_entry.code);
    m_entry.code->setText(SaleTakenCode(m_entry.code->text(), pyCode, itemCode));
}

std::optional<double> TSaleEntryPage::positivePrice(bool refocusOnBadInput)
{
    const auto price = ParseNumber(m_entry.price->text());
    if (!price) {
        Msg::error(QString::fromUtf8(BadInputText));
        // Only a text that is not a number can send the focus back; a value of zero or below shows
        // its message and leaves the focus where it is.
        if (refocusOnBadInput)
            m_entry.price->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    }
    if (*price <= 0) {
        Msg::error(QStringLiteral("请输入大于0的数值!"));
        return std::nullopt;
    }
    return price;
}

bool TSaleEntryPage::salerChosen()
{
    // A negative index means no salesperson is chosen.
    if (session().salerIndex() >= 0)
        return true;
    Msg::error(QStringLiteral("请选择销售人员"));
    focusAfterMessage(m_entry.saler);
    return false;
}

bool TSaleEntryPage::lineInserted(AddLineResult r, const QString& error, const QString& shortText, QWidget* shortFocus)
{
    switch (r) {
    case AddLineResult::Added:
        return true;
    case AddLineResult::NotEnoughStock:
        Msg::error(shortText);
        if (shortFocus)
            focusAfterMessage(shortFocus);
        return false;
    case AddLineResult::BadQuantity:
    // A bad quantity and a bad price share one message and leave the focus unchanged.
    case AddLineResult::BadPrice:
        Msg::error(QStringLiteral("请输入大于0的数值!"));
        return false;
    case AddLineResult::Failed:
        databaseFailed(error);
        return false;
    }
    // Reached only for a value outside the listed cases, which is treated as not added.
    return false;
}

void TSaleEntryPage::afterLineAdded()
{
    // The order is: session lines and total, empty fields, a fresh search with the empty code,
    // then the code field ready for the next item.
    session().refresh();
    clearEntry();
    search();
    m_entry.code->setFocus(Qt::OtherFocusReason);
}

bool TSaleEntryPage::eventFilter(QObject* o, QEvent* e)
{
    if (IsEnterKey(e)) {
        if (o == m_entry.code) {
            // Enter on an empty code field starts settlement; Enter with text in it goes to the
            // list.
            if (m_entry.code->text().isEmpty())
                session().startSettlement();
            else
                codeTyped();
            return true;
        }
        if (o == m_entry.amount) {
            amountEntered();
            return true;
        }
        if (o == m_entry.price) {
            priceEntered();
            return true;
        }
        // When salerEntered returns false, the key falls through to the base filter.
        if (o == m_entry.saler && salerEntered())
            return true;
    }
    // When the price field holds text and leavesPrice reports this event, the text is sent to the
    // customer display under "Price" and the field is emptied. Enter on the price field has
    // already returned above, so this does not run for it.
    if (m_priceEmptiesOnLeave && leavesPrice(e) && o == m_entry.price && !m_entry.price->text().isEmpty()) {
        SendToCustomerDisplay(QStringLiteral("Price"), m_entry.price->text());
        m_entry.price->clear();
    }
    return TSalePage::eventFilter(o, e);
}
