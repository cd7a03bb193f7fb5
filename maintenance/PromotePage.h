/*
 * Declares the upgrade page. It keeps a reference to its host for paths, locks and page switching,
 * exposes its widgets as public members created by the constructor, and offers the button handlers
 * as slots.
 */
#pragma once
// Page 5: the upgrade of an older database, into a local file or a server database.
#include "PageParts.h"
#include "Upgrade.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace Corvessa {

class PageHost;

class PromotePage : public QWidget {
    Q_OBJECT

public:
    explicit PromotePage(PageHost& main);
    ~PromotePage() override;
    // Called whenever the page is shown.
    void formShow();

    QRadioButton* RB_DestAccess = nullptr;
    QRadioButton* RB_DestSQL = nullptr;
    QGroupBox* gbDestAccess = nullptr;
    QGroupBox* gbDestSQL = nullptr;
    QLineEdit* EditDBPathName = nullptr;
    QPushButton* BitBtnPromote = nullptr;
    QLineEdit* EditServer = nullptr;
    QLineEdit* EditDB = nullptr;
    QLineEdit* EditUser = nullptr;
    QLineEdit* EditPassword = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QCheckBox* cb_Msg = nullptr;
    QLabel* LCurrentTable = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

public Q_SLOTS:
    void RB_DestClick();
    void BitBtnPromoteClick();
    void BitBtn1Click();
    void BitBtn2Click();
    // Returns whether the server connection opened, after showing a message either way.
    bool ConnectSQLServer();

private:
    Upgrade::Progress progress();
    void resetProgress();
    void showCounts(qint64 copied, qint64 refused, const QString& refusedFolder, const QString& safetyCopy);

    PageHost& m_main;
    // The four server fields as one group, passed to serverParams when connecting.
    ServerFields m_dest{};
};

} // namespace Corvessa
