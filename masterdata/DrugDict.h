#pragma once
// The drug dictionary screen, page "药品字典": the list of ordinary drugs with its search,
// the entry fields, add, modify, delete, title sorting, row navigation and print; the pages
// "配置药品" and "拆零设置" are their own widgets (DrugDictPages.h).
#include "app/ui/ScreenBase.h"
#include "app/ui/NamePicker.h"
#include "app/ui/QueryList.h"
#include "app/ui/SearchEdit.h"

#include <QVariant>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
struct DrugFields;
class TDrugDictCompoundPage;
class TDrugDictSplitPage;

class LateCount;

class TfrmDrugDict : public ScreenBase {
    Q_OBJECT
public:
    explicit TfrmDrugDict(QWidget* parent = nullptr);
    // Lists re-read, fields cleared, the first page and its search field.
    void formShow() override;

    // Chain-client lock: hides the editing buttons for the rest of the run.
    void LockEditing();
    bool editingLocked() const { return m_locked; }
    bool chainClient() const { return m_chainClient; }
    QVariant currentDrug() const { return m_drugId; }
    // The list's count (waited for when still on its way).
    int rowCount();

    bool QueryDrugDict();
    // 1-based position of a drug among the list's rows, -1 when absent.
    int FindDrugRowNo(const QVariant& drugId);
    // Resets the fields to their defaults and forgets the loaded row (modify and delete off).
    void ClearDrugFields();
    bool FillSubTypeList();
    DrugFields fields() const;

    QTabWidget* PageControl1;
    TDrugDictCompoundPage* compoundPage;
    TDrugDictSplitPage* splitPage;

    QCheckBox* CBNotSigned;
    SearchEdit* edtPY;
    QLineEdit* EdtSecName;
    QLineEdit* PYSecond;
    QLineEdit* edtName;
    SearchEdit* edtCode;
    QLineEdit* edtSpec;
    QComboBox* CBUnit;
    QLineEdit* edtItem;
    QComboBox* cbbType;
    QComboBox* cbbType1;
    QComboBox* cbbKind;
    QLineEdit* edtPassNo;
    QCheckBox* CB_frmMft;
    QComboBox* cbbMedicamentType;
    QComboBox* CBRegBand;
    QComboBox* CB_HeGeZheng;
    QLineEdit* edtValidtime;
    QLineEdit* edtLowLevel;
    QCheckBox* cbxNation;
    QCheckBox* CB_Special;
    NamePicker* Edt_FactPY;
    QLineEdit* edtRegisterNo;
    QLineEdit* edtApply;
    // Never shown; their values travel with the row.
    QCheckBox* cbxRecipe; // "OTC"
    QCheckBox* cbxNew;
    QCheckBox* cbxPoison;
    QLineEdit* edtAllowNo;
    QLineEdit* edtBacteria;

    QPushButton* bbtAdd;
    QPushButton* bbtModify;
    QPushButton* bbtDelete;
    QPushButton* BitBtn1; // 重填
    QPushButton* btnPrint;
    QPushButton* BitBtn6; // 首营品种审批

    QueryList* dbgDrug;
    QPushButton* btnFirst;
    QPushButton* btnPrior;
    QLineEdit* edt_RowNo;
    QPushButton* btnNext;
    QPushButton* btnLast;
    QLabel* lblCount;

public slots:
    void bbtAddClick();
    void bbtModifyClick();
    void bbtDeleteClick();
    void BitBtn1Click();
    void btnPrintClick();
    void BitBtn6Click();
    void CBNotSignedClick();
    void edt_RowNoEnter();

private:
    QWidget* buildDictPage();
    void loadRow(int row);
    void showRowNo();
    void moveTo(int row);
    void prepareCurrentPage();
    // Takes the count of the list last asked for (waiting for it) and shows it.
    void showCount();

    QVariant m_drugId;
    LateCount* m_counter;
    bool m_listOk = false;    // the list last asked for could be read
    bool m_countsAll = false; // ... and it was the unfiltered one
    int m_count = 0;
    int m_allCount = 0; // drugs the unfiltered list held at the last look
    bool m_chainClient = false;
    bool m_locked = false;
    bool m_compoundStale = true; // the page's lists are read when it is next shown
    bool m_splitStale = true;
};

// The single instance, created on first use.
TfrmDrugDict* frmDrugDict();
