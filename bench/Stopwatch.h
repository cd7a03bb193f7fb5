#pragma once
// A stopwatch of the window's thread: pings it every 20 ms from a thread of its own (the next
// only once the last is answered) and keeps the longest a ping waited for its answer, to within
// the 20 ms between pings.
#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <chrono>
#include <thread>

// The longest a ping waited for its answer since the last reset.
class Stopwatch {
public:
    Stopwatch()
    {
        m_clock.start();
        m_thread = std::thread([this] {
            while (!m_stop) {
                const qint64 now = m_clock.nsecsElapsed();
                const qint64 sent = m_sent.load();
                if (sent < 0) {
                    m_sent = now;
                    QMetaObject::invokeMethod(&m_receiver, [this] { answered(); }, Qt::QueuedConnection);
                } else {
                    raise(now - sent); // still waiting: the wait so far counts already
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~Stopwatch()
    {
        m_stop = true;
        m_thread.join();
    }
    void reset() { m_worst = 0; }
    double worstMs() const { return m_worst.load() / 1e6; }

private:
    void answered()
    {
        const qint64 sent = m_sent.exchange(-1);
        if (sent >= 0)
            raise(m_clock.nsecsElapsed() - sent);
    }
    void raise(qint64 ns)
    {
        qint64 seen = m_worst.load();
        while (ns > seen && !m_worst.compare_exchange_weak(seen, ns)) {
        }
    }

    QObject m_receiver; // lives in the window's thread
    QElapsedTimer m_clock;
    std::atomic<qint64> m_sent{-1};
    std::atomic<qint64> m_worst{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

