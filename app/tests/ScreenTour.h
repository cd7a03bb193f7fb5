#pragma once
// A tour of every registered screen as a user meets it: a small database with a few rows in
// each list, the main window logged in with every right, and each screen opened the way its
// menu item (or the screen offering it) opens it, page by page. The layout check and the
// Enter walk look at each page it visits.
#include <QString>

#include <functional>

class QWidget;

namespace Msg {
class Recorder;
}

namespace ScreenTour {

// Lays out and paints what is pending (layouts settle over a few rounds).
void settle();

// The database and the main window: a fresh SQLite database with the screens' rows, every
// folder's screens registered, the main window shown maximised and an owner with every
// right logged in. False when the database could not be made.
bool setUp();

// What is visited: where ("screen [page] [sub-page]"), the widget that holds the page's
// controls and its window.
using Visit = std::function<void(const QString& where, QWidget* root, QWidget* window)>;

// A data row per registered screen (column "screen", its form class name), in name order.
void addScreenRows();

// Every combination of the page controls that show at once under scope.
void eachPage(QWidget* scope, const QString& where, const std::function<void(const QString&)>& visit);

// Opens a registered screen as its menu item or opener does (embedded, as a modal dialog
// through the recorder's modal handler, or as a window of its own), visits each of its
// pages and closes it again. Returns what went wrong opening it (empty: nothing).
QString visitScreen(const QString& name, Msg::Recorder& rec, const Visit& visit);

} // namespace ScreenTour
