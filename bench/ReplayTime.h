#pragma once
// The engine's own time for a transaction the program has just run (a settlement, a receipt):
// the statements the program sent, with their values written in, are recorded on the
// program's connection and sent again on that same connection by the engine's client library,
// each parsed anew as the engine's shell would, in the same order from BEGIN to COMMIT. The
// same connection keeps the same page cache (SQLite) and session settings (PostgreSQL), so the
// difference to the program's time is what the program adds. The caller makes the second run
// possible (keys rewritten, rows put back) and undoes it afterwards.
#include <QByteArray>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

class ReplayTime {
public:
    explicit ReplayTime(const QSqlDatabase& db)
    {
        const QVariant h = db.driver()->handle();
        if (qstrcmp(h.typeName(), "sqlite3*") == 0)
            m_lite = *static_cast<sqlite3* const*>(h.data());
        else if (qstrcmp(h.typeName(), "pg_conn*") == 0 || qstrcmp(h.typeName(), "PGconn*") == 0)
            m_pg = *static_cast<PGconn* const*>(h.data());
    }
    ~ReplayTime() { stop(); }
    ReplayTime(const ReplayTime&) = delete;
    ReplayTime& operator=(const ReplayTime&) = delete;

    // Records what the program sends from here on.
    void record()
    {
        stop();
        m_statements.clear();
        m_recording = true;
        if (m_lite) {
            sqlite3_trace_v2(m_lite, SQLITE_TRACE_STMT, onStatement, this);
        } else if (m_pg) {
            m_trace = std::tmpfile();
            PQtrace(m_pg, m_trace);
            PQsetTraceFlags(m_pg, PQTRACE_SUPPRESS_TIMESTAMPS);
        }
    }

    // Ends the recording; the statements recorded, as sent.
    const std::vector<std::string>& stop()
    {
        if (!m_recording)
            return m_statements;
        m_recording = false;
        if (m_lite) {
            sqlite3_trace_v2(m_lite, 0, nullptr, nullptr);
        } else if (m_trace) {
            PQuntrace(m_pg);
            readTrace();
            std::fclose(m_trace);
            m_trace = nullptr;
        }
        return m_statements;
    }

    // Writes `to` wherever `from` stands in the recorded statements (a key that must not be
    // taken twice).
    void rewrite(const std::string& from, const std::string& to)
    {
        for (std::string& sql : m_statements)
            for (size_t at = 0; (at = sql.find(from, at)) != std::string::npos; at += to.size())
                sql.replace(at, from.size(), to);
    }

    // Sends the recorded statements again; milliseconds, -1 when one fails.
    double replay()
    {
        stop();
        if (m_statements.empty())
            return -1;
        QElapsedTimer t;
        t.start();
        for (const std::string& sql : m_statements) {
            if (m_lite) {
                char* err = nullptr;
                if (sqlite3_exec(m_lite, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
                    std::fprintf(stderr, "replay: %s\n  in %.200s\n", err ? err : "?", sql.c_str());
                    sqlite3_free(err);
                    sqlite3_exec(m_lite, "ROLLBACK", nullptr, nullptr, nullptr);
                    return -1;
                }
            } else {
                PGresult* r = PQexec(m_pg, sql.c_str());
                const ExecStatusType s = PQresultStatus(r);
                if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
                    std::fprintf(stderr, "replay: %s  in %.200s\n", PQresultErrorMessage(r), sql.c_str());
                    PQclear(r);
                    PQclear(PQexec(m_pg, "ROLLBACK"));
                    return -1;
                }
                PQclear(r);
            }
        }
        return t.nsecsElapsed() / 1e6;
    }

private:
    static int onStatement(unsigned, void* self, void* stmt, void* text)
    {
        // A trigger's statements come as "-- TRIGGER ..." and run again with their statement.
        if (qstrncmp(static_cast<const char*>(text), "--", 2) == 0)
            return 0;
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        if (sql) {
            static_cast<ReplayTime*>(self)->m_statements.emplace_back(sql);
            sqlite3_free(sql);
        }
        return 0;
    }

    // libpq's trace shows each simple-protocol query as: F <length> Query "text", bytes that
    // are not printable written as \xNN. The program's driver sends every statement so
    // (PREPARE, EXECUTE with the values written in, DEALLOCATE, BEGIN, COMMIT).
    void readTrace()
    {
        std::fflush(m_trace);
        std::rewind(m_trace);
        std::string line;
        for (int c; (c = std::fgetc(m_trace)) != EOF;) {
            if (c != '\n') {
                line += static_cast<char>(c);
                continue;
            }
            const auto at = line.find("\tQuery\t \"");
            const auto end = line.rfind('"');
            if (line.compare(0, 2, "F\t") == 0 && at != std::string::npos && end > at + 9)
                m_statements.push_back(unescape(line.substr(at + 9, end - at - 9)));
            line.clear();
        }
    }

    static std::string unescape(const std::string& s)
    {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
                out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                out += s[i];
            }
        }
        return out;
    }

    sqlite3* m_lite = nullptr;
    PGconn* m_pg = nullptr;
    std::FILE* m_trace = nullptr;
    bool m_recording = false;
    std::vector<std::string> m_statements;
};
