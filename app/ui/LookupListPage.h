#pragma once
// One page of a small lookup list (name field, 添加/修改/删除, list), configured by a
// LookupListSpec and driven by the LookupList* functions.
#include "ListColumn.h"
#include "LookupList.h"
#include "QueryList.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>

class QPushButton;

class LookupListPage : public QWidget {
    Q_OBJECT
public:
    explicit LookupListPage(const LookupListSpec& spec, QWidget* parent = nullptr);

    const LookupListSpec& spec() const { return m_spec; }
    // The list statement (default: every row of the table ordered by key) and its order
    // (empty: the key column; name it qualified when the statement joins tables).
    void setListQuery(const QString& sql, const BindList& binds = {}, const QString& order = QString());
    bool reload();
    // Before add: returns false (after its own message) to stop; gives the parent key.
    void setAddCheck(std::function<bool(QVariant& parent)> check) { m_addCheck = std::move(check); }
    // Before delete: returns a refusal message (shown, nothing deleted) or an empty text.
    void setDeleteCheck(std::function<QString(const QVariant& key, const QString& name)> check)
    {
        m_deleteCheck = std::move(check);
    }
    // Hides the editing buttons (chain-client lock).
    void setEditingLocked(bool locked);
    void resetButtons();

    QLineEdit* edtName;
    QPushButton* btnAdd;
    QPushButton* btnModify;
    QPushButton* btnDelete;
    QueryList* list;

signals:
    // A row was chosen by mouse press (row -1 for an empty list).
    void rowChosen(int row);
    // A write succeeded (the list is reloaded).
    void changed();

public slots:
    void addClick();
    void modifyClick();
    void deleteClick();

private:
    LookupListSpec m_spec;
    QString m_sql;
    BindList m_binds;
    QString m_order;
    std::function<bool(QVariant&)> m_addCheck;
    std::function<QString(const QVariant&, const QString&)> m_deleteCheck;
    QVariant m_chosenKey;
};
