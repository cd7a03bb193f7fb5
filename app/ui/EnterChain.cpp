/*
 * Moves the focus along a chain of widgets on Enter, and makes Enter press push buttons across the
 * application. EnterChain keeps one entry per source widget, with a function that picks the next
 * widget at the moment of the key press. Its event filter, installed on each source, moves the
 * focus there and swallows the Enter. A separate application-wide filter, created once, notes each
 * plain, non-repeated Enter that reaches a push button. If that same event then reaches the
 * button's parent, the filter clicks the button.
 */
#include "EnterChain.h"

#include "UiHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using Ui::isEnterKey;
using Ui::usable;

namespace {

class EnterPressesButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        // Auto-repeat is ignored so that holding Enter does not press a button over and over; Ctrl
        // and Alt with Enter are left alone.
        if (!isEnterKey(ke->key()) || ke->isAutoRepeat() || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        // The key goes to the button first; one that neither the button nor a filter on it took
        // travels on, the same event, to the button's parent, and only then the button is pressed.
        if (auto* button = qobject_cast<QPushButton*>(o)) {
            m_button = button;
            m_event = e;
            return false;
        }
        // The event is matched by its address and by the button's parent; m_event is cleared on
        // every other delivery, so a stale Enter cannot later click an old button.
        const bool fromButton = m_event == e && m_button && o == m_button->parentWidget();
        m_event = nullptr;
        if (!fromButton)
            return false;
        // A button that has been disabled or hidden by then is not clicked, but the Enter is still
        // consumed.
        if (m_button->isEnabled() && m_button->isVisible())
            m_button->click();
        return true;
    }

private:
    QPointer<QPushButton> m_button;
    const QEvent* m_event = nullptr;
};

} // namespace

void InstallEnterPressesButtons()
{
    // Held as a QPointer: when qApp, and with it the filter, is destroyed, the pointer goes null
    // and a later call installs a new filter; without qApp nothing is installed.
    static QPointer<EnterPressesButtons> filter;
    if (filter || !qApp)
        return;
    filter = new EnterPressesButtons(qApp);
    qApp->installEventFilter(filter);
}

EnterChain::EnterChain(QObject* parent)
    : QObject(parent)
{
    InstallEnterPressesButtons();
}

void EnterChain::add(const QList<QWidget*>& chain)
{
    // Each widget's successor is chosen at key-press time from the widgets after it, so a widget
    // that has since been disabled or hidden is skipped.
    for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
        QList<QWidget*> rest = chain.mid(i + 1);
        link(chain[i], [rest]() -> QWidget* {
            for (QWidget* w : rest)
                if (usable(w))
                    return w;
            return nullptr;
        });
    }
    // A push button at the end gets no link of its own, which leaves its Enter to the application
    // filter.
    if (!chain.isEmpty())
        if (auto* last = qobject_cast<QPushButton*>(chain.last()))
            press(last);
}

void EnterChain::press(QAbstractButton* button)
{
    InstallEnterPressesButtons();
    // The event filter stays on the button, but with no entry eventFilter returns false and lets
    // its Enter through.
    std::erase_if(m_entries, [button](const Entry& e) { return e.from == button; });
}

void EnterChain::link(QWidget* from, std::function<QWidget*()> next)
{
    if (!from)
        return;
    // A widget that is linked again only has its next function replaced; the filter and the
    // destroyed connection are set up once.
    for (auto& e : m_entries) {
        if (e.from == from) {
            e.next = std::move(next);
            return;
        }
    }
    m_entries.push_back({from, std::move(next)});
    from->installEventFilter(this);
    // The entry is dropped when the widget is destroyed, so fields() and eventFilter never see a
    // dangling pointer.
    connect(from, &QObject::destroyed, this, [this, from]() {
        std::erase_if(m_entries, [from](const Entry& e) { return e.from == from; });
    });
}

QList<QWidget*> EnterChain::fields() const
{
    QList<QWidget*> out;
    for (const Entry& e : m_entries)
        out << e.from;
    return out;
}

void EnterChain::stop(QWidget* from)
{
    // A link that returns nullptr, so eventFilter consumes the Enter without moving the focus.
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
        // The Enter is consumed even when no usable next widget is found.
        if (QWidget* next = entry.next ? entry.next() : nullptr) {
            next->setFocus(Qt::TabFocusReason);
            // The line edit's text is selected so that typing replaces it.
            if (auto* le = qobject_cast<QLineEdit*>(next))
                le->selectAll();
        }
        return true;
    }
    return false;
}

EnterChain* InstallEnterChain(const QList<QWidget*>& chain, QObject* owner)
{
    // With no owner, the chain is parented to the first widget and destroyed with it; an empty
    // list with no owner leaves it unowned.
    if (!owner)
        owner = chain.isEmpty() ? nullptr : chain.first();
    auto* ec = new EnterChain(owner);
    ec->add(chain);
    return ec;
}

bool FocusNextUsable(const QList<QWidget*>& candidates)
{
    // When no candidate is usable, nothing happens and the function returns false.
    for (QWidget* w : candidates) {
        if (usable(w)) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}
