// Start-up and login as the program runs them, each in a process of its own (seven starts per
// engine): from exec of the program itself to its login window mapped and drawn on the X server
// of $DISPLAY (the bench watches the server: a window mapped, then the first drawing into it),
// with the CPU the program took by then, without a window manager and under one the bench starts
// (KELVARO_BENCH_WM, openbox by default; a desktop's own when one already runs); from the program's start to the login dialog, and from the login's Enter to the main
// window answering again: the longest time the GUI thread handled no event from the Enter until
// the login's work is done (the password check and the clean-up run beside it), with the time
// until the operator is logged in and until the alarm window shows (its counts on their own
// connection) beside. The engine's figure beside the first is a connection
// opened by the engine's client library and the statements start-up ran; beside the second,
// the login's statements sent again on the program's connection.
#include "BenchGen.h"
#include "EngineTime.h"

#include "app/Common.h"
#include "app/Msg.h"
#include "app/Password.h"
#include "app/shell/Login.h"
#include "app/shell/MainWindow.h"
#include "app/shell/StartUp.h"
#include "stock/Alarm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#ifdef KELVARO_BENCH_X11
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

const QString Operator = QStringLiteral("B01");
const QString Password = QStringLiteral("bench");

// One start in this process: prints "FIG <login shown> <engine> <longest stall> <engine> <alarm shown>
// <password check> <logged in>".
int child(Engine e, const QString& dir)
{
    QElapsedTimer clock;
    clock.start();
    NameLocalZoneFile();
    int argc = 1;
    char name[] = "bench_startup";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    BenchGen::setUpProgram(app, dir);

    double loginShown = -1, startEngine = -1, answered = -1, loginEngine = -1, alarmShown = -1, longestStall = -1;
    std::vector<Sql::StatementLog::Entry> startStatements;
    Msg::Recorder rec;
    QElapsedTimer enter;
    // A tick every millisecond while the login works: the longest gap between ticks is the
    // longest the window did not answer.
    QTimer tick;
    tick.setInterval(1);
    qint64 lastTick = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = enter.nsecsElapsed();
        longestStall = std::max(longestStall, (now - lastTick) / 1e6);
        lastTick = now;
        if (answered >= 0)
            tick.stop();
    });
    ReplayTime* replay = nullptr;
    rec.modalHandler = [&](QDialog* d) {
        auto* login = qobject_cast<TfrmLogin*>(d);
        if (!login)
            return int(QDialog::Rejected);
        loginShown = clock.nsecsElapsed() / 1e6;
        login->setResult(QDialog::Rejected);
        login->Edt_OperID->setText(Operator);
        login->Edt_Pwd->setText(Password);
        replay = new ReplayTime(DM().db());
        replay->record();
        enter.start();
        tick.start();
        login->BitBtn1Click();
        replay->stop();
        // Logged in when the event loop takes the next event.
        QTimer::singleShot(0, [&] { answered = enter.nsecsElapsed() / 1e6; });
        return login->result();
    };
    TfrmMain* w = frmMain();
    QObject::connect(w, &TfrmMain::firstShown, w, [&] {
        Sql::StatementLog log;
        StartUp::Begin(*w);
        startStatements = log.entries();
    });
    if (QScreen* screen = QGuiApplication::primaryScreen())
        w->setGeometry(screen->availableGeometry());
    w->showMaximized();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (answered >= 0 && alarmShown < 0 && frm_Alarm()->isVisible())
            alarmShown = enter.nsecsElapsed() / 1e6;
        if (alarmShown >= 0 || clock.elapsed() > 60000)
            app.quit();
    });
    poll.start(1);
    app.exec();
    if (replay)
        loginEngine = replay->replay();
    {
        // The engine: a connection of its own, and start-up's statements on it.
        QElapsedTimer t;
        t.start();
        EngineTime engine(DM().db(), EngineTime::Like::Main);
        double total = engine.ok() ? t.nsecsElapsed() / 1e6 : -1;
        for (const auto& s : startStatements) {
            const double ms = engine.ms(s.sql, s.binds, 1 << 30, EngineTime::Kind::Plain);
            total = ms < 0 || total < 0 ? -1 : total + ms;
        }
        startEngine = total;
    }
    delete replay;
    // The password check alone (a hash made slow on purpose).
    const QString hash = HashPassword(Password);
    QElapsedTimer check;
    check.start();
    VerifyPassword(Password, hash);
    const double checkMs = check.nsecsElapsed() / 1e6;
    std::printf("FIG %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", loginShown, startEngine, longestStall, loginEngine, alarmShown, checkMs,
                answered);
    std::fflush(stdout);
    delete w;
    DM().disconnect();
    return 0;
}


