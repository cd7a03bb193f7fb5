// The data module after a lost connection: opening it again, finding out what became of a write
// whose reply was lost, and the state of what the user has been told (DataModule.h, Outage.h).
// The words themselves are said by Notice.h.
#include "DataModule.h"

#include "KeptStatements.h"
#include "Notice.h"
#include "Wait.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QThread>

#include <algorithm>

namespace {

const QString& mainName()
{
    static const QString name = QString::fromLatin1(TDM::ConnectionName);
    return name;
}

// How long a connection of its own may take to open when the data module asks whether the
// database answers (the program's own connection keeps its longer time for a slow network).
constexpr int AsideConnectSeconds = 2;

// A connection of its own to the database of `like`, for a question that must leave the
// program's connection as it is: f(db) runs when it opens.
template <class F>
bool withAside(const QSqlDatabase& like, F f)
{
    const QString name = QStringLiteral("kelvaro_aside");
    bool opened = false;
    {
        QSqlDatabase aside = QSqlDatabase::cloneDatabase(like, name);
        if (aside.driverName() == QLatin1String("QPSQL")) {
            QString options = aside.connectOptions();
            options.replace(QRegularExpression(QStringLiteral("connect_timeout=\\d+")),
                            QStringLiteral("connect_timeout=%1").arg(AsideConnectSeconds));
            aside.setConnectOptions(options);
        }
        opened = aside.open();
        if (opened)
            f(aside);
        else
            qWarning("database not reached: %s", qPrintable(aside.lastError().text()));
        aside.close();
    }
    QSqlDatabase::removeDatabase(name);
    return opened;
}

std::optional<QString> txidStatus(const QSqlDatabase& db, qint64 txid)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select txid_status(:x)"));
    q.bindValue(QStringLiteral(":x"), txid);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return q.value(0).toString();
}

// Whether the write's token was stored (its transaction committed); unknown when the read fails.
Outcome tokenStored(const QSqlDatabase& db, const QString& token)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select 1 from WriteToken where Token = :t"));
    q.bindValue(QStringLiteral(":t"), token);
    if (!q.exec())
        return Outcome::Unknown;
    const bool found = q.next();
    q.finish();
    return found ? Outcome::Stored : Outcome::NotStored;
}

// The server's answer for a transaction whose commit reply was lost. One still in progress is
// held by the program's old connection, which the server has not yet found gone (a path that
// carried nothing): that process is ended first, so that the transaction can never commit later.
// Then its token says; a transaction without one (another connection's) by its id.
Outcome askServer(const QSqlDatabase& db, const PendingWrite& w)
{
    std::optional<QString> status = w.txid > 0 ? txidStatus(db, w.txid) : std::nullopt;
    if (status == QLatin1String("in progress") && w.backend > 0) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select pg_terminate_backend(pid, 5000) from pg_stat_activity"
                                 " where pid = :p and backend_xid::text = :x"));
        q.bindValue(QStringLiteral(":p"), w.backend);
        q.bindValue(QStringLiteral(":x"), QString::number(w.txid % (qint64(1) << 32)));
        if (!q.exec())
            qWarning("old connection not ended: %s", qPrintable(q.lastError().text()));
        status = txidStatus(db, w.txid);
        if (status == QLatin1String("in progress"))
            return Outcome::Unknown;
    }
    if (!w.token.isEmpty())
        return tokenStored(db, w.token);
    if (status == QLatin1String("committed"))
        return Outcome::Stored;
    if (status == QLatin1String("aborted"))
        return Outcome::NotStored;
    return Outcome::Unknown;
}

} // namespace

// ---- The state -----------------------------------------------------------------

Outage::State TDM::outage() const
{
    const std::lock_guard<std::mutex> g(m_outageLock);
    return m_state;
}

void TDM::move(Outage::Event event)
{
    bool untold = false;
    {
        const std::lock_guard<std::mutex> g(m_outageLock);
        const Outage::Step s = Outage::step(m_state, event);
        m_state = s.to;
        if (s.word != Outage::Word::None)
            m_word = {s.word, Outage::text(s.word, m_unsure.what)};
        if (s.to != Outage::State::Unsure && s.to != Outage::State::UnsureDown)
            m_unsure = {};
        untold = Outage::untold(m_state) || !m_word.empty();
    }
    // Whatever nobody tells now is told once the window is free.
    if (untold)
        Notice::later();
}

