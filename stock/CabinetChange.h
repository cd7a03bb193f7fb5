#pragma once
// Moves between storage places, corrections of the book stock, and the lists and prints of
// past corrections and moves: four pages of one screen.
#include "CabinetChangeData.h"

#include <QWidget>

#include <optional>

class EnterChain;
class OperatorCombo;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QueryList;
class QueryScreen;
class SearchEdit;
namespace Rpt {
struct ReportDef;
}

class Tfrm_CabinetChange : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_CabinetChange(QWidget* parent = nullptr);

    struct MoveRow {
        int autoIndex = 0;
        QString stockIndex;
        int drugId = 0;
        double stock = 0;
        double outPrice = 0;
        double stockPrice = 0;
        QString cabinet;
    };
    struct CorrectRow {
        int autoIndex = 0;
        double book = 0;
    };
    const std::optional<MoveRow>& moveRow() const { return m_move; }
    const std::optional<CorrectRow>& correctRow() const { return m_correct; }
    MoveDirection direction() const;

    QTabWidget* PageControl1;
    // 库存调整
    SearchEdit* edtPY;
    QLineEdit* edtName;
    QLineEdit* edtSpec;
    QLineEdit* edtManu;
    QLineEdit* edtAmount;
    QLineEdit* edt_Cabinet;
    QLineEdit* edtAmount1;
    QComboBox* CB_Cabinet1;
    QPushButton* BitBtn1;
    QGroupBox* GroupBox5;
    QRadioButton* RB1;
    QRadioButton* RB2;
    QRadioButton* RB3;
    QRadioButton* RB4;
    QueryList* wwDBGrid1;
    // 库存校正
    QComboBox* CB_Cabi;
    SearchEdit* edt_PY;
    QLineEdit* edt_PY1;
    QLineEdit* edt_Name1;
    QLineEdit* edt_Spec;
    QLineEdit* edt_Amount;
    QLineEdit* edt_Cabi;
    QLineEdit* edt_ChangeAmount;
    QLineEdit* edt_RealAmount;
    QLineEdit* edt_Memo;
    QPushButton* BtnOK;
    QueryList* wwDBGrid2;
    // 库存校正查询
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    OperatorCombo* CbbOperator;
    SearchEdit* Edt_Drug;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QLabel* Label18;
    QLabel* Lab_Total;
    QueryScreen* Qry_ModiQuery;
    QueryList* wwDBGrid3; // its list
    // 库存调整查询
    QDateEdit* DateTimePicker3;
    QDateEdit* DateTimePicker4;
    SearchEdit* edt_DrugName;
    QPushButton* btn_Query;
    QCheckBox* cb_Cabinet;
    QPushButton* BitBtn4;
    QueryScreen* Query1;
    QueryList* wwDBGrid4; // its list

public slots:
    void FormShow();
    void RunMovable();
    void DirectionClick();
    void TakeMoveRow();
    void BitBtn1Click();
    void RunCorrectable();
    void TakeCorrectRow();
    void RealAmountChanged();
    void BtnOKClick();
    bool RunCorrections();
    bool RunMoves();
    void BitBtn3Click();
    void BitBtn4Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    QWidget* buildMovePage();
    QWidget* buildCorrectPage();
    QWidget* buildCorrectionListPage();
    QWidget* buildMoveListPage();
    bool CheckMoveAmount();
    void ClearMove();
    void ClearCorrection();
    void FillTargets();

    std::optional<MoveRow> m_move;
    std::optional<CorrectRow> m_correct;
    bool m_separated = false;
    EnterChain* m_chain = nullptr;
};

// The single move and correction screen.
Tfrm_CabinetChange* frm_CabinetChange();

// The print of the correction list: 库存校正记录 under the store's name.
Rpt::ReportDef CorrectionReportDef();
// The print of the move list, titled for store room to counter moves only or for all moves.
Rpt::ReportDef MoveReportDef(bool toCounter, const QDate& from, const QDate& to);
