#include "ServerCancel.h"

#include <QElapsedTimer>

#include <atomic>
#include <thread>

#include <libpq-fe.h>
#include <poll.h>

namespace {

std::atomic<int>& requests()
{
    static std::atomic<int> n{0};
    return n;
}

// Past a few requests on their way the path carries nothing: a further one is not sent (the
// statement ends with its connection).
constexpr int MostOnTheirWay = 4;

// Waits until the socket is ready for what libpq asks, or the deadline: false at the deadline.
bool ready(PGconn* conn, bool forWriting, const QElapsedTimer& since)
{
    const qint64 left = ServerCancel::DeadlineMs - since.elapsed();
    if (left <= 0)
        return false;
    pollfd p{PQsocket(conn), static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    return poll(&p, 1, static_cast<int>(left)) > 0;
}

// Connects, asks the server to cancel the process's statement and reads the answer, all before
// the deadline.
void request(const std::vector<const char*>& keys, const std::vector<const char*>& values, int process)
{
    QElapsedTimer since;
    since.start();
    PGconn* conn = PQconnectStartParams(keys.data(), values.data(), 0);
    if (!conn)
        return;
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (PQstatus(conn) != CONNECTION_BAD && status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        if (!ready(conn, status == PGRES_POLLING_WRITING, since))
            break;
        status = PQconnectPoll(conn);
    }
    if (status == PGRES_POLLING_OK && PQsetnonblocking(conn, 1) == 0) {
        const QByteArray sql = "select pg_cancel_backend(" + QByteArray::number(process) + ")";
        bool sent = PQsendQuery(conn, sql.constData()) == 1;
        while (sent && PQflush(conn) == 1)
            sent = ready(conn, true, since);
        while (sent && ready(conn, false, since) && PQconsumeInput(conn) == 1) {
            if (PQisBusy(conn))
                continue;
            while (PGresult* r = PQgetResult(conn))
                PQclear(r);
            break;
        }
    }
    PQfinish(conn);
}

} // namespace

std::shared_ptr<const ServerCancel> ServerCancel::of(pg_conn* conn)
{
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return nullptr;
    auto c = std::make_shared<ServerCancel>();
    c->m_process = PQbackendPID(conn);
    PQconninfoOption* options = PQconninfo(conn);
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (!o->val || !*o->val)
            continue;
        c->m_keys.emplace_back(o->keyword);
        c->m_values.emplace_back(o->val);
    }
    PQconninfoFree(options);
    return c;
}

void ServerCancel::send() const
{
    if (++requests() > MostOnTheirWay) {
        --requests();
        return;
    }
    std::thread([keys = m_keys, values = m_values, process = m_process] {
        std::vector<const char*> k, v;
        for (size_t i = 0; i < keys.size(); ++i) {
            k.push_back(keys[i].constData());
            v.push_back(values[i].constData());
        }
        k.push_back(nullptr);
        v.push_back(nullptr);
        request(k, v, process);
        --requests();
    }).detach();
}

int ServerCancel::onTheirWay()
{
    return requests();
}