void TDM::noteLoss(const Sql::Error& failed, const PendingWrite& write, bool reported)
{
    if (!failed.isConnection())
        return;
    if (!failed.unknownOutcome && !reported && outage() == Outage::State::Heard)
        return; // the outage the user heard of goes on
    if (failed.unknownOutcome) {
        {
            const std::lock_guard<std::mutex> g(m_outageLock);
            if (write.canLookUp()) {
                m_unsure = write;
                m_unsureOwned = false;
            }
        }
        move(Outage::Event::CommitCut);
        return;
    }
    move(failed.write ? Outage::Event::WriteCut : Outage::Event::ReadCut);
}

Outage::Said TDM::takeWord()
{
    Outage::State state = outage();
    if (Outage::untold(state)) {
        // Said only once the database has been asked whether it answers again. Inside a
        // transaction cut off the connection is not opened again before its owner ends it.
        if (state == Outage::State::Unsure) {
            Wait::run(db(), [this] { resolveUnsure(); }, {QStringLiteral("正在查询刚才的数据是否已经保存…"), false});
        } else {
            const bool back = !InTransaction(db()) && reachable();
            move(back ? Outage::Event::Reached : Outage::Event::Unreached);
        }
    }
    // Told while the program's connection is open already (the loss was another connection's,
    // or it was opened again on the way): nothing of it is left to say later.
    if (outage() == Outage::State::Heard && !connectionLost())
        move(Outage::Event::Reopened);
    const std::lock_guard<std::mutex> g(m_outageLock);
    Outage::Said word;
    std::swap(word, m_word);
    return word;
}

void TDM::lossTold()
{
    move(Outage::Event::Told);
    const std::lock_guard<std::mutex> g(m_outageLock);
    m_word = {};
    m_unsureOwned = m_unsure.valid();
}

PendingWrite TDM::unsure() const
{
    const std::lock_guard<std::mutex> g(m_outageLock);
    return m_unsure;
}

void TDM::setActionName(const QString& name)
{
    const std::lock_guard<std::mutex> g(m_outageLock);
    m_actionName = name;
}

QString TDM::actionName() const
{
    const std::lock_guard<std::mutex> g(m_outageLock);
    return m_actionName;
}

void TDM::resolveUnsure()
{
    const PendingWrite w = unsure();
    if (!w.valid())
        return;
    switch (lookUpHere(db(), w)) {
    case Outcome::Stored:
        move(Outage::Event::Stored);
        break;
    case Outcome::NotStored:
        move(Outage::Event::NotStored);
        break;
    case Outcome::Unknown:
        move(Outage::Event::Unreached);
        break;
    }
}

void TDM::refuseAfterUnsure(Sql::Error* error)
{
    resolveUnsure();
    const Outage::State state = outage();
    if (state == Outage::State::UnsureDown || state == Outage::State::Unsure) {
        // Still not known: nothing more is written until it is.
        error->kind = Sql::Error::Connection;
        error->write = true;
        error->unknownOutcome = true;
        error->text = QStringLiteral("an earlier write's outcome is not known yet");
        return;
    }
    // Found: the user hears what became of it and decides again.
    error->kind = Sql::Error::Earlier;
    error->write = true;
    error->text = QStringLiteral("an earlier write was looked up first");
}

Outcome TDM::lookUpBeforeRedo(const PendingWrite& write)
{
    const Outcome o = lookUp(write);
    const bool lost = connectionLost();
    const std::lock_guard<std::mutex> g(m_outageLock);
    if (o != Outcome::Unknown && m_unsure.token == write.token && m_unsure.txid == write.txid) {
        // The caller tells what became of it; the user heard of the loss with it, so the
        // program's connection opened again later goes unsaid.
        m_unsure = {};
        m_word = {};
        m_state = lost ? Outage::State::Heard : Outage::State::Up;
    }
    return o;
}

// ---- Reaching the database again ------------------------------------------------

bool TDM::reachable()
{
    return Wait::run(db(), [this] { return reachableHere(); }, {QStringLiteral("正在连接数据库…"), false});
}

