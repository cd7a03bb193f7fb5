#pragma once
#include "Sql.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class QSocketNotifier;
struct pg_conn;
struct pg_result;

// A count shown beside a list. On PostgreSQL it runs on a connection of its own and its answer
// comes through the event loop, so the server counts while the list and the window are drawn
// (counting a whole dictionary takes as long as drawing it). On SQLite, for statements over
// the scratch tables, or when that connection cannot be had, it runs at once on the
// connection given.
class LateCount : public QObject {
    Q_OBJECT
public:
    explicit LateCount(QObject* parent = nullptr);
    ~LateCount() override;

    // Starts the statement (one row, one integer). A count still on its way is waited for and
    // dropped first. When it was answered at once (pending() false), ready is not emitted.
    void start(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds = {});
    bool pending() const { return m_pending; }
    // The answer, waited for while it is on its way; nothing when the statement failed
    // (error() says why).
    std::optional<qint64> value();
    QString error() const { return m_error; }

signals:
    // The answer came in (value() then returns at once).
    void ready();

private:
    bool send(const QSqlDatabase& main, const QString& sql, const Sql::Binds& binds);
    void runNow(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds);
    void readable();
    void take(pg_result* result);
    // The answer is in (or the connection broke): the connection is free again. A count lost
    // with its connection is run at once on the connection it was started for.
    void finish(bool broken = false);

    bool m_pending = false;
    pg_conn* m_conn = nullptr; // while pending
    QSocketNotifier* m_notifier = nullptr;
    std::optional<qint64> m_value;
    QString m_error;
    QSqlDatabase m_db; // what the count on its way was started with
    QString m_sql;
    Sql::Binds m_binds;
};
