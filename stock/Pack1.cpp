/*
 * Shows the warehouse change table: per drug, for one of the operator's places and a chosen
 * period, the opening stock, receipts, stock outs, sales, corrections and closing stock, listed in
 * a grid and printed. formShow sets a thirty-day period ending today, fills the place list with
 * the operator's places and runs Button1Click at once. Button1Click asks ChangeTableStatement
 * which form to use: a walk of the drug dictionary, listed page by page with the grouped form
 * figured beside it, or the grouped form, which first rebuilds InOutInfo and is then listed.
 * BitBtn1Click prints the grid's rows with Pack1ReportDef's layout.
 */
#include "Pack1.h"

#include "StockOutKit.h"
#include "app/Common.h"
#include "app/Msg.h"
#include "app/ui/Named.h"
#include "app/ui/QueryList.h"
#include "Notice.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace StockKit;

// One screen is shared by every caller; the QPointer turns null when that screen is deleted, so
// the next call builds a new one.
TfrmPack1* frmPack1()
{
    static QPointer<TfrmPack1> f;
    if (!f)
        f = new TfrmPack1;
    return f;
}

TfrmPack1::TfrmPack1(QWidget* parent)
    : ScreenBase(parent)
{
    setObjectName(QStringLiteral("frmPack1"));
    setWindowTitle(QStringLiteral("仓库变动表"));
    auto* top = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    top->addWidget(tabs);
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("仓库变动表"));
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    auto* dates = new QGroupBox(QStringLiteral("日期设置"), page);
    auto* dl = new QHBoxLayout(dates);
    DateTimePicker1 = named(dateEdit(dates), "DateTimePicker1");
    DateTimePicker2 = named(dateEdit(dates), "DateTimePicker2");
    dl->addWidget(DateTimePicker1);
    dl->addWidget(new QLabel(QStringLiteral("到"), dates));
    dl->addWidget(DateTimePicker2);
    auto* places = new QGroupBox(QStringLiteral("仓库选择"), page);
    auto* pl = new QHBoxLayout(places);
    CBCabinet = named(new QComboBox(places), "CBCabinet");
    CBCabinet->setMinimumWidth(120);
    pl->addWidget(CBCabinet);
    Button1 = named(new QPushButton(QStringLiteral("查询"), page), "Button1");
    BitBtn1 = named(new QPushButton(QStringLiteral("打印"), page), "BitBtn1");
    bar->addWidget(dates);
    bar->addWidget(places);
    bar->addStretch(1);
    bar->addWidget(Button1);
    bar->addWidget(BitBtn1);
    v->addLayout(bar);
    wwDBGrid3 = named(new QueryList(page), "wwDBGrid3");
    // Failures reach the user through the notices of Button1Click and BitBtn1Click instead.
    wwDBGrid3->setReportErrors(false);
    wwDBGrid3->setPageRows(ChangeTablePageRows);
    wwDBGrid3->setWholeWorkMemory(ChangeTableWorkMemory);
    const QString m = QString::fromLatin1(ColFmt::Money);
    // Each key must match a column name of both statement forms, since either one can fill this
    // grid.
    wwDBGrid3->setColumns({{QStringLiteral("DrugName"), QStringLiteral("药品名称"), 140},
                           {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                           {QStringLiteral("DrugKind"), QStringLiteral("种类"), 60},
                           {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 140},
                           {QStringLiteral("BAmount"), QStringLiteral("期初数量"), 70, m},
                           {QStringLiteral("BSumprice"), QStringLiteral("期初金额"), 80, m},
                           {QStringLiteral("STAmount"), QStringLiteral("本期入库数量"), 80, m},
                           {QStringLiteral("STSumprice"), QStringLiteral("本期入库金额"), 80, m},
                           {QStringLiteral("OAmount"), QStringLiteral("本期出库数量"), 80, m},
                           {QStringLiteral("OSumprice"), QStringLiteral("本期出库金额"), 80, m},
                           {QStringLiteral("SalAmount"), QStringLiteral("本期销售数量"), 80, m},
                           {QStringLiteral("SalSumprice"), QStringLiteral("本期销售金额"), 80, m},
                           {QStringLiteral("Amount"), QStringLiteral("本期损益数量"), 80, m},
                           {QStringLiteral("SAmount"), QStringLiteral("本期库存数量"), 80, m},
                           {QStringLiteral("SSumprice"), QStringLiteral("本期库存金额"), 80, m}});
    v->addWidget(wwDBGrid3, 1);
    connect(Button1, &QPushButton::clicked, this, &TfrmPack1::Button1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmPack1::BitBtn1Click);
}

void TfrmPack1::formShow()
{
    const QDate today = QDate::currentDate();
    DateTimePicker1->setDate(today.addDays(-30));
    DateTimePicker2->setDate(today);
    // Only places linked to the logged-in operator are offered; choosing the first gives the
    // opening query a place to use.
    fillNames(CBCabinet, QStringLiteral("select Cabinet_Name from OperCabinet where Oper_ID=:OperID order by Cabinet_Name"),
              {{QStringLiteral(":OperID"), CurrentOperator.Oper_ID}});
    if (CBCabinet->count() > 0)
        CBCabinet->setCurrentIndex(0);
    Button1Click();
}

