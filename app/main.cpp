// The main program: registers every folder's screens, creates the main window and runs
// start-up when the window is first shown and offers the login as soon as it is done.
#include "Config.h"
#include "DataModule.h"
#include "MainWindow.h"
#include "ScreenRegistry.h"
#include "StartUp.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QScreen>

int main(int argc, char** argv)
{
    NameLocalZoneFile();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kelvaro"));
    app.setFont(ProgramFont());
    SetWorkDir(QDir::currentPath());
    // Qt's own texts (message-box buttons, file dialogs) in Chinese, where the translations
    // are installed.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);

    register_masterdata_screens();
    register_stock_screens();
    register_sales_screens();
    register_quality_screens();
    register_admin_screens();

    TfrmMain* w = frmMain();
    QObject::connect(w, &TfrmMain::firstShown, w, [w] { StartUp::Begin(*w); });
    // Without a window manager "maximised" means nothing: start at the screen's full size.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        w->setGeometry(screen->availableGeometry());
    w->showMaximized();
    const int rc = app.exec();

    delete w;
    DM().disconnect();
    StartUp::ReleaseDatabaseLock();
    return rc;
}
