#pragma once
// Receipt correction: the paperwork fields of a receipt line (note and invoice numbers,
// purchase price, expiry month, batch) corrected after the fact, the new price carried into
// the purchase price of the sale lines of the line's drug and old batch, and the change logged,
// all in one transaction.
#include "StockQueryData.h"

#include "app/Common.h"

#include <QDate>

// The receipt lines of a period widened by a day at each end, every verdict, optionally those
// of drugs whose pinyin code starts with py: the line's and the drug's columns, Name
// (supplier), OperName, SumAmount.
RecordStatement CorrectionListStatement(const QSqlDatabase& db, const QDate& from, const QDate& to, const QString& py);

// The correction log, newest first: Stock_Index, ChangeTime, OperName, the old and new values.
RecordStatement CorrectionLogStatement();

// The first day of an expiry month "yyyymm" (invalid for another text).
QDate ExpiryMonthDate(const QString& yyyymm);

struct ReceiptCorrection {
    QString stockIndex; // the line taken
    QString stockNo;
    QString ticketNo;
    QString priceText;  // as typed
    QDate validMonth;   // any day of the expiry month
    QString productNo;
};

enum class CorrectionResult {
    Done,
    NoRight,  // neither the owner nor right A3
    BadPrice, // the price is not a number, is below 0 or beyond the money bound: nothing written
    NotFound, // the line is gone
    Failed,   // a statement failed: nothing written
};

// Corrects the line for the operator: its five fields; the sale lines of its drug and its
// batch as it was before get the new purchase price when the price changed; one log row.
CorrectionResult CorrectReceiptLine(const QSqlDatabase& db, const ReceiptCorrection& c, const TUserInfo& oper,
                                    Sql::Error* err = nullptr);
