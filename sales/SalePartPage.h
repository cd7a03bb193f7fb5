#pragma once
// Page 2 of the sale screen, "拆零销售": the opened-pack stock search, the taking of an
// opened-pack row, the stock, price and salesperson checks and the insert of an opened-pack
// line.
#include "sales/PartOpenData.h"
#include "sales/SaleEntryPage.h"

#include "app/ui/ListColumn.h"

#include <optional>

// The columns of the opened-pack stock lists: the sale page's (with the maker) or the
// opening page's.
std::vector<ListColumn> PartStockColumns(bool salePage);

class TSalePartPage : public TSaleEntryPage {
    Q_OBJECT
public:
    explicit TSalePartPage(SaleSession* session, QWidget* parent = nullptr);

    void formShow() override;
    void search() override { SearchPartStock(); }

    void SearchPartStock();
    // Takes the list's current row into the entry fields.
    void TakePartRow();
    // Enter in the amount: the stock test, then the price or the insert.
    bool CheckPartStock();
    // Validates and inserts the line of the taken row. True when a line was added.
    bool AddPartSaleLine();
    const std::optional<PartStockRow>& takenRow() const { return m_taken; }

    QLineEdit* const edtPY2 = m_entry.code;
    QLineEdit* const edtAmount2 = m_entry.amount;
    QLabel* const LblUnit2 = m_entry.unit;
    QLineEdit* const edtPrice2 = m_entry.price;
    QLineEdit* const edtName2 = m_entry.name;
    QLineEdit* const edtSpec2 = m_entry.spec;
    QComboBox* const CB_Saler2 = m_entry.saler;
    QLineEdit* const EdtNo2 = m_entry.card;
    QComboBox* const CBCustomer2 = m_entry.customer;
    QLCDNumber* const LMDLEDLabel3 = m_total;
    QueryList* const wwDBGrid5 = m_list;

protected:
    void amountEntered() override { CheckPartStock(); }
    void priceEntered() override { AddPartSaleLine(); }
    void rowChosen() override { TakePartRow(); }
    bool salerEntered() override;
    void clearEntry() override;

private:
    std::optional<PartStockRow> m_taken;
};
