#include "DataModule.h"

#include "KeptStatements.h"
#include "Money.h"
#include "Msg.h"
#include "SchemaSource.h"
#include "SqlError.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QLocale>

#include <cmath>
#include <ctime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <libpq-fe.h>

std::optional<double> ParseNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // Nothing typed anywhere is as large as the largest amount (1e308 would make balances
    // infinite).
    if (!ok || !Money::validAmount(v))
        return std::nullopt;
    return v;
}

std::optional<int> ParseInt(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// ---- Transaction -----------------------------------------------------------

namespace {
// Open transactions per connection name: one connection runs one transaction at a time, and
// a nested begin would either fail (SQLite) or be folded into the outer one (PostgreSQL).
// Connections of other threads (other tills in tests, workers) count too: guarded.
QMutex openTransactionsLock;
QHash<QString, int>& openTransactions()
{
    static QHash<QString, int> open;
    return open;
}
} // namespace

namespace {

bool isMainConnection(const QSqlDatabase& db)
{
    return db.connectionName() == QLatin1String(TDM::ConnectionName);
}

} // namespace

bool InTransaction(const QSqlDatabase& db)
{
    const QMutexLocker lock(&openTransactionsLock);
    return openTransactions().value(db.connectionName()) > 0;
}

Transaction::Transaction(const QSqlDatabase& db)
    : m_db(db)
{
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

bool Transaction::begin()
{
    if (m_active || InTransaction(m_db)) {
        m_error = QStringLiteral("a transaction is already open on this connection");
        qWarning("%s (use a Savepoint inside it)", qPrintable(m_error));
        return false;
    }
    QSqlQuery q(m_db);
    const bool pg = Dialect::of(m_db).isPostgres();
    const QString begin = pg ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
    // Nothing is written yet: a connection lost since the last action (found before the BEGIN
    // goes out, or by its failure, a closed connection's "database not open" too) is opened
    // again and the transaction begins on it.
    const bool main = isMainConnection(m_db);
    bool restored = main && DM().connectionLost() && DM().recover(false);
    bool ok = q.exec(begin);
    if (!ok && main && Sql::errorOf(q).isConnection() && DM().recover(false)) {
        restored = true;
        ok = q.exec(begin);
    }
    if (ok && restored)
        DM().noticeRestored();
    if (!ok) {
        const Sql::Error e = Sql::errorOf(q);
        m_error = e.text;
        m_busy = e.isBusy();
        return false;
    }
    m_active = true;
    const QMutexLocker lock(&openTransactionsLock);
    ++openTransactions()[m_db.connectionName()];
    return true;
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("COMMIT"))) {
        m_error = q.lastError().text();
        m_busy = Sql::errorOf(q).isBusy();
        if (isMainConnection(m_db) && Sql::errorOf(q).isConnection())
            DM().connectionCut();
        rollback();
        return false;
    }
    finished();
    return true;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    QSqlQuery q(m_db);
    // A transaction cut off by a lost connection is gone on the server. The connection is
    // opened again by the next statement, after the owner's prepared statements have been
    // released on the old one (on a new one they would not exist).
    if (!q.exec(QStringLiteral("ROLLBACK")) && isMainConnection(m_db) && Sql::errorOf(q).isConnection())
        DM().connectionCut();
    finished();
}

void Transaction::finished()
{
    m_active = false;
    const QMutexLocker lock(&openTransactionsLock);
    auto& open = openTransactions();
    const QString name = m_db.connectionName();
    if (--open[name] <= 0)
        open.remove(name);
}

// ---- Savepoint -------------------------------------------------------------

Savepoint::Savepoint(const QSqlDatabase& db)
    : m_db(db)
{
    static int counter = 0;
    m_name = QStringLiteral("sp_%1").arg(++counter);
}

Savepoint::~Savepoint()
{
    if (m_active)
        rollback();
}

