#pragma once
// Adverse drug reactions reported by customers (added, listed, deleted and printed one sheet
// per report, each tied to a drug taken from the dictionary) and the quality accidents of the
// store (added, modified, deleted and printed), on two pages.
#include "KickBackDrugData.h"
#include "app/ui/ScreenBase.h"

class DrugPicker;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QueryList;
class RegisterPage;

class Tfrm_KickBackDrug : public ScreenBase {
    Q_OBJECT
public:
    explicit Tfrm_KickBackDrug(QWidget* parent = nullptr);

    void formShow() override;

    QTabWidget* PageControl1;
    // Page "药品不良反应记录"
    RegisterPage* adverse;
    QLineEdit* edt_Name;
    QComboBox* CB_Sex;
    QLineEdit* edt_Age;
    QLineEdit* edt_Address;
    QLineEdit* edt_Tel;
    DrugPicker* drugs;
    QLineEdit* edt_PYcode; // the picker's search field
    QLineEdit* edt_DrugName;
    QLineEdit* edt_DrugSpec;
    QLineEdit* edt_Manufacturer;
    QLineEdit* edt_PassNo;
    QLineEdit* edt_ProductNo;
    QLineEdit* edt_Vtime;
    QLineEdit* edt_BuyTime;
    QLineEdit* edt_TakeTime;
    QLineEdit* edt_TakeM;
    QLineEdit* edt_OtherDrg;
    QLineEdit* edt_OtherTakeM;
    QLineEdit* edt_FindTime;
    QLineEdit* edt_Symptom;
    QLineEdit* edt_Result;
    QPushButton* Btn_Add;
    QPushButton* Btn_Del;
    QPushButton* btn_Print;
    QueryList* DBGrid2;    // the reports
    QueryList* wwDBGrid1;  // the drug dictionary
    // Page "质量事故记录"
    RegisterPage* accident;
    QLineEdit* Edt_AName;
    QLineEdit* Edt_Aintro;
    QLineEdit* Edt_Areason;
    QLineEdit* Edt_Aresult;
    QLineEdit* Edt_Reporter;
    QDateTimeEdit* DTP_reportdate;
    QPushButton* BtnAdd;
    QPushButton* btnModi;
    QPushButton* BtnDele;
    QPushButton* BtnReset;
    QPushButton* BtnPrint;
    QueryList* DBGrid1;    // the accidents

public slots:
    void ResetAdverse();
    void ResetAccident();

private:
    void drugTaken();
};

Tfrm_KickBackDrug* frm_KickBackDrug();
