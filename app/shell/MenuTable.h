#pragma once
// The main menu in one table: every item with its caption, key, the screen it opens and the
// right it needs. The menu builder, the logged-out state, the rights applied at login and the
// tests all read this table; nothing else lists menu items.
//
// A new screen needs no change here when its row exists already: register the screen under
// the row's form-class name (ScreenRegistry::add in the folder's Register.cpp) and the item
// is enabled for the operators with the row's right. A screen reached only from another screen
// goes into InnerScreens().
#include "Common.h"

#include <QString>

#include <span>

class MenuHost;

namespace Menu {

// What choosing the item does.
enum class Act : unsigned char {
    Submenu, // a menu of the menu bar
    Command, // the main window's own action (login, exit, help ...); none when it has no handler
    Embed,   // embeds the screen in the client panel
    Dialog,  // shows the screen (a QDialog) modally
    SaleSta, // the sales statistics with its A1/A2 rules
};

// Who may use the item once the rights are applied.
enum class Access : unsigned char {
    Free,      // not touched by login or logout
    LoggedOut, // enabled only while nobody is logged in (the login item)
    Operator,  // any logged-in operator
    Owner,     // owner-level operators only
    A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12, A13, A14, A15, A16,
};

// The right number n (1..16) of An; 0 for the other kinds.
constexpr int rightNumber(Access a)
{
    return a >= Access::A1 ? int(a) - int(Access::A1) + 1 : 0;
}

struct Item {
    const char* name;             // object name of the action, "N203"
    const char* menu = nullptr;   // submenu it sits in; nullptr: a submenu or a window action
    const char* caption = "";     // UTF-8
    const char* shortcut = "";
    Act act = Act::Command;
    const char* screen = nullptr; // form-class name in the ScreenRegistry
    const char* suffix = "";      // appended to the main title when the screen shows (UTF-8)
    int page = -1;                // page of the screen's page control; -1: none
    Access access = Access::Free;
    bool needsLogin = false;      // disabled at start and at every logout
    const char* tested = nullptr; // the item whose enabled state the action needs (report items)
    const char* hook = nullptr;   // registry hook called before the screen is embedded
    bool separatorBefore = false;
    bool hidden = false;
};

// Every item, in menu order (a submenu before its items).
std::span<const Item> items();
// The row of an item; nullptr for an unknown name.
const Item* find(const QString& name);

// A registered screen that no menu item opens: it is reached from another screen.
struct InnerScreen {
    const char* screen;
    const char* openedFrom;
};
std::span<const InnerScreen> InnerScreens();

// Whether the operator may use the item; -1 when login does not touch the item.
int allowed(const Item& item, const TUserInfo& user);

// Enables the items of the operator's rights on the host (called by login).
void applyRights(MenuHost& host, const TUserInfo& user);
// Puts every item that needs a logged-in operator back to disabled and enables the login item.
void applyLoggedOut(MenuHost& host);

} // namespace Menu
