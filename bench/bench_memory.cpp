// The program's memory on its heaviest screens, opened as the program opens them on the data
// module's connection: the stock query (its three lists and the three pages' totals, each
// summed on a connection of its own). For each: the resident memory before, the peak while it
// opened and its totals came in, and after, against the program's bound of 300 MB; beside it
// the time until the totals were in.
#include "BenchGen.h"
#include "EngineTime.h"
#include "stock/StorageQuery.h"

#include "app/Common.h"
#include "app/Fonts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

// Opens a screen through `open` and runs the event loop until the threads it started for its
// totals have ended (at most two minutes); prints the memory figures and the time they took.
void screenMemory(const QString& what, const std::function<void()>& open)
{
    const int before = threads();
    BenchGen::resetPeak();
    const double rss = BenchGen::statusMb("VmRSS");
    QElapsedTimer t;
    t.start();
    open();
    QCoreApplication::processEvents();
    while (t.elapsed() < 120000 && threads() > before) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    const double peak = BenchGen::statusMb("VmHWM");
    std::printf("%-60s peak %6.0f MB (before %.0f, after %.0f) (target 300 MB) %s; totals in after %.0f ms\n", qPrintable(what), peak, rss,
                BenchGen::statusMb("VmRSS"), peak <= 300 ? "ok" : "OVER", ms);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setFont(ProgramFont());
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {BenchGen::Via::DataModule}, [&](const BenchGen::EngineRun& turn) {
        std::printf("== The program's memory on %s\n", qPrintable(turn.name));
        CurrentOperator.clear();
        CurrentOperator.Oper_ID = QStringLiteral("01");
        CurrentOperator.OperName = QStringLiteral("店主");
        CurrentOperator.OperLevel = true;
        CurrentOperator.A.fill(true);
        std::printf("%-60s %6.0f MB\n", "connected, no screen open", BenchGen::statusMb("VmRSS"));
        screenMemory(QStringLiteral("库存查询 opened (three lists and their totals)"), [] { frmStorageQuery()->show(); });
        screenMemory(QStringLiteral("库存查询 opened again"), [] {
            frmStorageQuery()->hide();
            frmStorageQuery()->show();
        });
        delete frmStorageQuery();
        return true;
    });
}
