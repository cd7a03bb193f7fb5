#include "RegisterPage.h"

#include "DataModule.h"
#include "EnterChain.h"
#include "Msg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Fields per row of the entry grid.
constexpr int FieldsPerRow = 3;

} // namespace

RegisterPage::RegisterPage(const RegisterSpec& spec, QWidget* parent)
    : QWidget(parent)
    , m_spec(spec)
{
    if (m_spec.insertOnly) {
        m_spec.canModify = false;
        m_spec.canDelete = false;
    }
    std::vector<BoundField> bound;
    std::vector<std::pair<QLabel*, QWidget*>> cells;
    for (const RegisterField& f : m_spec.fields) {
        QWidget* w = f.widget ? f.widget : new QLineEdit(this);
        if (w->parentWidget() != this)
            w->setParent(this);
        bound.push_back({f.column, w, f.kind, f.defaultValue, f.badMessage, f.requiredMessage, f.write});
        cells.emplace_back(new QLabel(f.label, this), w);
    }
    m_form = FormBinder(std::move(bound));

    btnAdd = new QPushButton(QStringLiteral("添加"), this);
    btnModify = new QPushButton(QStringLiteral("修改"), this);
    btnDelete = new QPushButton(QStringLiteral("删除"), this);
    btnAdd->setVisible(m_spec.canAdd);
    btnModify->setVisible(m_spec.canModify);
    btnDelete->setVisible(m_spec.canDelete);
    QList<QPushButton*> buttons{btnAdd, btnModify, btnDelete};
    if (m_spec.report) {
        btnPrint = new QPushButton(QStringLiteral("打印"), this);
        buttons << btnPrint;
    }
    list = new QueryList(this);
    list->setColumns(m_spec.listColumns);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    auto* buttonRow = new QHBoxLayout;
    if (m_spec.oneLine) {
        for (const auto& [label, w] : cells) {
            buttonRow->addWidget(label);
            buttonRow->addWidget(w, 1);
        }
    } else {
        auto* grid = new QGridLayout;
        for (size_t i = 0; i < cells.size(); ++i) {
            const int row = static_cast<int>(i) / FieldsPerRow;
            const int col = static_cast<int>(i) % FieldsPerRow * 2;
            grid->addWidget(cells[i].first, row, col);
            grid->addWidget(cells[i].second, row, col + 1);
        }
        lay->addLayout(grid);
        buttonRow->addStretch(1);
    }
    for (QPushButton* b : buttons)
        buttonRow->addWidget(b);
    lay->addLayout(buttonRow);
    lay->addWidget(list, 1);

    m_sql = m_spec.listSql.isEmpty() ? QStringLiteral("select * from %1").arg(m_spec.table.table) : m_spec.listSql;
    m_binds = m_spec.listBinds;
    m_order = m_spec.listOrder;

    connect(btnAdd, &QPushButton::clicked, this, &RegisterPage::addClick);
    connect(btnModify, &QPushButton::clicked, this, &RegisterPage::modifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &RegisterPage::deleteClick);
    if (btnPrint)
        connect(btnPrint, &QPushButton::clicked, this, [this]() { m_spec.report(*list); });
    connect(list, &QueryList::rowChosen, this, [this](int row, bool) { chooseRow(row); });
    m_form.installEnterChain(this, {btnAdd});
    resetButtons();
}

void RegisterPage::setListQuery(const QString& sql, const Sql::Binds& binds, const QString& order)
{
    m_sql = sql;
    m_binds = binds;
    m_order = order;
}

bool RegisterPage::reload()
{
    return list->setQuery(m_sql, m_binds, m_order.isEmpty() ? m_spec.table.keyColumn : m_order);
}

void RegisterPage::chooseRow(int row)
{
    if (row < 0) {
        m_chosenKey = QVariant();
        m_chosenRow = QSqlRecord();
        btnAdd->setEnabled(true);
        if (!m_form.fields().empty())
            m_form.focus(m_form.fields().front().column);
    } else {
        m_chosenRow = list->listModel()->record(row);
        m_chosenKey = list->valueAt(row, m_spec.table.keyColumn);
        m_form.load(m_chosenRow);
        btnModify->setEnabled(true);
        btnDelete->setEnabled(true);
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
    m_form.reset();
    resetButtons();
}

void RegisterPage::setEditingLocked(bool locked)
{
    btnAdd->setVisible(!locked && m_spec.canAdd);
    btnModify->setVisible(!locked && m_spec.canModify);
    btnDelete->setVisible(!locked && m_spec.canDelete);
}

bool RegisterPage::collect(Action action, FormBinder::Values& values)
{
    values = m_form.collect();
    if (!values) {
        m_form.report(*values.problem, true);
        return false;
    }
    if (m_check) {
        if (const auto problem = m_check(action, values, action == Action::Add ? QVariant() : m_chosenKey)) {
            if (!problem->message.isEmpty())
                m_form.report(*problem, true);
            return false;
        }
    }
    return true;
}

bool RegisterPage::reportResult(RegisterResult result)
{
    switch (result) {
    case RegisterResult::Ok:
        return true;
    case RegisterResult::Duplicate:
        Msg::info(m_spec.texts.duplicate);
        return false;
    case RegisterResult::InUse:
        Msg::info(m_spec.texts.inUse);
        return false;
    default:
        DM().reportError();
        return false;
    }
}

void RegisterPage::addClick()
{
    if (!m_spec.canAdd || (m_precondition && !m_precondition(Action::Add)))
        return;
    FormBinder::Values values;
    if (!collect(Action::Add, values))
        return;
    QVariant key;
    if (!reportResult(RegisterInsert(DM().db(), m_spec.table, values.binds, &key)))
        return;
    m_form.reset();
    reload();
    if (m_afterWrite)
        m_afterWrite(Action::Add, key);
    emit changed(Action::Add);
}

void RegisterPage::modifyClick()
{
    if (!m_spec.canModify || (m_precondition && !m_precondition(Action::Modify)))
        return;
    if (!m_chosenKey.isValid() && !m_spec.texts.notChosen.isEmpty()) {
        Msg::info(m_spec.texts.notChosen);
        return;
    }
    FormBinder::Values values;
    if (!collect(Action::Modify, values))
        return;
    const QVariant key = m_chosenKey;
    if (!reportResult(RegisterUpdate(DM().db(), m_spec.table, key, values.binds)))
        return;
    resetForm();
    reload();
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
    if (m_deleteCheck) {
        const QString refusal = m_deleteCheck(key, m_chosenRow);
        if (!refusal.isEmpty()) {
            Msg::info(refusal);
            return;
        }
    }
    if (!reportResult(RegisterDelete(DM().db(), m_spec.table, key)))
        return;
    resetForm();
    reload();
    if (m_afterWrite)
        m_afterWrite(Action::Delete, key);
    emit changed(Action::Delete);
}
