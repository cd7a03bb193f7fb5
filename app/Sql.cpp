#include "Sql.h"

#include "KeptStatements.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>

namespace Sql {

namespace {

// *ran: the statement went out to be run (a failed prepare never runs it).
bool prepareAndExec(QSqlQuery& q, const QString& sql, const Binds& binds, bool* ran)
{
    *ran = false;
    const Wait::InStatement waiting;
    if (!q.prepare(sql))
        return false;
    for (const auto& [name, value] : binds)
        Bind(q, name, value);
    *ran = true;
    return q.exec();
}

bool onMainConnection(const QSqlQuery& q)
{
    // A connection of a background thread is its own; the program's is run on the database
    // thread for the window's thread (Wait.h).
    return q.driver() && q.driver() == DM().db().driver();
}

// The connection a query runs on, as far as a wait needs it (the program's; none for another).
QSqlDatabase connectionOf(const QSqlQuery& q)
{
    return onMainConnection(q) ? DM().db() : QSqlDatabase();
}

// A read, or any statement inside a transaction (rolled back whole), may be ended by 取消.
Wait::What waitFor(const QSqlDatabase& db, const QString& sql)
{
    return {QString(), isRead(sql) || (db.isValid() && InTransaction(db))};
}

bool runHere(QSqlQuery& q, const QString& sql, const Binds& binds, Error* err);

// The program's connection was lost: it is opened again (unless a transaction is open on it,
// which its owner ends first), and the statement runs once more where that cannot do anything
// twice: a read, or a write that never went out. A write that went out is never repeated
// behind the user's back (it may have been done): its outcome is unknown.
bool recovered(QSqlQuery& q, const QString& sql, const Binds& binds, bool ran, Error& e)
{
    const QSqlDatabase db = DM().db();
    // What the query prepared is released on the old connection: on the new one its name
    // would not exist (inside a transaction that failure would abort it).
    const bool forwardOnly = q.isForwardOnly();
    q = QSqlQuery(db);
    q.setForwardOnly(forwardOnly);
    const bool inTransaction = InTransaction(db);
    if (inTransaction || (ran && !isRead(sql))) {
        if (inTransaction)
            e.write = true; // the transaction is cut off: nothing it was to write is stored
        else
            e.unknownOutcome = true;
        DM().noteLoss(e);
        return false;
    }
    if (!DM().restore()) {
        DM().noteLoss(e);
        return false;
    }
    bool again = false;
    if (!prepareAndExec(q, sql, binds, &again)) {
        e = errorOf(q);
        e.write = !isRead(sql);
        if (e.isConnection())
            DM().noteLoss(e);
        return false;
    }
    return true;
}

// A row write of its own on the program's connection runs in a transaction of its own, whose
// token tells after a lost reply whether it was stored (Transaction::commit).
bool runInOwnTransaction(QSqlQuery& q, const QString& sql, const Binds& binds, Error& e)
{
    Transaction t(DM().db());
    if (!t.begin()) {
        e = t.error();
        return false;
    }
    // A write that returns rows (RETURNING) is read to its end before the COMMIT, which SQLite
    // refuses while the statement runs; the caller reads the rows kept.
    const bool keepRows = !DM().dialect().isPostgres() && sql.contains(QLatin1String("returning"), Qt::CaseInsensitive);
    if (keepRows)
        q.setForwardOnly(false);
    bool ran = false;
    if (!prepareAndExec(q, sql, binds, &ran)) {
        e = errorOf(q);
        e.write = true;
        if (e.isConnection())
            DM().noteLoss(e);
        return false;
    }
    if (keepRows && q.isSelect()) {
        while (q.next()) {
        }
        q.seek(QSql::BeforeFirstRow);
    }
    if (!t.commit()) {
        e = t.error();
        return false;
    }
    return true;
}

} // namespace

Period Period::days(const QDate& first, const QDate& last)
{
    return {first.startOfDay(), last.addDays(1).startOfDay()};
}

Period Period::throughSecond(const QDateTime& from, const QDateTime& through)
{
    const QDateTime lastSecond = through.addMSecs(-through.time().msec());
    return {from, lastSecond.addSecs(1)};
}

QString Period::condition(const QString& column, const QString& startParam, const QString& endParam)
{
    return column + QStringLiteral(" >= ") + startParam + QStringLiteral(" and ") + column + QStringLiteral(" < ") + endParam;
}

QString Period::condition(const QString& column, const QString& startParam, const QString& endParam, Binds& binds) const
{
    bind(binds, startParam, endParam);
    return condition(column, startParam, endParam);
}

void Period::bind(Binds& binds, const QString& startParam, const QString& endParam) const
{
    binds.emplace_back(startParam, DbValue::dateTimeText(start));
    binds.emplace_back(endParam, DbValue::dateTimeText(end));
}

void Period::bind(QSqlQuery& q, const QString& startParam, const QString& endParam) const
{
    q.bindValue(startParam, DbValue::dateTimeText(start));
    q.bindValue(endParam, DbValue::dateTimeText(end));
}

QString inList(const QString& prefix, const QList<int>& values, Binds& binds)
{
    QStringList names;
    names.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        names << QLatin1Char(':') + prefix + QString::number(i);
        binds.emplace_back(names.last(), values.at(i));
    }
    return QLatin1Char('(') + names.join(QLatin1Char(',')) + QLatin1Char(')');
}

namespace {
// Per thread: a background connection's statements are not the step being timed.
thread_local StatementLog* currentLog = nullptr;
}

StatementLog::StatementLog() : m_outer(currentLog)
{
    currentLog = this;
}

