#pragma once
// The sums the engine keeps of the sale lines and customer movements (data/schema/80_summaries.sql):
// how a period splits into what they hold whole and what is read from the lines, and their
// rebuild after a bulk change of the lines.
//
// A reader sums, for each piece of a period, either the lines of that piece or the summary rows
// of its days, months or years, and adds them up: the figures are the lines' to the cent.
#include "Sql.h"
#include "SumFamilies.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// What a sale line S adds to the sums (the formulas of the sums' families, SumFamilies.h).
namespace LineSums {
inline const QString& Sale = SumFamilies::Formula::Sale;
inline const QString& Cost = SumFamilies::Formula::Cost;
inline const QString& Profit = SumFamilies::Formula::Profit;
inline const QString& Discount = SumFamilies::Formula::Discount;
} // namespace LineSums

namespace Summaries {

// A test a piece's statement makes on the lines when it runs: whether the parts of the months and
// years read whole beyond the period hold no line before the sums' mark (Split).
struct Beyond;

// A part of a period, [start, end).
struct Piece {
    enum Source {
        Lines,  // read from the lines themselves
        Days,   // whole days of a per-day summary
        Months, // whole months (Span 1)
        Years,  // whole years (Span 2)
    } source;
    QDateTime start;
    QDateTime end;
    // Lines only: the lines of [start, end) from the sums' mark on, which the sums of the same
    // time do not hold; the lower bound reads the mark in the reader's own statement (Within),
    // so that a fold between the split and the read neither loses nor doubles a line.
    QString fromMark;
    // When set, the piece counts only while the parts beyond the period hold no line before the
    // mark (beyondEmpty), or only while they hold one (the period split plainly): a statement
    // kept and run again after lines came there reads what it read at first.
    std::shared_ptr<const Beyond> beyond;
    bool beyondEmpty = true;
};

// What the summary read holds whole: single days (the per-person sums), or months and years
// (the per-drug and per-customer sums, whose days come from the lines).
enum class Grain { Days, MonthsAndYears };

// A table of lines and its time column, for the probes of Split.
struct LineTable {
    QString table;
    QString timeColumn;
};

// Splits [start, end) into pieces in time order. Parts of days (a bound inside a day) are always
// Lines. With MonthsAndYears, whole months and years come from the summary; a period whose first
// or last month or year has no line outside the period (a store's first months, a period ending
// today) takes that month or year whole, after a look at the lines of `tables` there: those
// pieces carry the test that the rest still holds no line before the mark, beside the period
// split plainly under the opposite test, so that whatever comes later one of the two counts.
// The time of the period the summary pieces cover comes once more at the end, as Lines from the
// sums' mark on: the sums hold the lines before the mark only (the day's sales are summed the
// next day).
std::optional<std::vector<Piece>> Split(const QSqlDatabase& db, const QDateTime& start, const QDateTime& end, Grain grain,
                                        const std::vector<LineTable>& tables, Sql::Error* err = nullptr);

// Sale lines per drug of the dictionary in the pieces of the given sources (counted from the day
// sums per person; 0 on failure). Lists by drug choose their plan by it: a few lines are grouped
// fastest by sorting them (SQLite's planner prefers a seek per drug for any number), many by the
// dictionary walked in name order.
double LinesPerDrug(const QSqlDatabase& db, const std::vector<Piece>& pieces, bool linesOnly);
inline bool FewLinesPerDrug(const QSqlDatabase& db, const std::vector<Piece>& pieces)
{
    return LinesPerDrug(db, pieces, true) < 1;
}

// "column>=:sN and column<:eN" for the piece's bounds (and its test of the parts beyond the
// period), the values added to binds under names of their own (a statement may hold many pieces).
QString Within(const QString& column, const Piece& piece, Sql::Binds& binds);
// The piece's test alone (" and ..."; empty for a piece without one).
QString BeyondTest(const Piece& piece, Sql::Binds& binds);
// The Span of a Months or Years piece.
int SpanOf(const Piece& piece);

// Builds the sums again from the lines before the mark, for the whole years that hold from..to
// (every year when both are missing). Runs inside the caller's transaction when one is open,
// between two sales (as BulkChange::begin).
bool Rebuild(const QSqlDatabase& db, const std::optional<QDate>& from, const std::optional<QDate>& to, QString* error = nullptr);

// Moves the sums' mark to `to`, adding the lines from the old mark on (or taking back those from
// `to` on, backwards). Outside a transaction it runs beside the tills: on PostgreSQL as a bulk
// writer (BulkWork.h: the lines summed outside the settlements' lock, those written meanwhile and
// the mark itself between two sales), on SQLite forward a day at a time, each day in a
// transaction of its own; inside the caller's transaction in one step (after any bulk writer).
// The program moves it forward to the start of the day at every login and at midnight
// (FoldToToday; the delivered database's mark, 9999-12-31, back): the day's lines are then read
// from the lines, and its sales write no sum.
bool Fold(const QSqlDatabase& db, const QDateTime& to, QString* error = nullptr);
bool FoldToToday(const QSqlDatabase& db, Sql::Error* error = nullptr);
// Where the mark stands; nothing on failure.
std::optional<QDateTime> Mark(const QSqlDatabase& db, QString* error = nullptr);

// The sums' triggers stand aside in the caller's transaction until StandBack (before it ends:
// committed, the stand would hold for every writer): its writer moves the sums of the lines it
// writes itself (AddLines).
bool StandAside(const QSqlDatabase& db, QString* error = nullptr);
bool StandBack(const QSqlDatabase& db, QString* error = nullptr);
// Adds to the sums (sign -1: takes back) the lines of a line table that `where` (" and ..." on
// S) selects and that lie before the mark, read from `from` (the table itself when empty: a FROM
// item naming the lines S, such as a scratch copy of them); taken back, the sum rows they leave
// without a line go. For writers whose triggers stand aside, inside their transaction, with the
// mark read where nothing can move it (LockKey::Bulk or the ticket lock).
bool AddLines(const QSqlDatabase& db, const QString& lineTable, const QString& where, const Sql::Binds& binds, int sign,
              const QDateTime& mark, QString* error = nullptr, const QString& from = {});

// The lines of a line table in [start, end) with a key up to lastKey leave the sums, before they
// are deleted (the triggers standing aside): the days, months and years of the period that the
// sums hold whole go at once (a month's rows taken off its year's), the rest line by line; lines
// of those whole parts written since (a key above lastKey) are summed again. Inside the caller's
// transaction, the mark read where nothing can move it.
bool TakeBackPeriod(const QSqlDatabase& db, const QString& lineTable, const QDateTime& start, const QDateTime& end,
                    const QVariant& lastKey, const QDateTime& mark, QString* error = nullptr);

// A bulk change of the lines (initialisation, a copy of every row): inside the caller's
// transaction the triggers leave the sums alone until finish() rebuilds the years that were
// touched. Nothing of it outlives the transaction: a rollback undoes it. begin() first waits for
// the sale in progress and keeps the next ones waiting until the transaction ends (a sale between
// the rebuild's delete and its inserts would be counted twice or refused).
class BulkChange {
public:
    explicit BulkChange(const QSqlDatabase& db) : m_db(db) {}
    bool begin(QString* error = nullptr);
    // Rebuilds the years holding from..to (every year when both are missing) and ends the bulk change.
    bool finish(const std::optional<QDate>& from, const std::optional<QDate>& to, QString* error = nullptr);

private:
    QSqlDatabase m_db;
};

// The tables of the sums: derived from the lines, never copied between databases.
const QStringList& Tables();

// A storage place renamed: its sums follow (merged into any the new name already has).
bool RenamePlace(const QSqlDatabase& db, const QString& oldName, const QString& newName, Sql::Error* err = nullptr);
// The same beside the tills (a bulk writer's two steps): first the rows no till holds now (on
// PostgreSQL a row a till's sum trigger holds is passed over, never waited for), giving the last
// sale line's key at that moment; then, between two sales, the rows passed over. The sums of the
// lines written since (above that key, still under the old name) are the final step's to move
// with the lines (AddLines): taken back before RenamePlaceRest, added after the lines' update.
std::optional<qint64> RenamePlaceBeside(const QSqlDatabase& db, const QString& oldName, const QString& newName, Sql::Error* err = nullptr);
bool RenamePlaceRest(const QSqlDatabase& db, const QString& oldName, const QString& newName, Sql::Error* err = nullptr);


} // namespace Summaries
