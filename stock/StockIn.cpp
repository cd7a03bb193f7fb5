// The receiving screen: its form, keys and showing. The entry of a line lies in
// StockInEntry.cpp, the pending lines, totals and the receipt's writing in StockInReceipt.cpp.
#include "StockIn.h"

#include "StockCheck.h"
#include "StockModel.h"
#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Money.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/EnterChain.h"
#include "app/ui/NamePicker.h"
#include "app/ui/QueryList.h"
#include "app/ui/SearchEdit.h"
#include "app/ui/UiHelpers.h"
#include "Notice.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <algorithm>

namespace {

bool isEnter(const QKeyEvent* e)
{
    // Both the main Return key and the keypad Enter key count as Enter.
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

QLineEdit* readOnlyEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    return e;
}

QDateEdit* dateEdit(QWidget* parent)
{
    // A new date box starts on today's date and offers a calendar pop-up.
    auto* d = new QDateEdit(QDate::currentDate(), parent);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

QComboBox* verdictBox(QWidget* parent)
{
    auto* c = new QComboBox(parent);
    // The accepted text is added first, so each new verdict box starts on acceptance.
    c->addItems({QString::fromUtf8(StockAccepted), QString::fromUtf8(StockRejected)});
    return c;
}

// Label and field side by side in a grid row.
void addField(QGridLayout* g, int row, int col, const QString& label, QWidget* field, QLabel** labelOut = nullptr)
{
    auto* l = new QLabel(label);
    l->setBuddy(field);
    // Each logical column takes two grid columns. For example, col 2 puts the label in grid column
    // 4 and the field in column 5. The setColumnStretch loops in buildUi depend on this layout.
    g->addWidget(l, row, col * 2);
    g->addWidget(field, row, col * 2 + 1);
    if (labelOut)
        *labelOut = l;
}

} // namespace

// ---- Pending-line grid --------------------------------------------------------------------

TStockInGrid::TStockInGrid(QWidget* parent)
    : QTableWidget(parent)
{
    setColumnCount(9);
    setHorizontalHeaderLabels({QString(), QStringLiteral("入库日期"), QStringLiteral("药品名称"), QStringLiteral("规格型号"),
                               QStringLiteral("数量"), QStringLiteral("进价"), QStringLiteral("金额"), QStringLiteral("生产批号"),
                               QStringLiteral("入库人")});
    // One width per column. The array and the loop bound must stay equal to the column count of 9.
    const int widths[] = {12, 84, 160, 120, 56, 48, 64, 80, 56};
    for (int i = 0; i < 9; ++i)
        setColumnWidth(i, widths[i]);
    verticalHeader()->setVisible(false);
    // The grid is display only: rows are never edited in place, one whole row is chosen at a time,
    // and dragging moves rows inside the grid.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDropIndicatorShown(true);
}

void TStockInGrid::dropEvent(QDropEvent* e)
{
    // Rows move as a whole; the form reorders its lines and redraws the grid.
    const int from = currentRow();
    // This is the row under the drop point. A drop on empty space gives -1, and a drop on a row at
    // or past lineRows() is also treated as past the end. Both become the last line.
    int to = rowAt(e->position().toPoint().y());
    const int lines = lineRows();
    if (to < 0 || to >= lines)
        to = lines - 1;
    // Ignoring the drop action stops the view from moving items itself. The move happens only
    // through moveRequested, and the form then redraws.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    // Example with 3 lines: dragging row 0 below the last row gives to = -1, which is clamped to
    // 2, so (0, 2) is emitted. Dropping a row onto itself emits nothing.
    if (from >= 0 && from < lines && to >= 0 && from != to)
        emit moveRequested(from, to);
}

// ---- Screen -------------------------------------------------------------------------------

TfrmStockIn::TfrmStockIn(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmStockIn"));
    // Order matters here. buildKeys links widgets that buildUi creates, and ResetTotals and
    // ResetEntry then fill those widgets.
    buildUi();
    buildKeys();
    ResetTotals();
    ResetEntry();
}

TfrmStockIn::~TfrmStockIn() = default;

void TfrmStockIn::buildUi()
{
    auto* top = new QVBoxLayout(this);

    // Supplier bar
    auto* bar = new QHBoxLayout;
    CB_Check = new QCheckBox(QStringLiteral("直接验收"), this);
    // Receiving finds a supplier by its pinyin code or its own code.
    NamePicker::Source suppliers = NamePicker::suppliers();
    // The second code column lets a supplier be found by its own code as well as its pinyin code.
    suppliers.codeCol2 = QStringLiteral("d_code");
    EdtS = new NamePicker(suppliers, this);
    edtAccept = readOnlyEdit(this);
    edtPaid = readOnlyEdit(this);
    bar->addWidget(CB_Check);
    bar->addWidget(new QLabel(QStringLiteral("供应商")));
    bar->addWidget(EdtS, 2);
    bar->addWidget(new QLabel(QStringLiteral("总应收")));
    bar->addWidget(edtAccept, 1);
    bar->addWidget(new QLabel(QStringLiteral("总应付")));
    bar->addWidget(edtPaid, 1);
    top->addLayout(bar);

    // Drug group
    auto* group = new QGroupBox(QStringLiteral("药品信息："), this);
    auto* gv = new QVBoxLayout(group);
    auto* g = new QGridLayout;
    edtPY = new SearchEdit(group);
    edtName = readOnlyEdit(group);
    edtSpec = readOnlyEdit(group);
    EdtUnit = readOnlyEdit(group);
    addField(g, 0, 0, QStringLiteral("药品编码"), edtPY);
    addField(g, 0, 1, QStringLiteral("通 用 名"), edtName);
    addField(g, 0, 2, QStringLiteral("规    格"), edtSpec);
    addField(g, 0, 3, QStringLiteral("单    位"), EdtUnit);
    edtJX = readOnlyEdit(group);
    edtPassNo = readOnlyEdit(group);
    edtSCQY = readOnlyEdit(group);
    // What the chosen drug's name, maker and approval number need to show whole.
    Ui::fitChars(edtName, Ui::NameChars);
    Ui::fitText(edtSpec, Ui::specSample());
    Ui::fitText(edtPassNo, Ui::approvalNumberSample());
    Ui::fitChars(edtSCQY, Ui::MakerChars);
    // Four boxes a row, the maker under the drug's name (the two long texts share a column):
    // every box keeps room for what it holds on a 1024-pixel screen. The entry rows read in
    // the order Enter walks them.
    addField(g, 1, 0, QStringLiteral("剂    型"), edtJX);
    addField(g, 1, 1, QStringLiteral("生产企业"), edtSCQY);
    addField(g, 1, 2, QStringLiteral("批准文号"), edtPassNo);
    DTP_StockDate = dateEdit(group);
    ProduceDate = dateEdit(group);
    edtSCPH = new QLineEdit(group);
    edtStockNo = new QLineEdit(group);
    edtTicketNo = new QLineEdit(group);
    addField(g, 2, 0, QStringLiteral("购进日期"), DTP_StockDate);
    addField(g, 2, 1, QStringLiteral("生产日期"), ProduceDate);
    addField(g, 2, 2, QStringLiteral("批    号"), edtSCPH);
    addField(g, 2, 3, QStringLiteral("入库单号"), edtStockNo);
    DTPValidTime = dateEdit(group);
    edtStockAmount = new QLineEdit(group);
    edtStockPrice = new QLineEdit(group);
    edtSumAmount = readOnlyEdit(group);
    edt_Book = new QLineEdit(group);
    addField(g, 3, 0, QStringLiteral("发 票 号"), edtTicketNo);
    addField(g, 3, 1, QStringLiteral("有效期至"), DTPValidTime);
    addField(g, 3, 2, QStringLiteral("进 货 量"), edtStockAmount);
    addField(g, 3, 3, QStringLiteral("进    价"), edtStockPrice);
    // The entry amount is placed at row 1, column 3, beside the approval number, even though it is
    // created with the row-3 boxes.
    addField(g, 1, 3, QStringLiteral("入库金额"), edtSumAmount);
    // The label pointer is kept so that both label and box can be hidden together below.
    addField(g, 4, 0, QStringLiteral("口岸报告书"), edt_Book, &lblBook);
    gv->addLayout(g);

    // Rows 5 and 6 are whole widgets so setDirectCheckView can show or hide each of them with one
    // call.
    row5 = new QWidget(group);
    auto* g5 = new QGridLayout(row5);
    g5->setContentsMargins(0, 0, 0, 0);
    edtSalePrice = new QLineEdit(row5);
    CBCabinet = new QComboBox(row5);
    CBQuality = verdictBox(row5);
    CBBZ = verdictBox(row5);
    CBConclusion = verdictBox(row5);
    addField(g5, 0, 0, QStringLiteral("零 售 价"), edtSalePrice);
    addField(g5, 0, 1, QStringLiteral("存放仓库"), CBCabinet);
    addField(g5, 0, 2, QStringLiteral("质量情况"), CBQuality);
    addField(g5, 0, 3, QStringLiteral("包装情况"), CBBZ);
    addField(g5, 0, 4, QStringLiteral("结    论"), CBConclusion);
    gv->addWidget(row5);
    // The boxes of a row share the width evenly, whatever kind of box each one is.
    for (int c = 0; c < 4; ++c)
        g->setColumnStretch(c * 2 + 1, 1);
    for (int c = 0; c < 5; ++c)
        g5->setColumnStretch(c * 2 + 1, 1);

    row6 = new QWidget(group);
    auto* g6 = new QGridLayout(row6);
    g6->setContentsMargins(0, 0, 0, 0);
    EdtSalePrice1 = new QLineEdit(row6);
    edtSalePrice2 = new QLineEdit(row6);
    edtSalePrice3 = new QLineEdit(row6);
    edtSalePrice4 = new QLineEdit(row6);
    edtPFPrice = new QLineEdit(row6);
    addField(g6, 0, 0, QStringLiteral("会员价1"), EdtSalePrice1);
    addField(g6, 0, 1, QStringLiteral("会员价2"), edtSalePrice2);
    addField(g6, 0, 2, QStringLiteral("会员价3"), edtSalePrice3);
    addField(g6, 0, 3, QStringLiteral("会员价4"), edtSalePrice4);
    addField(g6, 0, 4, QStringLiteral("批 发 价"), edtPFPrice);
    gv->addWidget(row6);
    for (int c = 0; c < 5; ++c)
        g6->setColumnStretch(c * 2 + 1, 1);

    auto* r7 = new QHBoxLayout;
    CB_import = new QCheckBox(QStringLiteral("从采购合同中导入"), group);
    CBB_PlanNo = new QComboBox(group);
    CBB_PlanNo->setMinimumWidth(140);
    Btn_import = new QPushButton(QStringLiteral("导入"), group);
    ProgressBar1 = new QProgressBar(group);
    ProgressBar1->hide();
    lblImport = new QLabel(group);
    BtnOk = new QPushButton(QStringLiteral("确定"), group);
    BtnCancel = new QPushButton(QStringLiteral("取消"), group);
    // With autoDefault, Enter on a focused OK button clicks it. The Enter chain ends on this
    // button.
    BtnOk->setAutoDefault(true);
    r7->addWidget(CB_import);
    r7->addWidget(CBB_PlanNo);
    r7->addWidget(Btn_import);
    r7->addWidget(ProgressBar1, 1);
    r7->addWidget(lblImport, 1);
    r7->addStretch();
    r7->addWidget(BtnOk);
    r7->addWidget(BtnCancel);
    gv->addLayout(r7);
    // The contract import controls stay disabled until CB_import is ticked; its toggled handler
    // turns them on and off.
    CBB_PlanNo->setEnabled(false);
    Btn_import->setEnabled(false);
    top->addWidget(group);

    // Pending lines
    auto* mid = new QHBoxLayout;
    wwStringGrid = new TStockInGrid(this);
    auto* side = new QVBoxLayout;
    btnChange = new QPushButton(QStringLiteral("修改"), this);
    btnDelete = new QPushButton(QStringLiteral("删除"), this);
    side->addWidget(btnChange);
    side->addWidget(btnDelete);
    side->addStretch();
    mid->addWidget(wwStringGrid, 1);
    mid->addLayout(side);
    top->addLayout(mid, 2);

    // Bottom bar
    auto* bottom = new QHBoxLayout;
    edtCount = readOnlyEdit(this);
    edtPaidTotal = readOnlyEdit(this);
    edtPaidTemp = readOnlyEdit(this);
    edtAcceptTemp = readOnlyEdit(this);
    edtCash = new QLineEdit(this);
    BtnStockIn = new QPushButton(QStringLiteral("入库"), this);
    BitBtn1 = new QPushButton(QStringLiteral("验收"), this);
    BtnStockIn->setAutoDefault(true);
    // The labels are UTF-8 byte strings and are converted with fromUtf8 when each label is made.
    const std::pair<const char*, QLineEdit*> boxes[] = {
        {"入库笔数", edtCount}, {"合计金额", edtPaidTotal}, {"本期应付", edtPaidTemp}, {"本期应收", edtAcceptTemp}, {"现金支付", edtCash}};
    for (const auto& [label, box] : boxes) {
        bottom->addWidget(new QLabel(QString::fromUtf8(label)));
        bottom->addWidget(box);
    }
    bottom->addStretch();
    bottom->addWidget(BtnStockIn);
    bottom->addWidget(BitBtn1);
    top->addLayout(bottom);

    // Drug list: the picker's own search field stays hidden, edtPY of the drug group searches.
    Picker = new DrugPicker(this);
    Picker->setObjectName(QStringLiteral("Picker"));
    // The picker's own search box is hidden. edtPY drives the list instead, through setList and
    // setSearchField.
    Picker->search->hide();
    wwDBGrid1 = Picker->list;
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    Picker->setColumns({{QStringLiteral("Drug_ID"), QStringLiteral("编码"), 60},
                        {QStringLiteral("DrugName"), QStringLiteral("通用名"), 140},
                        {QStringLiteral("SecondName"), QStringLiteral("商品名"), 120},
                        {QStringLiteral("DrugSpec"), QStringLiteral("规格"), 100},
                        {QStringLiteral("DrugUnit"), QStringLiteral("单位"), 50},
                        {QStringLiteral("DrugKind"), QStringLiteral("类型"), 70},
                        {QStringLiteral("MedicamentType"), QStringLiteral("剂型"), 60},
                        {QStringLiteral("PassNo"), QStringLiteral("批准文号"), 130},
                        {QStringLiteral("Manufacturer"), QStringLiteral("生产商"), 160}});
    top->addWidget(Picker, 3);

    edtPY->setList(wwDBGrid1);
    wwDBGrid1->setSearchField(edtPY);
    // After a supplier is picked, focus moves on to the drug code.
    EdtS->setNextAfterPick(edtPY);
    lblBook->hide();
    edt_Book->hide();

    connect(CB_Check, &QCheckBox::clicked, this, &TfrmStockIn::CB_CheckClick);
    connect(EdtS, &NamePicker::picked, this, &TfrmStockIn::SupplierPicked);
    // In barcode mode this signal runs nothing. The search runs only on Enter, in eventFilter.
    connect(edtPY, &SearchEdit::searchRequested, this, [this] {
        if (!BarcodeInputMode)
            RunDrugSearch();
    });
    // A typed code is not a taken drug: only the list's Enter takes one.
    connect(edtPY, &QLineEdit::textEdited, this, [this] { m_drugId = 0; });
    // Enter in the list: the picker takes the drug; an empty list has none to take.
    connect(Picker, &DrugPicker::drugTaken, this, [this](const QVariant&, const QSqlRecord& row) { DrugTaken(row); });
    // Only an Enter on an empty list is reported. Enter on a filled list is handled by drugTaken.
    connect(wwDBGrid1, &QueryList::rowChosen, this, [this](int, bool byEnter) {
        if (byEnter && wwDBGrid1->isEmpty())
            NoDrugToTake();
    });
    // Any change to the production date rewrites the batch number and overwrites whatever was
    // typed there. setDateQuiet avoids this when a date is set from code.
    connect(ProduceDate, &QDateEdit::dateChanged, this, [this](const QDate& d) { edtSCPH->setText(DefaultProductNo(d)); });
    // Finishing either the amount or the price recomputes the line amount, so the line total
    // follows whichever box changed last.
    connect(edtStockAmount, &QLineEdit::editingFinished, this, &TfrmStockIn::FillLineAmount);
    connect(edtStockPrice, &QLineEdit::editingFinished, this, &TfrmStockIn::FillLineAmount);
    connect(edtSalePrice, &QLineEdit::editingFinished, this, &TfrmStockIn::FillEmptyPrices);
    connect(BtnOk, &QPushButton::clicked, this, &TfrmStockIn::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TfrmStockIn::BtnCancelClick);
    connect(btnChange, &QPushButton::clicked, this, &TfrmStockIn::btnChangeClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmStockIn::btnDeleteClick);
    connect(BtnStockIn, &QPushButton::clicked, this, &TfrmStockIn::BtnStockInClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmStockIn::BitBtn1Click);
    connect(CB_import, &QCheckBox::toggled, this, [this](bool on) {
        CBB_PlanNo->setEnabled(on);
        Btn_import->setEnabled(on);
    });
    connect(CBB_PlanNo, &QComboBox::activated, this, &TfrmStockIn::CBB_PlanNoChange);
    connect(Btn_import, &QPushButton::clicked, this, &TfrmStockIn::Btn_importClick);
    connect(wwStringGrid, &QTableWidget::cellClicked, this, [this](int row, int) { ChooseLine(row); });
    // A cell change inside the same row is ignored. Clicking a row that is already current still
    // chooses it again through cellClicked.
    connect(wwStringGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int prev, int) {
        if (row != prev)
            ChooseLine(row);
    });
    connect(wwStringGrid, &TStockInGrid::moveRequested, this, &TfrmStockIn::MoveLine);

