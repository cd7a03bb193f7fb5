#pragma once
// The SQL of the two engines: the few places where it differs, and the stored forms of values
// (date-times as text, booleans as 0/1) with the binding that writes them.
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

enum class Engine { SQLite, PostgreSQL };

// The few places where the two engines' SQL differs.
class Dialect {
public:
    explicit Dialect(Engine e = Engine::SQLite) : m_engine(e) {}
    static Dialect of(const QSqlDatabase& db);
    static Dialect of(const QSqlQuery& q);

    Engine engine() const { return m_engine; }
    bool isPostgres() const { return m_engine == Engine::PostgreSQL; }
    // Today's date as the database sees it (the text that statements embed).
    QString today() const;
    // Case-insensitive LIKE of a column against a bound pattern: % and _ are wildcards, a
    // backslash is an ordinary character on both engines.
    QString ciLike(const QString& column, const QString& param) const;
    // A numeric expression rounded to a number of decimals (a double on both engines).
    QString round(const QString& expr, int decimals) const;
    // String concatenation of SQL expressions.
    QString concat(const QStringList& parts) const;
    // Row limit clause, placed at the end of a SELECT.
    QString limit(int rows) const;
    // A date-time expression moved by a number of days (negative goes back).
    QString addDays(const QString& expr, int days) const;
    // Day difference between two date-time expressions (later minus earlier).
    QString daysBetween(const QString& earlier, const QString& later) const;
    // Aggregate joining the texts of a group with a separator (a quoted SQL literal); the
    // order of the pieces is the engine's scan order.
    QString stringAgg(const QString& expr, const QString& separator) const;

private:
    Engine m_engine;
};

// Stored forms of values: date-times 'yyyy-MM-dd HH:mm:ss', booleans 0/1.
namespace DbValue {
QString dateTimeText(const QDateTime& dt);
QString dayStart(const QDate& d); // "yyyy-MM-dd 00:00:00"
// The open end of a period of whole days that ends with day d ("col < :end"): the next day's
// "yyyy-MM-dd 00:00:00".
QString dayAfter(const QDate& d);
// Converts a C++ value to what the database stores (bool -> 0/1, date-time -> text).
QVariant toDb(const QVariant& v);
// Reads a stored date-time, whichever engine returned it.
QDateTime toDateTime(const QVariant& v);
} // namespace DbValue

// Binds a value in its stored form (always use this rather than QSqlQuery::bindValue for
// booleans and date-times).
void Bind(QSqlQuery& q, const QString& placeholder, const QVariant& value);
