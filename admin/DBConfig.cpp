#include "DBConfig.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/shell/Login.h"
#include "app/shell/MainWindow.h"
#include "app/shell/StartUp.h"
#include "app/ui/Named.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlDatabase>
#include <QVBoxLayout>

namespace {

const QString ClientSource = QStringLiteral("DrugDBClient");

// Opens the file on a connection of its own and reads the settings table, so that a file that
// is not one of our databases fails here and the program's connection stays as it is.
bool testDatabase(const QString& path, QString* error)
{
    const QString name = QStringLiteral("DBConfigTest");
    ConnectionParams p;
    p.engine = Engine::SQLite;
    p.sqlitePath = path;
    bool ok = OpenConnection(name, p, error);
    if (ok) {
        Sql::Error err;
        ok = SettingRow::read(QSqlDatabase::database(name, false), QString::fromLatin1(SettingRow::StoreName), &err).has_value();
        if (!ok && error)
            *error = err.text;
        QSqlDatabase::database(name, false).close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

Tfrm_DBConfig::Tfrm_DBConfig(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_DBConfig"));
    setWindowTitle(QStringLiteral("数据库配置"));
    setModal(true);

    edt_FileName = named(new QLineEdit(this), "edt_FileName");
    edt_FileName->setMinimumWidth(320);
    BtnSelect = named(new QPushButton(QStringLiteral("浏览"), this), "BtnSelect");
    BitBtn1 = named(new QPushButton(QStringLiteral("设置数据库"), this), "BitBtn1");
    BitBtn2 = named(new QPushButton(QStringLiteral("测试联接"), this), "BitBtn2");
    BitBtn3 = named(new QPushButton(QStringLiteral("取消"), this), "BitBtn3");

    auto* path = new QHBoxLayout;
    path->addWidget(new QLabel(QStringLiteral("文件名"), this));
    path->addWidget(edt_FileName, 1);
    path->addWidget(BtnSelect);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    auto* top = new QVBoxLayout(this);
    top->addLayout(path);
    top->addLayout(buttons);
    // As large as its two rows, no more: a window manager cannot open it taller, with an empty
    // strip under the buttons.
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(BtnSelect, &QPushButton::clicked, this, &Tfrm_DBConfig::BtnSelectClick);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_DBConfig::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tfrm_DBConfig::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrm_DBConfig::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void Tfrm_DBConfig::FormShow()
{
    edt_FileName->setText(Settings().dbLocation());
}

void Tfrm_DBConfig::BtnSelectClick()
{
    const QString path = QFileDialog::getOpenFileName(this, QString(), edt_FileName->text());
    if (!path.isEmpty())
        edt_FileName->setText(path);
}

bool Tfrm_DBConfig::registerPath(const QString& path)
{
    if (!StartUp::RegisterDataSource(path, ClientSource)) {
        Msg::error(QStringLiteral("数据库配置失败!"));
        return false;
    }
    Settings ini;
    ini.setDbLocation(path);
    if (!ini.save()) {
        Msg::error(QStringLiteral("数据库已配置，但未能写入文件 %1！").arg(ini.path()));
        return false;
    }
    return true;
}

bool Tfrm_DBConfig::BitBtn1Click()
{
    if (!registerPath(edt_FileName->text()))
        return false;
    Msg::info(QStringLiteral("数据库配置成功!"));
    return true;
}

void Tfrm_DBConfig::BitBtn2Click()
{
    const QString path = edt_FileName->text();
    if (path.isEmpty()) {
        Msg::info(QStringLiteral("请选择数据库!"));
        return;
    }
    QString error;
    if (!testDatabase(path, &error)) {
        Msg::error(QStringLiteral("数据库联接失败!") + error);
        return;
    }
    // Nobody keeps working on the old database: a refused logout (open sale lines) stops here.
    if (!Logout())
        return;
    // The data source follows the file that answered, so the next start opens it too.
    if (StartUp::ClientDatabasePath() != path && !registerPath(path))
        return;
    ConnectionParams p;
    p.engine = Engine::SQLite;
    p.sqlitePath = path;
    if (!DM().connect(p, &error)) {
        Msg::error(QStringLiteral("数据库联接失败!") + error);
        return;
    }
    StartUp::LoadStoreIdentity(*frmMain());
    Msg::info(QStringLiteral("数据库联接成功!"));
    // Done here: the dialog closes, and the login the shell offers next stands alone.
    accept();
}

Tfrm_DBConfig* frm_DBConfig()
{
    static QPointer<Tfrm_DBConfig> instance;
    if (!instance)
        instance = new Tfrm_DBConfig;
    return instance;
}
