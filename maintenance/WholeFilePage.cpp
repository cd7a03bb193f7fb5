/*
 * Backup, restore and compaction of the whole database file. The constructor builds three groups,
 * each a path field with buttons wired to this page's slots. Each action checks its input, runs
 * one DatabaseFile call inside a scoped PageHost::Busy, and then reports the outcome in a message
 * box, writing the error text to the log on failure. Backup and restore need a located database
 * (needLocation). Compaction is gated by its own field, which formShow refills from the located
 * path. Restore and compaction release the host's connection to the file before the call.
 */
#include "WholeFilePage.h"

#include "Config.h"
#include "DatabaseFile.h"
#include "PageHost.h"
#include "Msg.h"
#include "PageParts.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Corvessa {

WholeFilePage::WholeFilePage(PageHost& main)
    : m_main(main)
{
    setObjectName(QStringLiteral("TabSheetWholeFile"));
    auto* v = new QVBoxLayout(this);
    auto* hint = new QHBoxLayout;
    auto* bold = new QLabel(QStringLiteral("提示："));
    bold->setStyleSheet(QStringLiteral("font-weight: bold;"));
    hint->addWidget(bold);
    hint->addWidget(new QLabel(QStringLiteral("启动数据库备份工具得时候，请关掉Kelvaro软件")));
    hint->addStretch();
    v->addLayout(hint);

    auto* backup = new QGroupBox(QStringLiteral("数据库备份："));
    auto* bh = new QHBoxLayout(backup);
    bh->addWidget(new QLabel(QStringLiteral("备份的数据库所在位置：")));
    edtBackUpFile = field(QStringLiteral("edtBackUpFile"), true);
    bh->addWidget(edtBackUpFile, 1);
    spbtnLoadBackUp = button(QStringLiteral("spbtnLoadBackUp"), QStringLiteral(" ..."));
    bbtnDBBackUp = button(QStringLiteral("bbtnDBBackUp"), QStringLiteral("备份"));
    bh->addWidget(spbtnLoadBackUp);
    bh->addWidget(bbtnDBBackUp);
    v->addWidget(backup);
    connect(spbtnLoadBackUp, &QPushButton::clicked, this, &WholeFilePage::spbtnLoadBackUpClick);
    connect(bbtnDBBackUp, &QPushButton::clicked, this, &WholeFilePage::bbtnDBBackUpClick);

    auto* restore = new QGroupBox(QStringLiteral("数据库恢复："));
    auto* rh = new QHBoxLayout(restore);
    rh->addWidget(new QLabel(QStringLiteral("备份的数据库所在位置：")));
    edtRestoreFile = field(QStringLiteral("edtRestoreFile"), true);
    rh->addWidget(edtRestoreFile, 1);
    spbtnLoadDBRestore = button(QStringLiteral("spbtnLoadDBRestore"), QStringLiteral(" ..."));
    bbtnDBRestore = button(QStringLiteral("bbtnDBRestore"), QStringLiteral("恢复"));
    rh->addWidget(spbtnLoadDBRestore);
    rh->addWidget(bbtnDBRestore);
    v->addWidget(restore);
    connect(spbtnLoadDBRestore, &QPushButton::clicked, this, &WholeFilePage::spbtnLoadDBRestoreClick);
    connect(bbtnDBRestore, &QPushButton::clicked, this, &WholeFilePage::bbtnDBRestoreClick);

    // The stretch sits before the compaction group, so that group is pushed to the bottom of the
    // page, apart from backup and restore.
    v->addStretch();
    auto* pack = new QGroupBox(QStringLiteral("数据库压缩整理："));
    auto* pv = new QVBoxLayout(pack);
    auto* ph = new QHBoxLayout;
    ph->addWidget(new QLabel(QStringLiteral("数据库所在位置：")));
    edtPackFile = field(QStringLiteral("edtPackFile"), true);
    ph->addWidget(edtPackFile, 1);
    bbtnPack = button(QStringLiteral("bbtnPack"), QStringLiteral("压缩整理 "));
    ph->addWidget(bbtnPack);
    pv->addLayout(ph);
    auto* wh = new QHBoxLayout;
    wh->addWidget(coloured(QStringLiteral("警告："), "red", true));
    wh->addWidget(new QLabel(QStringLiteral("数据库压缩整理之前，建议先备份当前数据库，以防止异常出错")));
    wh->addStretch();
    pv->addLayout(wh);
    v->addWidget(pack);
    connect(bbtnPack, &QPushButton::clicked, this, &WholeFilePage::bbtnPackClick);
}

