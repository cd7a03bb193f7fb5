#pragma once
// PostgreSQL advisory-lock keys of the program, in one place so that no two uses collide.
// (SQLite needs none: its IMMEDIATE transactions already serialise writers.)
#include <QtGlobal>

namespace LockKey {
// Claims of sale tickets ("yyyymmddhhnnss" shared by all lines of a sale and the returns):
// settlements and returns hold it to their commit, so they run one at a time. Every other
// writer of many storage rows, sale lines or their sums (a place renamed, a split setting, a
// receipt correction's prices, clean-ups, rebuilds, restores) takes it too, before any row:
// it then runs between two sales, so it can neither deadlock with one nor miss one's lines.
// The sums' triggers take it as well (data/schema/80_summaries.sql spells the number).
inline constexpr qint64 SaleTicket = 0x4B5449434B; // "KTICK"
// Long writers of many rows beside the tills (a place renamed, a period cleaned up, sale lines
// restored, the sums' mark moved): each holds it alone for its whole transaction, and what must
// not run beside one (the fold, which reads the mark) holds it shared first. It comes before the
// ticket lock, which such a writer takes only for its short final step.
inline constexpr qint64 Bulk = 0x4B42554C4B; // "KBULK"
// Claims of receipt-line keys (the receipt's second plus the line number).
inline constexpr qint64 ReceiptKey = 0x4B52454354; // "KRECT"
// Two-key form (class, storage row): tills adding to the same storage row test and insert
// one after the other.
inline constexpr int SaleRowClass = 21345;
} // namespace LockKey
