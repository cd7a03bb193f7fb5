/*
 * Shows the in-and-out ledger of drugs over a date range, optionally narrowed to one drug and a
 * production batch number, and prints it. The code field drives a DrugPicker below the ledger:
 * typing runs the picker's search, taking a row stores its id in m_drug and fills code and name,
 * and an empty code clears the drug. filter gathers the dates, m_drug and the trimmed batch number
 * for LedgerStatement; QueryDrugLedger loads the result into the upper list, and the print button
 * previews those rows with DrugDetailReportDef.
 */
#include "Pack.h"

#include "StockOutKit.h"
#include "app/Msg.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/Named.h"
#include "app/ui/QueryList.h"
#include "app/ui/SearchEdit.h"
#include "Notice.h"
#include "app/ui/UiHelpers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace StockKit;

namespace {
const QString NoDrugText = QStringLiteral("药品字典中无该项药品,请先添加!");
}

TfrmPack* frmPack()
{
    // QPointer turns null when the screen is destroyed, so the next call builds a new one rather
    // than returning a dangling pointer.
    static QPointer<TfrmPack> f;
    if (!f)
        f = new TfrmPack;
    return f;
}

TfrmPack::TfrmPack(QWidget* parent)
    : ScreenBase(parent)
{
    setObjectName(QStringLiteral("frmPack"));
    setWindowTitle(QStringLiteral("药品进出明细"));
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* g = new QGridLayout(group);
    DateTimePicker1 = named(dateEdit(group), "DateTimePicker1");
    DateTimePicker2 = named(dateEdit(group), "DateTimePicker2");
    wwDBGrid2 = named(new DrugPicker(this), "wwDBGrid2");
    // The picker's own search field stays hidden; edtPY is wired to its list in both directions
    // below and feeds its text into the hidden field.
    wwDBGrid2->search->hide();
    wwDBGrid2->setDictionaryColumns(QStringLiteral("生产厂商"));
    edtPY = named(new SearchEdit(group), "edtPY");
    edtPY->setList(wwDBGrid2->list);
    wwDBGrid2->list->setSearchField(edtPY);
    edtName = named(readOnlyEdit(group), "edtName");
    Ui::fitChars(edtName, Ui::NameChars);
    edt_ProductNo = named(new QLineEdit(group), "edt_ProductNo");
    BitBtn2 = named(new QPushButton(QStringLiteral("查询"), group), "BitBtn2");
    BitBtn4 = named(new QPushButton(QStringLiteral("打印"), group), "BitBtn4");
    addField(g, 0, 0, QStringLiteral("开始时间"), DateTimePicker1);
    addField(g, 0, 1, QStringLiteral("结束时间"), DateTimePicker2);
    addField(g, 0, 2, QStringLiteral("生产批号"), edt_ProductNo);
    addField(g, 1, 0, QStringLiteral("药品代码"), edtPY);
    addField(g, 1, 1, QStringLiteral("通 用 名"), edtName);
    // The dates keep their own width; the code and name fields below them take the columns.
    g->setAlignment(DateTimePicker1, Qt::AlignLeft);
    g->setAlignment(DateTimePicker2, Qt::AlignLeft);
    g->addWidget(BitBtn2, 1, 4);
    g->addWidget(BitBtn4, 1, 5);
    top->addWidget(group);
    wwDBGrid1 = named(new QueryList(this), "wwDBGrid1");
    // The ledger list reports no errors itself; QueryDrugLedger and BitBtn4Click decide whether to
    // show one.
    wwDBGrid1->setReportErrors(false);
    wwDBGrid1->setColumns({{QStringLiteral("RecDate"), QStringLiteral("时间"), 140, ColFmt::DayAndTime},
                           {QStringLiteral("DrugName"), QStringLiteral("通用名"), 140},
                           {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                           {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 140},
                           {QStringLiteral("DrugKind"), QStringLiteral("类型"), 60},
                           {QStringLiteral("ProductNo"), QStringLiteral("生产批号"), 80},
                           {QStringLiteral("Action"), QStringLiteral("操作"), 70},
                           {QStringLiteral("Memo"), QStringLiteral("摘要"), 140},
                           {QStringLiteral("Amount"), QStringLiteral("数量"), 70, ColFmt::Money},
                           {QStringLiteral("SumAmount"), QStringLiteral("金额"), 80, ColFmt::Money}});
    // Stretch 3 to 1: the ledger gets three quarters of the spare height, the drug picker the
    // rest.
    top->addWidget(wwDBGrid1, 3);
    top->addWidget(wwDBGrid2, 1);

    connect(edtPY, &SearchEdit::searchRequested, this, [this](const QString& text) {
        // An empty search forgets the taken drug, so the next query is not narrowed to a drug.
        if (text.isEmpty()) {
            clearDrug();
            return;
        }
        wwDBGrid2->search->setText(text);
        wwDBGrid2->runSearch();
    });
    connect(edtPY, &QLineEdit::returnPressed, this, [this] {
        if (edtPY->text().isEmpty())
            clearDrug();
    });
    connect(wwDBGrid2, &DrugPicker::drugTaken, this, [this](const QVariant& id, const QSqlRecord& row) {
        m_drug = id;
        edtPY->setText(row.value(QStringLiteral("py_code")).toString());
        edtName->setText(row.value(QStringLiteral("DrugName")).toString());
        edtPY->setFocus(Qt::OtherFocusReason);
    });
    // Only Enter with no row (row < 0) reports a missing drug; clicks and Enter on a real row are
    // left to the picker's drugTaken.
    connect(wwDBGrid2->list, &QueryList::rowChosen, this, [this](int row, bool byEnter) {
        if (!byEnter || row >= 0)
            return;
        Msg::error(NoDrugText);
        edtPY->setFocus(Qt::OtherFocusReason);
    });
    connect(edtPY, &SearchEdit::movedToList, this, [this] {
        // Leaving the code field for an empty list means nothing matched, so the error shows and
        // focus returns to the code field.
        if (wwDBGrid2->list->rowCountAll() == 0) {
            Msg::error(NoDrugText);
            edtPY->setFocus(Qt::OtherFocusReason);
        }
    });
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmPack::QueryDrugLedger);
    connect(BitBtn4, &QPushButton::clicked, this, &TfrmPack::BitBtn4Click);
}

