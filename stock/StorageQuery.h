#pragma once
// The stock query: stock totals per drug (a range or below the minimum), stock per batch and
// place, opened-pack stock; the count and the two money totals of the page shown; lists and
// stocktake sheets printed from exactly the listed rows.
#include "StorageQueryData.h"
#include "app/Report.h"
#include "app/ui/ScreenBase.h"

#include <array>

class DrugPicker;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QueryList;
class QueryScreen;
class StockPlanPanel;
class TotalsBar;

// What a print's header says about the rows of a list.
struct StockPrintHeader {
    QString drugType;     // "药品类型：" value
    QString placeCaption; // "存放地点", "存放仓库" or "存放货柜"
    QString place;        // the place box, or "全部仓库"/"全部货柜" for a whole scope
    StockSummary summary;
};

class TfrmStorageQuery : public ScreenBase {
    Q_OBJECT
public:
    explicit TfrmStorageQuery(QWidget* parent = nullptr);

    void formShow() override;

    QTabWidget* PageControl1;
    // 库存查询
    QRadioButton* RB1;
    QRadioButton* RB2;
    QSpinBox* LMDExtSpinEdit1; // 最大值
    QSpinBox* LMDExtSpinEdit2; // 最小值
    DrugPicker* Picker1;       // edtPY and its list wwDBGrid2
    QLineEdit* edtName;
    QComboBox* cbbDrugType;
    QComboBox* cbDrugType1;
    QComboBox* CB_OTC;
    QComboBox* CB_Cabinet2;
    QPushButton* BtnQry;
    QueryScreen* Query1; // list wwDBGrid1
    QCheckBox* CB_Plan;     // 编辑进货单
    StockPlanPanel* Panel3; // the purchase plan, shown while CB_Plan is ticked
    QStackedWidget* DrugLists; // Picker1's list or the plan's, at the bottom of page 1
    // 库存明细
    DrugPicker* Picker2; // edtPY1
    QLineEdit* edtName1;
    QComboBox* cbbDrugType1;
    QComboBox* cbDrugType11;
    QComboBox* CB_OTC1;
    QLabel* LabelPlace;
    QComboBox* CB_Cabinet;
    QCheckBox* cb_Zero;
    QPushButton* BitBtn4;
    QGroupBox* GroupBox4;
    QRadioButton* RB_All;
    QRadioButton* RB_Cabinet1;
    QRadioButton* RB_Cabinet2;
    QueryScreen* Query2; // list wwDBGrid3
    // 拆零库存
    QComboBox* cbbDrugType2;
    QComboBox* cbDrugType111;
    QComboBox* CB_Cabinet1;
    QPushButton* BitBtn5;
    QueryScreen* Query3; // list wwDBGrid4
    // under the pages
    QLabel* LTotalCount;
    TotalsBar* Totals; // 进货总成本, 预期销售金额
    QPushButton* BitBtn1; // 打印清单
    QPushButton* BitBtn2; // 打印盘点单

    QueryList* wwDBGrid1() const;
    QueryList* wwDBGrid3() const;
    QueryList* wwDBGrid4() const;

public slots:
    bool QueryStockTotals();
    bool QueryStockDetail();
    bool QueryPartStock();
    void PageControl1Change();
    void CB_PlanClick();
    void BitBtn1Click();
    void BitBtn2Click();

private:
    void buildUi();
    QWidget* buildTotalsPage();
    QWidget* buildDetailPage();
    QWidget* buildPartPage();
    void wirePicker(DrugPicker* picker, QLineEdit* name, bool (TfrmStorageQuery::*query)());
    void fillSubTypes(QComboBox* type, QComboBox* sub);
    void setScope(QRadioButton* rb);
    StockFilter detailFilter() const;
    bool runPage(int page, QueryScreen* screen, const StockStatement& s, const StockPrintHeader& header);
    void showSummary();
    // What a print of the page says: its totals, summed now if they are still being summed.
    const StockPrintHeader& printed(int page);

    std::array<StockPrintHeader, 3> m_ran{}; // what each list last ran with
    // The count and sums of every row of a list take a while over a store's stock: they are
    // summed on a connection of their own and shown when in. A later run of the page makes an
    // earlier sum's result stale (serial).
    struct PageSum {
        StockStatement statement;
        bool running = false; // summing, or waiting to
        bool waiting = false; // not started yet (startSums)
        int serial = 0;
    };
    void startSums();
    void startSum(size_t page);
    std::array<PageSum, 3> m_sums{};
    // A page not shown since the screen was opened reads nothing: its lists run when it is
    // first shown.
    std::array<bool, 3> m_unread{};
    bool m_split = false;                    // [Config] Cabinet "1" at the last show
};

// The single stock query screen.
TfrmStorageQuery* frmStorageQuery();

// The prints (the title starts with the store name except on the opened-pack stocktake sheet).
Rpt::ReportDef StockTotalsReportDef(const QString& place, const StockSummary& s);
Rpt::ReportDef StockDetailReportDef(const StockPrintHeader& h);
Rpt::ReportDef PartStockReportDef(const StockPrintHeader& h);
Rpt::ReportDef StocktakeReportDef(const StockPrintHeader& h);
Rpt::ReportDef PartStocktakeReportDef(const StockPrintHeader& h);
