#pragma once
// Login, logout and rights: the login dialog, the rights that enable the main menu, the
// logout with its automatic database copy, and the two password dialogs.
//
// Hook called after an operator from the operators table logs in while [Config] Alarm is
// "1": "ShowAlarm" (no argument; shows the alarm window modeless). Skipped when absent.
// Hook called after every login: "ClearExhaustedStock" (no argument; removes the exhausted
// stock rows that other stock changes left since the last pass, and sums the sales of the days
// before this one, on a connection of its own in the background). Skipped when absent.
#include "Common.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// Login dialog "登录。。。".
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);

    QLineEdit* Edt_OperID = nullptr;
    QLineEdit* Edt_Pwd = nullptr;
    QLineEdit* edtName = nullptr;
    QPushButton* BitBtn1 = nullptr; // 确定
    QPushButton* BitBtn2 = nullptr; // 取消

    // "确定": checks the number and password, fills CurrentOperator and applies the rights.
    void BitBtn1Click();
    // Number field change: shows the name of the operator in service with that number.
    void Edt_OperIDChange();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Password dialog "修改密码": the logged-in operator changes his own password.
class Tfrm_MdPwd : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_MdPwd(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr; // old password
    QLineEdit* Edit2 = nullptr; // new password
    QLineEdit* Edit3 = nullptr; // confirmation
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;
};

// Inspector password dialog "药监局密码修改" (modeless).
class Tfrm_YJJ : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_YJJ(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr; // new password
    QLineEdit* Edit2 = nullptr; // confirmation
    QPushButton* BitBtn1 = nullptr; // 确定
    QPushButton* BitBtn2 = nullptr; // 退出

    void BitBtn1Click();
};

// The single instances (children of the main window, created on first use).
TfrmLogin* frmLogin();
Tfrm_MdPwd* frm_MdPwd();
Tfrm_YJJ* frm_YJJ();

// Enables the main-menu items of the operator's rights (called by login).
void ApplyOperatorRights(const TUserInfo& user);
// Logs the current operator out; false (nothing changed) while he has open sale lines.
bool Logout();
// Copies the local database to DB/AutoSaveDB.db (local mode, operators of the table only).
void AutoBackupDatabase();
// Empties CurrentOperator.
void ClearCurrentOperator();
