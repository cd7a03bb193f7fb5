#pragma once
// The customer return screen: sale lines found by ticket (or a day's digits), the lines and
// quantities to take back collected in a return list, and the return confirmed in one go.
#include "sales/ReturnData.h"

#include <QSqlRecord>
#include <QWidget>

#include <vector>

class QComboBox;
class QLCDNumber;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QueryList;

class TfrmReturn : public QWidget {
    Q_OBJECT
public:
    explicit TfrmReturn(QWidget* parent = nullptr);

    // A customer of the customer box (entry 0: "普通客户", number 0).
    struct TCustomer {
        QString Name;
        int Customer_ID = 0;
    };

    // The lines of the return list, in list order (each with its own price and discount).
    const std::vector<ReturnLine>& returnLines() const { return m_lines; }
    // The customer chosen in the box (0: "普通客户").
    int customerId() const;
    // The sale line taken from the grid (AutoIndex; 0: none).
    int chosenSaleIndex() const { return m_chosen.isEmpty() ? 0 : m_chosen.value(QStringLiteral("AutoIndex")).toInt(); }

    QLineEdit* edtNo;
    QComboBox* CBCustomer;
    // The chosen sale line (read-only).
    QLineEdit* edtDrugName;
    QLineEdit* edtDrugSpec;
    QLineEdit* edtAmount;
    QLineEdit* edtPrice;
    QLineEdit* edtSum;
    QLineEdit* edtDiscount;
    // What is returned.
    QLineEdit* edtReturnPrice;
    QLineEdit* edtReturnDiscount;
    QLineEdit* edtReturnAmount;
    QLineEdit* edtReturnSum;
    QLCDNumber* LED;
    QTreeWidget* ReturnListView;
    QPushButton* BtnReturn;
    QPushButton* BitBtn1;
    QueryList* wwDBGrid1;

public slots:
    void FormShow();
    void SearchReturnableSales();
    void CBCustomerChange();
    void ChooseLine(int row, bool byEnter);
    void edtReturnPriceEnter();
    void edtReturnDiscountEnter();
    void edtReturnAmountEnter();
    void RemoveListRow(QTreeWidgetItem* item);
    void BitBtn1Click();
    void BtnReturnClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildUi();
    void showChosenLine(int row);
    void clearEntry();
    void updateLed();
    bool refundFromFields();

    std::vector<TCustomer> m_customers; // parallel to the customer box
    std::vector<ReturnLine> m_lines;     // parallel to the return list's rows
    QSqlRecord m_chosen;                 // the sale line taken from the grid
};

// The single return screen.
TfrmReturn* frmReturn();
