/*
 * Runs the stock-out record query screen. Its filters are a date range, a drug, a stock-out kind,
 * a drug type and subtype, and a supplier, over a QueryScreen list with footer totals and two
 * print buttons. QueryStockOut gathers the filters into a StockOutFilter, runs the listing through
 * Query1, and then reads totals for the same filter into m_totals; printInfo passes those totals
 * to both reports. formShow resets every filter and runs the query once; the query button and the
 * drug filter rerun it.
 */
#include "StockOutQuery.h"

#include "StockQueryKit.h"
#include "StockRpt.h"
#include "app/ui/NamePicker.h"
#include "app/ui/Named.h"
#include "app/ui/QueryScreen.h"
#include "app/ui/UiHelpers.h"
#include "Notice.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace StockKit;
using namespace RecordKit;

// Rebuilt on the next call once the previous screen has been deleted, because the QPointer becomes
// null.
TfrmStockOutQuery* frmStockOutQuery()
{
    static QPointer<TfrmStockOutQuery> f;
    if (!f)
        f = new TfrmStockOutQuery;
    return f;
}

TfrmStockOutQuery::TfrmStockOutQuery(QWidget* parent)
    : ScreenBase(parent)
{
    setObjectName(QStringLiteral("frmStockOutQuery"));
    setWindowTitle(QStringLiteral("药品出库记录查询"));
    auto* v = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("查询条件(出库查询)"), this);
    auto* g = new QGridLayout(group);
    DateTimePicker1 = named(dateEdit(group), "DateTimePicker1");
    DateTimePicker2 = named(dateEdit(group), "DateTimePicker2");
    Picker = makeDrugPicker(this);
    edtName = named(readOnlyEdit(group), "edtName");
    Ui::fitChars(edtName, Ui::NameChars);
    CBType = named(new QComboBox(group), "CBType");
    cbbDrugType = named(new QComboBox(group), "cbbDrugType");
    cbDrugType1 = named(new QComboBox(group), "cbDrugType1");
    edt_Supplyer = named(new NamePicker(NamePicker::suppliers(), group), "edt_Supplyer");
    edt_Supplyer->popupList()->setObjectName(QStringLiteral("DBG_SP"));
    BtnQry = named(new QPushButton(QStringLiteral("查询"), group), "BtnQry");
    addField(g, 0, 0, QStringLiteral("开始时间"), DateTimePicker1);
    addField(g, 0, 1, QStringLiteral("结束时间"), DateTimePicker2);
    addField(g, 0, 2, QStringLiteral("药品代码"), Picker->search);
    addField(g, 0, 3, QStringLiteral("通 用 名"), edtName);
    addField(g, 1, 0, QStringLiteral("出库类型"), CBType);
    addField(g, 1, 1, QStringLiteral("药品种类"), cbbDrugType);
    // The subtype box has no label; it sits in the column after the drug type field.
    g->addWidget(cbDrugType1, 1, 4);
    addField(g, 1, 3, QStringLiteral("供应商"), edt_Supplyer);
    g->addWidget(BtnQry, 1, 8);
    v->addWidget(group);
    Query1 = named(new QueryScreen(this), "Query1");
    // With the built-in filters hidden and running on change turned off, the list only runs
    // through QueryStockOut.
    Query1->filters()->hide();
    Query1->runOnChange(false);
    Query1->list()->setObjectName(QStringLiteral("wwDBGrid1"));
    Query1->columns({{QStringLiteral("StockOutDate"), QStringLiteral("出库日期"), 90, ColFmt::Date},
                     {QStringLiteral("DrugName"), QStringLiteral("药品通用名"), 140},
                     {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                     {QStringLiteral("IsRecipe"), QStringLiteral("类型"), 70, ColFmt::Recipe},
                     {QStringLiteral("SName"), QStringLiteral("供应商"), 140},
                     {QStringLiteral("StockOutAmount"), QStringLiteral("出库量"), 70, ColFmt::Money},
                     {QStringLiteral("InPrice"), QStringLiteral("进价"), 70, ColFmt::Price4},
                     {QStringLiteral("OutPrice"), QStringLiteral("出库价"), 70, ColFmt::Price4},
                     {QStringLiteral("StockOutType"), QStringLiteral("出库类型"), 70},
                     {QStringLiteral("ActionMemo"), QStringLiteral("备注"), 120},
                     {QStringLiteral("OperName"), QStringLiteral("操作员"), 70},
                     {QStringLiteral("Name"), QStringLiteral("出库对象"), 140}});
    // A year of stock outs shows its first rows at once on PostgreSQL.
    Query1->list()->setFirstRows(200);
    v->addWidget(Query1, 1);
    v->addWidget(Picker);
    auto* foot = new QHBoxLayout;
    edtTotal = named(readOnlyEdit(this), "edtTotal");
    edtAmount = named(readOnlyEdit(this), "edtAmount");
    BitBtn1 = named(new QPushButton(QStringLiteral("打印清单"), this), "BitBtn1");
    btn_Print1 = named(new QPushButton(QStringLiteral("打印报损出库盘点单"), this), "btn_Print1");
    foot->addWidget(new QLabel(QStringLiteral("金额总计"), this));
    foot->addWidget(edtTotal);
    foot->addWidget(new QLabel(QStringLiteral("数量总计"), this));
    foot->addWidget(edtAmount);
    foot->addStretch(1);
    foot->addWidget(BitBtn1);
    foot->addWidget(btn_Print1);
    v->addLayout(foot);

    // Choosing a drug type refills the subtype box.
    connect(cbbDrugType, &QComboBox::activated, this, &TfrmStockOutQuery::fillSubTypes);
    connect(BtnQry, &QPushButton::clicked, this, &TfrmStockOutQuery::QueryStockOut);
    wireDrugFilter(this, Picker, edtName, &TfrmStockOutQuery::QueryStockOut);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmStockOutQuery::BitBtn1Click);
    connect(btn_Print1, &QPushButton::clicked, this, &TfrmStockOutQuery::btn_Print1Click);
}

