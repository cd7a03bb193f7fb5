#pragma once
// The maintenance program's one window: the menu, the page control with one widget per page,
// and the state the pages share (the backup folder, the located file, the connection).
#include <QMainWindow>
#include <QSqlDatabase>

#include "DataModule.h"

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

class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    enum Page { PageLocate = 0, PageWholeFile = 1, PageBaseTables = 2, PageBusiness = 3, PageSetup = 4, PagePromote = 5 };

    static QString ApplicationTitle();

    // Program-wide state of the run.
    QString BackUpPath;  // backup folder, normally ending in "/"
    QString DBFileName;  // the located database file; empty until located
    bool IsBackedUp = false;

    // The window's connection to the located file or the connected server database, opened on
    // first use. A located file is opened by its path, whatever the data source says.
    QSqlDatabase adoConnect(QString* error = nullptr);
    bool adoConnected() const;
    bool isSQLServerMode() const;
    // Connects the window's connection to a server database (page 0's "连接").
    bool connectServer(const ConnectionParams& params, QString* error);
    void closeAdoConnect();
    // Closes the window's connection when it is to the local file, before the file is replaced.
    void releaseDatabaseFile();

    // Shows a page without the page guard (as the menu does).
    void showPage(int page);
    // Takes a chosen file as the database's location: the fields, DBFileName and the data source.
    void locateDatabase(const QString& path);
    // The location page 0 shows (empty until a file is located).
    QString locatedPath() const;
    bool busy() const { return m_busy; }

    // While one exists, no second operation can start: every page and the menu wait.
    class Busy {
    public:
        explicit Busy(TfrmMain& w) : m_w(w) { m_w.setBusy(true); }
        ~Busy() { m_w.setBusy(false); }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        TfrmMain& m_w;
    };

    // A file chosen in the program's file dialog; empty when cancelled.
    QString chooseFile(bool forSaving, const QString& filter, const QString& folder);
    // The upgrade's work folder, and whether it exists or could be made (with the message).
    QString workFolder() const;
    bool checkWorkFolder();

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
    void setBusy(bool on);

    bool m_busy = false;
    bool m_guarding = true;
};

// The program's one window, created on first use.
TfrmMain* frmMain();

} // namespace Corvessa
