#pragma once
// Page 2 of the sale screen, "拆零销售": the opened-pack stock search, the taking of an
// opened-pack row, the stock, price and salesperson checks and the insert of an opened-pack
// line. Also the salesperson and customer boxes that pages 1 and 2 share with the session.
#include "sales/PartOpenData.h"
#include "sales/Sale.h"

#include "app/ui/ListColumn.h"

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLCDNumber;
class QLineEdit;
class QGridLayout;
class QGroupBox;
class QueryList;
class SaleLinesPanel;

// Keeps a page's salesperson box, card-number field and customer box in step with the
// session, both ways; Enter in the card-number field finds the member, Enter in the customer
// box goes to codeField.
class SalePeopleBoxes : public QObject {
    Q_OBJECT
public:
    SalePeopleBoxes(SaleSession* session, QComboBox* saler, QLineEdit* cardNo, QComboBox* customer, QWidget* codeField);
    void fill();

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

// The columns of the opened-pack stock lists: the sale page's (with the maker) or the
// opening page's.
std::vector<ListColumn> PartStockColumns(bool salePage);
// Whether a key event is Enter or Return.
bool IsEnterKey(QEvent* e);
// Read-only field of a sale page.
QLineEdit* SaleReadOnlyEdit(QWidget* parent, const char* name);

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

class TSalePartPage : public TSalePage {
    Q_OBJECT
public:
    explicit TSalePartPage(SaleSession* session, QWidget* parent = nullptr);

    void formShow() override;
    QWidget* codeField() const override;

    void SearchPartStock();
    // Takes the list's current row into the entry fields.
    void TakePartRow();
    // Enter in the amount: the stock test, then the price or the insert.
    bool CheckPartStock();
    // Validates and inserts the line of the taken row. True when a line was added.
    bool AddPartSaleLine();
    const std::optional<PartStockRow>& takenRow() const { return m_taken; }

    QLineEdit* edtPY2;
    QLineEdit* edtAmount2;
    QLabel* LblUnit2;
    QLineEdit* edtPrice2;
    QLineEdit* edtName2;
    QLineEdit* edtSpec2;
    QComboBox* CB_Saler2;
    QLineEdit* EdtNo2;
    QComboBox* CBCustomer2;
    SaleLinesPanel* lines;
    QLCDNumber* LMDLEDLabel3;
    QueryList* wwDBGrid5;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void clearEntry();
    void showTotal();

    SalePeopleBoxes* m_people;
    std::optional<PartStockRow> m_taken;
};
