/*
 * Builds a register screen from its RegisterSpec and runs its add, modify and delete actions. The
 * constructor makes a label and widget for each field and lays them out, either in one grid per
 * group or in one row with the buttons. It binds the fields in three FormBinders: every field, the
 * ones reset and a chosen row fill, and the ones on the Enter path; then it wires the buttons and
 * the list. Choosing a row remembers its key and record. Each click runs the precondition, collect
 * and check, the write (the screen's writer or the RegisterTable statements), and then clearing,
 * reload, the after-write hook and changed. A failure stops the sequence after its message and
 * leaves the fields as typed.
 */
#include "RegisterPage.h"

#include "DataModule.h"
#include "EnterChain.h"
#include "Msg.h"
#include "Notice.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A date, time or number box keeps the width its format needs; the text fields share the rest.
bool keepsItsWidth(const QWidget* w)
{
    // QDateTimeEdit and the numeric spin boxes all derive from QAbstractSpinBox, so one cast
    // covers date, time and number boxes.
    return qobject_cast<const QAbstractSpinBox*>(w) != nullptr;
}

} // namespace

// An empty text is how a RegisterMessage stands for the standard failure report, so it goes to
// Notice::failed like a connection loss does.
void RegisterMessage::show() const
{
    // After a loss of the connection the data module's word is the one message.
    if (text.isEmpty() || Notice::metLoss())
        Notice::failed();
    else
        Msg::show(kind, text, caption, QMessageBox::Ok);
}

