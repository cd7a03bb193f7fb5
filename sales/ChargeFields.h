#pragma once
// The fields both settlement dialogs are built of: a large read-out of the settlement figures,
// and whether an event is the focus leaving a field (not a message box taking it for a
// moment; the sale pages' price fields ask the same).
class QEvent;
class QLineEdit;
class QWidget;

QLineEdit* MakeChargeReadout(QWidget* parent, bool readOnly, const char* colour);
bool LeftField(QEvent* event);
