#include "QueryList.h"

#include "Background.h"
#include "Common.h"
#include "DataModule.h"
#include "HeldBound.h"
#include "HeldRows.h"
#include "PgConnection.h"
#include "ReadableTexts.h"
#include "Sql.h"
#include "UiHelpers.h"
#include "Notice.h"
#include "ScreenBase.h"
#include "Wait.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <atomic>

using Ui::forwardKey;
using Ui::isEnterKey;

namespace {

// How long a list keeps its held rows once its screen closed (a screen shown again at once
// keeps them), and once it is hidden inside a screen on show (another page of the screen).
constexpr int ClosedKeepMs = 1000;
constexpr int HiddenKeepMs = 60000;
// Held rows from this many on are put in a title's order beside the window.
constexpr int SortBesideRows = 20000;

// What the user is told while held rows are read or waited for: either can be given up.
Wait::What heldWait()
{
    return {QString::fromUtf8(DM().dialect().isPostgres() ? Wait::ServerText : Wait::FileText), true};
}

} // namespace

// A read of a list's held rows beside the window: its stop, and its end as the reading thread
// marks it (the result's delivery waits for the end of any wait of the window's).
struct BesideRead {
    StatementStop stop;
    std::atomic<bool> done{false};
    std::shared_ptr<const HeldRows> rows; // set before done
    QString error;
    bool taken = false; // the window's thread took the rows before their delivery
};

QueryList::QueryList(QWidget* parent)
    : QTableView(parent)
    , m_model(new ListQueryModel(this))
    , m_hidden(new QTimer(this))
{
    m_hidden->setSingleShot(true);
    connect(m_hidden, &QTimer::timeout, this, [this] {
        if (!isVisible())
            letGoHeldRows();
    });
    Ui::InstallReadableTexts();
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    // The list paints its own background, so a repaint of its rows does not repaint the
    // parents (a tab page's frame, the window) underneath it.
    setAutoFillBackground(true);
    setSortingEnabled(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &QueryList::onHeaderClicked);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) { emit currentRowChanged(cur.isValid() ? cur.row() : -1); });
}

QueryList::~QueryList()
{
    stopBesideRead();
}

int ListHeightForRows(const QTableView* list, int rows)
{
    const QHeaderView* titles = list->horizontalHeader();
    return (titles->isHidden() ? 0 : titles->sizeHint().height()) + rows * list->verticalHeader()->defaultSectionSize()
           + list->horizontalScrollBar()->sizeHint().height() + 2 * list->frameWidth();
}

QSize QueryList::minimumSizeHint() const
{
    return QTableView::minimumSizeHint().expandedTo(QSize(0, ListHeightForRows(this, 3)));
}

void QueryList::setColumns(const std::vector<ListColumn>& cols)
{
    m_model->setColumns(cols);
    // A column is never narrower than its title (a width of 0 still hides it).
    for (size_t i = 0; i < cols.size(); ++i)
        setColumnWidth(static_cast<int>(i), cols[i].width > 0 ? std::max(cols[i].width, ColumnTitleWidth(horizontalHeader(), cols[i].title)) : 0);
}

bool QueryList::setQuery(const QString& sql, const BindList& binds, const QString& defaultOrder)
{
    return setQuery(sql, binds, defaultOrder, QString(), {});
}

bool QueryList::setQuery(const QString& sql, const BindList& binds, const QString& defaultOrder, const QString& wholeSql,
                         const BindList& wholeBinds)
{
    forgetHeldRows();
    const int column0 = m_sortColumn;
    QString sql0 = std::exchange(m_sql, sql);
    BindList binds0 = std::exchange(m_binds, binds);
    QString whole0 = std::exchange(m_wholeSql, wholeSql);
    BindList wholeBinds0 = std::exchange(m_wholeBinds, wholeBinds);
    QString print0 = std::exchange(m_printSql, QString());
    BindList printBinds0 = std::exchange(m_printBinds, BindList());
    QString order0 = std::exchange(m_defaultOrder, defaultOrder);
    // A new statement of a list summed by a whole statement comes in its own order: sorted by
    // a title, its first rows could show only once every row is summed. Other lists keep the
    // user's sort (the engine orders what the search found), and a refresh keeps it too.
    if (!wholeSql.isEmpty())
        m_sortColumn = -1;
    const bool listed = run();
    if (!listed && m_cancelled) {
        // The user gave the read up: the list goes on showing the statement it showed.
        m_sortColumn = column0;
        m_sql = std::move(sql0);
        m_binds = std::move(binds0);
        m_wholeSql = std::move(whole0);
        m_wholeBinds = std::move(wholeBinds0);
        m_printSql = std::move(print0);
        m_printBinds = std::move(printBinds0);
        m_defaultOrder = std::move(order0);
    }
    return listed;
}

