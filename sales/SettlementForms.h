#pragma once
// The system-printer forms of a settlement: the narrow receipt, the invoice, the delivery
// note (six items a page, every page on one long sheet) and the two-part form. Each layout is
// computed without a printer, as paper size, placed texts and rules in printer units
// (1/600 inch); one painter draws any of them. Widths inside the texts count GBK bytes.
// Also the printing of a settlement's chosen form (PrintSettlementForm), receipt included.
#include "sales/PrntInfo.h"
#include "sales/Receipt.h"

#include <QDateTime>
#include <QString>

#include <vector>

class QPrinter;

struct FormText {
    int x = 0;
    int y = 0;            // top of the text line
    QString text;
    int fontDelta = 0;    // points above the form's font size
    int centreSpan = 0;   // > 0: x is (centreSpan - the text's width) / 2
};

struct FormRule {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct FormLayout {
    int paperWidth = 0;   // tenths of a millimetre
    int paperLength = 0;
    int fontSize = 7;     // points
    QString docName;
    std::vector<FormText> texts;
    std::vector<FormRule> rules;
};

// [Print] and [InVoice] as a form reads them.
struct FormSettings {
    int left = 10;
    int size = 60;        // line height
    int fontSize = 7;
    int pageHeight = 50;
    int pageWidth = 1000;
    // [InVoice]
    int top = 20;
    int bTop = 60;
    int len = 1100;
    int lineLeft = 30;
    int lineTop = 20;
    int p1 = 560;
    int space = 100;
    int drugIdl = 80;
    int pageLeft = 0;
    int pageGap = 0;      // PosNo read as a number: the delivery note's gap between pages
    QString taxNo, tradeNo, enterpriseCode, posNo, invoiceNo;
};

// Reads the keys of a form with its defaults ([Print] keys written back when missing or
// empty). The delivery note places everything from its keys, so a missing or non-numeric
// required key, or a non-numeric defaulted one, gives false and the message naming the key.
bool ReadFormSettings(PrintForm form, FormSettings* settings, QString* message);

// What a form prints besides the print record.
struct FormContext {
    QString operatorNumber;
    QDateTime now;
    QString storeTel;
    QString storeAddress;
};

FormLayout InvoiceLayout(const TPrntInfo& info, const QString& ticket, ReceiptVariant variant,
                         const FormSettings& s, const FormContext& c);
FormLayout DeliveryNoteLayout(const TPrntInfo& info, ReceiptVariant variant, const FormSettings& s, const FormContext& c);
FormLayout TwoPartFormLayout(const TPrntInfo& info, const QString& ticket, const FormSettings& s, const FormContext& c);
// The narrow receipt's lines placed on its paper.
FormLayout WindowsReceiptLayout(const TPrntInfo& info, const QString& ticket, ReceiptVariant variant,
                                const WindowsReceiptSettings& settings, const ReceiptFooter& footer);

// Draws a layout as one job (paper set first); false with the reason when the printer cannot
// be used.
bool PrintFormLayout(QPrinter& printer, const FormLayout& layout, QString* error = nullptr);

// Prints the invoice, the delivery note or the two-part form on the default printer (or the
// receipts' PDF output). False with the reason; *message, when set, is what the user must be
// told instead of the printer text (a Drug.ini key the form cannot use).
bool PrintSettlementDocument(PrintForm form, const TPrntInfo& info, const QString& ticket, ReceiptVariant variant,
                             QString* error, QString* message);

// ---- The receipt and form of a settlement on their printers --------------------------------

// Draws the receipt as one job on the printer (paper set first); false with the reason when
// the printer cannot be used.
bool PrintWindowsReceipt(QPrinter& printer, const TPrntInfo& info, const QString& ticket, ReceiptVariant variant,
                         const WindowsReceiptSettings& settings, const ReceiptFooter& footer, QString* error = nullptr);

// [Print] PrinterType "Pos58": the raw receipt to [Pos58] Connection (default "LPT1");
// otherwise the system-printer receipt on the default printer (with the drawer job for
// "Epson" after a walk-in receipt). False with the reason when nothing could be printed.
bool PrintReceipt(const TPrntInfo& info, const QString& ticket, ReceiptVariant variant, QString* error = nullptr);
// Prints the chosen form (the receipt by PrintReceipt, the others by PrintSettlementDocument).
// True when nothing was to be printed. On failure *message, when not
// empty, is what the user must be told in place of the printer failure.
bool PrintSettlementForm(PrintForm form, const TPrntInfo& info, const QString& ticket, ReceiptVariant variant,
                         QString* error = nullptr, QString* message = nullptr);
