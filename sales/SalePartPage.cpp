#include "sales/SalePartPage.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Money.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/ui/QueryList.h"
#include "sales/CustomerDisplay.h"
#include "sales/SaleLines.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// ---- Shared by the herbal and opened-pack pages ---------------------------------------------

bool IsEnterKey(QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

std::vector<ListColumn> PartStockColumns(bool salePage)
{
    const auto c = [](const char* f, const char* title, int chars, const char* fmt = ColFmt::Text) {
        return ListColumn{QLatin1String(f), QString::fromUtf8(title), chars * 8 + 8, QString::fromUtf8(fmt)};
    };
    std::vector<ListColumn> cols{c("PartName", "拆零药品名", 16), c("PartSpec", "规格", 12), c("DrugKind", "类型", 8),
                                 c("DrugUnit", "单位", 8), c("OutPrice", "零售价", 9, ColFmt::Price4),
                                 c("StockAmount", "库存量", 6, ColFmt::Money), c("ValidTime", "有效期至", 10)};
    if (salePage)
        for (const ListColumn& l : {c("Manufacturer", "生产企业", 16), c("ProductNo", "批号生产", 10),
                                    c("StockDate", "进货日期", 10, ColFmt::Date), c("CabinetName", "货柜", 8)})
            cols.push_back(l);
    else
        for (const ListColumn& l : {c("CabinetName", "货柜", 8), c("ProductNo", "批号生产", 10), c("StockDate", "进货日期", 10, ColFmt::Date)})
            cols.push_back(l);
    return cols;
}

QLineEdit* SaleReadOnlyEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

SaleEntryGroup BuildSaleEntryGroup(QWidget* parent, const char* amountLabel, const std::array<const char*, 9>& names)
{
    SaleEntryGroup e;
    e.box = new QGroupBox(QStringLiteral("药品信息："), parent);
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    e.code = named(new QLineEdit(e.box), names[0]);
    e.amount = named(new QLineEdit(e.box), names[1]);
    e.unit = named(new QLabel(e.box), names[2]);
    e.price = named(new QLineEdit(e.box), names[3]);
    e.name = SaleReadOnlyEdit(e.box, names[4]);
    e.spec = SaleReadOnlyEdit(e.box, names[5]);
    e.saler = named(new QComboBox(e.box), names[6]);
    e.card = named(new QLineEdit(e.box), names[7]);
    e.customer = named(new QComboBox(e.box), names[8]);

    QGroupBox* box = e.box;
    auto label = [box](const char* text) { return new QLabel(QString::fromUtf8(text), box); };
    QGridLayout* g = e.grid = new QGridLayout(box);
    g->addWidget(label("药品代码"), 0, 0);
    g->addWidget(e.code, 0, 1);
    g->addWidget(label(amountLabel), 0, 2);
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(e.amount);
    amountRow->addWidget(e.unit);
    g->addLayout(amountRow, 0, 3);
    g->addWidget(label("单价"), 0, 4);
    g->addWidget(e.price, 0, 5);
    g->addWidget(label("通 用 名"), 1, 0);
    g->addWidget(e.name, 1, 1);
    g->addWidget(label("规  格"), 1, 2);
    g->addWidget(e.spec, 1, 3);
    g->addWidget(label("销售员"), 1, 4);
    g->addWidget(e.saler, 1, 5);
    g->addWidget(label("卡  号"), 2, 0);
    g->addWidget(e.card, 2, 1);
    g->addWidget(label("客  户"), 2, 2);
    g->addWidget(e.customer, 2, 3);
    return e;
}

QString SaleTakenCode(const QString& typed, const QString& pyCode, const QString& itemCode)
{
    bool number = false;
    typed.toLongLong(&number);
    return typed.size() < 6 || !number ? pyCode : itemCode;
}

SalePeopleBoxes::SalePeopleBoxes(SaleSession* session, QComboBox* saler, QLineEdit* cardNo, QComboBox* customer, QWidget* codeField)
    : QObject(saler)
    , m_session(session)
    , m_saler(saler)
    , m_cardNo(cardNo)
    , m_customer(customer)
    , m_codeField(codeField)
{
    connect(saler, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            m_session->setSalerIndex(index);
    });
    connect(customer, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling || index < 0)
            return;
        if (!m_session->selectCustomerIndex(index))
            showCustomer();
    });
    connect(cardNo, &QLineEdit::textEdited, session, &SaleSession::setCustomerCodeText);
    connect(session, &SaleSession::listsChanged, this, &SalePeopleBoxes::fill);
    connect(session, &SaleSession::salespersonChanged, this, [this] {
        const QSignalBlocker b(m_saler);
        m_saler->setCurrentIndex(m_session->salerIndex());
    });
    connect(session, &SaleSession::customerChanged, this, &SalePeopleBoxes::showCustomer);
    connect(session, &SaleSession::customerCodeChanged, this, &SalePeopleBoxes::showCustomer);
    cardNo->installEventFilter(this);
    customer->installEventFilter(this);
    fill();
}

