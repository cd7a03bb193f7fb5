#pragma once
// Pieces the two return screens share: read-only fields, labelled fields in a grid, and the
// stored values of a list row.
#include "app/ui/QueryList.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlField>
#include <QSqlRecord>
#include <QStringList>

namespace ReturnUi {

inline QLineEdit* readOnlyEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    return e;
}

// A label and its field side by side in column pair col of the grid; returns the label.
inline QLabel* addField(QGridLayout* g, int row, int col, const QString& label, QWidget* field)
{
    auto* l = new QLabel(label);
    l->setBuddy(field);
    g->addWidget(l, row, col * 2);
    g->addWidget(field, row, col * 2 + 1);
    return l;
}

// The stored values of the named fields of a list row (the list's own record of a row holds
// its display texts in the declared columns' places).
inline QSqlRecord rowRecord(const QueryList* list, int row, const QStringList& fields)
{
    QSqlRecord r;
    for (const QString& f : fields) {
        r.append(QSqlField(f));
        r.setValue(f, list->valueAt(row, f));
    }
    return r;
}

} // namespace ReturnUi
