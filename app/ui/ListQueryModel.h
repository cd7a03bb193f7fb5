#pragma once
#include "ListColumn.h"

#include <QHash>
#include <QSqlRecord>
#include "StreamModel.h"

#include <vector>

// The model behind QueryList: the declared columns of a query's rows, formatted.
class ListQueryModel : public StreamModel {
    Q_OBJECT
public:
    explicit ListQueryModel(QObject* parent = nullptr);
    void setColumns(const std::vector<ListColumn>& cols);
    const std::vector<ListColumn>& columns() const { return m_cols; }
    // Index of a result field in the record (case-insensitive); -1 when absent.
    int fieldIndex(const QString& field) const;
    QVariant rawValue(int row, const QString& field) const;
    // Every result field of a row with its stored value (QSqlQueryModel::record(row) would
    // read the declared, formatted columns instead).
    QSqlRecord rowRecord(int row) const;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    void streamReset() override { m_cacheValid = false; }

private:
    void rebuildFieldCache() const;

    std::vector<ListColumn> m_cols;
    // Result field positions, taken again after a reset whose fields differ from the last
    // result's (painting asks for them per cell).
    mutable bool m_cacheValid = false;
    mutable QSqlRecord m_cachedRecord; // the fields the positions were taken from
    mutable QHash<QString, int> m_fieldPos;
    mutable std::vector<int> m_colSource;
};
