#pragma once
// Page 0 of the sale screen, "普通药品": the stock search by pinyin, Wubi, drug number or
// barcode, the taking of a stock row, the stock, price and salesperson checks and the insert
// of an ordinary sale line; the open lines and the total of the shared session.
#include "sales/Sale.h"
#include "sales/SaleData.h"

#include <optional>

class QComboBox;
class QLabel;
class QLCDNumber;
class QLineEdit;
class QPushButton;
class QueryList;
class SaleLinesPanel;

class TSaleOrdinaryPage : public TSalePage {
    Q_OBJECT
public:
    explicit TSaleOrdinaryPage(SaleSession* session, QWidget* parent = nullptr);

    void formShow() override;
    QWidget* codeField() const override;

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

    QLineEdit* edtPY;
    QLineEdit* edtAmount;
    QLabel* LblUnit;
    QLineEdit* edtPrice;
    QLineEdit* edtName;
    QLineEdit* edtSpec;
    QComboBox* CB_Saler;
    QLineEdit* EdtCNo;
    QComboBox* CBCustomer;
    QLabel* Label53;
    QLineEdit* edt_hyPrice;
    QLineEdit* edtOnce;
    SaleLinesPanel* lines;
    QLCDNumber* LMDLEDLabel1;
    QPushButton* btnRecipe;   // "处方登记"
    QueryList* wwDBGrid1;

signals:
    void recipeRequested();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    SaleStockSearch stockSearch() const;
    // The list's first row is an exact item-code match of the typed text.
    bool exactItemFirst() const;
    void edtPYChange(const QString& text);
    void edtPYKeyDown();
    void edtAmountKeyDown();
    void CB_SalerKeyDown();
    void edtPriceKeyDown();
    void EdtCNoKeyDown();
    void CBCustomerChange(int index);
    void wwDBGrid1Enter();

    void fillSalers();
    void fillCustomers();
    void showCustomer();
    void showMemberPrice();
    void showTotal();
    void clearEntry();
    void sendPriceToDisplay();
    QString chargedPriceText() const;

    std::optional<SaleStockRow> m_taken;
    bool m_filling = false;
    bool m_inChange = false;
};
