/*
 * Corrects one recorded receiving line. Lines received between two dates and matching a pinyin
 * code are listed; picking one fills the entry fields. 调整 then sends the edited purchase price,
 * expiry month, batch, invoice and receipt numbers to CorrectReceiptLine. The picked line is known
 * only by m_stockIndex, set by TakeLine and emptied by clearEntry, and the button does nothing
 * without it. Only a successful correction clears the entry and requeries. Owner-level operators
 * also see the log of earlier corrections, reloaded with each query.
 */
#include "StockChange.h"

#include "StockOutKit.h"
#include "app/Msg.h"
#include "app/PrintHelpers.h"
#include "app/ui/EnterChain.h"
#include "app/ui/Named.h"
#include "app/ui/QueryScreen.h"
#include "app/ui/UiHelpers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace StockKit;

// One screen per process, built on the first call and rebuilt on the next call after it is
// destroyed.
TfrmStockChange* frmStockChange()
{
    static QPointer<TfrmStockChange> f;
    if (!f)
        f = new TfrmStockChange;
    return f;
}

TfrmStockChange::TfrmStockChange(QWidget* parent)
    : ScreenBase(parent)
    , m_chain(new EnterChain(this))
{
    setObjectName(QStringLiteral("frmStockChange"));
    setWindowTitle(QStringLiteral("入库信息修改"));
    auto* v = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("药品信息"), this);
    auto* g = new QGridLayout(group);
    Edt_Py = named(new QLineEdit(group), "Edt_Py");
    edit_DrugName = named(readOnlyEdit(group), "edit_DrugName");
    Edt_S = named(readOnlyEdit(group), "Edt_S");
    edt_Unit = named(readOnlyEdit(group), "edt_Unit");
    edt_Factery = named(readOnlyEdit(group), "edt_Factery");
    Ui::fitChars(edit_DrugName, Ui::NameChars);
    Ui::fitText(Edt_S, Ui::specSample());
    Ui::fitChars(edt_Factery, Ui::MakerChars);
    edt_Number = named(readOnlyEdit(group), "edt_Number");
    edt_Inprice = named(new QLineEdit(group), "edt_Inprice");
    DTP_ValidTime = named(dateEdit(group), "DTP_ValidTime");
    // Only year and month are shown, though btn_ChangeClick passes the picker's full date as the
    // new expiry.
    DTP_ValidTime->setDisplayFormat(QStringLiteral("yyyy-MM"));
    Edt_ProductNo = named(new QLineEdit(group), "Edt_ProductNo");
    edt_Fapiao = named(new QLineEdit(group), "edt_Fapiao");
    edt_StockNo = named(new QLineEdit(group), "edt_StockNo");
    DateTimePicker1 = named(dateEdit(group), "DateTimePicker1");
    DateTimePicker2 = named(dateEdit(group), "DateTimePicker2");
    btn_Change = named(new QPushButton(QStringLiteral("调整"), group), "btn_Change");
    addField(g, 0, 0, QStringLiteral("拼音编码"), Edt_Py);
    addField(g, 0, 1, QStringLiteral("通 用 名"), edit_DrugName);
    addField(g, 0, 2, QStringLiteral("规    格"), Edt_S);
    addField(g, 0, 3, QStringLiteral("单    位"), edt_Unit);
    // The maker under the drug's name and on over the 规格's label: the long texts share a
    // column (1024-pixel screens).
    addField(g, 1, 0, QStringLiteral("数    量"), edt_Number);
    auto* makerLabel = new QLabel(QStringLiteral("生产厂商"), group);
    makerLabel->setBuddy(edt_Factery);
    g->addWidget(makerLabel, 1, 2);
    g->addWidget(edt_Factery, 1, 3, 1, 3);
    addField(g, 1, 3, QStringLiteral("有效期至"), DTP_ValidTime);
    addField(g, 2, 0, QStringLiteral("生产批号"), Edt_ProductNo);
    addField(g, 2, 1, QStringLiteral("发 票 号"), edt_Fapiao);
    addField(g, 2, 2, QStringLiteral("入库单号"), edt_StockNo);
    addField(g, 2, 3, QStringLiteral("进    价"), edt_Inprice);
    addField(g, 3, 0, QStringLiteral("开始时间"), DateTimePicker1);
    addField(g, 3, 1, QStringLiteral("结束时间"), DateTimePicker2);
    g->addWidget(btn_Change, 3, 7);
    v->addWidget(group);
    Query1 = named(new QueryScreen(this), "Query1");
    // Filters are hidden and automatic runs are off, so the list runs only from QueryLines, which
    // the date pickers and pinyin edits trigger.
    Query1->filters()->hide();
    Query1->runOnChange(false);
    // The list keeps this object name, and wwDBGrid1() returns this same list.
    Query1->list()->setObjectName(QStringLiteral("wwDBGrid1"));
    Query1->list()->setReportErrors(false);
    Query1->columns({{QStringLiteral("StockDate"), QStringLiteral("入库日期"), 90, ColFmt::Date},
                     {QStringLiteral("DrugName"), QStringLiteral("药品名称"), 140},
                     {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                     {QStringLiteral("MedicamentType"), QStringLiteral("剂型"), 60},
                     {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 40},
                     {QStringLiteral("DrugKind"), QStringLiteral("种类"), 60},
                     {QStringLiteral("ProductNo"), QStringLiteral("生产批号"), 80},
                     {QStringLiteral("ValidTime"), QStringLiteral("有效期"), 60},
                     {QStringLiteral("StockAmount"), QStringLiteral("入库数量"), 70, ColFmt::Money},
                     {QStringLiteral("StockPrice"), QStringLiteral("进价"), 70, ColFmt::Price4},
                     {QStringLiteral("SumAmount"), QStringLiteral("入库金额"), 80, ColFmt::Price4},
                     {QStringLiteral("Name"), QStringLiteral("供应商"), 140},
                     {QStringLiteral("PassNo"), QStringLiteral("批准文号"), 120},
                     {QStringLiteral("Manufacturer"), QStringLiteral("生产企业"), 140},
                     {QStringLiteral("TicketNo"), QStringLiteral("发票号"), 90},
                     {QStringLiteral("StockNo"), QStringLiteral("入库单号"), 90},
                     {QStringLiteral("Quality"), QStringLiteral("质量情况"), 60},
                     {QStringLiteral("Package"), QStringLiteral("包装情况"), 60},
                     {QStringLiteral("Conclusion"), QStringLiteral("结论"), 50},
                     {QStringLiteral("OperName"), QStringLiteral("操作员"), 70}});
    v->addWidget(Query1, 1);
    LogGrid = named(new QueryList(this), "LogGrid");
    LogGrid->setColumns({{QStringLiteral("ChangeTime"), QStringLiteral("修改时间"), 140, ColFmt::DateTime},
                         {QStringLiteral("OperName"), QStringLiteral("操作员"), 70},
                         {QStringLiteral("Stock_Index"), QStringLiteral("入库编号"), 130},
                         {QStringLiteral("OldStockPrice"), QStringLiteral("原进价"), 70, ColFmt::Price4},
                         {QStringLiteral("NewStockPrice"), QStringLiteral("新进价"), 70, ColFmt::Price4},
                         {QStringLiteral("OldProductNo"), QStringLiteral("原批号"), 80},
                         {QStringLiteral("NewProductNo"), QStringLiteral("新批号"), 80},
                         {QStringLiteral("OldValidTime"), QStringLiteral("原有效期"), 70},
                         {QStringLiteral("NewValidTime"), QStringLiteral("新有效期"), 70},
                         {QStringLiteral("OldTicketNo"), QStringLiteral("原发票号"), 90},
                         {QStringLiteral("NewTicketNo"), QStringLiteral("新发票号"), 90},
                         {QStringLiteral("OldStockNo"), QStringLiteral("原入库单号"), 90},
                         {QStringLiteral("NewStockNo"), QStringLiteral("新入库单号"), 90}});
    LogGrid->setMaximumHeight(160);
    v->addWidget(LogGrid);

    // Enter steps through the editable fields in this order and ends on 调整; the read-only drug
    // fields are left out of the chain.
    m_chain->add({edt_Inprice, DTP_ValidTime, Edt_ProductNo, edt_Fapiao, edt_StockNo, btn_Change});
    m_chain->press(btn_Change);
    Edt_Py->installEventFilter(this);
    // textEdited fires only on typing, so TakeLine filling in the chosen line's code does not
    // requery; that setText is blocked as well.
    connect(Edt_Py, &QLineEdit::textEdited, this, &TfrmStockChange::QueryLines);
    // Focus moves to the price only when the row was chosen by Enter; any other choice leaves the
    // focus where it is.
    connect(wwDBGrid1(), &QueryList::rowChosen, this, [this](int, bool byEnter) { TakeLine(byEnter); });
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2})
        connect(d, &QDateEdit::dateChanged, this, &TfrmStockChange::QueryLines);
    connect(btn_Change, &QPushButton::clicked, this, &TfrmStockChange::btn_ChangeClick);
}

