#pragma once
// The review log of Chinese-herb dispensing: entries are added and deleted, never changed.
#include "app/Report.h"
#include "app/ui/ScreenBase.h"

class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QueryList;
class RegisterPage;

class Tfrm_HerbCheck : public ScreenBase {
    Q_OBJECT
public:
    explicit Tfrm_HerbCheck(QWidget* parent = nullptr);

    void formShow() override;

    RegisterPage* page;
    QDateTimeEdit* dtp_Time;
    QLineEdit* edt_Name;
    QLineEdit* edt_Adress;
    QLineEdit* edt_Num;
    QLineEdit* edt_PrepareMan;
    QLineEdit* edt_CheckMan;
    QPushButton* btn_Add;
    QPushButton* btn_Delete;
    QPushButton* btn_Print;
    QueryList* DBGrid1;
};

Tfrm_HerbCheck* frm_HerbCheck();

// The print of the listed reviews, A4 portrait.
Rpt::ReportDef HerbCheckReportDef();
