#pragma once
// Page 2: one of the nine master tables saved to a table file, and a file's rows added back.
#include <QWidget>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSqlDatabase;

namespace Corvessa {

class PageHost;

class MasterTablesPage : public QWidget {
    Q_OBJECT

public:
    explicit MasterTablesPage(PageHost& main);

    QComboBox* cbbxBaseTable = nullptr;
    QLineEdit* edtBackUpFile = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* bbtnBaseBackUp = nullptr;
    QLineEdit* edtRestoreFile = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* bbtnBaseRestore = nullptr;
    QProgressBar* ProgressBar = nullptr;

public Q_SLOTS:
    void cbbxBaseTableChange();
    void SpeedButton2Click();
    void SpeedButton1Click();
    void bbtnBaseBackUpClick();
    void bbtnBaseRestoreClick();

private:
    bool needLocation();
    // The database of page 0; reported and invalid when it cannot be opened.
    QSqlDatabase database();

    PageHost& m_main;
};

} // namespace Corvessa