RegisterPage::RegisterPage(const RegisterSpec& spec, QWidget* parent)
    : QWidget(parent)
    , m_spec(spec)
{
    // Only the page's copy of the spec is changed, so the click handlers refuse modify and delete,
    // and chooseRow never enables those buttons even when showLockedButtons keeps them visible.
    if (m_spec.insertOnly) {
        m_spec.canModify = false;
        m_spec.canDelete = false;
    }
    // bound holds every field for collecting; clearable leaves out keep fields; chained holds only
    // the fields on the Enter path. A BoundField is copied into each set it belongs to.
    std::vector<BoundField> bound;
    std::vector<BoundField> clearable;
    std::vector<BoundField> chained;
    // Label and widget of each field, by group (the page's own grid first when used).
    std::vector<std::pair<QString, std::vector<std::pair<QLabel*, QWidget*>>>> groups;
    for (const RegisterField& f : m_spec.fields) {
        // A given widget is reparented to the page so the page owns it like the line edits it
        // makes.
        QWidget* w = f.widget ? f.widget : new QLineEdit(this);
        if (w->parentWidget() != this)
            w->setParent(this);
        const BoundField b{f.column, w, f.kind, f.defaultValue, f.badMessage, f.requiredMessage, f.write};
        bound.push_back(b);
        if (!f.keep)
            clearable.push_back(b);
        if (f.chained)
            chained.push_back(b);
        auto* label = new QLabel(f.label, this);
        // Keyed by lowercased column, so label() finds a label whatever case the caller uses; a
        // later field with the same column replaces the earlier label in the hash.
        m_labels.insert(f.column.toLower(), label);
        // Groups keep the order of their first use, so a group's fields gather in one box even
        // when spread through the spec: groups "", "A", "" give the unnamed grid two fields, then
        // box "A".
        auto g = std::find_if(groups.begin(), groups.end(), [&f](const auto& e) { return e.first == f.group; });
        if (g == groups.end())
            g = groups.insert(groups.end(), {f.group, {}});
        if (f.beside) {
            // The widget and its hint share the field's cell.
            auto* cell = new QWidget(this);
            auto* row = new QHBoxLayout(cell);
            row->setContentsMargins(0, 0, 0, 0);
            // The field stretches in its cell while the hint keeps its own width; the cell, a
            // plain QWidget, is what goes into the grid.
            row->addWidget(w, 1);
            f.beside->setParent(cell);
            row->addWidget(f.beside);
            g->second.emplace_back(label, cell);
        } else {
            g->second.emplace_back(label, w);
        }
    }
    // m_form collects and checks all fields; m_clearable is what reset and a chosen row fill, so
    // keep fields are untouched by both.
    m_form = FormBinder(std::move(bound));
    m_clearable = FormBinder(std::move(clearable));

    btnAdd = new QPushButton(m_spec.captions.add, this);
    btnModify = new QPushButton(m_spec.captions.modify, this);
    btnDelete = new QPushButton(m_spec.captions.del, this);
    QList<QPushButton*> buttons{btnAdd, btnModify, btnDelete};
    if (!m_spec.captions.reset.isEmpty()) {
        btnReset = new QPushButton(m_spec.captions.reset, this);
        buttons << btnReset;
    }
    if (m_spec.report || m_spec.reportDef) {
        btnPrint = new QPushButton(m_spec.captions.print, this);
        buttons << btnPrint;
    }
    // Sets the first visibility of the editing buttons from the spec's abilities and captions; it
    // needs the buttons made just above.
    setEditingLocked(false);
    list = new QueryList(this);
    list->setColumns(m_spec.listColumns);
    // With no listFailed text of its own, the list reports its errors itself; otherwise reload
    // shows listFailed, so only one message appears.
    list->setReportErrors(m_spec.texts.listFailed.text.isEmpty());

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    auto* buttonRow = m_buttonRow = new QHBoxLayout;
    // In one-line mode labels and widgets go into the button row ahead of the buttons, and group
    // titles are not shown.
    if (m_spec.oneLine) {
        for (const auto& [group, cells] : groups)
            for (const auto& [label, w] : cells) {
                buttonRow->addWidget(label);
                buttonRow->addWidget(w, keepsItsWidth(w) ? 0 : 1);
            }
    } else {
        for (const auto& [group, cells] : groups) {
            // A group's own entry in groupFieldsPerRow overrides fieldsPerRow (the last matching
            // entry wins); counts below 1 become 1.
            int perRow = std::max(1, m_spec.fieldsPerRow);
            for (const auto& [title, n] : m_spec.groupFieldsPerRow)
                if (title == group)
                    perRow = std::max(1, n);
            auto* grid = new QGridLayout;
            // Labels sit close to their fields; dense forms keep their fields' widths on a small screen.
            grid->setHorizontalSpacing(4);
            // Each field takes two grid columns, label then widget: with perRow 3 the fifth field
            // (i 4) sits in row 1, its label in column 2 and its widget in column 3.
            for (size_t i = 0; i < cells.size(); ++i) {
                const int row = static_cast<int>(i) / perRow;
                const int col = static_cast<int>(i) % perRow * 2;
                grid->addWidget(cells[i].first, row, col);
                if (keepsItsWidth(cells[i].second))
                    grid->addWidget(cells[i].second, row, col + 1, Qt::AlignLeft);
                else
                    grid->addWidget(cells[i].second, row, col + 1);
            }
            if (group.isEmpty()) {
                lay->addLayout(grid);
            } else {
                auto* box = new QGroupBox(group, this);
                box->setLayout(grid);
                lay->addWidget(box);
            }
        }
        // The stretch pushes the buttons to the right end of their row.
        buttonRow->addStretch(1);
    }
    for (QPushButton* b : buttons)
        buttonRow->addWidget(b);
    lay->addLayout(buttonRow);
    lay->addWidget(list, 1);

    // With no listSql, every row of the table is listed; an empty order falls back to the key
    // column at reload.
    m_sql = m_spec.listSql.isEmpty() ? QStringLiteral("select * from %1").arg(m_spec.table.table) : m_spec.listSql;
    m_binds = m_spec.listBinds;
    m_order = m_spec.listOrder;

    connect(btnAdd, &QPushButton::clicked, this, &RegisterPage::addClick);
    connect(btnModify, &QPushButton::clicked, this, &RegisterPage::modifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &RegisterPage::deleteClick);
    if (btnReset)
        connect(btnReset, &QPushButton::clicked, this, &RegisterPage::resetForm);
    if (btnPrint)
        connect(btnPrint, &QPushButton::clicked, this, [this]() {
            if (m_spec.report)
                m_spec.report(*list);
            else
                print();
        });
    // chosenByEnter is set before chooseRow emits the page's rowChosen, so handlers of that signal
    // already read the new value.
    connect(list, &QueryList::rowChosen, this, [this](int row, bool byEnter) {
        m_chosenByEnter = byEnter;
        chooseRow(row);
    });
    // The Enter path over the chained fields ends at the Add button.
    m_chain = FormBinder(std::move(chained)).installEnterChain(this, {btnAdd});
    // The page starts with no row chosen: Modify and Delete stay disabled until a row is chosen.
    resetButtons();
}

void RegisterPage::addButton(QPushButton* button, QPushButton* before)
{
    button->setParent(this);
    // indexOf gives -1 for a button not in the row, and insertWidget(-1) appends, so a null or
    // foreign before puts the button at the end.
    const int at = before ? m_buttonRow->indexOf(before) : -1;
    m_buttonRow->insertWidget(at, button);
}

