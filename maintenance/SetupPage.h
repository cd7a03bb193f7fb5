#pragma once
// Page 4: the backup folder.
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace Corvessa {

class TfrmMain;

class SetupPage : public QWidget {
    Q_OBJECT

public:
    explicit SetupPage(TfrmMain& main);

    QLineEdit* edtBackUpDir = nullptr;
    QPushButton* BitBtnSave = nullptr;

public Q_SLOTS:
    void TabSheetSetupShow();
    void BitBtnSaveClick();

private:
    TfrmMain& m_main;
};

} // namespace Corvessa
