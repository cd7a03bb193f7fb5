/*
 * Builds the page that saves one master table to a file and adds a file's rows back into a table.
 * The combo box lists MasterTables::Items, keeping each item's table name as item data and its
 * text for display and messages. Choosing an item proposes a file name in the host's backup
 * folder, and the "..." buttons fill the read-only path fields from the host's file dialog. Backup
 * and restore each check the location and their inputs, open the host's connection, run the
 * MasterTables operation under a PageHost::Busy guard, and then report the result.
 */
#include "MasterTablesPage.h"

#include "PageHost.h"
#include "MasterTables.h"
#include "Msg.h"
#include "PageParts.h"
#include "RowCopy.h"

#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Corvessa {
namespace {
// One filter for both the save and the open dialog, so only .dat backup files are offered.
const char* const FileFilter = "数据库备份文件(*.dat)";
} // namespace

MasterTablesPage::MasterTablesPage(PageHost& main)
    : m_main(main)
{
    setObjectName(QStringLiteral("TabSheetBase"));
    auto* v = new QVBoxLayout(this);

    auto* backup = new QGroupBox(QStringLiteral("备份："));
    auto* bg = new QGridLayout(backup);
    bg->addWidget(new QLabel(QStringLiteral("  表    名：")), 0, 0);
    cbbxBaseTable = new QComboBox;
    cbbxBaseTable->setObjectName(QStringLiteral("cbbxBaseTable"));
    cbbxBaseTable->setEditable(false);
    for (const auto& item : MasterTables::Items())
        cbbxBaseTable->addItem(item.text, item.table);
    // Starts with no table chosen: backup and restore refuse until the user picks one, and
    // cbbxBaseTableChange ignores index -1.
    cbbxBaseTable->setCurrentIndex(-1);
    bg->addWidget(cbbxBaseTable, 0, 1);
    bg->addWidget(new QLabel(QStringLiteral("备份文件名：")), 1, 0);
    // Read-only, so the path comes only from the proposed name or the file dialog.
    edtBackUpFile = field(QStringLiteral("edtBackUpFile"), true);
    bg->addWidget(edtBackUpFile, 1, 1);
    SpeedButton2 = button(QStringLiteral("SpeedButton2"), QStringLiteral("..."));
    bbtnBaseBackUp = button(QStringLiteral("bbtnBaseBackUp"), QStringLiteral("备份"));
    bg->addWidget(SpeedButton2, 1, 2);
    bg->addWidget(bbtnBaseBackUp, 1, 3);
    bg->setColumnStretch(1, 1);
    v->addWidget(backup);
    // activated is emitted only on a user's choice, so the setCurrentIndex(-1) above proposes no
    // file name.
    connect(cbbxBaseTable, &QComboBox::activated, this, &MasterTablesPage::cbbxBaseTableChange);
    connect(SpeedButton2, &QPushButton::clicked, this, &MasterTablesPage::SpeedButton2Click);
    connect(bbtnBaseBackUp, &QPushButton::clicked, this, &MasterTablesPage::bbtnBaseBackUpClick);

    auto* restore = new QGroupBox(QStringLiteral("恢复："));
    auto* rg = new QGridLayout(restore);
    rg->addWidget(new QLabel(QStringLiteral("备份文件所在位置：")), 0, 0);
    edtRestoreFile = field(QStringLiteral("edtRestoreFile"), true);
    rg->addWidget(edtRestoreFile, 0, 1);
    SpeedButton1 = button(QStringLiteral("SpeedButton1"), QStringLiteral("..."));
    bbtnBaseRestore = button(QStringLiteral("bbtnBaseRestore"), QStringLiteral("恢复"));
    rg->addWidget(SpeedButton1, 0, 2);
    rg->addWidget(bbtnBaseRestore, 0, 3);
    ProgressBar = new QProgressBar;
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    // A range of 0..1 at value 0 shows an empty bar until a restore reports progress.
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    rg->addWidget(ProgressBar, 1, 0, 1, 4);
    rg->setColumnStretch(1, 1);
    v->addWidget(restore);
    v->addStretch();
    connect(SpeedButton1, &QPushButton::clicked, this, &MasterTablesPage::SpeedButton1Click);
    connect(bbtnBaseRestore, &QPushButton::clicked, this, &MasterTablesPage::bbtnBaseRestoreClick);
}

void MasterTablesPage::cbbxBaseTableChange()
{
    if (cbbxBaseTable->currentIndex() < 0)
        return;
    // The day of the choice, not of the start: a choice made after midnight names the new day.
    edtBackUpFile->setText(MasterTables::ProposedFileName(m_main.BackUpPath, cbbxBaseTable->currentText(), QDate::currentDate()));
}

void MasterTablesPage::SpeedButton2Click()
{
    // true asks for a save dialog; a cancelled dialog returns empty and leaves the field as it
    // was.
    const QString path = m_main.chooseFile(true, QString::fromUtf8(FileFilter), m_main.BackUpPath);
    if (!path.isEmpty())
        edtBackUpFile->setText(path);
}

