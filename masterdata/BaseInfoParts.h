#pragma once
// Pieces the pages of the basic-lists screen share (private to masterdata/BaseInfo*.cpp).
#include "BaseInfoData.h"
#include "MasterdataUtil.h"

#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/PinyinCodes.h"
#include "app/ui/Named.h"
#include "app/ui/RegisterPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <map>

namespace masterdata::baseinfo {

inline QString shortest(const QVariant& v)
{
    return QString::number(v.toDouble(), 'g', 15);
}


inline QLineEdit* field(QWidget* parent, QGridLayout* g, int row, int col, const QString& label, const char* name)
{
    g->addWidget(new QLabel(label, parent), row, col * 2);
    auto* e = named(new QLineEdit(parent), name);
    g->addWidget(e, row, col * 2 + 1);
    return e;
}

inline QComboBox* haveBox(QWidget* parent, const char* name)
{
    auto* c = named(new QComboBox(parent), name);
    c->addItems({QStringLiteral("有"), QStringLiteral("无")});
    return c;
}

inline QPushButton* button(QWidget* parent, const QString& text, const char* name)
{
    return named(new QPushButton(text, parent), name);
}

// Asks the question and deletes; a refused delete says why. True when the row is gone.
inline bool askAndDelete(const QString& question, const std::function<DataResult()>& remove)
{
    if (!Msg::askOkCancel(question))
        return false;
    switch (remove()) {
    case DataResult::Ok:
        return true;
    case DataResult::InUse:
        Msg::info(QString::fromUtf8(InUseText));
        return false;
    default:
        DM().reportError();
        return false;
    }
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

inline void focusField(const FieldProblem& p, const std::map<QString, QWidget*>& fields)
{
    const auto it = fields.find(p.field);
    if (it != fields.end() && it->second)
        it->second->setFocus();
}

} // namespace masterdata::baseinfo
