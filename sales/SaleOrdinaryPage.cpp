#include "sales/SaleOrdinaryPage.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/ui/QueryList.h"
#include "sales/CustomerDisplay.h"
#include "sales/GridLayout.h"
#include "sales/SaleLines.h"
#include "sales/SalePartPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString LayoutSection = QStringLiteral("frmSalewwDBGrid1");

struct SearchColumn {
    const char* field;
    const char* title;
    int chars;
    const char* format;
};

// Every column of the search list, shown while no layout is stored: first what the cashier
// reads to pick a batch (which drug, how much is left, the price, which batch and where), then
// the rest.
constexpr SearchColumn SearchColumns[] = {
    {"DrugName", "通用名", 20, ColFmt::Text},
    {"DrugSpec", "规格", 12, ColFmt::Text},
    {"DrugUnit", "单位", 5, ColFmt::Text},
    {"StockAmount", "库存量", 8, ColFmt::Money},
    {"OutPrice", "零售价", 9, ColFmt::Price4},
    {"ProductNo", "批号", 10, ColFmt::Text},
    {"ValidTime", "有效期", 8, ColFmt::Text},
    {"CabinetName", "货位", 10, ColFmt::Text},
    {"Manufacturer", "生产企业", 20, ColFmt::Text},
    {"OutPrice1", "会员价1", 9, ColFmt::Price4},
    {"SecondName", "简称", 12, ColFmt::Text},
    {"DrugKind", "类型", 8, ColFmt::Text},
    {"IsRecipe", "处方药", 6, ColFmt::YesNo},
    {"IsSpecial", "特殊药品", 6, ColFmt::YesNo},
    {"QryType", "查找方式", 6, ColFmt::Text},
    {"AutoIndex", "库存号", 7, ColFmt::Text},
    {"Stock_Index", "入库号", 17, ColFmt::Text},
    {"Drug_ID", "药品编号", 7, ColFmt::Text},
    {"PY_Code", "拼音码", 10, ColFmt::Text},
    {"d_Code", "五笔码", 10, ColFmt::Text},
    {"item_code", "条形码", 14, ColFmt::Text},
    {"StockDate", "入库日期", 10, ColFmt::Date},
    {"InPrice", "进价", 9, ColFmt::Text},
    {"OutPrice2", "会员价2", 9, ColFmt::Price4},
    {"OutPrice3", "会员价3", 9, ColFmt::Price4},
    {"OutPrice4", "会员价4", 9, ColFmt::Price4},
    {"PFPrice", "批发价", 8, ColFmt::Text},
};

