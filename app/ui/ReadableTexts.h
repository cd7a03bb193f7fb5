#pragma once
// What the program fills in is read from its start, and figures whole, on every screen:
// - a field too narrow for what the program put into it shows the text's start (a drug's or
//   maker's first words, not its end), also when the same text is put in again; a field the
//   user types into only while the user is elsewhere, and focus the program gives it later
//   puts the cursor back at the end; a read-only field shows the whole text as its tip;
// - a choice box asks for its longest item's width, also when filled after it was laid out;
// - a list never cuts a figure and brings its amounts into view; the width it has to spare
//   goes to the texts it cuts, names first; a cut cell shows its whole text as its tip
//   (ColumnFit.h).
// One filter on the application does this for every line edit, choice box and list as it
// is first shown; screens need no code of their own. The shell, ScreenBase and QueryList install it.
#include "ColumnFit.h"

#include <QString>

class QLineEdit;

namespace Ui {

void InstallReadableTexts();

// The width a read-only field has for its text (frame, margins and QLineEdit's own 2 px on
// each side taken off).
int fieldTextRoom(const QLineEdit* field);

} // namespace Ui
