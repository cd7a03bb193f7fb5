/*
 * Builds the history data screen, where a period's sale lines are saved to a file or restored from
 * one, above a grid that lists that period's lines. Any change to the table choice or to either
 * date reruns the grid query through RefreshList. formShow resets the widgets with their signals
 * blocked, so the list loads once. Backup hands the dates and path to BackupSaleLines under a wait
 * cursor. Restore runs RestoreSaleLines inside Wait::run, reports the outcome, then clears the
 * path and refreshes the list.
 */
#include "Backup.h"

#include "BackupData.h"

#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Wait.h"
#include "app/ui/Named.h"
#include "app/ui/QueryList.h"
#include "Notice.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QDateEdit* dayEdit(QWidget* parent, const char* name)
{
    // Each date field starts at today and picks its day from a calendar popup.
    auto* d = named(new QDateEdit(QDate::currentDate(), parent), name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

// A wait cursor while a long step runs.
struct Busy {
    // The wait cursor stays for the object's scope; the destructor restores it on every path out,
    // early returns included.
    Busy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TFrm_Backup::TFrm_Backup(QWidget* parent)
    : ScreenBase(parent)
{
    setObjectName(QStringLiteral("Frm_Backup"));
    setWindowTitle(QStringLiteral("历史数据维护"));

    CB_Table = named(new QComboBox(this), "CB_Table");
    // Only one table is offered, and RefreshList never reads the choice: the list is always the
    // sale lines.
    CB_Table->addItem(QStringLiteral("销售明细表"));
    edtFileName = named(new QLineEdit(this), "edtFileName");
    btnBrowse = named(new QPushButton(QStringLiteral("浏览..."), this), "btnBrowse");
    DTPS = dayEdit(this, "DTPS");
    DTPE = dayEdit(this, "DTPE");
    btnBackup = named(new QPushButton(QStringLiteral("备份"), this), "btnBackup");
    btnRestore = named(new QPushButton(QStringLiteral("恢复"), this), "btnRestore");

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("数据表"), this), 0, 0);
    g->addWidget(CB_Table, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("文件名"), this), 0, 2);
    g->addWidget(edtFileName, 0, 3);
    g->addWidget(btnBrowse, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("开始时间"), this), 1, 0);
    g->addWidget(DTPS, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("结束时间"), this), 1, 2);
    // The file name takes the column's stretch; the date keeps its own width.
    g->addWidget(DTPE, 1, 3, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnBackup);
    buttons->addWidget(btnRestore);
    g->addLayout(buttons, 1, 4);
    g->setColumnStretch(3, 1);

    DBGrid1 = named(new QueryList(this), "DBGrid1");
    // The first name of each entry matches an alias selected by BackupListSql, so a column renamed
    // there must be renamed here too; Doses takes a format string instead of a ColFmt.
    DBGrid1->setColumns({{QStringLiteral("SaleTime"), QStringLiteral("时间"), 90, ColFmt::Date, QStringLiteral("S.SaleTime")},
                         {QStringLiteral("Drug_ID"), QStringLiteral("药品编号"), 70, ColFmt::Text, QStringLiteral("S.Drug_ID")},
                         {QStringLiteral("DrugName"), QStringLiteral("药名"), 140, ColFmt::Text, QStringLiteral("D.DrugName")},
                         {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90, ColFmt::Text, QStringLiteral("D.DrugSpec")},
                         {QStringLiteral("SaleAmount"), QStringLiteral("数量"), 60, ColFmt::Money, QStringLiteral("S.SaleAmount")},
                         {QStringLiteral("Doses"), QStringLiteral("付数"), 50, QStringLiteral("0.##"), QStringLiteral("Doses")},
                         {QStringLiteral("OutPrice"), QStringLiteral("零售价"), 70, ColFmt::Money, QStringLiteral("S.OutPrice")},
                         {QStringLiteral("OTC"), QStringLiteral("OTC"), 40, ColFmt::Tick, QStringLiteral("D.IsRecipe")},
                         {QStringLiteral("SaleMan"), QStringLiteral("销售人"), 80, ColFmt::Text, QStringLiteral("O.OperName")},
                         {QStringLiteral("Customer"), QStringLiteral("顾客编号"), 100, ColFmt::Text, QStringLiteral("C.Name")}});

    auto* top = new QVBoxLayout(this);
    top->addLayout(g);
    top->addWidget(DBGrid1, 1);

    // The hint shows the whole path, which the field may be too short for.
    connect(edtFileName, &QLineEdit::textChanged, edtFileName, &QLineEdit::setToolTip);
    connect(btnBrowse, &QPushButton::clicked, this, &TFrm_Backup::btnBrowseClick);
    connect(btnBackup, &QPushButton::clicked, this, &TFrm_Backup::btnBackupClick);
    connect(btnRestore, &QPushButton::clicked, this, &TFrm_Backup::btnRestoreClick);
    // dateChanged fires on every step of a date edit, so each change reruns the query.
    connect(CB_Table, &QComboBox::currentIndexChanged, this, &TFrm_Backup::RefreshList);
    connect(DTPS, &QDateEdit::dateChanged, this, &TFrm_Backup::RefreshList);
    connect(DTPE, &QDateEdit::dateChanged, this, &TFrm_Backup::RefreshList);
}

