/*
 * Builds the master-data maintenance screen: one tab widget holding pages for suppliers,
 * manufacturers, customers, drug categories and cabinets, three of which are generic lookup-list
 * pages driven by a table spec. frmBaseInfo hands out one lazily created instance and builds a new
 * one once the old one is destroyed. formShow returns to the first page, runs every list query,
 * and resets the fields and buttons, stopping at the first failed query. LockEditing sets a flag
 * that applyLock reads to hide editing buttons, and formShow applies it again on each showing.
 */
#include "BaseInfo.h"

#include "MasterdataUtil.h"

#include "app/Settings.h"
#include "app/ui/Named.h"
#include "app/ui/RegisterPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Each spec gives a lookup page its table, key column and name column, followed by the captions
// and prompts it uses.
const LookupListSpec kKindSpec{QStringLiteral("DrugKind"), QStringLiteral("Type_ID"), QStringLiteral("Name"),
                               QStringLiteral("类别"), QStringLiteral("药品类别"), QStringLiteral("请填写药品类型!"),
                               QStringLiteral("该类型已经存在,请检查!"), QStringLiteral("是否真的删除该种类？")};
const LookupListSpec kUnitSpec{QStringLiteral("DrugUnit"), QStringLiteral("Unit_ID"), QStringLiteral("Name"),
                               QStringLiteral("药品单位"), QStringLiteral("单位"), QStringLiteral("请填写药品单位!"),
                               QStringLiteral("该单位已经存在,请检查!"), QStringLiteral("是否真的删除该种类？")};
const LookupListSpec kMedSpec{QStringLiteral("MedicamentType"), QStringLiteral("MedicamentType_ID"), QStringLiteral("Name"),
                              QStringLiteral("剂型"), QStringLiteral("货柜名称"), QStringLiteral("请填写剂型!"),
                              QStringLiteral("该剂型已经存在,请检查!!"), QStringLiteral("是否真的删除该类型？")};

} // namespace

TfrmBaseInfo* frmBaseInfo()
{
    // QPointer goes null when the widget is deleted, so the next call builds a fresh screen
    // instead of returning a dangling pointer.
    static QPointer<TfrmBaseInfo> instance;
    if (!instance)
        instance = new TfrmBaseInfo;
    return instance;
}

TfrmBaseInfo::TfrmBaseInfo(QWidget* parent)
    : ScreenBase(parent)
{
    setObjectName(QStringLiteral("frmBaseInfo"));
    setWindowTitle(QStringLiteral("基本信息维护"));
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    PageControl1->addTab(buildSupplierPage(), QStringLiteral("供应商基本信息"));
    PageControl1->addTab(buildManufacturerPage(), QStringLiteral("生产厂商基本信息"));
    PageControl1->addTab(buildCustomerPage(), QStringLiteral("客户基本信息"));
    PageControl1->addTab(buildTypePage(), QStringLiteral("药品种类"));
    pageKind = new LookupListPage(kKindSpec, this);
    PageControl1->addTab(pageKind, QStringLiteral("药品类型"));
    pageUnit = new LookupListPage(kUnitSpec, this);
    PageControl1->addTab(pageUnit, QStringLiteral("药品单位"));
    pageMedicament = new LookupListPage(kMedSpec, this);
    PageControl1->addTab(pageMedicament, QStringLiteral("剂型"));
    PageControl1->addTab(buildPlacePage(), QStringLiteral("货柜信息"));

    // Gives a page's own buttons the screen's object names and stores them in the screen's fields.
    // It dereferences p, so every page passed in must already exist at this point.
    const auto alias = [](LookupListPage* p, QPushButton*& a, QPushButton*& m, QPushButton*& d, const char* an, const char* mn,
                          const char* dn) {
        a = named(p->btnAdd, an);
        m = named(p->btnModify, mn);
        d = named(p->btnDelete, dn);
    };
    alias(pageType, BtnTypeAdd, BtnTypeMod, BtnTypeDel, "BtnTypeAdd", "BtnTypeMod", "BtnTypeDel");
    alias(pageType1, btnType1add, btnType1Mod, btnType1Del, "btnType1add", "btnType1Mod", "btnType1Del");
    alias(pageKind, BtnKindAdd, BtnKindMod, BtnKindDel, "BtnKindAdd", "BtnKindMod", "BtnKindDel");
    alias(pageUnit, BtnUnitAdd, BtnUnitMod, BtnUnitDel, "BtnUnitAdd", "BtnUnitMod", "BtnUnitDel");
    alias(pageMedicament, BtnMedAdd, BtnMedMod, BtnMedDel, "BtnMedAdd", "BtnMedMod", "BtnMedDel");

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(PageControl1);

    // The test compares the tab's widget with the grid's parent, so the customer refresh only
    // fires while the grid sits directly on that tab page.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (PageControl1->widget(index) == dbgCustomer->parentWidget()) {
            // Entering the customer page lists every customer afresh.
            dbgCustomer->setQuery(QStringLiteral("select * from Customer"));
            ShowCustomerCount();
            ClearCustomerFields();
        }
    });
}

