#pragma once
// Small helpers the screen blocks share (keys, focus, stored names).
#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace Ui {

inline bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A widget that can take the focus now: enabled and shown on its window.
inline bool usable(const QWidget* w)
{
    return w && w->isEnabled() && w->isVisibleTo(w->window());
}

// Stored names are space-padded on some tables; the screens show them without the padding.
inline QString rtrim(QString s)
{
    int n = static_cast<int>(s.size());
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    s.truncate(n);
    return s;
}

// Hands a copy of a key event on to another widget, and takes the original as handled.
inline void forwardKey(QWidget* to, QKeyEvent* e)
{
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), static_cast<quint16>(e->count()));
    QCoreApplication::sendEvent(to, &copy);
    e->accept();
}

} // namespace Ui
