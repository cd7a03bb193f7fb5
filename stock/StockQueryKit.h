#pragma once
// What the receipt-record and stock-out record screens share: the drug filter (search field,
// list and the read-only name box that is the filter) and the type and sub-type boxes.
#include "StockOutKit.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/SearchEdit.h"

#include <QLayout>

namespace RecordKit {

inline const QString All = QStringLiteral("全部");

// A box's value as a filter: "全部" (first item) sets none.
inline QString boxValue(const QComboBox* box)
{
    return box->currentIndex() > 0 ? box->currentText() : QString();
}

// The drug search with its list; the field goes into the conditions, the list below the grid.
inline DrugPicker* makeDrugPicker(QWidget* parent)
{
    auto* p = new DrugPicker(parent);
    p->search->setObjectName(QStringLiteral("edtPY"));
    p->list->setObjectName(QStringLiteral("wwDBGrid2"));
    p->layout()->removeWidget(p->search);
    p->setDictionaryColumns(QStringLiteral("生产厂家"));
    p->setEmptyMessage(QStringLiteral("药品字典中无该项药,请先添加!"));
    p->setMaximumHeight(160);
    return p;
}

// The name box shows the taken drug and is the drug filter: emptying the code empties it, and
// any change of it runs the query again.
template <typename Screen>
void wireDrugFilter(Screen* screen, DrugPicker* picker, QLineEdit* name, bool (Screen::*query)())
{
    QObject::connect(picker->search, &QLineEdit::textChanged, screen, [name](const QString& t) {
        if (t.isEmpty())
            name->clear();
    });
    QObject::connect(name, &QLineEdit::textChanged, screen, query);
    QObject::connect(picker, &DrugPicker::drugTaken, screen, [picker, name](const QVariant&, const QSqlRecord& r) {
        const QSignalBlocker block(picker->search);
        picker->search->setText(r.value(QStringLiteral("py_code")).toString());
        name->setText(r.value(QStringLiteral("DrugName")).toString());
        picker->search->setFocus(Qt::OtherFocusReason);
    });
}

// The sub-types of the chosen type after "全部"; "全部" alone for every type.
inline void fillSubTypes(const QComboBox* type, QComboBox* sub)
{
    if (type->currentIndex() <= 0) {
        sub->clear();
        sub->addItem(All);
        return;
    }
    StockKit::fillNames(sub,
                        QStringLiteral("select DT1.Name from DrugType DT join DrugType1 DT1 on DT.Type_ID=DT1.Parent"
                                       " where DT.Name=:Name order by DT1.Type_ID"),
                        {{QStringLiteral(":Name"), type->currentText()}}, All);
    sub->setCurrentIndex(0);
}

} // namespace RecordKit