bool Savepoint::begin()
{
    if (m_active || !InTransaction(m_db)) {
        m_error = QStringLiteral("a savepoint needs an open transaction");
        qWarning("%s", qPrintable(m_error));
        return false;
    }
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SAVEPOINT ") + m_name)) {
        m_error = q.lastError().text();
        return false;
    }
    m_active = true;
    return true;
}

bool Savepoint::release()
{
    if (!m_active)
        return false;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_name)) {
        m_error = q.lastError().text();
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

void Savepoint::rollback()
{
    if (!m_active)
        return;
    QSqlQuery q(m_db);
    // Back to the savepoint, then forget it: the outer transaction goes on.
    if (q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name))
        q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
    m_active = false;
}

// ---- Connections -----------------------------------------------------------

QSqlDatabase AddDatabase(const QString& name, const ConnectionParams& p)
{
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase db;
    if (p.engine == Engine::SQLite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(p.sqlitePath);
        // Other workstations may hold the file briefly: wait instead of failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        QString host = p.host;
        const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
        if (colon > 0 && !host.startsWith(QLatin1Char('/'))) {
            db.setPort(host.mid(colon + 1).toInt());
            host = host.left(colon);
        }
        db.setHostName(host);
        db.setDatabaseName(p.database);
        db.setUserName(p.user);
        db.setPassword(p.password);
        // The server's administrator tells the workstations apart by this name.
        // A server that does not answer is given up after a few seconds, not the system's minutes.
        db.setConnectOptions(QStringLiteral("application_name=") + ApplicationTag() + QStringLiteral(";connect_timeout=5"));
    }
    return db;
}

QString ApplicationTag(const QString& operatorNumber)
{
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("kelvaro");
    QString tag = program + QLatin1Char('@') + QSysInfo::machineHostName();
    if (!operatorNumber.isEmpty())
        tag += QLatin1Char('/') + operatorNumber;
    // Connect options are a space-separated list and the server keeps plain ASCII: one word.
    QString out;
    for (const QChar c : tag) {
        const bool plain = c.unicode() < 128 && (c.isLetterOrNumber() || c == u'@' || c == u'/' || c == u'.' || c == u'-' || c == u'_');
        out += plain ? c : QChar(u'_');
    }
    return out.left(63);
}

