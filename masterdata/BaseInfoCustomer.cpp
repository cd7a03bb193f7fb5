#include "BaseInfo.h"
#include "BaseInfoParts.h"

#include "BaseInfoData.h"
#include "SupplierCard.h"

#include "MasterdataUtil.h"

#include "app/Common.h"
#include "app/Config.h"
#include "app/DataModule.h"
#include "app/Msg.h"
#include "app/PinyinCodes.h"
#include "app/shell/ScreenRegistry.h"
#include "app/ui/EnterChain.h"
#include "app/ui/Named.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

using namespace masterdata::baseinfo;
using masterdata::rtrim;

// --- customers ---------------------------------------------------------------------------

QWidget* TfrmBaseInfo::buildCustomerPage()
{
    auto* page = new QWidget(this);
    grpCustomer = new QGroupBox(QStringLiteral("基本信息："), page);
    auto* g = new QGridLayout(grpCustomer);
    edtCustName = field(grpCustomer, g, 0, 0, QStringLiteral("客户名称"), "edtCustName");
    edtCard = field(grpCustomer, g, 0, 1, QStringLiteral("会员卡号"), "edtCard");
    edtCustTel = field(grpCustomer, g, 0, 2, QStringLiteral("电  话"), "edtCustTel");
    edtCustAddress = field(grpCustomer, g, 0, 3, QStringLiteral("地  址"), "edtCustAddress");
    edtCustReceive = field(grpCustomer, g, 1, 0, QStringLiteral("当前应收款"), "edtCustReceive");
    edtCustPay = field(grpCustomer, g, 1, 1, QStringLiteral("当前应付款"), "edtCustPay");
    edtCredit = field(grpCustomer, g, 1, 2, QStringLiteral("信用额度"), "edtCredit");
    edtDiscount = field(grpCustomer, g, 1, 3, QStringLiteral("折扣率"), "edtDiscount");
    g->addWidget(new QLabel(QStringLiteral("拼音编码"), grpCustomer), 2, 0);
    edtCustPY = named(new SearchEdit(grpCustomer), "edtCustPY");
    g->addWidget(edtCustPY, 2, 1);
    cbxMember = named(new QCheckBox(QStringLiteral("会员客户"), grpCustomer), "cbxMember");
    cbxWholesale = named(new QCheckBox(QStringLiteral("批发客户"), grpCustomer), "cbxWholesale");
    g->addWidget(cbxMember, 2, 2);
    g->addWidget(cbxWholesale, 2, 3);
    auto* levels = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        cbxLevel[i] = new QCheckBox(QStringLiteral("会员%1").arg(i + 1), grpCustomer);
        cbxLevel[i]->setObjectName(QStringLiteral("cbxLevel%1").arg(i + 1));
        levels->addWidget(cbxLevel[i]);
        connect(cbxLevel[i], &QCheckBox::toggled, this, [this, i](bool on) { levelToggled(i, on); });
    }
    levels->addStretch();
    g->addLayout(levels, 3, 0, 1, 8);
    auto* buttons = new QHBoxLayout;
    btnUpgrade = button(grpCustomer, QStringLiteral("会员升级"), "btnUpgrade");
    btnCustAdd = button(grpCustomer, QStringLiteral("添加"), "btnCustAdd");
    btnCustModify = button(grpCustomer, QStringLiteral("修改"), "btnCustModify");
    btnCustDelete = button(grpCustomer, QStringLiteral("删除"), "btnCustDelete");
    btnCustReset = button(grpCustomer, QStringLiteral("清除"), "btnCustReset");
    for (QPushButton* b : {btnUpgrade, btnCustAdd, btnCustModify, btnCustDelete, btnCustReset})
        buttons->addWidget(b);
    buttons->addStretch();
    g->addLayout(buttons, 4, 0, 1, 8);

    dbgCustomer = named(new QueryList(page), "dbgCustomer");
    dbgCustomer->setColumns({
        {QStringLiteral("Name"), QStringLiteral("客户名称"), 160},
        {QStringLiteral("D_Code"), QStringLiteral("会员卡号"), 100},
        {QStringLiteral("Credit"), QStringLiteral("信用额度"), 70, ColFmt::Money},
        {QStringLiteral("Discount"), QStringLiteral("折扣率"), 60},
        {QStringLiteral("Pay"), QStringLiteral("应付"), 70, ColFmt::Money},
        {QStringLiteral("Receive"), QStringLiteral("应收"), 70, ColFmt::Money},
        {QStringLiteral("Address"), QStringLiteral("地址"), 160},
        {QStringLiteral("Tel"), QStringLiteral("电话"), 90},
        {QStringLiteral("PY_Code"), QStringLiteral("拼音编码"), 80},
    });
    edtCustPY->setList(dbgCustomer);
    dbgCustomer->setSearchField(edtCustPY);
    lblCustomerCount = named(new QLabel(page), "lblCustomerCount");

    auto* lay = new QVBoxLayout(page);
    lay->addWidget(grpCustomer);
    lay->addWidget(dbgCustomer, 1);
    lay->addWidget(lblCustomerCount);

    connect(edtCustName, &QLineEdit::textChanged, this, [this](const QString& name) {
        QString py, wb;
        GetPyAndWbCode(DM().db(), name, py, wb);
        edtCustPY->setText(py);
    });
    connect(edtCustPY, &SearchEdit::searchRequested, this, [this](const QString&) { QueryCustomers(); });
    connect(dbgCustomer, &QueryList::rowChosen, this, &TfrmBaseInfo::loadCustomer);
    connect(cbxMember, &QCheckBox::toggled, this, &TfrmBaseInfo::memberToggled);
    connect(cbxWholesale, &QCheckBox::toggled, this, &TfrmBaseInfo::wholesaleToggled);
    connect(btnUpgrade, &QPushButton::clicked, this, &TfrmBaseInfo::btnUpgradeClick);
    connect(btnCustAdd, &QPushButton::clicked, this, &TfrmBaseInfo::btnCustAddClick);
    connect(btnCustModify, &QPushButton::clicked, this, &TfrmBaseInfo::btnCustModifyClick);
    connect(btnCustDelete, &QPushButton::clicked, this, &TfrmBaseInfo::btnCustDeleteClick);
    connect(btnCustReset, &QPushButton::clicked, this, &TfrmBaseInfo::ClearCustomerFields);

    EnterChain* chain = InstallEnterChain({edtCustName, edtCard, edtCustTel, edtCustAddress}, this);
    chain->link(edtCustAddress, [this]() -> QWidget* { return edtCustReceive->isEnabled() ? edtCustReceive : edtCredit; });
    chain->add({edtCustReceive, edtCustPay, edtCredit, edtDiscount, btnCustAdd});
    return page;
}

