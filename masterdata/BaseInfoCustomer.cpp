/*
 * Builds and drives the customer tab of the basic-lists screen. A RegisterSpec describes the
 * Customer table and its form fields and list columns, and a RegisterPage turns it into form, list
 * and buttons. Checks and writes go to CheckCustomer and CustomerAdd, CustomerModify and
 * CustomerDelete, and each write ends by clearing the form and re-reading the customer count. The
 * member, wholesale and level boxes sit outside the spec, so customerFields, loadCustomer and
 * ClearCustomerFields handle them by hand. Their toggled handlers share m_settingBoxes, which lets
 * code set boxes without its own handlers firing back.
 */
#include "BaseInfo.h"
#include "BaseInfoParts.h"

#include "BaseInfoData.h"
#include "MasterdataUtil.h"

#include "app/DataModule.h"
#include "app/Money.h"
#include "app/ui/Named.h"
#include "app/ui/RegisterPage.h"
#include "app/ui/UiHelpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace masterdata::baseinfo;
using masterdata::rtrim;

// --- customers ---------------------------------------------------------------------------

QWidget* TfrmBaseInfo::buildCustomerPage()
{
    // Each edit is parented to the screen and given the object name it is stored under.
    const auto edit = [this](const char* name) { return named(new QLineEdit(this), name); };
    edtCustName = edit("edtCustName");
    // A customer may be a company, its name as long as a supplier's.
    Ui::fitChars(edtCustName, Ui::SupplierChars);
    edtCard = edit("edtCard");
    edtCustTel = edit("edtCustTel");
    edtCustAddress = edit("edtCustAddress");
    edtCustReceive = edit("edtCustReceive");
    edtCustPay = edit("edtCustPay");
    edtCredit = edit("edtCredit");
    edtDiscount = edit("edtDiscount");
    edtCustPY = named(new SearchEdit(this), "edtCustPY");

    RegisterSpec spec;
    spec.table = {QStringLiteral("Customer"), QStringLiteral("Customer_ID")};
    const QString basic = QStringLiteral("基本信息：");
    // The first argument of each field is the column it binds to. Receive, Pay and Credit start at
    // 0.00 and Discount at 100 when the form is reset.
    spec.fields = {textField("Name", "客户名称", edtCustName, basic),
                   textField("d_code", "会员卡号", edtCard, basic),
                   textField("Tel", "电  话", edtCustTel, basic),
                   textField("Address", "地  址", edtCustAddress, basic),
                   textField("Receive", "当前应收款", edtCustReceive, basic, true, QStringLiteral("0.00")),
                   textField("Pay", "当前应付款", edtCustPay, basic, true, QStringLiteral("0.00")),
                   textField("Credit", "信用额度", edtCredit, basic, true, QStringLiteral("0.00")),
                   textField("Discount", "折扣率", edtDiscount, basic, true, QStringLiteral("100")),
                   textField("py_code", "拼音编码", edtCustPY, basic, false)}; // its own Enter goes to the list
    spec.fieldsPerRow = 4;
    // loadCustomer also reads type and type1 from the list rows through valueAt, although neither
    // has a column here.
    spec.listColumns = {
        {QStringLiteral("Name"), QStringLiteral("客户名称"), 160},
        {QStringLiteral("D_Code"), QStringLiteral("会员卡号"), 100},
        {QStringLiteral("Credit"), QStringLiteral("信用额度"), 70, ColFmt::Money},
        {QStringLiteral("Discount"), QStringLiteral("折扣率"), 60},
        {QStringLiteral("Pay"), QStringLiteral("应付"), 70, ColFmt::Money},
        {QStringLiteral("Receive"), QStringLiteral("应收"), 70, ColFmt::Money},
        {QStringLiteral("Address"), QStringLiteral("地址"), 160},
        {QStringLiteral("Tel"), QStringLiteral("电话"), 90},
        {QStringLiteral("PY_Code"), QStringLiteral("拼音编码"), 80},
    };
    spec.texts.deleteQuestion = QStringLiteral("是否真的删除该客户信息？");
    spec.captions.reset = QStringLiteral("清除");
    customerPage = new RegisterPage(spec, this);
    btnCustAdd = named(customerPage->btnAdd, "btnCustAdd");
    btnCustModify = named(customerPage->btnModify, "btnCustModify");
    btnCustDelete = named(customerPage->btnDelete, "btnCustDelete");
    btnCustReset = named(customerPage->btnReset, "btnCustReset");
    // The upgrade button is an extra button the page places next to btnCustAdd. Clicking it only
    // opens another screen.
    btnUpgrade = button(customerPage, QStringLiteral("会员升级"), "btnUpgrade");
    customerPage->addButton(btnUpgrade, btnCustAdd);
    dbgCustomer = named(customerPage->list, "dbgCustomer");

    // These boxes are not in spec.fields, so they get a row of their own below the fields, with no
    // margins. ClearCustomerFields and loadCustomer set them explicitly.
    auto* boxes = new QWidget;
    auto* boxRow = new QHBoxLayout(boxes);
    boxRow->setContentsMargins(0, 0, 0, 0);
    cbxMember = named(new QCheckBox(QStringLiteral("会员客户"), boxes), "cbxMember");
    cbxWholesale = named(new QCheckBox(QStringLiteral("批发客户"), boxes), "cbxWholesale");
    boxRow->addWidget(cbxMember);
    boxRow->addWidget(cbxWholesale);
    // Each level box captures its own index in the lambda, so levelToggled knows which box
    // changed. Box i is labelled and named with i+1.
    for (int i = 0; i < 4; ++i) {
        cbxLevel[i] = new QCheckBox(QStringLiteral("会员%1").arg(i + 1), boxes);
        cbxLevel[i]->setObjectName(QStringLiteral("cbxLevel%1").arg(i + 1));
        boxRow->addWidget(cbxLevel[i]);
        connect(cbxLevel[i], &QCheckBox::toggled, this, [this, i](bool on) { levelToggled(i, on); });
    }
    boxRow->addStretch();
    customerPage->addBelowFields(boxes);
    // The count label goes at the bottom of the page's layout. ShowCustomerCount fills it.
    lblCustomerCount = named(new QLabel(customerPage), "lblCustomerCount");
    customerPage->layout()->addWidget(lblCustomerCount);

    listByCode(customerPage, QStringLiteral("Customer"), edtCustPY, QStringLiteral("Name"));
    modifyNeedsChosenRow(customerPage);
    // The page's key is passed as CheckCustomer's currentId. When that key is valid, the
    // card-number check skips the row being modified, so a customer can keep their own card.
    customerPage->setCheck([this](RegisterPage::Action, FormBinder::Values& v, const QVariant& key) -> std::optional<FormBinder::Problem> {
        if (const auto p = CheckCustomer(DM().db(), customerFields(v), key))
            return shownProblem(*p);
        return std::nullopt;
    });
    writeThrough<CustomerFields>(
        customerPage, [this](const FormBinder::Values& v) { return customerFields(v); }, CustomerAdd, CustomerModify, CustomerDelete);
    // After any add, modify or delete, the form and boxes are cleared and the count is read again,
    // since the number of customers may have changed.
    customerPage->setAfterWrite([this](RegisterPage::Action, const QVariant&) {
        ClearCustomerFields();
        ShowCustomerCount();
    });
    connect(customerPage, &RegisterPage::rowChosen, this, &TfrmBaseInfo::loadCustomer);
    // Every change to the name rewrites the pinyin field, so a code typed there by hand is lost as
    // soon as the name is edited.
    connect(edtCustName, &QLineEdit::textChanged, this, [this](const QString& name) { edtCustPY->setText(pinyinOf(name)); });
    connect(cbxMember, &QCheckBox::toggled, this, &TfrmBaseInfo::memberToggled);
    connect(cbxWholesale, &QCheckBox::toggled, this, &TfrmBaseInfo::wholesaleToggled);
    connect(btnUpgrade, &QPushButton::clicked, this, &TfrmBaseInfo::btnUpgradeClick);
    connect(btnCustReset, &QPushButton::clicked, this, &TfrmBaseInfo::ClearCustomerFields);
    return customerPage;
}