void NameLocalZoneFile()
{
    // Set but empty means UTC to glibc: only an unset TZ is named.
    if (qEnvironmentVariableIsSet("TZ") || !QFile::exists(QStringLiteral("/etc/localtime")))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

QStringList PostgresPlannerSettings()
{
    return {
        // Short statements only: compiling plans costs more than it saves here.
        QStringLiteral("SET jit TO off"),
        // Starting a parallel worker took 25-30 ms on the test server, where the default prices
        // it at about 1.5 ms of work: the dictionary's count of 190,000 drugs ran 40-70 ms in
        // parallel and 13 ms alone. Large statements (year-long sums) still go parallel.
        QStringLiteral("SET parallel_setup_cost TO 10000"),
    };
}

QString SqlitePageCachePragma()
{
    // 160 MB, taken only as pages are read: at ten years' size the till's broad searches read
    // more pages than 32 or 64 MB hold (a tenth slower with them), the maintenance program's
    // period deletes change index pages all over a table of millions of rows, and a year of a
    // busy store's sale lines in the period index (two million, 132 MB) must stay for the next
    // report over it (with 128 MB a year's sums read again took 0.58 s instead of 0.45). No
    // memory-mapped reads: a map covers only the start of a file that grows to gigabytes, and
    // commits were slower.
    return QStringLiteral("PRAGMA cache_size=-163840");
}

namespace {

// The bound of all SQLite memory of the process (page caches and sorts of every connection
// together), set by every connection the data module opens.
QString SqliteMemoryBoundPragma()
{
    // Each connection may cache 160 MB and sort as much again in memory, and a screen opens
    // several (the stock query sums its three pages on a connection each): together they took
    // the program past 600 MB at ten years' size. Near this bound every connection's cache
    // reuses its own pages instead of growing, and sorts go on in temporary files, so one
    // connection alone still keeps its whole cache.
    return QStringLiteral("PRAGMA soft_heap_limit=%1").arg(176LL << 20);
}

} // namespace

namespace {

// Session settings and the connection's private scratch tables.
bool SetUpSession(const QSqlDatabase& db, Engine engine, QString* error)
{
    QSqlQuery q(db);
    if (engine == Engine::SQLite) {
        q.exec(SqlitePageCachePragma());
        q.exec(SqliteMemoryBoundPragma());
        // The journal stays a rollback journal (client mode may open the file on a shared folder),
        // but its file is kept between transactions with its header cleared: creating and
        // deleting it gave every commit a file to allocate blocks for and a delete (a settlement's
        // commit at ten years' size 6.6 against 5.5 ms). Past 4 MB it is cut back after the
        // commit. The price: a statement outside a transaction looks into the kept file (about
        // 20 us more).
        q.exec(QStringLiteral("PRAGMA journal_mode=PERSIST"));
        q.exec(QStringLiteral("PRAGMA journal_size_limit=4194304"));
    }
    if (engine == Engine::PostgreSQL) {
        q.exec(QStringLiteral("SET client_min_messages TO warning"));
        q.exec(QStringLiteral("SET standard_conforming_strings TO on"));
        for (const QString& setting : PostgresPlannerSettings())
            q.exec(setting);
    }
    // Scratch tables private to this connection (both engines look in the temporary schema first),
    // in one transaction: on PostgreSQL each statement alone was a commit that waited for the log
    // to reach the disk (5 to 40 ms each, at every start and for every connection of a sum).
    QSqlDatabase session = db;
    if (!session.transaction()) {
        if (error)
            *error = session.lastError().text();
        return false;
    }
    for (const QString& stmt : Schema::scratchTableStatements(engine)) {
        if (!q.exec(stmt)) {
            if (error)
                *error = q.lastError().text();
            q.finish();
            session.rollback();
            return false;
        }
    }
    if (!session.commit()) {
        if (error)
            *error = session.lastError().text();
        return false;
    }
    return true;
}

} // namespace

bool OpenConnection(const QString& name, const ConnectionParams& p, QString* error)
{
    QSqlDatabase db = AddDatabase(name, p);
    if (p.engine == Engine::SQLite && !QFile::exists(p.sqlitePath)) {
        // QSQLITE would create an empty file: the database is delivered built.
        if (error)
            *error = QStringLiteral("数据库文件不存在：") + p.sqlitePath;
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return false;
    }
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return false;
    }
    // Settings and private scratch tables; the first failure closes and removes the connection
    // (after the query is gone, so that nothing still uses it).
    QString failure;
    const bool failed = !SetUpSession(db, p.engine, &failure);
    if (failed) {
        if (error)
            *error = failure;
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return false;
    }
    return true;
}

bool TDM::connect(const ConnectionParams& params, QString* error)
{
    disconnect();
    if (!OpenConnection(QString::fromLatin1(ConnectionName), params, error))
        return false;
    m_params = params;
    ++m_generation;
    return true;
}

