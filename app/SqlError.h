#pragma once
// What a failed statement said and what kind of failure it was: below the data module, which
// tells the user of it, and the statement runners (Sql.h), which recover from it.
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace Sql {

// Named values for the placeholders of one statement: {{":id", 5}, {":name", "x"}}.
using Binds = std::vector<std::pair<QString, QVariant>>;

// What a failed statement said, and what kind of failure it was, so that a lost connection
// is never reported as "already exists".
struct Error {
    // Cancelled: the user took 取消 while it ran (Wait.h). Earlier: not sent, because an earlier
    // write whose outcome was not known was looked up first (the data module has its word).
    enum Kind { None, Unique, Busy, Connection, Cancelled, Earlier, Other };
    Kind kind = None;
    QString text; // the database's own text, for the log and for tests
    // The failed statement was to change data (not a read): what it was to store is not stored.
    bool write = false;
    // A write (or its commit) went out and its reply was lost with the connection: whether it
    // was stored could not be found out yet.
    bool unknownOutcome = false;

    bool failed() const { return kind != None; }
    bool isUnique() const { return kind == Unique; }
    bool isBusy() const { return kind == Busy; }
    bool isConnection() const { return kind == Connection; }
    bool isCancelled() const { return kind == Cancelled; }
    explicit operator bool() const { return failed(); }
};

// Classifies a query's last error (unique-key refusal, busy database, lost connection, other).
// A statement refused because its connection is closed ("database not open", which leaves no
// error on the query) is a lost connection.
Error errorOf(const QSqlQuery& q);
// Whether a failed statement had gone out to the database (not refused by a closed connection
// or before it could be sent).
bool wentOut(const QSqlQuery& q);
// Whether a statement's text changes rows (INSERT, UPDATE, DELETE).
bool isRowWrite(const QString& sql);
// Whether a statement's text only reads (SELECT, WITH).
bool isRead(const QString& sql);
// The database's text of a query's last error, for logs and error out-parameters.
QString errorText(const QSqlQuery& q);
// Puts that text into *out when out is given.
void setError(QString* out, const QSqlQuery& q);

} // namespace Sql