    // The filters handle Enter in the drug code and supplier boxes, and focus leaving the cash
    // box.
    edtPY->installEventFilter(this);
    EdtS->installEventFilter(this);
    edtCash->installEventFilter(this);
}

void TfrmStockIn::buildKeys()
{
    m_chain = new EnterChain(this);
    // Enter walks these boxes in this order. The link calls below replace the step out of
    // particular boxes.
    m_chain->add({DTP_StockDate, ProduceDate, edtSCPH, edtStockNo, edtTicketNo, DTPValidTime, edtStockAmount});
    // Leaving the production date first runs ProduceDateEnter, then always moves to the batch
    // number.
    m_chain->link(ProduceDate, [this]() -> QWidget* {
        ProduceDateEnter();
        return edtSCPH;
    });
    // When the amount check fails there is no next widget, so Enter does not move on.
    m_chain->link(edtStockAmount, [this]() -> QWidget* { return CheckAmount() ? edtStockPrice : nullptr; });
    m_chain->link(edtStockPrice, [this]() -> QWidget* { return CheckPrice() ? AfterPriceBox() : nullptr; });
    // With direct check, Enter goes on to the sale price row. Otherwise the member prices are
    // zeroed and Enter jumps to OK.
    m_chain->link(edt_Book, [this]() -> QWidget* {
        if (directCheck())
            return edtSalePrice;
        ZeroMemberPrices();
        return BtnOk;
    });
    m_chain->link(edtSalePrice, [this]() -> QWidget* { return CheckSalePrice() ? CBCabinet : nullptr; });
    m_chain->add({CBCabinet, CBQuality, CBBZ, CBConclusion});
    // The hyPrice setting controls the member-price steps. "0" skips them all, "1" stops after the
    // first member price, and any other value walks prices 2 to 4 and the wholesale price.
    m_chain->link(CBConclusion, [this]() -> QWidget* { return hyPrice() == QLatin1String("0") ? static_cast<QWidget*>(BtnOk) : EdtSalePrice1; });
    m_chain->link(EdtSalePrice1, [this]() -> QWidget* {
        if (!CheckNumberBox(EdtSalePrice1))
            return nullptr;
        return hyPrice() == QLatin1String("1") ? static_cast<QWidget*>(BtnOk) : edtSalePrice2;
    });
    const std::pair<QLineEdit*, QWidget*> priceChain[] = {
        {edtSalePrice2, edtSalePrice3}, {edtSalePrice3, edtSalePrice4}, {edtSalePrice4, edtPFPrice}, {edtPFPrice, BtnOk}};
    for (const auto& [from, to] : priceChain) {
        // Local copies are captured by value, so each lambda keeps its own box and next widget.
        QLineEdit* box = from;
        QWidget* next = to;
        m_chain->link(box, [this, box, next]() -> QWidget* { return CheckNumberBox(box) ? next : nullptr; });
    }
    // The cash box moves to the receipt button only when CashChanged accepts the value.
    m_chain->link(edtCash, [this]() -> QWidget* { return CashChanged() ? BtnStockIn : nullptr; });
}

