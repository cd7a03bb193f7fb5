#pragma once
// The base of the three selling pages (ordinary drugs, herbal compounds, opened packs): the
// entry group, the salesperson, card-number and customer boxes kept in step with the session,
// the open lines with their buttons, the total, the search list below and the Enter path
// through them. A page declares its list (statement and columns), its amount and the line it
// inserts; copy SalePartPage for a new one.
#include "sales/SalePage.h"
#include "sales/SaleData.h"
#include "sales/SaleLines.h"

#include <array>
#include <optional>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLCDNumber;
class QLineEdit;
class QPushButton;
class QueryList;

// Keeps a page's salesperson box, card-number field and customer box in step with the
// session, both ways; Enter in the card-number field finds the member, Enter in the customer
// box goes to codeField.
class SalePeopleBoxes : public QObject {
    Q_OBJECT
public:
    SalePeopleBoxes(SaleSession* session, QComboBox* saler, QLineEdit* cardNo, QComboBox* customer, QWidget* codeField);
    void fill();

signals:
    // The customer box and card number show the session's customer again.
    void customerShown();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void showCustomer();

    SaleSession* m_session;
    QComboBox* m_saler;
    QLineEdit* m_cardNo;
    QComboBox* m_customer;
    QWidget* m_codeField;
    bool m_filling = false;
};

// The entry group every sale page shows, laid out alike: code, amount with its unit and price
// on row 0, name, strength and salesperson on row 1, card number and customer on row 2
// (columns from 6 on stay free for a page's own fields).
struct SaleEntryGroup {
    QGroupBox* box = nullptr;
    QGridLayout* grid = nullptr;
    QLineEdit* code = nullptr;
    QLineEdit* amount = nullptr;
    QLabel* unit = nullptr;
    QLineEdit* price = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* spec = nullptr;
    QComboBox* saler = nullptr;
    QLineEdit* card = nullptr;
    QComboBox* customer = nullptr;
};
// names: the controls' object names in the order of the members, from code to customer.
SaleEntryGroup BuildSaleEntryGroup(QWidget* parent, const char* amountLabel, const std::array<const char*, 9>& names);
// The code shown after a row is taken: the pinyin code unless the text typed was a barcode
// (six characters or more, all digits).
QString SaleTakenCode(const QString& typed, const QString& pyCode, const QString& itemCode);

// What a selling page names of its own: the object names of its controls and what follows
// the shared parts.
struct SaleEntryPageDecl {
    const char* page;                       // the page widget
    const char* amountLabel;                // "数量" or "付数"
    std::array<const char*, 9> entry;       // the entry group, from code to customer
    SaleLinesPanelNames lines;              // the open lines' list, buttons and print boxes
    const char* total;                      // the total's display
    const char* list;                       // the search list
    const char* recipeButton = nullptr;     // "处方登记" when the page has it
    bool searchFollowsStock = true;         // the list shows stock: searched again after a stock change
    bool priceEmptiesOnLeave = true;        // a price left unsent goes to the display and empties
};

class TSaleEntryPage : public TSalePage {
    Q_OBJECT
public:
    TSaleEntryPage(SaleSession* session, const SaleEntryPageDecl& decl, QWidget* parent = nullptr);

    QWidget* codeField() const override;
    // Runs the page's search for the code field's text.
    virtual void search() = 0;

    SaleLinesPanel* lines;

signals:
    // "处方登记".
    void recipeRequested();

protected:
    // Enter on the page's fields and in its list.
    virtual void codeTyped();           // Enter in a code field that holds text: the list
    virtual void amountEntered() = 0;
    virtual void priceEntered() = 0;
    virtual void rowChosen() = 0;       // Enter in the search list
    // Enter in the salesperson box; false leaves the key to the box.
    virtual bool salerEntered() { return false; }
    // Empties the entry fields (the code without a new search); pages add what they hold.
    virtual void clearEntry();

    // What formShow repeats on every page: the salesperson box's lock, the boxes' lists and
    // the total.
    void showPeopleAndTotal();
    void showTotal();
    // The list's current row, or false after putting the focus back in the code field (with
    // "没有该库存的药,请检查!" when withMessage).
    bool listHasRow(bool withMessage);
    // The taken row's name, strength and unit in the entry fields.
    void showTaken(const QString& name, const QString& spec, const QString& unit);
    // The code field shows the taken row's code (see SaleTakenCode).
    void showTakenCode(const QString& pyCode, const QString& itemCode);
    // The price field's value when it is a number above 0; otherwise the message (and, when
    // asked, the price field again after one about a text that is no number).
    std::optional<double> positivePrice(bool refocusOnBadInput = false);
    // A salesperson is chosen; otherwise the message and the salesperson box.
    bool salerChosen();
    // The insert's result: true when the line was added; otherwise its message (shortage:
    // shortText, then the focus to shortFocus when given).
    bool lineInserted(AddLineResult r, const QString& error, const QString& shortText, QWidget* shortFocus = nullptr);
    // After an insert: the open lines and total again, empty fields, a new search, the code.
    void afterLineAdded();

    bool eventFilter(QObject* o, QEvent* e) override;

    SaleEntryGroup m_entry;
    QLCDNumber* m_total;
    QueryList* m_list;
    QPushButton* m_recipe = nullptr;
    SalePeopleBoxes* m_people;

private:
    bool m_priceEmptiesOnLeave;
};
