// A storage place renamed: its sums follow it (Summaries.h).
#include "Summaries.h"

#include <QSqlQuery>

#include <algorithm>

namespace Summaries {

// Moves the old name's rows in every sum table whose family carries Cabinet. SumFamilies::MoveKey
// gives two statements for each table: the first is bound to both names, the second to the old
// name alone. The loop stops at the first statement that fails, and the tables before it stay
// moved.
bool RenamePlace(const QSqlDatabase& db, const QString& oldName, const QString& newName, Sql::Error* err)
{
    if (oldName == newName)
        return true;
    const Sql::Binds b{{QStringLiteral(":o"), oldName}, {QStringLiteral(":n"), newName}};
    QStringList done;
    for (const SumFamilies::Family& f : SumFamilies::All()) {
        // done keeps a sum table that several families share from being moved twice.
        if (done.contains(f.sumTable) || !f.carried.contains(QStringLiteral("Cabinet")))
            continue;
        done << f.sumTable;
        const QStringList move = SumFamilies::MoveKey(f, QStringLiteral("Cabinet"), QStringLiteral(":o"), QStringLiteral(":n"));
        if (!Sql::exec(db, move[0], b, err) || !Sql::exec(db, move[1], {b.front()}, err))
            return false;
    }
    return true;
}

namespace {

// The family whose rows carry the place.
const SumFamilies::Family& placeFamily()
{
    return *std::find_if(SumFamilies::All().begin(), SumFamilies::All().end(),
                         [](const SumFamilies::Family& f) { return f.carried.contains(QStringLiteral("Cabinet")); });
}

// Moves the place's rows that `rows` selects (its keys and figures, as R), merged into the new
// name's; `tail` ends the statement (more of its WITH list, then its query), G being the keys
// moved.
QString movePlaceRows(const QString& rows, const QString& tail)
{
    // With key columns A, B, Cabinet and one figure F, R is the selected rows. M inserts each row
    // under :n, adding F into any row the new name already has (a conflict over A, B, Cabinet). G
    // deletes the old name's rows that match R on A and B and returns their A, B as the keys
    // moved. The conflict target needs a unique index over exactly the key columns.
    const SumFamilies::Family& f = placeFamily();
    QStringList keys = SumFamilies::KeyColumns(f);
    keys.removeAll(QStringLiteral("Cabinet"));
    const QStringList figures = SumFamilies::FigureColumns(f);
    QStringList set, match;
    for (const QString& c : figures)
        set << QStringLiteral("%1=X.%1+excluded.%1").arg(c);
    for (const QString& k : keys)
        match << QStringLiteral("D.%1=R.%1").arg(k);
    // The data-modifying WITH items and DELETE ... USING are PostgreSQL syntax. All items see the
    // table as it was when the statement began, so G does not see M's inserts, which are under :n
    // in any case.
    return QStringLiteral("with R as (%1),M as (insert into %2 as X (%3,Cabinet,%4) select %3,:n,%4 from R"
                          " on conflict (%5) do update set %6),G as (delete from %2 D using R where D.Cabinet=:o and %7 returning %8)%9")
        .arg(rows, f.sumTable, keys.join(QLatin1Char(',')), figures.join(QLatin1Char(',')), SumFamilies::KeyColumns(f).join(QLatin1Char(',')),
             set.join(QLatin1Char(',')), match.join(QStringLiteral(" and ")), [&keys] {
                 QStringList d;
                 for (const QString& k : keys)
                     d << QStringLiteral("D.") + k;
                 return d.join(QLatin1Char(','));
             }(),
             tail);
}

} // namespace

std::optional<qint64> RenamePlaceBeside(const QSqlDatabase& db, const QString& oldName, const QString& newName, Sql::Error* err)
{
    // The last sale line's key. Lines after it add to the old name's rows, which are left for the
    // final step.
    const auto lastLine = [&]() -> std::optional<qint64> {
        const auto k = Sql::scalar(db, QStringLiteral("select max(AutoIndex) from SaleDetail"), {}, err);
        return k ? std::optional<qint64>(k->toLongLong()) : std::nullopt;
    };
    if (oldName == newName)
        return lastLine();
    // On SQLite the whole move runs here at once, so RenamePlaceRest has nothing left to do.
    if (!Dialect::of(db).isPostgres()) {
        if (!RenamePlace(db, oldName, newName, err))
            return std::nullopt;
        return lastLine();
    }
    const SumFamilies::Family& f = placeFamily();
    QStringList keys = SumFamilies::KeyColumns(f);
    keys.removeAll(QStringLiteral("Cabinet"));
    const QString keyList = keys.join(QLatin1Char(','));
    // gone names G's keys for the except in L. L keeps in PlaceSumsLeft the old name's rows that G
    // did not delete, which are the rows skip locked passed over. For example, of five rows with
    // two held by a till, three move and two keys are kept.
    QStringList gone;
    for (const QString& k : keys)
        gone << QStringLiteral("G.") + k;
    QSqlQuery q(db);
    // PlaceSumsLeft gets the key columns and no rows (where 1=0). A temporary table exists only on
    // this connection, so RenamePlaceRest must run on the same db. A copy left by an earlier run
    // is dropped first.
    if (!q.exec(QStringLiteral("drop table if exists PlaceSumsLeft"))
        || !q.exec(QStringLiteral("create temp table PlaceSumsLeft as select %1 from %2 where 1=0").arg(keyList, f.sumTable))) {
        if (err)
            *err = Sql::errorOf(q);
        return std::nullopt;
    }
    // One statement, so that the rows passed over and the last line seen are those of the
    // moment the rows moved: a line after it adds to the old name's rows, whose sums the final
    // step moves with the line.
    const auto k = Sql::scalar(
        db,
        movePlaceRows(QStringLiteral("select %1,%2 from %3 where Cabinet=:o for update skip locked")
                          .arg(keyList, SumFamilies::FigureColumns(f).join(QLatin1Char(',')), f.sumTable),
                      QStringLiteral(",L as (insert into PlaceSumsLeft select %1 from %2 where Cabinet=:o except select %3 from G returning 1)"
                                     " select max(AutoIndex) from SaleDetail")
                          .arg(keyList, f.sumTable, gone.join(QLatin1Char(',')))),
        {{QStringLiteral(":o"), oldName}, {QStringLiteral(":n"), newName}}, err);
    return k ? std::optional<qint64>(k->toLongLong()) : std::nullopt;
}

bool RenamePlaceRest(const QSqlDatabase& db, const QString& oldName, const QString& newName, Sql::Error* err)
{
    // With the same name, or on SQLite, RenamePlaceBeside left nothing behind.
    if (oldName == newName || !Dialect::of(db).isPostgres())
        return true;
    const SumFamilies::Family& f = placeFamily();
    QStringList keys = SumFamilies::KeyColumns(f);
    keys.removeAll(QStringLiteral("Cabinet"));
    QStringList match;
    for (const QString& k : keys)
        match << QStringLiteral("S.%1=P.%1").arg(k);
    QStringList selected;
    for (const QString& c : keys + SumFamilies::FigureColumns(f))
        selected << QStringLiteral("S.") + c;
    const Sql::Binds b{{QStringLiteral(":o"), oldName}, {QStringLiteral(":n"), newName}};
    QSqlQuery q(db);
    // This time there is no skip locked, so a row a till holds is waited for. The rows passed over
    // are found by the join with PlaceSumsLeft, and the tail's count only gives the statement its
    // final query.
    if (!Sql::exec(db,
                   movePlaceRows(QStringLiteral("select %1 from %2 S join PlaceSumsLeft P on %3 where S.Cabinet=:o")
                                     .arg(selected.join(QLatin1Char(',')), f.sumTable, match.join(QStringLiteral(" and "))),
                                 QStringLiteral(" select count(*) from G")),
                   b, err))
        return false;
    // The table is dropped only after the move succeeds. If it is left after a failure, the next
    // RenamePlaceBeside drops it.
    if (!q.exec(QStringLiteral("drop table PlaceSumsLeft"))) {
        if (err)
            *err = Sql::errorOf(q);
        return false;
    }
    return true;
}

} // namespace Summaries
