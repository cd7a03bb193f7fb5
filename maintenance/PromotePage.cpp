/*
 * Builds the upgrade page and runs its two paths. For a local file, one click hands the database
 * to Upgrade::UpgradeLocalFile, which exports it, fills a copy of the template and replaces the
 * file. For a server target, a first click exports the connected source into work files and a
 * manifest, and a second click imports them into the server database named by the fields. The
 * radio buttons only switch which group box is visible. Each long step runs under PageHost::Busy,
 * reports through the callbacks from progress() and resets the bar afterwards, and results end in
 * messages built by tableFailureText and showCounts.
 */
#include "PromotePage.h"

#include "AppLock.h"
#include "Config.h"
#include "DatabaseFile.h"
#include "PageHost.h"
#include "Msg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Corvessa {
namespace {

// Connection name shared by three places: ConnectSQLServer reopens it, BitBtn2Click looks it up
// without opening it, and the destructor closes it.
const char* const DBSQLServerName = "corvessa_DBSQLServer";
const char* const UpgradeLockedText = "此数据库当前以独占方式打开，无法进行升级! 请先关闭本程序，然后重新启动本程序";
const char* const UpgradeFailedText = "数据库升级失败!";

// With no table, the result is the general failure text, a newline and the error. With a table, it
// is a message naming that table followed by the error.
QString tableFailureText(const QString& table, const QString& error)
{
    if (table.isEmpty())
        return QString::fromUtf8(UpgradeFailedText) + QLatin1Char('\n') + error;
    return QStringLiteral("升级表格") + table + QStringLiteral("出现异常 | ") + error;
}

} // namespace

PromotePage::PromotePage(PageHost& main)
    : m_main(main)
{
    setObjectName(QStringLiteral("TabSheetPromote"));
    auto* v = new QVBoxLayout(this);

    auto* mode = new QGroupBox(QStringLiteral("目标数据库模式"));
    auto* mh = new QHBoxLayout(mode);
    RB_DestAccess = new QRadioButton(QStringLiteral("Access数据库"));
    RB_DestAccess->setObjectName(QStringLiteral("RB_DestAccess"));
    RB_DestSQL = new QRadioButton(QStringLiteral("SQL Server"));
    RB_DestSQL->setObjectName(QStringLiteral("RB_DestSQL"));
    RB_DestAccess->setChecked(true);
    mh->addWidget(RB_DestAccess);
    mh->addWidget(RB_DestSQL);
    mh->addStretch();
    v->addWidget(mode);
    connect(RB_DestAccess, &QRadioButton::clicked, this, &PromotePage::RB_DestClick);
    connect(RB_DestSQL, &QRadioButton::clicked, this, &PromotePage::RB_DestClick);

    gbDestAccess = new QGroupBox(QStringLiteral("Access数据库升级"));
    auto* ah = new QHBoxLayout(gbDestAccess);
    ah->addWidget(new QLabel(QStringLiteral("数据库所在位置：")));
    EditDBPathName = field(QStringLiteral("EditDBPathName"), true);
    ah->addWidget(EditDBPathName, 1);
    BitBtnPromote = button(QStringLiteral("BitBtnPromote"), QStringLiteral("升级"));
    ah->addWidget(BitBtnPromote);
    v->addWidget(gbDestAccess);
    connect(BitBtnPromote, &QPushButton::clicked, this, &PromotePage::BitBtnPromoteClick);

    gbDestSQL = new QGroupBox(QStringLiteral("目的数据库设置"));
    auto* sg = new QGridLayout(gbDestSQL);
    // The same four widgets are kept both in m_dest, which ConnectSQLServer reads through
    // serverParams, and in the named public members.
    m_dest = serverFields(sg, {QStringLiteral("EditServer"), QStringLiteral("EditDB"), QStringLiteral("EditUser"),
                               QStringLiteral("EditPassword")});
    EditServer = m_dest.server;
    EditDB = m_dest.database;
    EditUser = m_dest.user;
    EditPassword = m_dest.password;
    BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("备份"));
    BitBtn2 = button(QStringLiteral("BitBtn2"), QStringLiteral("导入"));
    sg->addWidget(coloured(QStringLiteral("第一步：将源数据库数据备份出来。"), "blue"), 2, 0, 1, 4);
    sg->addWidget(BitBtn1, 2, 4);
    sg->addWidget(coloured(QStringLiteral("第二步：建立新的数据库。 用SQLServer自带工具EnterPrise Manage实现。"), "blue"), 3, 0, 1, 5);
    sg->addWidget(coloured(QStringLiteral("第三步：将备份出来的数据导入到新的数据库中。"), "blue"), 4, 0, 1, 4);
    sg->addWidget(BitBtn2, 4, 4);
    cb_Msg = new QCheckBox(QStringLiteral("echo"));
    cb_Msg->setObjectName(QStringLiteral("cb_Msg"));
    sg->addWidget(cb_Msg, 5, 0);
    gbDestSQL->setVisible(false);
    v->addWidget(gbDestSQL);
    connect(BitBtn1, &QPushButton::clicked, this, &PromotePage::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &PromotePage::BitBtn2Click);

    v->addStretch();
    LCurrentTable = coloured(QString(), "blue");
    LCurrentTable->setObjectName(QStringLiteral("LCurrentTable"));
    v->addWidget(LCurrentTable);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar counts in thousandths of the rows. progress() scales done/total into 0..1000, and an
    // unknown total switches it to the busy range 0..0.
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    v->addWidget(ProgressBar1);
}

