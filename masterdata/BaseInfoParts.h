#pragma once
// Pieces the pages of the basic-lists screen share (private to masterdata/BaseInfo*.cpp).
#include "BaseInfoData.h"
#include "MasterdataUtil.h"

#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/ui/Named.h"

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

inline void focusField(const FieldProblem& p, const std::map<QString, QWidget*>& fields)
{
    const auto it = fields.find(p.field);
    if (it != fields.end() && it->second)
        it->second->setFocus();
}

} // namespace masterdata::baseinfo
