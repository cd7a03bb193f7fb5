#pragma once
// The return inspection screen: each uninspected customer return goes back into stock on a
// chosen storage row, is destroyed, or goes back to its supplier; a second page lists the
// inspected returns of a period with their totals and prints them.
#include "app/Report.h"

#include <QSqlRecord>
#include <QWidget>

#include <optional>

class OperatorCombo;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QueryList;

class Tfrm_ReturnCheck : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_ReturnCheck(QWidget* parent = nullptr);

    // The return and the storage row taken from the grids (0: none).
    int chosenReturn() const;
    int chosenStorageRow() const;
    // The print of the query page: exactly the listed rows with the shown totals (nothing
    // when the rows cannot be read).
    std::optional<Rpt::Report> report() const;

    QTabWidget* PageControl1;
    // Page "退货验收"
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QueryList* wwDBGrid1;
    QLineEdit* edtName;
    QLineEdit* edtSpec;
    QLineEdit* edtUnit;
    QLineEdit* edtManufacturer;
    QLineEdit* edtReturnTime;
    QLineEdit* edtAmount;
    QLineEdit* edtInPrice;
    OperatorCombo* CB_Oper;
    QComboBox* CBSupplyer;
    QComboBox* CBConclusion;
    QComboBox* CBManageMode;
    QLabel* lbl_Rprice;
    QLineEdit* edt_Rprice;
    QLabel* lbl_RSum;
    QLineEdit* edt_RSum;
    QPushButton* BtnOk;
    QWidget* Panel1; // the storage rows offered for "合格"
    QueryList* wwDBGrid2;
    // Page "退货验收查询"
    QDateEdit* DateTimePicker3;
    QDateEdit* DateTimePicker4;
    QPushButton* btn_Search;
    QPushButton* btn_Print;
    QueryList* wwDBGrid3;
    QLineEdit* edtCount;
    QLineEdit* edtReturnSum;
    QLineEdit* edtInSum;
    QLineEdit* edtCSum;

public slots:
    void FormShow();
    void DateTimePicker1Change();
    void DateTimePicker2Change();
    void wwDBGrid1MouseDown(int row);
    void CBConclusionChange();
    void CBManageModeChange();
    void edt_RpriceChange();
    void BtnOkClick();
    void btn_SearchClick();
    void btn_PrintClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    void loadList();
    void loadBatches();
    void clearDetail();

    QSqlRecord m_return;  // the return taken from the list
    QSqlRecord m_storage; // the storage row taken from the batch grid
};

// The single return inspection screen.
Tfrm_ReturnCheck* frm_ReturnCheck();
