#pragma once
// The panel a wait shows after a second (Wait.h): what the program waits for, for how long, how
// far long work has got, and 取消 where ending it is safe. Modal while it shows, so that keys and
// clicks meant for the screen below do not act half-way through the work; Esc takes 取消.
#include <QString>

#include <functional>

namespace WaitPanel {

// Shows (or brings up to date) the one panel.
void show(const QString& text, int seconds, int done, int total, bool cancellable, const std::function<void()>& cancel);
// Hides it and gives the focus back to where it was before it showed.
void hide();
bool visible();
// The text shown now (empty when hidden).
QString text();

} // namespace WaitPanel
