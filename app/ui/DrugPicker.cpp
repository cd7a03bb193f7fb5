/*
 * Builds the drug search widget: a SearchEdit and a QueryList wired to each other, with the
 * field's search requests running a streamed drug query into the list. runSearch fills the list.
 * take copies the list's current record and its Drug_ID into the picker's own fields and emits
 * drugTaken. reset clears those fields and the list but sets the list's columns again, so the
 * layout survives.
 */
#include "DrugPicker.h"

#include "Common.h"
#include "DataModule.h"
#include "DrugSearch.h"
#include "Msg.h"
#include "QueryList.h"
#include "SearchEdit.h"

#include <QHeaderView>
#include <QVBoxLayout>

DrugPicker::DrugPicker(QWidget* parent)
    : QWidget(parent)
    , search(new SearchEdit(this))
    , list(new QueryList(this))
{
    search->setObjectName(QStringLiteral("edtPY"));
    list->setObjectName(QStringLiteral("dbgDrug"));
    search->setList(list);
    list->setSearchField(search);
    // Searched on every keystroke: the first read stops a little past the first screenful.
    list->setPageRows(StreamModel::TypingPageSize);
    // The search's own order stands: a title click does not sort this list.
    list->horizontalHeader()->setSectionsClickable(false);
    // Each entry pairs a result column with its title; a screen may later replace the whole set
    // through setColumns or setDictionaryColumns.
    setColumns({{QStringLiteral("py_code"), QStringLiteral("拼音编码"), 80},
                {QStringLiteral("DrugName"), QStringLiteral("药品名称"), 140},
                {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 160}});
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(search);
    lay->addWidget(list, 1);
    connect(search, &SearchEdit::searchRequested, this, [this](const QString&) { runSearch(); });
    // Only Enter in the list takes a drug (a click only moves the cursor), as on the entry screens.
    connect(list, &QueryList::rowChosen, this, [this](int, bool byEnter) {
        if (byEnter)
            take();
    });
}

void DrugPicker::setColumns(const std::vector<ListColumn>& cols)
{
    list->setColumns(cols);
}

void DrugPicker::setDictionaryColumns(const QString& makerTitle)
{
    setColumns({{QStringLiteral("DrugName"), QStringLiteral("通用名"), 140},
                {QStringLiteral("SecondName"), QStringLiteral("简称"), 100},
                {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                {QStringLiteral("DrugKind"), QStringLiteral("类型"), 60},
                {QStringLiteral("MedicamentType"), QStringLiteral("剂型"), 60},
                {QStringLiteral("PassNo"), QStringLiteral("批准文号"), 120},
                {QStringLiteral("Manufacturer"), makerTitle, 160}});
}

// The search text is read once for the statement and once for FewCodeMatches, so both see the same
// typed text.
bool DrugPicker::runSearch()
{
    // Streamed: an empty field lists the whole dictionary a page at a time.
    const DrugSearchStatement s = DrugSearch(DM().dialect(), search->text(), FewCodeMatches(DM().db(), search->text()));
    // A rejected query empties the list rather than leaving the previous search's rows in view;
    // the false return tells the caller.
    if (!list->setQuery(s.sql, s.binds, s.order)) {
        list->clearQuery();
        return false;
    }
    return true;
}

bool DrugPicker::take()
{
    const int row = list->currentRowIndex();
    // An empty list and a list with no current row (index -1) both count as nothing to take; a
    // drug taken earlier stays taken in that case.
    if (list->isEmpty() || row < 0) {
        if (!m_emptyMessage.isEmpty()) {
            Msg::error(m_emptyMessage);
            search->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }
    // The row and its key are stored before the signal, so a slot connected to drugTaken can
    // already read takenDrug and takenRow.
    m_takenRow = list->listModel()->record(row);
    m_taken = m_takenRow.value(QStringLiteral("Drug_ID"));
    emit drugTaken(m_taken, m_takenRow);
    return true;
}

void DrugPicker::reset()
{
    m_taken = QVariant();
    m_takenRow = QSqlRecord();
    search->clear();
    // The columns are read before clearQuery and set again after it, so the cleared list still has
    // the same columns.
    const auto cols = list->listModel()->columns();
    list->clearQuery();
    list->setColumns(cols);
}
