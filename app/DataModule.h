#pragma once
// The data module: the program's one database connection, its scratch queries, and
// transactions. The engines' SQL and the stored forms of values lie in Dialect.h below it.
#include "Activity.h"
#include "Dialect.h"
#include "Outage.h"
#include "SqlError.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>


// Parses a number typed by a user; nothing for a text that is not a plain number or is not
// within the bounds of Money::validAmount.
std::optional<double> ParseNumber(const QString& text);
std::optional<int> ParseInt(const QString& text);

// What became of a write whose reply was lost with the connection.
enum class Outcome { Stored, NotStored, Unknown };

// What a write whose outcome was lost needs to be looked up later: its transaction on the server
// (PostgreSQL), or its own key (a ticket, a receipt's keys).
struct PendingWrite {
    QString connection;   // the connection it ran on
    QString token;        // the random token its transaction stored (WriteToken)
    QString what;         // the action it belonged to ("药品出库")
    qint64 txid = 0;      // PostgreSQL: the transaction's id, 0 when unknown
    int backend = 0;      // PostgreSQL: the server process that ran it
    bool valid() const { return !connection.isEmpty(); }
    // Whether its outcome can be looked up later: by its token, or by the transaction's id.
    bool canLookUp() const { return !token.isEmpty() || txid > 0; }
};

