/*
 * Builds a register page for one lookup list from its spec. registerSpec turns the spec into a
 * single text field, one list column and the spec's messages. The page keeps the spec for its add
 * and delete checks. setAddCheck runs the caller's check before each add, stores the parent key
 * that check gives, and binds that key to the parent column on insert.
 */
#include "LookupListPage.h"

namespace {

RegisterSpec registerSpec(const LookupListSpec& s)
{
    RegisterSpec r;
    r.table = LookupListTable(s);
    r.fields = {{s.nameColumn, s.fieldLabel, FieldKind::Text, {}, {}, s.emptyMessage}};
    r.listColumns = {{s.nameColumn, s.listTitle, 220}};
    r.texts.duplicate = s.duplicateMessage;
    r.texts.deleteQuestion = s.deleteQuestion;
    r.oneLine = true;
    return r;
}

} // namespace

LookupListPage::LookupListPage(const LookupListSpec& spec, QWidget* parent)
    : RegisterPage(registerSpec(spec), parent)
    , m_lookup(spec)
{
    edtName = qobject_cast<QLineEdit*>(field(spec.nameColumn));
}

void LookupListPage::setAddCheck(std::function<bool(QVariant& parent)> check)
{
    setPrecondition([this, check = std::move(check)](Action a) {
        if (a != Action::Add)
            return true;
        // Cleared before every add, so a parent from an earlier add never carries over when the
        // check leaves it unset.
        m_parent = QVariant();
        return check(m_parent);
    });
    setCheck([this](Action a, FormBinder::Values& values, const QVariant&) -> std::optional<FormBinder::Problem> {
        if (a == Action::Add && !m_lookup.parentColumn.isEmpty())
            values.binds.emplace_back(QLatin1Char(':') + m_lookup.parentColumn, m_parent);
        return std::nullopt;
    });
}

void LookupListPage::setDeleteCheck(std::function<QString(const QVariant& key, const QString& name)> check)
{
    RegisterPage::setDeleteCheck([this, check = std::move(check)](const QVariant& key, const QSqlRecord&) {
        return check(key, edtName->text());
    });
}