bool TfrmBaseInfo::QueryCustomers()
{
    // Returns whatever the page's reload reports, so a caller can tell whether the list was read.
    return customerPage->reload();
}

// If the count cannot be read, the label is emptied instead of keeping an old number. A count of
// 37 shows as 客户合计：37人.
void TfrmBaseInfo::ShowCustomerCount()
{
    const auto n = CustomerCount(DM().db());
    lblCustomerCount->setText(n ? QStringLiteral("客户合计：%1人").arg(*n) : QString());
}

// Checking member while wholesale is already checked shows a message and unchecks member again.
// The guard makes the handler's own re-entry return at once. Any other change shows or hides the
// level boxes to match member. Turning member off also clears the levels, so no level survives for
// a non-member.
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

// Checking wholesale while member is checked is undone with a message. Unchecking wholesale needs
// nothing, because the level boxes depend only on member.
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

// Only reacts when a level box is checked. If another level is already checked, the new one is
// unchecked again. For example, with level 2 checked, checking level 4 (index 3) finds index 1
// checked, shows the message and unchecks index 3.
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
    // resetForm restores the spec fields and their defaults. Receive and Pay are then enabled
    // again, because loadCustomer disables them for an existing row.
    customerPage->resetForm();
    edtCustReceive->setEnabled(true);
    edtCustPay->setEnabled(true);
    // The boxes are cleared under the guard, so neither member's handler nor the level handler
    // shows a message or changes other boxes.
    m_settingBoxes = true;
    cbxMember->setChecked(false);
    cbxWholesale->setChecked(false);
    for (QCheckBox* c : cbxLevel) {
        c->setChecked(false);
        c->setVisible(false);
    }
    m_settingBoxes = false;
    edtCustPY->setFocus();
}

