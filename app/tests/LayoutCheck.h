#pragma once
// Finds what a user would see as a broken layout in a shown window: controls outside their
// window or parent, sibling controls on top of each other, label, button and box titles cut,
// and list columns narrower than their titles. One line of text per fault.
#include <QString>
#include <QStringList>

class QWidget;

namespace LayoutCheck {

// The faults of the visible controls under root (root included), each line naming the
// control (object name, else class and text) and what is wrong.
QStringList faults(QWidget* root);

// A top-level window that does not fit the available area of its screen; empty when it does.
QString windowFault(QWidget* window);

// The name a fault line gives a control.
QString controlName(const QWidget* w);

} // namespace LayoutCheck
