#pragma once
// One page of a small lookup list (name field, 添加/修改/删除, list): a register page declared
// from a LookupListSpec, its name unique (under one parent for sub-types).
#include "LookupList.h"
#include "RegisterPage.h"

#include <QLineEdit>

#include <functional>

class LookupListPage : public RegisterPage {
    Q_OBJECT
public:
    explicit LookupListPage(const LookupListSpec& spec, QWidget* parent = nullptr);

    const LookupListSpec& lookupSpec() const { return m_lookup; }
    // Before add: returns false (after its own message) to stop; gives the parent key.
    void setAddCheck(std::function<bool(QVariant& parent)> check);
    // Before delete: returns a refusal message (shown, nothing deleted) or an empty text.
    void setDeleteCheck(std::function<QString(const QVariant& key, const QString& name)> check);

    QLineEdit* edtName;

private:
    LookupListSpec m_lookup;
    QVariant m_parent;
};
