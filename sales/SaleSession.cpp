/*
 * Keeps the sale session that the sale pages share: the saler and customer lists, the chosen saler
 * and customer, the print box state, the current page, and the open lines and total read for the
 * current operator. Each change is announced by a signal, so every page redraws from the same
 * state. refresh rereads lines and total; it runs on a sale page change, after a removal and
 * before settlement. Settlement is run through a program-wide handler and an optional pending
 * check, installed by static setters and called by startSettlement. Customer index 0 is always the
 * walk-in entry, with id 0.
 */
#include "sales/SaleSession.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "sales/SaleData.h"
#include "Notice.h"
#include "Sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Function-local statics: a single handler and a single check for the whole program, whatever
// session calls them.
SaleSession::SettlementHandler& settlementHandler()
{
    static SaleSession::SettlementHandler h;
    return h;
}

SaleSession::PendingCheck& pendingCheck()
{
    static SaleSession::PendingCheck c;
    return c;
}

QString walkInName()
{
    return QStringLiteral("普通客户");
}

// The site whose print box prints the delivery note and whose open-line list carries the
// approval number and expiry of each batch.
const char* const DeliveryNoteSite = "Dorvish";

} // namespace

// Empty for a customer without a member price; type 2 reads as 批发价 and the other member type as
// 会员价.
QString SaleCustomer::priceLabel() const
{
    if (!showMemberPrice)
        return {};
    return Type == 2 ? QStringLiteral("批发价") : QStringLiteral("会员价");
}

// Starts as walk-in with the walk-in entry at index 0, so the index checks hold before loadLists
// runs.
SaleSession::SaleSession(QObject* parent)
    : QObject(parent)
{
    m_customer.Name = walkInName();
    m_customers.push_back({walkInName(), 0});
}

SaleSession::~SaleSession() = default;

bool SaleSession::loadLists()
{
    // Read through the runners: a connection the server dropped meanwhile (a restart) is opened
    // again and the read made once more, instead of being reported.
    Sql::Error err;
    const auto operators = Sql::rows(DM().db(), QStringLiteral("select OperName,Oper_ID from OperInfo order by Oper_ID"), {}, &err);
    if (!operators) {
        Notice::failed(err);
        return false;
    }
    // Both lists are read before any member changes, so a failed read leaves the old lists and
    // choices as they were.
    std::vector<TSalerInfo> salers;
    for (const QSqlRecord& r : *operators)
        salers.push_back({r.value(0).toString(), r.value(1).toString()});

    const auto customerRows = Sql::rows(DM().db(), QStringLiteral("select Name,Customer_ID from Customer order by Customer_ID"), {}, &err);
    if (!customerRows) {
        Notice::failed(err);
        return false;
    }
    std::vector<TCustomerInfo> customers;
    // The walk-in entry goes back at index 0 ahead of the rows, so database customers start at 1.
    customers.push_back({walkInName(), 0});
    for (const QSqlRecord& r : *customerRows)
        customers.push_back({r.value(0).toString(), r.value(1).toInt()});

    // The saler is remembered by id before the lists are swapped and then found again; a saler
    // gone from OperInfo leaves none chosen (-1).
    const QString salerId = this->salerId();
    m_salers = std::move(salers);
    m_customers = std::move(customers);
    // Keep the chosen entries where they still exist.
    m_salerIndex = -1;
    for (size_t i = 0; i < m_salers.size() && !salerId.isEmpty(); ++i)
        if (m_salers[i].Oper_ID == salerId) {
            m_salerIndex = static_cast<int>(i);
            break;
        }
    // The customer is found by id the same way, from index 1. A named customer no longer listed
    // falls back to walk-in, whose own signals come before the three below.
    int custIndex = 0;
    for (size_t i = 1; i < m_customers.size() && m_customer.Customer_ID != 0; ++i)
        if (m_customers[i].Customer_ID == m_customer.Customer_ID) {
            custIndex = static_cast<int>(i);
            break;
        }
    if (custIndex == 0 && !m_customer.isWalkIn())
        selectWalkIn();
    else
        m_customer.index = custIndex;
    emit listsChanged();
    emit salespersonChanged();
    emit customerChanged();
    return true;
}

