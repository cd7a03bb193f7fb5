#pragma once
// The drug movement ledger: receipts, stock outs and retail sales of a period, of one drug
// and one batch when chosen, as signed amounts and values, and its print.
#include "PackData.h"
#include "app/ui/ScreenBase.h"

class DrugPicker;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QueryList;
class SearchEdit;
namespace Rpt {
struct ReportDef;
}

class TfrmPack : public ScreenBase {
    Q_OBJECT
public:
    explicit TfrmPack(QWidget* parent = nullptr);

    void formShow() override;

    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    SearchEdit* edtPY;
    QLineEdit* edtName;
    QLineEdit* edt_ProductNo;
    QPushButton* BitBtn2;
    QPushButton* BitBtn4;
    QueryList* wwDBGrid1;
    DrugPicker* wwDBGrid2;

    // The drug chosen (invalid: every drug).
    QVariant chosenDrug() const { return m_drug; }
    LedgerFilter filter() const;

public slots:
    bool QueryDrugLedger();
    void BitBtn4Click();

private:
    void clearDrug();
    QVariant m_drug;
};

TfrmPack* frmPack();

// "药品进出明细帐" (A4 portrait) over the ledger's rows.
Rpt::ReportDef DrugDetailReportDef();
