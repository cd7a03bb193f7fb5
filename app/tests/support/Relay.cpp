/*
 * Runs a TCP relay on one background thread. The constructor binds a loopback listening socket and
 * starts run(), which polls a wake pipe, the listener and both sockets of each Pair. Program bytes
 * go to the server unchanged, and server bytes are passed on one whole message at a time.
 * readClient keeps a queue of commands still awaiting replies; readServer holds back the reply to
 * a command that matches the armed text and, at the server's ready message, drops the whole pair.
 * The public setters only write atomics, or the armed text under the mutex, then poke the pipe so
 * the thread sees the change on its next round.
 */
#include "Relay.h"

#include "TestSupport.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace TestSupport {

namespace {

// Reads a four-byte big-endian length or code field of the wire protocol; p must point at four
// readable bytes.
quint32 be32(const char* p)
{
    return qFromBigEndian<quint32>(p);
}

// Non-blocking sockets let drain and flush stop at EAGAIN instead of stalling the single loop that
// serves every pair.
void nonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// One program connection and its connection to the server. The program's messages are read
// only as far as needed to know which command a reply answers (the protocol's start, then
// plain queries and the statements of each Sync); the server's are cut at message borders.
struct Pair {
    int client = -1;
    int server = -1;
    QByteArray fromClient; // unparsed
    QByteArray fromServer; // unparsed
    // Bytes waiting to be written, kept when a write would block; run asks for POLLOUT only while
    // these are non-empty.
    QByteArray toClient;
    QByteArray toServer;
    bool started = false;  // the start-up message has gone past
    int rawAnswers = 0;    // one-byte answers to encryption requests still to come
    // Text of the last Parse message; a Sync turns it into the queued command, so only the
    // statement parsed last before each Sync is matched.
    QByteArray lastParse;
    std::deque<QByteArray> commands; // sent, not yet answered (lower case)
    bool holding = false;  // the reply to the command in front is held back
};

} // namespace

struct Relay::Impl {
    ConnectionParams server;
    int upstreamPort = 5432;
    QByteArray upstreamHost;
    int listenFd = -1;
    int port = 0;
    // Self-pipe: poke writes to wake[1], so a poll that would wait up to 200 ms returns at once
    // when a setting changes.
    int wake[2] = {-1, -1};
    std::thread thread;
    std::atomic<bool> quit{false};
    // stopped skips all reading, writing and accepting; quit ends run; closeRequested is consumed
    // by run at the top of its next round.
    std::atomic<bool> stopped{false};
    std::atomic<bool> closeRequested{false};
    std::atomic<bool> refusing{false};
    // Read in matches and written in dropReplyTo, both under lock together with armed.
    bool anywhere = false;
    std::atomic<int> dropped{0};
    std::mutex lock;
    QByteArray armed; // lower case; empty: nothing to drop
    std::vector<Pair> pairs;

    void poke() { (void)!::write(wake[1], "x", 1); }

    // Reads the armed text under the lock because dropReplyTo may change it from the test's
    // thread; an empty armed text matches nothing. Example: armed "update" with Start matches
    // "update t set ..." but not "with a as (...) update t ...", which Anywhere matches.
    bool matches(const QByteArray& command)
    {
        const std::lock_guard<std::mutex> g(lock);
        return !armed.isEmpty() && (anywhere ? command.contains(armed) : command.startsWith(armed));
    }

    // Consumes complete messages from fromClient, which serves only for parsing, because run has
    // already copied the raw bytes to toServer. It stops at the first incomplete message and
    // leaves its bytes for the next read.
    void readClient(Pair& p)
    {
        for (;;) {
            // Before start-up, messages have no type byte: a length that counts itself, then a
            // code.
            if (!p.started) {
                if (p.fromClient.size() < 8)
                    return;
                const quint32 len = be32(p.fromClient.constData());
                if (quint32(p.fromClient.size()) < len)
                    return;
                const quint32 code = be32(p.fromClient.constData() + 4);
                if (len == 8 && (code == 80877103 || code == 80877104))
                    ++p.rawAnswers; // SSL or GSS encryption asked: one byte answers
                else
                    p.started = true;
                p.fromClient.remove(0, int(len));
                continue;
            }
            if (p.fromClient.size() < 5)
                return;
            const quint32 len = be32(p.fromClient.constData() + 1);
            // Typed messages are one type byte plus a length that counts itself but not the type,
            // so a whole message is len + 1 bytes; e.g. len 9 means 10 bytes, with a body of 5
            // starting at offset 5.
            if (quint32(p.fromClient.size()) < len + 1)
                return;
            const char type = p.fromClient.at(0);
            const QByteArray body = p.fromClient.mid(5, int(len) - 4);
            if (type == 'Q') {
                // A simple query's text ends at its null; it is queued trimmed and lower-cased,
                // the same form dropReplyTo stores.
                p.commands.push_back(QByteArray(body.constData()).trimmed().toLower());
            } else if (type == 'P') {
                // A Parse body starts with the statement name and its terminating null; the query
                // text follows it.
                const int nameEnd = body.indexOf('\0');
                p.lastParse = QByteArray(body.constData() + nameEnd + 1).trimmed().toLower();
            } else if (type == 'S') {
                // Each Sync is answered by one 'Z', so one entry is queued per Sync to keep the
                // queue in step with the server's ready messages.
                p.commands.push_back(p.lastParse);
                p.lastParse.clear();
            }
            p.fromClient.remove(0, int(len) + 1);
        }
    }

