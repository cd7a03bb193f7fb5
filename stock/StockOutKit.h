#pragma once
// Small pieces that the stock-out, move and price-change screens share.
#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Report.h"
#include "app/Settings.h"
#include "app/Sql.h"
#include "app/ui/ListColumn.h"
#include "app/ui/QueryList.h"
#include "Notice.h"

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
        Notice::failed();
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
    return Settings().cabinetSplit();
}

// The columns of the lists of storage rows that stock out and moves take a row from.
inline std::vector<ListColumn> BatchListColumns(const QString& secondNameTitle)
{
    return {{QStringLiteral("DrugName"), QStringLiteral("药品通用名"), 140},
            {QStringLiteral("SecondName"), secondNameTitle, 100},
            {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
            {QStringLiteral("DrugKind"), QStringLiteral("类型"), 60},
            {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 140},
            {QStringLiteral("StockDate"), QStringLiteral("进货时间"), 80, ColFmt::Date},
            {QStringLiteral("StockPrice"), QStringLiteral("进价"), 70, ColFmt::Price4},
            {QStringLiteral("OutPrice"), QStringLiteral("零售价"), 70, ColFmt::Price4},
            {QStringLiteral("StockAmount"), QStringLiteral("库存量"), 60, ColFmt::Money},
            {QStringLiteral("ValidTime"), QStringLiteral("有效期至"), 60},
            {QStringLiteral("Cabinet"), QStringLiteral("存放货柜"), 70},
            {QStringLiteral("SPName"), QStringLiteral("供应商"), 120}};
}

// The rows a list shows, in its order, for a print of exactly those rows (all of them, also
// when the list has shown only its first rows so far).
inline std::optional<Rpt::DataSet> listedRows(const QueryList* list)
{
    return list->listedRows();
}

} // namespace StockKit
