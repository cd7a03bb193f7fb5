#pragma once
// How a list fits its columns to its width and rows (installed on every list by
// InstallReadableTexts, ReadableTexts.h):
// - a column of figures (numbers, dates, batch and ticket numbers) is never narrower than the
//   widest figure in view;
// - a text too long for its column elides within it on one line (word wrap off) and shows
//   whole as its tip;
// - where the amounts (quantities, prices, sums) would lie past the right edge, the columns
//   before them give up width: first what they do not use, then texts other than names,
//   names last, never below their titles and a few characters; a list that can show so all
//   its columns up to the last that holds something in view shows them; one that cannot show
//   all its amounts shows its first one, or keeps its widths;
// - the texts it cuts in view then get the width it has to spare and the width the columns in
//   view do not use (an empty column's down to its title), names first; what is left widens
//   the name column (else the last), so that no empty strip of titles stays at the right;
// - the widths the screen or the user set stay the column's own (a stored layout keeps them),
//   and a column the user has dragged is never narrowed.
#include <QString>

#include <vector>

class QAbstractItemModel;
class QHeaderView;
class QModelIndex;
class QTableView;

// The width a list column needs to show its whole title in this header.
int ColumnTitleWidth(const QHeaderView* header, const QString& title);

namespace Ui {

// Fits the list from now on (once per list).
void attachColumnFit(QTableView* list);

// What a shown column holds in the rows in view (a list's own widths and order aside).
struct ColumnShape {
    int logical = 0;
    int need = 0;      // the width its widest cell in view needs (cellWidthNeeded)
    int least = 0;     // the narrowest it may be: its title, its figures whole, a few characters
    bool figures = false; // only figures in view
    bool amounts = false; // only numbers, under a title naming a quantity, price or sum
    bool name = false;    // its title names a name
};
// The list's shown columns (a width of 0 hides one) in their order.
std::vector<ColumnShape> columnShapes(const QTableView* list);
// The columns a list keeps in view, as the position (in shapes) of the last of them: all of
// them up to the last that holds something in view where they fit the list at their least,
// else those up to its last amount column, else up to its first; -1 when not even that fits
// (or it has no amounts).
int columnsToShow(const std::vector<ColumnShape>& shapes, int listWidth);

// A text a list shows whole: a number, a date or time, or a code of digits and Latin letters
// (a batch or ticket number).
bool isFigure(const QString& text);
// A plain number ("1000.00", "-3", "1,250.5").
bool isNumber(const QString& text);
// A column title that names a quantity, a price or a sum (not a number or a code).
bool titlesAnAmount(const QString& title);
// A column title that names a name ("药品通用名", "名称", "姓名"), not a signature or a rank.
bool titlesAName(const QString& title);

// The width of a column that shows the cell's text whole (the grid line and a pixel of
// rounding beside the item's own size).
int cellWidthNeeded(const QTableView* list, const QModelIndex& index);

// The width a list's column was given by the screen or the user, before the list fitted it
// (what a stored column layout keeps). The section's size when the list has not fitted it.
int declaredColumnWidth(const QTableView* list, int column);

// Fits the list's columns now instead of at the next turn of the event loop (tests, and a
// screen that reads the widths at once).
void fitColumnsNow(QTableView* list);

} // namespace Ui
