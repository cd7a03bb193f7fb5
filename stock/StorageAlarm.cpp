/*
 * Builds the minimum-stock screen: a heading bar with a return button and a print button, above a
 * grid of batches at or below their minimum stock. Each show fills the grid from
 * LowStockStatement. showAlarmButton reveals the return button; clicking it fires the "ShowAlarm"
 * hook and closes the screen, and a hide that is not spontaneous hides the button again. Printing
 * previews LowStockReportDef over the rows the grid holds. frm_StorageAlarm keeps one instance
 * behind a guarded pointer.
 */
#include "StorageAlarm.h"

#include "StockOutKit.h"
#include "StorageQueryData.h"
#include "app/Msg.h"
#include "app/shell/ScreenRegistry.h"
#include "app/ui/Named.h"
#include "app/ui/QueryScreen.h"
#include "Notice.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_StorageAlarm* frm_StorageAlarm()
{
    // QPointer turns null once the widget is destroyed, so the next call builds a fresh screen
    // instead of returning a dangling one.
    static QPointer<Tfrm_StorageAlarm> f;
    if (!f)
        f = new Tfrm_StorageAlarm;
    return f;
}

Tfrm_StorageAlarm::Tfrm_StorageAlarm(QWidget* parent)
    : ScreenBase(parent)
{
    setObjectName(QStringLiteral("frm_StorageAlarm"));
    setWindowTitle(QStringLiteral("库存下限报警"));
    auto* v = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("低于库存下限药品列表"), this);
    QFont f = heading->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    heading->setFont(f);
    btn_Alarm = named(new QPushButton(QStringLiteral("返回报警界面"), this), "btn_Alarm");
    btn_Print = named(new QPushButton(QStringLiteral("打印"), this), "btn_Print");
    bar->addWidget(heading);
    bar->addStretch(1);
    bar->addWidget(btn_Alarm);
    bar->addWidget(btn_Print);
    v->addLayout(bar);
    wwDBGrid1 = named(new QueryList(this), "wwDBGrid1");
    // formShow reports a failed query itself with its own notice.
    wwDBGrid1->setReportErrors(false);
    wwDBGrid1->setColumns({{QStringLiteral("StockDate"), QStringLiteral("入库日期"), 80, ColFmt::Date},
                           {QStringLiteral("DrugName"), QStringLiteral("药品名称"), 140},
                           {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                           {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                           {QStringLiteral("Manufacturer"), QStringLiteral("生产厂商"), 160},
                           {QStringLiteral("DrugType"), QStringLiteral("药品类型"), 70},
                           {QStringLiteral("Name"), QStringLiteral("供应商"), 140},
                           {QStringLiteral("ProductNo"), QStringLiteral("批号"), 80},
                           {QStringLiteral("LowLevel"), QStringLiteral("库存下限"), 70, QStringLiteral("#0")},
                           {QStringLiteral("StockAmount"), QStringLiteral("库存数量"), 70, ColFmt::Money},
                           {QStringLiteral("StockPrice"), QStringLiteral("进价"), 70, ColFmt::Money},
                           {QStringLiteral("OutPrice"), QStringLiteral("零售价"), 70, ColFmt::Money},
                           {QStringLiteral("Cabinet"), QStringLiteral("存放仓库"), 80}});
    v->addWidget(wwDBGrid1, 1);
    // Hidden by default: only a caller that uses showAlarmButton gets the way back to the alarm
    // window.
    btn_Alarm->hide();
    connect(btn_Alarm, &QPushButton::clicked, this, &Tfrm_StorageAlarm::btn_AlarmClick);
    connect(btn_Print, &QPushButton::clicked, this, &Tfrm_StorageAlarm::btn_PrintClick);
}

void Tfrm_StorageAlarm::formShow()
{
    const StockStatement s = LowStockStatement();
    // setQuery returns false when the statement cannot be run, which is the only case that raises
    // the notice.
    if (!wwDBGrid1->setQuery(s.sql, s.binds, s.order))
        Notice::failed(QStringLiteral("数据库连接失败,错误B1"));
}

void Tfrm_StorageAlarm::showAlarmButton()
{
    btn_Alarm->show();
}

void Tfrm_StorageAlarm::hideEvent(QHideEvent* e)
{
    ScreenBase::hideEvent(e);
    // Spontaneous hides come from the window system, such as minimizing, and keep the button. A
    // hide from close() or hide() is not spontaneous, so the next opening from elsewhere starts
    // without it.
    if (!e->spontaneous())
        btn_Alarm->hide();
}

void Tfrm_StorageAlarm::btn_AlarmClick()
{
    // The hook runs before close(), so the alarm window is asked for while this screen still
    // exists.
    ScreenRegistry::instance().callHook(QStringLiteral("ShowAlarm"));
    close();
}

void Tfrm_StorageAlarm::btn_PrintClick()
{
    PreviewList(LowStockReportDef(), *wwDBGrid1, this);
}

Rpt::ReportDef LowStockReportDef()
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("低于库存下限药品清单");
    // The title is the caption with the store's name in front; the preview caption stays without
    // it.
    def.title = ReportStoreName + def.caption;
    def.column(QStringLiteral("药品名称"), QStringLiteral("DrugName"), 36);
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 22);
    def.column(QStringLiteral("批    号"), QStringLiteral("ProductNo"), 18);
    def.column(QStringLiteral("单位"), QStringLiteral("DrugUnit"), 10);
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 36);
    def.column(QStringLiteral("库 存 量"), QStringLiteral("StockAmount"), 16).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("库存下限"), QStringLiteral("LowLevel"), 16).fmt(QStringLiteral("#0")).right();
    // Dates print as year-month-day; the amount prints with two decimals and the minimum as a
    // whole number, both right-aligned.
    def.column(QStringLiteral("入库时间"), QStringLiteral("StockDate"), 20).fmt(QStringLiteral("yyyy-mm-dd"));
    return def;
}
