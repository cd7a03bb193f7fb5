#pragma once
// The customer pole display on a serial port: one number at a time with one label lamp lit.
// Opened once at start-up and kept open; a display that is absent or fails never holds up
// a sale (nothing is reported, nothing is retried).
#include <QByteArray>
#include <QString>

// The bytes of one send: ESC "s", the lamp code, ESC "Q" "A", the text, CR (GBK bytes).
QByteArray CustomerDisplayBytes(const QString& lamp, const QString& text);

// Speed code of a rate in baud (1200:7 2400:9 4800:10 7200:11 9600:12 19200:13 38400:14,
// any other rate 9) and the rate a code stands for.
int DisplaySpeedCode(int rate);
int DisplayBaudForCode(int code);

// The device of a port value of [Display] Com: a port number n is the n-th serial port
// (/dev/ttyS<n-1>); a text with "/" is a device path. Empty (no display) for 0, the settings
// dialog's "无", and for whatever that dialog reads as 0: no value, an empty one, "null" or
// any other text. The one rule of start-up, the till and the settings dialog.
QString DisplayDevicePath(const QString& comValue);

// Opens the display on a port number (n -> /dev/ttyS<n-1>) or device path at a rate.
// The port stays stored even when opening fails; sends then go nowhere. Returns whether
// the port opened.
bool OpenCustomerDisplay(const QString& port, int rate);
// The start-up call: opens the port [Display] Com names (none when missing, 0 or "null") at
// [Display] Rate (default 2400).
void OpenCustomerDisplayFromIni();
// Sends one text with a lamp code to the stored port; always 0.
int ShowOnCustomerDisplay(const QString& lamp, const QString& text);
// What every caller does: when [Display] Com names a port, send the text with the lamp code of
// [Display] <lampKey> ("Price", "Sum", "Charge", "Back").
void SendToCustomerDisplay(const QString& lampKey, const QString& text);
// True when [Display] Com names a display (DisplayDevicePath).
bool CustomerDisplayConfigured();
// Closes the stored port (tests; the program keeps it open until it ends).
void CloseCustomerDisplay();
// The stored port's device path and whether it is open (tests).
QString CustomerDisplayDevice();
bool CustomerDisplayIsOpen();
// Waits until the bytes sent so far have left (tests).
bool CustomerDisplayFlush(int msecs);
