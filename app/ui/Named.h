#pragma once
#include <QLatin1String>

// Gives a control the name that handlers and tests find it by; returns it for chaining.
template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}
