#pragma once
// PostgreSQL advisory-lock keys of the program, in one place so that no two uses collide.
// (SQLite needs none: its IMMEDIATE transactions already serialise writers.)
#include <QtGlobal>

namespace LockKey {
// Claims of sale tickets ("yyyymmddhhnnss" shared by all lines of a sale and the returns).
inline constexpr qint64 SaleTicket = 0x4B5449434B; // "KTICK"
// Claims of receipt-line keys (the receipt's second plus the line number).
inline constexpr qint64 ReceiptKey = 0x4B52454354; // "KRECT"
// Two-key form (class, storage row): tills adding to the same storage row test and insert
// one after the other.
inline constexpr int SaleRowClass = 21345;
} // namespace LockKey
