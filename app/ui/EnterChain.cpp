#include "EnterChain.h"

#include "UiHelpers.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

using Ui::isEnterKey;
using Ui::usable;

void EnterChain::add(const QList<QWidget*>& chain)
{
    for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
        QList<QWidget*> rest = chain.mid(i + 1);
        link(chain[i], [rest]() -> QWidget* {
            for (QWidget* w : rest)
                if (usable(w))
                    return w;
            return nullptr;
        });
    }
    if (!chain.isEmpty())
        if (auto* last = qobject_cast<QPushButton*>(chain.last()))
            press(last);
}

void EnterChain::press(QAbstractButton* button)
{
    link(button, nullptr);
    for (auto& e : m_entries)
        if (e.from == button)
            e.press = button;
}

void EnterChain::link(QWidget* from, std::function<QWidget*()> next)
{
    if (!from)
        return;
    for (auto& e : m_entries) {
        if (e.from == from) {
            e.next = std::move(next);
            e.press = nullptr;
            return;
        }
    }
    m_entries.push_back({from, std::move(next)});
    from->installEventFilter(this);
    connect(from, &QObject::destroyed, this, [this, from]() {
        std::erase_if(m_entries, [from](const Entry& e) { return e.from == from; });
    });
}

void EnterChain::stop(QWidget* from)
{
    link(from, []() -> QWidget* { return nullptr; });
}

bool EnterChain::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    if (!isEnterKey(ke->key()) || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    for (const auto& entry : m_entries) {
        if (entry.from != o)
            continue;
        if (entry.press) {
            if (entry.press->isEnabled())
                entry.press->click();
            return true;
        }
        if (QWidget* next = entry.next ? entry.next() : nullptr) {
            next->setFocus(Qt::TabFocusReason);
            if (auto* le = qobject_cast<QLineEdit*>(next))
                le->selectAll();
        }
        return true;
    }
    return false;
}

EnterChain* InstallEnterChain(const QList<QWidget*>& chain, QObject* owner)
{
    if (!owner)
        owner = chain.isEmpty() ? nullptr : chain.first();
    auto* ec = new EnterChain(owner);
    ec->add(chain);
    return ec;
}

bool FocusNextUsable(const QList<QWidget*>& candidates)
{
    for (QWidget* w : candidates) {
        if (usable(w)) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}
