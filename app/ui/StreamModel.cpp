#include "StreamModel.h"

#include "LiteSource.h"
#include "PgCursorSource.h"
#include "QuerySource.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Stream;

// The rows come from one source per engine (StreamSource.h); the model pages them and keeps a
// window of pages.

namespace {

// What the user is told while a list's read lasts: a read can always be given up.
Wait::What listWait(const QSqlDatabase& db)
{
    return {QString::fromUtf8(Dialect::of(db).isPostgres() ? Wait::ServerText : Wait::FileText), true};
}

} // namespace

template <class F>
auto StreamModel::waitFor(const QSqlDatabase& db, F&& work, int quietMs) const
{
    struct Done {
        bool& busy;
        bool was;
        ~Done() { busy = was; }
    } done{m_busy, m_busy};
    m_busy = true;
    if (!db.isValid())
        return work();
    Wait::What what = listWait(db);
    what.quietMs = quietMs;
    return Wait::run(db, std::forward<F>(work), what);
}

std::optional<bool> StreamModel::hasRow(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, QString* error)
{
    if (!Dialect::of(db).isPostgres() || namesScratchTable(sql)) {
        Sql::Error err;
        const auto any = Wait::run(db, [&] { return Sql::hasRow(db, sql, binds, &err); }, listWait(db));
        if (!any && error)
            *error = err.text;
        return any;
    }
    const QSqlDatabase lists = pgListsConnection(db);
    return Wait::run(lists, [&] { return pgHasRow(sql, binds, error); }, listWait(db));
}

StreamModel::StreamModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_idle(new QTimer(this))
{
    m_idle->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, [this] {
        // A list read meanwhile lets go of its cursor once that read is over.
        Wait::after([self = QPointer<StreamModel>(this)] {
            if (self)
                self->release();
        });
    });
}

StreamModel::~StreamModel()
{
    // A server's cursor is closed where the window waits for it; as the program ends, at once.
    // The list's widget may be half destroyed by now: the window's events are let in only if the
    // close takes over a second (they reached its children while they were going).
    if (m_source && !QCoreApplication::closingDown())
        releaseSource(1000);
}

bool StreamModel::lost(const QSqlDatabase& db, const QString& sql)
{
    if (Dialect::of(db).isPostgres() && !namesScratchTable(sql))
        return pgListsLost();
    return ConnectionLost(db);
}

bool StreamModel::setStatement(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds)
{
    Sql::StatementLog::note(sql, binds, true);
    m_idle->stop();
    const bool pg = Dialect::of(db).isPostgres();
    const bool scratch = namesScratchTable(sql);
    const QSqlDatabase readOn = pg && !scratch ? pgListsConnection(db) : db;
    const int pageSize = m_nextPageSize;
    StreamSource* old = m_source.get();
    struct Read {
        std::unique_ptr<StreamSource> source;
        Page first;
        bool ok = false;
        bool lost = false;
        QString error;
    };
    Read r = waitFor(readOn, [&] {
        Read out;
        if (!pg) {
            // Run before the list's former statement lets go of the file, which stays
            // read-locked in between: a two-letter drug search took 0.8 ms so against 1.2 ms
            // run afterwards.
            out.source = liteSource(db, sql, binds, &out.error);
        } else if (!scratch) {
            out.source = pgCursorSource(sql, binds);
        } else {
            // A scratch-table result on PostgreSQL is small and held whole by the driver, read
            // by position.
            out.source = querySource(db, sql, binds);
        }
        out.ok = out.source && fetchFrom(*out.source, pageSize, out.first, &out.error);
        if (!out.ok)
            out.lost = lost(db, sql);
        else if (old)
            old->release(); // the former statement's cursor goes with this read
        if (out.ok && out.first.rows < pageSize)
            out.source->release(); // every row is held: no cursor (nor lock) stays open
        return out;
    });
    m_cancelled = !r.ok && Wait::cancelled();
    if (!r.ok && (r.lost || m_cancelled)) {
        // What the list showed stays, as it was: the user is told the connection is lost (or
        // gave the read up), and the rows are not read again until a statement runs anew.
        m_error = m_cancelled ? QStringLiteral("cancelled") : r.error;
        m_lost = r.lost && !m_cancelled;
        return false;
    }
    m_lost = false;
    if (!r.ok) {
        start(nullptr, nullptr);
        m_error = r.error;
        return false;
    }
    return start(std::move(r.source), &r.first);
}

