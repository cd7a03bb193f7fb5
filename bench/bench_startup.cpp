// Start-up and login as the program runs them, each in a process of its own (seven starts per
// engine): from the program's start to the login dialog, and from the login's Enter to the main
// window answering again: the longest time the GUI thread handled no event from the Enter until
// the login's work is done (the password check and the clean-up run beside it), with the time
// until the operator is logged in and until the alarm window shows (its counts on their own
// connection) beside. The engine's figure beside the first is a connection
// opened by the engine's client library and the statements start-up ran; beside the second,
// the login's statements sent again on the program's connection.
#include "BenchGen.h"
#include "EngineTime.h"

#include "app/Common.h"
#include "app/Config.h"
#include "app/Msg.h"
#include "app/Password.h"
#include "app/shell/Login.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ScreenRegistry.h"
#include "app/shell/StartUp.h"
#include "stock/Alarm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

const QString Operator = QStringLiteral("B01");
const QString Password = QStringLiteral("bench");

// The working folder of one start: Drug.ini naming the benchmark database (PostgreSQL as the
// server, SQLite as the client-mode file its data source names), the alarm on.
bool prepareFolder(const QString& dir, Engine e)
{
    const ConnectionParams p = BenchGen::params(e);
    QString ini = QStringLiteral("[Config]\nAlarm=1\n[ValidTime]\nValidTime=90\n[Display]\nCom=null\n");
    if (e == Engine::PostgreSQL)
        ini += QStringLiteral("[SQLServer]\nSQLServer=1\nServerName=%1\nDatabaseName=%2\nUserName=%3\nPassword=%4\n")
                   .arg(p.host, p.database, p.user, p.password);
    else
        ini += QStringLiteral("[Client]\nIsClient=1\n");
    QFile f(dir + QStringLiteral("/Drug.ini"));
    QFile odbc(dir + QStringLiteral("/odbc.ini"));
    return f.open(QIODevice::WriteOnly) && f.write(ini.toUtf8()) > 0 && odbc.open(QIODevice::WriteOnly)
           && odbc.write(QStringLiteral("[DrugDBClient]\nDriver=SQLite3\nDatabase=%1\n").arg(p.sqlitePath).toUtf8()) > 0;
}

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
    app.setFont(ProgramFont());
    SetWorkDir(dir);
    register_masterdata_screens();
    register_stock_screens();
    register_sales_screens();
    register_quality_screens();
    register_admin_screens();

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
        Sql::exec(db, QStringLiteral("delete from OperInfo where Oper_ID=:o"), {{QStringLiteral(":o"), Operator}});
        if (!Sql::exec(db, QStringLiteral("insert into OperInfo (Oper_ID,OperName,OperPwd,IsActive,OperLevel) values (:o,'测试员',:p,'是',1)"),
                       {{QStringLiteral(":o"), Operator}, {QStringLiteral(":p"), HashPassword(Password)}}))
            return false;
        QTemporaryDir dir;
        if (!prepareFolder(dir.path(), turn.engine))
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
        printBeside(QStringLiteral("start-up to the login dialog"), spreadOfTimes(login), spreadOfTimes(startEngine), 300);
        printBeside(QStringLiteral("login's Enter: the longest the window did not answer"), spreadOfTimes(answer),
                    spreadOfTimes(loginEngine), 100);
        const Spread in = spreadOfTimes(loggedIn);
        std::printf("    logged in (the login's work done) after the Enter: median %.1f ms, p90 %.1f ms\n", in.median, in.p90);
        const Spread c = spreadOfTimes(check);
        std::printf("    of which the operator's password check alone (a hash slow on purpose): median %.1f ms, p90 %.1f ms\n", c.median, c.p90);
        const Spread a = spreadOfTimes(alarm);
        std::printf("    the alarm window shown after the Enter: median %.1f ms, p90 %.1f ms (its counts off the GUI thread)\n", a.median, a.p90);
        Sql::exec(db, QStringLiteral("delete from OperInfo where Oper_ID=:o"), {{QStringLiteral(":o"), Operator}});
        return true;
    });
}
