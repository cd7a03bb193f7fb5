#pragma once
#include "ListColumn.h"

#include <QComboBox>
#include <QVariant>

// A drop-down list of names, each item carrying its key.
class NameCombo : public QComboBox {
    Q_OBJECT
public:
    explicit NameCombo(QWidget* parent = nullptr);
    // Fills from a statement whose first column is the key and second the name (names are
    // right-trimmed). noneText, when not null, adds a first item with an invalid key.
    bool load(const QString& sql, const BindList& binds = {}, const QString& noneText = QString());
    bool loadSuppliers(const QString& noneText = QString());     // SupplyerInfo by Name
    bool loadManufacturers(const QString& noneText = QString()); // ManufactureInfo by Manu_Name
    // The chosen item's key (invalid when none is chosen) and name.
    QVariant key() const;
    QString name() const;
    bool setKey(const QVariant& key);
    bool selectName(const QString& name);
};