void QueryList::setWholeQuery(const QString& sql, const BindList& binds)
{
    forgetHeldRows();
    m_wholeSql = sql;
    m_wholeBinds = binds;
}

void QueryList::setPrintQuery(const QString& sql, const BindList& binds)
{
    m_printSql = sql;
    m_printBinds = binds;
}

bool QueryList::refresh()
{
    if (m_sql.isEmpty())
        return false;
    forgetHeldRows(); // the rows may have changed
    return run();
}

void QueryList::clearQuery()
{
    forgetHeldRows();
    m_sql.clear();
    m_binds.clear();
    m_model->clear();
    setColumns(m_model->columns());
}

QString QueryList::orderClause() const
{
    const auto& cols = m_model->columns();
    if (m_sortColumn >= 0 && m_sortColumn < static_cast<int>(cols.size())) {
        const ListColumn& c = cols[static_cast<size_t>(m_sortColumn)];
        const QString key = c.sortKey.isEmpty() ? c.field : c.sortKey;
        return key + (m_sortOrder == Qt::AscendingOrder ? QStringLiteral(" asc") : QStringLiteral(" desc"));
    }
    return m_defaultOrder;
}

QString QueryList::statement() const
{
    if (m_sql.isEmpty())
        return QString();
    const QString order = orderClause();
    const QString& sql = sortedWhole() ? m_wholeSql : m_sql;
    return order.isEmpty() ? sql : sql + QStringLiteral(" order by ") + order;
}

QString QueryList::wholeStatement() const
{
    if (m_sql.isEmpty() || m_wholeSql.isEmpty())
        return statement();
    const QString order = orderClause();
    return order.isEmpty() ? m_wholeSql : m_wholeSql + QStringLiteral(" order by ") + order;
}

bool QueryList::partial() const
{
    return m_firstRows > 0 && DM().dialect().isPostgres() && m_model->canFetchMore();
}

void QueryList::fetchAll()
{
    if (!m_model->canFetchMore())
        return;
    const int row = currentRowIndex();
    m_model->fetchToEnd();
    selectRowIndex(row < 0 ? 0 : row);
}

int QueryList::firstReadRows() const
{
    const bool firstRows = m_firstRows > 0 && DM().dialect().isPostgres();
    return firstRows ? m_firstRows : m_pageRows > 0 ? m_pageRows : StreamModel::DefaultPageSize;
}

bool QueryList::run()
{
    const int rows = firstReadRows();
    m_model->setPageSize(rows);
    m_model->setWindowPages(std::max(StreamModel::DefaultWindowPages, StreamModel::DefaultWindowPages * StreamModel::DefaultPageSize / rows));
    // A list sorted by a title whose rows are all summed by its whole statement orders them in
    // memory (read now when they are not held yet) instead of running that statement again.
    m_cancelled = false;
    std::shared_ptr<const HeldRows> held = sortedWhole() ? heldRows(true) : nullptr;
    if (sortedWhole() && !held && m_gaveUp) {
        m_cancelled = true; // the list shows what it showed
        return false;
    }
    std::optional<std::vector<int>> order = held ? heldOrder(*held) : std::nullopt;
    const bool fromHeld = order.has_value();
    const bool listed = order ? m_model->setSource(HeldSource(held, std::move(*order))) : m_model->setStatement(DM().db(), statement(), binds());
    if (!listed && m_model->cancelled()) {
        // The user gave the read up: the list keeps what it showed, and nothing is reported.
        m_cancelled = true;
        m_lastError = m_model->lastError();
        return false;
    }
    m_showsHeld = listed && fromHeld;
    m_readOnShow = false;
    if (!listed) {
        m_lastError = m_model->lastError();
        // A list whose connection was lost keeps what it showed, columns too.
        if (!m_model->lostConnection())
            setColumns(m_model->columns());
        if (m_reportErrors) {
            qWarning("database error: %s", qPrintable(m_lastError));
            if (m_model->lostConnection()) {
                Sql::Error lost;
                lost.kind = Sql::Error::Connection;
                lost.text = m_lastError;
                Notice::failed(lost);
            } else {
                Notice::failed();
            }
        }
        emit refreshed();
        return false;
    }
    m_lastError.clear();
    if (m_model->rowCount() > 0)
        selectRowIndex(0);
    horizontalHeader()->setSortIndicatorShown(m_sortColumn >= 0);
    if (m_sortColumn >= 0)
        horizontalHeader()->setSortIndicator(m_sortColumn, m_sortOrder);
    emit refreshed();
    return true;
}

