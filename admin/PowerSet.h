#pragma once
// The department rights templates ("权限设置") that the staff screen applies.
#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QPushButton;

class Tfrm_PowerSet : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_PowerSet(QWidget* parent = nullptr);

    void LoadDepart();

    QComboBox* CB_Depart;
    // A1..A16 in the order of the rights table.
    std::array<QCheckBox*, 16> boxes{};
    QCheckBox* CB_All;
    QCheckBox* CB_None;
    QPushButton* BtnOK;

public slots:
    void BtnOKClick();

protected:
    void showEvent(QShowEvent* e) override;
};

// The single instance, created on first use.
Tfrm_PowerSet* frm_PowerSet();
