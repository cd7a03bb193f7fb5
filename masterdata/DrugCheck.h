#pragma once
// First-time drug approval: the unapproved drugs of the dictionary are reviewed and signed by
// the quality head and the enterprise head (each with a password); the drug then becomes
// available to receiving and the till. A second page lists approvals by period and prints
// them in the site's layout. Opens modeless from the drug dictionary.
#include "app/ui/FormBinder.h"
#include "app/ui/ScreenBase.h"

#include <QDateTime>

class NameCombo;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QueryList;
class QueryScreen;
class SearchEdit;

class TFrm_DrugCheck : public ScreenBase {
    Q_OBJECT
public:
    explicit TFrm_DrugCheck(QWidget* parent = nullptr);

    void formShow() override;

    // The drug taken from the unapproved list (0: none).
    int currentDrug() const { return m_drugId; }

    QTabWidget* PageControl1;
    SearchEdit* edtCode;        // 药品代码
    QLineEdit* edtName;         // 通 用 名
    QLineEdit* edtSpec;
    QLineEdit* edtUnit;
    QLineEdit* edtType;
    QLineEdit* edtMedType;
    QLineEdit* edtPassNo;
    QLineEdit* edtRegBand;      // 注册商标
    QLineEdit* edtValid;        // 有 效 期
    QLineEdit* edtMaker;
    QLineEdit* edtApply;
    QLineEdit* edtQualified;    // 合 格 证
    QLineEdit* edtMftPassNo;    // 厂家批号
    QLineEdit* edtXingNeng;
    QLineEdit* edtCheckType;
    QLineEdit* edtStorage;
    QComboBox* cbQuality;
    QComboBox* cbPackage;
    QComboBox* cbBiaoQian;
    QComboBox* cbShuoMingShu;
    QLineEdit* edtWuJia;
    QLineEdit* edtZhiJian;
    QLineEdit* edtQualityAsure;
    QLineEdit* edtRenZheng;
    QLineEdit* edtJianYan;
    QComboBox* cbImport;
    QLineEdit* edtQuilityS;
    NameCombo* cbQualitySigner;
    QLineEdit* edtQualityPwd;
    QLineEdit* edtManagerS;
    NameCombo* cbHeadSigner;
    QLineEdit* edtHeadPwd;
    QPushButton* btnOk;
    QPushButton* btnDelete;
    QPushButton* btnReset;
    QueryList* dbgUnapproved;  // 未审批药品
    QueryList* dbgApprovals;
    QueryScreen* query;        // 首营品种审批查询
    QComboBox* cbDrugType;
    QPushButton* btnPrint;

    void QueryUnapprovedDrugs();
    void QueryDrugApprovals();
    void ClearDrugApprovalFields();
    void chooseDrug();
    void loadApprovalRow(int row);
    void approve();
    void deleteApproval();
    void printApprovals();

private:
    int m_drugId = 0;
    // The approval shown (its drug and date), remembered when its row was taken.
    int m_shownDrug = 0;
    QDateTime m_shownTime;
    FormBinder m_review;
};

// The window (made on first use; with create false, nullptr while none exists).
TFrm_DrugCheck* frmDrugCheck(bool create = true);
