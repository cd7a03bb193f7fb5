#pragma once
// The data module: the program's one database connection, its scratch queries, the SQL
// dialect of each engine, value binding in the stored forms, and transactions.
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

enum class Engine { SQLite, PostgreSQL };

namespace Sql {
struct Error;
}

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
QString dayEnd(const QDate& d);   // "yyyy-MM-dd 23:59:59"
// The end of a period of whole days that ends with day d, as the open end of a half-open
// range ("col >= :start and col < :end"): the next day's "yyyy-MM-dd 00:00:00". A row stored
// at 23:59:59.500 (PostgreSQL keeps fractions) falls inside its day.
QString dayAfter(const QDate& d);
// Converts a C++ value to what the database stores (bool -> 0/1, date-time -> text).
QVariant toDb(const QVariant& v);
// Reads a stored date-time, whichever engine returned it.
QDateTime toDateTime(const QVariant& v);
} // namespace DbValue

// Binds a value in its stored form (always use this rather than QSqlQuery::bindValue for
// booleans and date-times).
void Bind(QSqlQuery& q, const QString& placeholder, const QVariant& value);
// Binds a day range: from the first day's 00:00:00 to the last day's 23:59:59.
void BindDayRange(QSqlQuery& q, const QString& startParam, const QString& endParam, const QDate& first, const QDate& last);

// Parses a number typed by a user; nothing for a text that is not a plain number or is not
// within the bounds of Money::validAmount.
std::optional<double> ParseNumber(const QString& text);
std::optional<int> ParseInt(const QString& text);

// A writing transaction that rolls back unless committed. On SQLite it starts IMMEDIATE so
// that two writers wait for each other instead of failing at once. One connection holds one
// transaction at a time: begin() refuses while another is open on it (use a Savepoint there).
class Transaction {
public:
    explicit Transaction(const QSqlDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool begin();
    bool commit();
    void rollback();
    bool active() const { return m_active; }
    QString lastError() const { return m_error; }
    // The begin or commit failed because the database stayed busy (nothing was written).
    bool busy() const { return m_busy; }

private:
    void finished();

    QSqlDatabase m_db;
    bool m_active = false;
    bool m_busy = false;
    QString m_error;
};

// Whether a Transaction is open on the connection.
bool InTransaction(const QSqlDatabase& db);

// A part of an open transaction that can be undone alone: rolls back to where it began
// unless released.
class Savepoint {
public:
    explicit Savepoint(const QSqlDatabase& db);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    bool begin(); // false when no transaction is open
    bool release();
    void rollback();
    bool active() const { return m_active; }
    QString lastError() const { return m_error; }

private:
    QSqlDatabase m_db;
    QString m_name;
    bool m_active = false;
    QString m_error;
};

struct ConnectionParams {
    Engine engine = Engine::SQLite;
    QString sqlitePath;       // SQLite: the database file
    QString host;             // PostgreSQL: host[:port]
    QString database;
    QString user;
    QString password;
};

// Adds a named connection for the parameters without opening it.
QSqlDatabase AddDatabase(const QString& connectionName, const ConnectionParams& params);
// The name a connection gives the server: program@workstation[/operator], one plain word.
QString ApplicationTag(const QString& operatorNumber = {});
// The planner settings of the program's connections for plain statements on PostgreSQL.
QStringList PostgresPlannerSettings();
// The page cache of every SQLite connection of the main and the maintenance programs.
QString SqlitePageCachePragma();
// Names the system's zone file in TZ when TZ is not set, at a program's start: with TZ unset,
// glibc checks the file's status on every conversion of a local date and time (each date a
// list reads from the server), a system call each. The zone stays the same.
void NameLocalZoneFile();
// Opens a named connection with the program's settings (busy timeout, private scratch tables).
bool OpenConnection(const QString& connectionName, const ConnectionParams& params, QString* error);

class TDM {
public:
    static constexpr const char* ConnectionName = "DrugDB1";

    bool connect(const ConnectionParams& params, QString* error = nullptr);
    void disconnect();
    bool connected() const;

    QSqlDatabase db() const;
    Dialect dialect() const { return Dialect(m_params.engine); }
    const ConnectionParams& params() const { return m_params; }

    // Shared scratch queries: used by one routine at a time (finish, prepare, bind, exec).
    QSqlQuery& CommQuery();
    QSqlQuery& InitQuery();
    // A new query on the connection, for a screen's own lists.
    QSqlQuery query() const { return QSqlQuery(db()); }

    // The standard failure report "数据库连接出错,请检查!" (caption "错误", error icon).
    // When the database stayed busy past the wait, "数据库忙,数据未保存,请稍后重试!" instead.
    // When the connection was lost, it is opened again first: restored, the user is told the
    // action was not saved and to repeat it; still unreachable, the standard text.
    void reportError(const QSqlQuery& failed) const;
    void reportError(const Sql::Error& failed) const;
    void reportError() const;

    // Whether the connection is gone (server restarted, network dropped, file gone).
    bool connectionLost() const;
    // Opens the lost connection again with the settings it started with and sets it up as a
    // new one (session settings, scratch tables, the operator's name). Refused while a
    // Transaction is open on it: a cut-off transaction is finished by its owner first and
    // never replayed. The same connection object is reopened, so open screens keep working.
    bool restore();
    // Tells the user once that the connection was lost and has been restored.
    void noticeRestored();
    // The operator's number, shown to the server's administrator beside the program and
    // workstation.
    void setOperatorNumber(const QString& number);

private:
    bool setOperatorTag() const;

    ConnectionParams m_params;
    std::unique_ptr<QSqlQuery> m_comm;
    std::unique_ptr<QSqlQuery> m_init;
    QString m_operatorNumber;
    // A restore nobody has told the user about yet (one made when a cut-off transaction ended).
    mutable bool m_restoredUntold = false;
    mutable bool m_cutTold = false;
    static constexpr int RestoreIntervalMs = 3000;
    QElapsedTimer m_lastRestore;
    bool m_lastRestoreOk = false;
};

// The one data module of the program.
TDM& DM();

inline const char* const DbErrorText = "数据库连接出错,请检查!";
inline const char* const DbBusyText = "数据库忙,数据未保存,请稍后重试!";
inline const char* const DbRestoredText = "与数据库的连接曾经中断,现已恢复。";
inline const char* const DbRestoredUnsavedText = "与数据库的连接曾经中断,现已恢复。刚才的操作没有完成,数据未保存,请重新操作!";
inline const char* const DbCutUnsavedText = "与数据库的连接已中断,数据未保存,请稍后重新操作!";
inline const char* const BadInputText = "输入有误,请检查!";
