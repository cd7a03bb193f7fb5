/*
 * Builds the SQL fragments that differ between SQLite and PostgreSQL, and converts values to and
 * from the text forms stored in the database. Dialect::of picks the engine from a connection's
 * driver name or a query's driver. Each Dialect method then returns text for the caller to splice
 * into a statement. Bind passes every bound value through DbValue::toDb first, and
 * DbValue::toDateTime reads back either native date values or that stored text.
 */
#include "Dialect.h"

#include <QSqlDriver>

// ---- Dialect ---------------------------------------------------------------

Dialect Dialect::of(const QSqlDatabase& db)
{
    // Any driver other than QPSQL counts as SQLite.
    return Dialect(db.driverName() == QLatin1String("QPSQL") ? Engine::PostgreSQL : Engine::SQLite);
}

Dialect Dialect::of(const QSqlQuery& q)
{
    // A query with no driver yet falls through to SQLite.
    const QSqlDriver* drv = q.driver();
    if (drv && drv->dbmsType() == QSqlDriver::PostgreSQL)
        return Dialect(Engine::PostgreSQL);
    return Dialect(Engine::SQLite);
}

QString Dialect::today() const
{
    return isPostgres() ? QStringLiteral("LOCALTIMESTAMP(0)")
                        : QStringLiteral("datetime('now','localtime','start of day')");
}

QString Dialect::ciLike(const QString& column, const QString& param) const
{
    // SQLite's LIKE ignores ASCII case and uses COLLATE NOCASE indexes; PostgreSQL's ILIKE
    // never uses an index, so compare upper-cased texts against upper(col) indexes.
    // PostgreSQL takes a backslash as escape character unless told otherwise: ESCAPE '' keeps
    // a typed backslash literal, as SQLite's LIKE (which has no escape character) does.
    if (isPostgres())
        return QStringLiteral("upper(%1) LIKE upper(%2) ESCAPE ''").arg(column, param);
    return QStringLiteral("%1 LIKE %2").arg(column, param);
}

QString Dialect::round(const QString& expr, int decimals) const
{
    // PostgreSQL's two-argument round takes numeric, not double precision, so the value is cast
    // there and back to double.
    if (isPostgres())
        return QStringLiteral("cast(round(cast(%1 as numeric),%2) as double precision)").arg(expr).arg(decimals);
    return QStringLiteral("round(%1,%2)").arg(expr).arg(decimals);
}

QString Dialect::concat(const QStringList& parts) const
{
    return QLatin1Char('(') + parts.join(QStringLiteral(" || ")) + QLatin1Char(')');
}

QString Dialect::limit(int rows) const
{
    return QStringLiteral(" LIMIT %1").arg(rows);
}

QString Dialect::addDays(const QString& expr, int days) const
{
    // With a negative count the sign comes from the number, e.g. -3 gives interval '-3 days'.
    if (isPostgres())
        return QStringLiteral("(%1 + interval '%2 days')").arg(expr).arg(days);
    // Only a non-negative count gets a prefixed '+', since a negative number already carries its
    // '-': 5 gives '+5 days', -3 gives '-3 days'.
    return QStringLiteral("datetime(%1, '%2%3 days')").arg(expr, days >= 0 ? QStringLiteral("+") : QString()).arg(days);
}

QString Dialect::daysBetween(const QString& earlier, const QString& later) const
{
    if (isPostgres())
        return QStringLiteral("(EXTRACT(EPOCH FROM (%2 - %1)) / 86400.0)").arg(earlier, later);
    return QStringLiteral("(julianday(%2) - julianday(%1))").arg(earlier, later);
}

QString Dialect::stringAgg(const QString& expr, const QString& separator) const
{
    if (isPostgres())
        return QStringLiteral("string_agg(%1, %2)").arg(expr, separator);
    return QStringLiteral("group_concat(%1, %2)").arg(expr, separator);
}

// ---- Values ----------------------------------------------------------------

namespace DbValue {

QString dateTimeText(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString dayStart(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QString dayAfter(const QDate& d)
{
    return dayStart(d.addDays(1));
}

QVariant toDb(const QVariant& v)
{
    // A null is returned unchanged so that it is bound as NULL.
    if (v.isNull())
        return v;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return QVariant(v.toBool() ? 1 : 0);
    case QMetaType::QDateTime:
        return QVariant(dateTimeText(v.toDateTime()));
    case QMetaType::QDate:
        // A plain date is stored as the start of its day, in the same text form as a date and
        // time.
        return QVariant(dayStart(v.toDate()));
    default:
        return v;
    }
}

QDateTime toDateTime(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    // The stored form is tried first, then ISO text, then the first ten characters read as a date
    // at the start of that day; anything else yields an invalid QDateTime.
    QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

} // namespace DbValue

void Bind(QSqlQuery& q, const QString& placeholder, const QVariant& value)
{
    q.bindValue(placeholder, DbValue::toDb(value));
}
