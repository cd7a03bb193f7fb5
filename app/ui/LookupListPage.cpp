#include "LookupListPage.h"

#include "DataModule.h"
#include "EnterChain.h"
#include "Msg.h"
#include "UiHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using Ui::rtrim;

namespace {

// Shows why a lookup-list write did not happen; true when it did.
bool reportLookupWrite(LookupResult result, const LookupListSpec& spec)
{
    switch (result) {
    case LookupResult::Ok:
        return true;
    case LookupResult::Duplicate:
        Msg::info(spec.duplicateMessage);
        return false;
    default:
        DM().reportError();
        return false;
    }
}

} // namespace

LookupListPage::LookupListPage(const LookupListSpec& spec, QWidget* parent)
    : QWidget(parent)
    , m_spec(spec)
{
    edtName = new QLineEdit(this);
    btnAdd = new QPushButton(QStringLiteral("添加"), this);
    btnModify = new QPushButton(QStringLiteral("修改"), this);
    btnDelete = new QPushButton(QStringLiteral("删除"), this);
    list = new QueryList(this);
    list->setColumns({{spec.nameColumn, spec.listTitle, 220}});

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(spec.fieldLabel, this));
    top->addWidget(edtName, 1);
    top->addWidget(btnAdd);
    top->addWidget(btnModify);
    top->addWidget(btnDelete);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addLayout(top);
    lay->addWidget(list, 1);

    m_sql = QStringLiteral("select * from %1").arg(spec.table);
    connect(btnAdd, &QPushButton::clicked, this, &LookupListPage::addClick);
    connect(btnModify, &QPushButton::clicked, this, &LookupListPage::modifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &LookupListPage::deleteClick);
    connect(list, &QueryList::rowChosen, this, [this](int row, bool) {
        if (row < 0) {
            m_chosenKey = QVariant();
            btnAdd->setEnabled(true);
            edtName->setFocus();
        } else {
            m_chosenKey = list->valueAt(row, m_spec.keyColumn);
            edtName->setText(rtrim(list->valueAt(row, m_spec.nameColumn).toString()));
            btnModify->setEnabled(true);
            btnDelete->setEnabled(true);
        }
        emit rowChosen(row);
    });
    InstallEnterChain({edtName, btnAdd}, this);
    resetButtons();
}

void LookupListPage::setListQuery(const QString& sql, const BindList& binds, const QString& order)
{
    m_sql = sql;
    m_binds = binds;
    m_order = order;
}

bool LookupListPage::reload()
{
    return list->setQuery(m_sql, m_binds, m_order.isEmpty() ? m_spec.keyColumn : m_order);
}

void LookupListPage::setEditingLocked(bool locked)
{
    btnAdd->setVisible(!locked);
    btnModify->setVisible(!locked);
    btnDelete->setVisible(!locked);
}

void LookupListPage::resetButtons()
{
    m_chosenKey = QVariant();
    btnAdd->setEnabled(true);
    btnModify->setEnabled(false);
    btnDelete->setEnabled(false);
}

void LookupListPage::addClick()
{
    QVariant parent;
    if (m_addCheck && !m_addCheck(parent))
        return;
    if (rtrim(edtName->text()).isEmpty()) {
        Msg::info(m_spec.emptyMessage);
        edtName->setFocus();
        return;
    }
    if (!reportLookupWrite(LookupListAdd(DM().db(), m_spec, edtName->text(), parent), m_spec))
        return;
    edtName->clear();
    reload();
    emit changed();
}

void LookupListPage::modifyClick()
{
    if (rtrim(edtName->text()).isEmpty()) {
        Msg::info(m_spec.emptyMessage);
        edtName->setFocus();
        return;
    }
    const QVariant key = m_chosenKey;
    if (!reportLookupWrite(LookupListModify(DM().db(), m_spec, key, edtName->text()), m_spec))
        return;
    edtName->clear();
    resetButtons();
    reload();
    list->locate(m_spec.keyColumn, key);
    emit changed();
}

void LookupListPage::deleteClick()
{
    const QVariant key = m_chosenKey;
    if (!key.isValid())
        return;
    if (!Msg::askOkCancel(m_spec.deleteQuestion))
        return;
    if (m_deleteCheck) {
        const QString refusal = m_deleteCheck(key, edtName->text());
        if (!refusal.isEmpty()) {
            Msg::info(refusal);
            return;
        }
    }
    if (LookupListDelete(DM().db(), m_spec, key) != LookupResult::Ok) {
        DM().reportError();
        return;
    }
    edtName->clear();
    resetButtons();
    reload();
    emit changed();
}
