#pragma once
// What the maintenance program's pages need of their window: the state of the run they share
// (the backup folder, the located file), the window's connection, moving to another page and
// the guard that lets one operation run at a time. The window (MainWindow.h) is the one host;
// the pages know only this.
#include "DataModule.h"

#include <QSqlDatabase>
#include <QString>

namespace Corvessa {

class PageHost {
public:
    virtual ~PageHost() = default;

    enum Page { PageLocate = 0, PageWholeFile = 1, PageBaseTables = 2, PageBusiness = 3, PageSetup = 4, PagePromote = 5 };

    static QString ApplicationTitle() { return QStringLiteral("Kelvaro数据维护工具"); }

    // Program-wide state of the run.
    QString BackUpPath;  // backup folder, normally ending in "/"
    QString DBFileName;  // the located database file; empty until located
    bool IsBackedUp = false;

    // The window's connection to the located file or the connected server database, opened on
    // first use. A located file is opened by its path, whatever the data source says.
    virtual QSqlDatabase adoConnect(QString* error = nullptr) = 0;
    virtual bool adoConnected() const = 0;
    virtual bool isSQLServerMode() const = 0;
    // Connects the window's connection to a server database (page 0's "连接").
    virtual bool connectServer(const ConnectionParams& params, QString* error) = 0;
    // Closes the window's connection when it is to the local file, before the file is replaced.
    virtual void releaseDatabaseFile() = 0;

    // Shows a page without the page guard (as the menu does).
    virtual void showPage(int page) = 0;
    // Takes a chosen file as the database's location: the fields, DBFileName and the data source.
    virtual void locateDatabase(const QString& path) = 0;
    // The location page 0 shows (empty until a file is located).
    virtual QString locatedPath() const = 0;

    // While one exists, no second operation can start: every page and the menu wait.
    class Busy {
    public:
        explicit Busy(PageHost& w) : m_w(w) { m_w.setBusy(true); }
        ~Busy() { m_w.setBusy(false); }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        PageHost& m_w;
    };

    // A file chosen in the program's file dialog; empty when cancelled.
    virtual QString chooseFile(bool forSaving, const QString& filter, const QString& folder) = 0;
    // The upgrade's work folder, and whether it exists or could be made (with the message).
    virtual QString workFolder() const = 0;
    virtual bool checkWorkFolder() = 0;

protected:
    virtual void setBusy(bool on) = 0;
};

} // namespace Corvessa