QueryList* TfrmStockChange::wwDBGrid1() const { return Query1->list(); }

bool TfrmStockChange::eventFilter(QObject* o, QEvent* e)
{
    // Enter in the pinyin box moves to the list and is swallowed, so the box itself never sees it.
    if (o == Edt_Py && e->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(e))) {
        wwDBGrid1()->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return ScreenBase::eventFilter(o, e);
}

void TfrmStockChange::formShow()
{
    {
        // The blockers end with this block, so setting the default range, a month back to today,
        // runs no query; QueryLines below runs the only one.
        const QSignalBlocker b1(DateTimePicker1), b2(DateTimePicker2);
        DateTimePicker1->setDate(QDate::currentDate().addMonths(-1));
        DateTimePicker2->setDate(QDate::currentDate());
    }
    // Correcting needs the owner or the receiving right.
    btn_Change->setEnabled(CurrentOperator.OperLevel || CurrentOperator.right(3));
    // The log is shown only to owner-level operators, and QueryLines loads it only for them.
    LogGrid->setVisible(CurrentOperator.OperLevel);
    QueryLines();
}

bool TfrmStockChange::QueryLines()
{
    // The pinyin text is passed as typed, untrimmed.
    const RecordStatement s = CorrectionListStatement(DM().db(), DateTimePicker1->date(), DateTimePicker2->date(), Edt_Py->text());
    Query1->statement(s.sql, s.order, s.binds);
    bool ok = Query1->run();
    if (!ok)
        Msg::error(QStringLiteral("查询错误！"));
    if (CurrentOperator.OperLevel) {
        const RecordStatement log = CorrectionLogStatement();
        // setQuery comes before the && so the log loads even after the list failed; a log failure
        // turns the result false without any message.
        ok = LogGrid->setQuery(log.sql, log.binds, log.order) && ok;
    }
    return ok;
}

