#include "SqlError.h"

#include "Wait.h"

#include <QSqlDriver>
#include <QSqlError>

namespace Sql {

Error errorOf(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    Error out;
    // A statement refused before Qt took its text (a closed connection) counts as a read: the
    // user is not told that something was lost that may not have been a write.
    out.write = !q.lastQuery().isEmpty() && !isRead(q.lastQuery());
    if (e.type() == QSqlError::NoError) {
        // Qt refuses a statement on a closed connection with a warning and no error.
        if (!q.driver() || !q.driver()->isOpen() || q.driver()->isOpenError()) {
            out.kind = Error::Connection;
            out.text = QStringLiteral("database not open");
        }
        return out;
    }
    out.text = e.text();
    const QString code = e.nativeErrorCode();
    const QString lower = out.text.toLower();
    const bool lite = q.driver() && q.driver()->dbmsType() == QSqlDriver::SQLite;
    // PostgreSQL: SQLSTATE 23505 unique_violation, class 08 connection exceptions, 57P0x shutdown.
    // SQLite: extended codes 2067 (UNIQUE) and 1555 (PRIMARY KEY), 5/6 busy/locked.
    // The user's 取消: PostgreSQL's query_canceled, SQLite's SQLITE_INTERRUPT, or a wait for a lock
    // given up for it.
    if (code == QLatin1String("57014") || code == QLatin1String("9") || (Wait::onDatabaseThread() && Wait::cancelled())) {
        out.kind = Error::Cancelled;
        return out;
    }
    if (code == QLatin1String("23505") || code == QLatin1String("2067") || code == QLatin1String("1555")
        || lower.contains(QLatin1String("unique constraint")) || lower.contains(QLatin1String("duplicate key")))
        out.kind = Error::Unique;
    else if (code == QLatin1String("5") || code == QLatin1String("6") || lower.contains(QLatin1String("database is locked"))
             || lower.contains(QLatin1String("database table is locked")))
        out.kind = Error::Busy;
    // The SQLite driver calls any failed step a connection error: only its codes tell.
    else if ((e.type() == QSqlError::ConnectionError && !lite) || code.startsWith(QLatin1String("08"))
             // SQLite: the file could not be read or opened (a share that went away).
             || (lite && (code.toInt() % 256 == 10 || code.toInt() % 256 == 14))
             || code.startsWith(QLatin1String("57P0")) || !q.driver() || !q.driver()->isOpen()
             || lower.contains(QLatin1String("server closed the connection"))
             || lower.contains(QLatin1String("no connection to the server")))
        out.kind = Error::Connection;
    else
        out.kind = Error::Other;
    return out;
}

bool wentOut(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    if (e.type() == QSqlError::NoError || !q.driver() || !q.driver()->isOpen())
        return false;
    // The PostgreSQL driver's words for a statement it could not hand to the connection.
    return !e.driverText().contains(QLatin1String("Unable to send query"));
}

bool isRowWrite(const QString& sql)
{
    const QString head = sql.trimmed().left(6).toLower();
    return head == QLatin1String("insert") || head == QLatin1String("update") || head == QLatin1String("delete");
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

bool isRead(const QString& sql)
{
    const QString head = sql.trimmed().left(6).toLower();
    return head.startsWith(QLatin1String("select")) || head.startsWith(QLatin1String("with"));
}

} // namespace Sql
