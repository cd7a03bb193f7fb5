/*
 * Small widget factories that set object names, a coloured label helper, and a server-connection
 * block. serverFields lays four label/edit pairs in two rows, filled from Settings. serverParams
 * reads them back into PostgreSQL ConnectionParams, trimming every field but the password.
 */
#include "PageParts.h"

#include "Settings.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Corvessa {

QLabel* coloured(const QString& text, const char* colour, bool bold)
{
    auto* l = new QLabel(text);
    // For example, colour "red" with bold gives "color: red; font-weight: bold;", and without bold
    // just "color: red;".
    l->setStyleSheet(QStringLiteral("color: %1;%2").arg(QLatin1String(colour), bold ? QStringLiteral(" font-weight: bold;") : QString()));
    return l;
}

QLineEdit* field(const QString& name, bool readOnly)
{
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}

QPushButton* button(const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}

ServerFields serverFields(QGridLayout* grid, const QStringList& names)
{
    const Settings ini;
    const QString captions[4] = {QStringLiteral("服务器地址"), QStringLiteral("数据库名"), QStringLiteral("登录用户"), QStringLiteral("密码")};
    const QString values[4] = {ini.maintenanceServerName(), ini.maintenanceDatabaseName(), ini.maintenanceUserName(),
                               ini.maintenancePassword()};
    // names must hold at least four object names, since at(i) is read for i from 0 to 3.
    QLineEdit* edits[4] = {};
    for (int i = 0; i < 4; ++i) {
        edits[i] = field(names.at(i));
        edits[i]->setText(values[i]);
        // Two pairs per row: i=3 gives row 1, label in column 2 and edit in column 3.
        grid->addWidget(new QLabel(captions[i]), i / 2, (i % 2) * 2);
        grid->addWidget(edits[i], i / 2, (i % 2) * 2 + 1);
    }
    edits[3]->setEchoMode(QLineEdit::Password);
    return {edits[0], edits[1], edits[2], edits[3]};
}

ConnectionParams serverParams(const ServerFields& f)
{
    ConnectionParams p;
    p.engine = Engine::PostgreSQL;
    p.host = f.server->text().trimmed();
    p.database = f.database->text().trimmed();
    p.user = f.user->text().trimmed();
    // Not trimmed, so leading or trailing spaces stay part of the password.
    p.password = f.password->text();
    return p;
}

} // namespace Corvessa
