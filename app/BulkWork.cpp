#include "BulkWork.h"

#include "ClockKey.h"
#include "LockKeys.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace BulkWork {

namespace {

int giveWayLimitMs = 30000;

enum class Ticket { Held, GiveWay, Failed };

// The ticket lock as pg_locks shows a one-key advisory lock.
QString ticketHolders()
{
    const quint64 key = static_cast<quint64>(LockKey::SaleTicket);
    return QStringLiteral("select pid from pg_locks where locktype='advisory' and granted and classid=%1 and objid=%2 and objsubid=1"
                          " and database=(select oid from pg_database where datname=current_database())")
        .arg(key >> 32)
        .arg(key & 0xffffffffu);
}

bool plain(const QSqlDatabase& db, const QString& sql, QString* error);

// Takes the ticket lock without ever waiting for it long while its holder waits for this
// transaction (directly, or behind another that does): it queues for half a second at a time
// (the server looks for a deadlock after a second's wait, and would end the till), and between
// turns looks whether the holder waits for it. GiveWay: it does.
Ticket takeTicket(const QSqlDatabase& db, QString* error)
{
    const QString waitsForUs = QStringLiteral(
                                   "with recursive W(pid,depth) as (%1 union all select B.pid,W.depth+1 from W cross join lateral"
                                   " unnest(pg_blocking_pids(W.pid)) as B(pid) where W.depth<8)"
                                   " select exists (select 1 from W where pid=pg_backend_pid())")
                                   .arg(QStringLiteral("select pid,0 from (%1) H").arg(ticketHolders()));
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        Sql::Error err;
        const auto blocking = Sql::scalar(db, waitsForUs, {}, &err);
        if (!blocking) {
            if (error)
                *error = err.text;
            return Ticket::Failed;
        }
        if (blocking->toBool())
            return Ticket::GiveWay;
        // A turn in the queue (a lock timeout ends only the savepoint).
        const bool last = waited.elapsed() > giveWayLimitMs;
        if (!plain(db, QStringLiteral("savepoint ticket_wait"), error)
            || !plain(db, QStringLiteral("select set_config('lock_timeout','%1',true)").arg(last ? QStringLiteral("0") : QStringLiteral("500ms")),
                      error))
            return Ticket::Failed;
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("select pg_advisory_xact_lock(%1)").arg(LockKey::SaleTicket))) {
            q.finish();
            return plain(db, QStringLiteral("select set_config('lock_timeout','0',true)"), error)
                           && plain(db, QStringLiteral("release savepoint ticket_wait"), error)
                       ? Ticket::Held
                       : Ticket::Failed;
        }
        const QString code = q.lastError().nativeErrorCode();
        const Sql::Error e = Sql::errorOf(q);
        q.finish();
        if (!plain(db, QStringLiteral("rollback to savepoint ticket_wait"), error) || !plain(db, QStringLiteral("release savepoint ticket_wait"), error))
            return Ticket::Failed;
        // 55P03: the turn ended without the lock.
        if (code != QLatin1String("55P03")) {
            if (error)
                *error = e.text;
            return Ticket::Failed;
        }
    }
}

bool plain(const QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = Sql::errorOf(q).text;
    return false;
}

} // namespace

bool holdShared(const QSqlDatabase& db, Sql::Error* err)
{
    return !Dialect::of(db).isPostgres()
           || Sql::exec(db, QStringLiteral("select pg_advisory_xact_lock_shared(%1)").arg(LockKey::Bulk), {}, err);
}

Result Run(const QSqlDatabase& db, std::optional<Activity> activity, const Steps& steps)
{
    Result r;
    Transaction tx(db);
    if (!tx.begin()) {
        r.error = tx.lastError();
        r.busy = tx.busy();
        return r;
    }
    std::unique_ptr<AnnounceActivity> named;
    if (activity)
        named = std::make_unique<AnnounceActivity>(db, *activity);
    if (!Dialect::of(db).isPostgres()) {
        if (!steps.outside(&r.error) || !steps.under(&r.error))
            return r;
    } else {
        Sql::Error err;
        if (!ClockKey::hold(db, LockKey::Bulk, &err)) {
            r.error = err.text;
            return r;
        }
        constexpr int GiveWayTimes = 3;
        for (;;) {
            // Given way often enough: the bulk is done once more inside the lock, and the tills
            // wait for all of it.
            const bool last = r.gaveWay >= GiveWayTimes;
            if (last && !ClockKey::hold(db, LockKey::SaleTicket, &err)) {
                r.error = err.text;
                return r;
            }
            if (!plain(db, QStringLiteral("savepoint bulk_work"), &r.error) || !steps.outside(&r.error))
                return r;
            if (last)
                break;
            const Ticket t = takeTicket(db, &r.error);
            if (t == Ticket::Failed)
                return r;
            if (t == Ticket::Held)
                break;
            ++r.gaveWay;
            if (!plain(db, QStringLiteral("rollback to savepoint bulk_work"), &r.error))
                return r;
        }
        if (!steps.under(&r.error))
            return r;
    }
    if (!tx.commit()) {
        r.error = tx.lastError();
        r.busy = tx.busy();
        return r;
    }
    r.ok = true;
    return r;
}

void setGiveWayLimitMs(int ms)
{
    giveWayLimitMs = ms;
}

} // namespace BulkWork
