#pragma once
// Asks the server to end the statement one of the program's connections runs, without waiting:
// the request goes from a thread of its own on a connection of its own and is given up at a
// deadline, so a path that accepts connections but carries nothing holds up nobody. (libpq's
// cancel request has no time limit: it waits for the server to hang up.)
#include <QByteArray>

#include <memory>
#include <vector>

struct pg_conn;

class ServerCancel {
public:
    // How long a request may take before it is given up.
    static constexpr int DeadlineMs = 5000;

    // What a request needs of the connection (its server process and how to reach it): taken
    // on the thread that uses the connection, before its statement. Nothing for no connection.
    static std::shared_ptr<const ServerCancel> of(pg_conn* conn);
    // Sends the request and returns at once.
    void send() const;
    // Requests on their way now (tests).
    static int onTheirWay();

private:
    int m_process = 0;
    std::vector<QByteArray> m_keys;
    std::vector<QByteArray> m_values;
};