bool QueryList::sortBy(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= static_cast<int>(m_model->columns().size()))
        return false;
    const int column0 = m_sortColumn;
    const Qt::SortOrder order0 = m_sortOrder;
    m_sortColumn = column;
    m_sortOrder = order;
    if (m_sql.isEmpty())
        return false;
    const bool sorted = run();
    if (!sorted && m_cancelled) {
        // A sort given up leaves the list in the order it showed.
        m_sortColumn = column0;
        m_sortOrder = order0;
    }
    return sorted;
}

void QueryList::onHeaderClicked(int section)
{
    // First click on a title sorts ascending, each further click on it flips the direction.
    Qt::SortOrder order = Qt::AscendingOrder;
    if (section == m_sortColumn)
        order = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortBy(section, order);
}

int QueryList::rowCountAll()
{
    return m_model->fetchToEnd();
}

int QueryList::currentRowIndex() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? cur.row() : -1;
}

QVariant QueryList::value(const QString& field) const
{
    return valueAt(currentRowIndex(), field);
}

QVariant QueryList::valueAt(int row, const QString& field) const
{
    return m_model->rawValue(row, field);
}

QSqlRecord QueryList::currentRecord() const
{
    const int row = currentRowIndex();
    return row < 0 ? QSqlRecord() : m_model->rowRecord(row);
}

bool QueryList::locate(const QString& field, const QVariant& value)
{
    const int col = m_model->fieldIndex(field);
    if (col < 0)
        return false;
    const QString want = value.toString();
    for (int row = 0;; ++row) {
        if (row >= m_model->rowCount()) {
            if (!m_model->canFetchMore())
                return false;
            m_model->fetchMore();
            if (row >= m_model->rowCount())
                return false;
        }
        if (m_model->rawValue(row, field).toString() == want) {
            selectRowIndex(row);
            return true;
        }
    }
}

void QueryList::selectRowIndex(int row)
{
    while (row >= m_model->rowCount() && m_model->canFetchMore())
        m_model->fetchMore();
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex idx = m_model->index(row, 0);
    setCurrentIndex(idx);
    scrollTo(idx);
}

void QueryList::keyPressEvent(QKeyEvent* e)
{
    if (isEnterKey(e->key())) {
        emit rowChosen(isEmpty() ? -1 : currentRowIndex(), true);
        e->accept();
        return;
    }
    if (m_searchField && IsEditKey(e->key(), e->modifiers()) && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Typing in the list goes on in the search field.
        m_searchField->setFocus(Qt::OtherFocusReason);
        forwardKey(m_searchField, e);
        return;
    }
    QTableView::keyPressEvent(e);
}

void QueryList::keyReleaseEvent(QKeyEvent* e)
{
    // The release of a key whose press went on to the search field belongs there too.
    if (m_searchField && m_searchField->hasFocus() && IsEditKey(e->key(), e->modifiers())) {
        forwardKey(m_searchField, e);
        return;
    }
    QTableView::keyReleaseEvent(e);
}

void QueryList::mousePressEvent(QMouseEvent* e)
{
    QTableView::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    emit rowChosen(isEmpty() ? -1 : currentRowIndex(), false);
}

void QueryList::forgetHeldRows()
{
    setHeld(nullptr);
    ++m_heldSerial;
    stopBesideRead();
}

