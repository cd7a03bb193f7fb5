#pragma once
// A list's statement read on after its last row rather than by position: the terms of its
// ORDER BY, the result's columns they name, and the statement that continues after a row.
// Rows written between two pages then neither vanish nor show twice, and a later page is found
// through the order's index instead of stepping every row before it.
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace Stream {

struct OrderTerm {
    QString qualifier; // "D" of "D.DrugName"; empty when unqualified
    QString name;
    bool desc = false;
};

// The terms of the statement's last ORDER BY outside parentheses and quotes, when each is a
// column name (qualified or not) with "asc" or "desc" or neither and nothing follows them (no
// LIMIT, no expression, no collation); nothing otherwise.
std::optional<std::vector<OrderTerm>> trailingOrder(const QString& sql);

// The result columns the terms name, in term order: an unqualified term names the one column
// of its name; "Q.Col" names the column Col where the statement selects Q.Col under that name.
// Empty when a term names no column or several.
std::vector<int> orderColumns(const QString& sql, const std::vector<OrderTerm>& terms, const QSqlRecord& record);

// The statement continuing at the row whose key columns hold the values bound as ":seek_k<i>"
// (a null value is written into the text, nullNow[i]): every row of the statement from that
// key on, in the statement's order, with one more column at the end that is 1 for the rows
// whose key equals it. SQLite's NULLs sort first.
QString seekStatement(const QString& sql, const QSqlRecord& record, const std::vector<int>& columns, const std::vector<OrderTerm>& terms,
                      const std::vector<bool>& nullNow);
QString seekParameter(size_t term);

} // namespace Stream
