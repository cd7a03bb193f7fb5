#pragma once
// The settings dialog "系统设置": edits Drug.ini of the working folder (database choice and
// server connection, sale and stock switches, receipt printer and layout, customer display,
// the site value and the chain-store switch). Most readers take the values at the next start.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class TFrm_SysSet : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_SysSet(QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    // 数据库
    QRadioButton* RB_SQL;
    QRadioButton* RB_Access;
    QLineEdit* Edt_ServerName;
    QLineEdit* Edt_DatabaseName;
    QLineEdit* Edt_UserName;
    QLineEdit* Edt_Password;
    // 配置
    QCheckBox* CB_SaleOper;
    QCheckBox* CB_JumptoPrice;
    QCheckBox* CB_Modiprice;
    QCheckBox* CB_PrintChecked;
    QCheckBox* CB_HyPrice;
    QCheckBox* CB_Cabinet;
    QCheckBox* CB_ModiStockInfo;
    QCheckBox* CB_MustSupplyer;
    QCheckBox* cb_ChargeMode;
    QCheckBox* cb_Alarm;
    // 打印
    QComboBox* CBB_PrinterType;
    QComboBox* CBB_Port;
    QComboBox* CBB_PrintType;
    QLineEdit* Edt_Left;
    QLineEdit* Edt_FontSize;
    QLineEdit* Edt_RowHeight;
    QLineEdit* Edt_PageHeight;
    QLineEdit* Edt_PageWidth;
    QLineEdit* Edt_memo1;
    QLineEdit* Edt_memo2;
    QLineEdit* Edt_memo3;
    // 其它
    QCheckBox* CB_Display;  // shows whether the port chosen opens a customer display; stores nothing
    QComboBox* CBB_Com;
    QComboBox* CBB_Rate;
    QLineEdit* Edt_UserLocation;
    QRadioButton* RB_One;
    QRadioButton* RB_ChainClient;
    QCheckBox* CB_Client;   // shows whether this is a client workstation; stores nothing

    QPushButton* BtnOK;     // 确定
    QPushButton* BtnApply;  // 应用
    QPushButton* BtnCancel; // 取消

    // Fills every control from Drug.ini and shows the first page.
    void FormShow();
    // Checks every field, then writes the keys and replaces the file in one step. False, after
    // saying so, when a field is wrong (focus there, nothing written) or the file was not written.
    bool SaveSettings();
    void BtnOKClick();
    void BtnApplyClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // [Display] Com as it would be saved: the port chosen, else the value read.
    QString displayCom() const;
    void showDisplayUsed();
    // Shows the page of a field and focuses it.
    void showField(QWidget* w);
    // The customer display and the raw receipt printer on one port: asks whether to save
    // anyway (false: the display's port box has the focus).
    bool portsAccepted();

    QString m_storedCom;
};

// The single instance, created on first use.
TFrm_SysSet* Frm_SysSet();