    // False when the pair was dropped.
    bool readServer(Pair& p)
    {
        for (;;) {
            // Each pending encryption request is answered by a single unframed byte, which must be
            // passed on before any framed message is parsed.
            if (p.rawAnswers > 0 && !p.fromServer.isEmpty()) {
                p.toClient.append(p.fromServer.at(0));
                p.fromServer.remove(0, 1);
                --p.rawAnswers;
                continue;
            }
            if (p.fromServer.size() < 5)
                return true;
            const quint32 len = be32(p.fromServer.constData() + 1);
            if (quint32(p.fromServer.size()) < len + 1)
                return true;
            const char type = p.fromServer.at(0);
            // The match is checked message by message until it holds, so arming partway through a
            // reply holds the rest of that reply.
            if (!p.holding && !p.commands.empty() && matches(p.commands.front()))
                p.holding = true;
            if (!p.holding)
                p.toClient.append(p.fromServer.constData(), int(len) + 1);
            p.fromServer.remove(0, int(len) + 1);
            if (type == 'Z') {
                if (!p.commands.empty())
                    p.commands.pop_front();
                if (p.holding) {
                    // The server has done the command and is ready for the next: its reply goes
                    // nowhere.
                    {
                        // Disarming under the lock makes each arming drop one reply: the next
                        // matching command passes until dropReplyTo is called again.
                        const std::lock_guard<std::mutex> g(lock);
                        armed.clear();
                    }
                    ++dropped;
                    return false;
                }
            }
        }
    }

    // Setting client to -1 marks the pair closed; run's erase_if removes it by that mark.
    static void closePair(Pair& p)
    {
        if (p.client >= 0)
            ::close(p.client);
        if (p.server >= 0)
            ::close(p.server);
        p.client = p.server = -1;
    }