bool TfrmBaseInfo::QueryCustomers()
{
    return dbgCustomer->setQuery(QStringLiteral(" select *  from Customer where ")
                                     + DM().dialect().ciLike(QStringLiteral("py_code"), QStringLiteral(":py")),
                                 {{QStringLiteral(":py"), edtCustPY->text() + QLatin1Char('%')}}, QStringLiteral("Name"));
}

void TfrmBaseInfo::ShowCustomerCount()
{
    const auto n = CustomerCount(DM().db());
    lblCustomerCount->setText(n ? QStringLiteral("客户合计：%1人").arg(*n) : QString());
}

void TfrmBaseInfo::memberToggled(bool on)
{
    if (m_settingBoxes)
        return;
    if (on && cbxWholesale->isChecked()) {
        Msg::info(QStringLiteral("不能同时为会员客户和批发客户!"));
        m_settingBoxes = true;
        cbxMember->setChecked(false);
        m_settingBoxes = false;
        return;
    }
    m_settingBoxes = true;
    for (QCheckBox* c : cbxLevel) {
        c->setVisible(on);
        if (!on)
            c->setChecked(false);
    }
    m_settingBoxes = false;
}

void TfrmBaseInfo::wholesaleToggled(bool on)
{
    if (m_settingBoxes)
        return;
    if (on && cbxMember->isChecked()) {
        Msg::info(QStringLiteral("不能同时为会员客户和批发客户!"));
        m_settingBoxes = true;
        cbxWholesale->setChecked(false);
        m_settingBoxes = false;
    }
}

void TfrmBaseInfo::levelToggled(int index, bool on)
{
    if (m_settingBoxes || !on)
        return;
    for (int i = 0; i < 4; ++i) {
        if (i != index && cbxLevel[i]->isChecked()) {
            Msg::info(QStringLiteral("不能同时为两种会员!"));
            m_settingBoxes = true;
            cbxLevel[index]->setChecked(false);
            m_settingBoxes = false;
            return;
        }
    }
}

void TfrmBaseInfo::ClearCustomerFields()
{
    for (QLineEdit* e : {edtCustName, edtCard, edtCustTel, edtCustAddress, static_cast<QLineEdit*>(edtCustPY)})
        e->clear();
    edtCustReceive->setText(QStringLiteral("0"));
    edtCustPay->setText(QStringLiteral("0"));
    edtCredit->setText(QStringLiteral("0"));
    edtDiscount->setText(QStringLiteral("100"));
    edtCustReceive->setEnabled(true);
    edtCustPay->setEnabled(true);
    m_settingBoxes = true;
    cbxMember->setChecked(false);
    cbxWholesale->setChecked(false);
    for (QCheckBox* c : cbxLevel) {
        c->setChecked(false);
        c->setVisible(false);
    }
    m_settingBoxes = false;
    btnCustAdd->setEnabled(true);
    btnCustModify->setEnabled(false);
    btnCustDelete->setEnabled(false);
    m_customerId = QVariant();
    edtCustPY->setFocus();
}

