#pragma once
// Measuring instruments on three pages: the register, their official verifications and their
// periodic checks. A verification or check is filed under the instrument picked on its own
// page since the screen was shown (from the picker or from a row of that page's list).
#include "app/ui/ScreenBase.h"

#include <optional>

class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QueryList;
class RegisterPage;

class TFrm_MeasureDev : public ScreenBase {
    Q_OBJECT
public:
    explicit TFrm_MeasureDev(QWidget* parent = nullptr);

    void formShow() override;

    // The instrument picked on the verification and on the periodic-check page (none: nothing).
    std::optional<int> verificationInstrument() const { return m_verifyDev; }
    std::optional<int> checkInstrument() const { return m_checkDev; }

    QTabWidget* PageControl1;
    // Page "基本信息"
    RegisterPage* basic;
    QLineEdit* Edt_Name;
    QLineEdit* Edt_Spec;
    QLineEdit* Edt_UseDepart;
    QLineEdit* edt_No;
    QLineEdit* edt_MeasureArea;
    QLineEdit* edt_FDZ;
    QLineEdit* edt_DJ;
    QLineEdit* edt_ZJ;
    QPushButton* btn_Add;
    QPushButton* btn_Modify;
    QPushButton* btn_Delete;
    QueryList* DBGrid1;
    // Page "检定档案"
    RegisterPage* verification;
    QLineEdit* Edt_Name1;
    QLineEdit* Edt_Spec1;
    QLineEdit* Edt_UseDepart1;
    QLineEdit* Edt_CheckDepart;
    QLineEdit* Edt_Certificate;
    QDateEdit* DTP_Checktime;
    QLineEdit* Edt_Validtime;
    QLineEdit* Edt_CheckBook;
    QPushButton* btn_CheckAdd;
    QPushButton* btn_CheckModify;
    QPushButton* btn_CheckDelete;
    QPushButton* btn_Print;
    QueryList* wwDBGrid2; // the verifications
    QueryList* wwDBGrid3; // the instrument picker
    // Page "周期检定"
    RegisterPage* periodic;
    QLineEdit* edt_DName;
    QLineEdit* edt_UseDepart2;
    QLineEdit* edt_DNo;
    QLineEdit* edt_DevSpec;
    QLineEdit* edt_Maker;
    QDateTimeEdit* dtp_CTime;
    QLineEdit* edt_Check;
    QLineEdit* edt_Conluson;
    QComboBox* CB_CheckMan;
    QPushButton* btn_PDelete;
    QPushButton* btn_PAdd;
    QPushButton* btn_PReset;
    QueryList* DBGrid3; // the checks
    QueryList* DBGrid2; // the instrument picker

public slots:
    void ResetVerification();
    void ResetPeriodic();

private:
    void reloadInstruments();

    std::optional<int> m_verifyDev;
    std::optional<int> m_checkDev;
    QStringList m_keptAfterModify; // 器号..检定周期 as they stood before a modify or delete
};

TFrm_MeasureDev* Frm_MeasureDev();
