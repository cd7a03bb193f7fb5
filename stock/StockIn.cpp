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

const QString Qualified = QString::fromUtf8(StockAccepted);

bool isEnter(const QKeyEvent* e)
{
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
    auto* d = new QDateEdit(QDate::currentDate(), parent);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

QComboBox* verdictBox(QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->addItems({QString::fromUtf8(StockAccepted), QString::fromUtf8(StockRejected)});
    return c;
}

// Sets a picker without running its change handler (only the user's changes count).
void setDateQuiet(QDateEdit* d, const QDate& date)
{
    const QSignalBlocker block(d);
    d->setDate(date);
}

// Label and field side by side in a grid row.
void addField(QGridLayout* g, int row, int col, const QString& label, QWidget* field, QLabel** labelOut = nullptr)
{
    auto* l = new QLabel(label);
    l->setBuddy(field);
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
    const int widths[] = {12, 84, 160, 120, 56, 48, 64, 80, 56};
    for (int i = 0; i < 9; ++i)
        setColumnWidth(i, widths[i]);
    verticalHeader()->setVisible(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDropIndicatorShown(true);
    setRowCount(1);
}

void TStockInGrid::dropEvent(QDropEvent* e)
{
    // Rows move as a whole; the form reorders its lines and redraws the grid.
    const int from = currentRow();
    int to = rowAt(e->position().toPoint().y());
    const int lines = lineRows();
    if (to < 0 || to >= lines)
        to = lines - 1;
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    if (from >= 0 && from < lines && to >= 0 && from != to)
        emit moveRequested(from, to);
}

// ---- Screen -------------------------------------------------------------------------------

TfrmStockIn::TfrmStockIn(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmStockIn"));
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
    Ui::fitText(edtPassNo, Ui::approvalNumberSample());
    Ui::fitChars(edtSCQY, Ui::MakerChars);
    addField(g, 1, 0, QStringLiteral("剂    型"), edtJX);
    addField(g, 1, 1, QStringLiteral("批准文号"), edtPassNo);
    addField(g, 1, 2, QStringLiteral("生产企业"), edtSCQY);
    DTP_StockDate = dateEdit(group);
    ProduceDate = dateEdit(group);
    edtSCPH = new QLineEdit(group);
    edtStockNo = new QLineEdit(group);
    edtTicketNo = new QLineEdit(group);
    addField(g, 2, 0, QStringLiteral("购进日期"), DTP_StockDate);
    addField(g, 2, 1, QStringLiteral("生产日期"), ProduceDate);
    addField(g, 2, 2, QStringLiteral("批    号"), edtSCPH);
    addField(g, 2, 3, QStringLiteral("入库单号"), edtStockNo);
    addField(g, 2, 4, QStringLiteral("发 票 号"), edtTicketNo);
    DTPValidTime = dateEdit(group);
    edtStockAmount = new QLineEdit(group);
    edtStockPrice = new QLineEdit(group);
    edtSumAmount = readOnlyEdit(group);
    edt_Book = new QLineEdit(group);
    addField(g, 3, 0, QStringLiteral("有效期至"), DTPValidTime);
    addField(g, 3, 1, QStringLiteral("进 货 量"), edtStockAmount);
    addField(g, 3, 2, QStringLiteral("进    价"), edtStockPrice);
    addField(g, 3, 3, QStringLiteral("入库金额"), edtSumAmount);
    addField(g, 3, 4, QStringLiteral("口岸报告书"), edt_Book, &lblBook);
    gv->addLayout(g);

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
    // Five boxes a row share the width evenly, whatever kind of box each one is.
    for (QGridLayout* grid : {g, g5})
        for (int c = 0; c < 5; ++c)
            grid->setColumnStretch(c * 2 + 1, 1);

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
    EdtS->setNextAfterPick(edtPY);
    lblBook->hide();
    edt_Book->hide();

    connect(CB_Check, &QCheckBox::clicked, this, &TfrmStockIn::CB_CheckClick);
    connect(EdtS, &NamePicker::picked, this, &TfrmStockIn::SupplierPicked);
    connect(edtPY, &SearchEdit::searchRequested, this, [this] {
        if (!BarcodeInputMode)
            RunDrugSearch();
    });
    // A typed code is not a taken drug: only the list's Enter takes one.
    connect(edtPY, &QLineEdit::textEdited, this, [this] { m_drugId = 0; });
    // Enter in the list: the picker takes the drug; an empty list has none to take.
    connect(Picker, &DrugPicker::drugTaken, this, [this](const QVariant&, const QSqlRecord& row) { DrugTaken(row); });
    connect(wwDBGrid1, &QueryList::rowChosen, this, [this](int, bool byEnter) {
        if (byEnter && wwDBGrid1->isEmpty())
            NoDrugToTake();
    });
    connect(ProduceDate, &QDateEdit::dateChanged, this, [this](const QDate& d) { edtSCPH->setText(DefaultProductNo(d)); });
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
    connect(wwStringGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int prev, int) {
        if (row != prev)
            ChooseLine(row);
    });
    connect(wwStringGrid, &TStockInGrid::moveRequested, this, &TfrmStockIn::MoveLine);

    edtPY->installEventFilter(this);
    EdtS->installEventFilter(this);
    edtCash->installEventFilter(this);
}

void TfrmStockIn::buildKeys()
{
    m_chain = new EnterChain(this);
    m_chain->add({DTP_StockDate, ProduceDate, edtSCPH, edtStockNo, edtTicketNo, DTPValidTime, edtStockAmount});
    m_chain->link(ProduceDate, [this]() -> QWidget* {
        ProduceDateEnter();
        return edtSCPH;
    });
    m_chain->link(edtStockAmount, [this]() -> QWidget* { return CheckAmount() ? edtStockPrice : nullptr; });
    m_chain->link(edtStockPrice, [this]() -> QWidget* { return CheckPrice() ? AfterPriceBox() : nullptr; });
    m_chain->link(edt_Book, [this]() -> QWidget* {
        if (directCheck())
            return edtSalePrice;
        ZeroMemberPrices();
        return BtnOk;
    });
    m_chain->link(edtSalePrice, [this]() -> QWidget* { return CheckSalePrice() ? CBCabinet : nullptr; });
    m_chain->add({CBCabinet, CBQuality, CBBZ, CBConclusion});
    m_chain->link(CBConclusion, [this]() -> QWidget* { return hyPrice() == QLatin1String("0") ? static_cast<QWidget*>(BtnOk) : EdtSalePrice1; });
    m_chain->link(EdtSalePrice1, [this]() -> QWidget* {
        if (!CheckNumberBox(EdtSalePrice1))
            return nullptr;
        return hyPrice() == QLatin1String("1") ? static_cast<QWidget*>(BtnOk) : edtSalePrice2;
    });
    const std::pair<QLineEdit*, QWidget*> priceChain[] = {
        {edtSalePrice2, edtSalePrice3}, {edtSalePrice3, edtSalePrice4}, {edtSalePrice4, edtPFPrice}, {edtPFPrice, BtnOk}};
    for (const auto& [from, to] : priceChain) {
        QLineEdit* box = from;
        QWidget* next = to;
        m_chain->link(box, [this, box, next]() -> QWidget* { return CheckNumberBox(box) ? next : nullptr; });
    }
    m_chain->link(edtCash, [this]() -> QWidget* { return CashChanged() ? BtnStockIn : nullptr; });
}

bool TfrmStockIn::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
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
    return QWidget::eventFilter(o, e);
}

