#pragma once
// Stock-out records: the stock outs of a period by drug, type, kind and the batch's supplier,
// with the quantity and purchase-value totals of exactly the listed rows, and their prints.
#include "StockOutQueryData.h"
#include "StockRpt.h"
#include "app/ui/ScreenBase.h"

class DrugPicker;
class NamePicker;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QueryList;
class QueryScreen;

class TfrmStockOutQuery : public ScreenBase {
    Q_OBJECT
public:
    explicit TfrmStockOutQuery(QWidget* parent = nullptr);

    void formShow() override;

    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    DrugPicker* Picker; // edtPY and its list wwDBGrid2
    QLineEdit* edtName;
    QComboBox* CBType;
    QComboBox* cbbDrugType;
    QComboBox* cbDrugType1;
    NamePicker* edt_Supplyer; // with its list DBG_SP
    QPushButton* BtnQry;
    QueryScreen* Query1; // wwDBGrid1
    QLineEdit* edtTotal;
    QLineEdit* edtAmount;
    QPushButton* BitBtn1;
    QPushButton* btn_Print1;

    QueryList* wwDBGrid1() const;
    StockOutFilter filter() const;

public slots:
    bool QueryStockOut();
    void BitBtn1Click();
    void btn_Print1Click();

private:
    void fillSubTypes();
    StockOutPrintInfo printInfo() const;

    RecordTotals m_totals;
};

TfrmStockOutQuery* frmStockOutQuery();
