#pragma once
// What the program fills in is read from its start, and figures whole, on every screen:
// - a read-only field too narrow for its text shows the text's start (a drug's or maker's
//   first words, not its end) and the whole text as its tip;
// - a list never cuts a figure and brings its amounts into view; the width it has to spare
//   goes to the texts it cuts, names first; a cut cell shows its whole text as its tip
//   (ColumnFit.h).
// One filter on the application does this for every line edit and list as it is first
// shown; screens need no code of their own. The shell, ScreenBase and QueryList install it.
#include "ColumnFit.h"

#include <QString>

class QLineEdit;

namespace Ui {

void InstallReadableTexts();

// The width a read-only field has for its text (frame, margins and QLineEdit's own 2 px on
// each side taken off).
int fieldTextRoom(const QLineEdit* field);

} // namespace Ui
