#pragma once
// Drug files: a read-only browser of the records kept elsewhere for one drug name or every
// drug, and the quality file of each receipt batch (created once, its verdicts modified,
// printed one sheet per file), on two pages.
#include "DrugRecordData.h"
#include "app/Report.h"
#include "app/ui/ScreenBase.h"

#include <optional>

class DrugPicker;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSqlRecord;
class QTabWidget;
class QueryList;
class SearchEdit;

class TFrm_DrugRecord : public ScreenBase {
    Q_OBJECT
public:
    explicit TFrm_DrugRecord(QWidget* parent = nullptr);

    void formShow() override;

    QTabWidget* PageControl1;
    // Page "药品档案"
    QRadioButton* RB_BaseInfo;
    QRadioButton* RB_StockIN;
    QRadioButton* RB_CheckIN;
    QRadioButton* RB_Maintain;
    QRadioButton* RB_Sale;
    QRadioButton* RB_Return;
    QRadioButton* RB_DrugCheck;
    QRadioButton* RB_Complaint; // disabled, without function
    DrugPicker* drugs;
    QLineEdit* Edt_PYCode; // the picker's search field
    QLineEdit* Edt_DrugName;
    QLineEdit* Edt_DrugSpec;
    QLineEdit* Edt_DrugUnit;
    QLineEdit* Edt_DrugKind;
    QLineEdit* Edt_MedicamentType;
    QueryList* wwDBGrid;  // the records of the chosen kind
    QueryList* wwDBGrid1; // the drug dictionary
    // Page "质量档案"
    SearchEdit* EdtPYCode;
    QLineEdit* EdtDrugName;
    QLineEdit* EdtMedicamentType;
    QLineEdit* EdtQuality;
    QLineEdit* EdtValidTime;
    QLineEdit* EdtBiaoQian;
    QLineEdit* EdtDrugSpec;
    QLineEdit* EdtManufacturer;
    QLineEdit* EdtPassNo;
    QLineEdit* EdtProductNo;
    QLineEdit* EdtRecordNo;
    QComboBox* CB_QualityCheck;
    QComboBox* CB_LabelInfo;
    QComboBox* CB_effect;
    QComboBox* CB_QualityQuery;
    QComboBox* CB_VisitInfo;
    QComboBox* CB_QualityChanged;
    QComboBox* CB_PartCheckInfo;
    QComboBox* CB_StorageCheckInfo;
    QPushButton* BitBtn1;  // 添加
    QPushButton* Btn_Edit; // 修改
    QPushButton* BitBtn2;  // 打印
    QueryList* wwDBGrid2;  // the quality files
    QueryList* wwDBGrid3;  // the batches

    DrugRecordKind kind() const;
    // The batch whose file 添加 creates (its Stock_Index; empty when none is taken).
    QString takenBatch() const { return m_batch; }
    // The sheets of the listed files; nothing when they cannot be read.
    std::optional<Rpt::Report> report() const;

public slots:
    bool LoadRecords();
    bool LoadBatches();
    bool LoadQualityRecords();
    void TakeBatch();
    void ChooseFile(int row);
    void BitBtn1Click();
    void Btn_EditClick();
    void BitBtn2Click();

private:
    void drugTaken();
    void clearDrugFields();
    void clearQualityFields();
    // Shows a batch's drug and remembers the batch (key) as the one 添加 writes.
    void showBatch(const QSqlRecord& r, const QString& key);
    QualityVerdicts verdicts() const;

    bool m_shown = false;
    bool m_drugListOpen = false;
    QString m_batch;  // taken batch: key and drug remembered when taken
    int m_batchDrug = 0;
    QString m_chosenFile; // the file 修改 acts on
};

TFrm_DrugRecord* Frm_DrugRecord();
