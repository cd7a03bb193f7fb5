#pragma once
// A TCP relay between the program and the PostgreSQL test server, run on a thread of its own,
// for faults as they happen on a network: it forwards both ways; on request it lets the server
// finish a command and then closes both sockets before the reply reaches the program, or it
// stops forwarding (a dead path: the sockets stay open and nothing goes through).
#include "DataModule.h"

#include <QByteArray>

#include <atomic>
#include <memory>

namespace TestSupport {

class Relay {
public:
    // Relays to the server of the parameters (PostgreSQL); listening() is false when no port
    // could be had. The relay's port comes from KELVARO_TEST_RELAY_PORTS ("first-last") when
    // set, else from the system.
    explicit Relay(const ConnectionParams& server);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    bool listening() const;
    // The server's parameters with the relay in its place.
    ConnectionParams params() const;

    // The next command sent as a plain query (or a bound statement) whose text begins with
    // `text` (Start) or holds it anywhere (Anywhere), letter case ignored, is passed to the
    // server and run there; its whole reply is held back and both sockets of that connection
    // are closed instead.
    enum class Match { Start, Anywhere };
    void dropReplyTo(const QByteArray& text, Match match = Match::Start);
    // How many replies were dropped so far.
    int dropped() const;
    // Nothing passes while stopped (connections are accepted, nothing is read or sent);
    // forwarding goes on where it stopped when resumed.
    void setStopped(bool stopped);
    // Closes every connection now (as a server restart does).
    void closeAll();
    // While refusing, a new connection is closed at once (a server that is down).
    void setRefusing(bool refusing);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The program's connection to a fresh PostgreSQL database, through a relay; disconnected when it
// goes.
struct Relayed {
    std::unique_ptr<Relay> relay;
    bool start();
    ~Relayed();
};

} // namespace TestSupport