bool TfrmStockIn::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        // In barcode mode the search runs here on Enter. An empty code instead jumps to the cash
        // box and consumes the key.
        if (o == edtPY && isEnter(ke)) {
            if (BarcodeInputMode)
                RunDrugSearch();
            if (edtPY->text().isEmpty()) {
                edtCash->setFocus(Qt::OtherFocusReason);
                edtCash->selectAll();
                return true;
            }
            return false; // the search field hands the focus to the drug list
        }
        // Enter in an empty supplier box means no supplier: both balances show 0.00, focus moves
        // to the drug code, and the key is consumed.
        if (o == EdtS && isEnter(ke) && EdtS->text().isEmpty()) {
            edtAccept->setText(QStringLiteral("0.00"));
            edtPaid->setText(QStringLiteral("0.00"));
            edtPY->setFocus(Qt::OtherFocusReason);
            return true;
        }
    } else if (e->type() == QEvent::FocusOut && o == edtCash) {
        // Leaving the cash box recomputes; a focus lost to a message box or pop-up is no leaving.
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            CashChanged();
    }
    // Every other event, including Enter in a non-empty supplier box, goes on to normal handling.
    return QWidget::eventFilter(o, e);
}

void TfrmStockIn::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Spontaneous shows come from the window system, such as restoring a minimized window. Only
    // shows started by the program reload the form.
    if (!e->spontaneous())
        FormShow();
}

