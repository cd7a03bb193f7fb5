#pragma once
// System initialisation ("系统初始化"): the store identity, and clearing business data or the
// drug dictionary before real work begins.
#include <QDialog>

class QLineEdit;
class QPushButton;
class QTabWidget;

class TfrmSysInitial : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSysInitial(QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    QLineEdit* Edt_StoreName;
    QLineEdit* Edt_Phone;
    QLineEdit* Edt_Addr;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
    QPushButton* BtnClearBusiness;
    QPushButton* BtnClearDrug;
    QPushButton* BtnCancel2;

public slots:
    void BtnOKClick();
    void BtnClearBusinessClick();
    void BtnClearDrugClick();

protected:
    void showEvent(QShowEvent* e) override;
};

// The single instance, created on first use.
TfrmSysInitial* frmSysInitial();
