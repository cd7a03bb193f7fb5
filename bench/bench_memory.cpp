// The program's memory over an ordinary session, opened as the program opens them on the data
// module's connection: a year's sales statistics by drug (every row held beside the window) and
// its print, the year's warehouse change table (held too) and its print, then the stock query
// (its lists and the page's totals, summed on connections of their own) and the stock query
// opened again. Each screen is closed before the next opens, as the shell does. For each step:
// the resident memory before, the peak while it ran (until the work it started beside the
// window was in), after, and the rows all lists hold, against the program's bound of 300 MB;
// beside it the time it took, and when the step's own call returned (the window's thread was
// inside it: frozen where it read in place, else waiting with the panel).
#include "BenchGen.h"
#include "EngineTime.h"
#include "OwnerSession.h"

#include "app/Common.h"
#include "app/Config.h"
#include "app/Fonts.h"
#include "app/Msg.h"
#include "app/ReportPreview.h"
#include "app/ui/HeldBound.h"
#include "app/ui/QueryList.h"
#include "app/shell/ScreenRegistry.h"
#include "sales/SaleSta.h"
#include "stock/Pack1.h"
#include "stock/StorageQuery.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

// Threads of the sums beside the window (RunOnOwnConnection names them as QThread does; the
// thread pool's idle threads, which stay 30 s, are named otherwise).
int threads()
{
    int n = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(t + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "QThread")
            ++n;
    }
    return n;
}

// Runs the event loop until done() or two minutes have passed.
void loopUntil(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 120000 && !done()) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
}

// Runs a step and the event loop until the threads it started have ended and done() holds;
// prints the memory figures and the time they took.
void step(const QString& what, const std::function<void()>& run, const std::function<bool()>& done = [] { return true; })
{
    const int before = threads();
    BenchGen::resetPeak();
    const double rss = BenchGen::statusMb("VmRSS");
    QElapsedTimer t;
    t.start();
    run();
    const double held = t.nsecsElapsed() / 1e6; // the window's thread was inside the call (frozen, or waiting)
    loopUntil([&] { return threads() <= before && done(); });
    const double ms = t.nsecsElapsed() / 1e6;
    const double peak = BenchGen::statusMb("VmHWM");
    std::printf("%-62s peak %6.0f MB (before %.0f, after %.0f, rows held %.0f MB) (target 300 MB) %s; %.0f ms, its call returned after %.0f ms\n",
                qPrintable(what), peak, rss, BenchGen::statusMb("VmRSS"), HeldBound::total() / 1048576.0, peak <= 300 ? "ok" : "OVER", ms, held);
    std::fflush(stdout);
}

// A print as the screen's button runs it: the preview shown with its first page drawn, then
// closed.
void print(const std::function<void()>& click)
{
    Msg::Recorder rec;
    rec.modalHandler = [](QDialog* d) {
        if (auto* preview = qobject_cast<Rpt::ReportPreview*>(d)) {
            preview->show();
            preview->grab();
        }
        return int(QDialog::Rejected);
    };
    click();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setFont(ProgramFont());
    QTemporaryDir work;
    if (!OwnerSession::workIn(work))
        return 1;
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {BenchGen::Via::DataModule}, [&](const BenchGen::EngineRun& turn) {
        std::printf("== The program's memory over a session on %s\n", qPrintable(turn.name));
        const QSqlDatabase db = DM().db();
        IsSQLServer = turn.engine == Engine::PostgreSQL;
        const QString place = OwnerSession::busiestPlace(db);
        OwnerSession::logIn(place, true);
        const QDate today = QDate::currentDate();
        std::printf("%-62s %6.0f MB\n", "connected, no screen open", BenchGen::statusMb("VmRSS"));

        Tfrm_SaleSta* sta = frm_SaleSta();
        // The statistics' totals show once every row is held (or at once, where the rows carry them).
        const auto staHeld = [sta] { return !sta->edtTSum1->text().isEmpty(); };
        step(QStringLiteral("销售统计 opened (today's statistics)"), [sta] { sta->show(); }, staHeld);
        step(QStringLiteral("销售统计 by drug, a year (every row held)"), [&] {
            sta->rbDrug->setChecked(true);
            sta->DateTimePicker1->setDate(today.addDays(-366));
            sta->DateTimePicker2->setDate(today);
            sta->btnQuery1->click();
        }, staHeld);
        step(QStringLiteral("销售统计 printed"), [&] { print([sta] { sta->btnPrint1->click(); }); });
        sta->hide();

        TfrmPack1* pack = frmPack1();
        const auto packHeld = [pack] { return pack->wwDBGrid3->heldRows(false) != nullptr || pack->wwDBGrid3->statement().isEmpty(); };
        step(QStringLiteral("仓库变动表 opened"), [pack] { pack->show(); }, packHeld);
        step(QStringLiteral("仓库变动表, a year (every row held)"), [&] {
            pack->DateTimePicker1->setDate(today.addYears(-1));
            pack->DateTimePicker2->setDate(today);
            pack->CBCabinet->setCurrentIndex(pack->CBCabinet->findText(place));
            pack->Button1Click();
        }, packHeld);
        step(QStringLiteral("仓库变动表 printed"), [&] { print([pack] { pack->BitBtn1Click(); }); });
        pack->hide();

        step(QStringLiteral("库存查询 opened (the page shown, its totals)"), [] { frmStorageQuery()->show(); });
        step(QStringLiteral("库存查询 opened again"), [] {
            frmStorageQuery()->hide();
            frmStorageQuery()->show();
        });
        frmStorageQuery()->hide();
        delete frmStorageQuery();
        delete frm_SaleSta();
        delete frmPack1();
        OwnerSession::logOut();
        return true;
    });
}