bool SaleSession::applyCustomerRow(int index, int customerId, bool reportErrors)
{
    Sql::Error err;
    const auto found = Sql::rows(DM().db(), QStringLiteral("select * from Customer where Customer_ID=:id"),
                                 {{QStringLiteral(":id"), customerId}}, &err);
    if (!found) {
        if (reportErrors)
            Notice::failed(err);
        return false;
    }
    SaleCustomer c;
    c.index = index;
    c.Customer_ID = customerId;
    c.Name = m_customers[static_cast<size_t>(index)].Name;
    // If there is not exactly one row, the list's name and SaleCustomer's defaults stay in place.
    const QSqlRecord r = found->empty() ? QSqlRecord() : found->back();
    if (found->size() == 1) {
        c.Name = r.value(QStringLiteral("Name")).toString();
        c.d_code = r.value(QStringLiteral("d_code")).toString();
        c.Type = r.value(QStringLiteral("type")).toInt();
        // A null discount counts as 100.
        c.Discount = r.value(QStringLiteral("Discount")).isNull() ? 100 : r.value(QStringLiteral("Discount")).toDouble();
        // Type 1 takes its member level from type1 and type 2 is set to level 5; other types show
        // no member price.
        if (c.Type == 1) {
            c.showMemberPrice = true;
            c.MemberLevel = r.value(QStringLiteral("type1")).toInt();
        } else if (c.Type == 2) {
            c.showMemberPrice = true;
            c.MemberLevel = 5;
        }
    }
    m_customer = c;
    m_customerCode = c.d_code;
    emit customerChanged();
    emit customerCodeChanged();
    return true;
}

bool SaleSession::selectCustomerIndex(int index)
{
    // Index 0, a negative index or one past the list all mean walk-in, which needs no read and
    // succeeds.
    if (index <= 0 || index >= static_cast<int>(m_customers.size())) {
        selectWalkIn();
        return true;
    }
    return applyCustomerRow(index, m_customers[static_cast<size_t>(index)].Customer_ID, true);
}

bool SaleSession::findCustomerByCode(const QString& code, bool reportErrors)
{
    // Customers without a card keep an empty card number: an empty field names no member.
    if (code.isEmpty())
        return false;
    Sql::Error err;
    const auto found = Sql::rows(DM().db(), QStringLiteral("select Customer_ID from Customer where d_code=:code"),
                                 {{QStringLiteral(":code"), code}}, &err);
    if (!found) {
        if (reportErrors)
            Notice::failed(err);
        return false;
    }
    std::vector<int> ids;
    for (const QSqlRecord& r : *found)
        ids.push_back(r.value(0).toInt());
    // No match, or more than one match for the card, chooses nobody.
    if (ids.size() != 1)
        return false;
    // The member is chosen by number: two customers may share a name.
    auto indexOf = [this](int id) {
        for (size_t i = 1; i < m_customers.size(); ++i)
            if (m_customers[i].Customer_ID == id)
                return static_cast<int>(i);
        return -1;
    };
    int index = indexOf(ids.front());
    if (index < 0) {
        // Registered since the lists were read.
        if (!loadLists())
            return false;
        index = indexOf(ids.front());
        if (index < 0)
            return false;
    }
    return applyCustomerRow(index, ids.front(), reportErrors);
}

void SaleSession::selectWalkIn()
{
    SaleCustomer c;
    c.Name = walkInName();
    m_customer = c;
    m_customerCode.clear();
    emit customerChanged();
    emit customerCodeChanged();
}

void SaleSession::setCustomerCodeText(const QString& text)
{
    // Stores the typed card text without a lookup; an unchanged text emits nothing.
    if (text == m_customerCode)
        return;
    m_customerCode = text;
    emit customerCodeChanged();
}

void SaleSession::setSalerIndex(int index)
{
    // An index outside -1..size-1 becomes -1 (none); an unchanged index emits nothing.
    if (index < -1 || index >= static_cast<int>(m_salers.size()))
        index = -1;
    if (index == m_salerIndex)
        return;
    m_salerIndex = index;
    emit salespersonChanged();
}

QString SaleSession::salerId() const
{
    if (m_salerIndex < 0 || m_salerIndex >= static_cast<int>(m_salers.size()))
        return {};
    return m_salers[static_cast<size_t>(m_salerIndex)].Oper_ID;
}

QString SaleSession::salerName() const
{
    if (m_salerIndex < 0 || m_salerIndex >= static_cast<int>(m_salers.size()))
        return {};
    return m_salers[static_cast<size_t>(m_salerIndex)].OperName;
}

void SaleSession::selectOperatorAsSaler()
{
    int index = -1;
    // When the operator has no name, no saler is picked.
    if (!CurrentOperator.OperName.isEmpty())
        for (size_t i = 0; i < m_salers.size(); ++i)
            if (m_salers[i].Oper_ID == CurrentOperator.Oper_ID) {
                index = static_cast<int>(i);
                break;
            }
    // setSalerIndex never stores -2, so it sees a change and emits salespersonChanged even when
    // the operator was already chosen.
    m_salerIndex = -2; // force the signal
    setSalerIndex(index);
}

void SaleSession::loadPrintBox()
{
    const Settings settings;
    const QString mode = settings.receiptMode();
    PrintBoxState p;
    // The receipt mode decides which boxes show and their captions; an unknown mode keeps
    // PrintBoxState's defaults.
    if (mode == QLatin1String("InVoice")) {
        p.printCaption = QStringLiteral("打印发票");
        p.doubleVisible = false;
    } else if (mode == QLatin1String("0")) {
        p.printCaption = QStringLiteral("打印小票");
        p.doubleVisible = false;
    } else if (mode == QLatin1String("1")) {
        p.printVisible = false;
    } else if (mode == QLatin1String(DeliveryNoteSite)) {
        p.printCaption = QStringLiteral("打印销售单");
        p.doubleVisible = false;
    }
    const bool checked = settings.printIsChecked();
    // The stored check state applies only to visible boxes.
    if (p.printVisible)
        p.printChecked = checked;
    if (p.doubleVisible)
        p.doubleChecked = checked;
    m_print = p;
    emit printBoxChanged();
}