void RegisterPage::addBelowFields(QWidget* row)
{
    row->setParent(this);
    // The row goes just before the button row, so under the last grid or box; in one-line mode
    // that row holds the fields, so it goes above them.
    auto* lay = static_cast<QVBoxLayout*>(layout());
    lay->insertWidget(lay->indexOf(m_buttonRow), row);
}

void RegisterPage::report(const FormBinder::Problem& problem) const
{
    // A connection loss wins over everything; an empty message means the check showed its own, so
    // the field is only focused.
    if (Notice::metLoss())
        Notice::failed();
    else if (problem.message.isEmpty())
        m_form.focus(problem.column);
    else
        m_form.report(problem, true);
}

void RegisterPage::keyPressEvent(QKeyEvent* e)
{
    // Esc is handled only when the spec asks for it and an enabled reset button exists; otherwise
    // QWidget handles the key.
    if (e->key() == Qt::Key_Escape && m_spec.escResets && btnReset && btnReset->isEnabled()) {
        btnReset->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void RegisterPage::setListQuery(const QString& sql, const Sql::Binds& binds, const QString& order)
{
    m_sql = sql;
    m_binds = binds;
    m_order = order;
}

bool RegisterPage::reload()
{
    // A list source overwrites the statement, binds and order at every reload, so it replaces
    // anything setListQuery set.
    if (m_listSource) {
        const ListQuery q = m_listSource();
        setListQuery(q.sql, q.binds, q.order);
    }
    if (list->setQuery(m_sql, m_binds, m_order.isEmpty() ? m_spec.table.keyColumn : m_order))
        return true;
    // With an empty listFailed text the list has already reported the failure itself.
    if (!m_spec.texts.listFailed.text.isEmpty())
        m_spec.texts.listFailed.show();
    return false;
}

std::optional<Rpt::Report> RegisterPage::report() const
{
    // Nothing before the list has run a statement, since the print reruns exactly that statement.
    if (!m_spec.reportDef || list->statement().isEmpty())
        return std::nullopt;
    QVariantMap binds;
    // Names are copied into a map; a name bound twice keeps its last value.
    for (const auto& [name, value] : list->binds())
        binds.insert(name, value);
    auto rows = Rpt::DataSet::fromSql(DM().db(), list->statement(), binds);
    if (!rows)
        return std::nullopt;
    return Rpt::Report(m_spec.reportDef(), std::move(*rows));
}

bool RegisterPage::print()
{
    const auto r = report();
    // When report() gives nothing, texts.listFailed is shown and nothing is previewed.
    if (!r) {
        m_spec.texts.listFailed.show();
        return false;
    }
    r->preview(this);
    return true;
}

void RegisterPage::chooseRow(int row)
{
    // A negative row comes from an empty list: the chosen key and record are cleared and focus
    // goes to the first field.
    if (row < 0) {
        m_chosenKey = QVariant();
        m_chosenRow = QSqlRecord();
        btnAdd->setEnabled(true);
        if (!m_form.fields().empty())
            m_form.focus(m_form.fields().front().column);
    } else {
        m_chosenRow = list->listModel()->record(row);
        // With no key column the key stays invalid, so modify and delete later find no chosen row
        // (an insert-only log).
        m_chosenKey = m_spec.table.keyColumn.isEmpty() ? QVariant() : list->valueAt(row, m_spec.table.keyColumn);
        // Only the clearable fields are filled; kept fields hold their values.
        if (m_spec.loadChosenRow)
            m_clearable.load(m_chosenRow);
        btnModify->setEnabled(m_spec.canModify);
        btnDelete->setEnabled(m_spec.canDelete);
    }
    emit rowChosen(row);
}

void RegisterPage::resetButtons()
{
    m_chosenKey = QVariant();
    m_chosenRow = QSqlRecord();
    btnAdd->setEnabled(true);
    btnModify->setEnabled(false);
    btnDelete->setEnabled(false);
}

void RegisterPage::resetForm()
{
    m_clearable.reset();
    resetButtons();
}

void RegisterPage::setEditingLocked(bool locked)
{
    // Insert-only with showLockedButtons keeps Modify and Delete visible although their abilities
    // are false, so they show disabled; an empty caption hides a button in every case.
    const bool locks = m_spec.insertOnly && m_spec.showLockedButtons;
    btnAdd->setVisible(!locked && m_spec.canAdd && !m_spec.captions.add.isEmpty());
    btnModify->setVisible(!locked && (m_spec.canModify || locks) && !m_spec.captions.modify.isEmpty());
    btnDelete->setVisible(!locked && (m_spec.canDelete || locks) && !m_spec.captions.del.isEmpty());
}

bool RegisterPage::collect(Action action, FormBinder::Values& values)
{
    // Values converts to false when a field fails; the check gets values by reference and may add
    // binds before the write, with an invalid key on add.
    values = m_form.collect();
    if (!values) {
        m_form.report(*values.problem, true);
        return false;
    }
    if (m_check) {
        if (const auto problem = m_check(action, values, action == Action::Add ? QVariant() : m_chosenKey)) {
            report(*problem);
            return false;
        }
    }
    return true;
}

bool RegisterPage::reportResult(Action action, RegisterResult result)
{
    // An action's own failure message when set, else writeFailed (value_or below).
    const std::optional<RegisterMessage>& own = action == Action::Add      ? m_spec.texts.addFailed
                                                : action == Action::Modify ? m_spec.texts.modifyFailed
                                                                           : m_spec.texts.deleteFailed;
    switch (result) {
    case RegisterResult::Ok:
        return true;
    case RegisterResult::Duplicate:
        Msg::info(m_spec.texts.duplicate);
        return false;
    case RegisterResult::InUse:
        Msg::info(m_spec.texts.inUse);
        return false;
    // Failed, NotFound and any other result show the failure message.
    default:
        own.value_or(m_spec.texts.writeFailed).show();
        return false;
    }
}

bool RegisterPage::write(Action action, const FormBinder::Values& values, const QVariant& key, QVariant* newKey)
{
    // A writer replaces the table statements and never sets newKey, so after an add through a
    // writer the after-write key is invalid.
    if (m_writer) {
        const WriteOutcome out = m_writer(action, values, key);
        if (out.refusal) {
            report(*out.refusal);
            return false;
        }
        return reportResult(action, out.result);
    }
    switch (action) {
    case Action::Add: return reportResult(action, RegisterInsert(DM().db(), m_spec.table, values.binds, newKey));
    case Action::Modify: return reportResult(action, RegisterUpdate(DM().db(), m_spec.table, key, values.binds));
    case Action::Delete: return reportResult(action, RegisterDelete(DM().db(), m_spec.table, key));
    }
    return false;
}

void RegisterPage::addClick()
{
    // The precondition shows its own message when it stops the action.
    if (!m_spec.canAdd || (m_precondition && !m_precondition(Action::Add)))
        return;
    FormBinder::Values values;
    if (!collect(Action::Add, values))
        return;
    QVariant key;
    if (!write(Action::Add, values, QVariant(), &key))
        return;
    // Only the clearable fields are cleared here; the chosen key is left as it is.
    m_clearable.reset();
    reload();
    if (m_afterWrite)
        m_afterWrite(Action::Add, key);
    emit changed(Action::Add);
}

void RegisterPage::modifyClick()
{
    if (!m_spec.canModify || (m_precondition && !m_precondition(Action::Modify)))
        return;
    // With no notChosen text the modify goes on with an invalid key; the table update then answers
    // NotFound and the failure text is shown.
    if (!m_chosenKey.isValid() && !m_spec.texts.notChosen.isEmpty()) {
        Msg::info(m_spec.texts.notChosen);
        return;
    }
    FormBinder::Values values;
    if (!collect(Action::Modify, values))
        return;
    // Copied before resetForm clears m_chosenKey, so locate and the after-write hook still get it.
    const QVariant key = m_chosenKey;
    if (!write(Action::Modify, values, key, nullptr))
        return;
    resetForm();
    reload();
    // The modified row is chosen again in the reloaded list.
    list->locate(m_spec.table.keyColumn, key);
    if (m_afterWrite)
        m_afterWrite(Action::Modify, key);
    emit changed(Action::Modify);
}

void RegisterPage::deleteClick()
{
    if (!m_spec.canDelete || (m_precondition && !m_precondition(Action::Delete)))
        return;
    const QVariant key = m_chosenKey;
    if (!key.isValid()) {
        if (!m_spec.texts.notChosen.isEmpty())
            Msg::info(m_spec.texts.notChosen);
        return;
    }
    if (!m_spec.texts.deleteQuestion.isEmpty() && !Msg::askOkCancel(m_spec.texts.deleteQuestion))
        return;
    // The check runs after the question and sees the chosen row's record; an empty text lets the
    // delete go on.
    if (m_deleteCheck) {
        const QString refusal = m_deleteCheck(key, m_chosenRow);
        if (!refusal.isEmpty()) {
            Msg::info(refusal);
            return;
        }
    }
    if (!write(Action::Delete, {}, key, nullptr))
        return;
    resetForm();
    reload();
    if (m_afterWrite)
        m_afterWrite(Action::Delete, key);
    emit changed(Action::Delete);
}