bool StreamModel::setQuery(QSqlQuery&& executed)
{
    const bool running = executed.isActive();
    return setSource(querySource(std::move(executed), running));
}

bool StreamModel::setSource(std::unique_ptr<StreamSource> source)
{
    m_lost = false;
    m_cancelled = false;
    if (!source) {
        releaseSource();
        return start(nullptr, nullptr);
    }
    Page first;
    QString error;
    StreamSource* old = m_source.get();
    // Rows held in memory are read at once; a cursor they replace is closed where the window
    // waits for it.
    const QSqlDatabase on = source->connection().isValid() || !old ? source->connection() : old->connection();
    const bool ok = waitFor(on, [&] {
        const bool read = fetchFrom(*source, m_nextPageSize, first, &error);
        if (read && old)
            old->release();
        if (read && first.rows < m_nextPageSize)
            source->release();
        return read;
    });
    if (!ok) {
        m_cancelled = Wait::cancelled();
        if (m_cancelled) {
            m_error = QStringLiteral("cancelled");
            return false;
        }
        releaseSource();
        start(nullptr, nullptr);
        m_error = error;
        return false;
    }
    return start(std::move(source), &first);
}

void StreamModel::clear()
{
    m_lost = false;
    m_cancelled = false;
    releaseSource();
    start(nullptr, nullptr);
}

bool StreamModel::fetchFrom(StreamSource& source, int pageSize, Page& first, QString* error)
{
    // The first page in the page size the new statement reads with.
    first = Page();
    const bool ok = source.read(0, pageSize, first.values, first.rows, error, &first.raw);
    first.converted.resize(first.raw ? static_cast<size_t>(first.rows) : 0);
    return ok;
}

bool StreamModel::start(std::unique_ptr<StreamSource> source, Page* first)
{
    beginResetModel();
    m_idle->stop();
    m_pages.clear();
    m_wanted.clear();
    ++m_serial;
    m_pageSize = m_nextPageSize;
    m_source = std::move(source); // the old source has let go of its cursor
    m_rows = 0;
    m_atEnd = true;
    m_error.clear();
    m_record = QSqlRecord();
    if (m_source && first) {
        m_record = m_source->record();
        m_rows = first->rows;
        m_atEnd = first->rows < m_pageSize;
        if (first->rows > 0)
            m_pages.emplace(0, std::move(*first));
        touchIdle();
    }
    streamReset();
    endResetModel();
    return true;
}

void StreamModel::touchIdle() const
{
    if (!m_source)
        return;
    // Every row is held: the cursor has done its work (let go of at once, after this read).
    const bool done = m_atEnd && cachedRows() == m_rows;
    m_idle->start(done ? 0 : m_source->idleMs());
}

void StreamModel::release()
{
    m_idle->stop();
    if (m_busy) {
        m_idle->start(0); // after the read under way
        return;
    }
    releaseSource();
}

void StreamModel::releaseSource(int quietMs) const
{
    if (!m_source)
        return;
    StreamSource* source = m_source.get();
    waitFor(source->connection(), [source] { source->release(); }, quietMs);
}

void StreamModel::setPageSize(int rows)
{
    m_nextPageSize = qMax(1, rows);
}

void StreamModel::setWindowPages(int pages)
{
    m_windowPages = qMax(2, pages);
}

int StreamModel::cachedRows() const
{
    int n = 0;
    for (const auto& [index, p] : m_pages)
        n += p.rows;
    return n;
}

