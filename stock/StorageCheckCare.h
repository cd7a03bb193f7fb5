#pragma once
// The storage care screen: storage rows and the to-do lists of rows due for care, a care
// record per row taken (with a freeze or release of the row), the care records, and a query
// page over the care history with its prints.
#include "StorageCareData.h"
#include "app/ui/ScreenBase.h"

#include <QDate>

#include <optional>

class DrugPicker;
class EnterChain;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QueryList;
class QueryScreen;
class SearchEdit;
namespace Rpt {
struct ReportDef;
}

class Tfrm_StorageCheck : public ScreenBase {
    Q_OBJECT
public:
    explicit Tfrm_StorageCheck(QWidget* parent = nullptr);

    // The storage row taken from the list (remembered until the entry is cleared).
    struct TakenRow {
        int storageIndex = 0;
        int drugId = 0;
        QString stockIndex;
        QString validTime;
        QString productNo;
        bool frozen = false;
    };
    const std::optional<TakenRow>& takenRow() const { return m_row; }
    CareKind kind() const;
    CareToDo toDo() const;

    QTabWidget* PageControl1;
    // Page "药品养护"
    QComboBox* CBType;
    QComboBox* CBType1;
    SearchEdit* edtPY;
    QLineEdit* edtName;
    QLineEdit* edtSpec;
    QLineEdit* edtUnit;
    QLineEdit* edtManufacturer;
    QLineEdit* edtProductNo;
    QLineEdit* edtValidTime;
    QLineEdit* edtAmount;
    QLineEdit* EdtCabinet;
    QCheckBox* CBOTC;
    QCheckBox* CBActive;
    QComboBox* CB_Package;
    QLabel* lblReason;
    QLineEdit* Edt_Reason;
    QComboBox* CB_Advice;
    QLineEdit* EdtMemo;
    QPushButton* btnRec;
    QLabel* Label20;
    QPushButton* Btn_Print;
    QueryList* wwDBGrid1;
    QueryList* wwDBGrid2;
    // Page "养护查询"
    QueryScreen* History;
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    DrugPicker* Drugs;
    SearchEdit* EdtPY1;
    QLineEdit* EdtName1;
    QComboBox* cbbDrugType;
    QComboBox* CB_OTC;
    QComboBox* CBBQuality;
    QueryList* wwDBGrid4;
    QueryList* wwDBGrid3;
    QPushButton* BitBtn4;
    QPushButton* BtnPrint;

    void formShow() override;

public slots:
    void CBTypeChange();
    void CBType1Change();
    // Runs the list the kind box asks for (storage rows or the to-do list).
    void RunList();
    void TakeRow(bool byEnter);
    void CB_PackageChange();
    void btnRecClick();
    void Btn_PrintClick();
    void RunHistory();
    void CBBQualityChange();
    void BitBtn4Click();
    void BtnPrintClick();
    // The unqualified-drugs menu item: the quality filter on "不合格" and its print shown.
    void ShowUnqualified();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildUi();
    void buildCarePage(QWidget* page);
    void buildQueryPage(QWidget* page);
    void ClearEntry();
    // The title, the to-do box, its print and the care records as the kind box asks.
    void ShowKind();
    void LoadRecords();
    CareHistoryFilter historyFilter() const;

    std::optional<TakenRow> m_row;
    bool m_listLoaded = false;
    bool m_listIsToDo = false; // what the list shows now
    EnterChain* m_chain = nullptr;
};

// The single storage care screen.
Tfrm_StorageCheck* frm_StorageCheck();

// The three prints: the care history (landscape) for a period and drug type, the to-do
// list under its choice, the unqualified findings.
Rpt::ReportDef CareReportDef(const QDate& from, const QDate& to, const QString& drugType);
Rpt::ReportDef ToDoReportDef(const QString& toDo);
Rpt::ReportDef UnqualifiedReportDef();
