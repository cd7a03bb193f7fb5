#pragma once
// The drug movement ledger and the warehouse change table: widget-free statements and the
// build of the connection's own InOutInfo.
#include "app/Sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class Dialect;

// What the ledger lists: every receipt (whatever its inspection), stock out and retail sale
// of the days from..to, of one drug when drugId is valid, of one batch when productNo is not
// empty; a herbal compound's sale also as what it drew from each component's batch (零售, the
// ticket as memo, at the batch's retail price). Identical lines are all listed.
struct LedgerFilter {
    QDate from;
    QDate to;
    QVariant drugId;
    QString productNo;
};

struct LedgerQuery {
    QString sql; // no ORDER BY; a compound, so it orders by result column names only
    Sql::Binds binds;
    QString order = QStringLiteral("RecDate");
};
LedgerQuery LedgerStatement(const LedgerFilter& f, const Dialect& dialect);

// Builds InOutInfo (this connection's TEMP copy) for one place and the days from..to, in one
// transaction: one row per drug with accepted stock at the place now or a movement there
// since the start of the period. Closing stock is the place's accepted stock now less the net
// of the movements after the period; opening stock is the closing stock less the net within
// it, so opening + in - out - sales + corrections = closing for every drug. Movement kinds:
// accepted receipts into the place, moves in and customer returns put back into it (all
// shown as in); stock outs, moves out, destructions and packs opened into parts, from the
// place (shown as out; stock outs and destructions written before their place was kept count
// at the batch's receiving place); retail sales from the place, with what herbal compounds
// sold drew from the place's batches of their components; corrections at the place.
// Stock values are at purchase prices; the movement columns at each movement's own price
// (stock outs at their price, sales at retail). False (nothing listed) on failure.
// The place's sales come from the engine's sums of whole months and years and the lines of the
// days at the edges; fromLines takes every sale from the lines alone (the sums' check).
bool BuildWarehouseChangeTable(const QSqlDatabase& db, const QString& place, const QDate& from, const QDate& to,
                               QString* error = nullptr, bool fromLines = false);

// The change table's rows (InOutInfo's columns, in ChangeTableOrder) without a table built:
// where the place holds many of the dictionary's drugs, sql walks the dictionary in name order
// and sums each drug's own rows, so that its first rows come at once; elsewhere sql is the
// grouped statement, as wholeSql always is, which gives every row soonest (a print, a sort by a
// title). Both give BuildWarehouseChangeTable's rows and figures.
struct ChangeTableQuery {
    QString sql;
    Sql::Binds binds;
    QString wholeSql;
    Sql::Binds wholeBinds;
    bool walks = false;
};
ChangeTableQuery ChangeTableStatement(const QSqlDatabase& db, const QString& place, const QDate& from, const QDate& to);

// Rows the change table's list reads at a time: a walked row costs a few dozen seeks.
constexpr int ChangeTablePageRows = 64;
// PostgreSQL's work memory (MB) for the grouped statement: the final grouping of some 180,000
// drugs by a dozen sums spills to disk at the default (a month nine years back 5.0 s, with this
// 4.5 s).
constexpr int ChangeTableWorkMemory = 32;

// The rows of InOutInfo as the screen lists them.
inline QString ChangeTableSql() { return QStringLiteral("select * from InOutInfo"); }
inline QString ChangeTableOrder() { return QStringLiteral("DrugName, Drug_ID"); }