// Clears the taken drug: m_drug becomes an empty QVariant, the name empties and the picker resets,
// while edtPY keeps its text.
void TfrmPack::clearDrug()
{
    m_drug = QVariant();
    edtName->clear();
    wwDBGrid2->reset();
}

void TfrmPack::formShow()
{
    const QDate today = QDate::currentDate();
    DateTimePicker1->setDate(today.addDays(-30));
    DateTimePicker2->setDate(today);
    edtPY->clear();
    edt_ProductNo->clear();
    clearDrug();
    // Showing the screen queries at once with the default range and no drug or batch number.
    QueryDrugLedger();
}

LedgerFilter TfrmPack::filter() const
{
    return {DateTimePicker1->date(), DateTimePicker2->date(), m_drug, edt_ProductNo->text().trimmed()};
}

bool TfrmPack::QueryDrugLedger()
{
    const LedgerQuery q = LedgerStatement(filter(), DM().dialect());
    // A false setQuery with cancelled() set means the user stopped the query, which stays silent;
    // any other failure shows the database connection notice.
    if (wwDBGrid1->setQuery(q.sql, q.binds, q.order))
        return true;
    if (wwDBGrid1->cancelled())
        return false;
    Notice::failed(QStringLiteral("数据库连接出错,请检查!"));
    return false;
}

void TfrmPack::BitBtn4Click()
{
    // listedRows gives no value on failure; a cancelled read again stays silent.
    auto rows = listedRows(wwDBGrid1);
    if (!rows) {
        if (!wwDBGrid1->cancelled())
            Notice::failed(QStringLiteral("数据库连接出错,请检查!"));
        return;
    }
    Rpt::Report(DrugDetailReportDef(), std::move(*rows)).preview(this);
}

// The print has fewer columns than the screen list: drug type and batch number are left out, and
// quantity and amount print with two decimals, right-aligned.
Rpt::ReportDef DrugDetailReportDef()
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("药品进出明细帐");
    def.title = QStringLiteral("药品进出明细帐");
    def.column(QStringLiteral("时间"), QStringLiteral("RecDate"), 30).fmt(QLatin1String(DayAndTime));
    def.column(QStringLiteral("药品通用名"), QStringLiteral("DrugName"), 30);
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 18);
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 28);
    def.column(QStringLiteral("操作"), QStringLiteral("Action"), 14);
    def.column(QStringLiteral("摘要"), QStringLiteral("Memo"), 26);
    def.column(QStringLiteral("数量"), QStringLiteral("Amount"), 16).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("金额"), QStringLiteral("SumAmount"), 18).fmt(QStringLiteral("#0.00")).right();
    return def;
}
