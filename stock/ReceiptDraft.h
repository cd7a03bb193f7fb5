#pragma once
// The receipt being entered on the receiving screen, without widgets: its lines, totals, the
// split of what is left to pay, and the entry checks, so they can be tested without a form.
#include "StockInData.h"

#include "app/Money.h"

#include <optional>

class ReceiptDraft {
public:
    const QList<TStockInInfo>& lines() const { return m_lines; }
    qsizetype count() const { return m_lines.size(); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    bool full() const; // MaxReceiptLines reached
    bool valid(int row) const { return row >= 0 && row < m_lines.size(); }
    const TStockInInfo& at(int row) const { return m_lines.at(row); }

    // False when the draft is full or the row does not exist.
    bool add(const TStockInInfo& line);
    bool replace(int row, const TStockInInfo& line);
    bool remove(int row);
    bool move(int from, int to);
    void clear() { m_lines.clear(); }

    // "合计金额": amount x purchase price over the lines, rounded to cents.
    double total() const;
    // What is left after the cash paid: payable when the cash is short, receivable when it is over.
    Money::Split balance(double cash) const;
    // Whether a line has no storage place (direct inspection needs one on every line).
    bool lineWithoutPlace() const;

    // Entry checks of one line; each gives the message to show, nothing when the entry passes.
    enum class Field { Amount, Price, ValidDate };
    struct Problem {
        QString message;
        Field field = Field::Amount;
    };
    // Amount and purchase price as typed: both numbers, the amount above 0, the price under the
    // price rule.
    static std::optional<Problem> checkQuantities(const QString& amountText, const QString& priceText);
    // The expiry may not lie before the production date.
    static std::optional<Problem> checkDates(const QDate& produced, const QDate& validUntil);

private:
    QList<TStockInInfo> m_lines;
};
