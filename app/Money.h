#pragma once
// Money, prices and quantities: one rounding rule, one set of bounds and one way to show them.
#include <QString>

#include <initializer_list>
#include <optional>

namespace Money {

// Every amount, price or discount typed anywhere stays below this (and above its negative).
inline constexpr double MaxAmount = 100000000.0;
// Every quantity typed anywhere stays below this.
inline constexpr double MaxQuantity = 1000000.0;
// Quantities are stored with this many decimals; a remainder below half of the smallest
// step counts as nothing left.
inline constexpr int QuantityDecimals = 4;

// Half of the smallest stored quantity step: a stored quantity below it is nothing left.
inline constexpr double QuantityHalfStep = 0.00005;

// Rounds to cents, half away from zero, on the decimal text (1.005 gives 1.01 although it is
// stored a hair below). Non-finite values pass through unchanged.
double round(double amount);
// Rounds a quantity to the stored number of decimals.
double roundQuantity(double q);
// True when a stored quantity is, after rounding, nothing (or less).
bool exhausted(double q);
// The same rule as SQL conditions on a stored quantity expression: the sellable test and the
// exhausted-row clean-up use these and nothing else.
QString sqlHasStock(const QString& expr);  // something left
QString sqlExhausted(const QString& expr); // nothing left (zero, a remainder, or below)
QString sqlIsZero(const QString& expr);    // nothing left but not below zero

// The error of a data function handed a value outside the bounds (nothing written).
inline constexpr const char* OutOfRange = "amount or quantity out of range";

// Half of the smallest step a unit price is shown with ("#0.0000").
inline constexpr double PriceHalfStep = 0.00005;

// Finite and within the bounds.
bool validAmount(double v);
// The one rule for every price typed anywhere (and the discounts that scale prices): finite,
// 0 or above, below MaxAmount.
bool validPrice(double v);
bool validQuantity(double v);
bool finite(double v);
// Every value valid (for checking a data function's inputs at once).
bool validAmounts(std::initializer_list<double> values);
bool validQuantities(std::initializer_list<double> values);

// Checked parsing of typed text (a plain decimal number, no exponent, within the bounds);
// nothing for anything else.
std::optional<double> parseAmount(const QString& text);
std::optional<double> parseQuantity(const QString& text);
// A typed price under the price rule (validPrice); nothing for anything else.
std::optional<double> parsePrice(const QString& text);

// "#0.00": money with two decimals.
QString text(double amount);
// "#0.0000": unit prices with four decimals.
QString priceText(double price);
// printf-style width and decimals ("%8.2f"), for receipts and fixed-width lines.
QString fixed(double v, int width, int decimals = 2);

// A net account balance split into what is to be received and what is to be paid.
struct Split {
    double receivable = 0; // 应收
    double payable = 0;    // 应付
};
Split splitNet(double net);

} // namespace Money
