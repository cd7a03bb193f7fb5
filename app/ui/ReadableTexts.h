#pragma once
// What the program fills in is read from its start, and figures whole, on every screen:
// - a read-only field too narrow for its text shows the text's start (a drug's or maker's
//   first words, not its end) and the whole text as its tip;
// - a list never cuts a figure (a quantity, price, date, batch, ticket or other number):
//   its column widens to the widest one in view; the width a list has to spare goes to the
//   columns whose texts are cut, names first; a cut cell shows its whole text as its tip.
// One filter on the application does this for every line edit and list as it is first
// shown; screens need no code of their own. The shell, ScreenBase and QueryList install it.
#include <QString>

class QLineEdit;
class QModelIndex;
class QTableView;

namespace Ui {

void InstallReadableTexts();

// A text a list shows whole: a number, a date or time, or a code of digits and Latin letters
// (a batch or ticket number).
bool isFigure(const QString& text);

// The width of a column that shows the cell's text whole (the grid line and a pixel of
// rounding beside the item's own size).
int cellWidthNeeded(const QTableView* list, const QModelIndex& index);

// The width a read-only field has for its text (frame, margins and QLineEdit's own 2 px on
// each side taken off).
int fieldTextRoom(const QLineEdit* field);

// The width a list's column was given by the screen or the user, before the list widened it
// for its figures or its free width (what a stored column layout keeps). The section's size
// when the list has not widened it.
int declaredColumnWidth(const QTableView* list, int column);

// Fits the list's columns now instead of at the next turn of the event loop (tests, and a
// screen that reads the widths at once).
void fitColumnsNow(QTableView* list);

} // namespace Ui
