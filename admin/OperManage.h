#pragma once
// The staff screen: the operators with their rights (员工信息), their health checks and the
// query of them, their trainings and the query of them, and the prints of each list in the
// site's layout.
#include "app/ui/ScreenBase.h"

#include <array>

class OperatorCombo;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QueryScreen;
class RegisterPage;

class TfrmOperManage : public ScreenBase {
    Q_OBJECT
public:
    explicit TfrmOperManage(QWidget* parent = nullptr);

    void formShow() override;

    QTabWidget* PageControl1;

    // Page "员工信息"
    RegisterPage* StaffPage;
    QLineEdit* EdtName;
    QLineEdit* EdtOperID;
    QLineEdit* EdtAddress;
    QLineEdit* EdtMobile;
    QComboBox* CBB_Gender;
    QLineEdit* Edt_Birth;
    QLineEdit* Edt_WorkYear;
    QLineEdit* Edt_Edu;
    QLineEdit* Edt_Tech;
    QLineEdit* edt_WorkNo;
    QLineEdit* edt_HealthNo;
    QLabel* lblWorkNo;
    QLabel* lblHealthNo;
    QCheckBox* CBOwner;
    // 采购部, 质检部, 库管部, 销售部
    std::array<QCheckBox*, 4> departBoxes{};
    QCheckBox* CB_Active;
    // A1..A16: CB1..CB12, CB_Return, CB13, CB_CabinetChg, CBTemp
    std::array<QCheckBox*, 16> rightBoxes{};
    QPushButton* BtnPower;

    // Page "健康检查记录"
    RegisterPage* HealthPage;
    OperatorCombo* CbbOperator;
    QDateEdit* DTPCheckTime;

    // Page "检查记录查询"
    QueryScreen* HealthQuery;
    QComboBox* CbbOperator1;
    QDateEdit* DTPStart;
    QDateEdit* DTPEnd;
    QPushButton* BtnHealthQuery;
    QPushButton* BtnHealthPrint;

    // Page "培训档案"
    RegisterPage* TrainPage;
    OperatorCombo* CB_Oper;
    QDateTimeEdit* dtp_Time;
    QLineEdit* edt_Part;
    QLineEdit* edt_Content;
    QLineEdit* edt_Mode;
    QLineEdit* edt_Period;
    QLineEdit* Edt_Result;

    // Page "培训档案查询"
    QueryScreen* TrainQuery;
    QComboBox* CB_TrainQry;
    QDateTimeEdit* dtpBegin;
    QDateTimeEdit* dtpEnd;
    QPushButton* BtnTrainQuery;
    QPushButton* BtnTrainPrint;

public slots:
    // The owner box and a department box as the user clicks them.
    void CBOwnerClick();
    void departClick(int index);
    // Sets the sixteen right boxes from the department's template.
    void LoadDepartmentRights(const QString& depart);
    void BtnPowerClick();
    void BtnHealthPrintClick();
    void BtnTrainPrintClick();

private:
    QWidget* buildStaffPage();
    QWidget* buildHealthPage();
    QWidget* buildHealthQueryPage();
    QWidget* buildTrainPage();
    QWidget* buildTrainQueryPage();
    void staffRowChosen(int row);
    void resetStaff();
    // Fills the display fields beside an operator list from his row (cleared for none).
    void showOperator(const QString& operId, const std::array<QLineEdit*, 5>& fields, const QString& fifthColumn);
    // The four operator lists of the health and training pages; keepChoices leaves each on
    // the operator (or filter) it shows, as after a write on the staff page.
    void fillOperatorLists(bool keepChoices);
    // After a write on the staff page: every other page's operators and names follow.
    void staffWritten();

    std::array<QLineEdit*, 5> m_healthShown{};
    std::array<QLineEdit*, 5> m_trainShown{};
};

// The single staff screen.
TfrmOperManage* frmOperManage();