void TDM::disconnect()
{
    m_comm.reset();
    m_init.reset();
    m_outage = {};
    m_failedRestore.invalidate();
    m_retryWaitMs = 0;
    const QString name = QString::fromLatin1(ConnectionName);
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen() && !Dialect::of(db).isPostgres()) {
                // The planner's statistics on SQLite: its own pass at close analyzes the tables whose
                // indexes this session's statements would have chosen better with them (never
                // analyzed, or grown 25 times since), so a store's database gets them as it grows.
                QSqlQuery q(db);
                q.exec(QStringLiteral("PRAGMA optimize"));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

bool TDM::connected() const
{
    const QString name = QString::fromLatin1(ConnectionName);
    return QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen();
}

QSqlDatabase TDM::db() const
{
    return QSqlDatabase::database(QString::fromLatin1(ConnectionName), false);
}

QSqlQuery& TDM::CommQuery()
{
    if (!m_comm)
        m_comm = std::make_unique<QSqlQuery>(db());
    return *m_comm;
}

QSqlQuery& TDM::InitQuery()
{
    if (!m_init)
        m_init = std::make_unique<QSqlQuery>(db());
    return *m_init;
}

void TDM::reportError(const QSqlQuery& failed) const
{
    reportError(Sql::errorOf(failed));
}

void TDM::reportError(const Sql::Error& e) const
{
    qWarning("database error: %s", qPrintable(e.text));
    // A writer that waited its full time for another workstation wrote nothing: say so
    // instead of a connection failure.
    if (e.isBusy()) {
        Msg::error(QString::fromUtf8(DbBusyText));
        return;
    }
    const Failure f = !e.isConnection() ? Failure::Other : e.write ? Failure::Unsaved : Failure::NotDone;
    const_cast<TDM*>(this)->report(f);
}

void TDM::reportError() const
{
    const_cast<TDM*>(this)->report(Failure::Unknown);
}

void TDM::report(Failure f)
{
    const bool lost = connectionLost();
    if (f == Failure::Unknown)
        f = lost ? Failure::NotDone : Failure::Other;
    if (f == Failure::Other && !lost) {
        Msg::error(QString::fromUtf8(DbErrorText));
        return;
    }
    m_outage.open = true;
    m_outage.unsaved = m_outage.unsaved || f == Failure::Unsaved;
    m_outage.notDone = m_outage.notDone || f != Failure::Unsaved;
    if (lost && InTransaction(db())) {
        // The connection waits for the transaction's owner to end it (then it is opened
        // again): what was being written is lost either way.
        m_outage.told = true;
        Msg::error(QString::fromUtf8(DbCutUnsavedText));
        return;
    }
    if (lost) {
        // Opened again, and told, when the event loop next runs: by then the caller has
        // released what it prepared on the old connection (released on the new one, its name
        // would not exist there). Each action that failed is told, also while the server stays
        // away after an earlier one was.
        m_outage.told = false;
        settleOutageLater();
        return;
    }
    tellRestored();
}

void TDM::settleOutage()
{
    // Told already, or the caller's own report came first.
    if (!m_outage.open || m_outage.told || !QSqlDatabase::contains(QString::fromLatin1(ConnectionName)) || InTransaction(db()))
        return;
    if (connectionLost() && !restore()) {
        m_outage.told = true;
        Msg::error(QString::fromUtf8(m_outage.unsaved ? DbCutUnsavedText : DbErrorText));
        return;
    }
    tellRestored();
}

void TDM::settleOutageLater()
{
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] { DM().settleOutage(); });
}

void TDM::tellRestored()
{
    const Outage o = m_outage;
    m_outage = {};
    if (o.unsaved)
        Msg::error(QString::fromUtf8(DbRestoredUnsavedText));
    else if (o.notDone)
        Msg::error(QString::fromUtf8(DbRestoredRedoText));
    else
        Msg::info(QString::fromUtf8(DbRestoredText));
}

bool PgConnectionAlive(pg_conn* conn)
{
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return false;
    // A server that went away while the workstation was idle: the socket shows it once read.
    return PQconsumeInput(conn) != 0 && PQstatus(conn) == CONNECTION_OK;
}

bool ConnectionLost(const QSqlDatabase& db)
{
    if (!db.isOpen())
        return true;
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (h.isValid() && (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0))
        return !PgConnectionAlive(*static_cast<PGconn* const*>(h.constData()));
    if (!Dialect::of(db).isPostgres())
        return !QFile::exists(db.databaseName());
    return false;
}

