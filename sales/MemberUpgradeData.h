#pragma once
// Re-levelling all members at once from their account movements: four inclusive amount
// ranges; a member with movements in several ranges ends at the highest of them.
#include "app/Sql.h"

#include <QSqlDatabase>
#include <QStringList>

#include <array>
#include <optional>

// The fixed upper bound of level 4.
inline constexpr double MemberTopBound = 10000000;

struct MemberRange {
    double from = 0;
    double to = 0;
};
using MemberRanges = std::array<MemberRange, 4>;

// The seven typed bounds S1, E1, S2, E2, S3, E3, S4 checked in that order.
struct MemberRangeCheck {
    enum class Outcome { Ok, NotNumber, OutOfOrder };
    Outcome outcome = Outcome::Ok;
    int field = -1;       // the first field at fault (0..6)
    MemberRanges ranges{}; // when Ok; level 4 ends at MemberTopBound
};
// Each text must be a number; then every bound must be at most the next one (a level's from
// at most its to, its to at most the next level's from, S4 at most MemberTopBound). The field
// at fault is the first that is not a number, else the first one below the bound before it
// (S4 itself when it is above the top).
MemberRangeCheck CheckMemberRanges(const QStringList& sevenTexts);

// Sets Customer.type1 of every member (type 1) with a movement in a level's range to the
// highest such level, in one transaction; false (nothing changed) with the error on failure.
bool UpgradeMembers(const QSqlDatabase& db, const MemberRanges& ranges, Sql::Error* err = nullptr);