StatementLog::~StatementLog()
{
    currentLog = m_outer;
}

void StatementLog::note(const QString& sql, const Binds& binds, bool list)
{
    if (currentLog)
        currentLog->m_entries.push_back({sql, binds, list});
}

bool run(QSqlQuery& q, const QString& sql, const Binds& binds, Error* err)
{
    const QSqlDatabase db = connectionOf(q);
    return Wait::run(db, [&] { return runHere(q, sql, binds, err); }, waitFor(db, sql));
}

namespace {

bool runHere(QSqlQuery& q, const QString& sql, const Binds& binds, Error* err)
{
    StatementLog::note(sql, binds, false);
    const bool main = onMainConnection(q);
    const bool ownWrite = main && isRowWrite(sql) && !InTransaction(DM().db());
    Error e;
    bool ok = false;
    if (ownWrite) {
        ok = runInOwnTransaction(q, sql, binds, e);
    } else {
        bool ran = false;
        ok = prepareAndExec(q, sql, binds, &ran);
        if (!ok) {
            e = errorOf(q);
            e.write = !isRead(sql);
            ok = e.isConnection() && main && recovered(q, sql, binds, ran, e);
        }
    }
    if (!ok) {
        qWarning("statement failed: %s", qPrintable(e.text));
        if (err)
            *err = e;
    } else if (err) {
        *err = Error{};
    }
    return ok;
}

} // namespace

// Each helper runs and reads its whole result on the database thread: a forward-only query
// reads its rows from the server as they are asked for.
bool exec(const QSqlDatabase& db, const QString& sql, const Binds& binds, Error* err)
{
    return Wait::run(db, [&] {
        QSqlQuery q(db);
        return runHere(q, sql, binds, err);
    }, waitFor(db, sql));
}

std::optional<int> execCount(const QSqlDatabase& db, const QString& sql, const Binds& binds, Error* err)
{
    return Wait::run(db, [&]() -> std::optional<int> {
        QSqlQuery q(db);
        if (!runHere(q, sql, binds, err))
            return std::nullopt;
        return q.numRowsAffected();
    }, waitFor(db, sql));
}

std::optional<QVariant> scalar(const QSqlDatabase& db, const QString& sql, const Binds& binds, Error* err)
{
    return Wait::run(db, [&]() -> std::optional<QVariant> {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!runHere(q, sql, binds, err))
            return std::nullopt;
        QVariant v;
        const Wait::InStatement waiting;
        if (q.next())
            v = q.value(0);
        q.finish(); // an open SQLite statement would keep the file read-locked
        return v;
    }, waitFor(db, sql));
}

std::optional<std::vector<QSqlRecord>> rows(const QSqlDatabase& db, const QString& sql, const Binds& binds,
                                            Error* err)
{
    return Wait::run(db, [&]() -> std::optional<std::vector<QSqlRecord>> {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!runHere(q, sql, binds, err))
            return std::nullopt;
        std::vector<QSqlRecord> out;
        const Wait::InStatement waiting;
        while (q.next())
            out.push_back(q.record());
        q.finish();
        return out;
    }, waitFor(db, sql));
}

std::optional<QSqlRecord> firstRow(const QSqlDatabase& db, const QString& sql, const Binds& binds, Error* err)
{
    return Wait::run(db, [&]() -> std::optional<QSqlRecord> {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!runHere(q, sql, binds, err))
            return std::nullopt;
        QSqlRecord r;
        const Wait::InStatement waiting;
        if (q.next())
            r = q.record();
        q.finish();
        return r;
    }, waitFor(db, sql));
}

std::optional<bool> hasRow(const QSqlDatabase& db, const QString& sql, const Binds& binds, Error* err)
{
    return Wait::run(db, [&]() -> std::optional<bool> {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!runHere(q, sql, binds, err))
            return std::nullopt;
        const Wait::InStatement waiting;
        const bool any = q.next();
        q.finish();
        return any;
    }, waitFor(db, sql));
}

DeleteOutcome DeleteIfUnreferenced(const QSqlDatabase& db, const QString& table, const QString& keyColumn,
                                   const QVariant& key, const std::vector<Reference>& references, Error* err)
{
    // Check and delete in one transaction, so that no row naming the key slips in between;
    // a caller's open transaction already covers both.
    std::optional<Transaction> tx;
    if (!InTransaction(db)) {
        tx.emplace(db);
        if (!tx->begin()) {
            if (err) {
                err->kind = tx->busy() ? Error::Busy : Error::Other;
                err->text = tx->lastError();
            }
            return DeleteOutcome::Failed;
        }
    }
    // Table and column names come from the program's own declarations, never from input.
    for (const Reference& r : references) {
        const auto used = hasRow(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :k").arg(r.table, r.column)
                                         + Dialect::of(db).limit(1),
                                 {{QStringLiteral(":k"), key}}, err);
        if (!used)
            return DeleteOutcome::Failed;
        if (*used)
            return DeleteOutcome::InUse;
    }
    const auto n = execCount(db, QStringLiteral("DELETE FROM %1 WHERE %2 = :k").arg(table, keyColumn),
                             {{QStringLiteral(":k"), key}}, err);
    if (!n)
        return DeleteOutcome::Failed;
    if (*n == 0)
        return DeleteOutcome::NotFound;
    if (tx && !tx->commit()) {
        if (err) {
            err->kind = tx->busy() ? Error::Busy : Error::Other;
            err->text = tx->lastError();
        }
        return DeleteOutcome::Failed;
    }
    return DeleteOutcome::Deleted;
}

} // namespace Sql
