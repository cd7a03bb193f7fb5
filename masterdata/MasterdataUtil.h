#pragma once
// Small helpers that the master-data screens and their write rules share.
#include "app/DataModule.h"
#include "app/Notice.h"
#include "app/Sql.h"
#include "app/shell/ScreenRegistry.h"

#include <QComboBox>
#include <QSqlRecord>
#include <QString>
#include <QWidget>

namespace masterdata {

// Texts read back from fixed-width columns lose their trailing blanks.
inline QString rtrim(QString s)
{
    int n = static_cast<int>(s.size());
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    s.truncate(n);
    return s;
}

// Fills a choice box with the names a statement lists (its first column, trailing blanks
// dropped), none chosen; a failure is told and leaves the box empty.
inline void fillNames(QComboBox* box, const QString& sql)
{
    box->clear();
    Sql::Error err;
    const auto rows = Sql::rows(DM().db(), sql, {}, &err);
    if (!rows) {
        Notice::failed(err);
        return;
    }
    for (const QSqlRecord& r : *rows)
        box->addItem(rtrim(r.value(0).toString()));
    box->setCurrentIndex(-1);
}

// Shows a screen of another subsystem, modeless, when that subsystem has registered it.
inline void showRegisteredScreen(const QString& name)
{
    if (const ScreenInfo* s = ScreenRegistry::instance().find(name)) {
        if (QWidget* w = s->factory()) {
            w->show();
            w->raise();
        }
    }
}

// A button that opens another subsystem's screen is enabled only while that screen exists.
inline void enableForScreen(QWidget* button, const QString& name)
{
    button->setEnabled(ScreenRegistry::instance().has(name));
}

} // namespace masterdata