// The page loaded the texts; the numbers, boxes and balances follow the row here.
void TfrmBaseInfo::loadCustomer(int row)
{
    // A negative row means no row is chosen, and the form is left as it is.
    if (row < 0)
        return;
    const auto v = [this, row](const char* f) { return dbgCustomer->valueAt(row, QLatin1String(f)); };
    // Money as the list shows it, however the row was chosen.
    edtCustReceive->setText(Money::text(v("Receive").toDouble()));
    edtCustPay->setText(Money::text(v("Pay").toDouble()));
    edtCredit->setText(Money::text(v("Credit").toDouble()));
    edtDiscount->setText(shortest(v("Discount")));
    // type 1 is member and 2 is wholesale, the same codes customerBinds writes. type1 is the level
    // 1 to 4. For example, type 1 with type1 3 checks member, shows the levels and checks
    // cbxLevel[2].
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
    // Receive and Pay are locked for an existing customer because CustomerModify's update writes
    // neither column, so an edit there would not be stored.
    edtCustReceive->setEnabled(false);
    edtCustPay->setEnabled(false);
    edtCustName->setFocus();
}

CustomerFields TfrmBaseInfo::customerFields(const FormBinder::Values& v) const
{
    // The order of these texts must follow the member order of CustomerFields, since the record is
    // filled positionally.
    const auto text = [&v](const char* column) { return v.value(QLatin1String(column)).toString(); };
    CustomerFields c{text("Name"), text("d_code"), text("Tel"), text("Address"),
                     text("Receive"), text("Pay"), text("Credit"), text("Discount")};
    c.member = cbxMember->isChecked();
    c.wholesale = cbxWholesale->isChecked();
    // The level is the last checked box's index plus one. If no box is checked, c.level keeps the
    // value CustomerFields starts with, and CheckCustomer rejects a member whose level is outside
    // 1 to 4.
    for (int i = 0; i < 4; ++i)
        if (cbxLevel[i]->isChecked())
            c.level = i + 1;
    return c;
}

QVariant TfrmBaseInfo::currentCustomer() const
{
    // The key comes from the page, not from the list's current row.
    return customerPage->chosenKey();
}

void TfrmBaseInfo::btnUpgradeClick()
{
    // Opens whichever screen is registered under this name. The customer form is not refreshed
    // afterwards.
    masterdata::showRegisteredScreen(QStringLiteral("Tfrm_hyUpdate"));
}
