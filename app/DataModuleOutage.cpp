// The data module after a lost connection: opening it again, finding out what became of a write
// whose reply was lost, and telling the user what the program knows, once (DataModule.h).
#include "DataModule.h"

#include "KeptStatements.h"
#include "Msg.h"
#include "Wait.h"

#include <QApplication>
#include <QSqlError>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

const QString& mainName()
{
    static const QString name = QString::fromLatin1(TDM::ConnectionName);
    return name;
}

// A connection of its own to the database of `like`, for a question that must leave the
// program's connection as it is: f(db) runs when it opens.
template <class F>
bool withAside(const QSqlDatabase& like, F f)
{
    const QString name = QStringLiteral("kelvaro_aside");
    bool opened = false;
    {
        QSqlDatabase aside = QSqlDatabase::cloneDatabase(like, name);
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

// The server's answer for a transaction whose commit reply was lost. One still in progress is
// held by the program's old connection, which the server has not yet found gone (a path that
// carried nothing): that process is ended, so that the transaction can never commit later, and
// the server asked again.
Outcome askServer(const QSqlDatabase& db, const PendingWrite& w)
{
    std::optional<QString> status = txidStatus(db, w.txid);
    if (status == QLatin1String("in progress") && w.backend > 0) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select pg_terminate_backend(pid, 5000) from pg_stat_activity"
                                 " where pid = :p and backend_xid::text = :x"));
        q.bindValue(QStringLiteral(":p"), w.backend);
        q.bindValue(QStringLiteral(":x"), QString::number(w.txid % (qint64(1) << 32)));
        if (!q.exec())
            qWarning("old connection not ended: %s", qPrintable(q.lastError().text()));
        status = txidStatus(db, w.txid);
    }
    if (status == QLatin1String("committed"))
        return Outcome::Stored;
    if (status == QLatin1String("aborted"))
        return Outcome::NotStored;
    return Outcome::Unknown;
}

// The write's own key, read where it would be: a row, stored; none, not stored.
Outcome probe(const QSqlDatabase& db, const PendingWrite& w)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(w.probe))
        return Outcome::Unknown;
    for (const auto& [name, value] : w.probeBinds)
        Bind(q, name, value);
    if (!q.exec())
        return Outcome::Unknown;
    const bool found = q.next();
    q.finish();
    return found ? Outcome::Stored : Outcome::NotStored;
}

bool windowBusy()
{
    // A question or dialog open (its own event loop runs): a box on top of it would answer
    // nothing the user asked.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && QApplication::activeModalWidget();
}

} // namespace

TDM::Loss TDM::lossOf(const Sql::Error& e)
{
    if (!e.isConnection())
        return Loss::None;
    if (e.unknownOutcome)
        return Loss::Unknown;
    return e.write ? Loss::NotStored : Loss::NotDone;
}

void TDM::reportError(const QSqlQuery& failed) const
{
    Sql::Error e = Sql::errorOf(failed);
    // A write that went out on its own (no transaction around it) and lost its reply may have
    // been stored.
    if (e.isConnection() && e.write && Sql::wentOut(failed) && m_db.isValid()
        && failed.driver() == db().driver() && !InTransaction(db()))
        e.unknownOutcome = true;
    reportError(e);
}

void TDM::reportError(const Sql::Error& e) const
{
    qWarning("database error: %s", qPrintable(e.text));
    auto* self = const_cast<TDM*>(this);
    // A writer that waited its full time for another workstation wrote nothing: say so
    // instead of a connection failure.
    if (e.isBusy()) {
        Msg::error(QString::fromUtf8(DbBusyText));
        return;
    }
    if (!e.isConnection()) {
        Msg::error(QString::fromUtf8(DbErrorText));
        return;
    }
    self->report(lossOf(e));
}

void TDM::reportError() const
{
    auto* self = const_cast<TDM*>(this);
    Loss loss = m_outage.untold;
    if (loss == Loss::None && connectionLost())
        loss = Loss::NotDone;
    if (loss == Loss::None) {
        Msg::error(QString::fromUtf8(DbErrorText));
        return;
    }
    self->report(loss);
}

