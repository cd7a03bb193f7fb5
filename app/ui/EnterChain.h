#pragma once
// InstallEnterChain(widgets): Enter in widgets[i] moves the focus to the next enabled and
// visible widget after it; EnterChain::link() sets a computed next field.
class QAbstractButton;

#include <QList>
#include <QObject>
#include <QWidget>

#include <functional>
#include <vector>

// The Enter-moves-to-next-field chain.
class EnterChain : public QObject {
    Q_OBJECT
public:
    explicit EnterChain(QObject* parent = nullptr) : QObject(parent) {}
    // Enter in each widget moves to the next enabled, visible widget after it in the list;
    // the last one has no successor. A widget reached that is a button gets the focus only;
    // a push button that ends the chain is pressed by the next Enter (see press()).
    void add(const QList<QWidget*>& chain);
    // Enter on the focused button presses it: push buttons of a plain screen are not default
    // buttons and would otherwise ignore Enter, so the end of the chain stored nothing.
    void press(QAbstractButton* button);
    // Enter in from goes to whatever next() returns (nullptr: nothing happens).
    void link(QWidget* from, std::function<QWidget*()> next);
    // Enter in from does nothing (and is not passed on).
    void stop(QWidget* from);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Entry {
        QWidget* from;
        std::function<QWidget*()> next;
        QAbstractButton* press = nullptr;
    };
    std::vector<Entry> m_entries;
};
// Installs a chain on the widgets (owned by the first widget's window); returns it for link().
EnterChain* InstallEnterChain(const QList<QWidget*>& chain, QObject* owner = nullptr);
// Moves the focus as Enter does: w itself when usable, else the first usable one after it.
bool FocusNextUsable(const QList<QWidget*>& candidates);
