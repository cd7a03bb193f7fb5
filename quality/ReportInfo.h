#pragma once
// Customer opinions and complaints: the register with its complaint card.
#include "app/Report.h"
#include "app/ui/ScreenBase.h"

#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QueryList;
class RegisterPage;

class TFrm_ReportInfo : public ScreenBase {
    Q_OBJECT
public:
    explicit TFrm_ReportInfo(QWidget* parent = nullptr);

    void formShow() override;

    // The card of the complaint chosen or just saved (an empty card when there is none);
    // nothing when it cannot be read.
    std::optional<Rpt::Report> report() const;

    RegisterPage* page;
    QLineEdit* Edt_Depart;
    QLineEdit* Edt_UserName;
    QComboBox* CBB_Sex;
    QLineEdit* Edt_Age;
    QLineEdit* Edt_Tel;
    QLineEdit* Edt_Add;
    QLineEdit* EDt_ReportInfo;
    QLineEdit* Edt_AcceptMan;
    QDateEdit* DTP_AcceptDate;
    QLineEdit* Edt_CheckInfo;
    QLineEdit* Edt_UserName1;
    QDateEdit* DTP_Date1;
    QLineEdit* Edt_ZGBMYJ;
    QLineEdit* Edt_UserName2;
    QDateEdit* DTP_Date2;
    QLineEdit* Edt_QYFZRYJ;
    QLineEdit* Edt_UserName3;
    QDateEdit* DTP_Date3;
    QPushButton* btn_Print;
    QPushButton* btn_Add;
    QPushButton* btn_Modify;
    QPushButton* btn_Delete;
    QPushButton* btn_Reset;
    QueryList* DBGrid1;

public slots:
    void printClick();

private:
    std::optional<int> m_cardKey; // the complaint the card shows
};

TFrm_ReportInfo* Frm_ReportInfo();

Rpt::ReportDef ComplaintCardDef();