void TfrmStockIn::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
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
    return CBCabinet->currentIndex() < 0 ? QString() : CBCabinet->currentText();
}

std::optional<ReceiptSupplier> TfrmStockIn::chosenSupplier() const
{
    const QString name = EdtS->text().trimmed();
    if (name.isEmpty() || !EdtS->key().isValid())
        return std::nullopt;
    return ReceiptSupplier{EdtS->key().toInt(), name};
}

void TfrmStockIn::setDirectCheckView(bool direct)
{
    row5->setHidden(!direct);
    row6->setHidden(!direct);
    BtnStockIn->setText(direct ? QStringLiteral("入库") : QStringLiteral("购进"));
}

void TfrmStockIn::FormShow()
{
    const bool storeRooms = Settings().cabinetSplit();
    CBCabinet->clear();
    if (const auto cabinets = OperatorCabinets(DM().db(), CurrentOperator.Oper_ID, storeRooms))
        CBCabinet->addItems(*cabinets);
    else
        DM().reportError();

    if (m_firstShow) {
        const QString setting = ReadVersionInfo(QStringLiteral("DirectCheck"));
        if (setting == QLatin1String("1")) {
            CB_Check->setChecked(true);
            CB_CheckClick();
        } else {
            // A missing setting is stored as "1" for the next start; this run stays unticked.
            if (setting.isEmpty() && !InsertDirectCheck(DM().db())) {
                Msg::error(QString::fromUtf8(DbErrorText));
                return;
            }
            CB_Check->setChecked(false);
            setDirectCheckView(false);
        }
        m_firstShow = false;
        ResetTotals();
        ResetEntry();
    }

    setDateQuiet(DTP_StockDate, QDate::currentDate());
    RunDrugSearch();
    CBCabinet->setCurrentIndex(CBCabinet->count() > 0 ? 0 : -1);
    CBB_PlanNo->clear();
    if (const auto pacts = ContractsOfMonth(DM().db(), QDate::currentDate()))
        CBB_PlanNo->addItems(*pacts);
    else
        DM().reportError();
    CBB_PlanNo->setCurrentIndex(-1);
}

