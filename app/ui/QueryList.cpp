#include "QueryList.h"

#include "Common.h"
#include "DataModule.h"
#include "Sql.h"
#include "UiHelpers.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

using Ui::forwardKey;
using Ui::isEnterKey;

QueryList::QueryList(QWidget* parent)
    : QTableView(parent)
    , m_model(new ListQueryModel(this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setSortingEnabled(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &QueryList::onHeaderClicked);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        // Scrolling to the end of the first rows brings the rest.
        if (m_partial && v > 0 && v >= verticalScrollBar()->maximum())
            fetchAll();
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) { emit currentRowChanged(cur.isValid() ? cur.row() : -1); });
}

void QueryList::setColumns(const std::vector<ListColumn>& cols)
{
    m_model->setColumns(cols);
    for (size_t i = 0; i < cols.size(); ++i)
        setColumnWidth(static_cast<int>(i), cols[i].width);
}

bool QueryList::setQuery(const QString& sql, const BindList& binds, const QString& defaultOrder)
{
    m_sql = sql;
    m_binds = binds;
    m_defaultOrder = defaultOrder;
    m_limitRun = true;
    return run();
}

bool QueryList::refresh()
{
    if (m_sql.isEmpty())
        return false;
    m_limitRun = true;
    return run();
}

void QueryList::clearQuery()
{
    m_partial = false;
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
    return order.isEmpty() ? m_sql : m_sql + QStringLiteral(" order by ") + order;
}

void QueryList::fetchAll()
{
    if (!m_partial)
        return;
    const int row = currentRowIndex();
    m_limitRun = false;
    run();
    m_limitRun = m_firstRows > 0;
    selectRowIndex(row < 0 ? 0 : row);
}

bool QueryList::run()
{
    QString text = statement();
    const QSqlDatabase db = DM().db();
    const bool wholeResults = db.driver() && db.driver()->hasFeature(QSqlDriver::QuerySize);
    const bool limited = m_limitRun && m_firstRows > 0 && wholeResults && !text.isEmpty();
    if (limited)
        text += DM().dialect().limit(m_firstRows);
    m_partial = false;
    QSqlQuery q(db);
    q.setForwardOnly(false);
    if (!Sql::run(q, text, m_binds)) {
        m_lastError = q.lastError().text();
        m_model->clear();
        setColumns(m_model->columns());
        if (m_reportErrors)
            DM().reportError(q);
        emit refreshed();
        return false;
    }
    m_lastError.clear();
    m_model->setQuery(std::move(q));
    m_partial = limited && m_model->rowCount() >= m_firstRows;
    if (m_model->lastError().isValid()) {
        m_lastError = m_model->lastError().text();
        if (m_reportErrors)
            DM().reportError();
        emit refreshed();
        return false;
    }
    if (m_model->rowCount() > 0)
        selectRowIndex(0);
    if (m_model->canFetchMore()) {
        const int generation = ++m_drainGeneration;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_drainGeneration)
                drainStep();
        });
    }
    horizontalHeader()->setSortIndicatorShown(m_sortColumn >= 0);
    if (m_sortColumn >= 0)
        horizontalHeader()->setSortIndicator(m_sortColumn, m_sortOrder);
    emit refreshed();
    return true;
}

void QueryList::drainStep()
{
    // A few batches per turn of the event loop keep typing and scrolling responsive.
    for (int i = 0; i < 8 && m_model->canFetchMore(); ++i)
        m_model->fetchMore();
    if (!m_model->canFetchMore())
        return;
    const int generation = m_drainGeneration;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_drainGeneration)
            drainStep();
    });
}

bool QueryList::sortBy(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= static_cast<int>(m_model->columns().size()))
        return false;
    m_sortColumn = column;
    m_sortOrder = order;
    return refresh();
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
    fetchAll();
    while (m_model->canFetchMore())
        m_model->fetchMore();
    return m_model->rowCount();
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
            if (m_partial) {
                fetchAll();
                --row; // look at this row again among all of them
                continue;
            }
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
    if (m_partial && row >= m_model->rowCount())
        fetchAll();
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
