/*
 * A combo box of operators in which m_ops holds a TOperator at the same index as each item, so
 * currentOperator reads by index. load rebuilds both lists from a statement and keeps the selected
 * operator number when that number is still returned.
 */
#include "OperatorCombo.h"

#include "DataModule.h"
#include "Sql.h"
#include "UiHelpers.h"
#include "Notice.h"

#include <QSqlQuery>
#include <QSqlRecord>

using Ui::rtrim;

OperatorCombo::OperatorCombo(QWidget* parent)
    : QComboBox(parent)
{
}

bool OperatorCombo::load(const QString& sql, const BindList& binds, const QString& allText)
{
    const QString keep = currentOperId();
    clear();
    m_ops.clear();
    if (!allText.isNull()) {
        // The all item is in m_ops too, with an empty number, so the indexes stay aligned.
        // setCurrentOperId skips empty numbers, so this item is never chosen by number.
        m_ops.push_back({allText, QString()});
        addItem(allText, QString());
    }
    Sql::Error err;
    const auto rows = Sql::rows(DM().db(), sql.isEmpty() ? QStringLiteral("select Oper_ID, OperName from OperInfo order by Oper_ID") : sql,
                                binds, &err);
    if (!rows) {
        Notice::failed(err);
        return false;
    }
    const QSqlRecord first = rows->empty() ? QSqlRecord() : rows->front();
    // The columns are found by name in the first row, otherwise at positions 0 and 1. With no rows
    // both fall back, and nothing is read anyway.
    const int idCol = first.indexOf(QStringLiteral("Oper_ID")) >= 0 ? first.indexOf(QStringLiteral("Oper_ID")) : 0;
    const int nameCol = first.indexOf(QStringLiteral("OperName")) >= 0 ? first.indexOf(QStringLiteral("OperName")) : 1;
    for (const QSqlRecord& r : *rows) {
        TOperator op{rtrim(r.value(nameCol).toString()), rtrim(r.value(idCol).toString())};
        m_ops.push_back(op);
        addItem(op.Name, op.Oper_ID);
    }
    // When nothing was selected before, or that number is gone, the all item is selected, or
    // nothing when there is none.
    if (keep.isEmpty() || !setCurrentOperId(keep))
        setCurrentIndex(allText.isNull() ? -1 : 0);
    // Whom a list names is read whole: the box is never narrower than its longest name.
    QString longest;
    for (int i = 0; i < count(); ++i)
        if (fontMetrics().horizontalAdvance(itemText(i)) > fontMetrics().horizontalAdvance(longest))
            longest = itemText(i);
    Ui::fitBoxText(this, longest);
    return true;
}

TOperator OperatorCombo::currentOperator() const
{
    const int i = currentIndex();
    if (i < 0 || i >= static_cast<int>(m_ops.size()))
        return {};
    return m_ops[static_cast<size_t>(i)];
}

bool OperatorCombo::setCurrentOperId(const QString& operId)
{
    for (size_t i = 0; i < m_ops.size(); ++i) {
        if (!m_ops[i].Oper_ID.isEmpty() && m_ops[i].Oper_ID == operId) {
            setCurrentIndex(static_cast<int>(i));
            return true;
        }
    }
    return false;
}
