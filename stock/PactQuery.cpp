/*
 * Lists purchase contracts dated within two picked days, optionally narrowed to numbers starting
 * with the typed text, shows the lines of the current contract below, and prints the current one.
 * The screen is a single instance built on first use. A change to either date, or any key release
 * in the number box, reruns the list. Each list run ends by reloading the lines, and moving to or
 * choosing a contract reloads them too. The SQL comes from PactListStatement and
 * PactLinesStatement; the grids only run it.
 */
#include "PactQuery.h"

#include "Pact.h"
#include "StockOutKit.h"
#include "app/Msg.h"
#include "app/ui/Named.h"
#include "app/ui/QueryList.h"
#include "Notice.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace StockKit;

// Hands out the one screen, building it when none exists; the QPointer turns null when the widget
// is destroyed, so the next call builds a fresh one.
Tfrm_PactQuery* frm_PactQuery()
{
    static QPointer<Tfrm_PactQuery> f;
    if (!f)
        f = new Tfrm_PactQuery;
    return f;
}

Tfrm_PactQuery::Tfrm_PactQuery(QWidget* parent)
    : ScreenBase(parent)
{
    setObjectName(QStringLiteral("frm_PactQuery"));
    setWindowTitle(QStringLiteral("采购合同查询"));
    auto* top = new QVBoxLayout(this);
    auto* cond = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* cl = new QGridLayout(cond);
    DateTimePicker1 = named(dateEdit(cond), "DateTimePicker1");
    DateTimePicker2 = named(dateEdit(cond), "DateTimePicker2");
    edt_PactNo = named(new QLineEdit(cond), "edt_PactNo");
    btn_Print = named(new QPushButton(QStringLiteral("打印"), cond), "btn_Print");
    addField(cl, 0, 0, QStringLiteral("开始时间"), DateTimePicker1);
    addField(cl, 0, 1, QStringLiteral("结束时间"), DateTimePicker2);
    addField(cl, 0, 2, QStringLiteral("单据号："), edt_PactNo);
    cl->addWidget(btn_Print, 0, 6);
    top->addWidget(cond);
    auto* pacts = new QGroupBox(QStringLiteral("合同信息"), this);
    auto* pl = new QVBoxLayout(pacts);
    wwDBGrid1 = named(new QueryList(pacts), "wwDBGrid1");
    // Query failures on this grid are reported by RunList through Notice, with its own text.
    wwDBGrid1->setReportErrors(false);
    wwDBGrid1->setColumns({{QStringLiteral("PactNo"), QStringLiteral("单据编号"), 120},
                           {QStringLiteral("PactDate"), QStringLiteral("录单日期"), 90, QString::fromLatin1(ColFmt::Date)},
                           {QStringLiteral("Name"), QStringLiteral("供应商"), 160},
                           {QStringLiteral("FromMan"), QStringLiteral("经手人"), 70},
                           {QStringLiteral("BuildMan"), QStringLiteral("制单人"), 70},
                           {QStringLiteral("CheckMan"), QStringLiteral("审核人"), 70},
                           {QStringLiteral("ZhaiYao"), QStringLiteral("摘要"), 140},
                           {QStringLiteral("ShuoMing"), QStringLiteral("说明"), 140}});
    pl->addWidget(wwDBGrid1);
    top->addWidget(pacts, 1);
    auto* lines = new QGroupBox(QStringLiteral("药品信息"), this);
    auto* ll = new QVBoxLayout(lines);
    wwDBGrid2 = named(new QueryList(lines), "wwDBGrid2");
    // Failures on the lines grid are reported by RunLines through Notice instead.
    wwDBGrid2->setReportErrors(false);
    wwDBGrid2->setColumns({{QStringLiteral("DrugName"), QStringLiteral("药品通用名"), 140},
                           {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                           {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                           {QStringLiteral("Manufacturer"), QStringLiteral("生产厂商"), 160},
                           {QStringLiteral("Amount"), QStringLiteral("数量"), 70, QString::fromLatin1(ColFmt::Money)},
                           {QStringLiteral("Price"), QStringLiteral("单价"), 70, QString::fromLatin1(ColFmt::Money)}});
    ll->addWidget(wwDBGrid2);
    top->addWidget(lines, 1);

    // Every key release in the number box, arrows included, requeries the list, so the prefix
    // filter follows the typing without a search button.
    edt_PactNo->installEventFilter(this);
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, &Tfrm_PactQuery::RunList);
    connect(DateTimePicker2, &QDateEdit::dateChanged, this, &Tfrm_PactQuery::RunList);
    connect(wwDBGrid1, &QueryList::rowChosen, this, [this] { RunLines(); });
    connect(wwDBGrid1, &QueryList::currentRowChanged, this, [this] { RunLines(); });
    connect(btn_Print, &QPushButton::clicked, this, &Tfrm_PactQuery::btn_PrintClick);
}

void Tfrm_PactQuery::formShow()
{
    // Blocked so that setting the two dates does not run the list twice; the single RunList below
    // then loads the default range, today and the thirty days before it.
    const QSignalBlocker b1(DateTimePicker1);
    const QSignalBlocker b2(DateTimePicker2);
    DateTimePicker1->setDate(QDate::currentDate().addDays(-30));
    DateTimePicker2->setDate(QDate::currentDate());
    RunList();
}

bool Tfrm_PactQuery::eventFilter(QObject* o, QEvent* e)
{
    if (o == edt_PactNo && e->type() == QEvent::KeyRelease)
        RunList();
    // The base filter still decides the result, so the key release is not swallowed here and
    // reaches the box as before.
    return ScreenBase::eventFilter(o, e);
}

bool Tfrm_PactQuery::RunList()
{
    const PactList l = PactListStatement(DateTimePicker1->date(), DateTimePicker2->date(), edt_PactNo->text().trimmed());
    const bool ok = wwDBGrid1->setQuery(l.sql, l.binds, l.order);
    // A failed list still goes on to reload the lines, and the returned result reflects only the
    // list query, not the line query.
    if (!ok)
        Notice::failed(QStringLiteral("数据库连接错误"));
    RunLines();
    return ok;
}

bool Tfrm_PactQuery::RunLines()
{
    const int row = wwDBGrid1->currentRowIndex();
    // Without a current contract an empty number is passed, and the lower grid is still requeried.
    const QString no = row >= 0 ? wwDBGrid1->valueAt(row, QStringLiteral("PactNo")).toString() : QString();
    const PactList l = PactLinesStatement(no);
    if (wwDBGrid2->setQuery(l.sql, l.binds, l.order))
        return true;
    Notice::failed(QStringLiteral("数据库连接错误！"));
    return false;
}

void Tfrm_PactQuery::btn_PrintClick()
{
    const int row = wwDBGrid1->currentRowIndex();
    // With no contract selected there is nothing to print and no message.
    if (row < 0)
        return;
    PrintPact(wwDBGrid1->valueAt(row, QStringLiteral("PactNo")).toString(), this);
}
