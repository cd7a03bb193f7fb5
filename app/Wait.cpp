#include "Wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <vector>

namespace Wait {
namespace {

std::atomic<int> depth{0};
std::atomic<bool> cancelledNow{false};
int showAfter = 1000;
std::vector<std::function<void()>>& afterQueue()
{
    static std::vector<std::function<void()>> q;
    return q;
}

bool onWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void flushAfter()
{
    if (depth > 0)
        return;
    auto queued = std::move(afterQueue());
    afterQueue().clear();
    for (auto& f : queued)
        f();
}

} // namespace

namespace detail {

void run(const QSqlDatabase&, const std::function<void()>& work, const What&)
{
    work();
}

} // namespace detail

bool until(const std::function<bool()>& done, const What&, const std::function<void()>&)
{
    if (done())
        return true;
    if (!onWindowThread()) {
        while (!done())
            QThread::msleep(5);
        return true;
    }
    ++depth;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(10);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    --depth;
    QTimer::singleShot(0, QCoreApplication::instance(), &flushAfter);
    return true;
}

bool cancelled()
{
    return cancelledNow;
}

void progress(int, int) {}

bool waiting()
{
    return depth > 0;
}

void after(std::function<void()> f)
{
    if (depth == 0) {
        f();
        return;
    }
    afterQueue().push_back(std::move(f));
}

bool onDatabaseThread()
{
    return false;
}

void setShowAfterMs(int ms)
{
    showAfter = ms;
}

QString shownText()
{
    return {};
}

bool pressCancel()
{
    return false;
}

} // namespace Wait
