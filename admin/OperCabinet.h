#pragma once
// Storage-place authorisation ("仓库授权"): which store rooms and counters each operator may
// use.
#include <QDialog>

#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

class Tfrm_OperCabinet : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_OperCabinet(QWidget* parent = nullptr);

    bool placeKindsApart() const { return m_split; }
    // The permitted list of the chosen operator and kind, refilled.
    void FillPermitted();
    void FillPlaces();
    // Showing fills the boxes first, then sizes the dialog to what they hold.
    void setVisible(bool visible) override;

    QRadioButton* RB_Store;   // 仓库授权
    QRadioButton* RB_Counter; // 货柜授权
    QGroupBox* GroupBox1;
    QComboBox* CB_Oper;
    QLabel* lblAll;
    QLabel* lblPermitted;
    QListWidget* LBox_Cabinet;
    QComboBox* CB_Cabinet;
    QPushButton* BtnGrant;
    QPushButton* BtnRevoke;

public slots:
    void BtnGrantClick();
    void BtnRevokeClick();

private:
    void kindChosen();
    std::optional<int> kind() const;

    bool m_split = false;
};

// The single instance, created on first use.
Tfrm_OperCabinet* frm_OperCabinet();
