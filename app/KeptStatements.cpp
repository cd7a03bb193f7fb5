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
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->driver != driver || it->sql != sql || it->inUse)
            continue;
        // A driver at the address of one since removed is another connection's; a statement
        // whose connection was closed has no handle left.
        if (!fresh && it->q->query.driver() == driver && LiteHandle(it->q->query)) {
            it->inUse = true;
            it->used = ++m_clock;
            return it->q;
        }
        m_entries.erase(it);
        break;
    }
    auto q = std::make_shared<KeptStatement>(KeptStatement{QSqlQuery(driver->createResult()), QSqlRecord()});
    q->query.setForwardOnly(true);
    if (!q->query.prepare(sql)) {
        if (error)
            *error = q->query.lastError().text();
        return nullptr;
    }
    if (m_entries.size() >= Kept) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (!it->inUse && (oldest == m_entries.end() || it->used < oldest->used))
                oldest = it;
        if (oldest != m_entries.end())
            m_entries.erase(oldest);
    }
    m_entries.push_back({driver, sql, q, true, ++m_clock});
    return q;
}

void LiteStatements::forget(const QSqlDriver* driver)
{
    std::erase_if(m_entries, [driver](const Entry& e) { return e.driver == driver; });
}

void LiteStatements::interruptReads(const QSqlDriver* driver)
{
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
    for (Entry& e : m_entries)
        if (e.q == q)
            e.inUse = false;
}
