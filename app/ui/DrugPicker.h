#pragma once
// The drug search field with its list over the shared drug search (OpenDrugSearch): typing
// searches, Enter or Down goes into the list, Enter there takes the drug. The
// taken drug is remembered (its key and row) until reset(), so a screen writes the drug the
// user took, never the row the list's cursor happens to be on.
#include "ListColumn.h"

#include <QSqlRecord>
#include <QVariant>
#include <QWidget>

#include <vector>

class QueryList;
class SearchEdit;

class DrugPicker : public QWidget {
    Q_OBJECT
public:
    explicit DrugPicker(QWidget* parent = nullptr);

    SearchEdit* search;
    QueryList* list;

    // The list's columns (default: code, name, pack size, unit, maker).
    void setColumns(const std::vector<ListColumn>& cols);
    // The dictionary columns the query screens' searches list: name, short name, spec, unit,
    // kind, form, approval number and maker (each screen titles the maker its own way).
    void setDictionaryColumns(const QString& makerTitle);
    // Shown (and the focus back in the search field) when Enter finds no drug to take; empty:
    // nothing is shown.
    void setEmptyMessage(const QString& text) { m_emptyMessage = text; }

    // Runs the search for the field's text; false (reported) on failure.
    bool runSearch();
    // Takes the list's current row; false when the list is empty.
    bool take();
    // Forgets the taken drug and empties the field and the list.
    void reset();

    // The taken drug (Drug_ID; invalid when none is taken) and its row.
    QVariant takenDrug() const { return m_taken; }
    const QSqlRecord& takenRow() const { return m_takenRow; }
    bool hasTaken() const { return m_taken.isValid(); }

signals:
    void drugTaken(const QVariant& drugId, const QSqlRecord& row);

private:
    QVariant m_taken;
    QSqlRecord m_takenRow;
    QString m_emptyMessage;
};