QueryList* TfrmStockOutQuery::wwDBGrid1() const { return Query1->list(); }

void TfrmStockOutQuery::formShow()
{
    // The loss report button is shown only at one configured user location.
    btn_Print1->setVisible(Settings().userLocation() == QLatin1String("Lunwick"));
    {
        // Blocks edtName's signals while the filters are reset, so the resets emit none from it
        // until the block ends.
        const QSignalBlocker block(edtName);
        edt_Supplyer->clearPicked();
        edt_Supplyer->clear();
        // The default range runs from 30 days ago through today.
        DateTimePicker1->setDate(QDate::currentDate().addDays(-30));
        DateTimePicker2->setDate(QDate::currentDate());
        Picker->reset();
        edtName->clear();
        fillNames(cbbDrugType, QStringLiteral("select Name from DrugType order by Type_ID"), {}, All);
        // Every kind, each with its number: the box has no upper limit.
        CBType->clear();
        CBType->addItem(QStringLiteral("所有类型"));
        // Each kind's id is stored as item data; item 0 carries none.
        const auto kinds = Sql::rows(DM().db(), QStringLiteral("select OutType_ID,Name from StockOutType order by OutType_ID"));
        if (!kinds)
            Notice::failed();
        // On failure only the first item remains.
        for (const QSqlRecord& r : kinds.value_or(std::vector<QSqlRecord>{}))
            CBType->addItem(r.value(1).toString().trimmed(), r.value(0));
        // "所有类型", as the other filters start at all.
        CBType->setCurrentIndex(0);
        cbDrugType1->clear();
        cbDrugType1->addItem(All);
    }
    // Runs after the blocker's scope ends, so these calls work normally.
    Picker->runSearch();
    QueryStockOut();
}

void TfrmStockOutQuery::fillSubTypes()
{
    RecordKit::fillSubTypes(cbbDrugType, cbDrugType1);
}

StockOutFilter TfrmStockOutQuery::filter() const
{
    StockOutFilter f;
    // Covers the whole of each end day: choosing the same date twice gives 00:00:00 to 23:59:59 of
    // that day.
    f.from = QDateTime(DateTimePicker1->date(), QTime(0, 0));
    f.to = QDateTime(DateTimePicker2->date(), QTime(23, 59, 59));
    // The drug filter applies only while a drug name is shown.
    if (!edtName->text().isEmpty())
        f.drugId = Picker->takenDrug();
    f.drugType = boxValue(cbbDrugType);
    f.drugType1 = boxValue(cbDrugType1);
    // Index 0 means every kind, so no kind filter is set.
    if (CBType->currentIndex() > 0)
        f.kind = CBType->currentData();
    // The supplier's key is used whenever the box has any text.
    if (!edt_Supplyer->text().isEmpty())
        f.supplierId = edt_Supplyer->key();
    return f;
}

bool TfrmStockOutQuery::QueryStockOut()
{
    const StockOutFilter f = filter();
    const RecordStatement s = StockOutStatement(f);
    Query1->statement(s.sql, s.order, s.binds);
    // Totals are read only after the listing runs; if either step fails, the previous totals stay
    // shown and kept.
    if (!Query1->run())
        return false;
    Sql::Error err;
    const auto t = StockOutTotals(DM().db(), f, &err);
    if (!t) {
        Notice::failed(err);
        return false;
    }
    m_totals = *t;
    // Two decimals, padded to at least four characters.
    edtTotal->setText(QString::asprintf("%4.2f", t->money));
    edtAmount->setText(QString::asprintf("%4.2f", t->amount));
    return true;
}

// The totals come from the last successful query, which may differ from filters changed since.
StockOutPrintInfo TfrmStockOutQuery::printInfo() const
{
    StockOutPrintInfo p;
    p.from = DateTimePicker1->date();
    p.to = DateTimePicker2->date();
    p.supplier = edt_Supplyer->text().trimmed();
    p.amount = m_totals.amount;
    p.money = m_totals.money;
    p.retail = m_totals.retail;
    return p;
}

void TfrmStockOutQuery::BitBtn1Click()
{
    // Prints the rows that the list holds, with the header built from printInfo.
    PreviewList(StockOutListDef(printInfo()), *wwDBGrid1(), this);
}

void TfrmStockOutQuery::btn_Print1Click()
{
    PreviewList(StockOutLossDef(printInfo()), *wwDBGrid1(), this);
}