void QueryList::setHeld(std::shared_ptr<const HeldRows> rows) const
{
    m_held = std::move(rows);
    // Past the bound on every list's held rows, lists shown less recently let go of theirs.
    auto* self = const_cast<QueryList*>(this);
    HeldBound::held(self, m_held ? m_held->bytes() : 0, [self] { self->letGoHeldRows(); });
    keepWhileHidden();
}

void QueryList::letGoHeldRows()
{
    m_hidden->stop();
    if (!m_held)
        return;
    setHeld(nullptr);
    if (m_showsHeld) {
        // The list showed them: it shows them again, read anew, when shown.
        m_showsHeld = false;
        m_readOnShow = true;
        m_model->clear();
        setColumns(m_model->columns());
    }
}

void QueryList::showEvent(QShowEvent* e)
{
    QTableView::showEvent(e);
    m_everShown = true;
    m_hidden->stop();
    HeldBound::shown(this);
    if (m_readOnShow) {
        // Read once the screen is up (a read waits in an event loop of its own).
        m_readOnShow = false;
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !m_sql.isEmpty() && m_model->rowCount() == 0)
                run();
        });
    }
}

void QueryList::hideEvent(QHideEvent* e)
{
    QTableView::hideEvent(e);
    keepWhileHidden();
}

void QueryList::keepWhileHidden() const
{
    // Rows held by a list shown once and hidden now (also rows that came in since): a screen
    // closed (its window, or the screen itself, hidden) gives them up soon, a page hidden inside
    // a screen on show keeps them a while.
    if (!m_held || !m_everShown || isVisible() || m_hidden->isActive())
        return;
    bool closed = window()->isHidden();
    for (const QWidget* w = parentWidget(); w && !closed; w = w->parentWidget())
        closed = qobject_cast<const ScreenBase*>(w) && w->isHidden();
    m_hidden->start(closed ? ClosedKeepMs : HiddenKeepMs);
}

void QueryList::stopBesideRead()
{
    // A read beside the window for a statement the list no longer shows would only share the
    // engine with the next one.
    if (m_beside)
        m_beside->stop.stop();
    m_beside.reset();
}

void QueryList::holdWholeBeside()
{
    if (m_sql.isEmpty() || m_wholeSql.isEmpty() || m_held)
        return;
    const int serial = m_heldSerial;
    m_besideSerial = serial;
    const QString sql = m_wholeSql;
    const QString order = m_defaultOrder;
    const BindList binds = m_wholeBinds;
    const auto beside = std::make_shared<BesideRead>();
    m_beside = beside;
    RunOnKeptConnection(
        this,
        [sql, order, binds, beside, workMemory = m_wholeWorkMemory](const QSqlDatabase& db, QString* error) {
            // The rows of a list, read as its cursors read theirs. The connection may be kept
            // for the next list's read: the work memory is set either way.
            if (Dialect::of(db).isPostgres()) {
                Stream::setListPlanner(db);
                Stream::simple(db,
                               workMemory > 0 ? QStringLiteral("SET work_mem TO '%1MB'").arg(workMemory)
                                              : QStringLiteral("SET work_mem TO DEFAULT"),
                               nullptr);
            } else {
                // On SQLite the connection is opened for this read alone: a grouped statement
                // that filled the large cache took the program near 400 MB at ten years' size,
                // and was no faster.
                OnePassCache(db);
            }
            StatementStop& stop = beside->stop;
            stop.bind(db);
            auto rows = stop.stopped() ? nullptr : HeldRows::readOrdered(db, sql, order, binds, error);
            stop.unbind();
            if (stop.stopped())
                rows = nullptr;
            beside->rows = rows;
            beside->error = *error;
            beside->done = true;
            return rows ? QVariant::fromValue(rows) : QVariant();
        },
        [this, serial, beside](const QVariant& result, const QString& error) {
            if (beside->taken)
                return; // a sort or a print took them as the read ended
            if (serial == m_besideSerial) {
                m_besideSerial = -1;
                m_beside.reset();
            }
            if (serial != m_heldSerial)
                return; // another statement since, or the user gave the read up
            if (!m_held && error.isEmpty())
                setHeld(result.value<std::shared_ptr<const HeldRows>>());
            emit rowsHeld(m_held ? QString() : error.isEmpty() ? QStringLiteral("no rows held") : error);
        });
}

