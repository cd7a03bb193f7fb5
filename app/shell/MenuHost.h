#pragma once
// What login and logout change on the main window. The main window implements it, so the
// login code needs no knowledge of the window (and the window may use the login dialogs).
#include <QString>

class QWidget;

class MenuHost {
public:
    virtual ~MenuHost() = default;

    // Parent of the login and password dialogs.
    virtual QWidget* hostWidget() = 0;
    // Enables an item, but only when the screen it opens is registered.
    virtual void setItemEnabled(const QString& name, bool enabled) = 0;
    virtual void setItemVisible(const QString& name, bool visible) = 0;
    virtual void SetOperatorStatusText(const QString& text) = 0;
    // Closes every screen in the client panel (close handling runs).
    virtual void CloseEmbeddedForms() = 0;

    // The main window while one exists; nullptr otherwise.
    static MenuHost* current();

protected:
    static void setCurrent(MenuHost* host);
};
