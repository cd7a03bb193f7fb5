#include "sales/SaleHerbalPage.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/ui/QueryList.h"
#include "sales/CustomerDisplay.h"
#include "sales/SaleLines.h"
#include "sales/SalePartPage.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSaleHerbalPage::TSaleHerbalPage(SaleSession* session, QWidget* parent)
    : TSalePage(session, parent)
{
    setObjectName(QStringLiteral("TabSheet2"));
    const SaleEntryGroup entry = BuildSaleEntryGroup(this, "付数", {"edtPY1", "edtAmount1", "LblUnit1", "edtPrice1", "edtName1", "edtSpec1", "CB_Saler1", "EdtCNo1", "CBCustomer1"});
    auto* group = entry.box;
    edtPY1 = entry.code;
    edtAmount1 = entry.amount;
    LblUnit1 = entry.unit;
    edtPrice1 = entry.price;
    edtName1 = entry.name;
    edtSpec1 = entry.spec;
    CB_Saler1 = entry.saler;
    EdtCNo1 = entry.card;
    CBCustomer1 = entry.customer;

    lines = new SaleLinesPanel(session, {"wwDBGrid4", "BitBtn4", "BitBtn6", "CB_Print2", "CB_doublePrint2"}, this);
    lines->setCodeField(edtPY1);
    LMDLEDLabel2 = new QLCDNumber(this);
    LMDLEDLabel2->setObjectName(QStringLiteral("LMDLEDLabel2"));
    LMDLEDLabel2->setDigitCount(12);
    LMDLEDLabel2->setSegmentStyle(QLCDNumber::Flat);
    LMDLEDLabel2->setMinimumHeight(48);
    btnRecipe1 = new QPushButton(QStringLiteral("处方登记"), this);
    btnRecipe1->setObjectName(QStringLiteral("btnRecipe1"));
    btnRecipe1->setFocusPolicy(Qt::NoFocus);
    btnRecipe1->setEnabled(false); // comes with the prescription page
    wwDBGrid3 = new QueryList(this);
    wwDBGrid3->setObjectName(QStringLiteral("wwDBGrid3"));
    wwDBGrid3->setSearchField(edtPY1);
    const auto c = [](const char* f, const char* title, int chars) {
        return ListColumn{QLatin1String(f), QString::fromUtf8(title), chars * 8 + 8};
    };
    wwDBGrid3->setColumns({c("DrugName", "通用名", 20), c("DrugSpec", "药品规格", 16), c("DrugType", "类型", 8), c("DrugApply", "适用症", 32)});

    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("总计"), this));
    totalRow->addWidget(LMDLEDLabel2, 1);
    totalRow->addWidget(btnRecipe1);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(group);
    lay->addWidget(lines, 2);
    lay->addLayout(totalRow);
    lay->addWidget(wwDBGrid3, 3);

    m_people = new SalePeopleBoxes(session, CB_Saler1, EdtCNo1, CBCustomer1, edtPY1);
    for (QWidget* w : {static_cast<QWidget*>(edtPY1), static_cast<QWidget*>(edtAmount1), static_cast<QWidget*>(edtPrice1)})
        w->installEventFilter(this);
    connect(edtPY1, &QLineEdit::textChanged, this, [this] { SearchHerbalDrugs(); });
    connect(wwDBGrid3, &QueryList::rowChosen, this, [this](int, bool byEnter) {
        if (byEnter)
            TakeCompound();
    });
    connect(btnRecipe1, &QPushButton::clicked, this, &TSaleHerbalPage::recipeRequested);
    connect(session, &SaleSession::linesChanged, this, &TSaleHerbalPage::showTotal);
    connect(session, &SaleSession::saleReset, this, [this] {
        clearEntry();
        SearchHerbalDrugs();
    });
}

QWidget* TSaleHerbalPage::codeField() const
{
    return edtPY1;
}

void TSaleHerbalPage::formShow()
{
    CB_Saler1->setEnabled(!Settings().uniteSalerOper());
    m_people->fill();
    showTotal();
    clearEntry();
    SearchHerbalDrugs();
}

void TSaleHerbalPage::showTotal()
{
    LMDLEDLabel2->display(session().totalText());
}

void TSaleHerbalPage::clearEntry()
{
    m_compound = 0;
    m_doses = 0;
    m_allocation = HerbalAllocation();
    {
        const QSignalBlocker b(edtPY1);
        edtPY1->clear();
    }
    for (QLineEdit* e : {edtSpec1, edtAmount1, edtName1})
        e->clear();
    LblUnit1->clear();
}

void TSaleHerbalPage::SearchHerbalDrugs()
{
    const Dialect d = DM().dialect();
    QString sql = QStringLiteral("select D.*, '' as ProductNo from DrugInfo D where D.IsHerbal=1");
    BindList binds;
    const QString t = edtPY1->text();
    if (!t.isEmpty()) {
        const QString p = t + QLatin1Char('%');
        sql += QStringLiteral(" and (") + d.ciLike(QStringLiteral("D.PY_Code"), QStringLiteral(":p1")) + QStringLiteral(" or ")
               + d.ciLike(QStringLiteral("D.D_Code"), QStringLiteral(":p2")) + QStringLiteral(" or ")
               + d.ciLike(QStringLiteral("D.Item_Code"), QStringLiteral(":p3")) + QLatin1Char(')');
        binds = {{QStringLiteral(":p1"), p}, {QStringLiteral(":p2"), p}, {QStringLiteral(":p3"), p}};
    }
    wwDBGrid3->setQuery(sql, binds, QStringLiteral("D.DrugName"));
}

