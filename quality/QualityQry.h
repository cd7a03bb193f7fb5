#pragma once
// Quality enquiries: letters about a drug's quality registered with their sender, reason,
// findings and outcome; the drug is taken from the dictionary below the list.
#include "app/Report.h"
#include "app/ui/ScreenBase.h"

#include <optional>

class DrugPicker;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QueryList;
class RegisterPage;

class Tfrm_QualityQry : public ScreenBase {
    Q_OBJECT
public:
    explicit Tfrm_QualityQry(QWidget* parent = nullptr);

    void formShow() override;

    // The drug taken since the last reset (Drug_ID), which 添加 writes.
    std::optional<int> takenDrug() const { return m_drugId; }

    RegisterPage* page;
    DrugPicker* drugs;
    QLineEdit* edt_DrugNo; // the picker's search field
    QLineEdit* edt_DrugName;
    QLineEdit* edt_DrugUnit;
    QLineEdit* edt_DrugSpec;
    QLineEdit* edt_PassNo;
    QLineEdit* edt_Manufacturer;
    QLineEdit* edt_FrmPart;
    QDateEdit* dtp_frmDate;
    QLineEdit* edt_QryReson;
    QLineEdit* edt_Circs;
    QLineEdit* edt_Result;
    QPushButton* btn_Add;
    QPushButton* btn_Delete;
    QPushButton* btn_Modify;
    QPushButton* btn_Reset;
    QPushButton* btn_Print;
    QueryList* DBGrid2;   // the enquiries
    QueryList* wwDBGrid1; // the drug dictionary

public slots:
    // The drug and the texts emptied, no drug taken, no enquiry chosen; the letter date and
    // the dictionary list stay.
    void ResetForm();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void takeDrug();

    std::optional<int> m_drugId;
};

Tfrm_QualityQry* frm_QualityQry();

// The print of the listed enquiries, A4 landscape.
Rpt::ReportDef QualityEnquiryReportDef();
