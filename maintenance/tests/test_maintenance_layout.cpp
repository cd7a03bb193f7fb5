// The maintenance program's window, page by page, with a shop's real-length rows in the
// clean-up lists (a returned ticket of 15 digits, long names and makers): the layout check finds
// nothing it would report on the main program's screens. Its messages name tables as the
// schema does.
#include "LayoutCheck.h"
#include "Msg.h"
#include "Sql.h"
#include "TestSupport.h"
#include "maintenance/CleanupPage.h"
#include "maintenance/MainWindow.h"
#include "maintenance/Upgrade.h"
#include "maintenance/WholeFilePage.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace TestSupport;
using Corvessa::CleanupSheet;
using Corvessa::TfrmMain;

class TestMaintenanceLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Points unixODBC's system and user configuration at an empty folder in the test's temporary
    // directory, so no driver or data-source setup on the machine affects the run.
    void initTestCase()
    {
        const QString odbc = QDir(tempDir()).filePath(QStringLiteral("odbc"));
        QDir().mkpath(odbc);
        qputenv("ODBCSYSINI", QFile::encodeName(odbc));
        qputenv("ODBCINI", QFile::encodeName(odbc + QStringLiteral("/odbc.ini")));
    }

    void everyPageReadsWhole()
    {
        Msg::Recorder rec;
        // Creates a fresh SQLite database, points the window at its file and connects. If the
        // connection is invalid, the test stops here.
        const ConnectionParams p = freshDatabase(Engine::SQLite);
        TfrmMain w;
        w.locateDatabase(p.sqlitePath);
        const QSqlDatabase db = w.adoConnect();
        QVERIFY(db.isValid());
        // The sample name and maker are the long texts the layout check is sized against, so the
        // lists show real-length cells.
        const QString name = QString::fromUtf16(LayoutCheck::DrugNameSample);
        const QString maker = QString::fromUtf16(LayoutCheck::MakerSample);
        const QDate day(2026, 12, 15);
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO DrugInfo (Drug_ID, DrugName, DrugSpec, Manufacturer, PassNo) VALUES "
                                             "(1, :n, '100ml:0.2g(以左氧氟沙星计)', :m, '国药准字H20065218')"),
                          {{QStringLiteral(":n"), name}, {QStringLiteral(":m"), maker}}));
        // The part's name is the long drug name with a suffix added, so the part lists carry an
        // equally long cell.
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO DrugPart (Part_ID, Drug_ID, PartName, PartSpec) VALUES (1, 1, :n, '20ml:40mg')"),
                          {{QStringLiteral(":n"), name + QStringLiteral("(支)")}}));
        // A sale and its return (the returned line's ticket starts with 9: 15 digits).
        for (const char* ticket : {"20261215142305", "920261215142305"})
            QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO SaleDetail (TicketNo, SaleTime, Drug_ID, SaleAmount, InPrice, OutPrice, "
                                                 "Oper_ID) VALUES (:t, '2026-12-15 00:00:00', 1, 1250.5, 28.55, 1000.00, '1002')"),
                              {{QStringLiteral(":t"), QString::fromLatin1(ticket)}}));
        // A part sale on the returned ticket, so the part lists also show the 15-digit number.
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO PartSaleDetail (TicketNo, SaleTime, Part_ID, SaleAmount, OutPrice, Oper_ID) "
                                             "VALUES ('920261215142305', '2026-12-15 00:00:00', 1, 3, 0.5, '1002')")));
        // A stock entry that cites the returned ticket, with a 17-digit index, a batch number and
        // an expiry month filled in.
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO StockInfo (Stock_Index, StockDate, Drug_ID, StockAmount, StockPrice, "
                                             "ProductNo, Supplyer_ID, TicketNo, StockNo, ValidTime, Oper_ID) VALUES ('20261215100000001', "
                                             "'2026-12-15 10:00:00', 1, 1200, 28.55, 'A20251201', 1, '920261215142305', "
                                             "'20261215100000', '202812', '1002')")));
        // The backup named in a shop's working folder, not the test's long temporary one.
        w.wholeFile->edtBackUpFile->setText(QStringLiteral("/home/kangning/kelvaro/BackupDB/DrugDB(26-12-15).db"));
        // Waiting until the window is exposed gives the widgets real geometry before anything is
        // measured.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList faults;
        // Processes pending events so the page just shown is laid out. It then collects both
        // layout and glyph faults for the whole window, prefixing each with the page's label.
        const auto look = [&](const QString& where) {
            QCoreApplication::processEvents();
            for (const QString& f : LayoutCheck::faults(&w) + LayoutCheck::glyphFaults(&w))
                faults << where + QStringLiteral(": ") + f;
        };
        for (int i = 0; i < w.PageControl1->count(); ++i) {
            w.PageControl1->setCurrentIndex(i);
            look(w.PageControl1->tabText(i));
        }
        w.PageControl1->setCurrentWidget(w.business);
        // Every inserted row is dated 2026-12-15, so the clean-up queries for that day return
        // them.
        w.business->setDays(day);
        // Each sheet must query successfully and is brought to the front before the check, so
        // filled lists are the ones measured.
        for (CleanupSheet* s : w.business->sheets) {
            QVERIFY(s->Query());
            w.business->PageControl2->setCurrentWidget(s);
            look(s->subPage().tab);
        }
        // A fault reported twice under the same page label is listed once.
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The upgrade's refusals name each table as the schema spells it, as the other names are.
    void refusalsNameTablesAsTheSchemaDoes()
    {
        // The lowercase "cabinet" must come out as "Cabinet", while "DrugInfo" stays as it is.
        // Each refusal becomes "table：count 行（constraint）", and the lines are joined by newlines.
        const Upgrade::Refusals refusals{{QStringLiteral("cabinet"), QStringLiteral("UNIQUE"), 2},
                                         {QStringLiteral("DrugInfo"), QStringLiteral("NOT NULL"), 1}};
        QCOMPARE(Upgrade::RefusalsText(refusals), QStringLiteral("Cabinet：2 行（UNIQUE）\nDrugInfo：1 行（NOT NULL）"));
    }
};

// Runs the private slots in order, with initTestCase first, so the ODBC variables are set before
// any window connects.
QTEST_MAIN(TestMaintenanceLayout)
#include "test_maintenance_layout.moc"
