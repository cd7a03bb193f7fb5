/*
 * Rounds, bounds-checks, parses and formats money, unit prices and quantities. Rounding goes
 * through fixed-decimal text, so a value stored a hair below a half still rounds away from zero.
 * exhausted() and the three SQL fragments share QuantityHalfStep, so code and database agree on
 * when stock is used up. Parsers first accept only plain decimals, then apply the matching valid*
 * rule.
 */
#include "Money.h"

#include <QRegularExpression>

#include <cmath>

namespace Money {

double round(double amount)
{
    if (!std::isfinite(amount))
        return amount;
    // The six-decimal text removes binary noise before rounding: 1.005*100 is 100.49999…, its text
    // "100.500000" reads back as 100.5, and std::round gives 101, so 1.01.
    const double cents = std::round(QString::number(amount * 100.0, 'f', 6).toDouble());
    return cents / 100.0 + 0.0; // + 0.0 turns -0 into 0
}

double roundQuantity(double q)
{
    if (!std::isfinite(q))
        return q;
    const double scale = std::pow(10.0, QuantityDecimals);
    // Same text step with four decimals after scaling by 10^4: 0.12345 becomes 1234.5 and rounds
    // to 1235, giving 0.1235.
    return std::round(QString::number(q * scale, 'f', 4).toDouble()) / scale + 0.0;
}

bool exhausted(double q)
{
    // Written as a negated >= so that NaN also counts as exhausted.
    return !(q >= QuantityHalfStep);
}

static QString halfStepText()
{
    // Five decimals print the threshold exactly as "0.00005"; with four it would round to a
    // different bound.
    return QString::number(QuantityHalfStep, 'f', QuantityDecimals + 1);
}

QString sqlHasStock(const QString& expr)
{
    return QStringLiteral("%1>=%2").arg(expr, halfStepText());
}

QString sqlExhausted(const QString& expr)
{
    return QStringLiteral("%1<%2").arg(expr, halfStepText());
}

QString sqlIsZero(const QString& expr)
{
    // The expression appears twice: "Qty" gives "Qty<0.00005 and Qty>-0.00005".
    return QStringLiteral("%1<%2 and %1>-%2").arg(expr, halfStepText());
}

bool finite(double v)
{
    return std::isfinite(v);
}

bool validAmount(double v)
{
    return std::isfinite(v) && std::fabs(v) < MaxAmount;
}

bool validPrice(double v)
{
    return std::isfinite(v) && v >= 0 && v < MaxAmount;
}

bool validQuantity(double v)
{
    return std::isfinite(v) && std::fabs(v) < MaxQuantity;
}

bool validAmounts(std::initializer_list<double> values)
{
    for (double v : values)
        if (!validAmount(v))
            return false;
    return true;
}

bool validQuantities(std::initializer_list<double> values)
{
    for (double v : values)
        if (!validQuantity(v))
            return false;
    return true;
}

static std::optional<double> parsePlain(const QString& text)
{
    // Allows a sign, "5", "5." and ".5"; rejects exponents, blanks inside, "inf", "nan" and empty
    // text.
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (!plain.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<double> parseAmount(const QString& text)
{
    const auto v = parsePlain(text);
    if (!v || !validAmount(*v))
        return std::nullopt;
    return v;
}

std::optional<double> parsePrice(const QString& text)
{
    const auto v = parsePlain(text);
    if (!v || !validPrice(*v))
        return std::nullopt;
    return *v + 0.0; // "-0" is 0
}

std::optional<double> parseQuantity(const QString& text)
{
    const auto v = parsePlain(text);
    if (!v || !validQuantity(*v))
        return std::nullopt;
    return v;
}

QString text(double amount)
{
    return QString::number(round(amount), 'f', 2);
}

QString priceText(double price)
{
    return QString::number(price, 'f', 4);
}

QString fixed(double v, int width, int decimals)
{
    // Only the two-decimal case gets cent rounding; other decimals use printf's rounding of the
    // raw value.
    return QString::asprintf("%*.*f", width, decimals, decimals == 2 ? round(v) : v);
}

Split splitNet(double net)
{
    Split s;
    // A net of 0 leaves both sides 0; a negative net goes to payable as a positive amount.
    if (net >= 0)
        s.receivable = round(net);
    else
        s.payable = round(-net);
    return s;
}

} // namespace Money
