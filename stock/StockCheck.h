#pragma once
// The receiving inspection window: lines awaiting inspection, acceptance into a storage place
// (with a second inspector for special drugs) and the return of goods to the supplier.
#include <QString>
#include <QWidget>

class EnterChain;
class NamePicker;
class OperatorCombo;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QueryList;
class QueryScreen;

class Tfrm_StockCheck : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_StockCheck(QWidget* parent = nullptr);
    ~Tfrm_StockCheck() override;

    // The chosen line's key (empty: none chosen).
    QString chosenStockIndex() const { return m_stockIndex; }

    // Query group
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    NamePicker* edtSupplyer;
    // Receipt line group
    QLineEdit* edtPY;
    QLineEdit* edtName;
    QLineEdit* edtSpec;
    QLineEdit* EdtUnit;
    QLineEdit* edtJX;
    QLineEdit* edtSCQY;
    QLineEdit* edtPassNo;
    QLineEdit* edtStockDate;
    QLineEdit* edtSCPH;
    QLineEdit* edtValidTime;
    QLineEdit* edtStockAmount;
    QLineEdit* edtStockPrice;
    QLineEdit* edtSumAmount;
    QLineEdit* edtTicketNo;
    QLineEdit* edtStockNo;
    QLineEdit* edtSalePrice;
    QLineEdit* EdtSalePrice1;
    QComboBox* CBCabinet;
    QComboBox* CBQuality;
    QComboBox* CBBZ;
    QComboBox* CBConclusion;
    OperatorCombo* CB_Manager;
    QLineEdit* edtMPsw;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    // Return group
    QGroupBox* GB_ReturnInfo;
    QLineEdit* EdtS;
    QLineEdit* edtAccept;
    QLineEdit* edtPaid;
    QLineEdit* Edt_ReturnCash;
    QLineEdit* Edt_price;
    QLineEdit* Edt_Discount;
    QLineEdit* Edt_Amount;
    QLineEdit* Edt_Accept1;
    QPushButton* Btn_Return;
    QPushButton* BitBtn1;
    // Lines awaiting inspection (the list of the query screen)
    QueryScreen* List;
    QueryList* wwDBGrid1;

public slots:
    void FormShow();
    void RunList();
    void ChooseLine(int row);
    void BtnOkClick();
    void CBConclusionChange();
    void Btn_ReturnClick();
    void ResetFields();
    void CancelClick();
    void ReturnAmountChange();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildUi();
    bool CheckPriceBox(QLineEdit* box, const QString& caption);

    QString m_stockIndex; // the chosen line (empty: none)
    bool m_isSpecial = false;
    int m_supplierId = 0;
    EnterChain* m_chain = nullptr;
};

// The single inspection window (a separate top-level window).
Tfrm_StockCheck* frm_StockCheck();
