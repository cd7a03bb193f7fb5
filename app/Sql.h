#pragma once
// Bound statements in one line: prepare, bind (through Bind, so booleans and date-times take
// their stored forms), run, and report what went wrong. Every screen and data function uses
// these instead of its own prepare/bind/exec loop.
#include "DataModule.h"
#include "SqlError.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace Sql {

// A period of stored date-times, always bound as a half-open range: from its start, before its
// open end. Whole days end before the next day's start, so a row stored at 23:59:59.500 (a
// server column that keeps fractions, a text written with them) is in its day and a row at the
// next day's 00:00:00 is not. Every list, total, report and delete over a period takes its
// bounds from here.
struct Period {
    QDateTime start; // the first moment inside
    QDateTime end;   // the first moment after

    // The days first..last, both whole.
    static Period days(const QDate& first, const QDate& last);
    // From one picked moment through another, both shown to the second and both inside: the
    // open end is the second after the last one.
    static Period throughSecond(const QDateTime& from, const QDateTime& through);

    // "col >= :s and col < :e".
    static QString condition(const QString& column, const QString& startParam, const QString& endParam);
    // The condition, with the stored forms of the two bounds added to binds.
    QString condition(const QString& column, const QString& startParam, const QString& endParam, Binds& binds) const;
    // The stored forms of the two bounds, for a statement whose text holds the condition.
    void bind(Binds& binds, const QString& startParam, const QString& endParam) const;
    void bind(QSqlQuery& q, const QString& startParam, const QString& endParam) const;
};

// While one lives, every statement run through these functions or a streamed list is noted
// with its values (the benchmarks time the same statements on the engine alone).
class StatementLog {
public:
    struct Entry {
        QString sql;
        Binds binds;
        bool list = false; // a streamed list's statement (PostgreSQL: a cursor)
    };
    StatementLog();
    ~StatementLog();
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;
    const std::vector<Entry>& entries() const { return m_entries; }
    static void note(const QString& sql, const Binds& binds, bool list);

private:
    std::vector<Entry> m_entries;
    StatementLog* m_outer;
};

// "(:p0,:p1,...)" naming one placeholder per value, each value added to binds: a list in a
// statement without pasting it.
QString inList(const QString& prefix, const QList<int>& values, Binds& binds);

// Prepares sql on q, binds the values and runs it. On failure fills err (when given), logs
// the database's text and gives false.
bool run(QSqlQuery& q, const QString& sql, const Binds& binds = {}, Error* err = nullptr);

// Runs a statement that returns no rows; false on failure.
bool exec(const QSqlDatabase& db, const QString& sql, const Binds& binds = {}, Error* err = nullptr);
// Runs a statement and gives the number of rows it changed; nothing on failure.
std::optional<int> execCount(const QSqlDatabase& db, const QString& sql, const Binds& binds = {},
                             Error* err = nullptr);
// The first column of the first row; an invalid QVariant when there is no row, nothing on failure.
std::optional<QVariant> scalar(const QSqlDatabase& db, const QString& sql, const Binds& binds = {},
                               Error* err = nullptr);
// Every row of the result (small results only: lists that may grow use the streamed list).
std::optional<std::vector<QSqlRecord>> rows(const QSqlDatabase& db, const QString& sql,
                                            const Binds& binds = {}, Error* err = nullptr);
// The first row, if any; nothing on failure, an empty record when there is no row.
std::optional<QSqlRecord> firstRow(const QSqlDatabase& db, const QString& sql, const Binds& binds = {},
                                   Error* err = nullptr);
// Whether the statement returns at least one row; nothing on failure.
std::optional<bool> hasRow(const QSqlDatabase& db, const QString& sql, const Binds& binds = {},
                           Error* err = nullptr);

// A row of another table that still names the key ("still in use").
struct Reference {
    QString table;
    QString column;
};

enum class DeleteOutcome { Deleted, InUse, NotFound, Failed };

// Deletes the row of table whose keyColumn equals key, unless a row of one of the references
// still names that key. Check and delete run in one transaction: the caller's when one is
// open, else their own.
DeleteOutcome DeleteIfUnreferenced(const QSqlDatabase& db, const QString& table, const QString& keyColumn,
                                   const QVariant& key, const std::vector<Reference>& references,
                                   Error* err = nullptr);

} // namespace Sql
