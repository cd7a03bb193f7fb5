#pragma once
// The maintenance program's one window: the menu, the page control with one widget per page,
// and the host of what the pages share (PageHost: the backup folder, the located file, the
// connection).
#include <QMainWindow>
#include <QSqlDatabase>

#include "PageHost.h"

class QTabWidget;

// In a namespace of its own: the main program's window has the same class name and both link
// the shared library.
namespace Corvessa {

class LocatePage;
class WholeFilePage;
class MasterTablesPage;
class CleanupPage;
class SetupPage;
class PromotePage;

class TfrmMain : public QMainWindow, public PageHost {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The state, the connection and the page moves the pages share (PageHost).
    QSqlDatabase adoConnect(QString* error = nullptr) override;
    bool adoConnected() const override;
    bool isSQLServerMode() const override;
    bool connectServer(const ConnectionParams& params, QString* error) override;
    void closeAdoConnect();
    void releaseDatabaseFile() override;

    void showPage(int page) override;
    void locateDatabase(const QString& path) override;
    QString locatedPath() const override;
    bool busy() const { return m_busy; }

    QString chooseFile(bool forSaving, const QString& filter, const QString& folder) override;
    QString workFolder() const override;
    bool checkWorkFolder() override;

    QTabWidget* PageControl1 = nullptr;
    LocatePage* locate = nullptr;
    WholeFilePage* wholeFile = nullptr;
    MasterTablesPage* baseTables = nullptr;
    CleanupPage* business = nullptr;
    SetupPage* setup = nullptr;
    PromotePage* promote = nullptr;

public Q_SLOTS:
    void FormCreate();
    void PageControl1Change(int page);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void pageShown(int page);
    void setBusy(bool on) override;

    bool m_busy = false;
    bool m_guarding = true;
};

// The program's one window, created on first use.
TfrmMain* frmMain();

} // namespace Corvessa