bool TDM::connectionLost() const
{
    const QString name = QString::fromLatin1(ConnectionName);
    if (!QSqlDatabase::contains(name))
        return false; // never connected: nothing to restore
    return ConnectionLost(db());
}

bool TDM::restore()
{
    const QString name = QString::fromLatin1(ConnectionName);
    if (!QSqlDatabase::contains(name) || InTransaction(db()))
        return false;
    // A server that stays away: not asked again on every statement.
    if (m_failedRestore.isValid() && m_failedRestore.elapsed() < m_retryWaitMs)
        return false;
    // Nothing prepared on the old connection is run or released on the new one, where its
    // name would not exist (or would name another statement).
    if (m_comm)
        m_comm->clear();
    if (m_init)
        m_init->clear();
    LiteStatements::instance().forget(db().driver());
    // A server shutting down or starting up refuses at once, for a moment: a few short waits.
    // One that did not answer (a network gone) is not waited for again now.
    for (const int waitMs : {0, 100, 200}) {
        if (waitMs > 0)
            QThread::msleep(static_cast<unsigned long>(waitMs));
        QElapsedTimer took;
        took.start();
        const bool reopened = reopen();
        if (!reopened && took.elapsed() > 1000)
            break;
        if (reopened) {
            qWarning("database connection restored");
            m_failedRestore.invalidate();
            m_retryWaitMs = 0;
            ++m_generation;
            // A cut the user was told of ends unsaid; any other is told once, by the caller's
            // report or else when the event loop next runs.
            if (m_outage.told) {
                m_outage = {};
            } else {
                m_outage.open = true;
                settleOutageLater();
            }
            return true;
        }
    }
    m_failedRestore.start();
    m_retryWaitMs = std::clamp(m_retryWaitMs * 2, 250, MaxRetryWaitMs);
    return false;
}

bool TDM::reopen()
{
    QSqlDatabase d = db();
    d.close();
    if (m_params.engine == Engine::SQLite && !QFile::exists(m_params.sqlitePath))
        return false; // QSQLITE would create an empty file in its place
    if (!d.open()) {
        qWarning("reconnect failed: %s", qPrintable(d.lastError().text()));
        return false;
    }
    QString error;
    if (!SetUpSession(d, m_params.engine, &error) || !setOperatorTag()) {
        qWarning("reconnect failed: %s", qPrintable(error));
        d.close();
        return false;
    }
    return true;
}

bool TDM::recover(bool unsaved)
{
    m_outage.open = true;
    m_outage.unsaved = m_outage.unsaved || unsaved;
    if (restore())
        return true;
    // Still away (or a transaction is open): told when the event loop next runs, unless the
    // caller reports it first.
    settleOutageLater();
    return false;
}

void TDM::connectionCut()
{
    m_outage.open = true;
    m_outage.unsaved = true;
    // Opened again (and told) when the event loop next runs: by then the transaction's owner
    // has released what it prepared on the old connection.
    settleOutageLater();
}

void TDM::noticeRestored()
{
    if (!m_outage.open || m_outage.told || !connected() || connectionLost())
        return;
    tellRestored();
}

void TDM::setOperatorNumber(const QString& number)
{
    m_operatorNumber = number;
    setOperatorTag();
}

bool TDM::setOperatorTag() const
{
    if (m_params.engine != Engine::PostgreSQL || m_operatorNumber.isEmpty() || !connected())
        return true;
    // A plain statement: the runners of Sql.h lie above the data module (a loss found here is
    // met by the next statement, whose restore sets the name again).
    QSqlQuery q(db());
    q.prepare(QStringLiteral("select set_config('application_name', :n, false)"));
    Bind(q, QStringLiteral(":n"), ApplicationTag(m_operatorNumber));
    if (q.exec())
        return true;
    qWarning("statement failed: %s", qPrintable(Sql::errorText(q)));
    return false;
}

TDM& DM()
{
    static TDM dm;
    return dm;
}
