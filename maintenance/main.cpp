// The maintenance program: one window that locates, backs up, restores, compacts and upgrades
// the database.
#include "Config.h"
#include "DataModule.h"
#include "Fonts.h"
#include "MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv)
{
    using Corvessa::TfrmMain;
    using Corvessa::frmMain;
    NameLocalZoneFile();
    QApplication app(argc, argv);
    QApplication::setApplicationName(TfrmMain::ApplicationTitle());
    QApplication::setFont(ProgramFont(9));
    // Qt's own texts (message-box buttons, the file dialog) in Chinese, as in the main program.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);
    // Drug.ini, the backup folder and the work files live in the folder the program starts in.
    SetWorkDir(QDir::currentPath());
    frmMain()->show();
    const int rc = app.exec();
    delete frmMain();
    return rc;
}
