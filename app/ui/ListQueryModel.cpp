/*
 * Maps a list's declared columns onto the fields of a streamed query result and formats each cell
 * for display. setColumns replaces the declared columns and marks the field cache stale, as
 * streamReset does. rebuildFieldCache then maps each lowercased field name to its position and
 * each declared column to its source field. data, fieldIndex and rawValue rebuild that cache on
 * demand when it is marked stale. With no declared columns, columns and cells come straight from
 * StreamModel.
 */
#include "ListQueryModel.h"

#include "PrintHelpers.h"

#include <QSqlRecord>

ListQueryModel::ListQueryModel(QObject* parent)
    : StreamModel(parent)
{
}

void ListQueryModel::setColumns(const std::vector<ListColumn>& cols)
{
    beginResetModel();
    m_cols = cols;
    m_cacheValid = false;
    // Clearing the kept record stops the next rebuild from returning early on an unchanged result,
    // which would keep source positions taken for the old columns.
    m_cachedRecord = QSqlRecord();
    endResetModel();
}

void ListQueryModel::rebuildFieldCache() const
{
    const QSqlRecord rec = record();
    m_cacheValid = true;
    // A search typed key by key runs the same statement again: its fields are the last
    // result's (the same shared record on SQLite, compared at once), so the positions hold.
    if (!rec.isEmpty() && rec == m_cachedRecord)
        return;
    m_cachedRecord = rec;
    m_fieldPos.clear();
    // Walking backwards lets lower positions overwrite higher ones: fields "id" at 0 and "ID" at 3
    // leave "id" mapped to 0.
    for (int i = rec.count() - 1; i >= 0; --i) // the first of equal names wins
        m_fieldPos.insert(rec.fieldName(i).toLower(), i);
    m_colSource.clear();
    for (const ListColumn& c : m_cols)
        m_colSource.push_back(m_fieldPos.value(c.field.toLower(), -1));
}

int ListQueryModel::fieldIndex(const QString& field) const
{
    if (!m_cacheValid)
        rebuildFieldCache();
    return m_fieldPos.value(field.toLower(), -1);
}

QVariant ListQueryModel::rawValue(int row, const QString& field) const
{
    const int col = fieldIndex(field);
    // Rows outside rowCount() and unknown fields both give an empty QVariant rather than reaching
    // rawData.
    if (row < 0 || row >= rowCount() || col < 0)
        return QVariant();
    return rawData(row, col);
}

QSqlRecord ListQueryModel::rowRecord(int row) const
{
    return StreamModel::record(row);
}

int ListQueryModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    if (m_cols.empty())
        return StreamModel::columnCount(parent);
    return static_cast<int>(m_cols.size());
}

QVariant ListQueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (m_cols.empty())
        return StreamModel::data(index, role);
    if (index.column() >= static_cast<int>(m_cols.size()))
        return QVariant();
    const ListColumn& c = m_cols[static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::CheckStateRole: {
        if (!m_cacheValid)
            rebuildFieldCache();
        const int src = m_colSource[static_cast<size_t>(index.column())];
        if (src < 0)
            return QVariant();
        // Painting reads nothing: a row not in memory shows once its page has come.
        const QVariant v = shownData(index.row(), src);
        // Tick columns answer only the check state. Plain Tick is checked when the value is 1; any
        // other tick format inverts this, so 1 is unchecked and NULL or 0 is checked.
        if (IsTickFormat(c.format)) {
            if (role != Qt::CheckStateRole)
                return QVariant();
            const bool one = !v.isNull() && v.toInt() == 1;
            const bool ticked = c.format == QLatin1String(ColFmt::Tick) ? one : !one;
            return ticked ? Qt::Checked : Qt::Unchecked;
        }
        if (role == Qt::CheckStateRole)
            return QVariant();
        return FormatListValue(v, c.format);
    }
    case Qt::TextAlignmentRole:
        if (IsNumberFormat(c.format))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (IsTickFormat(c.format) || FlagWords(c.format))
            return QVariant::fromValue(Qt::AlignCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant ListQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && !m_cols.empty()) {
        if (section >= 0 && section < static_cast<int>(m_cols.size()))
            return m_cols[static_cast<size_t>(section)].title;
        return QVariant();
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return StreamModel::headerData(section, orientation, role);
}

Qt::ItemFlags ListQueryModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells can be selected but never edited.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
