#pragma once
// Small pieces that the stock-out, move and price-change screens share.
#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Sql.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlRecord>

namespace StockKit {

inline bool isEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

inline QLineEdit* readOnlyEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    return e;
}

inline QDateEdit* dateEdit(QWidget* parent)
{
    auto* d = new QDateEdit(QDate::currentDate(), parent);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

// Label and field side by side in a grid row.
inline void addField(QGridLayout* g, int row, int col, const QString& label, QWidget* field, QLabel** labelOut = nullptr)
{
    auto* l = new QLabel(label);
    l->setBuddy(field);
    g->addWidget(l, row, col * 2);
    g->addWidget(field, row, col * 2 + 1);
    if (labelOut)
        *labelOut = l;
}

// Fills a box with the first column of a statement (trimmed), after firstItem when given.
// Reports a failure and leaves the box empty.
inline bool fillNames(QComboBox* box, const QString& sql, const Sql::Binds& binds, const QString& firstItem = QString())
{
    box->clear();
    const auto rows = Sql::rows(DM().db(), sql, binds);
    if (!rows) {
        DM().reportError();
        return false;
    }
    if (!firstItem.isNull())
        box->addItem(firstItem);
    for (const QSqlRecord& r : *rows)
        box->addItem(r.value(0).toString().trimmed());
    return true;
}

// [Config] Cabinet "1": the store separates store rooms from counters.
inline bool separatesStoreRooms()
{
    return ReadDrugIni(QStringLiteral("Config"), QStringLiteral("Cabinet")) == QLatin1String("1");
}

} // namespace StockKit
