#pragma once
// The program's own PostgreSQL connections beside the data module's (the lists' cursors,
// PgCursorSource; the counts on their way, LateCount), and statements sent on them through
// libpq with their values as parameters.
#include "Sql.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <vector>

#include <libpq-fe.h>

namespace Stream {

// Runs a statement that returns nothing of interest; false (and *error) on failure.
bool simple(const QSqlDatabase& db, const QString& sql, QString* error);

// Sets the planner of a connection that reads lists' rows: the tables a list reads are held in
// memory, so random reads cost about what sequential ones do (at the default the two-letter
// till search scanned every receipt line, and the change table hashed every batch of the place
// to find those of a year's herbal draws and stock outs, where a look-up each took half as
// long).
void setListPlanner(const QSqlDatabase& db);

// A connection of the program's own beside main (the same server, database and user), held in
// `kept` by its user: the object is made on the window's thread (a connection is found by its
// name only on the thread that made it), and the work that reads on it, wherever it runs, uses
// that object. keep() makes it (not opened) when main's target changed; open() opens it, again
// when the server dropped it, and says whether it had to (fresh). beforeDrop runs before a
// connection it had is closed (its results go with it).
struct SideConnection {
    QString name;
    QSqlDatabase db;
    QString target;
    // The object for main's target (made here when there is none, or main's target changed).
    void keep(const QSqlDatabase& main, const std::function<void()>& beforeDrop = {});
    // Open and alive: false (and *error) when it cannot be opened.
    bool open(bool& fresh, QString* error, const std::function<void()>& beforeDrop = {});
};

// The libpq connection under a Qt connection; nothing when it is not one.
PGconn* pgHandle(const QSqlDatabase& db);

// Bound values as libpq parameters: typed numbers, so that "a + $1" works; texts (and
// date-times) are left to the column they meet, as a quoted literal would be.
struct PgParams {
    std::vector<QByteArray> texts;
    std::vector<Oid> types;
    std::vector<const char*> ptrs;

    QString text; // the statement with "$n" placeholders; empty when a value is missing

    // The statement's placeholders numbered and its values as the server takes them.
    PgParams(const QString& sql, const Sql::Binds& binds, QString* error);
    int count() const { return static_cast<int>(ptrs.size()); }
};

} // namespace Stream
