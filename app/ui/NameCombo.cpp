/*
 * Fills a combo box with key and name pairs from a statement, and lets callers read or set the
 * choice by key or by name. load keeps the current key across a reload and selects it again when
 * it is still returned. Otherwise it selects the none item, or nothing.
 */
#include "NameCombo.h"

#include "Common.h"
#include "DataModule.h"
#include "Sql.h"
#include "UiHelpers.h"
#include "Notice.h"

#include <QSqlQuery>
#include <QStandardItemModel>

using Ui::rtrim;

NameCombo::NameCombo(QWidget* parent)
    : QComboBox(parent)
{
}

bool NameCombo::load(const QString& sql, const BindList& binds, const QString& noneText)
{
    // Read before clear() empties the box, so a reload keeps the same row selected when its key
    // comes back.
    const QVariant keep = key();
    clear();
    if (!noneText.isNull())
        addItem(noneText, QVariant());
    Sql::Error err;
    const auto rows = Sql::rows(DM().db(), sql, binds, &err);
    // On failure the box is left holding only the none item, if any, and the error goes to
    // Notice::failed.
    if (!rows) {
        Notice::failed(err);
        return false;
    }
    // The items go in at once: one by one, tens of thousands of them (a store's customers) took
    // the window's thread 60 ms.
    // (A box's own model is a QStandardItemModel.)
    QList<QStandardItem*> added;
    added.reserve(static_cast<qsizetype>(rows->size()));
    for (const QSqlRecord& r : *rows) {
        auto* item = new QStandardItem(rtrim(r.value(1).toString()));
        item->setData(r.value(0), Qt::UserRole);
        added << item;
    }
    if (!added.isEmpty())
        static_cast<QStandardItemModel*>(model())->invisibleRootItem()->appendRows(added);
    if (keep.isValid())
        setKey(keep);
    else
        setCurrentIndex(noneText.isNull() ? -1 : 0);
    return true;
}

bool NameCombo::loadSuppliers(const QString& noneText)
{
    return load(QStringLiteral("select Supplyer_ID, Name from SupplyerInfo order by Name"), {}, noneText);
}

bool NameCombo::loadManufacturers(const QString& noneText)
{
    return load(QStringLiteral("select manu_ID, Manu_Name from ManufactureInfo order by Manu_Name"), {}, noneText);
}

QVariant NameCombo::key() const
{
    return currentIndex() < 0 ? QVariant() : currentData();
}

QString NameCombo::name() const
{
    return currentIndex() < 0 ? QString() : currentText();
}

bool NameCombo::setKey(const QVariant& key)
{
    for (int i = 0; i < count(); ++i) {
        const QVariant d = itemData(i);
        // Keys are compared as text, so an int key 5 matches a stored "5". An invalid key matches
        // no item and clears the selection.
        if (d.isValid() && key.isValid() && d.toString() == key.toString()) {
            setCurrentIndex(i);
            return true;
        }
    }
    setCurrentIndex(-1);
    return false;
}

bool NameCombo::selectName(const QString& name)
{
    const int i = FindComboItem(this, name);
    setCurrentIndex(i);
    return i >= 0;
}
