/*
 * Checks the seven typed member bounds and re-levels members with one SQL update.
 * CheckMemberRanges turns valid texts into four ranges, and UpgradeMembers binds those ranges into
 * a CASE that picks one level per member.
 */
#include "sales/MemberUpgradeData.h"

#include "app/DataModule.h"

MemberRangeCheck CheckMemberRanges(const QStringList& sevenTexts)
{
    MemberRangeCheck c;
    std::array<double, 8> bounds{};
    for (int i = 0; i < 7; ++i) {
        // Texts past the end of the list are parsed as empty strings, and each text is trimmed
        // first; the first one that fails to parse stops the check with its index.
        const auto v = ParseNumber(i < sevenTexts.size() ? sevenTexts[i].trimmed() : QString());
        if (!v) {
            c.outcome = MemberRangeCheck::Outcome::NotNumber;
            c.field = i;
            return c;
        }
        bounds[static_cast<size_t>(i)] = *v;
    }
    // Appending the top bound lets one loop test all eight bounds in order, including S4 against
    // the top.
    bounds[7] = MemberTopBound;
    for (size_t i = 1; i < bounds.size(); ++i) {
        if (bounds[i] < bounds[i - 1]) {
            c.outcome = MemberRangeCheck::Outcome::OutOfOrder;
            // A fault at i=7 blames S4 (6), as there is no eighth field; e.g. S3 400 after E2 500
            // fails at i=4, field 4.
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
    // One statement writes each member once, with the highest level whose range holds one of
    // the member's movements: what the four level updates in turn would leave, without reading
    // the movements and rewriting the members four times. Each test is a probe of the
    // (Customer_ID, AmountTotal) index.
    Sql::Binds binds;
    // Each call appends its own two binds, named by level and use (s for the CASE, w for the
    // WHERE), so the same range can appear twice in the statement under distinct placeholders such
    // as :S3s and :S3w.
    const auto inRange = [&](int level, const QString& use) {
        const MemberRange& r = ranges[static_cast<size_t>(level - 1)];
        const QString from = QStringLiteral(":S%1%2").arg(level).arg(use);
        const QString to = QStringLiteral(":E%1%2").arg(level).arg(use);
        binds.emplace_back(from, r.from);
        binds.emplace_back(to, r.to);
        return QStringLiteral("exists (select 1 from CustomerDetail D where D.Customer_ID=Customer.Customer_ID"
                              " and D.AmountTotal between %1 and %2)")
            .arg(from, to);
    };
    QString sql = QStringLiteral("update Customer set type1=case");
    // Levels are tested from 4 down because CASE takes the first true branch, which gives the
    // highest matching level.
    for (int level = 4; level >= 2; --level)
        sql += QStringLiteral(" when %1 then %2").arg(inRange(level, QStringLiteral("s"))).arg(level);
    // A member reaching else matched none of levels 4 to 2, and the WHERE ensures it matched level
    // 1; members matching no range are left out of the update and keep their type1.
    sql += QStringLiteral(" else 1 end where type=1 and (");
    for (int level = 1; level <= 4; ++level)
        sql += (level > 1 ? QStringLiteral(" or ") : QString()) + inRange(level, QStringLiteral("w"));
    sql += QLatin1Char(')');

    Transaction tx(db);
    if (!tx.begin()) {
        if (err) {
            err->kind = Sql::Error::Other;
            err->text = tx.lastError();
        }
        return false;
    }
    if (!Sql::exec(db, sql, binds, err))
        return false; // rolls back
    if (!tx.commit()) {
        if (err) {
            err->kind = Sql::Error::Other;
            err->text = tx.lastError();
        }
        return false;
    }
    return true;
}
