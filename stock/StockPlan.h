#pragma once
// The purchase plan panel of the stock query's first page: lines added from the totals list
// at the cheapest recent price or typed by hand, edited in place, filtered, totalled, cleared
// by supplier text, printed and turned into a contract.
#include "StockPlanData.h"
#include "app/Report.h"

#include <QWidget>

class DrugPicker;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QSqlTableModel;
class QTableView;
class QueryList;
class SearchEdit;

class StockPlanPanel : public QWidget {
    Q_OBJECT
public:
    // totals: the stock totals list whose drugs are added.
    explicit StockPlanPanel(QueryList* totals, QWidget* parent = nullptr);

    QPushButton* SPBtnBatch;
    QPushButton* SPBtnCancel;
    QPushButton* SpeedButton1;
    QPushButton* SpeedButton2;
    QSpinBox* SpinE;
    QComboBox* CB_Supplyer;
    QPushButton* ClearPlan;
    DrugPicker* Picker; // Edt_PYCode and its list
    SearchEdit* Edt_PYCode;
    QLineEdit* Edt_Name;
    QLineEdit* Edt_Spec;
    QDateEdit* DTP_ValidTime;
    QDateEdit* DTP_Plantime;
    QLineEdit* Edt_Amount;
    QLineEdit* Edt_Price;
    QPushButton* SPBtn_Add;
    QLabel* L_RowNum;
    QLabel* LTPlanSum;
    QPushButton* SpeedButton3;
    QPushButton* BitBtn3;
    QTableView* DBG_StockPlan;
    QSqlTableModel* planModel() const { return m_model; }

    // Ticking "编辑进货单": supplier texts, the plan, its totals, an empty entry line.
    void showPlan();
    // Whether a "全部加入" run goes on.
    bool batchRunning() const { return m_batchRow >= 0; }
    QString supplier() const;

public slots:
    bool reopen();
    bool renewTotals();
    void SpeedButton1Click();
    void SPBtnBatchClick();
    void SPBtnCancelClick();
    void SPBtn_AddClick();
    void SpeedButton2Click();
    void ClearPlanClick();
    void SpeedButton3Click();
    void BitBtn3Click();

signals:
    // A "全部加入" run ended (finished, cancelled or stopped by closing the screen).
    void batchEnded();

protected:
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void batchStep();
    void endBatch();
    bool addFromTotals(int row);
    void clearEntry();

    QueryList* m_totals;
    QSqlTableModel* m_model;
    QStringList m_supplierTexts;
    int m_batchRow = -1;
    bool m_stop = true;
    QVariant m_clicked; // AutoIndex of the plan line last clicked
};

// "药品采购计划单" (landscape) with the count shown.
Rpt::ReportDef StockPlanReportDef(const QString& rowCount);
