/*
 * Shows and saves the default backup folder. The field is filled from the host's BackUpPath when
 * the page is shown, and saving writes the folder to the settings file before updating the host.
 */
#include "SetupPage.h"

#include "Config.h"
#include "PageHost.h"
#include "Msg.h"
#include "PageParts.h"
#include "Settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Corvessa {

SetupPage::SetupPage(PageHost& main)
    : m_main(main)
{
    setObjectName(QStringLiteral("TabSheetSetup"));
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("存放备份数据库的缺省目录：")));
    edtBackUpDir = field(QStringLiteral("edtBackUpDir"));
    h->addWidget(edtBackUpDir, 1);
    BitBtnSave = button(QStringLiteral("BitBtnSave"), QStringLiteral("保存"));
    h->addWidget(BitBtnSave);
    v->addLayout(h);
    v->addStretch();
    connect(BitBtnSave, &QPushButton::clicked, this, &SetupPage::BitBtnSaveClick);
}

void SetupPage::TabSheetSetupShow()
{
    edtBackUpDir->setText(m_main.BackUpPath);
}

// An empty field falls back to WorkDir(), and a trailing slash is added, so "/data/bak" becomes
// "/data/bak/". The host's path changes only after the settings file is saved.
void SetupPage::BitBtnSaveClick()
{
    QString dir = edtBackUpDir->text();
    if (dir.isEmpty())
        dir = WorkDir();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    edtBackUpDir->setText(dir);
    Settings ini;
    ini.setBackUpDir(dir);
    if (!ini.save()) {
        Msg::error(QStringLiteral("无法保存 ") + ini.path());
        return;
    }
    m_main.BackUpPath = dir;
    Msg::info(QStringLiteral("备份路径设置成功!"), PageHost::ApplicationTitle());
}

} // namespace Corvessa