namespace {
void storePrintIsChecked(bool checked)
{
    Settings s;
    s.setPrintIsChecked(checked);
    s.save();
}
} // namespace

void SaleSession::setPrintChecked(bool checked)
{
    if (m_print.printChecked == checked)
        return;
    m_print.printChecked = checked;
    // Both boxes write the same stored setting, so the last one changed decides both boxes'
    // checked state when loadPrintBox runs next.
    storePrintIsChecked(checked);
    emit printBoxChanged();
}

void SaleSession::setDoublePrintChecked(bool checked)
{
    if (m_print.doubleChecked == checked)
        return;
    m_print.doubleChecked = checked;
    storePrintIsChecked(checked);
    emit printBoxChanged();
}

void SaleSession::setPage(int page)
{
    // pageChanged is emitted only on an actual change, but a sale page rereads the lines even when
    // it is selected again.
    const bool changed = page != m_page;
    m_page = page;
    if (changed)
        emit pageChanged(page);
    // Every sale page shows the total as the database holds it.
    if (page >= OrdinaryPage && page <= PartSalePage)
        refresh();
}

bool SaleSession::deliveryNoteMode() const
{
    // The lines carry the delivery-note fields only on the ordinary page in that receipt mode.
    return m_page == OrdinaryPage && Settings().receiptMode() == QLatin1String(DeliveryNoteSite);
}

bool SaleSession::refresh()
{
    QString error;
    const auto lines = LoadSaleLines(DM().db(), CurrentOperator.Oper_ID, deliveryNoteMode(), &error);
    // The total is read only after the lines were read. Either failure keeps the previous lines
    // and total and emits nothing.
    const auto total = lines ? SaleTempTotal(DM().db(), CurrentOperator.Oper_ID, &error) : std::nullopt;
    if (!lines || !total) {
        qWarning("database error: %s", qPrintable(error));
        Notice::failed();
        return false;
    }
    m_lines = *lines;
    m_total = *total;
    emit linesChanged();
    return true;
}

QString SaleSession::totalText() const
{
    return SaleTotalText(m_total);
}

bool SaleSession::removeLine(int autoIndex)
{
    bool herbal = false;
    int drugId = 0;
    // The herbal mark and drug are taken from the lines in memory before the delete; an index not
    // among them leaves herbal false.
    for (const SaleLine& l : m_lines)
        if (l.AutoIndex == autoIndex) {
            herbal = l.IsHerbal;
            drugId = l.Drug_ID;
        }
    QString error;
    const bool deleted = DeleteSaleLine(DM().db(), autoIndex, CurrentOperator.Oper_ID, &error);
    // A false result with empty error text is not reported and goes on to refresh.
    // herbalLineRemoved is emitted only for a herbal line that was actually deleted.
    if (!deleted && !error.isEmpty()) {
        qWarning("database error: %s", qPrintable(error));
        Notice::failed();
        return false;
    }
    if (deleted && herbal)
        emit herbalLineRemoved(drugId);
    refresh();
    return deleted;
}

void SaleSession::setSettlementHandler(SettlementHandler handler)
{
    settlementHandler() = std::move(handler);
}

bool SaleSession::settlementAvailable()
{
    return static_cast<bool>(settlementHandler());
}

void SaleSession::setPendingCheck(PendingCheck check)
{
    pendingCheck() = std::move(check);
}

bool SaleSession::startSettlement()
{
    // The order is: a handler must be installed, the pending check must pass, the lines are
    // reread, and a walk-in with no lines is refused. A named customer may go on to settle with no
    // lines.
    if (!settlementAvailable())
        return false;
    // Copy: the check may install another while it runs.
    const PendingCheck check = pendingCheck();
    if (check && !check(*this))
        return false;
    if (!refresh())
        return false;
    if (!hasLines() && m_customer.isWalkIn()) {
        Msg::error(QStringLiteral("请先卖药！"));
        return false;
    }
    // Copy: the handler may install another handler while it runs.
    const SettlementHandler h = settlementHandler();
    h(*this, m_customer.isWalkIn() ? SettlementKind::WalkIn : SettlementKind::NamedCustomer);
    return true;
}

void SaleSession::resetSaleScreen()
{
    selectWalkIn();
    // The settled lines are gone from the database even when it cannot be read again now.
    if (!refresh()) {
        m_lines.clear();
        m_total = 0;
        emit linesChanged();
    }
    emit saleReset();
}

// The program's one session, created on first use.
SaleSession& saleSession()
{
    static SaleSession session;
    return session;
}
