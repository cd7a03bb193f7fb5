#pragma once
// The common drug search (OpenDrugSearch in Common.h) as a statement, for a list that streams
// its rows (DrugPicker): an empty field lists the dictionary a page at a time instead of
// reading and sorting all of it first.
#include "Sql.h"

#include <QString>

class QSqlDatabase;
class QSqlQuery;

struct DrugSearchStatement {
    QString sql; // no ORDER BY
    Sql::Binds binds;
    QString order;
};

// Approved ordinary drugs whose codes start with key, or whose number equals it, in pinyin
// code order. fewMatches (from FewCodeMatches) gives a one-character key the form that sorts
// its matches instead of walking the code order.
DrugSearchStatement DrugSearch(const Dialect& d, const QString& key, bool fewMatches = false);

// Below this many code matches a one-character key is better sorted than found by walking
// the whole dictionary in an order (a digit starts no code, only a few barcodes).
constexpr int FewCodeMatchesCap = 1000;
// Counts the approved ordinary drugs whose codes (pinyin, second pinyin, Wubi and, where
// barcodes is set, barcode) start with the bound :k1, :k2 and so on, each code from its own
// index, up to FewCodeMatchesCap in all (a drug with two matching codes counts twice).
QString FewCodeMatchesSql(const Dialect& d, bool barcodes = true);
Sql::Binds FewCodeMatchesBinds(const QString& key, bool barcodes = true);
// Whether the count is asked for the key: one character, on SQLite only (the server's
// statistics choose between walk and sort by themselves).
bool AsksFewCodeMatches(const Dialect& d, const QString& key);
// Whether a key the count is asked for has fewer than FewCodeMatchesCap code matches, asked
// on the connection (kept prepared there); barcodes: whether the search matches barcode
// prefixes (the till's does not). False for other keys and when the count fails.
bool FewCodeMatches(const QSqlDatabase& db, const QString& key, bool barcodes = true);
bool FewCodeMatches(const QSqlQuery& q, const QString& key, bool barcodes = true);
