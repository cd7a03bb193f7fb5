#pragma once
// The sales statistics screen: sums by drug, salesperson or cashier; the single sale lines;
// the named customers' accounts; the daily sales trend. Everything an operator sees follows
// right A2: with it everyone's sales and profit, without it only the own sales, never a cost
// or profit figure, and no trend chart.
#include "sales/SaleStaData.h"
#include "sales/SaleStaRpt.h"

#include "app/ui/ScreenBase.h"

#include <QVariant>

#include <array>

class DrugPicker;
class NameCombo;
class OperatorCombo;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QueryList;
class SearchEdit;
class TrendChart;

class Tfrm_SaleSta : public ScreenBase {
    Q_OBJECT
public:
    // A filter's first choice, for no condition.
    static inline const QString All = QStringLiteral("全部");

    explicit Tfrm_SaleSta(QWidget* parent = nullptr);

    void formShow() override;

    // The shell's hooks: mask the two profit totals with "*"; enable or disable the date
    // pickers of the statistics, detail and customer pages.
    void maskProfit(bool mask);
    void setDatePickersEnabled(bool on);

    // The filter record of a page (0 statistics, 1 detail, 2 customers, 3 chart).
    SaleStaFilter filterOf(int page) const;
    SaleStaMode mode() const;
    // The selected drug (invalid: none taken yet).
    QVariant selectedDrug() const { return m_drug; }

    // The prints' layouts as the screen would preview them now.
    Rpt::ReportDef statisticsReport() const;
    Rpt::ReportDef detailReport() const;
    Rpt::ReportDef checkSheetReport() const;
    Rpt::ReportDef customerReport() const;

    QTabWidget* PageControl1;
    DrugPicker* Picker;
    // 销售统计
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    SearchEdit* edtPY1;
    QLineEdit* edtName1;
    QLabel* lblOper1;
    OperatorCombo* cbOper1;
    NameCombo* cbType1;
    NameCombo* cbSubType1;
    NameCombo* cbKind1;
    QRadioButton* rbDrug;
    QRadioButton* rbSaler;
    QRadioButton* rbCashier;
    QPushButton* btnQuery1;
    QueryList* grdSta;
    QLineEdit* edtTSum1;
    QLineEdit* edtTSale1;
    QLineEdit* edtTProfit1;
    QLineEdit* edtTD1;
    QPushButton* btnPrint1;
    // 销售明细
    QDateEdit* DateTimePicker3;
    QDateEdit* DateTimePicker4;
    SearchEdit* edtPY2;
    QLineEdit* edtName2;
    QLabel* lblCashier;
    OperatorCombo* cbCashier;
    QLabel* lblSaler;
    OperatorCombo* cbSaler;
    NameCombo* cbType2;
    NameCombo* cbSubType2;
    NameCombo* cbKind2;
    QPushButton* btnQuery2;
    QueryList* grdDetail;
    QLabel* lblCount;
    QLineEdit* edtTSum2;
    QLineEdit* edtTSale2;
    QLineEdit* edtTProfit2;
    QLineEdit* edtTD2;
    QPushButton* btnPrint2;
    QPushButton* btnPrintCheck;
    // 客户应收应付
    QDateEdit* DateTimePicker5;
    QDateEdit* DateTimePicker6;
    OperatorCombo* cbOper3;
    NameCombo* cbCustomer;
    QRadioButton* rbPerCustomer;
    QRadioButton* rbCustomerLines;
    QPushButton* btnQuery3;
    QueryList* grdCustomer;
    QLineEdit* edtReceivable;
    QLineEdit* edtPayable;
    QLineEdit* edtTotalReceivable;
    QLineEdit* edtTotalPayable;
    QPushButton* btnPrint3;
    // 销售趋势图
    QDateEdit* DateTimePicker7;
    QDateEdit* DateTimePicker8;
    SearchEdit* edtPY4;
    QLineEdit* edtName4;
    QPushButton* btnDraw;
    QCheckBox* chkShowValues;
    TrendChart* Chart;

public slots:
    void runStatistics();
    void runDetail();
    void runCustomers();
    void runTrend();
    // A statistics row to the detail page.
    void carryOver();
    void printStatistics();
    void printDetail();
    void printCheckSheet();
    void printCustomers();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildUi();
    void setStatisticsColumns();
    void setCustomerColumns();
    // The sale lines' columns: the purchase price only for everyone's sales at the site that shows it.
    void setDetailColumns(bool allSales);
    void pageChanged(int page);
    void drugTaken(const QVariant& id, const QString& py, const QString& name);
    void fillSubTypes(NameCombo* type, NameCombo* sub);
    void fillOperators();
    bool allSales() const;
    // The drug code and name fields of a page (0, 1 or 3; page 2 has none and gives page 0's).
    SearchEdit* drugCode(int page) const;
    QLineEdit* drugName(int page) const;
    SaleStaPrintHead printHead(int page) const;
    void showStatisticsTotals(const SaleStaTotals& t);
    // The statistics' totals in their fields from the list's held rows (read here first when
    // they are still on their way).
    void statisticsTotalsIn();
    // The list's rows read beside it are in (or their read failed).
    void totalsHeld(const QString& error);

    QVariant m_drug;
    // The statistics' totals of a list walked by drug are on their way with its held rows.
    bool m_totalsComing = false;
    bool m_maskProfit = false;
    bool m_pickersEnabled = true;
    bool m_customersListed = false;
    // The pages whose lists and totals have not been read since the screen showed.
    std::array<bool, 4> m_unread{};
};

// The single sales statistics screen.
Tfrm_SaleSta* frm_SaleSta();