// --- the screen --------------------------------------------------------------------------

void TfrmBaseInfo::formShow()
{
    masterdata::enableForScreen(BitBtn2, QStringLiteral("Tfrm_SupplyerCheck"));
    masterdata::enableForScreen(btnUpgrade, QStringLiteral("Tfrm_hyUpdate"));
    const Settings settings;
    // One particular user location changes the sale-mode label's text and is the only case in
    // which the print button shows.
    const bool merrisk = settings.userLocation() == QStringLiteral("Merrisk");
    lblSLSaleMode->setText(merrisk ? QStringLiteral("经营范围") : QStringLiteral("经营方式"));
    btnPrint->setVisible(merrisk);

    m_placeKinds = settings.cabinetSplit();
    rbStore->setVisible(m_placeKinds);
    rbCounter->setVisible(m_placeKinds);
    if (m_placeKinds) {
        rbStore->setChecked(true);
    } else {
        // An auto-exclusive radio button that is checked cannot be unchecked with
        // setChecked(false), so exclusivity is lifted for the moment both buttons are cleared,
        // then restored.
        rbStore->setAutoExclusive(false);
        rbStore->setChecked(false);
        rbCounter->setChecked(false);
        rbStore->setAutoExclusive(true);
    }

    // Signals are blocked so that returning to the first page emits no currentChanged.
    PageControl1->blockSignals(true);
    PageControl1->setCurrentIndex(0);
    PageControl1->blockSignals(false);
    // The || chain stops at the first query that fails and returns, leaving the later pages as
    // they were.
    if (!QuerySuppliers() || !dbgCustomer->setQuery(QStringLiteral("select * from Customer")) || !QueryManufacturers())
        return;
    for (LookupListPage* p : {pageUnit, pageMedicament, pageKind, pageType, pageType1}) {
        p->resetButtons();
        p->edtName->clear();
    }
    // A null QVariant means no drug type is chosen.
    m_typeId = QVariant();
    // The list query is set before the reloads below, so pageType1->reload() reads this statement.
    pageType1->setListQuery(QStringLiteral("select * from DrugType1"));
    if (!pageUnit->reload() || !pageMedicament->reload() || !pageKind->reload() || !pageType->reload() || !pageType1->reload()
        || !QueryPlaces())
        return;
    ShowCustomerCount();
    ClearSupplierFields();
    ClearManufacturerFields();
    ClearCustomerFields();
    placePage->resetButtons();
    edtPlaceName->clear();
    // Runs after all the resets, so a screen locked earlier has its editing buttons hidden again
    // each time it is shown.
    applyLock();
    edtPY->setFocus();
}

void TfrmBaseInfo::LockEditing()
{
    // No method here clears m_locked, so once a screen is locked it stays locked for that
    // instance's life.
    m_locked = true;
    applyLock();
}

void TfrmBaseInfo::applyLock()
{
    // When unlocked, nothing is done: buttons are not shown again and the pages are not unlocked.
    if (!m_locked)
        return;
    // All nine editing buttons of the non-lookup pages are hidden, and the five lookup pages lock
    // their own.
    for (QPushButton* b : {bbtAdd, bbtModify, bbtDelete, bbtReset, BitBtn2, Btn_P_Add, Btn_P_Modi, Btn_P_Del, BitBtn1})
        b->hide();
    for (LookupListPage* p : {pageType, pageType1, pageKind, pageUnit, pageMedicament})
        p->setEditingLocked(true);
}