bool TfrmStockIn::directCheck() const
{
    return CB_Check->isChecked();
}

QString TfrmStockIn::hyPrice() const
{
    return Settings().hyPrice();
}

QString TfrmStockIn::chosenCabinet() const
{
    // With no cabinet chosen, the result is an empty string.
    return CBCabinet->currentIndex() < 0 ? QString() : CBCabinet->currentText();
}

std::optional<ReceiptSupplier> TfrmStockIn::chosenSupplier() const
{
    const QString name = EdtS->text().trimmed();
    // A typed name that was never picked has no valid key, so it yields no supplier.
    if (name.isEmpty() || !EdtS->key().isValid())
        return std::nullopt;
    return ReceiptSupplier{EdtS->key().toInt(), name};
}

void TfrmStockIn::setDirectCheckView(bool direct)
{
    row5->setHidden(!direct);
    row6->setHidden(!direct);
    // The receipt button reads 入库 with direct check and 购进 without it.
    BtnStockIn->setText(direct ? QStringLiteral("入库") : QStringLiteral("购进"));
}

void TfrmStockIn::FormShow()
{
    // The cabinet list is reloaded on every show for the current operator. If loading fails the
    // list stays empty and a notice is shown.
    const bool storeRooms = Settings().cabinetSplit();
    CBCabinet->clear();
    if (const auto cabinets = OperatorCabinets(DM().db(), CurrentOperator.Oper_ID, storeRooms))
        CBCabinet->addItems(*cabinets);
    else
        Notice::failed();

    // The DirectCheck setting is read only on the first show. Later shows keep whatever the
    // checkbox holds.
    if (m_firstShow) {
        const QString setting = ReadVersionInfo(QStringLiteral("DirectCheck"));
        if (setting == QLatin1String("1")) {
            CB_Check->setChecked(true);
            // CB_CheckClick also applies the view and writes the setting back.
            CB_CheckClick();
        } else {
            // A missing setting is stored as "1" for the next start; this run stays unticked.
            if (setting.isEmpty() && !InsertDirectCheck(DM().db())) {
                Notice::failed(QString::fromUtf8(DbErrorText));
                // Returning here leaves m_firstShow set, so the next show tries again. The date,
                // drug list and contracts are not refreshed on this show.
                return;
            }
            CB_Check->setChecked(false);
            setDirectCheckView(false);
        }
        m_firstShow = false;
        ResetTotals();
        ResetEntry();
    }

    // The date is set with signals blocked, so no dateChanged handler runs for this change.
    setDateQuiet(DTP_StockDate, QDate::currentDate());
    RunDrugSearch();
    // The first cabinet is chosen, or none when the operator has no cabinets.
    CBCabinet->setCurrentIndex(CBCabinet->count() > 0 ? 0 : -1);
    CBB_PlanNo->clear();
    if (const auto pacts = ContractsOfMonth(DM().db(), QDate::currentDate()))
        CBB_PlanNo->addItems(*pacts);
    else
        Notice::failed();
    // No contract is preselected after the list is reloaded.
    CBB_PlanNo->setCurrentIndex(-1);
}

void TfrmStockIn::CB_CheckClick()
{
    const bool direct = CB_Check->isChecked();
    setDirectCheckView(direct);
    // The view changes even when saving the setting fails; only a notice reports the failure.
    if (!WriteDirectCheck(DM().db(), direct))
        Notice::failed(QString::fromUtf8(DbErrorText), QStringLiteral("提示"));
}


void TfrmStockIn::setDateQuiet(QDateEdit* d, const QDate& date)
{
    // The blocker restores d's signals when it goes out of scope, after setDate.
    const QSignalBlocker block(d);
    d->setDate(date);
}

TfrmStockIn* frmStockIn()
{
    // QPointer becomes null when the window is deleted, so the next call creates a fresh window.
    // The window has no parent, so it is a top-level window.
    static QPointer<TfrmStockIn> instance;
    if (!instance)
        instance = new TfrmStockIn;
    return instance;
}
