#pragma once
// The sale in progress at this till: one object shared by every page of the sale screen
// (ordinary, herbal, opened-pack, prescription) and read by the settlement dialogs. Pages
// never reach into each other's controls; they read and change the sale through here and
// follow its signals.
//
// How settlement plugs in
// -----------------------
// The sale screen knows nothing of the settlement dialogs. The settlement code installs one
// handler, once, before the sale screen is used:
//
//     SaleSession::setSettlementHandler([](SaleSession& s, SaleSession::SettlementKind k) {
//         // k == WalkIn: TfrmCharge; k == NamedCustomer: TfrmCharge1 (through Msg::execModal)
//         // ... run the sale transaction over s.lines(), print, then always:
//         s.resetSaleScreen();
//         // ... and the change on the display: SendToCustomerDisplay("Back", change text)
//     });
//
// sales/Register.cpp calls `void install_settlement();` (sales/SettlementHandler.h) when it registers the
// sale screen.
// Until a handler is installed the screen does not offer settlement: Enter on the empty code
// field does nothing and the "收费" buttons are disabled.
//
// `startSettlement()` (Enter on an empty code field, or "收费" after "开始收费？") applies the
// screen's own rule first: with no open lines and the walk-in customer it says "请先卖药！";
// a named customer may settle without lines (a payment to the account).
//
// What a settlement dialog reads here instead of the screen's controls:
//   page()            the active page (0 ordinary, 1 herbal, 2 opened-pack sale)
//   totalText()       the amount due as the LED shows it ("%4.2f"), always from the database
//   lines()           the operator's open lines in insertion order (the list behind the grids)
//   customer()        the chosen customer (Customer_ID 0 = walk-in "普通客户"), its level
//   customerCodeText() the text of the card-number field `EdtCNo`
//   salerName()       the text of `CB_Saler` (salesperson for the receipt)
//   printBox()        visibility, caption and state of `CB_Print1` and `CB_doublePrint1`
#include "sales/SaleTypes.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class SaleSession : public QObject {
    Q_OBJECT
public:
    enum Page { OrdinaryPage = 0, HerbalPage = 1, PartSalePage = 2, PackOpenPage = 3, RecipePage = 4 };
    enum class SettlementKind { WalkIn, NamedCustomer };
    using SettlementHandler = std::function<void(SaleSession&, SettlementKind)>;

    explicit SaleSession(QObject* parent = nullptr);
    ~SaleSession() override;

    // --- Lists behind the combo boxes (re-read each time the screen is shown).
    // Reads OperInfo and Customer in table order; reports a failed read and returns false.
    bool loadLists();
    const std::vector<TSalerInfo>& salers() const { return m_salers; }
    const std::vector<TCustomerInfo>& customers() const { return m_customers; }

    // --- Customer.
    const SaleCustomer& customer() const { return m_customer; }
    int memberLevel() const { return m_customer.MemberLevel; }
    bool memberPriceShown() const { return m_customer.showMemberPrice; }
    // Chooses the customer at a list position, reading its row by Customer_ID (walk-in for 0
    // or a position off the list). A failed read leaves the customer as it was: false.
    bool selectCustomerIndex(int index);
    // Finds a member by card number (exactly one row) and selects it by Customer_ID; false
    // when not exactly one row matches (nothing changes then). A member registered since the
    // lists were read is found too (the lists are read again).
    bool findCustomerByCode(const QString& code, bool reportErrors = true);
    // Back to the walk-in customer, retail prices.
    void selectWalkIn();
    // The text of the card-number field as shown (written by the page as it changes).
    QString customerCodeText() const { return m_customerCode; }
    void setCustomerCodeText(const QString& text);

    // --- Salesperson (index into salers(), -1 = none).
    int salerIndex() const { return m_salerIndex; }
    void setSalerIndex(int index);
    QString salerId() const;
    QString salerName() const;
    // Selects the current operator's entry (none when the operator is not in the list).
    void selectOperatorAsSaler();

    // --- Print boxes: state from Drug.ini; every change is written back to PrintIsChecked.
    const PrintBoxState& printBox() const { return m_print; }
    void loadPrintBox();
    void setPrintChecked(bool checked);
    void setDoublePrintChecked(bool checked);

    // --- Active page of the sale screen.
    int page() const { return m_page; }
    void setPage(int page);

    // --- Open lines and total, always read from SaleTemp (never summed in memory).
    // Reloads the operator's lines and total; reports a failed read and returns false
    // (the previous lines and total stay).
    bool refresh();
    const std::vector<SaleLine>& lines() const { return m_lines; }
    bool hasLines() const { return !m_lines.empty(); }
    double total() const { return m_total; }
    QString totalText() const; // "%4.2f", the LED text
    // The delivery-note variant of the list: [Config] Print is the delivery-note site and
    // page 0 is active.
    bool deliveryNoteMode() const;

    // Removes one open line of this operator by its key; refreshes; for a herbal compound
    // emits herbalLineRemoved. Reports a failed delete and returns false.
    bool removeLine(int autoIndex);

    // --- Settlement.
    static void setSettlementHandler(SettlementHandler handler);
    static bool settlementAvailable();
    // Runs before every settlement, ahead of the screen's rule: a settlement whose outcome
    // was lost with the connection is found out first (the settlement step installs it);
    // false stops this one.
    using PendingCheck = std::function<bool(SaleSession&)>;
    static void setPendingCheck(PendingCheck check);
    // The pending check, the screen's rule, then the handler. Returns false when nothing was
    // started.
    bool startSettlement();

    // Returns the screen to an empty sale after a stored settlement: lines reloaded, walk-in
    // customer and retail prices, card number emptied, herbal slots emptied (saleReset),
    // exhausted storage rows removed, pages clear their fields and re-run their searches
    // (saleReset). The total shows what the database still holds; when it cannot be read
    // (a lost connection), the settled lines are no longer shown.
    void resetSaleScreen();

signals:
    void listsChanged();             // salers() and customers() were read again
    void linesChanged();             // lines() and total() were reloaded
    void customerChanged();          // customer() or the member price changed
    void customerCodeChanged();      // customerCodeText() changed
    void salespersonChanged();
    void printBoxChanged();
    void pageChanged(int page);
    void herbalLineRemoved(int compoundDrugId);
    void saleReset();                // pages: clear entry fields, herbal slots, re-run searches
    // A page changed storage rows or opened-pack stock (a pack opening): the other pages'
    // stock lists read them again, keeping what is typed.
    void stockChanged();

private:
    bool applyCustomerRow(int index, int customerId, bool reportErrors);

    std::vector<TSalerInfo> m_salers;
    std::vector<TCustomerInfo> m_customers;
    SaleCustomer m_customer;
    QString m_customerCode;
    int m_salerIndex = -1;
    PrintBoxState m_print;
    int m_page = OrdinaryPage;
    std::vector<SaleLine> m_lines;
    double m_total = 0;
};

// The till's one sale session (created on first use; touches no database until used).
SaleSession& saleSession();