    // Each program connection gets its own new connection to the upstream server. The upstream
    // connect blocks the relay thread until it completes, and if it fails the program's socket is
    // closed at once.
    void accept()
    {
        const int c = ::accept(listenFd, nullptr, nullptr);
        if (c < 0)
            return;
        if (refusing) {
            ::close(c);
            return;
        }
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(upstreamPort));
        inet_pton(AF_INET, upstreamHost.constData(), &to.sin_addr);
        if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(c);
            if (s >= 0)
                ::close(s);
            return;
        }
        nonBlocking(c);
        nonBlocking(s);
        Pair p;
        p.client = c;
        p.server = s;
        pairs.push_back(std::move(p));
    }

    // Reads what a socket has; false at its end or on an error.
    static bool drain(int fd, QByteArray& into)
    {
        char buf[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                into.append(buf, int(n));
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    // Writes as much as the socket takes; true when all went or the rest must wait for POLLOUT,
    // false on a write error.
    static bool flush(int fd, QByteArray& out)
    {
        while (!out.isEmpty()) {
            const ssize_t n = ::write(fd, out.constData(), size_t(out.size()));
            if (n > 0) {
                out.remove(0, int(n));
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
        return true;
    }

    // Each round applies a pending closeAll, builds the poll set, waits up to 200 ms, serves each
    // pair, and finally accepts a new connection. Pairs are served by index against the poll set
    // built for them, so new pairs are added only after that loop and closed ones are removed only
    // after it.
    void run()
    {
        while (!quit) {
            if (closeRequested.exchange(false)) {
                for (Pair& p : pairs)
                    closePair(p);
                pairs.clear();
            }
            // Read once so the poll set and the check after poll agree. While stopped, only the
            // wake pipe is polled, so data waits in the kernel buffers and flows again when
            // resumed.
            const bool halt = stopped;
            std::vector<pollfd> fds{{wake[0], POLLIN, 0}};
            if (!halt)
                fds.push_back({listenFd, POLLIN, 0});
            // Pair i's client is at first + 2i and its server at first + 2i + 1; e.g. with the
            // listener polled, first is 2, so pair 1 uses entries 4 and 5.
            const size_t first = fds.size();
            if (!halt) {
                for (const Pair& p : pairs) {
                    fds.push_back({p.client, short(POLLIN | (p.toClient.isEmpty() ? 0 : POLLOUT)), 0});
                    fds.push_back({p.server, short(POLLIN | (p.toServer.isEmpty() ? 0 : POLLOUT)), 0});
                }
            }
            if (::poll(fds.data(), fds.size(), 200) <= 0)
                continue;
            // Empties the wake pipe so it does not keep waking poll.
            if (fds[0].revents) {
                char buf[64];
                (void)!::read(wake[0], buf, sizeof buf);
            }
            // stopped may have been set while poll waited; the round is then skipped so nothing
            // moves while stopped.
            if (halt || stopped)
                continue;
            const size_t count = pairs.size();
            for (size_t i = 0; i < count; ++i) {
                Pair& p = pairs[i];
                bool alive = true;
                if (fds[first + 2 * i].revents) {
                    // Only the newly read part is forwarded, before readClient parses and consumes
                    // fromClient.
                    const qsizetype before = p.fromClient.size();
                    alive = drain(p.client, p.fromClient);
                    p.toServer.append(p.fromClient.constData() + before, int(p.fromClient.size() - before));
                    readClient(p);
                }
                if (alive && fds[first + 2 * i + 1].revents) {
                    alive = drain(p.server, p.fromServer);
                    // readServer still runs after the server closed, so messages already read are
                    // passed on; its result is combined so that a dropped pair is closed too.
                    alive = readServer(p) && alive;
                }
                // A pair is flushed only while alive; a short write leaves the rest for POLLOUT in
                // a later round.
                alive = alive && flush(p.server, p.toServer) && flush(p.client, p.toClient);
                if (!alive)
                    closePair(p);
            }
            std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
            // fds[1] is the listener, present because halt is false at this point.
            if (fds[1].revents)
                accept();
        }
        for (Pair& p : pairs)
            closePair(p);
    }
};

Relay::Relay(const ConnectionParams& server)
    : d(std::make_unique<Impl>())
{
    d->server = server;
    const QString host = server.host;
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    d->upstreamHost = (colon > 0 ? host.left(colon) : host).toLatin1();
    if (d->upstreamHost == "localhost")
        d->upstreamHost = "127.0.0.1";
    d->upstreamPort = colon > 0 ? host.mid(colon + 1).toInt() : 5432;
    if (::pipe(d->wake) != 0)
        return;
    d->listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(d->listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    int firstPort = 0;
    int lastPort = 0;
    const QStringList range = qEnvironmentVariable("KELVARO_TEST_RELAY_PORTS").split(QLatin1Char('-'));
    if (range.size() == 2) {
        firstPort = range[0].toInt();
        lastPort = range[1].toInt();
    }
    for (int port = firstPort; port <= lastPort; ++port) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(quint16(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(d->listenFd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(d->listenFd, 16) == 0) {
            socklen_t len = sizeof at;
            getsockname(d->listenFd, reinterpret_cast<sockaddr*>(&at), &len);
            d->port = ntohs(at.sin_port);
            break;
        }
    }
    if (d->port == 0)
        return;
    nonBlocking(d->listenFd);
    // The thread reaches Impl through d, which stays alive until the destructor has joined the
    // thread.
    d->thread = std::thread([this] { d->run(); });
}

// quit is set and the pipe poked so poll returns at once; run closes its pairs before join
// returns, and only then are the listener and pipe closed.
Relay::~Relay()
{
    if (d->thread.joinable()) {
        d->quit = true;
        d->poke();
        d->thread.join();
    }
    for (int fd : {d->listenFd, d->wake[0], d->wake[1]})
        if (fd >= 0)
            ::close(fd);
}

bool Relay::listening() const
{
    return d->port != 0;
}

ConnectionParams Relay::params() const
{
    ConnectionParams p = d->server;
    // Only the host changes; database, user and password stay those of the upstream server, so the
    // program logs in through the relay.
    p.host = QStringLiteral("127.0.0.1:") + QString::number(d->port);
    return p;
}

// Replaces any text armed before, trimmed and lower-cased the way readClient stores commands.
void Relay::dropReplyTo(const QByteArray& text, Match match)
{
    const std::lock_guard<std::mutex> g(d->lock);
    d->armed = text.trimmed().toLower();
    d->anywhere = match == Match::Anywhere;
}

void Relay::setRefusing(bool refusing)
{
    d->refusing = refusing;
}

int Relay::dropped() const
{
    return d->dropped;
}

// The poke makes run rebuild its poll set now rather than up to 200 ms later.
void Relay::setStopped(bool stopped)
{
    d->stopped = stopped;
    d->poke();
}

// Only requests the close: run closes the connections at the start of its next round, so they may
// still be open when this returns.
void Relay::closeAll()
{
    d->closeRequested = true;
    d->poke();
}

// Makes a fresh PostgreSQL database, takes its parameters from the connection just made, and
// reconnects the program through a relay; false if any step fails.
bool Relayed::start()
{
    if (!connectFresh(Engine::PostgreSQL))
        return false;
    relay = std::make_unique<Relay>(DM().params());
    return relay->listening() && DM().connect(relay->params());
}

// The relay member is destroyed after this body, so the program is disconnected before the relay
// stops.
Relayed::~Relayed()
{
    DM().disconnect();
}

} // namespace TestSupport
