#pragma once
// Page 3's clean-up of business records by period: one descriptor per sub-page, and the
// widget-free list statement, count and deletes.
#include "ListColumn.h"
#include "Sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

namespace PeriodCleanup {

enum class Kind { Sales, Receipts, PartSales, Care, StockOut };

struct SubPage {
    Kind kind;
    QString tab;        // the sub-page's tab text
    QString table;      // the table rows are deleted from
    QString dateColumn; // the period's column
    QString keyColumn;  // the single-record key
    QString keyField;   // the key's name in the list's rows
    std::vector<ListColumn> columns; // list columns and headings
};

// The five sub-pages in tab order.
const std::vector<SubPage>& SubPages();
const SubPage& SubPageOf(Kind kind);

// The list of a period: statement (with its order) and the bound day range.
struct Statement {
    QString sql;   // without ORDER BY
    Sql::Binds binds;
    QString order; // the list's order
};
Statement ListPeriod(const QSqlDatabase& db, const SubPage& page, const QDate& first, const QDate& last);

// How many rows the period delete would look at (every listed row).
std::optional<qint64> CountPeriod(const QSqlDatabase& db, const SubPage& page, const QDate& first, const QDate& last,
                                  Sql::Error* err = nullptr);

struct DeleteResult {
    bool ok = true;      // false: nothing was changed (see error)
    qint64 deleted = 0;
    qint64 kept = 0;     // receipt lines kept: they still hold stock or an open sale names them
    Sql::Error error;
};

// Deletes the period's rows in one transaction. Receipts: only lines that hold no stock
// (storage or opened-pack rows above zero) and whose storage rows no open sale line names
// (nor an open herbal line's allocation), with their exhausted storage and opened-pack rows;
// the other lines are kept and counted. Sale lines take what their herbal compounds drew along.
DeleteResult DeletePeriod(const QSqlDatabase& db, const SubPage& page, const QDate& first, const QDate& last);
// Deletes one record by its key, a receipt line with its exhausted storage rows (kept, and
// counted, when it still holds stock or an open sale names it), a sale line with what it drew.
DeleteResult DeleteOne(const QSqlDatabase& db, const SubPage& page, const QVariant& key);

} // namespace PeriodCleanup
