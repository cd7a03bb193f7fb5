#pragma once
// Receipts of a settlement, from the print record: raw text for a 58-mm receipt printer on a
// port, or the lines of a narrow receipt for the system printer; each in a walk-in and a
// named-customer layout. Widths in the layouts count GBK bytes. The texts, settings and
// print jobs only: SettlementForms places the receipt on paper and prints it with the other
// forms (it uses this file, never the other way).
#include "sales/PrntInfo.h"
#include "sales/SaleSession.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;

enum class ReceiptVariant { WalkIn, NamedCustomer };

// What the receipts print below the figures: the store's telephone and address and the
// footer line [Store] Memo.
struct ReceiptFooter {
    QString tel;
    QString address;
    QString memo;
};
// CurStoreTel, CurStoreAddress and [Store] Memo as they are now.
ReceiptFooter CurrentReceiptFooter();

// ---- Raw receipt (32 characters a line, LF line ends) -------------------------------------

QString Pos58ReceiptText(const TPrntInfo& info, const QString& ticket, ReceiptVariant variant, const ReceiptFooter& footer);
// The text as the GBK bytes sent to the printer.
QByteArray Pos58ReceiptBytes(const TPrntInfo& info, const QString& ticket, ReceiptVariant variant, const ReceiptFooter& footer);

// ---- System-printer receipt ---------------------------------------------------------------

// [Print] keys of the receipt, read on every print; Left, Size, FontSize, PageHeight and
// PageWidth are written back with their defaults when missing or empty.
struct WindowsReceiptSettings {
    int left = 200;        // left margin, printer units (1/600 inch)
    int size = 60;         // line height, printer units
    int fontSize = 7;      // points
    int pageHeight = 50;   // paper length per line unit, tenths of a millimetre
    int pageWidth = 1000;  // paper width, tenths of a millimetre
    QString printMode;     // "0": two lines per item; else one line under a column header
    QString printerType;   // "Epson" adds the drawer job after a walk-in receipt
};
WindowsReceiptSettings ReadWindowsReceiptSettings();

// The printed lines, top to bottom.
QStringList WindowsReceiptLines(const TPrntInfo& info, const QString& ticket, ReceiptVariant variant,
                                const WindowsReceiptSettings& settings, const ReceiptFooter& footer);
// Paper length in tenths of a millimetre: (2 x lines + 11) x PageHeight for the walk-in
// receipt, (lines + 14) x PageHeight for the named-customer one.
int WindowsReceiptPaperLength(int lineCount, ReceiptVariant variant, int pageHeight);

// The ESC/POS drawer kick (ESC "p", pin 0, 25 and 250 ms) that opens the cash drawer of an
// "Epson" receipt printer.
QByteArray DrawerKickBytes();
// Sends bytes as a raw job to a system printer (empty name: the default printer).
bool SendRawPrintJob(const QString& printerName, const QByteArray& bytes, QString* error = nullptr);

// The forms a settlement can print, and which one the print boxes choose.
enum class PrintForm { None, Receipt, DeliveryNote, Invoice, TwoPartForm };
PrintForm ChoosePrintForm(ReceiptVariant variant, const PrintBoxState& box, const QString& configPrint);
// ---- Test seams ----------------------------------------------------------------------------

// Sends system-printer receipts to this PDF file instead of the default printer (empty: the
// printer again).
void SetReceiptPdfOutput(const QString& path);
// Points a printer at that file when one is set.
void UseReceiptPdfOutput(QPrinter& printer);
// Receives raw print jobs instead of the print system (nullptr: the print system again).
using RawPrintJobHandler = std::function<bool(const QString& printerName, const QByteArray& bytes)>;
void SetRawPrintJobHandler(RawPrintJobHandler handler);
