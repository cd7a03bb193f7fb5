// The database thread, and the window's thread waiting for it (Wait.h). The panel that shows a
// wait over a second is WaitPanel.cpp; the look at the server while a statement waits is
// WaitWatch.cpp.
#include "Wait.h"

#include "WaitInternal.h"
#include "WaitPanel.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QSqlDriver>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/socket.h>

namespace Wait {
namespace detail {

namespace {

thread_local Job* currentJob = nullptr;
// The window's thread's record of its last wait, for cancelled() after run() returned.
bool lastCancelled = false;
int showAfterMs = 1000;

// Runs jobs one at a time, in the order given, for as long as the program runs.
class DatabaseThread {
public:
    DatabaseThread()
        : m_thread([this] { loop(); })
    {
        m_id = m_thread.get_id();
    }
    ~DatabaseThread()
    {
        {
            const std::lock_guard<std::mutex> g(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void push(std::shared_ptr<Job> job)
    {
        {
            const std::lock_guard<std::mutex> g(m_lock);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }
    std::thread::id id() const { return m_id; }

private:
    void loop()
    {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> g(m_lock);
                m_wake.wait(g, [this] { return m_stop || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            currentJob = job.get();
            try {
                job->work();
            } catch (...) {
                job->error = std::current_exception();
            }
            currentJob = nullptr;
            {
                const std::lock_guard<std::mutex> g(job->lock);
                job->done = true;
            }
            job->finished.notify_all();
            // The window's thread may wait in an event loop: it looks at its waits again.
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, &wakeWaiters, Qt::QueuedConnection);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_jobs;
    bool m_stop = false;
    std::thread m_thread;
    std::thread::id m_id;
};

std::mutex threadLock;
DatabaseThread* theThread = nullptr;

void endThread()
{
    const std::lock_guard<std::mutex> g(threadLock);
    delete theThread;
    theThread = nullptr;
}

DatabaseThread& databaseThread()
{
    const std::lock_guard<std::mutex> g(threadLock);
    if (!theThread) {
        theThread = new DatabaseThread;
        // Ended with the application, before the connections it used go.
        qAddPostRoutine(&endThread);
    }
    return *theThread;
}

bool onWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The waits of the window's thread, innermost last.
struct Waiter {
    std::shared_ptr<Job> job;               // run(): the database thread's work
    std::function<bool()> done;             // until(): work elsewhere
    std::function<void()> cancel;           // until()'s 取消
    QString untilText;                      // until()'s words
    QEventLoop* loop = nullptr;
    QElapsedTimer since;
    bool shown = false;
    bool cancelled = false;
    Watch watch;

    bool finished() const { return job ? job->done.load() : done(); }
};

std::vector<Waiter*>& waiters()
{
    static std::vector<Waiter*> w;
    return w;
}

std::vector<std::function<void()>>& afterQueue()
{
    static std::vector<std::function<void()>> q;
    return q;
}

void flushAfter()
{
    // One at a time: a later one waits for the wait an earlier one starts.
    while (waiters().empty() && !afterQueue().empty()) {
        auto f = std::move(afterQueue().front());
        afterQueue().erase(afterQueue().begin());
        f();
    }
}

bool guiApplication()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// What the panel says for a wait now.
QString textOf(const Waiter& w)
{
    QString text = w.untilText;
    if (w.job) {
        text = w.job->text;
        if (text.isEmpty())
            text = w.watch.words();
        if (text.isEmpty() && w.job->busyFile)
            text = QStringLiteral("等待另一工作站…");
        if (text.isEmpty())
            text = w.job->postgres ? QString::fromUtf8(ServerText) : QString::fromUtf8(FileText);
    }
    return text.isEmpty() ? QStringLiteral("请稍候…") : text;
}

bool cancellableNow(const Waiter& w)
{
    if (w.job)
        return w.job->cancellable && !w.job->cancelled;
    return w.cancel && !w.cancelled;
}

void cancelWaiter(Waiter& w)
{
    if (!cancellableNow(w))
        return;
    if (w.job) {
        w.job->cancelled = true;
        interrupt(w.job->db);
    } else {
        w.cancelled = true;
        w.cancel();
    }
}

// Once a second has gone: the panel for the innermost wait (kept up to date at each tick).
void tick(Waiter& w)
{
    if (w.job)
        w.watch.look(*w.job);
    if (waiters().empty() || waiters().back() != &w || !guiApplication())
        return;
    const qint64 ms = w.since.elapsed();
    if (!w.shown && ms < showAfterMs)
        return;
    int done = -1;
    int total = 0;
    if (w.job) {
        done = w.job->progressDone;
        total = w.job->progressTotal;
    }
    const bool first = !w.shown;
    w.shown = true;
    WaitPanel::show(textOf(w), static_cast<int>(ms / 1000), done, total, cancellableNow(w), [&w] { cancelWaiter(w); });
    if (first && w.loop)
        w.loop->exit(); // waited on again with input on: 取消 and Esc reach the panel
}

void waitHere(Waiter& w)
{
    waiters().push_back(&w);
    w.since.start();
    QEventLoop loop;
    w.loop = &loop;
    QTimer timer;
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&w, &loop] {
        tick(w);
        if (w.finished())
            loop.quit();
    });
    timer.start();
    while (!w.finished()) {
        // Keys and clicks stay queued while nothing is shown; once the panel shows it is modal,
        // so only it takes them.
        loop.exec(w.shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    timer.stop();
    w.loop = nullptr;
    waiters().pop_back();
    if (w.shown) {
        if (waiters().empty())
            WaitPanel::hide();
        else
            tick(*waiters().back());
    }
    if (waiters().empty() && !afterQueue().empty())
        QTimer::singleShot(0, QCoreApplication::instance(), &flushAfter);
}

} // namespace

void wakeWaiters()
{
    for (Waiter* w : waiters())
        if (w->loop && w->finished())
            w->loop->quit();
}

Job* current()
{
    return currentJob;
}

namespace {

// When the window's thread last took up its queued events: a statement waited for without the
// event loop holds the window for the time since then, not only its own.
std::atomic<qint64> lastAwakeNs{0};

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How long a statement may be waited for without the event loop: 40 ms, less what the window's
// thread has already spent since it last took up its events (several short statements in one
// slot each waited 40 ms and froze the window for all of them together).
std::chrono::milliseconds quietWait()
{
    constexpr qint64 QuietMs = 40;
    static bool watched = false;
    if (!watched) {
        watched = true;
        if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
            QObject::connect(d, &QAbstractEventDispatcher::awake, [] { lastAwakeNs = nowNs(); });
        lastAwakeNs = nowNs();
    }
    const qint64 spentMs = (nowNs() - lastAwakeNs.load()) / 1000000;
    return std::chrono::milliseconds(std::clamp<qint64>(QuietMs - spentMs, 0, QuietMs));
}

} // namespace

void run(const QSqlDatabase& db, const std::function<void()>& work, const What& what)
{
    if (!onWindowThread()) {
        // The database thread itself, a thread of its own, or a program without an event loop.
        work();
        return;
    }
    lastCancelled = false;
    auto job = std::make_shared<Job>();
    job->work = work;
    job->db = db;
    job->text = what.text;
    job->cancellable = what.cancellable;
    job->postgres = db.driverName() == QLatin1String("QPSQL");
    databaseThread().push(job);
    {
        // Most statements answer within a few milliseconds: waited for here, the window loses no
        // frame and the event loop is not entered.
        std::unique_lock<std::mutex> g(job->lock);
        const auto quiet = what.quietMs >= 0 ? std::chrono::milliseconds(what.quietMs) : quietWait();
        job->finished.wait_for(g, quiet, [&job] { return job->done.load(); });
    }
    if (!job->done) {
        Waiter w;
        w.job = job;
        waitHere(w);
    }
    lastCancelled = job->cancelled;
    if (job->error)
        std::rethrow_exception(job->error);
}

void interrupt(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid())
        return;
    if (qstrcmp(h.typeName(), "sqlite3*") == 0) {
        if (sqlite3* lite = *static_cast<sqlite3* const*>(h.constData()))
            sqlite3_interrupt(lite);
        return;
    }
    if (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)
        return;
    PGconn* conn = *static_cast<PGconn* const*>(h.constData());
    PGcancel* cancel = conn ? PQgetCancel(conn) : nullptr;
    if (!cancel)
        return;
    // The request opens a connection of its own to the server and waits for it: never on the
    // window's thread (a path that carries nothing would hold it for minutes). A request that
    // gets nowhere leaves the statement to the watch.
    std::thread([cancel] {
        char error[256];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
    }).detach();
}

} // namespace detail

bool until(const std::function<bool()>& done, const What& what, const std::function<void()>& cancel)
{
    Q_UNUSED(what);
    if (done())
        return true;
    if (!detail::onWindowThread()) {
        while (!done())
            QThread::msleep(5);
        return true;
    }
    detail::Waiter w;
    w.done = done;
    w.cancel = what.cancellable || cancel ? cancel : std::function<void()>();
    w.untilText = what.text;
    detail::waitHere(w);
    detail::lastCancelled = w.cancelled;
    return !w.cancelled;
}

void beside(const std::function<void()>& work, const What& what)
{
    if (!detail::onWindowThread()) {
        work();
        return;
    }
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
        // The window's thread looks at its wait again at once, not at its next tick.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &detail::wakeWaiters, Qt::QueuedConnection);
    });
    until([&done] { return done.load(); }, {what.text, false});
    worker.join();
}

bool cancelled()
{
    if (detail::Job* job = detail::currentJob)
        return job->cancelled;
    return detail::onWindowThread() && detail::lastCancelled;
}

void progress(int done, int total)
{
    if (detail::Job* job = detail::currentJob) {
        job->progressDone = done;
        job->progressTotal = total;
    }
}

void setCancellable(bool cancellable)
{
    if (detail::Job* job = detail::currentJob)
        job->cancellable = cancellable;
}

InStatement::InStatement()
{
    if (detail::Job* job = detail::currentJob) {
        m_marked = job->statementSince == 0;
        if (m_marked)
            job->statementSince = detail::steadyMs();
    }
}

InStatement::~InStatement()
{
    if (m_marked)
        if (detail::Job* job = detail::currentJob)
            job->statementSince = 0;
}

bool waiting()
{
    return !detail::waiters().empty();
}

void after(std::function<void()> f)
{
    if (!waiting()) {
        f();
        return;
    }
    detail::afterQueue().push_back(std::move(f));
}

bool onDatabaseThread()
{
    const std::lock_guard<std::mutex> g(detail::threadLock);
    return detail::theThread && std::this_thread::get_id() == detail::theThread->id();
}

void setShowAfterMs(int ms)
{
    detail::showAfterMs = ms;
}

QString shownText()
{
    return WaitPanel::text();
}

bool pressCancel()
{
    if (detail::waiters().empty() || !WaitPanel::visible())
        return false;
    detail::Waiter& w = *detail::waiters().back();
    if (!detail::cancellableNow(w))
        return false;
    detail::cancelWaiter(w);
    return true;
}

} // namespace Wait

namespace Wait {
namespace {

struct FileWait {
    int timeoutMs;
    thread_local static qint64 started;
};
thread_local qint64 FileWait::started = 0;

// Waits as SQLite's own handler does (short sleeps first), marks the wait for the panel and
// gives up at 取消 or once the time is over.
int fileBusy(void* context, int count)
{
    const auto* wait = static_cast<const FileWait*>(context);
    const qint64 now = detail::steadyMs();
    if (count == 0)
        FileWait::started = now;
    detail::Job* job = detail::current();
    if (job && job->cancelled)
        return 0;
    if (now - FileWait::started >= wait->timeoutMs)
        return 0;
    if (job)
        job->busyFile = true;
    static constexpr int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int ms = count < static_cast<int>(std::size(delays)) ? delays[count] : 100;
    QThread::msleep(static_cast<unsigned long>(ms));
    return 1;
}

} // namespace

void waitOnFileLocks(const QSqlDatabase& db, int timeoutMs)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return;
    sqlite3* lite = *static_cast<sqlite3* const*>(h.constData());
    if (!lite)
        return;
    // One per timeout, alive as long as the program: the handler only reads it.
    static std::mutex lock;
    static QHash<int, FileWait*> waits;
    FileWait* wait = nullptr;
    {
        const std::lock_guard<std::mutex> g(lock);
        wait = waits.value(timeoutMs);
        if (!wait) {
            wait = new FileWait{timeoutMs};
            waits.insert(timeoutMs, wait);
        }
    }
    sqlite3_busy_handler(lite, &fileBusy, wait);
}

} // namespace Wait
