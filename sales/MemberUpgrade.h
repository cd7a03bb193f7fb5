#pragma once
// "会员升级": re-levels every member from the amounts of its account movements, four ranges
// kept in Drug.ini [hyUpdate]. Opened, not modally, from the basic-lists screen.
#include <QDialog>

#include <array>

class QLineEdit;
class QPushButton;
class QStatusBar;

class Tfrm_hyUpdate : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_hyUpdate(QWidget* parent = nullptr);

    // The seven ranges from Drug.ini and the time of the last upgrade.
    void FormShow();

    QLineEdit* edt_hyS1;
    QLineEdit* edt_hyE1;
    QLineEdit* edt_hyS2;
    QLineEdit* edt_hyE2;
    QLineEdit* edt_hyS3;
    QLineEdit* edt_hyE3;
    QLineEdit* edt_hyS4;
    QLineEdit* edt_hyE4; // the fixed top, read-only
    QPushButton* btn_Update;
    QPushButton* btn_Exit;
    QStatusBar* StatusBar1;

public slots:
    // "升级": false when the ranges were refused or the upgrade failed.
    bool btn_UpdateClick();
    void btn_ExitClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // S1, E1, S2, E2, S3, E3, S4 in that order.
    std::array<QLineEdit*, 7> rangeFields() const;
};

// The single member upgrade dialog.
Tfrm_hyUpdate* frm_hyUpdate();