const SearchColumn* searchColumn(const QString& field)
{
    for (const SearchColumn& c : SearchColumns)
        if (field.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

bool isEnter(QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TSaleOrdinaryPage::TSaleOrdinaryPage(SaleSession* session, QWidget* parent)
    : TSalePage(session, parent)
{
    setObjectName(QStringLiteral("TabSheet1"));
    const SaleEntryGroup entry = BuildSaleEntryGroup(this, "数量", {"edtPY", "edtAmount", "LblUnit", "edtPrice", "edtName", "edtSpec", "CB_Saler", "EdtCNo", "CBCustomer"});
    auto* group = entry.box;
    edtPY = entry.code;
    edtAmount = entry.amount;
    LblUnit = entry.unit;
    edtPrice = entry.price;
    edtName = entry.name;
    edtSpec = entry.spec;
    CB_Saler = entry.saler;
    EdtCNo = entry.card;
    CBCustomer = entry.customer;
    Label53 = new QLabel(QStringLiteral("会员价"), group);
    Label53->setObjectName(QStringLiteral("Label53"));
    edt_hyPrice = SaleReadOnlyEdit(group, "edt_hyPrice");
    edtOnce = new QLineEdit(QStringLiteral("1"), group);
    edtOnce->setObjectName(QStringLiteral("edtOnce"));
    edtOnce->hide();
    Label53->hide();
    edt_hyPrice->hide();
    entry.grid->addWidget(Label53, 0, 6);
    entry.grid->addWidget(edt_hyPrice, 0, 7);

    lines = new SaleLinesPanel(session, {"wwDBGrid2", "BitBtn1", "BitBtn3", "CB_Print1", "CB_doublePrint1"}, this);
    lines->setCodeField(edtPY);

    LMDLEDLabel1 = new QLCDNumber(this);
    LMDLEDLabel1->setObjectName(QStringLiteral("LMDLEDLabel1"));
    LMDLEDLabel1->setDigitCount(12);
    LMDLEDLabel1->setSegmentStyle(QLCDNumber::Flat);
    LMDLEDLabel1->setMinimumHeight(48);
    btnRecipe = new QPushButton(QStringLiteral("处方登记"), this);
    btnRecipe->setObjectName(QStringLiteral("btnRecipe"));
    btnRecipe->setFocusPolicy(Qt::NoFocus);

    wwDBGrid1 = new QueryList(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setSearchField(edtPY);
    wwDBGrid1->setPageRows(StreamModel::TypingPageSize);
    wwDBGrid1->horizontalHeader()->setSectionsMovable(true);

    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("总计"), this));
    totalRow->addWidget(LMDLEDLabel1, 1);
    totalRow->addWidget(btnRecipe);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(group);
    lay->addWidget(lines, 2);
    lay->addLayout(totalRow);
    lay->addWidget(wwDBGrid1, 3);

    for (QWidget* w : {static_cast<QWidget*>(edtPY), static_cast<QWidget*>(edtAmount), static_cast<QWidget*>(edtPrice),
                       static_cast<QWidget*>(CB_Saler), static_cast<QWidget*>(EdtCNo), static_cast<QWidget*>(CBCustomer)})
        w->installEventFilter(this);
    wwDBGrid1->viewport()->installEventFilter(this);
    wwDBGrid1->horizontalHeader()->installEventFilter(this);
    wwDBGrid1->horizontalHeader()->viewport()->installEventFilter(this);

    connect(edtPY, &QLineEdit::textChanged, this, &TSaleOrdinaryPage::edtPYChange);
    connect(wwDBGrid1, &QueryList::rowChosen, this, [this](int, bool byEnter) {
        if (byEnter)
            wwDBGrid1Enter();
    });
    connect(CB_Saler, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The choice is kept whichever way it changes (mouse or keyboard).
        if (!m_filling)
            this->session().setSalerIndex(index);
    });
    connect(CBCustomer, &QComboBox::currentIndexChanged, this, &TSaleOrdinaryPage::CBCustomerChange);
    connect(EdtCNo, &QLineEdit::textEdited, session, &SaleSession::setCustomerCodeText);
    connect(btnRecipe, &QPushButton::clicked, this, &TSaleOrdinaryPage::recipeRequested);

    connect(session, &SaleSession::listsChanged, this, [this] {
        fillSalers();
        fillCustomers();
    });
    connect(session, &SaleSession::salespersonChanged, this, [this] {
        const QSignalBlocker b(CB_Saler);
        CB_Saler->setCurrentIndex(this->session().salerIndex());
    });
    connect(session, &SaleSession::customerChanged, this, &TSaleOrdinaryPage::showCustomer);
    connect(session, &SaleSession::customerCodeChanged, this, [this] {
        if (EdtCNo->text() != this->session().customerCodeText())
            EdtCNo->setText(this->session().customerCodeText());
    });
    connect(session, &SaleSession::linesChanged, this, &TSaleOrdinaryPage::showTotal);
    connect(session, &SaleSession::saleReset, this, [this] {
        clearEntry();
        SearchSaleStock();
    });
    connect(session, &SaleSession::stockChanged, this, &TSaleOrdinaryPage::SearchSaleStock);

    fillSalers();
    fillCustomers();
    showCustomer();
    showTotal();
}

QWidget* TSaleOrdinaryPage::codeField() const
{
    return edtPY;
}

void TSaleOrdinaryPage::fillSalers()
{
    m_filling = true;
    CB_Saler->clear();
    for (const TSalerInfo& s : session().salers())
        CB_Saler->addItem(s.OperName);
    CB_Saler->setCurrentIndex(session().salerIndex());
    m_filling = false;
}

void TSaleOrdinaryPage::fillCustomers()
{
    m_filling = true;
    CBCustomer->clear();
    for (const TCustomerInfo& c : session().customers())
        CBCustomer->addItem(c.Name);
    CBCustomer->setCurrentIndex(session().customer().index);
    m_filling = false;
}

void TSaleOrdinaryPage::showCustomer()
{
    m_filling = true;
    CBCustomer->setCurrentIndex(session().customer().index);
    m_filling = false;
    if (EdtCNo->text() != session().customerCodeText())
        EdtCNo->setText(session().customerCodeText());
    showMemberPrice();
}

void TSaleOrdinaryPage::showMemberPrice()
{
    const bool shown = session().memberPriceShown();
    Label53->setText(session().customer().priceLabel());
    Label53->setVisible(shown);
    edt_hyPrice->setVisible(shown);
    // A customer chosen after the row was taken gets the row's price of that customer.
    if (!shown)
        edt_hyPrice->clear();
    else if (m_taken)
        edt_hyPrice->setText(SalePriceText(MemberPrice(*m_taken, session().memberLevel())));
}

void TSaleOrdinaryPage::showTotal()
{
    LMDLEDLabel1->display(session().totalText());
}

void TSaleOrdinaryPage::clearEntry()
{
    m_taken.reset();
    {
        const QSignalBlocker b(edtPY);
        edtPY->clear();
    }
    edtSpec->clear();
    edtAmount->clear();
    edtOnce->clear();
    edtName->clear();
    edtPrice->clear();
    edt_hyPrice->clear();
    LblUnit->clear();
}

void TSaleOrdinaryPage::formShow()
{
    // Price editing: allowed by the setting, or for the owner.
    const bool editable = !Settings().salePriceLocked()
                          || CurrentOperator.OperLevel;
    edtPrice->setReadOnly(!editable);
    QPalette pal = edtPrice->palette();
    pal.setColor(QPalette::Base, editable ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    edtPrice->setPalette(pal);
    // The cashier is the salesperson.
    CB_Saler->setEnabled(!Settings().uniteSalerOper());
    loadGridLayout();
    showCustomer();
    showTotal();
    SearchSaleStock();
    edtPY->setFocus(Qt::OtherFocusReason);
}

// ---- Stock search ---------------------------------------------------------------------------

SaleStockSearch TSaleOrdinaryPage::stockSearch() const
{
    SaleStockSearch s;
    s.text = edtPY->text();
    s.operId = CurrentOperator.Oper_ID;
    s.countersOnly = Settings().cabinetSplit();
    s.ordinaryPage = true;
    return s;
}

void TSaleOrdinaryPage::SearchSaleStock()
{
    const SaleStockSearch s = stockSearch();
    const SaleStockSearchList list = SaleStockSearchFor(DM().db(), s);
    wwDBGrid1->setQuery(list.sql, list.binds, list.order);
}

bool TSaleOrdinaryPage::exactItemFirst() const
{
    return !edtPY->text().isEmpty() && !wwDBGrid1->isEmpty()
           && wwDBGrid1->valueAt(0, QStringLiteral("QryType")).toString() == QLatin1String("Item");
}

void TSaleOrdinaryPage::edtPYChange(const QString& text)
{
    if (BarcodeInputMode || m_inChange)
        return;
    QString t = text;
    if (t.endsWith(QLatin1Char('\r')) || t.endsWith(QLatin1Char('\n'))) {
        // A scanner's trailing carriage return is not part of the code.
        t.chop(1);
        m_inChange = true;
        edtPY->setText(t);
        m_inChange = false;
    }
    SearchSaleStock();
    // An exact item code is taken at once only when no longer sellable code starts with it:
    // typing "123" must not stop at "12". Otherwise Enter takes it.
    if (!exactItemFirst())
        return;
    bool failed = false;
    if (LongerSellableItemCode(DM().db(), stockSearch(), &failed) || failed)
        return;
    wwDBGrid1->selectRowIndex(0);
    TakeStockRow();
    CheckSaleStock(false);
}

void TSaleOrdinaryPage::edtPYKeyDown()
{
    if (edtPY->text().isEmpty()) {
        session().startSettlement();
        return;
    }
    if (!BarcodeInputMode) {
        if (exactItemFirst()) { // an item code that waited for Enter
            wwDBGrid1->selectRowIndex(0);
            TakeStockRow();
            CheckSaleStock(false);
            return;
        }
        wwDBGrid1->setFocus(Qt::OtherFocusReason);
        return;
    }
    SearchSaleStock();
    if (wwDBGrid1->isEmpty())
        return;
    if (wwDBGrid1->valueAt(0, QStringLiteral("QryType")).toString() != QLatin1String("Item")) {
        wwDBGrid1->setFocus(Qt::OtherFocusReason);
        return;
    }
    wwDBGrid1->selectRowIndex(0);
    TakeStockRow();
    // A shortage was just reported: no second message from the insert.
    if (!CheckSaleStock(false))
        return;
    sendPriceToDisplay();
    AddSaleLine();
}

void TSaleOrdinaryPage::wwDBGrid1Enter()
{
    TakeStockRow();
    CheckSaleStock(false);
}

void TSaleOrdinaryPage::TakeStockRow()
{
    if (wwDBGrid1->isEmpty() || wwDBGrid1->currentRowIndex() < 0) {
        edtPY->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The row is captured now: the line inserted later is this row, whatever the list shows then.
    m_taken = SaleStockRowFrom(wwDBGrid1->currentRecord());
    edtSpec->setText(m_taken->DrugSpec);
    edtName->setText(m_taken->DrugName);
    LblUnit->setText(m_taken->DrugUnit);
    if (edtAmount->text().isEmpty())
        edtAmount->setText(QStringLiteral("1"));
    edtOnce->setText(QStringLiteral("1"));
    edtPrice->setText(SalePriceText(m_taken->OutPrice));
    showMemberPrice();
    edtAmount->setFocus(Qt::OtherFocusReason);
    edtAmount->selectAll();
}

bool TSaleOrdinaryPage::CheckSaleStock(bool addAtOnce)
{
    if (!m_taken)
        return false;
    const auto q = ParseNumber(edtAmount->text());
    const auto d = ParseInt(edtOnce->text());
    if (!q || !d || *d <= 0)
        return false;
    if (*q <= 0) {
        if (addAtOnce) {
            Msg::error(QStringLiteral("请输入大于0的数值!"));
            edtAmount->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }
    QString error;
    const auto free = FreeSaleStock(DM().db(), m_taken->AutoIndex, m_taken->Drug_ID, &error);
    if (!free) {
        qWarning("database error: %s", qPrintable(error));
        DM().reportError();
        return false;
    }
    if (*d * *q > *free + 1e-9) {
        Msg::error(QStringLiteral("库存不够"));
        return false;
    }
    const bool priceLocked = Settings().salePriceLocked()
                             && !CurrentOperator.OperLevel;
    if (priceLocked && addAtOnce)
        AddSaleLine();
    else if (addAtOnce)
        edtPrice->setFocus(Qt::OtherFocusReason);
    else if (Settings().jumpToPrice())
        edtPrice->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TSaleOrdinaryPage::AddSaleLine()
{
    if (!m_taken) {
        edtPY->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const auto q = ParseNumber(edtAmount->text());
    const auto d = ParseInt(edtOnce->text());
    if (!q || !d) {
        Msg::error(QStringLiteral("付数输入有误,请检查!"));
        return false;
    }
    const auto price = ParseNumber(edtPrice->text());
    if (!price) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    if (*price < m_taken->InPrice && !Msg::askYesNo(QStringLiteral("售价应该高于进价，确定要按此价出售吗？"))) {
        edtPrice->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (*d <= 0) {
        Msg::error(QStringLiteral("请输入大于0的整数!"));
        return false;
    }
    if (*q <= 0) {
        Msg::error(QStringLiteral("请输入大于0的数值!"));
        edtAmount->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (session().salerIndex() < 0) {
        Msg::error(QStringLiteral("请选择销售人员"));
        CB_Saler->setFocus(Qt::OtherFocusReason);
        return false;
    }
    double charged = *price;
    if (session().memberPriceShown())
        if (const auto member = ParseNumber(edt_hyPrice->text()))
            charged = *member;
    if (*price <= 0 || charged <= 0) {
        Msg::error(QStringLiteral("请输入大于0的数值!"));
        return false;
    }

    NewSaleLine line;
    line.row = *m_taken;
    line.amount = *q;
    line.once = *d;
    line.outPrice = charged;
    line.operId = CurrentOperator.Oper_ID;
    line.salerId = session().salerId();
    QString error;
    switch (AddSaleLineToTemp(DM().db(), line, &error)) {
    case AddLineResult::Added:
        break;
    case AddLineResult::NotEnoughStock:
        Msg::error(QStringLiteral("库存不够"));
        return false;
    case AddLineResult::BadQuantity:
    case AddLineResult::BadPrice:
        Msg::error(QStringLiteral("请输入大于0的数值!"));
        return false;
    case AddLineResult::Failed:
        qWarning("database error: %s", qPrintable(error));
        DM().reportError();
        return false;
    }
    session().refresh();
    clearEntry();
    SearchSaleStock();
    edtPY->setFocus(Qt::OtherFocusReason);
    return true;
}

// ---- Keys and choices ------------------------------------------------------------------------

void TSaleOrdinaryPage::edtAmountKeyDown()
{
    if (!Settings().uniteSalerOperOff())
        CheckSaleStock(true);
    else
        CB_Saler->setFocus(Qt::OtherFocusReason);
}

void TSaleOrdinaryPage::CB_SalerKeyDown()
{
    if (CB_Saler->currentIndex() >= 0) {
        edtPrice->setFocus(Qt::OtherFocusReason);
        return;
    }
    Msg::error(QStringLiteral("请输入销售员!"), QStringLiteral("错误！"));
    CB_Saler->setFocus(Qt::OtherFocusReason);
}

void TSaleOrdinaryPage::edtPriceKeyDown()
{
    sendPriceToDisplay();
    AddSaleLine();
}

void TSaleOrdinaryPage::EdtCNoKeyDown()
{
    if (session().findCustomerByCode(EdtCNo->text()))
        edtPY->setFocus(Qt::OtherFocusReason);
}

void TSaleOrdinaryPage::CBCustomerChange(int index)
{
    if (m_filling || index < 0)
        return;
    if (!session().selectCustomerIndex(index))
        showCustomer(); // the read failed: the list shows the customer as it was
}

QString TSaleOrdinaryPage::chargedPriceText() const
{
    return edt_hyPrice->isVisibleTo(const_cast<TSaleOrdinaryPage*>(this)) ? edt_hyPrice->text() : edtPrice->text();
}

void TSaleOrdinaryPage::sendPriceToDisplay()
{
    SendToCustomerDisplay(QStringLiteral("Price"), chargedPriceText());
}

bool TSaleOrdinaryPage::eventFilter(QObject* o, QEvent* e)
{
    if (isEnter(e)) {
        if (o == edtPY) {
            edtPYKeyDown();
            return true;
        }
        if (o == edtAmount) {
            edtAmountKeyDown();
            return true;
        }
        if (o == CB_Saler) {
            CB_SalerKeyDown();
            return true;
        }
        if (o == edtPrice) {
            edtPriceKeyDown();
            return true;
        }
        if (o == EdtCNo) {
            EdtCNoKeyDown();
            return true;
        }
        if (o == CBCustomer) {
            edtPY->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    if (e->type() == QEvent::MouseButtonRelease
        && (o == wwDBGrid1->viewport() || o == wwDBGrid1->horizontalHeader() || o == wwDBGrid1->horizontalHeader()->viewport()))
        saveGridLayout();
    return TSalePage::eventFilter(o, e);
}

// ---- Column layout of the search list -------------------------------------------------------------

void TSaleOrdinaryPage::loadGridLayout()
{
    const QFontMetrics fm = wwDBGrid1->horizontalHeader()->fontMetrics();
    const int cw = qMax(1, fm.averageCharWidth());
    // Widths count characters; a column is never narrower than its title.
    auto column = [&](const SearchColumn& c, const QString& title, int chars) {
        return ListColumn{QLatin1String(c.field), title, qMax(chars * cw + 8, fm.horizontalAdvance(title) + 16),
                          QString::fromUtf8(c.format)};
    };
    std::vector<ListColumn> cols;
    for (const GridColumnLayout& l : LoadGridLayout(GridLayoutFile(), LayoutSection))
        if (const SearchColumn* c = searchColumn(l.field))
            cols.push_back(column(*c, l.title, l.widthChars));
    if (cols.empty())
        for (const SearchColumn& c : SearchColumns)
            cols.push_back(column(c, QString::fromUtf8(c.title), c.chars));
    QHeaderView* h = wwDBGrid1->horizontalHeader();
    // Back to the natural order before the stored order is applied.
    for (int v = 0; v < h->count(); ++v)
        if (h->logicalIndex(v) != v)
            h->moveSection(h->visualIndex(v), v);
    wwDBGrid1->setColumns(cols);
}

void TSaleOrdinaryPage::saveGridLayout()
{
    const int cw = qMax(1, wwDBGrid1->horizontalHeader()->fontMetrics().averageCharWidth());
    const auto& cols = wwDBGrid1->listModel()->columns();
    QHeaderView* h = wwDBGrid1->horizontalHeader();
    std::vector<GridColumnLayout> layout;
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (logical < 0 || logical >= static_cast<int>(cols.size()) || h->isSectionHidden(logical))
            continue;
        const ListColumn& c = cols[static_cast<size_t>(logical)];
        layout.push_back({c.field, qMax(1, (h->sectionSize(logical) - 8 + cw / 2) / cw), c.title});
    }
    SaveGridLayout(GridLayoutFile(), LayoutSection, layout);
}
