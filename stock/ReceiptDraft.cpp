/*
 * Holds the receipt's lines in entry order and applies each edit only after an index check or a
 * line-limit check. A refused edit returns false and leaves the list untouched. The total and the
 * balance are recomputed from the lines on every call. The two entry checks are static and use no
 * lines.
 */
#include "ReceiptDraft.h"

#include "StockModel.h"

#include "app/DataModule.h"
#include "app/Money.h"

#include <algorithm>

bool ReceiptDraft::full() const
{
    return m_lines.size() >= MaxReceiptLines;
}

bool ReceiptDraft::add(const TStockInInfo& line)
{
    if (full())
        return false;
    m_lines.append(line);
    return true;
}

bool ReceiptDraft::replace(int row, const TStockInInfo& line)
{
    if (!valid(row))
        return false;
    m_lines[row] = line;
    return true;
}

bool ReceiptDraft::remove(int row)
{
    if (!valid(row))
        return false;
    m_lines.removeAt(row);
    return true;
}

bool ReceiptDraft::move(int from, int to)
{
    if (!valid(from) || !valid(to) || from == to)
        return false;
    m_lines.move(from, to);
    return true;
}

double ReceiptDraft::total() const
{
    return ReceiptTotal(m_lines);
}

Money::Split ReceiptDraft::balance(double cash) const
{
    // Cash short of the total gives a negative net: cash 100 against a total of 120.50 hands
    // -20.50 to splitNet.
    return Money::splitNet(cash - total());
}

bool ReceiptDraft::lineWithoutPlace() const
{
    return std::any_of(m_lines.cbegin(), m_lines.cend(), [](const TStockInInfo& l) { return l.cabinet.isEmpty(); });
}

std::optional<ReceiptDraft::Problem> ReceiptDraft::checkQuantities(const QString& amountText, const QString& priceText)
{
    const auto a = ParseNumber(amountText);
    const auto p = Money::parsePrice(priceText);
    // Amount is the field to fix unless only the price failed to parse. The above-zero rule is
    // checked only after both parse, so "0" with a good price gets its own message.
    if (!a || !p)
        return Problem{QString::fromUtf8(BadInputText), a ? Field::Price : Field::Amount};
    if (*a <= 0)
        return Problem{QStringLiteral("请输入大于0的数值！"), Field::Amount};
    return std::nullopt;
}

std::optional<ReceiptDraft::Problem> ReceiptDraft::checkDates(const QDate& produced, const QDate& validUntil)
{
    if (produced > validUntil)
        return Problem{QStringLiteral("请填写正确的有效期！"), Field::ValidDate};
    return std::nullopt;
}