std::shared_ptr<const HeldRows> QueryList::heldRows(bool read, QString* error) const
{
    m_gaveUp = false;
    if (m_held || !read || m_sql.isEmpty() || m_wholeSql.isEmpty())
        return m_held;
    const auto gaveUp = [this, error] {
        m_gaveUp = true;
        if (error)
            *error = QStringLiteral("cancelled");
        return nullptr;
    };
    if (m_besideSerial == m_heldSerial && m_beside) {
        // The rows are on their way beside the window: a second read of the same statement
        // would only slow both. The window still paints meanwhile; input waits, as a click's
        // result decides what the next key does. 取消 stops that read. The read's own end is
        // waited for, not its result's delivery, which waits for the end of every wait.
        const std::shared_ptr<BesideRead> beside = m_beside;
        bool stopped = false;
        Wait::until([&beside, &stopped] { return stopped || beside->done; }, heldWait(), [this, &stopped] {
            stopped = true;
            const_cast<QueryList*>(this)->forgetHeldRows();
        });
        if (stopped)
            return gaveUp();
        if (beside->rows) {
            auto* self = const_cast<QueryList*>(this);
            beside->taken = true;
            self->m_besideSerial = -1;
            self->m_beside.reset();
            setHeld(beside->rows);
            emit self->rowsHeld(QString());
            return m_held;
        }
    }
    const QSqlDatabase db = DM().db();
    const QString sql = m_wholeSql;
    const QString order = m_defaultOrder;
    const BindList binds = m_wholeBinds;
    QString failure;
    auto rows = Wait::run(db, [&] { return HeldRows::readOrdered(db, sql, order, binds, &failure); }, heldWait());
    if (!rows && Wait::cancelled())
        return gaveUp();
    if (!rows && error)
        *error = failure;
    setHeld(std::move(rows));
    return m_held;
}

std::optional<std::vector<int>> QueryList::heldOrder(const HeldRows& rows) const
{
    const auto& cols = m_model->columns();
    if (m_sortColumn < 0 || m_sortColumn >= static_cast<int>(cols.size()))
        return rows.asRead();
    const ListColumn& c = cols[static_cast<size_t>(m_sortColumn)];
    const int field = rows.columnIndex(c.sortKey.isEmpty() ? c.field : c.sortKey);
    if (field < 0 || !rows.sortsAsEngine(field))
        return std::nullopt;
    const Qt::SortOrder order = m_sortOrder;
    if (rows.rowCount() < SortBesideRows)
        return rows.sorted(field, order);
    // Ordering a store's rows (180,000 drugs of the change table, 900,000 batches of a stocktake
    // sheet) takes a tenth of a second and more: done beside the window, which paints meanwhile
    // (the rows are the caller's until it returns, and nothing changes them).
    std::vector<int> sorted;
    Wait::beside([&] { sorted = rows.sorted(field, order); }, {QStringLiteral("正在排序…"), false});
    return sorted;
}

std::optional<Rpt::DataSet> QueryList::listedRows(QString* error) const
{
    m_gaveUp = false;
    if (m_sql.isEmpty()) {
        if (error)
            *error = QStringLiteral("no statement");
        return std::nullopt;
    }
    if (!m_wholeSql.isEmpty()) {
        const auto held = heldRows(true, error);
        if (!held)
            return std::nullopt;
        if (auto order = heldOrder(*held))
            return Rpt::DataSet(held, std::move(*order));
    }
    const QSqlDatabase db = DM().db();
    const bool printed = m_wholeSql.isEmpty() && !m_printSql.isEmpty();
    const QString sql = printed ? m_printSql : wholeStatement();
    const BindList binds = printed ? m_printBinds : wholeBinds();
    const QString order = printed ? orderClause() : QString();
    QString failure;
    const auto rows = Wait::run(
        db,
        [&] { return printed ? HeldRows::readOrdered(db, sql, order, binds, &failure) : HeldRows::read(db, sql, binds, &failure); },
        heldWait());
    if (!rows) {
        m_gaveUp = Wait::cancelled();
        if (error)
            *error = m_gaveUp ? QStringLiteral("cancelled") : failure;
        return std::nullopt;
    }
    return Rpt::DataSet(rows, rows->asRead());
}