#ifdef KELVARO_BENCH_X11
double monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// User and system CPU a process has taken so far (fields 14 and 15 of /proc/PID/stat).
double cpuMsOf(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

struct XStart {
    double mapped = -1; // the login window mapped
    double drawn = -1;  // its first drawing after that
    double cpu = -1;    // the program's CPU time by then
};

// An environment as exec takes it.
class Environ {
public:
    explicit Environ(const QProcessEnvironment& env)
    {
        for (const QString& kv : env.toStringList())
            m_text.push_back(kv.toLocal8Bit());
        for (QByteArray& kv : m_text)
            m_pointers.push_back(kv.data());
        m_pointers.push_back(nullptr);
    }
    char** data() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_text;
    std::vector<char*> m_pointers;
};

// Whether a window manager runs on the display: only one client may redirect the root
// window's children, so a second request is refused.
bool windowManagerRuns(Display* d)
{
    static bool refused = false;
    refused = false;
    XSync(d, False);
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent* e) {
        if (e->error_code == BadAccess)
            refused = true;
        return 0;
    });
    XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask);
    XSync(d, False);
    XSelectInput(d, DefaultRootWindow(d), NoEventMask);
    XSync(d, False);
    XSetErrorHandler(previous);
    return refused;
}

// One connection for every start: an X server whose last client leaves resets itself (it
// compiles its keymap again), which a desktop's server never does.
Display* display()
{
    static Display* const d = XOpenDisplay(nullptr);
    return d;
}

