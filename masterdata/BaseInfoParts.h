#pragma once
// Pieces the pages of the basic-lists screen share (private to masterdata/BaseInfo*.cpp).
#include "BaseInfoData.h"
#include "MasterdataUtil.h"

#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/PinyinCodes.h"
#include "app/ui/Named.h"
#include "app/ui/RegisterPage.h"
#include "app/ui/SearchEdit.h"

#include <QComboBox>
#include <QPushButton>

#include <functional>

namespace masterdata::baseinfo {

inline QString shortest(const QVariant& v)
{
    return QString::number(v.toDouble(), 'g', 15);
}

inline QPushButton* button(QWidget* parent, const QString& text, const char* name)
{
    return named(new QPushButton(text, parent), name);
}

// A field of a basic-list page in its titled box. Numbers stay texts: the page's checks parse
// them and name the field refused. A combo box binds its index. Unchained: Enter neither stops at
// nor leaves from it (a search field that hands Enter to its list).
inline RegisterField textField(const char* column, const char* label, QWidget* w, const QString& group, bool chained = true,
                               const QVariant& def = QVariant())
{
    RegisterField r{QLatin1String(column), QString::fromUtf8(label), FieldKind::Text, def, {}, {}, w, true, group};
    r.chained = chained;
    if (qobject_cast<QComboBox*>(w))
        r.kind = FieldKind::Index;
    return r;
}

// The pinyin code of a name (the code fields follow the name as it is typed).
inline QString pinyinOf(const QString& name)
{
    QString py, wb;
    GetPyAndWbCode(DM().db(), name, py, wb);
    return py;
}

// A data function's result as a register page's write outcome.
inline RegisterPage::WriteOutcome outcomeOf(DataResult r)
{
    switch (r) {
    case DataResult::Ok: return {RegisterResult::Ok};
    case DataResult::Duplicate: return {RegisterResult::Duplicate};
    case DataResult::InUse: return {RegisterResult::InUse};
    default: return {RegisterResult::Failed};
    }
}

// A page's writes through the add, modify and delete of its data functions.
template <class Fields>
void writeThrough(RegisterPage* page, std::function<Fields(const FormBinder::Values&)> fields,
                  DataResult (*add)(const QSqlDatabase&, const Fields&, QVariant*),
                  DataResult (*modify)(const QSqlDatabase&, const QVariant&, const Fields&),
                  DataResult (*remove)(const QSqlDatabase&, const QVariant&))
{
    page->setWriter([=](RegisterPage::Action a, const FormBinder::Values& v, const QVariant& key) {
        switch (a) {
        case RegisterPage::Action::Add: return outcomeOf(add(DM().db(), fields(v), nullptr));
        case RegisterPage::Action::Modify: return outcomeOf(modify(DM().db(), key, fields(v)));
        case RegisterPage::Action::Delete: return outcomeOf(remove(DM().db(), key));
        }
        return outcomeOf(DataResult::Failed);
    });
}

// The page lists the rows whose pinyin code starts with the search field's text, in order;
// typing narrows the list and Enter in the field goes to it.
inline void listByCode(RegisterPage* page, const QString& table, SearchEdit* py, const QString& order)
{
    page->setListSource([table, py, order]() -> RegisterPage::ListQuery {
        return {QStringLiteral(" select *  from %1 where ").arg(table) + DM().dialect().ciLike(QStringLiteral("py_code"), QStringLiteral(":py")),
                {{QStringLiteral(":py"), py->text() + QLatin1Char('%')}},
                order};
    });
    py->setList(page->list);
    page->list->setSearchField(py);
    QObject::connect(py, &SearchEdit::searchRequested, page, [page](const QString&) { page->reload(); });
}

// Shows a refused entry with its own caption and icon; the page then focuses its field.
inline FormBinder::Problem shownProblem(const FieldProblem& p)
{
    Msg::show(p.kind, p.message, p.caption, QMessageBox::Ok);
    return {p.field, QString()};
}

// 修改 acts only on a chosen row (nothing happens without one).
inline void modifyNeedsChosenRow(RegisterPage* page)
{
    page->setPrecondition([page](RegisterPage::Action a) { return a != RegisterPage::Action::Modify || page->chosenKey().isValid(); });
}

} // namespace masterdata::baseinfo
