#pragma once
// The sums the engine keeps of the sale lines and customer movements, each family declared once
// (its line table, keys, periods and formulas). Everything that writes a sum is made from these
// declarations: the triggers of both engines (spliced into the schema where 80_summaries.sql says
// "@GENERATED SUMS"), the rebuild, the fold, the take-back of a clean-up, a restore's and a
// rename's moves (app/Summaries.h). Readers take the same formulas (LineSums in Summaries.h).
//
// A family's statement sums the lines S of a source (the line table, a trigger's transition
// table or its one row, a scratch copy) grouped by the family's keys into its table, adding
// (or, with sign -1, taking back) what each line adds to each figure.
#include "Dialect.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace SumFamilies {

// What a sale line S adds, each figure times its doses: its value at the price sold, at its
// purchase price, its profit, and the discount given (list price less price sold; lines sold at
// list price add 0, and a compare skips their arithmetic). A customer movement S adds its total,
// the total after its discount (RealAmount) and what the customer owes of it (Net, less the cash).
namespace Formula {
inline const QString Qty = QStringLiteral("S.SaleOnce*S.SaleAmount");
inline const QString Sale = QStringLiteral("S.OutPrice*S.SaleOnce*S.SaleAmount");
inline const QString Cost = QStringLiteral("coalesce(S.InPrice,0)*S.SaleOnce*S.SaleAmount");
inline const QString Profit = QStringLiteral("(S.OutPrice-S.InPrice)*S.SaleOnce*S.SaleAmount");
inline const QString Discount = QStringLiteral(
    "case when S.OutPrice1=S.OutPrice then 0.0 else (coalesce(S.OutPrice1,S.OutPrice)-S.OutPrice)*S.SaleOnce*S.SaleAmount end");
// Packs of an opened-pack line at its part's split setting (none without an amount).
inline const QString PartPacks = QStringLiteral("S.SaleOnce*S.SaleAmount/nullif(P.PartAmount,0)");
inline const QString Real = QStringLiteral("S.AmountTotal*S.Discount/100");
inline const QString Net = QStringLiteral("(S.AmountTotal*S.Discount/100-S.Cash)");
} // namespace Formula

// What a line adds to a figure (an expression over the line S, and the split setting P where the
// family joins it); its column in the sum table.
struct Column {
    QString name;
    QString expr;
};

struct Family {
    QString sumTable;
    QString lineTable;
    QString time;  // the line's time column
    bool days;     // per day (SumDay); else per month (Span 1) and year (Span 2) from SumStart
    std::vector<Column> keys; // after the time key(s); values never NULL (0, -1 or '' for none)
    QString count;            // the line count's column
    std::vector<Column> values;
    // The split setting a family reads (joinTable P on joinOn, its columns joinColumns): a
    // change of it sums the part's lines again. Empty: none.
    QString joinTable;
    QString joinOn;
    QStringList joinColumns;
    // Columns of the line that a key or figure reads, the time first. A change of one of them
    // moves the line's figures; `carried` are keys that their writers carry themselves (a place
    // renamed moves its sums in one statement, not line by line).
    QStringList lineColumns;
    QStringList carried;
    // The lines' own key, growing as they are written (empty: none): a writer beside the tills
    // tells the lines written meanwhile by it.
    QString key;
};

// Every family, the tables' own order.
const std::vector<Family>& All();
// The families of one line table.
std::vector<Family> Of(const QString& lineTable);
// The sum tables (each once) and the line tables, in order.
QStringList SumTables();
QStringList LineTables();

// The lines a statement sums: a FROM item naming the lines S ("SaleDetail S", a one-row
// "(select NEW.x as x,...) S"), a FROM item for the family's split setting P (its table when
// empty), and conditions on S (" and ...").
struct Lines {
    QString from;
    QString where;
    QString joined;
};
// The lines of a table: "<lineTable> S".
Lines TableLines(const Family& f, const QString& where = {});
// A trigger's one row (NEW or OLD) as the lines S, and the split setting's row as P.
Lines RowLines(const Family& f, const QString& row, const QString& where = {});
QString RowOf(const QStringList& columns, const QString& row);

// Adds the lines' figures to the family's rows (sign -1 takes them back), inserting the rows
// missing; one statement.
QString AddStatement(const Family& f, const Dialect& d, const Lines& lines, int sign);
// Deletes the family's rows that the lines fall in and that hold no line any more.
QString EmptiedStatement(const Family& f, const Dialect& d, const Lines& lines);
// The family's rows whose time key lies in [:a, :b) ("where ..." text on the sum table).
QString RowsWithin(const Family& f, const QString& a, const QString& b);
// The condition on a sum table (of the alias given) that holds a family's rows only (its keys of
// one value: IsPart=0).
QString OwnRows(const Family& f, const QString& alias = {});
// The columns of a family's rows: its keys (the time keys first) and its figures (the count first).
QStringList KeyColumns(const Family& f);
QStringList FigureColumns(const Family& f);
// Moves the rows of one key value to another, merged into rows the other value has already:
// "(:from)" and "(:to)" are bound by the caller. Two statements (merge, then delete).
QStringList MoveKey(const Family& f, const QString& key, const QString& from, const QString& to);

// The start of a moment's day, month or year as the sums store it.
QString Truncated(const Dialect& d, const char* unit, const QString& column);

// The triggers (and on PostgreSQL their functions) that keep every family in each writer's
// transaction, for the schema.
QStringList TriggerStatements(Engine engine);
// Their tables and names.
std::vector<std::pair<QString, QString>> TriggerNames(Engine engine);

// An expression written over the line S read over another alias ("CD").
QString Over(const QString& expr, const QString& alias);

} // namespace SumFamilies
