#include "Sql.h"

#include <QSqlDriver>
#include <QSqlError>

namespace Sql {

Error errorOf(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    Error out;
    if (e.type() == QSqlError::NoError)
        return out;
    out.text = e.text();
    const QString code = e.nativeErrorCode();
    const QString lower = out.text.toLower();
    // PostgreSQL: SQLSTATE 23505 unique_violation, class 08 connection exceptions, 57P0x shutdown.
    // SQLite: extended codes 2067 (UNIQUE) and 1555 (PRIMARY KEY), 5/6 busy/locked.
    if (code == QLatin1String("23505") || code == QLatin1String("2067") || code == QLatin1String("1555")
        || lower.contains(QLatin1String("unique constraint")) || lower.contains(QLatin1String("duplicate key")))
        out.kind = Error::Unique;
    else if (code == QLatin1String("5") || code == QLatin1String("6") || lower.contains(QLatin1String("database is locked"))
             || lower.contains(QLatin1String("database table is locked")))
        out.kind = Error::Busy;
    else if (e.type() == QSqlError::ConnectionError || code.startsWith(QLatin1String("08"))
             // SQLite: the file could not be read or opened (a share that went away).
             || (q.driver() && q.driver()->dbmsType() == QSqlDriver::SQLite
                 && (code.toInt() % 256 == 10 || code.toInt() % 256 == 14))
             || code.startsWith(QLatin1String("57P0")) || !q.driver() || !q.driver()->isOpen()
             || lower.contains(QLatin1String("server closed the connection"))
             || lower.contains(QLatin1String("no connection to the server")))
        out.kind = Error::Connection;
    else
        out.kind = Error::Other;
    return out;
}

QString errorText(const QSqlQuery& q)
{
    return q.lastError().text();
}

void setError(QString* out, const QSqlQuery& q)
{
    if (out)
        *out = errorText(q);
}

namespace {

bool prepareAndExec(QSqlQuery& q, const QString& sql, const Binds& binds)
{
    if (!q.prepare(sql))
        return false;
    for (const auto& [name, value] : binds)
        Bind(q, name, value);
    return q.exec();
}

bool isRead(const QString& sql)
{
    const QString head = sql.trimmed().left(6).toLower();
    return head.startsWith(QLatin1String("select")) || head.startsWith(QLatin1String("with"));
}

// The program's connection was lost outside a transaction: it is opened again, and a read is
// run once more. A write is never repeated behind the user's back (it may have been done).
bool restoredAndRead(QSqlQuery& q, const QString& sql, const Binds& binds)
{
    const QSqlDatabase db = DM().db();
    if (!db.isValid() || q.driver() != db.driver() || InTransaction(db) || !errorOf(q).isConnection())
        return false;
    if (!DM().restore() || !isRead(sql))
        return false;
    if (!prepareAndExec(q, sql, binds))
        return false;
    DM().noticeRestored();
    return true;
}

} // namespace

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
StatementLog* currentLog = nullptr;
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
    StatementLog::note(sql, binds, false);
    bool ok = prepareAndExec(q, sql, binds) || restoredAndRead(q, sql, binds);
    if (!ok) {
        const Error e = errorOf(q);
        qWarning("statement failed: %s", qPrintable(e.text));
        if (err)
            *err = e;
    } else if (err) {
        *err = Error{};
    }
    return ok;
}

bool exec(const QSqlDatabase& db, const QString& sql, const Binds& binds, Error* err)
{
    QSqlQuery q(db);
    return run(q, sql, binds, err);
}

std::optional<int> execCount(const QSqlDatabase& db, const QString& sql, const Binds& binds, Error* err)
{
    QSqlQuery q(db);
    if (!run(q, sql, binds, err))
        return std::nullopt;
    return q.numRowsAffected();
}

std::optional<QVariant> scalar(const QSqlDatabase& db, const QString& sql, const Binds& binds, Error* err)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run(q, sql, binds, err))
        return std::nullopt;
    QVariant v;
    if (q.next())
        v = q.value(0);
    q.finish(); // an open SQLite statement would keep the file read-locked
    return v;
}

std::optional<std::vector<QSqlRecord>> rows(const QSqlDatabase& db, const QString& sql, const Binds& binds,
                                            Error* err)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run(q, sql, binds, err))
        return std::nullopt;
    std::vector<QSqlRecord> out;
    while (q.next())
        out.push_back(q.record());
    q.finish();
    return out;
}

std::optional<QSqlRecord> firstRow(const QSqlDatabase& db, const QString& sql, const Binds& binds, Error* err)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run(q, sql, binds, err))
        return std::nullopt;
    QSqlRecord r;
    if (q.next())
        r = q.record();
    q.finish();
    return r;
}

std::optional<bool> hasRow(const QSqlDatabase& db, const QString& sql, const Binds& binds, Error* err)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run(q, sql, binds, err))
        return std::nullopt;
    const bool any = q.next();
    q.finish();
    return any;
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
