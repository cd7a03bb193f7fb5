#pragma once
// InstallEnterChain(widgets): Enter in widgets[i] moves the focus to the next enabled and
// visible widget after it; EnterChain::link() sets a computed next field. On every screen
// Enter on a focused push button presses it (InstallEnterPressesButtons).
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
    explicit EnterChain(QObject* parent = nullptr);
    // Enter in each widget moves to the next enabled, visible widget after it in the list;
    // the last one has no successor. A widget reached that is a button gets the focus only;
    // a push button that ends the chain is pressed by the next Enter (see press()).
    void add(const QList<QWidget*>& chain);
    // Enter on the focused button presses it, as on every push button: the chain leaves the
    // button's Enter alone (a link set before is dropped).
    void press(QAbstractButton* button);
    // Enter in from goes to whatever next() returns (nullptr: nothing happens).
    void link(QWidget* from, std::function<QWidget*()> next);
    // Enter in from does nothing (and is not passed on).
    void stop(QWidget* from);
    // The widgets Enter leaves from, in the order they were linked (the first starts the path).
    QList<QWidget*> fields() const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Entry {
        QWidget* from;
        std::function<QWidget*()> next;
    };
    std::vector<Entry> m_entries;
};
// Installs a chain on the widgets (owned by the first widget's window); returns it for link().
EnterChain* InstallEnterChain(const QList<QWidget*>& chain, QObject* owner = nullptr);
// Moves the focus as Enter does: w itself when usable, else the first usable one after it.
bool FocusNextUsable(const QList<QWidget*>& candidates);
// Enter on a focused push button presses it, in every window of the application. Push
// buttons on a plain screen are not default buttons, so Qt leaves their Enter alone and a
// keyboard path ended on a button that Space pressed but Enter did not. Only an Enter that
// neither the button nor a filter on it took: a screen's own use of Enter comes first.
// Installed once per application (the shell and the screen blocks call it).
void InstallEnterPressesButtons();
