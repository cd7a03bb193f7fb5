/*
 * Keeps one registry for the whole process, created on the first call to instance(). It maps
 * screen names to their ScreenInfo and hook names to callables. Adding either one under a name
 * already used replaces the earlier entry.
 */
#include "ScreenRegistry.h"

ScreenRegistry& ScreenRegistry::instance()
{
    static ScreenRegistry r;
    return r;
}

void ScreenRegistry::add(const ScreenInfo& info)
{
    m_screens[info.name] = info;
}

const ScreenInfo* ScreenRegistry::find(const QString& name) const
{
    const auto it = m_screens.find(name);
    return it == m_screens.end() ? nullptr : &it->second;
}

QStringList ScreenRegistry::names() const
{
    QStringList out;
    // Names come out in the map's key order, not in the order they were added.
    for (const auto& [name, info] : m_screens)
        out << name;
    return out;
}

void ScreenRegistry::setHook(const QString& name, Hook hook)
{
    m_hooks[name] = std::move(hook);
}

QVariant ScreenRegistry::callHook(const QString& name, const QVariant& arg) const
{
    const auto it = m_hooks.find(name);
    // A hook set with an empty function answers an invalid QVariant, just as a missing one does,
    // yet hasHook still reports it.
    if (it == m_hooks.end() || !it->second)
        return {};
    return it->second(arg);
}

bool ScreenRegistry::hasHook(const QString& name) const
{
    return m_hooks.count(name) != 0;
}