void TSaleHerbalPage::TakeCompound()
{
    if (wwDBGrid3->isEmpty() || wwDBGrid3->currentRowIndex() < 0) {
        Msg::error(QStringLiteral("没有该库存的药,请检查!"));
        edtPY1->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QSqlRecord r = wwDBGrid3->currentRecord();
    const auto s = [&r](const char* f) { return r.value(QLatin1String(f)).toString().trimmed(); };
    m_compound = r.value(QStringLiteral("Drug_ID")).toInt();
    edtSpec1->setText(s("DrugSpec"));
    edtName1->setText(s("DrugName"));
    LblUnit1->setText(s("DrugUnit"));
    edtAmount1->setText(QStringLiteral("1"));
    {
        const QSignalBlocker b(edtPY1);
        edtPY1->setText(SaleTakenCode(edtPY1->text(), s("PY_code"), s("item_code")));
    }
    if (AllocateHerbalBatches(1))
        edtPrice1->setText(SalePriceText(m_allocation.price));
    edtAmount1->setFocus(Qt::OtherFocusReason);
    edtAmount1->selectAll();
}

bool TSaleHerbalPage::AllocateHerbalBatches(double doses)
{
    m_allocation = HerbalAllocation();
    m_doses = doses;
    SaleStockSearch places;
    places.operId = CurrentOperator.Oper_ID;
    places.countersOnly = Settings().cabinetSplit();
    QString error;
    const auto stock = LoadHerbalStock(DM().db(), m_compound, places, &error);
    if (!stock) {
        qWarning("database error: %s", qPrintable(error));
        DM().reportError();
        return false;
    }
    m_allocation = HerbalAllocator::allocate(*stock, doses);
    switch (m_allocation.status) {
    case HerbalAllocation::Allocated:
        return true;
    case HerbalAllocation::BadDoses:
        Msg::error(QStringLiteral("请输入大于0的数值!"));
        break;
    case HerbalAllocation::NoComponents:
    case HerbalAllocation::Short:
        Msg::error(m_allocation.shortageText() + QStringLiteral(",库存不够"));
        break;
    }
    focusAfterMessage(edtAmount1);
    return false;
}

void TSaleHerbalPage::edtAmount1KeyDown()
{
    const auto doses = ParseNumber(edtAmount1->text());
    if (!doses) {
        Msg::error(QString::fromUtf8(BadInputText));
        return;
    }
    if (m_compound == 0)
        return;
    if (!AllocateHerbalBatches(*doses))
        return;
    edtPrice1->setText(SalePriceText(m_allocation.price / *doses));
    edtPrice1->setFocus(Qt::OtherFocusReason);
}

bool TSaleHerbalPage::AddHerbalLine()
{
    const auto price = ParseNumber(edtPrice1->text());
    if (!price) {
        Msg::error(QString::fromUtf8(BadInputText));
        edtPrice1->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (*price <= 0) {
        Msg::error(QStringLiteral("请输入大于0的数值!"));
        return false;
    }
    if (session().salerIndex() < 0) {
        Msg::error(QStringLiteral("请选择销售人员"));
        focusAfterMessage(CB_Saler1);
        return false;
    }
    // Only a compound whose doses, as the field shows them, were spread over its batches
    // makes a line.
    if (m_compound == 0) {
        focusAfterMessage(edtPY1);
        return false;
    }
    const auto doses = ParseNumber(edtAmount1->text());
    if (!doses) {
        Msg::error(QString::fromUtf8(BadInputText));
        focusAfterMessage(edtAmount1);
        return false;
    }
    if ((*doses != m_doses || !m_allocation.ok()) && !AllocateHerbalBatches(*doses))
        return false;
    NewHerbalLine line;
    line.compoundId = m_compound;
    line.doses = m_doses;
    line.outPrice = *price;
    line.operId = CurrentOperator.Oper_ID;
    line.salerId = session().salerId();
    line.countersOnly = Settings().cabinetSplit();
    QString error;
    const HerbalLineResult r = AddHerbalLineToTemp(DM().db(), line, &error);
    switch (r.status) {
    case AddLineResult::Added:
        break;
    case AddLineResult::NotEnoughStock:
        Msg::error(r.allocation.shortageText() + QStringLiteral(",库存不够"));
        focusAfterMessage(edtAmount1);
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
    SearchHerbalDrugs();
    edtPY1->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TSaleHerbalPage::eventFilter(QObject* o, QEvent* e)
{
    if (IsEnterKey(e)) {
        if (o == edtPY1) {
            if (edtPY1->text().isEmpty())
                session().startSettlement();
            else
                wwDBGrid3->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (o == edtAmount1) {
            edtAmount1KeyDown();
            return true;
        }
        if (o == edtPrice1) {
            AddHerbalLine();
            return true;
        }
    }
    if (leavesPrice(e) && o == edtPrice1 && !edtPrice1->text().isEmpty()) {
        SendToCustomerDisplay(QStringLiteral("Price"), edtPrice1->text());
        edtPrice1->clear();
    }
    return TSalePage::eventFilter(o, e);
}
