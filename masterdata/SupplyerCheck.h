#pragma once
// First-time supplier approval: the supplier's data taken over from its record, reviewed and
// signed in turn by purchasing, quality and the enterprise head, each confirming with a
// password in the sign-in dialog; one approval per supplier. A second page lists approvals
// by period and prints them in the site's layout. Opens modeless from the supplier page.
#include "app/ui/ScreenBase.h"

#include <QDialog>

class NameCombo;
class NamePicker;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QueryList;
class QueryScreen;

// "签字人登陆": the chosen signer confirms with his password.
class Tfrm_CheckSupplyerPass : public QDialog {
    Q_OBJECT
public:
    Tfrm_CheckSupplyerPass(const QString& operId, const QString& operName, QWidget* parent = nullptr);
    QLineEdit* edtID;
    QLineEdit* edtName;
    QLineEdit* edtPwd;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    void okClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QString m_operId;
};

class Tfrm_SupplyerCheck : public ScreenBase {
    Q_OBJECT
public:
    explicit Tfrm_SupplyerCheck(QWidget* parent = nullptr);

    void formShow() override;
    // The supplier handed over by the supplier page (0: none); taken at the next show.
    void setCurrentSupplier(int id) { m_supplierId = id; }
    int currentSupplier() const { return m_supplierId; }

    QTabWidget* PageControl1;
    NamePicker* edtName; // 企业名称
    QLineEdit* edtAddress;
    QLineEdit* edtManager;
    QLineEdit* edtType;
    QLineEdit* edtMoney;
    QLineEdit* edtKind;
    QLineEdit* edtBusinessMan;
    QLineEdit* edtTel;
    QLineEdit* edtYYZZNo;
    QLineEdit* edtYYZZValid;
    QLineEdit* edtXKZNo;
    QLineEdit* edtXKZValid;
    QLineEdit* edtRange;
    QLineEdit* edtQuality;
    QLineEdit* edtService;
    QPlainTextEdit* memoApply;
    QPlainTextEdit* memoManager; // 采购部意见
    QPlainTextEdit* memoDepart;  // 质量部意见
    QPlainTextEdit* memoGeneral; // 企业负责人意见
    NameCombo* cbCheck1;
    NameCombo* cbCheck2;
    NameCombo* cbCheck3;
    QLineEdit* edtGMPbook;
    QLineEdit* edtGMPtime;
    QLineEdit* edtGSPbook;
    QLineEdit* edtGSPtime;
    QPushButton* btnOk;
    QPushButton* btnDelete;
    QPushButton* btnReset;
    QueryList* dbgApprovals;
    QueryScreen* query;
    NamePicker* edtQueryName;
    QPushButton* btnQuery;
    QPushButton* btnPrint;

    void QueryApprovals();
    void ClearApprovalFields();
    void takeSupplier(int id);
    void LoadApproval(int id);
    void sign(int box);
    void save();
    void deleteApproval();
    void printApprovals();

private:
    void LoadSupplierForApproval(int id);
    void lockSigned(int signedBoxes);
    int m_supplierId = 0;
    int m_shownSupplier = 0; // the approval shown, remembered when it was loaded
};

// The window (made on first use; with create false, nullptr while none exists).
Tfrm_SupplyerCheck* frmSupplyerCheck(bool create = true);
