#pragma once
// The data module: the program's one database connection, its scratch queries, and
// transactions. The engines' SQL and the stored forms of values lie in Dialect.h below it.
#include "Dialect.h"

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

namespace Sql {
struct Error;
}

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

struct pg_conn;
// Whether a PostgreSQL connection still has its server: a server that went away while the
// connection was idle shows once the socket is read (without waiting).
bool PgConnectionAlive(pg_conn* conn);
// Whether an open connection of any engine has lost its database (server gone, file gone).
bool ConnectionLost(const QSqlDatabase& db);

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
    // A lost connection is opened again when the event loop next runs (the caller has released
    // what it prepared on the old one by then), and the one message says what happened: still
    // unreachable, the standard text for a read and "…已中断,数据未保存…" for a write;
    // restored, "…已恢复。" with what the user has to do again (a write: "…数据未保存…",
    // never said of a read). Inside a cut-off transaction the user is told at once that nothing
    // was saved. A restore the user was already told of adds nothing.
    void reportError(const QSqlQuery& failed) const;
    void reportError(const Sql::Error& failed) const;
    // Without the failed statement: a lost connection counts as an action not done.
    void reportError() const;

    // Whether the connection is gone (server restarted, network dropped, file gone).
    bool connectionLost() const;
    // Opens the lost connection again with the settings it started with and sets it up as a
    // new one (session settings, scratch tables, the operator's name); nothing kept from the
    // old one is used again (generation()). A server still shutting down or starting up is
    // tried again after a short wait; after a failed restore the next one waits a little longer
    // (up to two seconds), so that a server that stays away does not hold up every statement,
    // and the connection stays closed until a later restore opens it. Refused while a
    // Transaction is open on it: a cut-off transaction is finished by its owner first and never
    // replayed. The same connection object is reopened, so open screens keep working.
    bool restore();
    // A statement of the connection failed because the connection was lost. unsaved: it may
    // have written, or a transaction was cut off: the user is told that nothing was saved (a
    // write is never sent again). The connection is opened again unless a transaction is open
    // on it; true when it is open.
    bool recover(bool unsaved);
    // The same without opening it again (a transaction found cut off).
    void connectionCut();
    // Tells the user, once, of a restore not told yet. A loss nobody reports is told (and the
    // connection opened again) by the data module itself when the event loop next runs.
    void noticeRestored();
    // Counts the openings of the connection: anything kept from an earlier one (a prepared
    // statement, a scratch table's rows) is prepared or filled again when this has moved on.
    quint64 generation() const { return m_generation; }
    // The operator's number, shown to the server's administrator beside the program and
    // workstation.
    void setOperatorNumber(const QString& number);

private:
    bool setOperatorTag() const;
    bool reopen();
    enum class Failure { Unknown, Other, NotDone, Unsaved };
    void report(Failure f);
    void tellRestored();
    // Tells an outage nobody has told yet, opening the connection again first.
    void settleOutage();
    void settleOutageLater();

    ConnectionParams m_params;
    std::unique_ptr<QSqlQuery> m_comm;
    std::unique_ptr<QSqlQuery> m_init;
    QString m_operatorNumber;
    quint64 m_generation = 0;
    // The loss of the connection, from the first failure it caused until the user has been
    // told of it (of the cut while it lasts, or of the restore).
    struct Outage {
        bool open = false;
        bool unsaved = false; // a write or a transaction failed with it
        bool notDone = false; // a read failed with it
        bool told = false;    // the cut was told: the restore goes unsaid
    };
    Outage m_outage;
    static constexpr int MaxRetryWaitMs = 2000;
    QElapsedTimer m_failedRestore; // since the last restore that failed
    int m_retryWaitMs = 0;
};

// The one data module of the program.
TDM& DM();

inline const char* const DbErrorText = "数据库连接出错,请检查!";
inline const char* const DbBusyText = "数据库忙,数据未保存,请稍后重试!";
inline const char* const DbRestoredText = "与数据库的连接曾经中断,现已恢复。";
inline const char* const DbRestoredUnsavedText = "与数据库的连接曾经中断,现已恢复。刚才的操作没有完成,数据未保存,请重新操作!";
inline const char* const DbRestoredRedoText = "与数据库的连接曾经中断,现已恢复。刚才的操作没有完成,请重新操作!";
inline const char* const DbCutUnsavedText = "与数据库的连接已中断,数据未保存,请稍后重新操作!";
inline const char* const BadInputText = "输入有误,请检查!";