void SalePeopleBoxes::fill()
{
    m_filling = true;
    m_saler->clear();
    for (const TSalerInfo& s : m_session->salers())
        m_saler->addItem(s.OperName);
    m_saler->setCurrentIndex(m_session->salerIndex());
    m_customer->clear();
    for (const TCustomerInfo& c : m_session->customers())
        m_customer->addItem(c.Name);
    m_filling = false;
    showCustomer();
}

void SalePeopleBoxes::showCustomer()
{
    m_filling = true;
    m_customer->setCurrentIndex(m_session->customer().index);
    m_filling = false;
    if (m_cardNo->text() != m_session->customerCodeText())
        m_cardNo->setText(m_session->customerCodeText());
}

bool SalePeopleBoxes::eventFilter(QObject* o, QEvent* e)
{
    if (IsEnterKey(e)) {
        if (o == m_cardNo) {
            if (m_session->findCustomerByCode(m_cardNo->text()))
                m_codeField->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (o == m_customer) {
            m_codeField->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QObject::eventFilter(o, e);
}

// ---- The opened-pack sale page ------------------------------------------------------------------

TSalePartPage::TSalePartPage(SaleSession* session, QWidget* parent)
    : TSalePage(session, parent)
{
    setObjectName(QStringLiteral("TabSheet3"));
    const SaleEntryGroup entry = BuildSaleEntryGroup(this, "数量", {"edtPY2", "edtAmount2", "LblUnit2", "edtPrice2", "edtName2", "edtSpec2", "CB_Saler2", "EdtNo2", "CBCustomer2"});
    auto* group = entry.box;
    edtPY2 = entry.code;
    edtAmount2 = entry.amount;
    LblUnit2 = entry.unit;
    edtPrice2 = entry.price;
    edtName2 = entry.name;
    edtSpec2 = entry.spec;
    CB_Saler2 = entry.saler;
    EdtNo2 = entry.card;
    CBCustomer2 = entry.customer;

    lines = new SaleLinesPanel(session, {"wwDBGPart", "BitBtn2", "BitBtn5", "CB_Print3", "CB_doublePrint3"}, this);
    lines->setCodeField(edtPY2);
    LMDLEDLabel3 = new QLCDNumber(this);
    LMDLEDLabel3->setObjectName(QStringLiteral("LMDLEDLabel3"));
    LMDLEDLabel3->setDigitCount(12);
    LMDLEDLabel3->setSegmentStyle(QLCDNumber::Flat);
    LMDLEDLabel3->setMinimumHeight(48);
    wwDBGrid5 = new QueryList(this);
    wwDBGrid5->setObjectName(QStringLiteral("wwDBGrid5"));
    wwDBGrid5->setSearchField(edtPY2);
    wwDBGrid5->setColumns(PartStockColumns(true));

    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("总计"), this));
    totalRow->addWidget(LMDLEDLabel3, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(group);
    lay->addWidget(lines, 2);
    lay->addLayout(totalRow);
    lay->addWidget(wwDBGrid5, 3);

    m_people = new SalePeopleBoxes(session, CB_Saler2, EdtNo2, CBCustomer2, edtPY2);
    for (QWidget* w : {static_cast<QWidget*>(edtPY2), static_cast<QWidget*>(edtAmount2), static_cast<QWidget*>(edtPrice2),
                       static_cast<QWidget*>(CB_Saler2)})
        w->installEventFilter(this);
    connect(edtPY2, &QLineEdit::textChanged, this, [this] { SearchPartStock(); });
    connect(wwDBGrid5, &QueryList::rowChosen, this, [this](int, bool byEnter) {
        if (byEnter)
            TakePartRow();
    });
    connect(session, &SaleSession::linesChanged, this, &TSalePartPage::showTotal);
    connect(session, &SaleSession::saleReset, this, [this] {
        clearEntry();
        SearchPartStock();
    });
    connect(session, &SaleSession::stockChanged, this, &TSalePartPage::SearchPartStock);
}

QWidget* TSalePartPage::codeField() const
{
    return edtPY2;
}

void TSalePartPage::formShow()
{
    CB_Saler2->setEnabled(!Settings().uniteSalerOper());
    m_people->fill();
    showTotal();
    clearEntry();
    SearchPartStock();
}

void TSalePartPage::showTotal()
{
    LMDLEDLabel3->display(session().totalText());
}

void TSalePartPage::clearEntry()
{
    m_taken.reset();
    {
        const QSignalBlocker b(edtPY2);
        edtPY2->clear();
    }
    for (QLineEdit* e : {edtSpec2, edtAmount2, edtName2})
        e->clear();
    LblUnit2->clear();
}

void TSalePartPage::SearchPartStock()
{
    PartStockSearch s;
    s.text = edtPY2->text();
    s.operId = CurrentOperator.Oper_ID;
    s.byCode = true;
    wwDBGrid5->setQuery(PartStockSql(DM().dialect(), s), PartStockBinds(s), PartStockOrder());
}

void TSalePartPage::TakePartRow()
{
    if (wwDBGrid5->isEmpty() || wwDBGrid5->currentRowIndex() < 0) {
        Msg::error(QStringLiteral("没有该库存的药,请检查!"));
        edtPY2->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Captured now: the line inserted later is this row, whatever the list shows then.
    m_taken = PartStockRowFrom(wwDBGrid5->currentRecord());
    edtSpec2->setText(m_taken->DrugSpec);
    edtName2->setText(m_taken->DrugName);
    LblUnit2->setText(m_taken->DrugUnit);
    edtAmount2->setText(QStringLiteral("1"));
    edtPrice2->setText(SalePriceText(m_taken->OutPrice));
    {
        const QSignalBlocker b(edtPY2);
        edtPY2->setText(SaleTakenCode(edtPY2->text(), m_taken->PY_Code, m_taken->item_code));
    }
    if (!Settings().uniteSalerOperOff())
        edtAmount2->setFocus(Qt::OtherFocusReason);
    else
        CB_Saler2->setFocus(Qt::OtherFocusReason);
    edtAmount2->selectAll();
}

bool TSalePartPage::CheckPartStock()
{
    if (!m_taken) {
        edtPY2->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const auto q = ParseNumber(edtAmount2->text());
    if (!q) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    if (*q <= 0) {
        Msg::error(QStringLiteral("请输入大于0的数值!"));
        return false;
    }
    QString error;
    const auto free = FreePartStock(DM().db(), m_taken->AutoIndex, &error);
    if (!free) {
        qWarning("database error: %s", qPrintable(error));
        DM().reportError();
        return false;
    }
    if (Money::roundQuantity(*q) > Money::roundQuantity(*free)) {
        Msg::error(QStringLiteral("库存不够"));
        return false;
    }
    if (!Settings().salePriceLocked() || CurrentOperator.OperLevel)
        edtPrice2->setFocus(Qt::OtherFocusReason);
    else
        AddPartSaleLine();
    return true;
}

bool TSalePartPage::AddPartSaleLine()
{
    if (!m_taken) {
        edtPY2->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const auto price = ParseNumber(edtPrice2->text());
    if (!price) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    if (*price <= 0) {
        Msg::error(QStringLiteral("请输入大于0的数值!"));
        return false;
    }
    if (session().salerIndex() < 0) {
        Msg::error(QStringLiteral("请选择销售人员"));
        focusAfterMessage(CB_Saler2);
        return false;
    }
    const auto q = ParseNumber(edtAmount2->text());
    if (!q) {
        Msg::error(QString::fromUtf8(BadInputText));
        return false;
    }
    NewPartLine line;
    line.row = *m_taken;
    line.amount = *q;
    line.outPrice = *price;
    line.operId = CurrentOperator.Oper_ID;
    line.salerId = session().salerId();
    QString error;
    switch (AddPartLineToTemp(DM().db(), line, &error)) {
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
    SendToCustomerDisplay(QStringLiteral("Price"), edtPrice2->text());
    session().refresh();
    clearEntry();
    SearchPartStock();
    edtPY2->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TSalePartPage::eventFilter(QObject* o, QEvent* e)
{
    if (IsEnterKey(e)) {
        if (o == edtPY2) {
            if (edtPY2->text().isEmpty())
                session().startSettlement();
            else
                wwDBGrid5->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (o == CB_Saler2) {
            if (!Settings().uniteSalerOperOff())
                return true;
            if (CB_Saler2->currentIndex() >= 0) {
                edtAmount2->setFocus(Qt::OtherFocusReason);
            } else {
                Msg::error(QStringLiteral("选择销售人！"));
                CB_Saler2->setFocus(Qt::OtherFocusReason);
            }
            return true;
        }
        if (o == edtAmount2) {
            CheckPartStock();
            return true;
        }
        if (o == edtPrice2) {
            AddPartSaleLine();
            return true;
        }
    }
    if (leavesPrice(e) && o == edtPrice2 && !edtPrice2->text().isEmpty()) {
        SendToCustomerDisplay(QStringLiteral("Price"), edtPrice2->text());
        edtPrice2->clear();
    }
    return TSalePage::eventFilter(o, e);
}