void TfrmStockIn::CB_CheckClick()
{
    const bool direct = CB_Check->isChecked();
    setDirectCheckView(direct);
    if (!WriteDirectCheck(DM().db(), direct))
        Msg::error(QString::fromUtf8(DbErrorText), QStringLiteral("提示"));
}

void TfrmStockIn::RunDrugSearch()
{
    Picker->search->setText(edtPY->text());
    Picker->runSearch();
}

void TfrmStockIn::TakeDrug()
{
    if (!Picker->take())
        NoDrugToTake();
}

void TfrmStockIn::NoDrugToTake()
{
    Msg::error(QStringLiteral("药品字典中无该项药,请先添加!"));
    edtPY->setFocus(Qt::OtherFocusReason);
}

void TfrmStockIn::DrugTaken(const QSqlRecord& row)
{
    const int drugId = row.value(QStringLiteral("Drug_ID")).toInt();
    std::optional<double> inPrice;
    std::optional<StoragePrices> prices;
    if (!LastPurchasePrice(DM().db(), drugId, &inPrice) || !LastStoragePrices(DM().db(), drugId, &prices)) {
        DM().reportError();
        return;
    }
    m_drugId = drugId;
    m_drugValidMonths = row.value(QStringLiteral("ValidTime")).toInt();
    edtPY->setText(row.value(QStringLiteral("py_code")).toString());
    edtName->setText(row.value(QStringLiteral("DrugName")).toString());
    edtSpec->setText(row.value(QStringLiteral("DrugSpec")).toString());
    EdtUnit->setText(row.value(QStringLiteral("DrugUnit")).toString());
    edtJX->setText(row.value(QStringLiteral("MedicamentType")).toString());
    edtSCQY->setText(row.value(QStringLiteral("Manufacturer")).toString());
    edtPassNo->setText(row.value(QStringLiteral("PassNo")).toString());
    const QVariant nation = row.value(QStringLiteral("DrugNation"));
    const bool imported = !nation.isNull() && nation.toInt() == 0;
    lblBook->setVisible(imported);
    edt_Book->setVisible(imported);

    edtStockPrice->setText(inPrice ? QString::asprintf("%.4f", *inPrice) : QStringLiteral("0.00"));
    if (prices) {
        edtSalePrice->setText(QString::asprintf("%.4f", prices->outPrice));
        EdtSalePrice1->setText(QString::asprintf("%.4f", prices->outPrice1));
        edtSalePrice2->setText(QString::asprintf("%.4f", prices->outPrice2));
        edtSalePrice3->setText(QString::asprintf("%.4f", prices->outPrice3));
        edtSalePrice4->setText(QString::asprintf("%.4f", prices->outPrice4));
        edtPFPrice->setText(QString::asprintf("%.4f", prices->pfPrice));
        CBCabinet->setCurrentIndex(FindComboItem(CBCabinet, prices->cabinet.trimmed()));
    } else {
        edtSalePrice->setText(QStringLiteral("0.00"));
        CBCabinet->setCurrentIndex(-1);
    }
    DTP_StockDate->setFocus(Qt::OtherFocusReason);
}