void TDM::report(Loss loss)
{
    loss = std::max(loss, m_outage.untold);
    m_outage.untold = Loss::None;
    if (!m_db.isValid())
        return;
    if (InTransaction(db())) {
        // The transaction's owner ends it first: whatever it was to write is not stored.
        m_outage.restoredUntold = false;
        m_outage.told = true;
        tell(QString::fromUtf8(DbCutUnsavedText), true);
        return;
    }
    const bool back = reachable();
    // Said now, whatever comes: the restore of the program's connection adds nothing.
    m_outage.restoredUntold = false;
    m_outage.told = connectionLost();
    const char* text = nullptr;
    switch (loss) {
    case Loss::Unknown:
        text = back ? DbRestoredUnknownText : DbLostUnknownText;
        break;
    case Loss::NotStored:
        text = back ? DbRestoredUnsavedText : DbCutUnsavedText;
        break;
    default:
        text = back ? DbRestoredRedoText : DbLostText;
        break;
    }
    tell(QString::fromUtf8(text), true);
}

bool TDM::reachable()
{
    return Wait::run(db(), [this] { return reachableHere(); }, {QStringLiteral("正在连接数据库…"), false});
}

bool TDM::reachableHere()
{
    if (!connectionLost())
        return true;
    // SQLite: nothing prepared on a server to release first; the file is opened again now.
    if (m_params.engine != Engine::PostgreSQL)
        return restore();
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

void TDM::tell(const QString& text, bool error)
{
    // One action, one message of the same loss.
    if (m_outage.toldThisAction.contains(text))
        return;
    m_outage.toldThisAction << text;
    settleLater();
    if (error)
        Msg::error(text);
    else
        Msg::info(text);
}

void TDM::settleLater()
{
    if (m_outage.settling || !QCoreApplication::instance())
        return;
    m_outage.settling = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] { DM().settle(); });
}

void TDM::settle()
{
    m_outage.settling = false;
    if (!m_db.isValid()) {
        m_outage = {};
        return;
    }
    // Never inside a wait of the window's: told as soon as it ends.
    if (Wait::waiting()) {
        m_outage.settling = true;
        Wait::after([] { DM().settle(); });
        return;
    }
    // Never on top of a question or a dialog, never inside a transaction: after the action.
    if (windowBusy() || InTransaction(db())) {
        m_outage.settling = true;
        QTimer::singleShot(200, QCoreApplication::instance(), [] { DM().settle(); });
        return;
    }
    m_outage.toldThisAction.clear();
    if (m_outage.untold != Loss::None) {
        // No caller told it: the connection is opened again now if it can be (nothing of the
        // old one is held any more), and the loss told, unless the user heard of this loss
        // already.
        const bool toldBefore = m_outage.told;
        if (connectionLost())
            restore();
        if (toldBefore) {
            m_outage.untold = Loss::None;
            return;
        }
        report(m_outage.untold);
        return;
    }
    if (m_outage.restoredUntold) {
        m_outage.restoredUntold = false;
        tell(QString::fromUtf8(DbRestoredText), false);
    }
}

void TDM::noteLoss(const Sql::Error& failed)
{
    m_outage.untold = std::max(m_outage.untold, lossOf(failed));
    settleLater();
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

Outcome TDM::lookUpBeforeRedo(const PendingWrite& write, const QString& unknownText)
{
    const Outcome o = lookUp(write);
    if (o == Outcome::Unknown) {
        lossTold();
        Msg::error(unknownText);
    }
    return o;
}

void TDM::lossTold()
{
    m_outage.untold = Loss::None;
    m_outage.restoredUntold = false;
    m_outage.told = connectionLost();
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
    // A server that stays away: not asked again on every statement. A path that carried
    // nothing for the whole time limit is tried again by the user's next action only.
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
            // The loss was told already: its end goes unsaid. Otherwise told once the window
            // is free, unless a caller's report says it first.
            if (m_outage.told) {
                m_outage.told = false;
            } else {
                m_outage.restoredUntold = true;
                settleLater();
            }
            return true;
        }
    }
    m_failedRestore.start();
    m_retryWaitMs = std::clamp(m_retryWaitMs * 2, 250, MaxRetryWaitMs);
    return false;
}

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
    if (!Dialect::of(source).isPostgres()) {
        // SQLite: the file says, once it can be read again (a commit cut off half-way is rolled
        // back by its journal at the first read). Only the program's own connection is opened
        // again here.
        if (w.probe.isEmpty() || !restoreHere(true))
            return Outcome::Unknown;
        return probe(db(), w);
    }
    // The path carried nothing for the whole limit a moment ago: not waited on again now.
    if (Wait::foundLost(source) || (w.txid <= 0 && w.probe.isEmpty()))
        return Outcome::Unknown;
    Outcome out = Outcome::Unknown;
    withAside(source, [&](const QSqlDatabase& aside) { out = w.txid > 0 ? askServer(aside, w) : probe(aside, w); });
    return out;
}
