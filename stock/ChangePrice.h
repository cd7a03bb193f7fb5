#pragma once
// The price-change screen: new sale prices for one batch in every place, the price list print,
// and the log of past changes.
#include "ChangePriceData.h"

#include <QWidget>

#include <optional>

class DrugPicker;
class EnterChain;
class OperatorCombo;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QueryList;
class QueryScreen;
class SearchEdit;
namespace Rpt {
struct ReportDef;
}

class Tfrm_ChangePrice : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_ChangePrice(QWidget* parent = nullptr);

    // Rows of the price list's first read; the rest follow at its end.
    static constexpr int FirstRows = 200;
    // Whether the price list holds every row (not only the first ones).
    bool wholeList() const { return m_whole; }

    struct TakenRow {
        int autoIndex = 0;
        QString stockIndex;
        int drugId = 0;
        double priceBefore = 0;
    };
    const std::optional<TakenRow>& takenRow() const { return m_row; }
    PriceOrder order() const { return m_order; }
    // The drug taken on the log page (none: every drug).
    std::optional<int> logDrug() const { return m_logDrug; }

    QTabWidget* PC1;
    // 药品调价
    SearchEdit* edtPY;
    QLineEdit* edtName;
    QLineEdit* edtSpec;
    QLineEdit* edtAmount;
    QLineEdit* edtInprice;
    QLineEdit* edtStockDate;
    QLabel* lblCabinet;
    QComboBox* CB_Cabinet;
    QComboBox* cbbDrugType;
    QLineEdit* edtPrice;
    QLineEdit* edt_Price1;
    QLineEdit* edt_Price2;
    QLineEdit* edt_Price3;
    QLineEdit* edt_Price4;
    QLineEdit* edt_PFPrice;
    QPushButton* BtnOK;
    QPushButton* Btn_Print;
    QWidget* Panel1;
    QRadioButton* RB_Cabinet1;
    QRadioButton* RB_Cabinet2;
    QRadioButton* rb1;
    QRadioButton* rb2;
    QueryList* wwDBGrid1;
    // 调价查询
    DrugPicker* Picker;
    SearchEdit* edtPy1;  // the picker's search field
    QueryList* wwDBGrid2; // the picker's drug list
    QLineEdit* edtName1;
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    OperatorCombo* CbbOperator;
    QueryScreen* Query2;
    QueryList* wwDBGrid3; // its list

public slots:
    void FormShow();
    void RunList();
    void TakeRow();
    void ProfitTitleClick();
    void BtnOKClick();
    void Btn_PrintClick();
    void RunDrugSearch();
    bool RunLog();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildUi();
    QWidget* buildPricePage();
    QWidget* buildLogPage();
    bool CheckRetailPrice();
    void ClearEntry();
    void PlaceClick();
    PricePlaces places() const;
    StockList listQuery(int firstRows) const;
    void runList(bool whole);
    void readWholeList();
    bool locateRow(int key);

    std::optional<TakenRow> m_row;
    int m_savedKey = 0; // the list position, by row key
    bool m_whole = false;
    PriceOrder m_order = PriceOrder::MarginDesc;
    std::optional<int> m_logDrug;
    EnterChain* m_chain = nullptr;
};

// The single price-change screen.
Tfrm_ChangePrice* frm_ChangePrice();

// The print of the price list: 药 品 列 表, A4 portrait.
Rpt::ReportDef PriceListReportDef();
