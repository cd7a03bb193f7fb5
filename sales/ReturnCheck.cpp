/*
 * Builds and drives the return inspection screen. On the first page, a click on an uninspected
 * return fills the detail box and the supplier box. The chosen conclusion then decides which
 * outcome BtnOkClick hands to InspectReturn: back onto a storage row, destroyed, or back to the
 * supplier. m_return and m_storage hold the records taken from the two grids, and loadBatches and
 * clearDetail reset m_storage, so a batch must be picked again after each change of return or
 * conclusion. The second page reruns the inspected-returns query with its totals and previews a
 * report built from exactly the listed rows.
 */
#include "sales/ReturnCheck.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Money.h"
#include "app/Msg.h"
#include "app/PrintHelpers.h"
#include "app/Report.h"
#include "app/ui/Named.h"
#include "app/ui/OperatorCombo.h"
#include "app/ui/QueryList.h"
#include "app/ui/UiHelpers.h"
#include "sales/ReturnUi.h"
#include "sales/ReturnCheckData.h"
#include "sales/SaleStaRpt.h"
#include "Notice.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace ReturnUi;

namespace {

// CBConclusionChange compares the chosen conclusion with this text; any other text, such as "不合格",
// offers destroying or returning to the supplier instead.
const QString Qualified = QStringLiteral("合格");
// CBManageMode shows these three outcome texts, and CBManageModeChange and BtnOkClick compare its
// current text with them to pick the outcome, so the shown text and the constant must stay
// identical.
const QString BackToStockText = QStringLiteral("退药入库");
const QString DestroyText = QStringLiteral("销毁");
const QString ToSupplierText = QStringLiteral("退回厂商");
const QString UnknownSupplier = QStringLiteral("未知");
const QString BadPriceText = QStringLiteral("输入有错误,请重新输入");

// Every date editor shares one display format and opens a calendar popup.
QDateEdit* datePicker(QWidget* parent, const char* name)
{
    auto* d = named(new QDateEdit(parent), name);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

// A hidden widget keeps its layout space, so showing or hiding it does not shift its neighbours.
void keepPlaceWhenHidden(QWidget* w)
{
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

// Two decimals, padded to width four: 12.3456 gives "12.35" and a count of 5 gives "5.00".
QString totalText(double v)
{
    return QString::asprintf("%4.2f", v);
}

// A whole amount without decimals, else the shortest decimal text.
QString shortestText(double v)
{
    // For example, 7.5 stays "7.5" and 8.0 shows as "8".
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

Tfrm_ReturnCheck::Tfrm_ReturnCheck(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frm_ReturnCheck"));
    setWindowTitle(QStringLiteral("退货验收"));
    buildUi();
}

void Tfrm_ReturnCheck::buildUi()
{
    auto* top = new QVBoxLayout(this);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    top->addWidget(PageControl1);

    // ---- 退货验收 ----
    auto* page1 = new QWidget(PageControl1);
    auto* p1 = new QVBoxLayout(page1);
    auto* query = new QGroupBox(QStringLiteral("查询条件"), page1);
    auto* qh = new QHBoxLayout(query);
    DateTimePicker1 = datePicker(query, "DateTimePicker1");
    DateTimePicker2 = datePicker(query, "DateTimePicker2");
    qh->addWidget(new QLabel(QStringLiteral("开始时间")));
    qh->addWidget(DateTimePicker1);
    qh->addWidget(new QLabel(QStringLiteral("结束时间")));
    qh->addWidget(DateTimePicker2);
    qh->addStretch();
    p1->addWidget(query);

    // The returns and, under them, the batches to put one back on; the detail beside both, as
    // high as they are together (the page fits a 768-pixel screen with the batches shown).
    auto* middle = new QHBoxLayout;
    auto* lists = new QVBoxLayout;
    wwDBGrid1 = named(new QueryList(page1), "wwDBGrid1");
    wwDBGrid1->setColumns({{QStringLiteral("DrugName"), QStringLiteral("药品名称"), 140},
                           {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                           {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 50},
                           {QStringLiteral("Manufacturer"), QStringLiteral("生产厂商"), 120},
                           {QStringLiteral("inPrice"), QStringLiteral("进价"), 70, ColFmt::Money, QStringLiteral("R.inPrice")},
                           {QStringLiteral("Amount"), QStringLiteral("数量"), 60, ColFmt::Money, QStringLiteral("R.Amount")}});
    lists->addWidget(wwDBGrid1, 1);
    middle->addLayout(lists, 1);

    auto* info = new QGroupBox(QStringLiteral("药品信息："), page1);
    auto* g = new QGridLayout(info);
    edtName = readOnlyEdit(info);
    edtSpec = readOnlyEdit(info);
    edtUnit = readOnlyEdit(info);
    edtManufacturer = readOnlyEdit(info);
    Ui::fitChars(edtName, Ui::NameChars);
    Ui::fitChars(edtManufacturer, Ui::MakerChars);
    edtReturnTime = readOnlyEdit(info);
    edtAmount = readOnlyEdit(info);
    edtInPrice = readOnlyEdit(info);
    // CB_Oper starts empty; FormShow loads the operators and leaves no one chosen.
    CB_Oper = named(new OperatorCombo(info), "CB_Oper");
    CBSupplyer = named(new QComboBox(info), "CBSupplyer");
    // The supplier box is made wide enough for a text of Ui::SupplierChars repetitions of one
    // character.
    Ui::fitBoxText(CBSupplyer, QString(Ui::SupplierChars, QChar(0x836F)));
    CBConclusion = named(new QComboBox(info), "CBConclusion");
    CBConclusion->addItems({Qualified, QStringLiteral("不合格")});
    CBManageMode = named(new QComboBox(info), "CBManageMode");
    edt_Rprice = named(new QLineEdit(info), "edt_Rprice");
    edt_RSum = named(readOnlyEdit(info), "edt_RSum");
    BtnOk = named(new QPushButton(QStringLiteral("确定"), info), "BtnOk");
    int row = 0;
    for (const auto& [label, w] : std::initializer_list<std::pair<const char*, QWidget*>>{
             {"通 用 名", edtName}, {"规    格", edtSpec}, {"单    位", edtUnit}, {"生产企业", edtManufacturer},
             {"退货日期", edtReturnTime}, {"退 货 量", edtAmount}, {"进    价", edtInPrice}, {"验 收 人", CB_Oper},
             {"供 应 商", CBSupplyer}, {"结    论", CBConclusion}, {"处理方式", CBManageMode}})
        addField(g, row++, 0, QString::fromUtf8(label), w);
    // The price and sum rows keep their labels in lbl_Rprice and lbl_RSum, so CBManageModeChange
    // and clearDetail can hide and show each label together with its field.
    lbl_Rprice = addField(g, row++, 0, QStringLiteral("退货单价"), edt_Rprice);
    lbl_RSum = addField(g, row++, 0, QStringLiteral("退货金额"), edt_RSum);
    g->addWidget(BtnOk, row, 1);
    // The parts a conclusion or an outcome shows keep their place while hidden: choosing one
    // does not move the rest of the form under the user's pointer.
    for (QWidget* w : {static_cast<QWidget*>(lbl_Rprice), static_cast<QWidget*>(edt_Rprice), static_cast<QWidget*>(lbl_RSum),
                       static_cast<QWidget*>(edt_RSum)})
        keepPlaceWhenHidden(w);
    middle->addWidget(info);
    p1->addLayout(middle, 1);

    // Panel1 holds the batch grid; it stays hidden until "合格" is chosen and keeps its place in the
    // list column while hidden.
    Panel1 = named(new QWidget(page1), "Panel1");
    auto* bp = new QVBoxLayout(Panel1);
    bp->setContentsMargins(0, 0, 0, 0);
    auto* hint = new QLabel(QStringLiteral("仓库中有以下药品和要退回的药品相对应,请选择退入哪批药品(单击该行药品即可):"), Panel1);
    hint->setWordWrap(true);
    bp->addWidget(hint);
    wwDBGrid2 = named(new QueryList(Panel1), "wwDBGrid2");
    wwDBGrid2->setColumns({{QStringLiteral("DrugName"), QStringLiteral("药品名称"), 140},
                           {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                           {QStringLiteral("Manufacturer"), QStringLiteral("生产厂商"), 120},
                           {QStringLiteral("Name"), QStringLiteral("供应商"), 120},
                           {QStringLiteral("Cabinet"), QStringLiteral("存放仓库"), 80},
                           {QStringLiteral("StockPrice"), QStringLiteral("进价"), 70, ColFmt::Money},
                           {QStringLiteral("OutPrice"), QStringLiteral("零售价"), 70, ColFmt::Money, QStringLiteral("S.OutPrice")},
                           {QStringLiteral("StockAmount"), QStringLiteral("库存量"), 70, ColFmt::Money, QStringLiteral("S.StockAmount")},
                           {QStringLiteral("StockDate"), QStringLiteral("入库日期"), 90, ColFmt::Date}});
    bp->addWidget(wwDBGrid2);
    keepPlaceWhenHidden(Panel1);
    lists->addWidget(Panel1, 1);
    PageControl1->addTab(page1, QStringLiteral("退货验收"));

    // ---- 退货验收查询 ----
    auto* page2 = new QWidget(PageControl1);
    auto* p2 = new QVBoxLayout(page2);
    auto* q2 = new QHBoxLayout;
    DateTimePicker3 = datePicker(page2, "DateTimePicker3");
    DateTimePicker4 = datePicker(page2, "DateTimePicker4");
    btn_Search = named(new QPushButton(QStringLiteral("查   询"), page2), "btn_Search");
    btn_Print = named(new QPushButton(QStringLiteral("打   印"), page2), "btn_Print");
    q2->addWidget(new QLabel(QStringLiteral("开始时间")));
    q2->addWidget(DateTimePicker3);
    q2->addWidget(new QLabel(QStringLiteral("结束时间")));
    q2->addWidget(DateTimePicker4);
    q2->addWidget(btn_Search);
    q2->addWidget(btn_Print);
    q2->addStretch();
    p2->addLayout(q2);
    wwDBGrid3 = named(new QueryList(page2), "wwDBGrid3");
    wwDBGrid3->setColumns({{QStringLiteral("ReturnTime"), QStringLiteral("退货时间"), 140, ColFmt::DateTime, QStringLiteral("R.ReturnTime")},
                           {QStringLiteral("DrugName"), QStringLiteral("药品名称"), 140},
                           {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 90},
                           {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 50},
                           {QStringLiteral("Amount"), QStringLiteral("数量"), 60, ColFmt::Money, QStringLiteral("R.Amount")},
                           {QStringLiteral("inPrice"), QStringLiteral("进价"), 70, ColFmt::Money, QStringLiteral("R.inPrice")},
                           {QStringLiteral("ReturnPrice"), QStringLiteral("退货价格"), 70, ColFmt::Money, QStringLiteral("R.ReturnPrice")},
                           {QStringLiteral("cPrice"), QStringLiteral("差价"), 70, ColFmt::Money},
                           {QStringLiteral("RSum"), QStringLiteral("退货金额"), 80, ColFmt::Money},
                           {QStringLiteral("Conclusion"), QStringLiteral("处理方式"), 70, ColFmt::Text, QStringLiteral("R.Conclusion")},
                           {QStringLiteral("OperName"), QStringLiteral("操作员"), 70}});
    // The grid does not report its own query errors; btn_SearchClick shows its own message when
    // setQuery fails.
    wwDBGrid3->setReportErrors(false);
    p2->addWidget(wwDBGrid3, 1);
    auto* totals = new QHBoxLayout;
    edtCount = named(readOnlyEdit(page2), "edtCount");
    edtReturnSum = named(readOnlyEdit(page2), "edtReturnSum");
    edtInSum = named(readOnlyEdit(page2), "edtInSum");
    edtCSum = named(readOnlyEdit(page2), "edtCSum");
    for (const auto& [label, w] : std::initializer_list<std::pair<const char*, QLineEdit*>>{
             {"退货数量:", edtCount}, {"退货金额:", edtReturnSum}, {"进货金额", edtInSum}, {"差  额", edtCSum}}) {
        totals->addWidget(new QLabel(QString::fromUtf8(label)));
        totals->addWidget(w);
    }
    totals->addStretch();
    p2->addLayout(totals);
    PageControl1->addTab(page2, QStringLiteral("退货验收查询"));

    // Each date change on the first page reloads the uninspected list; the query-page dates are
    // read only when btn_Search is clicked.
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, &Tfrm_ReturnCheck::DateTimePicker1Change);
    connect(DateTimePicker2, &QDateEdit::dateChanged, this, &Tfrm_ReturnCheck::DateTimePicker2Change);
    // The flag that rowChosen passes is ignored here.
    connect(wwDBGrid1, &QueryList::rowChosen, this, [this](int row, bool) { wwDBGrid1MouseDown(row); });
    // m_storage is cleared first, so a choice with no row (a negative index) leaves no batch
    // taken, and BtnOkClick will then ask for one. A valid row keeps only the fields that the
    // confirmation question and chosenStorageRow read.
    connect(wwDBGrid2, &QueryList::rowChosen, this, [this](int row, bool) {
        m_storage = QSqlRecord();
        if (row >= 0) {
            wwDBGrid2->selectRowIndex(row);
            m_storage = rowRecord(wwDBGrid2, row,
                                      {QStringLiteral("AutoIndex"), QStringLiteral("DrugName"), QStringLiteral("Name"),
                                       QStringLiteral("StockPrice"), QStringLiteral("OutPrice")});
        }
    });
    // The conclusion box reacts only to user choices (activated), while the manage-mode box reacts
    // to any index change. Code that refills CBManageMode therefore blocks its signals and calls
    // CBManageModeChange itself, once.
    connect(CBConclusion, &QComboBox::activated, this, &Tfrm_ReturnCheck::CBConclusionChange);
    connect(CBManageMode, &QComboBox::currentIndexChanged, this, &Tfrm_ReturnCheck::CBManageModeChange);
    // textEdited fires only on typing, not on the setText in CBManageModeChange, which is why that
    // method calls edt_RpriceChange directly.
    connect(edt_Rprice, &QLineEdit::textEdited, this, &Tfrm_ReturnCheck::edt_RpriceChange);
    connect(BtnOk, &QPushButton::clicked, this, &Tfrm_ReturnCheck::BtnOkClick);
    connect(btn_Search, &QPushButton::clicked, this, &Tfrm_ReturnCheck::btn_SearchClick);
    connect(btn_Print, &QPushButton::clicked, this, &Tfrm_ReturnCheck::btn_PrintClick);
}

void Tfrm_ReturnCheck::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Only shows caused by the program reset the screen through FormShow; shows from the window
    // system, such as restoring a minimized window, do not.
    if (!e->spontaneous())
        FormShow();
}

int Tfrm_ReturnCheck::chosenReturn() const
{
    return m_return.isEmpty() ? 0 : m_return.value(QStringLiteral("AutoIndex")).toInt();
}

int Tfrm_ReturnCheck::chosenStorageRow() const
{
    return m_storage.isEmpty() ? 0 : m_storage.value(QStringLiteral("AutoIndex")).toInt();
}

void Tfrm_ReturnCheck::FormShow()
{
    const QDate today = QDate::currentDate();
    // Both pages open on the last 30 days up to today.
    DateTimePicker3->setDate(today.addDays(-30));
    DateTimePicker4->setDate(today);
    {
        // Signals are blocked so that setting the two dates does not reload the list twice;
        // loadList below then runs once, with both dates in place.
        const QSignalBlocker b1(DateTimePicker1);
        const QSignalBlocker b2(DateTimePicker2);
        DateTimePicker1->setDate(today.addDays(-30));
        DateTimePicker2->setDate(today);
    }
    clearDetail();
    loadList();
    if (!CB_Oper->load(QStringLiteral("select Oper_ID,OperName from OperInfo order by Oper_ID")))
        Notice::failed();
    // No inspector is chosen at first, so BtnOkClick refuses until one is picked.
    CB_Oper->setCurrentIndex(-1);
}

void Tfrm_ReturnCheck::DateTimePicker1Change()
{
    loadList();
}

void Tfrm_ReturnCheck::DateTimePicker2Change()
{
    loadList();
}

void Tfrm_ReturnCheck::loadList()
{
    // The return taken stays taken: its detail still shows, whatever period is listed.
    const ReturnListQuery q = UninspectedReturnsQuery(DateTimePicker1->date(), DateTimePicker2->date());
    wwDBGrid1->setQuery(q.sql, q.binds, UninspectedReturnsOrder());
}

void Tfrm_ReturnCheck::clearDetail()
{
    // Both taken records are dropped along with the fields, so chosenReturn and chosenStorageRow
    // give 0 until a new choice is made.
    m_return = QSqlRecord();
    m_storage = QSqlRecord();
    for (QLineEdit* e : {edtName, edtSpec, edtUnit, edtManufacturer, edtReturnTime, edtAmount, edtInPrice, edt_Rprice, edt_RSum})
        e->clear();
    {
        // Signals are blocked so that emptying the box does not run CBManageModeChange; the price
        // rows are hidden explicitly below.
        const QSignalBlocker b(CBManageMode);
        CBManageMode->clear();
    }
    CBSupplyer->clear();
    // Index -1 leaves no conclusion shown, so CBManageMode stays empty until the user picks one.
    CBConclusion->setCurrentIndex(-1);
    for (QWidget* w : {static_cast<QWidget*>(lbl_Rprice), static_cast<QWidget*>(edt_Rprice), static_cast<QWidget*>(lbl_RSum),
                       static_cast<QWidget*>(edt_RSum), Panel1})
        w->hide();
    wwDBGrid2->clearQuery();
}

void Tfrm_ReturnCheck::wwDBGrid1MouseDown(int row)
{
    // A click outside the rows keeps the current detail.
    if (row < 0)
        return;
    wwDBGrid1->selectRowIndex(row);
    const QSqlRecord r = rowRecord(wwDBGrid1, row,
                                       {QStringLiteral("AutoIndex"), QStringLiteral("Drug_ID"), QStringLiteral("DrugName"),
                                        QStringLiteral("DrugSpec"), QStringLiteral("DrugUnit"), QStringLiteral("Manufacturer"),
                                        QStringLiteral("ReturnTime"), QStringLiteral("Amount"), QStringLiteral("inPrice")});
    // Suppliers are read before anything changes, so a failed read leaves the previous return and
    // its detail on screen.
    const auto suppliers = SuppliersOfDrug(DM().db(), r.value(QStringLiteral("Drug_ID")).toInt());
    if (!suppliers) {
        Notice::failed();
        return;
    }
    m_return = r;
    m_storage = QSqlRecord();
    edtName->setText(r.value(QStringLiteral("DrugName")).toString());
    edtUnit->setText(r.value(QStringLiteral("DrugUnit")).toString());
    edtSpec->setText(r.value(QStringLiteral("DrugSpec")).toString());
    edtReturnTime->setText(FormatDateTime(QStringLiteral("yyyy-mm-dd"), DbValue::toDateTime(r.value(QStringLiteral("ReturnTime")))));
    edtAmount->setText(Money::text(r.value(QStringLiteral("Amount")).toDouble()));
    edtInPrice->setText(Money::text(r.value(QStringLiteral("inPrice")).toDouble()));
    edtManufacturer->setText(r.value(QStringLiteral("Manufacturer")).toString());
    // Each supplier once, by name, carrying its number; "未知" (no number) when there is none.
    CBSupplyer->clear();
    for (const ReturnSupplier& s : *suppliers)
        CBSupplyer->addItem(s.name, s.id);
    if (suppliers->empty())
        CBSupplyer->addItem(UnknownSupplier, 0);
    CBSupplyer->setCurrentIndex(0);
    // A new return drops any batch taken for the previous one and lists the storage rows of its
    // own drug. CBManageModeChange then refreshes the price rows for the new amount and purchase
    // price; the current outcome is kept.
    loadBatches();
    CBManageModeChange();
}

void Tfrm_ReturnCheck::loadBatches()
{
    // Clearing m_storage here means every reload needs a new click in the batch grid.
    m_storage = QSqlRecord();
    if (m_return.isEmpty()) {
        wwDBGrid2->clearQuery();
        return;
    }
    // The batches are the storage rows of the return's drug, ordered by S.AutoIndex.
    wwDBGrid2->setQuery(StorageRowsOfDrugSql(), {{QStringLiteral(":Drug_ID"), m_return.value(QStringLiteral("Drug_ID")).toInt()}},
                        QStringLiteral("S.AutoIndex"));
}

void Tfrm_ReturnCheck::CBConclusionChange()
{
    {
        // The box is refilled with its signals off: "合格" offers only "退药入库", and any other
        // conclusion offers "销毁" and "退回厂商". The first entry is chosen.
        const QSignalBlocker b(CBManageMode);
        CBManageMode->clear();
        if (CBConclusion->currentText() == Qualified) {
            CBManageMode->addItem(BackToStockText);
        } else {
            CBManageMode->addItems({DestroyText, ToSupplierText});
        }
        CBManageMode->setCurrentIndex(0);
    }
    const bool qualified = CBConclusion->currentText() == Qualified;
    // The batch panel shows only for "合格", and its rows are reloaded each time, so an earlier
    // batch choice is dropped.
    Panel1->setVisible(qualified);
    if (qualified)
        loadBatches();
    CBManageModeChange();
}

void Tfrm_ReturnCheck::CBManageModeChange()
{
    // The price and sum rows appear only for a return to the supplier. In that case the price
    // starts as the shown purchase price, and the sum is computed from it.
    const bool toSupplier = CBManageMode->currentText() == ToSupplierText;
    for (QWidget* w : {static_cast<QWidget*>(lbl_Rprice), static_cast<QWidget*>(edt_Rprice), static_cast<QWidget*>(lbl_RSum),
                       static_cast<QWidget*>(edt_RSum)})
        w->setVisible(toSupplier);
    if (!toSupplier)
        return;
    edt_Rprice->setText(edtInPrice->text().trimmed());
    edt_RpriceChange();
}

void Tfrm_ReturnCheck::edt_RpriceChange()
{
    // An emptied field is being retyped: no message until there is text.
    if (edt_Rprice->text().trimmed().isEmpty()) {
        edt_RSum->clear();
        return;
    }
    // Money::parsePrice decides what counts as a valid price. A failed parse clears the sum and
    // shows the error on every edit that still fails. Example: amount 3 and price 2.5 give
    // SupplierReturnAmount 7.5, shown as "7.5".
    const auto price = Money::parsePrice(edt_Rprice->text());
    if (!price) {
        edt_RSum->clear();
        Msg::error(BadPriceText);
        return;
    }
    edt_RSum->setText(shortestText(SupplierReturnAmount(m_return.value(QStringLiteral("Amount")).toDouble(), *price)));
}

void Tfrm_ReturnCheck::BtnOkClick()
{
    // The checks run in this order: inspector, then a known supplier for "退回厂商", then whether a
    // return and an outcome exist. Only that last check clears the detail.
    if (CB_Oper->currentIndex() < 0) {
        Msg::error(QStringLiteral("请选择验收人"));
        return;
    }
    const QString mode = CBManageMode->currentText();
    const int supplierId = CBSupplyer->currentData().toInt();
    if (mode == ToSupplierText && supplierId == 0) {
        Msg::error(QStringLiteral("未知厂商，无法退还！"));
        return;
    }
    // With no return taken, or with no conclusion chosen yet (CBManageMode empty), nothing is
    // inspected and the form is reset.
    if (m_return.isEmpty() || mode.isEmpty()) {
        clearDetail();
        return;
    }

    InspectInput in;
    in.returnIndex = chosenReturn();
    // The inspector from CB_Oper marks the return, while the logged-in operator goes on the
    // supplier movement.
    in.inspectorId = CB_Oper->currentOperId();
    in.operId = CurrentOperator.Oper_ID;
    if (mode == BackToStockText) {
        in.outcome = InspectOutcome::BackToStock;
        // The batch is checked here, before asking the user, and again inside InspectReturn.
        if (m_storage.isEmpty()) {
            Msg::error(QStringLiteral("请选择退入哪批药品!"));
            return;
        }
        in.storageRow = chosenStorageRow();
        // The question shows the batch's drug, supplier, purchase price and retail price to two
        // decimals; Cancel leaves everything as it was.
        const QString question = Format(QStringLiteral("确定要将药品退回到: 药品名:%s  供应商:%s  进价: %.2f 售价: %.2f  这批药品中吗?"),
                                        {m_storage.value(QStringLiteral("DrugName")).toString(),
                                         m_storage.value(QStringLiteral("Name")).toString(),
                                         m_storage.value(QStringLiteral("StockPrice")).toDouble(),
                                         m_storage.value(QStringLiteral("OutPrice")).toDouble()});
        if (!Msg::askOkCancel(question, QStringLiteral("提示")))
            return;
    } else if (mode == ToSupplierText) {
        in.outcome = InspectOutcome::ToSupplier;
        // The price is parsed again from the field, because the user may have typed on past an
        // error; InspectReturn also checks it with Money::validPrice.
        const auto price = Money::parsePrice(edt_Rprice->text());
        if (!price) {
            Msg::error(BadPriceText);
            return;
        }
        in.supplierId = supplierId;
        in.supplierName = CBSupplyer->currentText();
        in.price = *price;
    } else {
        in.outcome = InspectOutcome::Destroy;
    }

    // The current time becomes the return's new ReturnTime.
    const InspectResult r = InspectReturn(DM().db(), in, QDateTime::currentDateTime());
    switch (r.status) {
    // Done and AlreadyInspected both go on to reload the list and clear the detail, so a return
    // inspected at another workstation disappears from the list. Every other status returns with
    // the detail kept for another try.
    case InspectStatus::Done:
        break;
    case InspectStatus::AlreadyInspected:
        Msg::error(QStringLiteral("该退货已经验收!"));
        break;
    case InspectStatus::StorageFailed:
    case InspectStatus::BadQuantity: // the stock cannot take that quantity back
        Msg::error(QStringLiteral("错误KA"));
        return;
    case InspectStatus::NoStorageRow:
        Msg::error(QStringLiteral("请选择退入哪批药品!"));
        return;
    case InspectStatus::NoSupplier:
        Msg::error(QStringLiteral("未知厂商，无法退还！"));
        return;
    case InspectStatus::BadPrice:
        Msg::error(BadPriceText);
        return;
    case InspectStatus::Failed:
        Notice::failed(QString::fromUtf8(DbErrorText));
        return;
    }
    loadList();
    clearDetail();
}

void Tfrm_ReturnCheck::btn_SearchClick()
{
    const ReturnListQuery q = InspectedReturnsQuery(DateTimePicker3->date(), DateTimePicker4->date());
    // The totals are cleared first, so a failed search does not leave those of an earlier period
    // on screen.
    for (QLineEdit* e : {edtCount, edtReturnSum, edtInSum, edtCSum})
        e->clear();
    if (!wwDBGrid3->setQuery(q.sql, q.binds, InspectedReturnsOrder())) {
        Msg::error(QStringLiteral("错误@!"));
        return;
    }
    // The totals query wraps the same SQL and binds as the grid, so the totals cover exactly the
    // rows it lists.
    const auto totals = ReadInspectedTotals(DM().db(), q);
    if (!totals) {
        Msg::error(QStringLiteral("统计失败!"));
        return;
    }
    edtCount->setText(totalText(totals->count));
    edtReturnSum->setText(totalText(totals->returnSum));
    edtInSum->setText(totalText(totals->inSum));
    edtCSum->setText(totalText(totals->cSum));
}

std::optional<Rpt::Report> Tfrm_ReturnCheck::report() const
{
    // The shown totals go into the report as their on-screen texts, in the order count, purchase
    // sum, return sum, difference.
    Rpt::ReportDef def = ReturnCheckReportDef({edtCount->text(), edtInSum->text(), edtReturnSum->text(), edtCSum->text()});

    // Exactly the rows the list shows, in its order.
    Rpt::DataSet data;
    // Before any search the grid has no statement, and the report then has the totals' texts and
    // no rows.
    if (!wwDBGrid3->statement().isEmpty()) {
        QVariantMap binds;
        // The grid's bind pairs are copied into the named map that the data set takes.
        for (const auto& [name, value] : wwDBGrid3->binds())
            binds.insert(name, value);
        auto rows = Rpt::DataSet::fromSql(DM().db(), wwDBGrid3->statement(), binds);
        if (!rows)
            return std::nullopt;
        data = std::move(*rows);
    }
    return Rpt::Report(std::move(def), std::move(data));
}

void Tfrm_ReturnCheck::btn_PrintClick()
{
    const auto r = report();
    // If the report's rows cannot be read, the user gets only a failure notice.
    if (!r) {
        Notice::failed();
        return;
    }
    r->preview(this);
}

Tfrm_ReturnCheck* frm_ReturnCheck()
{
    // QPointer resets to null when the screen is deleted, so the next call creates a fresh one;
    // the screen has no parent.
    static QPointer<Tfrm_ReturnCheck> instance;
    if (!instance)
        instance = new Tfrm_ReturnCheck;
    return instance;
}
