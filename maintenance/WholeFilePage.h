#pragma once
// Page 1: backup, restore and compaction of the whole database file.
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace Corvessa {

class PageHost;

class WholeFilePage : public QWidget {
    Q_OBJECT

public:
    explicit WholeFilePage(PageHost& main);
    // Called whenever the page is shown.
    void formShow();

    QLineEdit* edtBackUpFile = nullptr;
    QPushButton* spbtnLoadBackUp = nullptr;
    QPushButton* bbtnDBBackUp = nullptr;
    QLineEdit* edtRestoreFile = nullptr;
    QPushButton* spbtnLoadDBRestore = nullptr;
    QPushButton* bbtnDBRestore = nullptr;
    QLineEdit* edtPackFile = nullptr;
    QPushButton* bbtnPack = nullptr;

public Q_SLOTS:
    void spbtnLoadBackUpClick();
    void spbtnLoadDBRestoreClick();
    void bbtnDBBackUpClick();
    void bbtnDBRestoreClick();
    void bbtnPackClick();

private:
    bool needLocation();
    PageHost& m_main;
};

} // namespace Corvessa
