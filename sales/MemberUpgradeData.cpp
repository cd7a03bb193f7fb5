#include "sales/MemberUpgradeData.h"

#include "app/DataModule.h"

MemberRangeCheck CheckMemberRanges(const QStringList& sevenTexts)
{
    MemberRangeCheck c;
    std::array<double, 8> bounds{};
    for (int i = 0; i < 7; ++i) {
        const auto v = ParseNumber(i < sevenTexts.size() ? sevenTexts[i].trimmed() : QString());
        if (!v) {
            c.outcome = MemberRangeCheck::Outcome::NotNumber;
            c.field = i;
            return c;
        }
        bounds[static_cast<size_t>(i)] = *v;
    }
    bounds[7] = MemberTopBound;
    for (size_t i = 1; i < bounds.size(); ++i) {
        if (bounds[i] < bounds[i - 1]) {
            c.outcome = MemberRangeCheck::Outcome::OutOfOrder;
            c.field = i == 7 ? 6 : static_cast<int>(i);
            return c;
        }
    }
    for (size_t level = 0; level < 4; ++level)
        c.ranges[level] = {bounds[level * 2], bounds[level * 2 + 1]};
    return c;
}

bool UpgradeMembers(const QSqlDatabase& db, const MemberRanges& ranges, Sql::Error* err)
{
    Transaction tx(db);
    if (!tx.begin()) {
        if (err) {
            err->kind = Sql::Error::Other;
            err->text = tx.lastError();
        }
        return false;
    }
    for (int level = 1; level <= 4; ++level) {
        const MemberRange& r = ranges[static_cast<size_t>(level - 1)];
        if (!Sql::exec(db,
                       QStringLiteral("update Customer set type1=:level where type=1 and Customer_ID in "
                                      "(select Customer_ID from CustomerDetail where AmountTotal between :ST and :ET)"),
                       {{QStringLiteral(":level"), level}, {QStringLiteral(":ST"), r.from}, {QStringLiteral(":ET"), r.to}}, err))
            return false; // rolls back
    }
    if (!tx.commit()) {
        if (err) {
            err->kind = Sql::Error::Other;
            err->text = tx.lastError();
        }
        return false;
    }
    return true;
}
