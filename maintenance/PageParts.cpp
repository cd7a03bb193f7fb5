#include "PageParts.h"

#include "Config.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Corvessa {
namespace {
// The maintenance program's own settings in Drug.ini: defaults of the server fields.
const char* const ServerSection = "Maintenance";
} // namespace

QLabel* coloured(const QString& text, const char* colour, bool bold)
{
    auto* l = new QLabel(text);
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
    struct Item {
        const char* caption;
        const char* key;
        const char* defaultValue;
    };
    static const Item items[] = {
        {"服务器地址", "ServerName", "127.0.0.1"},
        {"数据库名", "DatabaseName", "DrugDB"},
        {"登录用户", "UserName", "sa"},
        {"密码", "Password", "582"},
    };
    DrugIni ini;
    const QString sec = QString::fromLatin1(ServerSection);
    QLineEdit* edits[4] = {};
    for (int i = 0; i < 4; ++i) {
        edits[i] = field(names.at(i));
        edits[i]->setText(ini.read(sec, QString::fromLatin1(items[i].key), QString::fromLatin1(items[i].defaultValue)));
        grid->addWidget(new QLabel(QString::fromUtf8(items[i].caption)), i / 2, (i % 2) * 2);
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
    p.password = f.password->text();
    return p;
}

} // namespace Corvessa