void TfrmStockIn::ProduceDateEnter()
{
    edtSCPH->setText(DefaultProductNo(ProduceDate->date()));
    setDateQuiet(DTPValidTime, DefaultExpiry(ProduceDate->date(), m_drugValidMonths));
}

void TfrmStockIn::FillLineAmount()
{
    const auto a = ParseNumber(edtStockAmount->text());
    const auto p = Money::parsePrice(edtStockPrice->text());
    if (a && p && *a > 0 && *p > 0)
        edtSumAmount->setText(MoneyText(*a * *p));
    else
        edtSumAmount->clear();
}

bool TfrmStockIn::CheckAmount()
{
    const auto a = ParseNumber(edtStockAmount->text());
    if (!a) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    if (*a <= 0) {
        Msg::error(QStringLiteral("请输入大于0的数值！"));
        return false;
    }
    return true;
}

bool TfrmStockIn::CheckPrice()
{
    const auto p = Money::parseAmount(edtStockPrice->text());
    if (!p) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    if (*p <= 0) {
        Msg::error(QStringLiteral("请输入大于0的数！"));
        return false;
    }
    FillLineAmount();
    return true;
}

QWidget* TfrmStockIn::AfterPriceBox()
{
    if (!edt_Book->isHidden())
        return edt_Book;
    if (directCheck())
        return edtSalePrice;
    ZeroMemberPrices();
    return BtnOk;
}

void TfrmStockIn::ZeroMemberPrices()
{
    for (QLineEdit* box : {EdtSalePrice1, edtSalePrice2, edtSalePrice3, edtSalePrice4, edtPFPrice})
        box->setText(QStringLiteral("0"));
}

bool TfrmStockIn::CheckSalePrice()
{
    const auto sale = Money::parseAmount(edtSalePrice->text());
    if (!sale) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    const auto in = Money::parsePrice(edtStockPrice->text());
    if (in && *in > *sale) {
        Msg::info(QStringLiteral("零售价应当高于进价！"));
        return false;
    }
    if (*sale <= 0) {
        Msg::error(QStringLiteral("请输入大于0的数！"));
        return false;
    }
    FillEmptyPrices();
    return true;
}

void TfrmStockIn::FillEmptyPrices()
{
    if (!Money::parsePrice(edtSalePrice->text()))
        return;
    for (QLineEdit* box : {EdtSalePrice1, edtSalePrice2, edtSalePrice3, edtSalePrice4, edtPFPrice})
        if (box->text().isEmpty())
            box->setText(edtSalePrice->text());
}

bool TfrmStockIn::CheckNumberBox(QLineEdit* box)
{
    if (Money::parsePrice(box->text()))
        return true;
    Msg::info(QStringLiteral("输入错误!请输入数字"));
    return false;
}

