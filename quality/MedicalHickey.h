#pragma once
// Acceptance of medical devices: a record taken from a device's receipt batch, with the visual
// and package quality, the verdict and the officer's password-confirmed signature; records are
// listed by period, deleted and printed.
#include "MedicalHickeyData.h"
#include "app/ui/ScreenBase.h"

#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QueryList;
class RegisterPage;

class Tfrm_MedicalHickey : public ScreenBase {
    Q_OBJECT
public:
    explicit Tfrm_MedicalHickey(QWidget* parent = nullptr);

    void formShow() override;

    // The batch taken (remembered when taken, forgotten at reset).
    struct Batch {
        QString stockIndex;
        QString ph;
    };
    const std::optional<Batch>& taken() const { return m_taken; }

    RegisterPage* entry;
    QLineEdit* edt_Name;
    QLineEdit* edt_Spec;
    QLineEdit* edt_PassNo;
    QLineEdit* edt_Mft;
    QLineEdit* edt_Pass;
    QLineEdit* edt_VTime;
    QLineEdit* edt_RegistNo;
    QLineEdit* edt_Num;
    QLineEdit* edt_Price;
    QLineEdit* edt_Supplyer;
    QLineEdit* edt_StockDate;
    QLineEdit* edt_DrugUnit;
    QLineEdit* edt_XKZ;
    QComboBox* edt_Q;
    QComboBox* edt_Concluson;
    QComboBox* CB_CheckMan;
    QLineEdit* edt_Pwd;
    QPushButton* btn_Confirm;
    QPushButton* btn_Del;
    QPushButton* btn_Reset;
    QDateEdit* dtp_BeginTime;
    QDateEdit* dtp_EndTime;
    QPushButton* Button1;
    QPushButton* BitBtn3;
    QueryList* DBGrid1;   // the records
    QueryList* wwDBGrid1; // the device batches

    // The officer's number chosen in the box (empty: none).
    QString officerId() const;

public slots:
    bool LoadBatches();
    // Takes the batch list's current row ("没有产品!" when it is empty).
    void TakeBatch();
    // The password compared on leaving its field; a wrong one empties it and the officer.
    bool edt_PwdExit();
    void Button1Click();
    void ResetForm();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::optional<Batch> m_taken;
    std::optional<std::pair<QDate, QDate>> m_period;
};

Tfrm_MedicalHickey* frm_MedicalHickey();