bool TfrmStockChange::TakeLine(bool focusPrice)
{
    QueryList* grid = wwDBGrid1();
    // With no rows or no current row nothing is filled: the operator is told and sent back to the
    // pinyin box.
    if (grid->isEmpty() || grid->currentRowIndex() < 0) {
        Msg::info(QStringLiteral("无药品！"));
        Edt_Py->setFocus(Qt::OtherFocusReason);
        return false;
    }
    m_stockIndex = grid->value(QStringLiteral("Stock_Index")).toString();
    edit_DrugName->setText(grid->value(QStringLiteral("DrugName")).toString());
    {
        const QSignalBlocker block(Edt_Py);
        Edt_Py->setText(grid->value(QStringLiteral("PY_Code")).toString());
    }
    edt_Unit->setText(grid->value(QStringLiteral("DrugUnit")).toString());
    Edt_S->setText(grid->value(QStringLiteral("DrugSpec")).toString());
    // The price is shown with four decimals, so 3.5 appears as "3.5000".
    edt_Inprice->setText(FormatFloat(QStringLiteral("#0.0000"), grid->value(QStringLiteral("StockPrice")).toDouble()));
    edt_StockNo->setText(grid->value(QStringLiteral("StockNo")).toString());
    edt_Fapiao->setText(grid->value(QStringLiteral("TicketNo")).toString());
    edt_Number->setText(grid->value(QStringLiteral("StockAmount")).toString());
    edt_Factery->setText(grid->value(QStringLiteral("Manufacturer")).toString());
    const QDate month = ExpiryMonthDate(grid->value(QStringLiteral("ValidTime")).toString());
    // When the stored expiry yields no valid date the picker falls back to today, so it always
    // holds a date.
    DTP_ValidTime->setDate(month.isValid() ? month : QDate::currentDate());
    Edt_ProductNo->setText(grid->value(QStringLiteral("ProductNo")).toString());
    if (focusPrice)
        edt_Inprice->setFocus(Qt::OtherFocusReason);
    return true;
}

void TfrmStockChange::clearEntry()
{
    m_stockIndex.clear();
    // Each box is cleared with its signals blocked; the expiry then goes back to today, while the
    // list is left as it stands.
    for (QLineEdit* e : {Edt_Py, edit_DrugName, Edt_S, edt_Unit, edt_Factery, edt_Number, edt_Inprice, Edt_ProductNo, edt_Fapiao,
                         edt_StockNo}) {
        const QSignalBlocker block(e);
        e->clear();
    }
    DTP_ValidTime->setDate(QDate::currentDate());
}

void TfrmStockChange::btn_ChangeClick()
{
    // Without a picked line nothing happens and nothing is shown.
    if (edit_DrugName->text().isEmpty() || m_stockIndex.isEmpty())
        return;
    ReceiptCorrection c;
    c.stockIndex = m_stockIndex;
    c.stockNo = edt_StockNo->text();
    c.ticketNo = edt_Fapiao->text();
    c.priceText = edt_Inprice->text();
    c.validMonth = DTP_ValidTime->date();
    c.productNo = Edt_ProductNo->text();
    Sql::Error err;
    // Only Done falls through to clearing and requerying. Every other outcome returns with the
    // entry as typed, so the operator can correct it and press again. A bad price sends focus back
    // to the price box; NotFound and Failed share one message.
    switch (CorrectReceiptLine(DM().db(), c, CurrentOperator, &err)) {
    case CorrectionResult::Done:
        break;
    case CorrectionResult::NoRight:
        return; // the button is disabled for such operators
    case CorrectionResult::BadPrice:
        Msg::error(QStringLiteral("输入有误,请检查!"));
        edt_Inprice->setFocus(Qt::OtherFocusReason);
        return;
    case CorrectionResult::NotFound:
    case CorrectionResult::Failed:
        Msg::error(QStringLiteral("更新数据库错误"));
        return;
    }
    clearEntry();
    QueryLines();
}
