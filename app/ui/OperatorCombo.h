#pragma once
#include "Common.h"
#include "ListColumn.h"

#include <QComboBox>

#include <vector>

// Operators by name; each item carries the operator's number (TOperator).
class OperatorCombo : public QComboBox {
    Q_OBJECT
public:
    explicit OperatorCombo(QWidget* parent = nullptr);
    // Default statement: every operator ordered by number. A custom statement must return
    // Oper_ID and OperName. allText, when not null, adds a first item with an empty number.
    bool load(const QString& sql = QString(), const BindList& binds = {}, const QString& allText = QString());
    const std::vector<TOperator>& operators() const { return m_ops; }
    TOperator currentOperator() const;
    QString currentOperId() const { return currentOperator().Oper_ID; }
    bool setCurrentOperId(const QString& operId);

private:
    std::vector<TOperator> m_ops; // parallel to the items
};