PromotePage::~PromotePage()
{
    // The server connection opened by ConnectSQLServer stays open across imports and is only
    // dropped here.
    Upgrade::CloseConnection(QString::fromLatin1(DBSQLServerName));
}

void PromotePage::formShow()
{
    // Re-reads the located path each time the page is shown, so a path chosen on another page
    // appears here.
    EditDBPathName->setText(m_main.locatedPath());
}

// Both callbacks pump events with user input excluded, so the label and bar repaint during a long
// copy while clicks cannot start a second run. Example: done 250 of total 1000 gives 250, 1 of 3
// gives 333, and a total of 0 sets range 0..0, which Qt shows as busy.
Upgrade::Progress PromotePage::progress()
{
    Upgrade::Progress p;
    p.status = [this](const QString& text) {
        LCurrentTable->setText(text);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    p.rows = [this](qint64 done, qint64 total) {
        if (total > 0) {
            ProgressBar1->setRange(0, 1000);
            ProgressBar1->setValue(static_cast<int>(done * 1000 / total));
        } else {
            ProgressBar1->setRange(0, 0);
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    return p;
}

// Needed after every run, because a zero total may have left the bar in its busy 0..0 range.
void PromotePage::resetProgress()
{
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(0);
}

// An empty folder or copy path drops that line. The server import passes no copy, and passes a
// folder only when refused rows were written.
void PromotePage::showCounts(qint64 copied, qint64 refused, const QString& refusedFolder, const QString& safetyCopy)
{
    QString text = QStringLiteral("升级完成\n已复制 %1 行，拒绝 %2 行").arg(copied).arg(refused);
    if (!refusedFolder.isEmpty())
        text += QStringLiteral("\n被拒绝的行保存在 ") + refusedFolder;
    if (!safetyCopy.isEmpty())
        text += QStringLiteral("\n原数据库保存为 ") + safetyCopy;
    Msg::info(text);
}

void PromotePage::RB_DestClick()
{
    gbDestAccess->setVisible(!RB_DestSQL->isChecked());
    gbDestSQL->setVisible(RB_DestSQL->isChecked());
}

// The checks run in order: work folder, a located path, an exclusive lock probe, then the backup
// question. Only after all of them does the host release its file and the upgrade run.
void PromotePage::BitBtnPromoteClick()
{
    if (!m_main.checkWorkFolder())
        return;
    if (EditDBPathName->text().isEmpty()) {
        Msg::info(QString::fromUtf8(NeedLocationText));
        m_main.showPage(PageHost::PageLocate);
        return;
    }
    {
        // The probe lock is released at the end of this block, before releaseDatabaseFile and
        // UpgradeLocalFile, which takes its own exclusive lock on the same file.
        AppLock probe;
        if (!probe.acquire(m_main.DBFileName, AppLock::Mode::Exclusive)) {
            Msg::info(QString::fromUtf8(UpgradeLockedText));
            return;
        }
    }
    // Answering yes sends the user to the whole-file backup page instead of upgrading; answering
    // no goes on without a backup.
    if (!m_main.IsBackedUp
        && Msg::askYesNo(QStringLiteral("如果升级之前数据库没有进行备份,在升级过程中一旦异常出错,数据可能丢失! 是否先备份当前数据库? "
                                        "单击'是', 暂停升级,先备份当前数据库； 单击'否',不作备份,直接升级。(如果已经备份过，可直接升级)"))) {
        m_main.showPage(PageHost::PageWholeFile);
        return;
    }
    Upgrade::LocalResult r;
    {
        PageHost::Busy busy(m_main);
        // The host lets go of the database file, since the upgrade locks it and later replaces it.
        m_main.releaseDatabaseFile();
        Upgrade::LocalOptions o;
        o.backupFolder = m_main.BackUpPath;
        // Asked only when rows were refused. Answering no makes UpgradeLocalFile delete the new
        // file and return Stopped, leaving the database as it was.
        o.goOn = [](const Upgrade::Refusals& refusals) {
            return Msg::askYesNo(QStringLiteral("以下数据行无法写入新数据库：\n") + Upgrade::RefusalsText(refusals)
                                 + QStringLiteral("\n\n单击'是'，继续升级：这些数据行和原数据库都保存在备份目录中，以后可以再导入；"
                                                  "\n单击'否'，停止升级：数据库保持原样。"));
        };
        r = Upgrade::UpgradeLocalFile(m_main.DBFileName, DatabaseFile::TemplatePath(), m_main.workFolder(), progress(), o);
        LCurrentTable->clear();
        resetProgress();
    }
    // Locked here means the upgrade's own lock failed even though the probe above succeeded. Every
    // other status not handled names the failed table, if any, and its error.
    switch (r.status) {
    case Upgrade::Status::Ok:
        showCounts(r.copied, r.refused, r.refusedFolder, r.safetyCopy);
        // The work files hold operator data: a folder left behind is worth knowing about.
        if (!r.clearError.isEmpty())
            Msg::error(r.clearError);
        break;
    case Upgrade::Status::Stopped:
        Msg::info(QStringLiteral("升级已停止，数据库保持原样。"));
        break;
    case Upgrade::Status::Locked:
        Msg::info(QString::fromUtf8(UpgradeLockedText));
        break;
    default:
        Msg::error(tableFailureText(r.table, r.error));
        break;
    }
}

// Step one of the server path exports whichever source the host uses, local file or server. A
// local source must be located and a server source already connected. The lock is taken only for a
// local source and is held until the function returns.
void PromotePage::BitBtn1Click()
{
    if (!m_main.checkWorkFolder())
        return;
    const bool server = m_main.isSQLServerMode();
    if (!server && m_main.locatedPath().isEmpty()) {
        Msg::info(QString::fromUtf8(NeedLocationText));
        m_main.showPage(PageHost::PageLocate);
        return;
    }
    if (server && !m_main.adoConnected()) {
        Msg::info(QStringLiteral("请先连接源数据库！"));
        m_main.showPage(PageHost::PageLocate);
        return;
    }
    // A local source is exported while no main program writes to it. The source itself is
    // left as it is: columns the new layout lacks are dropped from the rows on import.
    AppLock lock;
    if (!server && !lock.acquire(m_main.DBFileName, AppLock::Mode::Exclusive)) {
        Msg::info(QString::fromUtf8(UpgradeLockedText));
        return;
    }
    Upgrade::ExportResult r;
    {
        PageHost::Busy busy(m_main);
        QString error;
        // adoConnect reports failure as a closed database, so its error is turned into a failed
        // ExportResult and both failures share the reporting below.
        const QSqlDatabase source = m_main.adoConnect(&error);
        if (!source.isOpen()) {
            r.ok = false;
            r.error = error;
        } else {
            r = Upgrade::SourceToTemp(source, m_main.workFolder(), progress());
        }
        resetProgress();
    }
    // On success the label keeps the export's last status text.
    if (!r.ok) {
        LCurrentTable->clear();
        Msg::error(tableFailureText(r.table, r.error));
    }
}

// Closes any earlier connection of the same name first, so edited fields take effect on each call.
// On failure the detail goes to the log while the user sees a general message.
bool PromotePage::ConnectSQLServer()
{
    const QString name = QString::fromLatin1(DBSQLServerName);
    Upgrade::CloseConnection(name);
    QString error;
    if (!Upgrade::OpenPlainConnection(name, serverParams(m_dest), &error)) {
        qWarning("server connection failed: %s", qPrintable(error));
        Msg::show(Msg::Kind::Error, QStringLiteral("连接SQLServer数据库失败,请确认、服务器、数据库、用户名、密码都设置正确!"),
                  QStringLiteral("提示"), QMessageBox::Ok);
        return false;
    }
    Msg::info(QStringLiteral("连接SQLServer数据库成功!"));
    return true;
}

// Step three needs the manifest from step one and a fresh server connection. It imports with
// stopOnTableError off, so every table is tried and each failure is reported as it happens.
void PromotePage::BitBtn2Click()
{
    if (!m_main.checkWorkFolder())
        return;
    const QString work = m_main.workFolder();
    if (!QFileInfo(Upgrade::ManifestPath(work)).isFile()) {
        // Nothing was exported: an import now would report an empty upgrade as done.
        Msg::error(QString::fromUtf8(UpgradeFailedText) + QStringLiteral("\n第一步：将源数据库数据备份出来。"));
        return;
    }
    if (!ConnectSQLServer())
        return;
    // Passing false fetches the connection ConnectSQLServer just opened without reopening it.
    const QSqlDatabase target = QSqlDatabase::database(QString::fromLatin1(DBSQLServerName), false);
    Upgrade::ImportResult r;
    QString refusedFolder;
    // Set by tableFailed, so the summary below does not report the same failure a second time.
    bool toldFailure = false;
    {
        PageHost::Busy busy(m_main);
        Upgrade::ImportOptions o;
        o.stopOnTableError = false;
        o.serverCorrections = true;
        // The server database takes the rows table by table: refused rows are kept at once.
        o.refusedFolder = QDir(m_main.BackUpPath.isEmpty() ? WorkDir() : m_main.BackUpPath)
                              .filePath(QStringLiteral("升级拒绝的行") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
        o.tableFailed = [&toldFailure](const QString& table, const QString& e) {
            toldFailure = true;
            Msg::error(tableFailureText(table, e));
        };
        const bool echo = cb_Msg->isChecked();
        // Each refused row shows a message only when the echo box is checked. The box is read
        // once, before the copy starts.
        o.rowRefused = [echo](const QString& table, const QString& e) {
            if (echo)
                Msg::error(QStringLiteral("升级表格") + table + QStringLiteral("出现异常  ") + e);
        };
        refusedFolder = o.refusedFolder;
        r = Upgrade::TempToPromote(target, work, progress(), o);
        if (r.ok)
            LCurrentTable->setText(QStringLiteral("OK"));
        resetProgress();
    }
    if (!r.ok) {
        // A failed table was reported as it failed; a work file found missing or unreadable, or
        // a target that holds rows already, before any row was written, is reported here; so
        // is a failure at the end (the sums, the corrections). Nothing was kept, and the work
        // files stay for a new attempt.
        LCurrentTable->clear();
        if (!toldFailure)
            Msg::error(tableFailureText(r.table, r.error));
        return;
    }
    // The folder is named only when some refused rows were written; the server path makes no
    // safety copy.
    showCounts(r.copied, r.refused, r.refusedFiles.isEmpty() ? QString() : refusedFolder, QString());
    if (!r.refusals.isEmpty())
        Msg::info(QStringLiteral("以下数据行无法写入新数据库：\n") + Upgrade::RefusalsText(r.refusals));
    QString error;
    // A failure to clear the work folder is reported but does not undo the success shown next.
    if (!Upgrade::ClearTempData(work, &error))
        Msg::error(error);
    LCurrentTable->clear();
    Msg::info(QStringLiteral("数据库升级成功!"));
}

} // namespace Corvessa