bool TfrmStockIn::CheckSupplierForLine()
{
    const QString must = Settings().mustEnterSupplyer();
    if (EdtS->text().trimmed().isEmpty()) {
        if (must == QLatin1String("1")) {
            Msg::info(QStringLiteral("请输入供应商"));
            EdtS->setFocus(Qt::OtherFocusReason);
            return false;
        }
        if (must == QLatin1String("0")
            && Msg::show(Msg::Kind::Warning, QStringLiteral("警告!供应商为空,请填写供应商"), QStringLiteral("警告"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes) {
            EdtS->setFocus(Qt::OtherFocusReason);
            return false;
        }
        return true;
    }
    // A name typed but not taken from the list names no account holder.
    if (!chosenSupplier()) {
        Msg::info(QStringLiteral("请从供应商列表中选择供应商！"));
        EdtS->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

bool TfrmStockIn::ReadEntryPrices(TStockInInfo& line, bool allPrices)
{
    // Prices are stored only with direct inspection; there a typed price must be a number.
    const bool strict = directCheck();
    QList<std::pair<QLineEdit*, double*>> boxes{{edtSalePrice, &line.outPrice}, {EdtSalePrice1, &line.outPrice1}};
    if (allPrices)
        boxes << std::pair{edtSalePrice2, &line.outPrice2} << std::pair{edtSalePrice3, &line.outPrice3}
              << std::pair{edtSalePrice4, &line.outPrice4} << std::pair{edtPFPrice, &line.pfPrice};
    for (const auto& [box, value] : boxes) {
        if (box->text().trimmed().isEmpty()) {
            *value = 0;
            continue;
        }
        const auto v = Money::parsePrice(box->text());
        if (!v && strict) {
            Msg::error(QString::fromUtf8(BadInputText));
            box->setFocus(Qt::OtherFocusReason);
            return false;
        }
        *value = v.value_or(0);
    }
    return true;
}

void TfrmStockIn::ReadEntryLine(TStockInInfo& l, double amount, double price) const
{
    l.code = edtPY->text();
    l.drugId = m_drugId;
    l.drugName = edtName->text();
    l.drugSpec = edtSpec->text();
    l.drugUnit = EdtUnit->text();
    l.medicamentType = edtJX->text();
    l.manufacturer = edtSCQY->text();
    l.passNo = edtPassNo->text();
    l.stockDate = DTP_StockDate->date();
    l.amount = amount;
    l.stockPrice = price;
    l.productNo = edtSCPH->text();
    l.ticketNo = edtTicketNo->text();
    l.stockNo = edtStockNo->text();
    l.productDate = ProduceDate->date();
    l.validDate = DTPValidTime->date();
    l.quality = CBQuality->currentText();
    l.package = CBBZ->currentText();
    l.conclusion = CBConclusion->currentText();
    l.cabinet = chosenCabinet();
}

bool TfrmStockIn::ReadEntryQuantities(double* amount, double* price)
{
    if (m_drugId == 0) {
        Msg::error(QStringLiteral("请从药品列表中选择药品！"));
        edtPY->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (const auto problem = ReceiptDraft::checkQuantities(edtStockAmount->text(), edtStockPrice->text())) {
        Msg::error(problem->message);
        (problem->field == ReceiptDraft::Field::Price ? edtStockPrice : edtStockAmount)->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const auto a = ParseNumber(edtStockAmount->text());
    const auto p = ParseNumber(edtStockPrice->text());
    FillLineAmount();
    if (edtSumAmount->text().isEmpty()) {
        Msg::error(QStringLiteral("请填写完整信息！"));
        return false;
    }
    *amount = *a;
    *price = *p;
    return true;
}

void TfrmStockIn::BtnOkClick()
{
    if (!CheckSupplierForLine())
        return;
    if (const auto problem = ReceiptDraft::checkDates(ProduceDate->date(), DTPValidTime->date())) {
        Msg::error(problem->message);
        DTPValidTime->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (edtPY->text().isEmpty() || edtStockAmount->text().isEmpty() || edtStockPrice->text().isEmpty()) {
        Msg::error(QStringLiteral("请填写完整信息！"));
        return;
    }
    double amount = 0;
    double price = 0;
    if (!ReadEntryQuantities(&amount, &price))
        return;
    if (m_draft.full()) {
        Msg::error(QStringLiteral("一次最多入库%1笔，请先入库！").arg(MaxReceiptLines));
        return;
    }
    TStockInInfo l;
    if (!ReadEntryPrices(l, true))
        return;
    ReadEntryLine(l, amount, price);
    l.book = edt_Book->text();
    m_draft.add(l);
    RebuildGrid();
    LinesChanged();
    ResetEntry();
    RunDrugSearch();
}

void TfrmStockIn::BtnCancelClick()
{
    ResetEntry();
    RunDrugSearch();
}

void TfrmStockIn::ChooseLine(int row)
{
    if (m_rebuilding || row < 0)
        return;
    if (!m_draft.valid(row)) {
        ResetEntry();
        return;
    }
    const TStockInInfo& l = m_draft.at(row);
    m_chosenLine = row;
    m_drugId = l.drugId;
    edtPY->setText(l.code);
    edtName->setText(l.drugName);
    edtSpec->setText(l.drugSpec);
    EdtUnit->setText(l.drugUnit);
    edtJX->setText(l.medicamentType);
    edtSCQY->setText(l.manufacturer);
    edtPassNo->setText(l.passNo);
    setDateQuiet(ProduceDate, l.productDate);
    edtSCPH->setText(l.productNo);
    setDateQuiet(DTPValidTime, l.validDate);
    edtStockAmount->setText(PlainNumberText(l.amount));
    edtStockPrice->setText(PlainNumberText(l.stockPrice));
    edtSumAmount->setText(MoneyText(l.amount * l.stockPrice));
    edtSalePrice->setText(PlainNumberText(l.outPrice));
    EdtSalePrice1->setText(PlainNumberText(l.outPrice1));
    edtStockNo->setText(l.stockNo);
    CBCabinet->setCurrentIndex(FindComboItem(CBCabinet, l.cabinet));
    edtTicketNo->setText(l.ticketNo);
    CBQuality->setCurrentIndex(FindComboItem(CBQuality, l.quality));
    CBBZ->setCurrentIndex(FindComboItem(CBBZ, l.package));
    CBConclusion->setCurrentIndex(FindComboItem(CBConclusion, l.conclusion));
}

void TfrmStockIn::btnChangeClick()
{
    if (!m_draft.valid(m_chosenLine)) {
        Totals();
        edtCount->setText(QString::number(m_draft.count()));
        return;
    }
    if (const auto problem = ReceiptDraft::checkDates(ProduceDate->date(), DTPValidTime->date())) {
        Msg::error(problem->message);
        DTPValidTime->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (edtName->text().isEmpty() || edtStockAmount->text().isEmpty() || edtStockPrice->text().isEmpty()) {
        Msg::error(QStringLiteral("请填写完整信息！"));
        return;
    }
    double amount = 0;
    double price = 0;
    if (!ReadEntryQuantities(&amount, &price))
        return;
    TStockInInfo changed = m_draft.at(m_chosenLine);
    if (!ReadEntryPrices(changed, false))
        return;
    ReadEntryLine(changed, amount, price);
    m_draft.replace(m_chosenLine, changed);
    RebuildGrid();
    m_rebuilding = true;
    wwStringGrid->setCurrentCell(m_chosenLine, 0);
    m_rebuilding = false;
    Totals();
    edtCount->setText(QString::number(m_draft.count()));
}

void TfrmStockIn::btnDeleteClick()
{
    if (!m_draft.remove(m_chosenLine))
        return;
    RebuildGrid();
    Totals();
    edtCount->setText(QString::number(m_draft.count()));
    ResetEntry();
    if (m_draft.isEmpty())
        ResetTotals();
}

void TfrmStockIn::MoveLine(int from, int to)
{
    if (!m_draft.move(from, to))
        return;
    RebuildGrid();
    ResetEntry();
}

void TfrmStockIn::RebuildGrid()
{
    m_rebuilding = true;
    wwStringGrid->clearContents();
    wwStringGrid->setRowCount(static_cast<int>(m_draft.count()) + 1);
    for (int r = 0; r < m_draft.count(); ++r) {
        const TStockInInfo& l = m_draft.at(r);
        const QString cells[] = {QString(),
                                 l.stockDate.toString(QStringLiteral("yyyy-MM-dd")),
                                 l.drugName,
                                 l.drugSpec,
                                 PlainNumberText(l.amount),
                                 PlainNumberText(l.stockPrice),
                                 PlainNumberText(l.amount * l.stockPrice),
                                 l.productNo,
                                 CurrentOperator.OperName};
        for (int c = 0; c < 9; ++c)
            wwStringGrid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    wwStringGrid->setCurrentCell(-1, -1);
    m_rebuilding = false;
}

void TfrmStockIn::LinesChanged()
{
    EdtS->setEnabled(false);
    CB_Check->setEnabled(false);
    Totals();
    edtCount->setText(QString::number(m_draft.count()));
}

void TfrmStockIn::ResetEntry()
{
    for (QLineEdit* e : {static_cast<QLineEdit*>(edtPY), edtName, edtSpec, EdtUnit, edtJX, edtPassNo, edtSCQY, edtSCPH, edtStockNo,
                         edtTicketNo, edtStockAmount, edtStockPrice, edtSumAmount, edt_Book})
        e->clear();
    lblBook->hide();
    edt_Book->hide();
    setDateQuiet(ProduceDate, QDate::currentDate());
    setDateQuiet(DTPValidTime, QDate::currentDate());
    edtSalePrice->setText(QStringLiteral("0"));
    for (QLineEdit* e : {EdtSalePrice1, edtSalePrice2, edtSalePrice3, edtSalePrice4, edtPFPrice})
        e->clear();
    for (QComboBox* c : {CBQuality, CBBZ, CBConclusion})
        c->setCurrentIndex(FindComboItem(c, Qualified));
    m_drugId = 0;
    m_drugValidMonths = 0;
    m_chosenLine = -1;
    edtPY->setFocus(Qt::OtherFocusReason);
}

void TfrmStockIn::ResetTotals()
{
    for (QLineEdit* e : {edtAccept, edtPaid, edtPaidTotal, edtCash, edtPaidTemp, edtAcceptTemp})
        e->setText(QStringLiteral("0.00"));
    edtCount->setText(QStringLiteral("0"));
    EdtS->clearPicked();
    EdtS->setEnabled(true);
    CB_Check->setEnabled(true);
}

void TfrmStockIn::Totals()
{
    edtPaidTotal->setText(MoneyText(m_draft.total()));
    showBalance(m_draft.balance(ParseNumber(edtCash->text()).value_or(0)));
}

void TfrmStockIn::showBalance(const Money::Split& s)
{
    edtPaidTemp->setText(MoneyText(s.payable));
    edtAcceptTemp->setText(MoneyText(s.receivable));
}

bool TfrmStockIn::CashChanged()
{
    const auto c = ParseNumber(edtCash->text());
    if (!c) {
        Msg::error(QString::fromUtf8(BadInputText));
        edtCash->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const double t = ParseNumber(edtPaidTotal->text()).value_or(0);
    showBalance(Money::splitNet(*c - t));
    return true;
}

void TfrmStockIn::SupplierPicked()
{
    const auto supplier = chosenSupplier();
    if (!supplier)
        return;
    QString err;
    const auto balance = ReadSupplierBalance(DM().db(), supplier->id, &err);
    if (!balance) {
        if (!err.isEmpty())
            DM().reportError();
        return;
    }
    edtAccept->setText(MoneyText(balance->receive));
    edtPaid->setText(MoneyText(balance->pay));
}

void TfrmStockIn::BtnStockInClick()
{
    // With direct inspection every line becomes stock at its own place: none may lack one.
    if (directCheck() && (CBCabinet->currentIndex() < 0 || m_draft.lineWithoutPlace())) {
        Msg::error(QStringLiteral("仓库不能为空！请重新入库！"));
        return;
    }
    if (!EdtS->text().trimmed().isEmpty() && !chosenSupplier()) {
        Msg::info(QStringLiteral("请从供应商列表中选择供应商！"));
        if (EdtS->isEnabled())
            EdtS->setFocus(Qt::OtherFocusReason);
        return;
    }
    const auto cash = ParseNumber(edtCash->text());
    if (!cash) {
        Msg::error(QString::fromUtf8(BadInputText));
        edtCash->setFocus(Qt::OtherFocusReason);
        return;
    }
    QString question = QStringLiteral("本次进货总金额：") + edtPaidTotal->text() + QStringLiteral(", 现金支付") + edtCash->text();
    if (edtAcceptTemp->text() != QLatin1String("0.00"))
        question += QStringLiteral(", 本期应收") + edtAcceptTemp->text();
    else
        question += QStringLiteral(", 本期应付") + edtPaidTemp->text();
    if (!Msg::askOkCancel(question))
        return;

    ReceiptCommit c;
    c.lines = m_draft.lines();
    c.directCheck = directCheck();
    c.supplier = chosenSupplier();
    c.cash = *cash;
    c.operId = CurrentOperator.Oper_ID;
    c.now = QDateTime::currentDateTime();
    const ReceiptResult r = CommitReceipt(DM().db(), c);
    if (!r.ok) {
        // Nothing was written: the pending lines stay for another try.
        qWarning("receipt commit failed: %s", qPrintable(r.error));
        Msg::error(QString::fromUtf8(DbErrorText));
        return;
    }
    m_draft.clear();
    RebuildGrid();
    ResetTotals();
    ResetEntry();
    RunDrugSearch();
}

void TfrmStockIn::BitBtn1Click()
{
    Tfrm_StockCheck* w = frm_StockCheck();
    // A window of its own, but owned by the main window: it never keeps the program running
    // after the main window has closed.
    if (w->parentWidget() != window())
        w->setParent(window(), Qt::Window);
    w->showMaximized();
    w->raise();
    w->activateWindow();
}

void TfrmStockIn::CBB_PlanNoChange()
{
    std::optional<SupplierInfoRow> s;
    if (!ContractSupplier(DM().db(), CBB_PlanNo->currentText(), &s)) {
        DM().reportError();
        return;
    }
    if (!s)
        return;
    EdtS->setPicked(s->id, s->name);
    edtAccept->setText(MoneyText(s->receive));
    edtPaid->setText(MoneyText(s->pay));
}

void TfrmStockIn::Btn_importClick()
{
    if (ProduceDate->date() > DTPValidTime->date()) {
        Msg::error(QStringLiteral("请填写正确的有效期！"));
        return;
    }
    if (CBB_PlanNo->currentText().trimmed().isEmpty()) {
        Msg::info(QStringLiteral("请先选择采购合同！"));
        return;
    }
    const auto rows = ContractLines(DM().db(), CBB_PlanNo->currentText());
    if (!rows) {
        DM().reportError();
        return;
    }
    if (rows->isEmpty()) {
        Msg::info(QStringLiteral("采购单中无数据，请手动入库！"));
        CBB_PlanNo->setCurrentIndex(-1);
        CB_import->setChecked(false);
        CBB_PlanNo->setEnabled(false);
        Btn_import->setEnabled(false);
        return;
    }
    if (m_draft.count() + rows->size() > MaxReceiptLines) {
        Msg::error(QStringLiteral("一次最多入库%1笔，请先入库！").arg(MaxReceiptLines));
        return;
    }
    ProgressBar1->setMaximum(static_cast<int>(rows->size()));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    for (const ContractLine& row : *rows) {
        TStockInInfo l;
        // Sale prices and place from the drug's own last storage row, as taking the drug by hand
        // fills them: the entry boxes hold the reset zeros here.
        std::optional<StoragePrices> prices;
        if (!LastStoragePrices(DM().db(), row.drugId, &prices)) {
            DM().reportError();
            break;
        }
        if (prices) {
            l.outPrice = prices->outPrice;
            l.outPrice1 = prices->outPrice1;
            l.outPrice2 = prices->outPrice2;
            l.outPrice3 = prices->outPrice3;
            l.outPrice4 = prices->outPrice4;
            l.pfPrice = prices->pfPrice;
        }
        l.code = edtPY->text();
        l.drugId = row.drugId;
        l.drugName = row.drugName;
        l.drugSpec = row.drugSpec;
        l.drugUnit = row.drugUnit;
        l.medicamentType = row.medicamentType;
        l.passNo = row.passNo;
        l.manufacturer = row.manufacturer;
        l.amount = row.amount;
        l.stockPrice = row.price;
        l.stockDate = DTP_StockDate->date();
        l.productDate = ProduceDate->date();
        l.productNo = DefaultProductNo(ProduceDate->date());
        l.ticketNo = edtTicketNo->text();
        l.stockNo = edtStockNo->text();
        l.validDate = DTPValidTime->date();
        l.quality = CBQuality->currentText();
        l.package = CBBZ->currentText();
        l.conclusion = CBConclusion->currentText();
        l.book = edt_Book->text();
        // The drug's place when the operator may put stock there, else the place chosen.
        const QString place = prices ? prices->cabinet.trimmed() : QString();
        l.cabinet = !place.isEmpty() && FindComboItem(CBCabinet, place) >= 0 ? place : chosenCabinet();
        m_draft.add(l);
        RebuildGrid();
        LinesChanged();
        ResetEntry();
        RunDrugSearch();
        lblImport->setText(QStringLiteral("正在导入：") + row.drugName);
        ProgressBar1->setValue(ProgressBar1->value() + 1);
        QApplication::processEvents();
    }
    CB_import->setChecked(false);
    Btn_import->setEnabled(false);
    lblImport->clear();
    ProgressBar1->setValue(0);
    ProgressBar1->hide();
}

TfrmStockIn* frmStockIn()
{
    static QPointer<TfrmStockIn> instance;
    if (!instance)
        instance = new TfrmStockIn;
    return instance;
}
