#include "StreamModel.h"

#include "LiteSource.h"
#include "PgCursorSource.h"
#include "QuerySource.h"

using namespace Stream;

// The rows come from one source per engine (StreamSource.h); the model pages them and keeps a
// window of pages.

std::optional<bool> StreamModel::hasRow(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds, QString* error)
{
    if (!Dialect::of(db).isPostgres() || namesScratchTable(sql)) {
        Sql::Error err;
        const auto any = Sql::hasRow(db, sql, binds, &err);
        if (!any && error)
            *error = err.text;
        return any;
    }
    return pgHasRow(db, sql, binds, error);
}

StreamModel::StreamModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_idle(new QTimer(this))
{
    m_idle->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, &StreamModel::release);
}

StreamModel::~StreamModel() = default;

bool StreamModel::lost(const QSqlDatabase& db, const QString& sql)
{
    if (Dialect::of(db).isPostgres() && !namesScratchTable(sql))
        return pgListsLost();
    return ConnectionLost(db);
}

bool StreamModel::setStatement(const QSqlDatabase& db, const QString& sql, const Sql::Binds& binds)
{
    Sql::StatementLog::note(sql, binds, true);
    std::unique_ptr<StreamSource> source;
    QString error;
    if (!Dialect::of(db).isPostgres()) {
        // Run before the list's former statement lets go of the file, which stays read-locked
        // in between: a two-letter drug search took 0.8 ms so against 1.2 ms run afterwards.
        source = liteSource(db, sql, binds, &error);
    } else if (!namesScratchTable(sql)) {
        source = pgCursorSource(db, sql, binds);
    } else {
        // A scratch-table result on PostgreSQL is small and held whole by the driver, read by
        // position.
        source = querySource(db, sql, binds);
    }
    Page first;
    const bool ok = source && fetchFrom(*source, first, &error);
    if (!ok && lost(db, sql)) {
        // What the list showed stays, as it was: the user is told the connection is lost, and
        // the rows are not read again until a statement runs anew.
        m_idle->stop();
        m_error = error;
        m_lost = true;
        return false;
    }
    m_lost = false;
    if (!ok) {
        start(nullptr, nullptr);
        m_error = error;
        return false;
    }
    return start(std::move(source), &first);
}

bool StreamModel::setQuery(QSqlQuery&& executed)
{
    const bool running = executed.isActive();
    return setSource(querySource(std::move(executed), running));
}

bool StreamModel::setSource(std::unique_ptr<StreamSource> source)
{
    m_lost = false;
    if (!source)
        return start(nullptr, nullptr);
    Page first;
    QString error;
    if (!fetchFrom(*source, first, &error)) {
        start(nullptr, nullptr);
        m_error = error;
        return false;
    }
    return start(std::move(source), &first);
}

void StreamModel::clear()
{
    m_lost = false;
    start(nullptr, nullptr);
}

bool StreamModel::fetchFrom(StreamSource& source, Page& first, QString* error) const
{
    // The first page in the page size the new statement reads with.
    first = Page();
    const bool ok = source.read(0, m_nextPageSize, first.values, first.rows, error, &first.raw);
    first.converted.resize(first.raw ? static_cast<size_t>(first.rows) : 0);
    return ok;
}

bool StreamModel::start(std::unique_ptr<StreamSource> source, Page* first)
{
    beginResetModel();
    m_idle->stop();
    m_pages.clear();
    m_pageSize = m_nextPageSize;
    m_source = std::move(source); // the old source closes its cursor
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
    if (m_atEnd && cachedRows() == m_rows) { // every row is held: the cursor has done its work
        m_source->release();
        return;
    }
    m_idle->start(m_source->idleMs());
}

void StreamModel::release()
{
    m_idle->stop();
    if (m_source)
        m_source->release();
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

bool StreamModel::fetchPage(int index, Page& out, QString* error) const
{
    out = Page();
    const bool ok = m_source->read(index * m_pageSize, m_pageSize, out.values, out.rows, error, &out.raw);
    out.converted.resize(out.raw ? static_cast<size_t>(out.rows) : 0);
    return ok;
}

bool StreamModel::readPage(int index, Page& out) const
{
    QString err;
    const bool ok = m_source && fetchPage(index, out, &err);
    touchIdle();
    if (!ok && m_source)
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

const StreamModel::Page* StreamModel::page(int index) const
{
    auto it = m_pages.find(index);
    if (it == m_pages.end()) {
        Page p;
        if (!readPage(index, p))
            return nullptr;
        it = m_pages.emplace(index, std::move(p)).first;
        evict(index);
    }
    it->second.used = ++m_clock;
    return &it->second;
}

QVariant StreamModel::rawData(int row, int column) const
{
    const int cols = m_record.count();
    if (row < 0 || row >= m_rows || column < 0 || column >= cols)
        return QVariant();
    const int index = row / m_pageSize;
    const Page* p = page(index);
    const int inPage = row % m_pageSize;
    if (p && p->raw && p->raw->gone()) {
        // The connection that fetched these rows has gone (and its results with it).
        m_pages.erase(index);
        p = page(index);
    }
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
    return rawData(index.row(), index.column());
}

bool StreamModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_source && !m_atEnd;
}

void StreamModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const int index = m_rows / m_pageSize;
    Page p;
    if (!readPage(index, p)) {
        m_atEnd = true;
        return;
    }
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
    while (canFetchMore())
        fetchMore();
    return m_rows;
}
