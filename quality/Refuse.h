#pragma once
// Rejection reports of goods refused on arrival, one printed form per report.
#include "app/Report.h"
#include "app/ui/ScreenBase.h"

class QDateEdit;
class QLineEdit;
class QPushButton;
class QueryList;
class RegisterPage;

class TFrm_Refuse : public ScreenBase {
    Q_OBJECT
public:
    explicit TFrm_Refuse(QWidget* parent = nullptr);

    void formShow() override;

    RegisterPage* page;
    QLineEdit* Edt_Code; // pinyin search over the whole dictionary
    QLineEdit* Edt_DrugName;
    QLineEdit* Edt_DrugSpec;
    QLineEdit* Edt_Amount;
    QLineEdit* Edt_Cash;
    QLineEdit* Edt_ProductNo;
    QLineEdit* Edt_Supplyer;
    QLineEdit* Edt_Manu;
    QLineEdit* Edt_Problem;
    QDateEdit* DTP_CheckDate1;
    QLineEdit* Edt_CheckMan1;
    QLineEdit* Edt_Depart;
    QDateEdit* DTP_CheckDate2;
    QLineEdit* Edt_CheckMan2;
    QPushButton* btn_Add;
    QPushButton* btn_Modify;
    QPushButton* btn_Delete;
    QPushButton* btn_Reset;
    QPushButton* btn_Print;
    QueryList* DBGrid2; // the reports
    QueryList* DBGrid1; // the drug dictionary

public slots:
    // "重写": every entry emptied, both dates today, no report chosen, the lists re-read.
    void ResetForm();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void codeChanged(const QString& text);
    bool runDrugSearch();
    void takeDrug();
    bool checkAmount();
    bool checkCash();

    bool m_resetting = false;
};

TFrm_Refuse* Frm_Refuse();

// The print: one form per listed report, A4 portrait.
Rpt::ReportDef RejectionReportDef();
