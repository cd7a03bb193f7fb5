#include "DataModule.h"

#include "KeptStatements.h"
#include "Money.h"
#include "Msg.h"
#include "SchemaSource.h"
#include "SqlError.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QLocale>

#include <cmath>
#include <ctime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>

#include <libpq-fe.h>
#include <sys/socket.h>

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

// A write's token: random, made here before the write is sent.
QString NewWriteToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

// Whether the database has the token table (one older than it lacks it: its writes are then
// looked up by their transaction alone).
bool HasWriteTokens(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("select 1 from WriteToken where 1 = 0"));
}

// How long a statement waits for another connection's lock on an SQLite file.
constexpr int LiteBusyTimeoutMs = 30000;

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
    // Nothing is written before its COMMIT: 取消 may end it.
    return Wait::run(m_db, [this] { return beginHere(); }, {QString(), true});
}

bool Transaction::commit()
{
    return Wait::run(m_db, [this] { return commitHere(); }, {QString(), false});
}

void Transaction::rollback()
{
    if (m_active)
        Wait::run(m_db, [this] { rollbackHere(); }, {QString(), false});
}

bool Transaction::beginHere()
{
    if (m_active || InTransaction(m_db)) {
        m_error.kind = Sql::Error::Other;
        m_error.text = QStringLiteral("a transaction is already open on this connection");
        qWarning("%s (use a Savepoint inside it)", qPrintable(m_error.text));
        return false;
    }
    m_error = {};
    m_outcome = Outcome::NotStored;
    m_foundStored = false;
    m_pending = {};
    m_pending.connection = m_db.connectionName();
    const bool pg = Dialect::of(m_db).isPostgres();
    // On PostgreSQL the transaction's id comes back with its start, in the same round trip: a
    // commit whose reply is lost is looked up by it.
    QString begin = pg ? QStringLiteral("BEGIN; select txid_current()") : QStringLiteral("BEGIN IMMEDIATE");
    // Nothing is written yet: a connection lost since the last action (found before the BEGIN
    // goes out, or by its failure, a closed connection's "database not open" too) is opened
    // again and the transaction begins on it.
    const bool main = isMainConnection(m_db);
    // A write whose outcome is not known yet is looked up before anything more is written (by
    // the opening again, or here): a redo must never store it twice.
    const bool unsure = main && DM().unsure().valid();
    if (main && DM().connectionLost())
        DM().restore();
    if (unsure) {
        DM().refuseAfterUnsure(&m_error);
        return false;
    }
    // The user's writes store a token of their own with their work: what became of a write
    // whose reply is lost is asked by it, never by a key another workstation may share.
    if (main && DM().m_hasTokens) {
        m_pending.token = NewWriteToken();
        m_pending.what = DM().actionName();
    }
    const QString tokenRow = m_pending.token.isEmpty()
                                 ? QString()
                                 : QStringLiteral("insert into WriteToken (Token, Written) values ('%1', %2)")
                                       .arg(m_pending.token, pg ? QStringLiteral("LOCALTIMESTAMP(0)") : QStringLiteral("datetime('now','localtime')"));
    if (pg && !tokenRow.isEmpty())
        begin = QStringLiteral("BEGIN; ") + tokenRow + QStringLiteral("; select txid_current()");
    if (!pg)
        LiteStatements::instance().interruptReads(m_db.driver());
    QSqlQuery q(m_db);
    const auto sendBegin = [&q, &begin, &tokenRow, pg] {
        const Wait::InStatement waiting;
        if (!q.exec(begin))
            return false;
        if (pg || tokenRow.isEmpty())
            return true;
        if (q.exec(tokenRow))
            return true;
        // The transaction is open: it ends here, as nothing was written.
        QSqlQuery(q).exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    bool ok = sendBegin();
    if (!ok && main && Sql::errorOf(q).isConnection() && DM().restore()) {
        q = QSqlQuery(m_db);
        ok = sendBegin();
    }
    if (!ok) {
        m_error = Sql::errorOf(q);
        m_error.write = true; // what the transaction was for is not stored
        if (main && m_error.isConnection())
            DM().noteLoss(m_error);
        return false;
    }
    // The select's result comes last.
    while (pg && !q.isSelect() && q.nextResult()) {
    }
    if (pg && q.next()) {
        m_pending.txid = q.value(0).toLongLong();
        const QVariant h = m_db.driver()->handle();
        if (h.isValid() && (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0))
            m_pending.backend = PQbackendPID(*static_cast<PGconn* const*>(h.constData()));
    }
    m_active = true;
    const QMutexLocker lock(&openTransactionsLock);
    ++openTransactions()[m_db.connectionName()];
    return true;
}

bool Transaction::commitHere()
{
    if (!m_active)
        return false;
    // Once COMMIT is sent, only the server knows what became of it: no 取消 from here on.
    Wait::setCancellable(false);
    Sql::Error e;
    {
        QSqlQuery q(m_db);
        bool committed = false;
        {
            const Wait::InStatement waiting;
            committed = q.exec(QStringLiteral("COMMIT"));
        }
        if (committed) {
            finished();
            m_outcome = Outcome::Stored;
            return true;
        }
        e = Sql::errorOf(q);
    }
    e.write = true;
    m_error = e;
    // Refused (busy past the wait, a deferred check): nothing is stored.
    rollbackHere();
    if (!e.isConnection())
        return false;
    // The reply to COMMIT went with the connection: the transaction may well be stored. The
    // data module finds out; nothing is sent again.
    m_outcome = DM().lookUp(m_pending);
    if (m_outcome == Outcome::Stored) {
        qWarning("the reply to COMMIT was lost; the transaction is stored");
        m_foundStored = true;
        m_error = {};
        return true;
    }
    m_error.unknownOutcome = m_outcome == Outcome::Unknown;
    if (isMainConnection(m_db))
        DM().noteLoss(m_error, m_pending);
    return false;
}

void Transaction::rollbackHere()
{
    if (!m_active)
        return;
    // A transaction cut off by a lost connection is gone on the server (the ROLLBACK fails
    // without reaching it). The connection is opened again by the next statement, once the
    // owner's prepared statements have been released on the old one.
    QSqlQuery q(m_db);
    {
        const Wait::InStatement waiting;
        q.exec(QStringLiteral("ROLLBACK"));
    }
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
    const bool ok = Wait::run(m_db, [this] {
        QSqlQuery q(m_db);
        const Wait::InStatement waiting;
        if (q.exec(QStringLiteral("SAVEPOINT ") + m_name))
            return true;
        m_error = q.lastError().text();
        return false;
    }, {QString(), true});
    m_active = ok;
    return ok;
}

bool Savepoint::release()
{
    if (!m_active)
        return false;
    const bool ok = Wait::run(m_db, [this] {
        QSqlQuery q(m_db);
        const Wait::InStatement waiting;
        if (q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_name))
            return true;
        m_error = q.lastError().text();
        return false;
    }, {QString(), true});
    if (!ok) {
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
    Wait::run(m_db, [this] {
        QSqlQuery q(m_db);
        const Wait::InStatement waiting;
        // Back to the savepoint, then forget it: the outer transaction goes on.
        if (q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name))
            q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
    }, {QString(), false});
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
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(LiteBusyTimeoutMs));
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
        // A server that does not answer is given up after a few seconds, not the system's minutes;
        // so is a path that stopped carrying anything while the connection waits or stands idle
        // (keepalive probes unanswered, or data sent and never acknowledged, for about 9 s).
        db.setConnectOptions(QStringLiteral("application_name=") + ApplicationTag()
                             + QStringLiteral(";connect_timeout=5;keepalives=1;keepalives_idle=5;keepalives_interval=2"
                                              ";keepalives_count=2;tcp_user_timeout=9000"));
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