bool TfrmPack1::Button1Click()
{
    // Nothing to build without a logged-in operator and one of the operator's places.
    wwDBGrid3->clearQuery();
    // With no operator or no place, the grid stays empty and false is returned without any notice.
    if (CurrentOperator.Oper_ID.isEmpty() || CBCabinet->currentText().isEmpty())
        return false;
    const QString place = CBCabinet->currentText();
    const QDate from = DateTimePicker1->date();
    const QDate to = DateTimePicker2->date();
    // A place holding most of the dictionary lists its first rows while they are figured;
    // another is figured whole into the table first.
    const ChangeTableQuery q = ChangeTableStatement(DM().db(), place, from, to);
    bool listed = false;
    // ChangeTableStatement walks when the place's storage rows reach a probe of an eighth of the
    // highest Drug_ID, at least 1 and capped at a million: with a highest Drug_ID of 8000 the
    // probe is 1000, so a place with 1200 rows walks and one with 300 is grouped.
    if (q.walks) {
        listed = wwDBGrid3->setQuery(q.sql, q.binds, ChangeTableOrder(), q.wholeSql, q.wholeBinds);
        // Every row is figured beside the window meanwhile, for a sort by a title and the print.
        if (listed)
            wwDBGrid3->holdWholeBeside();
    } else {
        // The grouped form is written into InOutInfo inside one transaction (emptied, then filled
        // by an insert) before it can be listed.
        if (!BuildWarehouseChangeTable(DM().db(), place, from, to)) {
            Notice::failed(QStringLiteral("数据库连接出错！"));
            return false;
        }
        listed = wwDBGrid3->setQuery(ChangeTableSql(), {}, ChangeTableOrder());
    }
    // A cancelled listing returns its false result quietly; only a real failure gets the notice.
    if (listed || wwDBGrid3->cancelled())
        return listed;
    Notice::failed(QStringLiteral("数据库连接出错,请检查!"));
    return false;
}

void TfrmPack1::BitBtn1Click()
{
    // No rows means the listing failed or was cancelled, and only the failure is reported.
    auto rows = listedRows(wwDBGrid3);
    if (!rows) {
        if (!wwDBGrid3->cancelled())
            Notice::failed(QStringLiteral("数据库连接出错,请检查!"));
        return;
    }
    // The header takes the pickers' and the place's values at print time, not at query time.
    Rpt::Report(Pack1ReportDef(DateTimePicker1->date(), DateTimePicker2->date(), CBCabinet->currentText()), std::move(*rows))
        .preview(this);
}

Rpt::ReportDef Pack1ReportDef(const QDate& from, const QDate& to, const QString& place)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("仓库变动表");
    def.title = QStringLiteral("仓库变动表");
    // The page is landscape because fourteen columns are printed.
    def.landscape();
    def.line(QStringLiteral("时间：") + from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" - ")
                 + to.toString(QStringLiteral("yyyy-MM-dd")),
             QString(), QStringLiteral("仓库：") + place);
    // Two decimals, at least one digit before the point: 3.5 prints as 3.50 and 0.125 as 0.13.
    const QString m = QStringLiteral("#0.00");
    // Columns are numbered from 0 in the order they are added; the spans below refer to those
    // numbers, and the drug kind shown in the grid is not printed.
    def.column(QStringLiteral("药品名称"), QStringLiteral("DrugName"), 34);
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 20);
    def.column(QStringLiteral("生产厂商"), QStringLiteral("Manufacturer"), 30);
    def.column(QStringLiteral("数量"), QStringLiteral("BAmount"), 16).fmt(m).right();
    def.column(QStringLiteral("金额"), QStringLiteral("BSumprice"), 18).fmt(m).right();
    def.column(QStringLiteral("入库数量"), QStringLiteral("STAmount"), 16).fmt(m).right();
    def.column(QStringLiteral("入库金额"), QStringLiteral("STSumprice"), 18).fmt(m).right();
    def.column(QStringLiteral("出库数量"), QStringLiteral("OAmount"), 16).fmt(m).right();
    def.column(QStringLiteral("出库金额"), QStringLiteral("OSumprice"), 18).fmt(m).right();
    def.column(QStringLiteral("销售数量"), QStringLiteral("SalAmount"), 16).fmt(m).right();
    def.column(QStringLiteral("销售金额"), QStringLiteral("SalSumprice"), 18).fmt(m).right();
    def.column(QStringLiteral("损益数量"), QStringLiteral("Amount"), 16).fmt(m).right();
    def.column(QStringLiteral("库存量"), QStringLiteral("SAmount"), 16).fmt(m).right();
    def.column(QStringLiteral("库存金额"), QStringLiteral("SSumprice"), 18).fmt(m).right();
    // Group headings: 0 to 2 are name, spec and maker; 3 to 4 the opening amount and value; 5 to
    // 13 run from receipts to the closing stock value.
    def.span(QStringLiteral("药品信息"), 0, 2);
    def.span(QStringLiteral("期初信息"), 3, 4);
    def.span(QStringLiteral("本期信息"), 5, 13);
    return def;
}
