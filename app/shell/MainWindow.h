#pragma once
// The main window: menus, tool bar, navigation bar, status bar and the client panel into
// which the working screens of every folder are embedded one at a time.
//
// Screens are reached through the ScreenRegistry by form-class name. The items, the screens
// they open (with page and caption suffix) and the rights they need are the rows of the menu
// table (MenuTable.h). A menu item whose screen is registered is wired; one whose screen is
// not registered yet stays in its menu, disabled. Items whose screen is a QDialog show it
// through Msg::execModal.
//
// A page number selects that index of the screen's page control: its QTabWidget named
// "PageControl1", else its first QTabWidget. Each embedding closes every screen in the
// client panel (the chosen one too, so its closeEvent runs) and then shows the chosen one,
// so a screen re-initialises itself in its showEvent.
//
// Hooks the main window calls when registered (ScreenRegistry::setHook):
//   "LockMasterDataEditing"  no argument; start-up calls it when [Config] ChainClient is on.
//   "SaleCtrlKey"            int Qt::Key_W / Key_Q / Key_E while TfrmSale is visible (Ctrl+W
//                            amount field, Ctrl+Q search field, Ctrl+E customer number).
//   "SaleStaMaskProfit"      bool: true masks the profit fields with "*", false unmasks.
//   "SaleStaDatePickers"     bool: enables or disables the date pickers (without A2).
//   "StorageCheckUnqualified" no argument; N28 calls it before embedding Tfrm_StorageCheck:
//                            select item 2 of CBBQuality and show BtnPrint.
//   "OpenCustomerDisplay", "ShowAlarm": see StartUp.h and Login.h.
#include "Fonts.h"
#include "MenuHost.h"

#include <QMainWindow>
#include <QPointer>

#include <map>

class QAbstractButton;
class QFont;

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolBox;
class QToolButton;

namespace Menu {
struct Item;
}

// The client panel: paints the background picture stretched over its whole area.
class TClientPanel : public QWidget {
    Q_OBJECT
public:
    explicit TClientPanel(QWidget* parent = nullptr);
    void setPicture(const QPixmap& picture);
    bool hasPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};

class TfrmMain : public QMainWindow, public MenuHost {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // A menu item (or submenu) by its name ("N201"); nullptr for an unknown name.
    QAction* item(const QString& name) const;
    QWidget* hostWidget() override { return this; }
    // Enables an item, but only when the screen it opens is registered.
    void setItemEnabled(const QString& name, bool enabled) override;
    void setItemVisible(const QString& name, bool visible) override;
    bool itemEnabled(const QString& name) const;
    // Runs an item's action when it is enabled (tool bar and navigation bar).
    void triggerIfEnabled(const QString& name);

    // The panel that hosts the working screens.
    TClientPanel* clientPanel() const { return Panel1; }
    // Closes every screen in the client panel, visible or not (close handling runs).
    void CloseEmbeddedForms() override;
    // Embeds a registered screen: closes the embedded ones, shows it, selects the page
    // (-1: none) and sets the caption to MainTitle + suffix. Needs a logged-in operator.
    // Returns the screen, or nullptr when nothing was shown.
    QWidget* EmbedScreen(const QString& screen, const QString& suffix, int page = -1);
    // The screen embedded under this name, when it has been embedded and is visible.
    QWidget* visibleScreen(const QString& screen) const;

    // Sales statistics (N202 and the report items). page -1: none. viaButton: the tool and
    // bar buttons, which show it with right A1 or A2.
    void ShowSaleSta(int page, bool viaButton = false);

    void SetOperatorStatusText(const QString& text) override;
    QString statusPanelText(int panel) const;
    void LockMasterDataEditing();
    // Shows or hides the navigation bar with N105's check mark.
    void setNavigationBarVisible(bool visible);
    bool navigationBarVisible() const;
    // The stretched picture of the client panel; a null picture shows the plain panel.
    void setBackground(const QPixmap& picture);

    // The one-second timer's work: status clock, and the login offered once after start-up.
    // Shows the login dialog once start-up has made it due (LoginShown false); start-up calls it
    // as soon as it is done, the timer's tick again in case.
    void offerLogin();
    void Timer1Timer();
    // F2: toggles barcode input and rewrites the status text at once.
    void F21Click();

    // Puts every item that needs a logged-in operator back to disabled and enables N101.
    void SetLoggedOutMenus();

Q_SIGNALS:
    // Emitted once, from the event loop, after the window was first shown (start-up runs then).
    void firstShown();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, const QString& shortcut = QString());
    QMenu* addSubmenu(const char* name, const QString& caption);
    void buildMenus();
    void buildToolBar();
    void buildNavigationBar();
    void buildStatusBar();
    void runItem(const Menu::Item& item);
    void toggleNavigationBar();
    void showAbout();
    void showHelp();
    QWidget* prepareEmbed(const QString& screen);
    // Keeps a tool or bar button enabled exactly while the named menu item is.
    void followItem(QAbstractButton* button, const QString& name);
    void finishEmbed(QWidget* w, const QString& suffix, int page);
    // Whether a screen of the client panel is shown.
    bool anyScreenShown() const;
    QString inputModeText() const;

    std::map<QString, QAction*> m_items;
    std::map<QString, QString> m_itemScreen; // item -> registered screen it needs
    std::map<QString, QPointer<QWidget>> m_embedded;
    TClientPanel* Panel1 = nullptr;
    QToolBox* LMDButtonBar1 = nullptr;
    QSplitter* m_splitter = nullptr;
    QLabel* m_panels[4] = {};
    QTimer* Timer1 = nullptr;
    bool m_shown = false;
};

// The single main window (created on first use; a test may create its own, which then
// becomes the instance).
TfrmMain* frmMain();
// Closes every screen embedded in the main window.
void CloseEmbeddedForms();