void WholeFilePage::formShow()
{
    // Refilled on every show, so the field follows a location chosen on another page since the
    // last visit.
    edtPackFile->setText(m_main.locatedPath());
}

// Returns true when the caller must stop: no database is located, so the user is told and sent to
// the locate page. Returns false, with nothing shown, when a path is located.
bool WholeFilePage::needLocation()
{
    if (!m_main.locatedPath().isEmpty())
        return false;
    Msg::info(QString::fromUtf8(NeedLocationText));
    m_main.showPage(PageHost::PageLocate);
    return true;
}

void WholeFilePage::spbtnLoadBackUpClick()
{
    const QString path = m_main.chooseFile(true, QStringLiteral("Access数据库文件(*.db)"), QString());
    if (!path.isEmpty())
        edtBackUpFile->setText(path);
}

void WholeFilePage::spbtnLoadDBRestoreClick()
{
    // Unlike the backup chooser, this dialog starts in the host's backup folder.
    const QString path = m_main.chooseFile(false, QStringLiteral("Access数据库文件(*.db)"), m_main.BackUpPath);
    if (!path.isEmpty())
        edtRestoreFile->setText(path);
}

void WholeFilePage::bbtnDBBackUpClick()
{
    if (needLocation())
        return;
    const QString target = edtBackUpFile->text();
    if (target.isEmpty()) {
        Msg::info(QStringLiteral("请选定要备份的数据库文件路径"));
        return;
    }
    // Only the target's folder must exist, not the file itself: for "D:/bak/x.db" the folder
    // D:/bak must be a directory.
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir()) {
        Msg::info(QStringLiteral("指定的位置文件夹不存在, 请创建文件夹或指定其它位置"));
        return;
    }
    DatabaseFile::Result r;
    {
        // The guard lives only in this block, so the busy state ends before the message box
        // appears.
        PageHost::Busy busy(m_main);
        r = DatabaseFile::Backup(m_main.DBFileName, target);
    }
    if (r.ok()) {
        Msg::info(QStringLiteral("数据库备份成功"));
        // The host's flag is set only after a successful backup; a failure leaves it as it was.
        m_main.IsBackedUp = true;
    } else {
        qWarning("backup failed: %s", qPrintable(r.error));
        Msg::error(QStringLiteral("数据库备份失败!"));
    }
}

void WholeFilePage::bbtnDBRestoreClick()
{
    if (needLocation())
        return;
    const QString source = edtRestoreFile->text();
    if (source.isEmpty()) {
        Msg::info(QStringLiteral("请输入存放备份数据库的位置"));
        return;
    }
    if (!QFileInfo(source).isFile()) {
        Msg::info(QString::fromUtf8(FileMissingText));
        return;
    }
    DatabaseFile::Result r;
    {
        PageHost::Busy busy(m_main);
        // The window's own connection would go on reading the replaced file.
        m_main.releaseDatabaseFile();
        // The restore's third argument is the backup folder, or the work folder when no backup
        // folder is set.
        r = DatabaseFile::Restore(source, m_main.DBFileName, m_main.BackUpPath.isEmpty() ? WorkDir() : m_main.BackUpPath);
    }
    if (r.ok()) {
        Msg::info(QStringLiteral("数据库恢复成功"));
    } else {
        qWarning("restore failed: %s", qPrintable(r.error));
        Msg::error(QStringLiteral("数据库恢复失败!"));
    }
}

void WholeFilePage::bbtnPackClick()
{
    // This check stands in for needLocation. The field only gates the action; the file compacted
    // is the host's DBFileName.
    if (edtPackFile->text().isEmpty()) {
        Msg::info(QString::fromUtf8(NeedLocationText));
        m_main.showPage(PageHost::PageLocate);
        return;
    }
    if (!QFileInfo(edtPackFile->text()).isFile()) {
        Msg::info(QString::fromUtf8(FileMissingText));
        return;
    }
    DatabaseFile::Result r;
    {
        PageHost::Busy busy(m_main);
        // Released for the same reason as in restore: the window's connection must not keep the
        // file open during compaction.
        m_main.releaseDatabaseFile();
        r = DatabaseFile::Compact(m_main.DBFileName, WorkDir());
    }
    if (r.ok()) {
        Msg::info(QStringLiteral("提示：数据库压缩成功！"));
    } else {
        qWarning("compaction failed: %s", qPrintable(r.error));
        // Any compaction failure gets this text, which tells the user to close the main program
        // and this one and start again.
        Msg::error(QStringLiteral("数据库压缩失败！\n数据库不能以独占的形式打开，请先关闭Kelvaro软件，再关闭本程序, 再重新启动本程序进行压缩"));
    }
}

} // namespace Corvessa
