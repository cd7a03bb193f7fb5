/*
 * Declares the stock-query screen, a ScreenBase with three tab pages: receipt notes, receipt lines
 * and the supplier account. Each page has its own date pickers, filter boxes, QueryScreen grid,
 * total boxes and print buttons. The three Query slots return bool, and the private totals members
 * use the types that ReceiptNoteTotals, ReceiptLineTotals and SupplierAccountFigures return.
 */
#pragma once
// Receipt records: receipt notes, receipt lines with their filters and the supplier accounts
// over a period, each with totals over exactly the listed rows, and the record prints the
// site's Drug.ini selects.
#include "StockQueryData.h"
#include "StockRpt.h"
#include "app/ui/ScreenBase.h"

class DrugPicker;
class NamePicker;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QueryList;
class QueryScreen;

class TfrmStockQuery : public ScreenBase {
    Q_OBJECT
public:
    explicit TfrmStockQuery(QWidget* parent = nullptr);

    void formShow() override;

    // Choose between the purchase and the stock-check print of the line page; the two are grouped
    // apart from the tabs.
    QRadioButton* RB_DrugBuy;
    QRadioButton* RB_StockCheck;
    QTabWidget* PageControl1;
    // 入库单查询
    QDateEdit* DateTimePicker3;
    QDateEdit* DateTimePicker4;
    NamePicker* edt_SupplyerBatch;
    QPushButton* BtnQry;
    QueryScreen* Query3; // wwDBGrid3
    QLineEdit* edtRowNum;
    QLineEdit* edtBatchAmount;
    QLineEdit* edtBatchCash;
    QPushButton* btn_Print;
    // 记录明细查询
    QDateTimeEdit* DateTimePicker1;
    QDateTimeEdit* DateTimePicker2;
    DrugPicker* Picker; // edtPY and its list wwDBGrid2
    QLineEdit* edtName;
    NamePicker* edtSupplyer;
    QComboBox* cbbDrugType;
    QComboBox* cbDrugType1;
    QComboBox* CB_OTC;
    QComboBox* CB_Nation;
    QLineEdit* edt_StockNo;
    QLineEdit* edt_TicketNo;
    QCheckBox* cb_Spec;
    QPushButton* BitQry1;
    QueryScreen* Query1; // wwDBGrid1
    QLineEdit* edtTotalNum;
    QLineEdit* edtAmount;
    QLineEdit* edtTotal;
    QPushButton* BitBtn1;
    QPushButton* BtnQSD;
    QPushButton* Button1;
    QPushButton* btn_Print1;
    // 供应商应收应付
    QRadioButton* RBSta;
    QRadioButton* RBDetail;
    QDateEdit* DateTimePicker5;
    QDateEdit* DateTimePicker6;
    NamePicker* edtSupply;
    QueryScreen* Query4; // wwDBGrid4
    QLineEdit* edtA;
    QLineEdit* edtP;
    QLineEdit* EdtTA;
    QLineEdit* edtTP;
    QPushButton* BitBtn3;

    QueryList* wwDBGrid1() const;
    QueryList* wwDBGrid3() const;
    QueryList* wwDBGrid4() const;

    // The line page's filter as its boxes stand.
    ReceiptFilter lineFilter() const;

public slots:
    bool QueryNotes();
    bool QueryLines();
    bool QueryAccount();
    void wwDBGrid3DblClick();
    void BitQry1Click();
    void btn_PrintClick();
    void BitBtn1Click();
    void BtnQSDClick();
    void Button1Click();
    void btn_Print1Click();
    void BitBtn3Click();

private:
    QWidget* buildNotesPage();
    QWidget* buildLinesPage();
    QWidget* buildAccountPage();
    void fillSubTypes();
    void setAccountColumns();
    // Gathers what StockRpt's receipt layouts take as ReceiptPrintInfo: the period, the filter
    // flags and the line totals.
    ReceiptPrintInfo linePrintInfo() const;
    void previewLines(const Rpt::ReportDef& def);

    // The two site strings that ChooseInspectionLayout compares, and that PurchaseRecordDef takes
    // as its first argument.
    QString m_userLocation;
    QString m_stockCheckLocation;
    // Kept between a query and a print, so a print shows the figures of the last query rather than
    // re-summing.
    RecordTotals m_noteTotals;
    RecordTotals m_lineTotals;
    AccountFigures m_account;
};

TfrmStockQuery* frmStockQuery();
