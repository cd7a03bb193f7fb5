#pragma once
// Where the rows of a StreamModel come from. One source per engine, each in its own file:
// QuerySource (a query on the caller's connection), LiteSource (SQLite statements stepped on
// the engine's handle) and PgCursorSource (PostgreSQL server-side cursors on the lists' own
// connection, PgConnection.h).
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>


// Rows as the engine handed them over: a value is converted when first asked for.
class RawRows {
public:
    virtual ~RawRows() = default;
    virtual QVariant value(int row, int column) const = 0;
    // True when the rows went with the connection that fetched them (read the page again).
    virtual bool gone() const { return false; }
};

// Where the rows of a model come from: rows [from, from+n) of the result in its order.
class StreamSource {
public:
    virtual ~StreamSource() = default;
    // Reads up to n rows from position from into values (rows x columns); rows < n means
    // the result ends there. A source that can hand over the fetched rows unconverted puts
    // them in *raw instead and leaves values empty.
    virtual bool read(int from, int n, std::vector<QVariant>& values, int& rows, QString* error, std::shared_ptr<RawRows>* raw) = 0;
    virtual QSqlRecord record() const = 0;
    // Gives up the cursor (and with it any read lock); a later read opens it again.
    virtual void release() = 0;
    // How long an idle cursor is kept open.
    virtual int idleMs() const = 0;
    // The connection the reads run on (what a user's 取消 stops); none for rows held in memory,
    // which are read at once.
    virtual QSqlDatabase connection() const { return QSqlDatabase(); }
};

namespace Stream {

inline void appendRow(const QSqlQuery& q, int cols, std::vector<QVariant>& values)
{
    for (int c = 0; c < cols; ++c)
        values.push_back(q.value(c));
}

// Null as the Qt drivers bind it: no value, or a null text or byte array (an empty line
// edit's text).
inline bool boundNull(const QVariant& v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull())
           || (v.typeId() == QMetaType::QByteArray && v.toByteArray().isNull());
}

// Statements over the scratch tables must see this connection's own rows: they run on the
// program's connection on every engine.
bool namesScratchTable(const QString& sql);

} // namespace Stream