bool StreamModel::fetchPage(StreamSource& source, int pageSize, int index, Page& out, QString* error)
{
    out = Page();
    const bool ok = source.read(index * pageSize, pageSize, out.values, out.rows, error, &out.raw);
    out.converted.resize(out.raw ? static_cast<size_t>(out.rows) : 0);
    return ok;
}

bool StreamModel::readPage(int index, Page& out) const
{
    if (!m_source || m_busy)
        return false;
    QString err;
    StreamSource* source = m_source.get();
    const int pageSize = m_pageSize;
    // A last page that leaves every row held lets go of the cursor in the same wait.
    const bool holdsAll = cachedRows() == m_rows && static_cast<int>(m_pages.size()) < m_windowPages;
    const bool ok = waitFor(source->connection(), [&] {
        const bool read = fetchPage(*source, pageSize, index, out, &err);
        if (read && holdsAll && out.rows < pageSize)
            source->release();
        return read;
    });
    touchIdle();
    if (!ok && !Wait::cancelled())
        emit const_cast<StreamModel*>(this)->readFailed(err);
    return ok;
}

void StreamModel::evict(int keep) const
{
    while (static_cast<int>(m_pages.size()) > m_windowPages) {
        auto oldest = m_pages.end();
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
            if (it->first != keep && (oldest == m_pages.end() || it->second.used < oldest->second.used))
                oldest = it;
        }
        if (oldest == m_pages.end())
            return;
        m_pages.erase(oldest);
    }
}

const StreamModel::Page* StreamModel::loaded(int index) const
{
    auto it = m_pages.find(index);
    if (it == m_pages.end())
        return nullptr;
    if (it->second.raw && it->second.raw->gone()) {
        // The connection that fetched these rows has gone (and its results with it).
        m_pages.erase(it);
        return nullptr;
    }
    it->second.used = ++m_clock;
    return &it->second;
}

const StreamModel::Page* StreamModel::page(int index) const
{
    if (const Page* p = loaded(index))
        return p;
    const quint64 serial = m_serial;
    Page p;
    if (!readPage(index, p) || serial != m_serial)
        return nullptr;
    auto it = m_pages.insert_or_assign(index, std::move(p)).first;
    it->second.used = ++m_clock;
    evict(index);
    return &it->second;
}

QVariant StreamModel::rawData(int row, int column) const
{
    const int cols = m_record.count();
    if (row < 0 || row >= m_rows || column < 0 || column >= cols)
        return QVariant();
    const int inPage = row % m_pageSize;
    const Page* p = page(row / m_pageSize);
    if (!p || inPage >= p->rows)
        return QVariant(); // the result changed under a page read again
    const size_t cell = static_cast<size_t>(inPage * cols + column);
    if (!p->raw)
        return p->values[cell];
    // Rows as fetched: a row's values are converted as its cells are first shown.
    std::vector<QVariant>& converted = p->converted[static_cast<size_t>(inPage)];
    if (converted.empty())
        converted.resize(static_cast<size_t>(cols));
    QVariant& v = converted[static_cast<size_t>(column)];
    if (!v.isValid())
        v = p->raw->value(inPage, column);
    return v;
}

QVariant StreamModel::shownData(int row, int column) const
{
    const int cols = m_record.count();
    if (row < 0 || row >= m_rows || column < 0 || column >= cols)
        return QVariant();
    const int index = row / m_pageSize;
    if (!loaded(index)) {
        // Painting waits for nothing: the page is read once the event loop is back, and its
        // rows are painted again then.
        m_wanted.insert(index);
        if (!m_wantedQueued) {
            m_wantedQueued = true;
            QMetaObject::invokeMethod(const_cast<StreamModel*>(this), &StreamModel::readWanted, Qt::QueuedConnection);
        }
        return QVariant();
    }
    return rawData(row, column);
}

