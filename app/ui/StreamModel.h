#pragma once
// A read-only table model over a statement that keeps only a window of its rows in memory,
// whatever the size of the result. Rows arrive in pages as the view scrolls (canFetchMore /
// fetchMore); pages that fall out of the window are dropped and read again when shown.
//
//   SQLite      a forward cursor on the connection, read page by page. An open statement
//               keeps the file read-locked, so the cursor is closed when the list has been
//               idle for a moment, has reached its end or the program writes; reading on
//               opens it again after the last row read, by the statement's order (rows
//               written meanwhile neither vanish nor show twice). Statements stay prepared
//               for the next search with the same text; rows are stepped on the engine's
//               handle and converted when shown.
//   PostgreSQL  the driver would take a whole result at once: the statement runs as a
//               server-side scroll cursor inside a read-only transaction on a connection of
//               its own (one for every list of the program), its values bound as parameters.
//               Statements over the per-connection scratch tables run on the program's own
//               connection instead, as ordinary results (those tables are small).
//
// The statement carries its ORDER BY: pages are positions in that order. Each engine's row
// source lies in a file of its own (StreamSource.h); the count shown beside a list, LateCount,
// comes with the model.
//
// Every read the user waits for (a statement's first page, a later page, a page read again)
// runs through Wait::run on the connection the rows come from, with 取消: a cancelled read
// keeps what the list showed (cancelled()). Painting never reads: a page that is not in memory
// is asked for and shown when it has come (data()); code that needs a value reads it
// (rawData()).
#include "LateCount.h"
#include "Sql.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QTimer>

#include <map>
#include <memory>
#include <set>
#include <optional>
#include <vector>

class QSqlQuery;
class RawRows;
class StreamSource;

class StreamModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit StreamModel(QObject* parent = nullptr);
    ~StreamModel() override;

    // Runs the statement with its bound values and reads the first page. False when it
    // fails (lastError() says why): the model is then empty, unless the connection it reads on
    // was lost (lostConnection()): then it keeps the rows it showed.
    bool setStatement(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds = {});
    // Shows a query that the caller has already run (read forward; run again to go back).
    bool setQuery(QSqlQuery&& executed);
    // Shows the rows of a source of the caller's (rows held in memory).
    bool setSource(std::unique_ptr<StreamSource> source);
    // Empties the model and closes its cursor.
    void clear();

    // Whether the statement gives a row, read where the lists read (on PostgreSQL the
    // lists' own connection, in one round trip); nothing on failure. For a short check a list
    // waits on, such as which statement to show.
    static std::optional<bool> hasRow(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, QString* error = nullptr);

    QString lastError() const { return m_error; }
    // The last statement failed because the connection the list reads on was lost.
    bool lostConnection() const { return m_lost; }
    // The user cancelled the last statement's read (the list kept what it showed).
    bool cancelled() const { return m_cancelled; }
    // The result's fields (names and types); empty before a statement ran.
    QSqlRecord record() const { return m_record; }
    // The row's values as a record (empty beyond the rows read so far).
    QSqlRecord record(int row) const;
    // A stored value (not formatted), its page read now where it is not in memory; invalid
    // beyond the rows read so far.
    QVariant rawData(int row, int column) const;
    // The same without reading: invalid while its page is not in memory, which is then asked
    // for and shown when it comes (dataChanged). What painting calls.
    QVariant shownData(int row, int column) const;

    static constexpr int DefaultPageSize = 256;
    // Rows a list searched on every keystroke reads at a time: a screenful shows about 30, and
    // a broad key's first 256 rows took twice as long as its first 64 at ten years' size.
    static constexpr int TypingPageSize = 64;
    static constexpr int DefaultWindowPages = 24;
    // Rows per page (from the next statement on) and pages kept (the window is their product).
    void setPageSize(int rows);
    void setWindowPages(int pages);
    int pageSize() const { return m_pageSize; }
    // Rows held in memory now.
    int cachedRows() const;
    // True once the last row has been read.
    bool atEnd() const { return m_atEnd; }
    // Reads on to the end (counting only: the window still holds a few pages).
    int fetchToEnd();
    // Closes the cursor now (the next read opens it again).
    void release();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;

signals:
    // A read failed after the first page (the list keeps what it has).
    void readFailed(const QString& error);

protected:
    // Subclasses that cache values per row reset their caches here.
    virtual void streamReset() {}

private:
    struct Page {
        mutable std::vector<QVariant> values; // rows x columns
        int rows = 0;
        quint64 used = 0;
        // The rows as fetched, when the source hands them over unconverted: a value is
        // converted into its row of converted when first asked for.
        std::shared_ptr<RawRows> raw;
        mutable std::vector<std::vector<QVariant>> converted;
    };
    // After a failed statement: whether its connection was lost.
    static bool lost(const QSqlDatabase& db, const QString& sql);
    // The source's first page, read before the model lets go of what it shows.
    static bool fetchFrom(StreamSource& source, int pageSize, Page& first, QString* error);
    // Shows the source, its first page read (nothing: empty).
    bool start(std::unique_ptr<StreamSource> source, Page* first);
    // Runs work on the source's connection where the window waits for it (at once for rows
    // held in memory); this model reads nothing else meanwhile. quietMs: Wait::What's.
    template <class F>
    auto waitFor(const QSqlDatabase& db, F&& work, int quietMs = -1) const;
    const Page* page(int index) const;
    // A page in memory whose rows are still there; nothing otherwise.
    const Page* loaded(int index) const;
    // Reads page index from the source (rows kept as fetched get their converted rows).
    static bool fetchPage(StreamSource& source, int pageSize, int index, Page& out, QString* error);
    // The same for a page the view or code asks for later, waited for: a failure is signalled.
    bool readPage(int index, Page& out) const;
    // Reads the pages painting asked for.
    void readWanted();
    // The source gives up its cursor now (where the window waits for it; quietMs: Wait::What's).
    void releaseSource(int quietMs = -1) const;
    void evict(int keep) const;
    void touchIdle() const;

    std::unique_ptr<StreamSource> m_source;
    QSqlRecord m_record;
    int m_rows = 0;
    bool m_atEnd = true;
    int m_pageSize = DefaultPageSize;
    int m_nextPageSize = DefaultPageSize;
    int m_windowPages = DefaultWindowPages;
    QString m_error;
    bool m_lost = false;
    bool m_cancelled = false;
    mutable std::map<int, Page> m_pages;
    mutable quint64 m_clock = 0;
    QTimer* m_idle;
    // A read of this model waited for now: the view's further asks wait for its end.
    mutable bool m_busy = false;
    // Bumped with every statement: a page read for an earlier one is dropped.
    quint64 m_serial = 0;
    // Pages painting asked for, read once the event loop is back.
    mutable std::set<int> m_wanted;
    mutable bool m_wantedQueued = false;
};
