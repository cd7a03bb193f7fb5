#include "KeptStatements.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>

#include <sqlite3.h>

sqlite3_stmt* LiteHandle(const QSqlQuery& q)
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt* const*>(h.constData());
}

LiteStatements& LiteStatements::instance()
{
    static LiteStatements c;
    return c;
}

std::shared_ptr<KeptStatement> LiteStatements::take(const QSqlDriver* driver, const QString& sql, bool fresh, QString* error)
{
    if (!driver)
        return nullptr;
    std::shared_ptr<KeptStatement> dropped; // let go of outside the lock
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->driver != driver || it->sql != sql || it->inUse)
                continue;
            // A driver at the address of one since removed is another connection's; a statement
            // whose connection was closed has no handle left.
            if (!fresh && it->q->query.driver() == driver && LiteHandle(it->q->query)) {
                it->inUse = true;
                it->used = ++m_clock;
                it->q->interrupted = false;
                return it->q;
            }
            dropped = std::move(it->q);
            m_entries.erase(it);
            break;
        }
    }
    dropped.reset();
    // Prepared outside the lock: parsing a long statement must not hold up another thread's
    // look-up.
    auto q = std::make_shared<KeptStatement>();
    q->query = QSqlQuery(driver->createResult());
    q->query.setForwardOnly(true);
    if (!q->query.prepare(sql)) {
        if (error)
            *error = q->query.lastError().text();
        return nullptr;
    }
    std::vector<std::shared_ptr<KeptStatement>> old;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        // A connection's statements are let go of on its own thread only (a statement is the
        // driver's, which is not shared between threads): the oldest of this connection past
        // the bound and any of its whose connection was closed, and those of drivers gone.
        size_t mine = 0;
        for (const Entry& e : m_entries)
            mine += e.driver == driver;
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->driver == driver && !it->inUse && (oldest == m_entries.end() || it->used < oldest->used))
                oldest = it;
        if (mine >= Kept && oldest != m_entries.end())
            oldest->driver = nullptr;
        for (Entry& e : m_entries) {
            const bool gone = !e.q->query.driver();
            if (!e.driver || (!e.inUse && (gone || (e.driver == driver && !LiteHandle(e.q->query)))))
                old.push_back(std::move(e.q));
        }
        std::erase_if(m_entries, [](const Entry& e) { return !e.q; });
        m_entries.push_back({driver, sql, q, true, ++m_clock});
    }
    return q;
}

void LiteStatements::forget(const QSqlDriver* driver)
{
    std::vector<std::shared_ptr<KeptStatement>> old;
    const std::lock_guard<std::mutex> hold(m_lock);
    for (Entry& e : m_entries)
        if (e.driver == driver)
            old.push_back(std::move(e.q));
    std::erase_if(m_entries, [](const Entry& e) { return !e.q; });
}

void LiteStatements::interruptReads(const QSqlDriver* driver)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    for (Entry& e : m_entries) {
        if (e.driver != driver || !e.inUse)
            continue;
        sqlite3_stmt* st = LiteHandle(e.q->query);
        if (st && sqlite3_stmt_busy(st)) {
            sqlite3_reset(st);
            e.q->interrupted = true;
        }
    }
}

void LiteStatements::giveBack(const std::shared_ptr<KeptStatement>& q)
{
    q->query.finish();
    if (sqlite3_stmt* st = LiteHandle(q->query))
        sqlite3_reset(st); // run on the handle, unknown to the driver
    const std::lock_guard<std::mutex> hold(m_lock);
    for (Entry& e : m_entries)
        if (e.q == q)
            e.inUse = false;
}