void TFrm_Backup::formShow()
{
    {
        // Without the blockers, setting three widgets could run the query up to three times; the
        // blockers lift when the inner scope ends, and the single RefreshList after it loads the
        // list.
        const QSignalBlocker b0(CB_Table);
        const QSignalBlocker b1(DTPS);
        const QSignalBlocker b2(DTPE);
        DTPS->setDate(QDate::currentDate());
        DTPE->setDate(QDate::currentDate());
        CB_Table->setCurrentIndex(0);
    }
    RefreshList();
}

void TFrm_Backup::RefreshList()
{
    // Both dates are passed as whole days, so a period of one day lists all of that day's lines.
    DBGrid1->setQuery(BackupListSql(), BackupListBinds(DTPS->date(), DTPE->date()), BackupListOrder());
}

void TFrm_Backup::btnBrowseClick()
{
    // The dialog starts at the current path; cancelling returns an empty string, which leaves the
    // field unchanged.
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("数据备份"), edtFileName->text());
    if (!path.isEmpty())
        edtFileName->setText(path);
}

void TFrm_Backup::btnBackupClick()
{
    if (edtFileName->text().isEmpty()) {
        Msg::error(QStringLiteral("请选择备份文件名!"));
        return;
    }
    QString error;
    bool ok = false;
    {
        // The cursor is scoped to its own block, so it is restored before any error box appears.
        const Busy busy;
        // The row count is not wanted, so nullptr is passed.
        ok = BackupSaleLines(DM().db(), DTPS->date(), DTPE->date(), edtFileName->text(), nullptr, &error);
    }
    if (!ok) {
        qWarning("sale lines not saved: %s", qPrintable(error));
        Msg::error(QStringLiteral("数据备份失败!\n") + error);
        return;
    }
    // The field is cleared only on success, so the next backup needs a new file name.
    edtFileName->clear();
}

void TFrm_Backup::btnRestoreClick()
{
    if (edtFileName->text().isEmpty()) {
        Msg::error(QStringLiteral("请选择要恢复的文件名!"));
        return;
    }
    SaleLinesRestore r;
    {
        const Busy busy;
        const QSqlDatabase db = DM().db();
        const QString file = edtFileName->text();
        // The lambda captures copies of the handle and the path, so it never reads the widgets
        // while the restore runs inside Wait::run.
        r = Wait::run(db, [db, file] { return RestoreSaleLines(db, file); }, {QStringLiteral("正在恢复数据…"), false});
    }
    using Outcome = SaleLinesRestore::Outcome;
    // WrongTable covers both a file saved from another table and a file without an AutoIndex
    // column; for Failed, only the log gets the database's text.
    switch (r.outcome) {
    case Outcome::NotATableFile:
        Msg::error(QStringLiteral("文件格式不对!"));
        return;
    case Outcome::WrongTable:
        Msg::error(QStringLiteral("请选择正确的数据表名称再做恢复!"));
        return;
    case Outcome::Failed:
        qWarning("sale lines not restored: %s", qPrintable(r.error));
        Notice::failed(QString::fromUtf8(DbErrorText));
        return;
    case Outcome::Done:
        break;
    }
    // skipped is the number of lines read minus those inserted; for example, 125 read and 120
    // inserted gives 120 restored and 5 already present.
    QString done = QStringLiteral("数据恢复完成：恢复 %1 条记录，%2 条记录已经存在，未恢复。").arg(r.inserted).arg(r.skipped);
    // compoundLines is nonzero only when the file had no draws part.
    if (r.compoundLines > 0)
        done += QStringLiteral("\n此备份文件由旧版本保存，未含中草药处方所用药材的记录：恢复的%1条处方销售不计入各药材的销售。").arg(r.compoundLines);
    Msg::info(done);
    edtFileName->clear();
    // The grid is refreshed so the restored lines of the chosen days show up.
    RefreshList();
}

TFrm_Backup* Frm_Backup()
{
    // QPointer becomes null when the screen is destroyed, so the next call builds a new one.
    static QPointer<TFrm_Backup> instance;
    if (!instance)
        instance = new TFrm_Backup;
    return instance;
}
