// A user's session replayed in the program's own windows, each run in a process of its own: the
// login's Enter, the alarm window, 销售统计 and a year's statistics, the warehouse change table for a
// year and for a month nine years back, their prints and title clicks, then 库存查询 with its
// totals, a title click right after a query and the stocktake page's summary. For each step it
// prints:
//   figures  from the user's action (key, click, menu) until what the step shows is there: its
//            counts or totals, its first rows, a list sorted by the title, a preview's first page
//            drawn (each step's line says which);
//   stall    the longest the window did not answer during the step: a stopwatch thread posts a
//            ping to the window's thread every 20 ms (the next only once the last is answered) and
//            keeps the longest wait for an answer (to within the 20 ms between pings);
//   peak     the process's peak resident memory during the step, and after it what stays resident.
// The session runs twice: first "cold" (a new program; on SQLite the database file dropped from the
// system's page cache first, on PostgreSQL the server's caches as they are: restart the server
// and drop its files for a cold server, see KELVARO_BENCH_PGDATA), then "warm" (a new program at
// once after, the engine's caches holding what the first run read). KELVARO_BENCH_RUNS=warm or
// =cold runs one of them; KELVARO_BENCH_ONLY=text only the parts whose name holds the text. The window is 1280x800, offscreen unless QT_QPA_PLATFORM says otherwise
// (QT_QPA_PLATFORM=xcb with DISPLAY: on an X server, under its window manager if one runs).
#include "BenchGen.h"
#include "Stopwatch.h"

#include "app/Common.h"
#include "app/Msg.h"
#include "app/ReportPreview.h"
#include "app/shell/Login.h"
#include "app/shell/MainWindow.h"
#include "app/shell/StartUp.h"
#include "app/ui/QueryList.h"
#include "app/ui/QueryScreen.h"
#include "sales/SaleSta.h"
#include "stock/Alarm.h"
#include "stock/Pack1.h"
#include "stock/StorageQuery.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

const QString Operator = QStringLiteral("B03");
const QString Password = QStringLiteral("bench");
constexpr int StallTargetMs = 100;
constexpr int MemoryTargetMb = 300;

