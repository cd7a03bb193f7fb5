#pragma once
// Page 0 of the sale screen, "普通药品": the stock search by pinyin, Wubi, drug number or
// barcode, the taking of a stock row, the stock, price and salesperson checks and the insert
// of an ordinary sale line; the open lines and the total of the shared session.
#include "sales/SaleEntryPage.h"

#include <optional>

class TSaleOrdinaryPage : public TSaleEntryPage {
    Q_OBJECT
public:
    explicit TSaleOrdinaryPage(SaleSession* session, QWidget* parent = nullptr);

    void formShow() override;
    void search() override { SearchSaleStock(); }

    // Reruns the stock search for the code field's text.
    void SearchSaleStock();
    // Copies the current search row into the entry fields and remembers it as the row taken.
    void TakeStockRow();
    // Checks the typed quantity against the taken row's free stock and moves the focus; with
    // addAtOnce it may insert the line. False when the check failed or could not run.
    bool CheckSaleStock(bool addAtOnce);
    // Validates and inserts the line of the taken row. True when a line was added.
    bool AddSaleLine();

    // The row taken into the entry fields (cleared when a line is added and on a new sale).
    const std::optional<SaleStockRow>& takenRow() const { return m_taken; }

    // Loads and stores the search list's column layout.
    void loadGridLayout();
    void saveGridLayout();

    QLineEdit* const edtPY = m_entry.code;
    QLineEdit* const edtAmount = m_entry.amount;
    QLabel* const LblUnit = m_entry.unit;
    QLineEdit* const edtPrice = m_entry.price;
    QLineEdit* const edtName = m_entry.name;
    QLineEdit* const edtSpec = m_entry.spec;
    QComboBox* const CB_Saler = m_entry.saler;
    QLineEdit* const EdtCNo = m_entry.card;
    QComboBox* const CBCustomer = m_entry.customer;
    QLabel* Label53;
    QLineEdit* edt_hyPrice;
    QLineEdit* edtOnce;
    QLCDNumber* const LMDLEDLabel1 = m_total;
    QPushButton* const btnRecipe = m_recipe; // "处方登记"
    QueryList* const wwDBGrid1 = m_list;

protected:
    void codeTyped() override;
    void amountEntered() override;
    void priceEntered() override;
    void rowChosen() override;
    bool salerEntered() override;
    void clearEntry() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    SaleStockSearch stockSearch() const;
    // The list's first row is an exact item-code match of the typed text.
    bool exactItemFirst() const;
    void edtPYChange(const QString& text);
    void showMemberPrice();
    void sendPriceToDisplay();
    QString chargedPriceText() const;

    std::optional<SaleStockRow> m_taken;
    bool m_inChange = false;
};
