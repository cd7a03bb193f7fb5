#pragma once
// Every top-level window the program shows fits the available area of its screen together with
// the frame a window manager draws around it (title bar and borders), also where no window
// manager sizes or places it.
#include <QMargins>

class QWidget;

// The frame a window is given room for on the screen: on each side the larger of a usual
// title bar or border, its own frame and the frames of the program's windows a window manager
// has framed.
QMargins ExpectedWindowFrame(const QWidget* window);

// Gives a top-level window a geometry that shows its controls: a maximised window covers the
// screen's available area; any other one gets at least its size hint (never less than its
// minimum size hint), no more than the area leaves inside the frame it is given room for
// (ExpectedWindowFrame), and is moved onto the screen frame and all. A window not framed yet is
// fitted once more when the window manager has framed it. The main window does this for every
// window it sees being shown.
void FitWindowToScreen(QWidget* window);
