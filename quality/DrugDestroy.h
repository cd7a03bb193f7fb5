#pragma once
// Destruction of unqualified drugs: a finding of storage care taken from the candidate list is
// destroyed in part or whole, recorded with the opinions of the heads, and its storage row's
// stock falls by the quantity; past destructions are listed by date and printed as one record
// card each.
#include "DrugDestroyData.h"
#include "app/Report.h"
#include "app/ui/ScreenBase.h"

#include <QDate>

#include <optional>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QueryList;
class RegisterPage;

class Tfrm_DrugDestroy : public ScreenBase {
    Q_OBJECT
public:
    explicit Tfrm_DrugDestroy(QWidget* parent = nullptr);

    void formShow() override;

    // The candidate taken (remembered when taken, forgotten after a destruction and at show).
    struct Candidate {
        int storageIndex = 0;
        int drugId = 0;
        QString productNo;
        QString cabinet;
        double price = 0;
    };
    const std::optional<Candidate>& taken() const { return m_taken; }

    RegisterPage* entry;
    // Group "药品信息"
    QLineEdit* edt_DrugNo;
    QLineEdit* edt_DrugName;
    QLineEdit* edt_Mft;
    QLineEdit* edt_DrugSpec;
    QLineEdit* edt_ProductNo;
    QLineEdit* edt_Amount;
    QLineEdit* edt_Sum;
    // Group "销毁信息"
    QLineEdit* edt_Reason;
    QDateEdit* dtp_DTime;
    QLineEdit* edt_Site;
    QLineEdit* edt_Mode;
    QLineEdit* edt_Qopinion;
    QLineEdit* edt_Copinion;
    QLineEdit* edt_Mopinion;
    QLineEdit* edt_FrmMan;
    QLineEdit* edt_SupperMan;
    QPushButton* btn_Add;
    QPushButton* btn_Del;
    // Group "销毁记录查询"
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QPushButton* BitBtn1;
    QPushButton* btn_Print;
    QueryList* DBGrid2; // the destructions
    QueryList* DBGrid1; // the candidates

public slots:
    bool LoadCandidates();
    // Takes the current candidate (a click or Enter in the candidate list).
    void TakeCandidate(int row);
    // 金额 from the typed quantity and the candidate's purchase price.
    void edt_AmountExit();
    void BitBtn1Click();

private:
    std::optional<Candidate> m_taken;
    // The period of the history list (none: every destruction).
    std::optional<std::pair<QDate, QDate>> m_period;
};

Tfrm_DrugDestroy* frm_DrugDestroy();

// The record card of each listed destruction.
Rpt::ReportDef DestroyCardDef();