void MasterTablesPage::SpeedButton1Click()
{
    const QString path = m_main.chooseFile(false, QString::fromUtf8(FileFilter), m_main.BackUpPath);
    if (!path.isEmpty())
        edtRestoreFile->setText(path);
}

// Returns true when the caller must stop: file mode with no located path. It then shows the
// message and moves to the locate page. Server mode never needs a location.
bool MasterTablesPage::needLocation()
{
    if (m_main.isSQLServerMode() || !m_main.locatedPath().isEmpty())
        return false;
    Msg::info(QString::fromUtf8(NeedLocationText));
    m_main.showPage(PageHost::PageLocate);
    return true;
}

QSqlDatabase MasterTablesPage::database()
{
    QString error;
    // Any failure to open is shown here, and callers only test isValid and return.
    const QSqlDatabase db = m_main.adoConnect(&error);
    if (!db.isValid())
        Msg::error(error);
    return db;
}

void MasterTablesPage::bbtnBaseBackUpClick()
{
    if (needLocation())
        return;
    if (cbbxBaseTable->currentIndex() < 0) {
        Msg::info(QStringLiteral("请选择要备份的表名"));
        return;
    }
    const QString target = edtBackUpFile->text();
    if (target.isEmpty()) {
        Msg::info(QStringLiteral("请指定要备份的文件名"));
        return;
    }
    const QSqlDatabase db = database();
    if (!db.isValid())
        return;
    const QString item = cbbxBaseTable->currentText();
    // The result is declared outside the block so that the Busy guard ends at the closing brace
    // and the window is no longer busy when the message box appears.
    MasterTables::BackupResult r;
    {
        PageHost::Busy busy(m_main);
        // The item data holds the table name to back up; the item text is used only in messages.
        r = MasterTables::BackupMasterTable(db, cbbxBaseTable->currentData().toString(), target);
    }
    if (!r.ok) {
        qWarning("master-table backup failed: %s", qPrintable(r.error));
        Msg::error(item + QStringLiteral("备份失败!\n") + r.error);
        return;
    }
    Msg::info(item + QStringLiteral("备份成功"));
}

void MasterTablesPage::bbtnBaseRestoreClick()
{
    if (needLocation())
        return;
    const QString source = edtRestoreFile->text();
    if (source.isEmpty()) {
        Msg::info(QStringLiteral("请选择备份文件"));
        return;
    }
    // Checked before the connection is opened, so a wrong path never touches the database.
    if (!QFileInfo(source).isFile()) {
        Msg::info(QString::fromUtf8(FileMissingText));
        return;
    }
    // The rows go into the table chosen in the list, never one guessed from the file's path.
    if (cbbxBaseTable->currentIndex() < 0) {
        Msg::info(QStringLiteral("请选择要恢复的表名"));
        return;
    }
    const QSqlDatabase db = database();
    if (!db.isValid())
        return;
    const QString item = cbbxBaseTable->currentText();
    // Reset for each run, so the full bar from an earlier restore does not show while this one
    // starts.
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    MasterTables::RestoreResult r;
    {
        PageHost::Busy busy(m_main);
        r = MasterTables::RestoreMasterTable(db, cbbxBaseTable->currentData().toString(), source,
                                             m_main.isSQLServerMode() ? QString() : m_main.DBFileName,
                                             [this](qint64 done, qint64 total) {
                                                 // The max keeps the range non-empty: with total 0
                                                 // the range is 0..1 and the value 0, instead of
                                                 // 0..0, which would show a busy indicator.
                                                 ProgressBar->setRange(0, int(std::max<qint64>(total, 1)));
                                                 ProgressBar->setValue(int(done));
                                             });
    }
    switch (r.status) {
    case MasterTables::RestoreResult::Ok: {
        // added counts the new rows; skipped counts both rows whose key already exists and rows
        // refused for other reasons.
        QString text = item + QStringLiteral("恢复成功\n新增%1条记录，跳过%2条已有或不能接受的记录").arg(r.added).arg(r.skipped);
        // Rows refused for another reason than an existing key are named with the reason.
        for (auto it = r.reasons.cbegin(); it != r.reasons.cend(); ++it) {
            // The duplicate-key reason is already covered by the wording of the skipped count. For
            // example, reasons {duplicate: 3, other: 2} add only the line "2条：other".
            if (it.key() != QString::fromUtf8(RowCopy::DuplicateKeyReason))
                text += QStringLiteral("\n%1条：%2").arg(it.value()).arg(it.key());
        }
        Msg::info(text);
        return;
    }
    case MasterTables::RestoreResult::Locked:
        Msg::error(QStringLiteral("Kelvaro程序正在使用此数据库，请先关闭Kelvaro程序再恢复"));
        return;
    // The refusal's detail goes only to the log, while the user is told the file is not a backup
    // of the chosen table.
    case MasterTables::RestoreResult::WrongFile:
        qWarning("master-table restore refused the file: %s", qPrintable(r.error));
        Msg::error(QStringLiteral("所选文件不是%1的备份文件").arg(item));
        return;
    case MasterTables::RestoreResult::Failed:
        Msg::error(item + QStringLiteral("恢复失败!\n") + r.error);
        return;
    }
}

} // namespace Corvessa
