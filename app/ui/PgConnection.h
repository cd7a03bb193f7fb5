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

// A connection of the program's own beside main (the same server, database and user), opened
// again when main's target changed or the server dropped it; fresh tells that it was.
// beforeDrop runs before a connection it had is closed (its results go with it).
QSqlDatabase sideConnection(const QSqlDatabase& main, const QString& name, QString& target, bool& fresh, QString* error,
                            const std::function<void()>& beforeDrop = {});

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