// A writing transaction that rolls back unless committed. On SQLite it starts IMMEDIATE so
// that two writers wait for each other instead of failing at once (the lists' open statements
// on the connection are reset first: a connection holding a read is not made to wait). One
// connection holds one transaction at a time: begin() refuses while another is open on it (use
// a Savepoint there).
class Transaction {
public:
    explicit Transaction(const QSqlDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool begin();
    // True once stored: also when the reply to COMMIT was lost with the connection and the data
    // module found the transaction stored (foundStored()). False: outcome() says whether
    // nothing was stored or that could not be found out (error().unknownOutcome).
    bool commit();
    void rollback();
    bool active() const { return m_active; }
    QString lastError() const { return m_error.text; }
    // The failure of begin() or commit(), classified as a statement's.
    Sql::Error error() const { return m_error; }
    // The begin or commit failed because the database stayed busy (nothing was written).
    bool busy() const { return m_error.isBusy(); }
    Outcome outcome() const { return m_outcome; }
    bool foundStored() const { return m_foundStored; }
    // What a later look-up of this transaction needs (after an unknown outcome).
    PendingWrite pending() const { return m_pending; }

private:
    // The statements themselves, on the database thread (Wait.h).
    bool beginHere();
    bool commitHere();
    void rollbackHere();
    void finished();

    QSqlDatabase m_db;
    bool m_active = false;
    Sql::Error m_error;
    Outcome m_outcome = Outcome::NotStored;
    bool m_foundStored = false;
    PendingWrite m_pending;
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
// Names the activity on db's connection while it lives (nothing on SQLite, whose waits cannot
// tell who holds the file).
class AnnounceActivity {
public:
    AnnounceActivity(const QSqlDatabase& db, Activity activity);
    ~AnnounceActivity();
    AnnounceActivity(const AnnounceActivity&) = delete;
    AnnounceActivity& operator=(const AnnounceActivity&) = delete;

private:
    QSqlDatabase m_db;
    QString m_before;
};
// The planner settings of the program's connections for plain statements on PostgreSQL.
QStringList PostgresPlannerSettings();
// The server's side of the program's plain PostgreSQL connections: keepalives, and a transaction
// left idle ended (not for the lists' cursors, whose read-only transaction stays open while a
// list is shown).
QStringList PostgresOrphanSettings();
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

    // Whether the connection is gone (server restarted, network dropped, file gone).
    bool connectionLost() const;
    // Opens the lost connection again with the settings it started with and sets it up as a
    // new one (session settings, scratch tables, the operator's name); nothing kept from the
    // old one is used again (generation()). A server still shutting down or starting up is
    // tried again after a short wait; after a failed restore the next one waits a little longer
    // (up to two seconds), so that a server that stays away does not hold up every statement
    // (force: tried anyway, for the user's next key or click), and the connection stays closed
    // until a later restore opens it. Refused while a Transaction is open on it: a cut-off
    // transaction is finished by its owner first and never replayed. The same connection object
    // is reopened, so open screens keep working. A restore nobody has been told of yet is told
    // ("…已恢复。") once the window is free (no box or dialog open, no transaction).
    bool restore(bool force = false);
    // --- What the user is told (the data module shows no box itself: Notice.h says its words).
    // The connection as the user has been told of it (Outage.h).
    Outage::State outage() const;
    // A statement failed with the lost connection (Sql.h and Transaction tell the data module):
    // a read cut off, a write not stored, or a write whose reply was lost and could not be looked
    // up (kept as unsure(), looked up before the next write and once the connection is back).
    // A loss of the same outage the user heard of already adds nothing, unless a caller reports
    // it (reported: the user's action failed and is told again).
    void noteLoss(const Sql::Error& failed, const PendingWrite& write = {}, bool reported = false);
    // The one word for what the user has not been told, after asking whether the database
    // answers again (and looking an unsure write up); empty when nothing is untold. The window's
    // thread (it waits as the window waits).
    Outage::Said takeWord();
    // A caller told the user of the last loss in its own words (a sale whose outcome is
    // unknown): the data module adds nothing, and an unsure write is the caller's to look up
    // before its redo (the data module still looks it up before another write, not when the
    // connection is back).
    void lossTold();
    // The write whose outcome is not known (invalid when none).
    PendingWrite unsure() const;
    // A write that began while an earlier write's outcome was not known is not sent: the
    // earlier one is looked up (unless the connection opened again on the way did so). Unknown
    // still: *error a lost connection of unknown outcome. Found: *error of kind Earlier (the
    // word says what became of it: the user decides again). The database thread
    // (Transaction::begin).
    void refuseAfterUnsure(Sql::Error* error);
    // The name of what the user is doing (the screen's function, "药品出库"), given to the writes
    // it makes, so that a write looked up later is named.
    void setActionName(const QString& name);
    QString actionName() const;
    // lookUp() before a sale or receipt whose outcome was lost is done again: the caller tells
    // the user (an unknown outcome counts as told).
    Outcome lookUpBeforeRedo(const PendingWrite& write);
    // Before the user's key or click is handled: a connection dropped while the program stood
    // idle is opened again, whatever the wait between tries.
    void restoreForInput();
    // What became of a write whose reply was lost: by its token (a row the transaction stored
    // with its work; on PostgreSQL a server process still holding it is ended first, so that it
    // cannot commit later). Unknown while the database cannot be reached. Asked on a connection
    // of its own (SQLite: the file, once it can be read again).
    Outcome lookUp(const PendingWrite& write);
    // Whether the database answers now: a connection of its own, given a short time. A path the
    // wait found dead a moment ago is not tried again (the user hears first).
    bool reachable();
    // Something that keeps a statement prepared on the connection between runs (a list over a
    // scratch table) lets go of it before the connection is opened again (release runs then):
    // freed on the new one, its name would not exist there. Withdrawn when the owner goes.
    void keepsStatements(const void* owner, std::function<void()> release);
    void releasedStatements(const void* owner);
    // Counts the openings of the connection: anything kept from an earlier one (a prepared
    // statement, a scratch table's rows) is prepared or filled again when this has moved on.
    quint64 generation() const { return m_generation; }
    // The operator's number, shown to the server's administrator beside the program and
    // workstation.
    void setOperatorNumber(const QString& number);

private:
    bool setOperatorTag() const;
    bool reopen();
    // The work of restore(), lookUp() and reachable() on the database thread (Wait.h).
    bool restoreHere(bool force);
    Outcome lookUpHere(const QSqlDatabase& source, const PendingWrite& write);
    bool reachableHere();
    // Moves the outage state (any thread); a word said by the step waits in m_word.
    void move(Outage::Event event);
    // Looks the unsure write up, and moves the state by what was found (the database thread).
    void resolveUnsure();

    ConnectionParams m_params;
    // The open connection, kept here: Qt gives a connection by its name only to the thread that
    // made it, and the database thread runs its statements (Wait.h).
    QSqlDatabase m_db;
    std::vector<std::pair<const void*, std::function<void()>>> m_keepers;
    std::unique_ptr<QSqlQuery> m_comm;
    std::unique_ptr<QSqlQuery> m_init;
    QString m_operatorNumber;
    quint64 m_generation = 0;
    // The outage: moved from both threads, so under a lock.
    mutable std::mutex m_outageLock;
    Outage::State m_state = Outage::State::Up;
    Outage::Said m_word;     // said by a step, not yet shown
    PendingWrite m_unsure;   // the write whose outcome is not known
    bool m_unsureOwned = false; // its caller looks it up before its redo
    QString m_actionName;
    bool m_hasTokens = false; // the database has the token table (an older one may not)
    static constexpr int MaxRetryWaitMs = 2000;
    QElapsedTimer m_failedRestore; // since the last restore that failed
    int m_retryWaitMs = 0;

    friend class Transaction;
};

// Deletes the write tokens older than a couple of weeks (a write still unsure after so long is
// not looked up any more).
bool ClearOldWriteTokens(const QSqlDatabase& db, Sql::Error* error);

// The one data module of the program.
TDM& DM();

inline const char* const DbErrorText = "数据库连接出错,请检查!";
inline const char* const DbBusyText = "数据库忙,数据未保存,请稍后重试!";
inline const char* const BadInputText = "输入有误,请检查!";