void TfrmBaseInfo::loadCustomer(int row, bool byEnter)
{
    if (row < 0) {
        btnCustAdd->setEnabled(true);
        edtCustName->setFocus();
        return;
    }
    const auto v = [this, row](const char* f) { return dbgCustomer->valueAt(row, QLatin1String(f)); };
    m_customerId = v("Customer_ID");
    edtCustName->setText(rtrim(v("Name").toString()));
    edtCustTel->setText(rtrim(v("Tel").toString()));
    edtCustAddress->setText(rtrim(v("Address").toString()));
    const auto money = [byEnter](const QVariant& x) { return byEnter ? shortest(x) : QString::number(x.toDouble(), 'f', 2); };
    edtCustReceive->setText(money(v("Receive")));
    edtCustPay->setText(money(v("Pay")));
    edtCredit->setText(shortest(v("Credit")));
    edtDiscount->setText(shortest(v("Discount")));
    edtCustPY->setText(rtrim(v("py_code").toString()));
    edtCard->setText(rtrim(v("d_code").toString()));
    const int type = v("type").toInt();
    const int level = v("type1").toInt();
    m_settingBoxes = true;
    cbxMember->setChecked(type == 1);
    cbxWholesale->setChecked(type == 2);
    for (int i = 0; i < 4; ++i) {
        cbxLevel[i]->setVisible(type == 1);
        cbxLevel[i]->setChecked(level == i + 1);
    }
    m_settingBoxes = false;
    btnCustModify->setEnabled(true);
    btnCustDelete->setEnabled(true);
    edtCustReceive->setEnabled(false);
    edtCustPay->setEnabled(false);
    edtCustName->setFocus();
}

namespace {

CustomerFields customerFields(const TfrmBaseInfo* f)
{
    CustomerFields c;
    c.Name = f->edtCustName->text();
    c.Card = f->edtCard->text();
    c.Tel = f->edtCustTel->text();
    c.Address = f->edtCustAddress->text();
    c.Receive = f->edtCustReceive->text();
    c.Pay = f->edtCustPay->text();
    c.Credit = f->edtCredit->text();
    c.Discount = f->edtDiscount->text();
    c.member = f->cbxMember->isChecked();
    c.wholesale = f->cbxWholesale->isChecked();
    for (int i = 0; i < 4; ++i)
        if (f->cbxLevel[i]->isChecked())
            c.level = i + 1;
    return c;
}

} // namespace

void TfrmBaseInfo::btnCustAddClick()
{
    const CustomerFields c = customerFields(this);
    const std::map<QString, QWidget*> fields = {{QStringLiteral("Name"), edtCustName},   {QStringLiteral("Receive"), edtCustReceive},
                                                {QStringLiteral("Pay"), edtCustPay},     {QStringLiteral("Credit"), edtCredit},
                                                {QStringLiteral("Discount"), edtDiscount}};
    if (const auto p = CheckCustomer(DM().db(), c, QVariant())) {
        showProblem(*p, fields);
        return;
    }
    if (CustomerAdd(DM().db(), c) != DataResult::Ok) {
        DM().reportError();
        return;
    }
    ClearCustomerFields();
    QueryCustomers();
    ShowCustomerCount();
}

void TfrmBaseInfo::btnCustModifyClick()
{
    if (!m_customerId.isValid())
        return;
    const CustomerFields c = customerFields(this);
    const std::map<QString, QWidget*> fields = {{QStringLiteral("Name"), edtCustName},   {QStringLiteral("Receive"), edtCustReceive},
                                                {QStringLiteral("Pay"), edtCustPay},     {QStringLiteral("Credit"), edtCredit},
                                                {QStringLiteral("Discount"), edtDiscount}};
    const QVariant id = m_customerId;
    if (const auto p = CheckCustomer(DM().db(), c, id)) {
        showProblem(*p, fields);
        return;
    }
    if (CustomerModify(DM().db(), id, c) != DataResult::Ok) {
        DM().reportError();
        return;
    }
    ClearCustomerFields();
    QueryCustomers();
    dbgCustomer->locate(QStringLiteral("Customer_ID"), id);
    ShowCustomerCount();
}

void TfrmBaseInfo::btnCustDeleteClick()
{
    if (!m_customerId.isValid())
        return;
    const QVariant id = m_customerId;
    if (!askAndDelete(QStringLiteral("是否真的删除该客户信息？"), [&id]() { return CustomerDelete(DM().db(), id); }))
        return;
    ClearCustomerFields();
    QueryCustomers();
    ShowCustomerCount();
}

void TfrmBaseInfo::btnUpgradeClick()
{
    masterdata::showRegisteredScreen(QStringLiteral("Tfrm_hyUpdate"));
}