// One start of the program itself (no bench code in it) on the X server: from just before exec
// until the login window is mapped and drawn into. Every top-level window created gets a damage
// record when it is created, so the first drawing cannot come before the watch; the login is the
// window mapped under its caption. A window manager maps it inside a frame of its own (the root
// window then sees the frame mapped, not the login), so each new window is watched itself; one
// already shown when the watch begins counts as mapped then. The program is ended once it is drawn.
XStart startOnX(const QString& program, const QString& dir, const QProcessEnvironment& env)
{
    XStart r;
    Display* const d = display();
    int damageEvent = 0, damageError = 0;
    if (!d || !XDamageQueryExtension(d, &damageEvent, &damageError))
        return r;
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    const Atom nameAtom = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const QByteArray caption = QStringLiteral("登录。。。").toUtf8();
    const auto isLogin = [&](Window w) {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* prop = nullptr;
        XGetWindowProperty(d, w, nameAtom, 0, 256, False, utf8, &type, &format, &n, &after, &prop);
        const bool match = prop && QByteArray(reinterpret_cast<const char*>(prop), int(n)) == caption;
        if (prop)
            XFree(prop);
        return match;
    };

    Environ envp(env);
    QByteArray path = QFile::encodeName(program);
    char* argv[] = {path.data(), nullptr};
    const QByteArray folder = QFile::encodeName(dir);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    pid_t pid = 0;
    const double t0 = monotonicMs();
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return r;
    Window login = 0;
    std::vector<Window> watched;
    const int fd = ConnectionNumber(d);
    // A window gone before its attributes were read is no error of the watch.
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    while (r.drawn < 0 && monotonicMs() - t0 < 60000) {
        if (!XPending(d)) {
            fd_set s;
            FD_ZERO(&s);
            FD_SET(fd, &s);
            timeval tv{0, 100000};
            select(fd + 1, &s, nullptr, nullptr, &tv);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        const double at = monotonicMs() - t0;
        if (e.type == CreateNotify && e.xcreatewindow.parent == root) {
            const Window w = e.xcreatewindow.window;
            XDamageCreate(d, w, XDamageReportNonEmpty);
            XSelectInput(d, w, StructureNotifyMask);
            watched.push_back(w);
            XWindowAttributes a{};
            if (!login && XGetWindowAttributes(d, w, &a) && a.map_state != IsUnmapped && isLogin(w)) {
                login = w;
                r.mapped = at;
            }
        } else if (e.type == MapNotify && !login && isLogin(e.xmap.window)) {
            login = e.xmap.window;
            r.mapped = at;
        } else if (e.type == damageEvent + XDamageNotify && login
                   && reinterpret_cast<const XDamageNotifyEvent*>(&e)->drawable == login) {
            r.drawn = at;
            r.cpu = cpuMsOf(pid);
        }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XSelectInput(d, root, NoEventMask);
    XSync(d, True);
    XSetErrorHandler(previous);
    return r;
}

// A window manager of our own on the display for a run of starts (KELVARO_BENCH_WM, openbox by
// default), ended by its process id afterwards.
class WindowManager {
public:
    bool start(const QString& name, const QProcessEnvironment& env)
    {
        const QString path = QStandardPaths::findExecutable(name);
        if (path.isEmpty())
            return false;
        Environ envp(env);
        QByteArray file = QFile::encodeName(path);
        char* argv[] = {file.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&m_pid, file.constData(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            m_pid = 0;
            return false;
        }
        // Managing once it holds the root window's redirection; then a moment for its set-up.
        const double t0 = monotonicMs();
        while (!windowManagerRuns(display())) {
            if (monotonicMs() - t0 > 10000 || waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                stop();
                return false;
            }
            usleep(20000);
        }
        usleep(500000);
        return true;
    }
    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    ~WindowManager() { stop(); }

private:
    pid_t m_pid = 0;
};

// Seven starts from exec to the login window drawn, printed under `label`.
void timeStarts(const QString& label, const QString& program, const QString& dir, const QProcessEnvironment& env, const Spread& engine)
{
    std::vector<double> mapped, drawn, cpu;
    for (int i = 0; i < 7; ++i) {
        const XStart x = startOnX(program, dir, env);
        mapped.push_back(x.mapped);
        drawn.push_back(x.drawn);
        cpu.push_back(x.cpu);
    }
    printBeside(QStringLiteral("start-up from exec to the login window drawn (%1)").arg(label), spreadOfTimes(drawn), engine, 500);
    const Spread m = spreadOfTimes(mapped), c = spreadOfTimes(cpu);
    std::printf("    mapped: median %.1f ms, p90 %.1f ms; the program's CPU by then: median %.0f ms, p90 %.0f ms\n", m.median, m.p90, c.median,
                c.p90);
}
#endif

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray childEngine = qgetenv("KELVARO_STARTUP_CHILD");
    if (!childEngine.isEmpty())
        return child(childEngine == "PostgreSQL" ? Engine::PostgreSQL : Engine::SQLite, qEnvironmentVariable("KELVARO_STARTUP_DIR"));

    QCoreApplication app(argc, argv);
    BenchSizes sizes;
    return BenchGen::forEachEngine(sizes, {BenchGen::Via::Generator}, [&](const BenchGen::EngineRun& turn) {
        QSqlDatabase db = turn.db();
        // An operator of the operators table (the built-in accounts get no alarm).
        if (!BenchGen::addOperator(db, Operator, Password))
            return false;
        QTemporaryDir dir;
        if (!BenchGen::prepareProgramFolder(dir.path(), turn.engine))
            return false;
        std::vector<double> login, startEngine, answer, loginEngine, alarm, check, loggedIn;
        for (int i = 0; i < 7; ++i) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KELVARO_STARTUP_CHILD"), turn.name);
            env.insert(QStringLiteral("KELVARO_STARTUP_DIR"), dir.path());
            env.insert(QStringLiteral("ODBCINI"), dir.path() + QStringLiteral("/odbc.ini"));
            env.insert(QStringLiteral("ODBCSYSINI"), dir.path());
            p.setProcessEnvironment(env);
            p.setWorkingDirectory(dir.path());
            p.start(QCoreApplication::applicationFilePath(), {});
            p.waitForFinished(120000);
            const QString out = QString::fromUtf8(p.readAllStandardOutput());
            const auto at = out.indexOf(QStringLiteral("FIG "));
            const QStringList f = at < 0 ? QStringList() : out.mid(at + 4).section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(' '));
            if (f.size() != 7) {
                std::fprintf(stderr, "start %d: %s%s\n", i, qPrintable(out), qPrintable(QString::fromUtf8(p.readAllStandardError())));
                return false;
            }
            login.push_back(f[0].toDouble());
            startEngine.push_back(f[1].toDouble());
            answer.push_back(f[2].toDouble());
            loginEngine.push_back(f[3].toDouble());
            alarm.push_back(f[4].toDouble());
            check.push_back(f[5].toDouble());
            loggedIn.push_back(f[6].toDouble());
        }
        std::printf("== Start-up and login on %s (%d starts)\n", qPrintable(turn.name), 7);
#ifdef KELVARO_BENCH_X11
        // The program itself on the X server of $DISPLAY, from exec.
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../orvalin");
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !QFile::exists(program)) {
            std::printf("start-up from exec to the login window drawn: no X server in $DISPLAY or no %s\n", qPrintable(program));
        } else {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("ODBCINI"), dir.path() + QStringLiteral("/odbc.ini"));
            env.insert(QStringLiteral("ODBCSYSINI"), dir.path());
            const Spread engine = spreadOfTimes(startEngine);
            if (display() && windowManagerRuns(display())) {
                std::printf("start-up without a window manager: not measured (one already runs on %s)\n", qgetenv("DISPLAY").constData());
                timeStarts(QStringLiteral("X server, its window manager"), program, dir.path(), env, engine);
            } else {
                timeStarts(QStringLiteral("X server, no window manager"), program, dir.path(), env, engine);
                const QString name = qEnvironmentVariableIsEmpty("KELVARO_BENCH_WM") ? QStringLiteral("openbox") : qEnvironmentVariable("KELVARO_BENCH_WM");
                WindowManager wm;
                if (wm.start(name, QProcessEnvironment::systemEnvironment()))
                    timeStarts(QStringLiteral("X server, window manager %1").arg(name), program, dir.path(), env, engine);
                else
                    std::printf("start-up under a window manager: not measured (%s not found or did not start; see the README)\n", qPrintable(name));
            }
        }
#endif
        printBeside(QStringLiteral("start-up to the login dialog"), spreadOfTimes(login), spreadOfTimes(startEngine), 300);
        printBeside(QStringLiteral("login's Enter: the longest the window did not answer"), spreadOfTimes(answer),
                    spreadOfTimes(loginEngine), 100);
        const Spread in = spreadOfTimes(loggedIn);
        std::printf("    logged in (the login's work done) after the Enter: median %.1f ms, p90 %.1f ms\n", in.median, in.p90);
        const Spread c = spreadOfTimes(check);
        std::printf("    of which the operator's password check alone (a hash slow on purpose): median %.1f ms, p90 %.1f ms\n", c.median, c.p90);
        const Spread a = spreadOfTimes(alarm);
        std::printf("    the alarm window shown after the Enter: median %.1f ms, p90 %.1f ms (its counts off the GUI thread)\n", a.median, a.p90);
        BenchGen::removeOperator(db, Operator);
        return true;
    });
}