namespace {

QString applicationName(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("select current_setting('application_name')")) && q.next() ? q.value(0).toString() : QString();
}

bool setApplicationName(const QSqlDatabase& db, const QString& name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select set_config('application_name', :n, false)"));
    q.bindValue(QStringLiteral(":n"), name);
    return q.exec();
}

} // namespace

AnnounceActivity::AnnounceActivity(const QSqlDatabase& db, Activity activity)
    : m_db(db)
{
    if (!Dialect::of(db).isPostgres())
        return;
    m_before = applicationName(db);
    // The tag keeps its room for the code: the server cuts a name at 63 bytes.
    const QString code = QLatin1Char(':') + QLatin1String(ActivityCode(activity));
    setApplicationName(db, m_before.left(63 - code.size()) + code);
}

AnnounceActivity::~AnnounceActivity()
{
    if (!m_before.isEmpty() && m_db.isOpen())
        setApplicationName(m_db, m_before);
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

QStringList PostgresOrphanSettings()
{
    return {
        // A workstation that died, or whose path died, mid-transaction would hold its row locks
        // (a stock row other tills sell from) until the server noticed: with the system's
        // keepalive defaults that is two hours. The server probes an idle client after 5 s and
        // gives it up after three probes unanswered, and ends a transaction left idle for 15 s:
        // the program never holds one open while it waits for the user.
        QStringLiteral("SET tcp_keepalives_idle TO 5"),
        QStringLiteral("SET tcp_keepalives_interval TO 2"),
        QStringLiteral("SET tcp_keepalives_count TO 3"),
        QStringLiteral("SET idle_in_transaction_session_timeout TO 15000"),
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
        // Another workstation's lock on the file is waited for as the window waits (Wait.h).
        Wait::waitOnFileLocks(db, LiteBusyTimeoutMs);
    }
    if (engine == Engine::PostgreSQL) {
        // The settings and the scratch tables in one message, one round trip (a simple query of
        // several statements is one transaction): sent one by one they were a dozen replies
        // awaited before the login window could show, each a wait for the server's turn on a
        // busy machine.
        QStringList all{QStringLiteral("SET client_min_messages TO warning"), QStringLiteral("SET standard_conforming_strings TO on")};
        all << PostgresPlannerSettings() << PostgresOrphanSettings() << Schema::scratchTableStatements(engine);
        if (!q.exec(all.join(QStringLiteral(";\n")))) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
        return true;
    }
    // Scratch tables private to this connection (both engines look in the temporary schema first),
    // in one transaction: each statement alone would be a commit of its own.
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
    m_db = QSqlDatabase::database(QString::fromLatin1(ConnectionName), false);
    Wait::forgetLost(m_db);
    m_hasTokens = HasWriteTokens(m_db);
    m_params = params;
    ++m_generation;
    return true;
}

void TDM::disconnect()
{
    m_comm.reset();
    m_init.reset();
    {
        const std::lock_guard<std::mutex> g(m_outageLock);
        m_state = Outage::State::Up;
        m_word = {};
        m_unsure = {};
    }
    m_failedRestore.invalidate();
    m_retryWaitMs = 0;
    const QString name = QString::fromLatin1(ConnectionName);
    if (QSqlDatabase::contains(name)) {
        m_db = QSqlDatabase();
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
    return m_db.isOpen();
}

QSqlDatabase TDM::db() const
{
    return m_db;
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

bool PgConnectionAlive(pg_conn* conn)
{
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return false;
    // A server that went away while the workstation was idle: the socket shows it once read.
    if (PQconsumeInput(conn) == 0 || PQstatus(conn) != CONNECTION_OK)
        return false;
    // A server process ended by a restart sends its last words and then closes: the words are
    // read above and taken for a notice, the end of the stream only shows to the next read.
    char c = 0;
    const ssize_t n = recv(PQsocket(conn), &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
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
    if (!m_db.isValid())
        return false; // never connected: nothing to restore
    return ConnectionLost(m_db);
}

bool TDM::reopen()
{
    QSqlDatabase d = db();
    d.close();
    Wait::forgetLost(d);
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

bool ClearOldWriteTokens(const QSqlDatabase& db, Sql::Error* error)
{
    if (!HasWriteTokens(db))
        return true;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("delete from WriteToken where Written < :cut"));
    Bind(q, QStringLiteral(":cut"), QDateTime::currentDateTime().addDays(-14));
    if (q.exec())
        return true;
    if (error)
        *error = Sql::errorOf(q);
    return false;
}

TDM& DM()
{
    static TDM dm;
    return dm;
}