double msSince(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

// Runs the event loop until done() or two minutes are up: the milliseconds since `t` started,
// -1 when it never came.
double waitUntil(const QElapsedTimer& t, const std::function<bool()>& done)
{
    while (!done()) {
        if (t.elapsed() > 120000)
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return msSince(t);
}

// One step of the session: started when the user acts, ended when its figures are there.
class Steps {
public:
    explicit Steps(Stopwatch& watch) : m_watch(watch)
    {
        std::printf("%10s %10s %9s %9s  %-6s  %s\n", "figures", "stall", "peak", "after", "", "step (figures: what the step waits for)");
        std::fflush(stdout);
    }
    // Before the user's action.
    void begin()
    {
        QCoreApplication::processEvents();
        BenchGen::resetPeak();
        m_watch.reset();
        m_clock.start();
    }
    const QElapsedTimer& clock() const { return m_clock; }
    // After the step's figures came (ms < 0: never); the window then handles what is left.
    void end(const QString& what, double ms, double targetMs)
    {
        QCoreApplication::processEvents();
        const double stall = m_watch.worstMs();
        const double peak = BenchGen::statusMb("VmHWM");
        m_peak = std::max(m_peak, peak);
        const bool ok = ms >= 0 && ms <= targetMs && stall <= StallTargetMs && peak <= MemoryTargetMb;
        if (ms < 0)
            std::printf("%10s", "FAILED");
        else
            std::printf("%7.0f ms", ms);
        std::printf(" %7.0f ms %6.0f MB %6.0f MB  %-6s  %s (targets %g ms, %d ms, %d MB)\n", stall, peak, BenchGen::statusMb("VmRSS"),
                    ok ? "ok" : "MISSED", qPrintable(what), targetMs, StallTargetMs, MemoryTargetMb);
        std::fflush(stdout);
    }
    double sessionPeak() const { return m_peak; }

private:
    Stopwatch& m_watch;
    QElapsedTimer m_clock;
    double m_peak = 0;
};

bool hasRows(QueryList* list)
{
    return list->model() && list->model()->rowCount() > 0;
}

// Whether the list's first screenful is in the order the title shows for `column`.
bool sortedBy(QueryList* list, int column)
{
    const QHeaderView* h = list->horizontalHeader();
    if (h->sortIndicatorSection() != column || !hasRows(list))
        return false;
    const QAbstractItemModel* m = list->model();
    const int rows = std::min(40, m->rowCount());
    for (int r = 1; r < rows; ++r) {
        const double a = m->data(m->index(r - 1, column)).toDouble();
        const double b = m->data(m->index(r, column)).toDouble();
        if (h->sortIndicatorOrder() == Qt::AscendingOrder ? a > b : a < b)
            return false;
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            m->data(m->index(r, c));
    return true;
}

// A click on a title as the header sends it; figures: the first screenful sorted by it.
void titleClick(Steps& steps, const QString& what, QueryList* list, int column)
{
    steps.begin();
    emit list->horizontalHeader()->sectionClicked(column);
    steps.end(what + QStringLiteral(" (first screenful sorted)"), waitUntil(steps.clock(), [&] { return sortedBy(list, column); }), 1000);
}

// A print button: figures: the preview shown with its first page drawn.
void printClick(Steps& steps, const QString& what, const std::function<void()>& click)
{
    Msg::Recorder rec;
    double shown = -1;
    int pages = 0;
    rec.modalHandler = [&](QDialog* d) {
        auto* preview = qobject_cast<Rpt::ReportPreview*>(d);
        if (!preview)
            return int(QDialog::Rejected);
        preview->show();
        preview->grab();
        shown = msSince(steps.clock());
        pages = preview->pageCount();
        preview->hide();
        return int(QDialog::Rejected);
    };
    steps.begin();
    click();
    steps.end(QStringLiteral("%1 (preview's first page drawn, %2 pages)").arg(what).arg(pages), shown, 3000);
    if (!rec.texts().isEmpty())
        std::printf("-- messages shown: %s\n", qPrintable(rec.texts().join(QStringLiteral(" | "))));
}

QAction* menuItem(const char* name)
{
    QAction* a = frmMain()->item(QString::fromLatin1(name));
    if (!a)
        std::fprintf(stderr, "no menu item %s\n", name);
    return a;
}

void statistics(Steps& steps)
{
    steps.begin();
    menuItem("N202")->trigger(); // F4
    Tfrm_SaleSta* sta = frm_SaleSta();
    steps.end(QStringLiteral("销售统计 opened (today's totals)"), waitUntil(steps.clock(), [&] { return !sta->edtTSum1->text().isEmpty(); }), 1000);

    const QDate today = QDate::currentDate();
    sta->rbDrug->setChecked(true);
    sta->DateTimePicker1->setDate(today.addYears(-1));
    sta->DateTimePicker2->setDate(today);
    sta->edtTSum1->clear();
    steps.begin();
    sta->btnQuery1->click();
    const double first = waitUntil(steps.clock(), [&] { return hasRows(sta->grdSta); });
    steps.end(QStringLiteral("a year's statistics by drug: 查询 (first rows)"), first, 500);
    steps.begin();
    steps.end(QStringLiteral("  ... then its totals (after the first rows)"),
              waitUntil(steps.clock(), [&] { return !sta->edtTSum1->text().isEmpty(); }), 1000);
    const int amount = 4; // 金额
    titleClick(steps, QStringLiteral("  title 金额 clicked"), sta->grdSta, amount);
    printClick(steps, QStringLiteral("  打印"), [&] { sta->btnPrint1->click(); });
    sta->edtTSum1->clear();
    steps.begin();
    sta->btnQuery1->click();
    emit sta->grdSta->horizontalHeader()->sectionClicked(amount);
    steps.end(QStringLiteral("  查询 and title 金额 at once (first screenful sorted)"),
              waitUntil(steps.clock(), [&] { return sortedBy(sta->grdSta, amount); }), 1000);
    waitUntil(steps.clock(), [&] { return !sta->edtTSum1->text().isEmpty(); });
}

void changeTable(Steps& steps, const QString& place)
{
    steps.begin();
    menuItem("NN")->trigger();
    TfrmPack1* pack = frmPack1();
    steps.end(QStringLiteral("仓库变动表 opened (first rows of the last 30 days)"),
              waitUntil(steps.clock(), [&] { return hasRows(pack->wwDBGrid3); }), 1000);
    const QDate today = QDate::currentDate();
    const QDate back = today.addYears(-9);
    const int opening = 5; // 期初金额
    for (const auto& [label, from, to] : {std::tuple{QStringLiteral("a year"), today.addYears(-1), today},
                                          std::tuple{QStringLiteral("a month nine years back"), back.addMonths(-1), back}}) {
        pack->DateTimePicker1->setDate(from);
        pack->DateTimePicker2->setDate(to);
        pack->CBCabinet->setCurrentIndex(pack->CBCabinet->findText(place));
        steps.begin();
        pack->Button1->click();
        steps.end(QStringLiteral("change table, %1: 查询 (first rows)").arg(label),
                  waitUntil(steps.clock(), [&] { return hasRows(pack->wwDBGrid3); }), 1000);
        titleClick(steps, QStringLiteral("  title 期初金额 clicked"), pack->wwDBGrid3, opening);
        steps.begin();
        pack->Button1->click();
        emit pack->wwDBGrid3->horizontalHeader()->sectionClicked(opening);
        steps.end(QStringLiteral("  查询 and title 期初金额 at once (first screenful sorted)"),
                  waitUntil(steps.clock(), [&] { return sortedBy(pack->wwDBGrid3, opening); }), 1000);
        printClick(steps, QStringLiteral("  打印"), [&] { pack->BitBtn1->click(); });
    }
}

bool totalsIn(const TfrmStorageQuery* q)
{
    return q->LTotalCount->text().startsWith(QStringLiteral("共有"));
}

void stockQuery(Steps& steps)
{
    steps.begin();
    menuItem("N304")->trigger(); // F7
    TfrmStorageQuery* q = frmStorageQuery();
    QueryList* totals = q->wwDBGrid1();
    const double first = waitUntil(steps.clock(), [&] { return hasRows(totals); });
    steps.end(QStringLiteral("库存查询 opened (first rows)"), first, 500);
    steps.begin();
    steps.end(QStringLiteral("  ... then its count and money totals (after the first rows)"),
              waitUntil(steps.clock(), [&] { return totalsIn(q); }), 1000);
    const int stock = 7; // 总库存
    q->LTotalCount->clear();
    steps.begin();
    q->BtnQry->click();
    emit totals->horizontalHeader()->sectionClicked(stock);
    steps.end(QStringLiteral("  查询 and title 总库存 at once (first screenful sorted)"),
              waitUntil(steps.clock(), [&] { return sortedBy(totals, stock); }), 1000);
    waitUntil(steps.clock(), [&] { return totalsIn(q); });
    steps.begin();
    q->PageControl1->setCurrentIndex(1);
    steps.end(QStringLiteral("  库存明细 (stocktake) page shown (its count and totals)"), waitUntil(steps.clock(), [&] { return totalsIn(q); }), 100);
    q->LTotalCount->clear();
    steps.begin();
    q->BitBtn4->click();
    steps.end(QStringLiteral("  库存明细 查询 (its count and totals)"), waitUntil(steps.clock(), [&] { return totalsIn(q); }), 100);
    printClick(steps, QStringLiteral("  打印盘点单"), [&] { q->BitBtn2->click(); });
}

// The session in this process; prints its steps.
int child(const QString& dir, const QString& place)
{
    NameLocalZoneFile();
    int argc = 1;
    char name[] = "bench_session";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    BenchGen::setUpProgram(app, dir);

    Stopwatch watch;
    Steps steps(watch);
    Msg::Recorder rec; // a message box is recorded (and printed at the end), not waited on
    bool loginShown = false;
    double loggedIn = -1;
    rec.modalHandler = [&](QDialog* d) {
        auto* login = qobject_cast<TfrmLogin*>(d);
        if (!login)
            return int(QDialog::Rejected);
        loginShown = true;
        login->setResult(QDialog::Rejected);
        login->show();
        login->Edt_OperID->setText(Operator);
        login->Edt_Pwd->setText(Password);
        login->Edt_Pwd->setFocus();
        QCoreApplication::processEvents();
        steps.begin();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(login->Edt_Pwd, &press);
        QApplication::sendEvent(login->Edt_Pwd, &release);
        loggedIn = waitUntil(steps.clock(), [&] { return login->isHidden(); });
        return login->result();
    };
    TfrmMain* w = frmMain();
    QObject::connect(w, &TfrmMain::firstShown, w, [w] { StartUp::Begin(*w); });
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        w->setGeometry(0, 0, 1280, 800);
        w->show();
    } else {
        w->showMaximized();
    }
    QElapsedTimer started;
    started.start();
    if (waitUntil(started, [&] { return loginShown; }) < 0) {
        std::fprintf(stderr, "no login window\n");
        return 1;
    }
    steps.end(QStringLiteral("login's Enter (the alarm window with its counts)"),
              waitUntil(steps.clock(), [] { return frm_Alarm()->isVisible(); }), 1000);
    std::printf("%7.0f ms  ... of which until logged in (the login window closed, the password checked)\n", loggedIn);
    if (CurrentOperator.Oper_ID != Operator) {
        std::fprintf(stderr, "not logged in: %s\n", qPrintable(rec.texts().join(QLatin1Char('|'))));
        return 1;
    }
    frm_Alarm()->close();

    // KELVARO_BENCH_ONLY=text runs, after the login, only the parts whose name holds the text
    // ("statistics", "change table", "stock query").
    const QString only = qEnvironmentVariable("KELVARO_BENCH_ONLY");
    const auto wanted = [&only](const char* part) { return only.isEmpty() || QLatin1String(part).contains(only); };
    if (wanted("statistics"))
        statistics(steps);
    if (wanted("change table"))
        changeTable(steps, place);
    if (wanted("stock query"))
        stockQuery(steps);

    std::printf("-- the session's peak memory: %.0f MB (target %d MB) %s\n", steps.sessionPeak(), MemoryTargetMb,
                steps.sessionPeak() <= MemoryTargetMb ? "ok" : "OVER");
    if (!rec.texts().isEmpty())
        std::printf("-- messages shown: %s\n", qPrintable(rec.texts().join(QStringLiteral(" | "))));
    std::fflush(stdout);
    delete w;
    DM().disconnect();
    return 0;
}

// Drops a file's pages from the system's page cache (its own file: no one else's cache is touched).
void dropFromCache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsEmpty("KELVARO_SESSION_DIR"))
        return child(qEnvironmentVariable("KELVARO_SESSION_DIR"), qEnvironmentVariable("KELVARO_SESSION_PLACE"));

    QCoreApplication app(argc, argv);
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {BenchGen::Via::Generator}, [&](const BenchGen::EngineRun& turn) {
        const QSqlDatabase db = turn.db();
        if (!BenchGen::addOperator(db, Operator, Password))
            return false;
        // The place that sold most: the change table's place, one of the operator's.
        const QString place = Sql::scalar(db, QStringLiteral("select Cabinet from SaleDetail where Cabinet is not null group by Cabinet"
                                                             " order by count(*) desc") + Dialect::of(db).limit(1))
                                  .value_or(QVariant())
                                  .toString();
        Sql::exec(db, QStringLiteral("insert into OperCabinet (Oper_ID,Cabinet_Name) values (:o,:c)"),
                  {{QStringLiteral(":o"), Operator}, {QStringLiteral(":c"), place}});
        QTemporaryDir dir;
        if (!BenchGen::prepareProgramFolder(dir.path(), turn.engine))
            return false;
        const QString runs = qEnvironmentVariable("KELVARO_BENCH_RUNS", QStringLiteral("cold,warm"));
        bool ok = true;
        for (const QString& run : runs.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const bool cold = run == QLatin1String("cold");
            if (cold && turn.engine == Engine::SQLite) {
                dropFromCache(BenchGen::params(turn.engine).sqlitePath);
            } else if (cold && !qEnvironmentVariableIsEmpty("KELVARO_BENCH_PGDATA")) {
                // The server's own files (readable by this user): its shared buffers stay as they are.
                QDirIterator files(qEnvironmentVariable("KELVARO_BENCH_PGDATA"), QDir::Files, QDirIterator::Subdirectories);
                while (files.hasNext())
                    dropFromCache(files.next());
            }
            std::printf("== A user's session on %s, %s run (%s)\n", qPrintable(turn.name), qPrintable(run),
                        cold ? (turn.engine == Engine::SQLite ? "a new program, the database file dropped from the page cache"
                                                              : "a new program, the server's caches as they are")
                             : "a new program at once after the last run");
            BenchGen::printMachineLoad();
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KELVARO_SESSION_DIR"), dir.path());
            env.insert(QStringLiteral("KELVARO_SESSION_PLACE"), place);
            env.insert(QStringLiteral("ODBCINI"), dir.path() + QStringLiteral("/odbc.ini"));
            env.insert(QStringLiteral("ODBCSYSINI"), dir.path());
            p.setProcessEnvironment(env);
            p.setWorkingDirectory(dir.path());
            p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
            p.start(QCoreApplication::applicationFilePath(), {});
            p.waitForFinished(-1);
            if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
                std::fprintf(stderr, "%s run on %s ended with %d: %s\n", qPrintable(run), qPrintable(turn.name), p.exitCode(),
                             qPrintable(QString::fromUtf8(p.readAllStandardError())));
                ok = false;
            }
        }
        BenchGen::removeOperator(db, Operator);
        return ok;
    });
}
