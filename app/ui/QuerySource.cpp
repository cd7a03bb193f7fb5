#include "QuerySource.h"

#include <QSqlError>

namespace Stream {
namespace {

// A query on the caller's connection, read forward (run again to go back) or, for a result
// the driver holds whole, by position.
class QuerySource : public StreamSource {
public:
    QuerySource(QSqlQuery&& q, bool running)
        : m_q(std::move(q))
        , m_seekable(!m_q.isForwardOnly())
        , m_running(running)
        , m_record(m_q.record())
    {
    }
    // A statement prepared at each run through the data module (never a statement prepared
    // on a connection since opened again, and a lost connection opened again for it).
    QuerySource(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds)
        : m_q(db)
        , m_seekable(true)
        , m_running(false)
        , m_sql(sql)
        , m_binds(binds)
        , m_db(db)
    {
        // Its statement stays prepared between reads: let go of before a lost connection is
        // opened again (run anew on the next read).
        if (db.connectionName() == QLatin1String(TDM::ConnectionName))
            DM().keepsStatements(this, [this] {
                m_q = QSqlQuery(m_db);
                m_running = false;
            });
    }
    ~QuerySource() override { DM().releasedStatements(this); }

    bool read(int from, int n, std::vector<QVariant>& values, int& rows, QString* error, std::shared_ptr<RawRows>*) override
    {
        rows = 0;
        if ((!m_running || (!m_seekable && from < m_pos)) && !rerun(error))
            return false;
        const int cols = m_record.count();
        values.reserve(values.size() + static_cast<size_t>(n) * static_cast<size_t>(cols));
        if (m_seekable) {
            for (int r = from; r < from + n && m_q.seek(r); ++r, ++rows)
                appendRow(m_q, cols, values);
            return checked(error);
        }
        for (; m_pos < from; ++m_pos) {
            if (!m_q.next())
                return checked(error);
        }
        for (; rows < n && m_q.next(); ++rows, ++m_pos)
            appendRow(m_q, cols, values);
        return checked(error);
    }

    QSqlRecord record() const override { return m_record; }

    void release() override
    {
        if (m_seekable || !m_running)
            return;
        m_q.finish();
        m_running = false;
    }

    int idleMs() const override { return 300; }

    QSqlDatabase connection() const override { return m_db.isValid() ? m_db : DM().db(); }

private:
    bool rerun(QString* error)
    {
        m_pos = 0;
        Sql::Error err;
        m_running = m_sql.isEmpty() ? m_q.exec() : Sql::run(m_q, m_sql, m_binds, &err);
        if (!m_running && error)
            *error = m_sql.isEmpty() ? m_q.lastError().text() : err.text;
        if (m_running)
            m_record = m_q.record();
        return m_running;
    }
    bool checked(QString* error)
    {
        if (!m_q.lastError().isValid())
            return true;
        if (error)
            *error = m_q.lastError().text();
        return false;
    }

    QSqlQuery m_q;
    bool m_seekable;
    bool m_running;
    int m_pos = 0;
    QSqlRecord m_record;
    QString m_sql;
    Sql::Binds m_binds;
    QSqlDatabase m_db;
};

} // namespace

std::unique_ptr<StreamSource> querySource(QSqlQuery&& executed, bool running)
{
    return std::make_unique<QuerySource>(std::move(executed), running);
}

std::unique_ptr<StreamSource> querySource(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds)
{
    return std::make_unique<QuerySource>(db, sql, binds);
}

} // namespace Stream