void StreamModel::readWanted()
{
    m_wantedQueued = false;
    if (m_wanted.empty())
        return;
    if (m_busy || Wait::waiting()) {
        // Another read is waited for: these pages after it.
        m_wantedQueued = true;
        const auto again = [self = QPointer<StreamModel>(this)] {
            if (self)
                self->readWanted();
        };
        if (Wait::waiting())
            Wait::after(again);
        else
            QMetaObject::invokeMethod(this, again, Qt::QueuedConnection);
        return;
    }
    const std::set<int> wanted = std::exchange(m_wanted, {});
    for (const int at : wanted) {
        if (at * m_pageSize >= m_rows || loaded(at))
            continue;
        const quint64 serial = m_serial;
        Page p;
        if (!readPage(at, p))
            return; // signalled; the rows stay blank until asked again
        if (serial != m_serial)
            return; // another statement meanwhile
        const int rows = p.rows;
        p.used = ++m_clock;
        m_pages.insert_or_assign(at, std::move(p));
        evict(at);
        if (rows > 0)
            emit dataChanged(index(at * m_pageSize, 0), index(at * m_pageSize + rows - 1, qMax(0, columnCount() - 1)));
    }
}

QSqlRecord StreamModel::record(int row) const
{
    QSqlRecord rec = m_record;
    if (row < 0 || row >= m_rows)
        return rec;
    for (int c = 0; c < rec.count(); ++c)
        rec.setValue(c, rawData(row, c));
    return rec;
}

int StreamModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int StreamModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_record.count();
}

QVariant StreamModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return shownData(index.row(), index.column());
}

bool StreamModel::canFetchMore(const QModelIndex& parent) const
{
    // Not while a read of this model is waited for: the view asks again.
    return !parent.isValid() && m_source && !m_atEnd && !m_busy;
}

void StreamModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const int index = m_rows / m_pageSize;
    const quint64 serial = m_serial;
    Page p;
    if (!readPage(index, p)) {
        // A read given up by the user reads on when the list is scrolled again.
        if (!Wait::cancelled())
            m_atEnd = true;
        return;
    }
    if (serial != m_serial)
        return;
    m_atEnd = p.rows < m_pageSize;
    if (p.rows == 0) {
        touchIdle();
        return;
    }
    beginInsertRows(QModelIndex(), m_rows, m_rows + p.rows - 1);
    p.used = ++m_clock;
    m_pages[index] = std::move(p);
    m_rows += m_pages[index].rows;
    evict(index);
    endInsertRows();
    if (m_atEnd)
        touchIdle();
}

int StreamModel::fetchToEnd()
{
    if (!m_source || m_atEnd || m_busy)
        return m_rows;
    // One wait for every page to the end (the window keeps the last of them).
    StreamSource* source = m_source.get();
    const int pageSize = m_pageSize;
    const int firstIndex = m_rows / m_pageSize;
    const int keep = m_windowPages;
    const bool cachedAll = cachedRows() == m_rows;
    const size_t cachedPages = m_pages.size();
    std::map<int, Page> read;
    bool atEnd = false;
    QString err;
    const bool ok = waitFor(source->connection(), [&] {
        for (int index = firstIndex; !atEnd; ++index) {
            Page p;
            if (!fetchPage(*source, pageSize, index, p, &err))
                return false;
            atEnd = p.rows < pageSize;
            if (p.rows > 0)
                read.emplace(index, std::move(p));
            if (static_cast<int>(read.size()) > keep)
                read.erase(read.begin());
            if (Wait::cancelled())
                return false;
        }
        if (cachedAll && static_cast<int>(cachedPages + read.size()) <= keep)
            source->release(); // every row is held
        return true;
    });
    int rows = 0;
    int last = -1;
    for (const auto& [index, p] : read) {
        rows = index * pageSize + p.rows - m_rows;
        last = index;
    }
    if (!ok && !Wait::cancelled()) {
        emit readFailed(err);
        atEnd = true;
    }
    m_atEnd = atEnd;
    if (rows > 0) {
        beginInsertRows(QModelIndex(), m_rows, m_rows + rows - 1);
        for (auto& [index, p] : read) {
            p.used = ++m_clock;
            m_pages.insert_or_assign(index, std::move(p));
        }
        m_rows += rows;
        evict(last);
        endInsertRows();
    }
    touchIdle();
    return m_rows;
}