bool TDM::reachableHere()
{
    if (!connectionLost()) {
        // The program's idle connection says nothing of the path now: a loss that another
        // connection met (a list's read) is checked on one of its own, briefly.
        if (m_params.engine != Engine::PostgreSQL)
            return QFileInfo::exists(m_params.sqlitePath);
        return withAside(db(), [](const QSqlDatabase&) {});
    }
    // SQLite: nothing prepared on a server to release first; the file is opened again now.
    if (m_params.engine != Engine::PostgreSQL)
        return restoreHere(false);
    // The path carried nothing a moment ago, or the server refused a moment ago: not waited
    // for again now.
    if (Wait::foundLost(db()) || (m_failedRestore.isValid() && m_failedRestore.elapsed() < m_retryWaitMs))
        return false;
    if (withAside(db(), [](const QSqlDatabase&) {}))
        return true;
    m_failedRestore.start();
    m_retryWaitMs = std::clamp(m_retryWaitMs * 2, 250, MaxRetryWaitMs);
    return false;
}

void TDM::keepsStatements(const void* owner, std::function<void()> release)
{
    releasedStatements(owner);
    m_keepers.emplace_back(owner, std::move(release));
}

void TDM::releasedStatements(const void* owner)
{
    std::erase_if(m_keepers, [owner](const auto& k) { return k.first == owner; });
}

void TDM::restoreForInput()
{
    if (Wait::waiting() || !m_db.isValid() || InTransaction(db()) || !connectionLost())
        return;
    restore(true);
}

bool TDM::restore(bool force)
{
    if (!m_db.isValid() || InTransaction(db()))
        return false;
    return Wait::run(db(), [this, force] { return restoreHere(force); }, {QStringLiteral("正在重新连接数据库…"), false});
}

bool TDM::restoreHere(bool force)
{
    if (!m_db.isValid() || InTransaction(db()))
        return false;
    // A server that stays away: not asked again on every statement. A path the wait found dead
    // is tried again by the user's next action only.
    if (!force && ((m_failedRestore.isValid() && m_failedRestore.elapsed() < m_retryWaitMs) || Wait::foundLost(db())))
        return false;
    // Nothing prepared on the old connection is run or released on the new one, where its
    // name would not exist (or would name another statement).
    if (m_comm)
        m_comm->clear();
    if (m_init)
        m_init->clear();
    const auto keepers = m_keepers; // a release may withdraw its owner
    for (const auto& [owner, release] : keepers)
        release();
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
            move(Outage::Event::Reopened);
            // A write whose outcome was not known is looked up at once, and the user told (unless
            // its caller looks it up itself before its redo, and tells).
            bool owned = false;
            {
                const std::lock_guard<std::mutex> g(m_outageLock);
                owned = m_unsureOwned;
            }
            if (!owned)
                resolveUnsure();
            return true;
        }
    }
    m_failedRestore.start();
    m_retryWaitMs = std::clamp(m_retryWaitMs * 2, 250, MaxRetryWaitMs);
    return false;
}

// ---- Looking a write up ------------------------------------------------------------

Outcome TDM::lookUp(const PendingWrite& w)
{
    if (!w.valid() || !m_db.isValid())
        return Outcome::Unknown;
    if (Wait::onDatabaseThread() || w.connection == mainName())
        return Wait::run(db(), [this, &w] { return lookUpHere(db(), w); }, {QStringLiteral("正在查询刚才的数据是否已经保存…"), false});
    if (!QSqlDatabase::contains(w.connection))
        return Outcome::Unknown;
    // A connection of this thread's own (another till's in a test).
    return lookUpHere(QSqlDatabase::database(w.connection, false), w);
}

Outcome TDM::lookUpHere(const QSqlDatabase& source, const PendingWrite& w)
{
    if (!w.canLookUp())
        return Outcome::Unknown;
    if (!Dialect::of(source).isPostgres()) {
        // SQLite: the file says, once it can be read again (a commit cut off half-way is rolled
        // back by its journal at the first read). Only the program's own connection is opened
        // again here.
        if (w.token.isEmpty() || source.connectionName() != mainName())
            return Outcome::Unknown;
        if (connectionLost() && !restoreHere(true))
            return Outcome::Unknown;
        return tokenStored(db(), w.token);
    }
    Outcome out = Outcome::Unknown;
    withAside(source, [&](const QSqlDatabase& aside) { out = askServer(aside, w); });
    return out;
}
