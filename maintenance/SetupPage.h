/*
 * Declares the backup folder page, with its field and save button public and slots for showing and
 * saving.
 */
#pragma once
// Page 4: the backup folder.
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace Corvessa {

class PageHost;

class SetupPage : public QWidget {
    Q_OBJECT

public:
    explicit SetupPage(PageHost& main);

    QLineEdit* edtBackUpDir = nullptr;
    QPushButton* BitBtnSave = nullptr;

public Q_SLOTS:
    void TabSheetSetupShow();
    void BitBtnSaveClick();

private:
    PageHost& m_main;
};

} // namespace Corvessa
