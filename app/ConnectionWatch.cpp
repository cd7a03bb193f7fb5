#include "ConnectionWatch.h"

#include <QHash>
#include <QSqlDriver>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <cstdio>

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace ConnectionWatch {
namespace {

struct Watched {
    int fd = -1;
    ino_t inode = 0; // the socket's own: a number reused by another file is never touched
    pid_t thread = 0; // the thread that waits on it (the window's)
    std::chrono::steady_clock::time_point waitingSince{};
    bool waiting = false;
    bool paused = false;
    bool gaveUp = false;
};

// The socket a thread is blocked on in poll() now (libpq waits for a reply that way); -1 when
// it is not waiting on exactly one.
int polledSocket(pid_t thread)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/syscall", static_cast<int>(thread));
    FILE* f = std::fopen(path, "r");
    if (!f)
        return -1;
    long nr = -1;
    unsigned long fds = 0;
    unsigned long count = 0;
    const int read = std::fscanf(f, "%ld %lx %lx", &nr, &fds, &count);
    std::fclose(f);
    bool polling = false;
#ifdef SYS_poll
    polling = polling || nr == SYS_poll;
#endif
#ifdef SYS_ppoll
    polling = polling || nr == SYS_ppoll;
#endif
    if (read != 3 || !polling || count != 1)
        return -1;
    // The thread's own array, read as another process would (an address gone stale fails
    // instead of faulting).
    pollfd polled {};
    iovec local{&polled, sizeof polled};
    iovec remote{reinterpret_cast<void*>(fds), sizeof polled};
    if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(sizeof polled))
        return -1;
    return polled.fd;
}

// The watch runs on a thread of its own: the window's thread is the one waiting in the driver.
struct Watch {
    std::mutex lock;
    std::condition_variable wake;
    QHash<QString, Watched> watched;
    std::atomic<int> limit{10000};
    bool started = false;

    void start()
    {
        if (started)
            return;
        started = true;
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        std::unique_lock<std::mutex> g(lock);
        for (;;) {
            wake.wait(g, [this] { return !watched.isEmpty(); });
            for (auto it = watched.begin(); it != watched.end(); ++it)
                check(it.key(), it.value());
            wake.wait_for(g, std::chrono::milliseconds(250));
        }
    }

    void check(const QString& name, Watched& w)
    {
        struct stat st {};
        if (w.gaveUp || w.paused || fstat(w.fd, &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_ino != w.inode)
            return;
        // The thread still blocked on this socket, with nothing to read since the watch first
        // saw it there: its statement has waited that long for a reply.
        const auto now = std::chrono::steady_clock::now();
        if (polledSocket(w.thread) != w.fd) {
            w.waiting = false;
            return;
        }
        if (!w.waiting) {
            w.waiting = true;
            w.waitingSince = now;
            return;
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - w.waitingSince).count();
        if (waited >= limit.load()) {
            qWarning("no reply on connection %s for %lld ms: given up", qPrintable(name), static_cast<long long>(waited));
            w.gaveUp = true;
            shutdown(w.fd, SHUT_RDWR);
        }
    }
};

Watch& theWatch()
{
    static Watch* w = new Watch; // never destroyed: its thread lives as long as the program
    return *w;
}

int socketOf(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return -1;
    PGconn* conn = *static_cast<PGconn* const*>(h.constData());
    return conn && PQstatus(conn) == CONNECTION_OK ? PQsocket(conn) : -1;
}

} // namespace

int limitMs()
{
    return theWatch().limit;
}

void setLimitMs(int ms)
{
    theWatch().limit = ms;
}

int serverLimitMs()
{
    return limitMs() * 4 / 5;
}

void watch(const QSqlDatabase& db)
{
    const int fd = socketOf(db);
    Watch& w = theWatch();
    const std::lock_guard<std::mutex> g(w.lock);
    w.watched.remove(db.connectionName());
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0)
        return;
    Watched entry;
    entry.fd = fd;
    entry.inode = st.st_ino;
    entry.thread = static_cast<pid_t>(::syscall(SYS_gettid));
    w.watched.insert(db.connectionName(), entry);
    w.start();
    w.wake.notify_all();
}

void forget(const QSqlDatabase& db)
{
    Watch& w = theWatch();
    const std::lock_guard<std::mutex> g(w.lock);
    w.watched.remove(db.connectionName());
}

void setPaused(const QSqlDatabase& db, bool paused)
{
    Watch& w = theWatch();
    const std::lock_guard<std::mutex> g(w.lock);
    auto it = w.watched.find(db.connectionName());
    if (it != w.watched.end()) {
        it->paused = paused;
        it->waiting = false;
    }
}

bool gaveUp(const QSqlDatabase& db)
{
    Watch& w = theWatch();
    const std::lock_guard<std::mutex> g(w.lock);
    return w.watched.value(db.connectionName()).gaveUp;
}

} // namespace ConnectionWatch
