/*
 * Declares the basic-lists screen as one ScreenBase whose five tabs each come from a private
 * builder that creates a RegisterPage or LookupListPage and then takes pointers to its edits,
 * buttons and list into the public fields. The Query* methods reload a page's list and the Clear*
 * methods reset its form, so other code can drive a page without knowing how it is built. The
 * customer page also keeps member, wholesale and level check boxes outside its binder.
 * m_settingBoxes lets the code change those boxes without their toggled handlers reacting. The few
 * other private fields carry screen state read through the small accessors.
 */
#pragma once
// The basic-lists screen: suppliers, manufacturers, customers, drug types and sub-types,
// kinds, units, dosage forms and storage places, one page each.
#include "BaseInfoData.h"

#include "app/ui/FormBinder.h"
#include "app/ui/LookupListPage.h"
#include "app/ui/ScreenBase.h"
#include "app/ui/QueryList.h"
#include "app/ui/SearchEdit.h"

#include <QVariant>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class RegisterPage;

// One screen object holds every page. The public widget pointers are filled while the pages are
// built, so they are only valid after construction.
class TfrmBaseInfo : public ScreenBase {
    Q_OBJECT
public:
    explicit TfrmBaseInfo(QWidget* parent = nullptr);
    // Lists re-read, fields cleared, the first page and its search field.
    void formShow() override;

    // Chain-client lock: hides the editing buttons of the supplier, manufacturer and list
    // pages for the rest of the run.
    void LockEditing();
    // Returns the flag that LockEditing sets.
    bool editingLocked() const { return m_locked; }

    // Screen state.
    QVariant currentSupplier() const;
    QVariant currentManufacturer() const;
    // The key of the row chosen on the customer page, as that page reports it.
    QVariant currentCustomer() const;
    // Only returns m_typeId; it is not a query.
    QVariant currentType() const { return m_typeId; }
    bool placeKindsApart() const { return m_placeKinds; }

    // Interfaces of the screen.
    bool QuerySuppliers();
    bool QueryManufacturers();
    bool QueryCustomers();
    void ShowCustomerCount();
    bool QuerySubTypes();
    bool QueryPlaces();
    void ClearSupplierFields();
    void ClearManufacturerFields();
    void ClearCustomerFields();

    QTabWidget* PageControl1;

    // Suppliers.
    RegisterPage* supplierPage;
    QLineEdit* edtName;
    QLineEdit* edtReceive;
    QLineEdit* edtPay;
    SearchEdit* edtPY;
    QLineEdit* edtCMan;
    QLineEdit* edtTel;
    QLineEdit* edtZip;
    QLineEdit* edtAddress;
    QComboBox* cbbShangGang;
    QComboBox* cbbWeiTuo;
    QLineEdit* edtCManID;
    QLineEdit* edtCManMemo;
    QLineEdit* edtLNo;
    QLineEdit* edtLRegisterAdd;
    QLineEdit* edtLBusiAdd;
    QLineEdit* edtLManager;
    QLineEdit* edtLBusiscope;
    QLineEdit* edtLValidTime;
    QLineEdit* edtLDepartment;
    QLineEdit* edtMg;
    QLineEdit* edtSLNo;
    QLabel* lblSLSaleMode;
    QLineEdit* edtSLSaleMode;
    QLineEdit* edtSLValidTime;
    QLineEdit* edtSLDepartment;
    QLineEdit* edtFRBook;
    QLineEdit* edtFRBookVTime;
    QLineEdit* edtEducate;
    QPushButton* bbtAdd;
    QPushButton* bbtModify;
    QPushButton* bbtDelete;
    QPushButton* bbtReset;
    QPushButton* BitBtn2;  // 首营企业签字
    QPushButton* btnPrint; // supplier archive card
    QueryList* dbgSupplier;

    // Manufacturers.
    RegisterPage* manufacturerPage;
    QLineEdit* edtManuName;
    QLineEdit* edtManuTel;
    QLineEdit* edtManuZip;
    QLineEdit* edtManuAddress;
    QLineEdit* edtManuRange;
    QLineEdit* edtManuComment;
    SearchEdit* edtManuPY;
    QLineEdit* edtMftPassNo;
    QPushButton* Btn_P_Add;
    QPushButton* Btn_P_Modi;
    QPushButton* Btn_P_Del;
    QPushButton* BitBtn1; // 清除
    QueryList* dbgManufacturer;

    // Customers.
    RegisterPage* customerPage;
    QLineEdit* edtCustName;
    QLineEdit* edtCard;
    QLineEdit* edtCustTel;
    QLineEdit* edtCustAddress;
    QLineEdit* edtCustReceive;
    QLineEdit* edtCustPay;
    QLineEdit* edtCredit;
    QLineEdit* edtDiscount;
    SearchEdit* edtCustPY;
    QCheckBox* cbxMember;
    QCheckBox* cbxWholesale;
    // The four member-level boxes. Index i stands for level i+1, stored in the type1 column. They
    // are shown only while cbxMember is checked, and levelToggled keeps at most one of them
    // checked.
    QCheckBox* cbxLevel[4];
    QPushButton* btnUpgrade;
    QPushButton* btnCustAdd;
    QPushButton* btnCustModify;
    QPushButton* btnCustDelete;
    QPushButton* btnCustReset;
    QueryList* dbgCustomer;
    QLabel* lblCustomerCount;

    // Lookup lists.
    LookupListPage* pageType;
    LookupListPage* pageType1;
    LookupListPage* pageKind;
    LookupListPage* pageUnit;
    LookupListPage* pageMedicament;
    QPushButton *BtnTypeAdd, *BtnTypeMod, *BtnTypeDel;
    QPushButton *btnType1add, *btnType1Mod, *btnType1Del;
    QPushButton *BtnKindAdd, *BtnKindMod, *BtnKindDel;
    QPushButton *BtnUnitAdd, *BtnUnitMod, *BtnUnitDel;
    QPushButton *BtnMedAdd, *BtnMedMod, *BtnMedDel;

    // Storage places.
    RegisterPage* placePage;
    QLineEdit* edtPlaceName;
    QComboBox* cbbCType;
    QLabel* lblTemperature;
    QRadioButton* rbStore;
    QRadioButton* rbCounter;
    QPushButton* btnPlaceAdd;
    QPushButton* btnPlaceModify;
    QPushButton* btnPlaceDelete;
    QueryList* dbgPlace;

public slots:
    void BitBtn2Click();
    void btnPrintClick();
    void btnUpgradeClick();

private:
    QWidget* buildSupplierPage();
    QWidget* buildManufacturerPage();
    QWidget* buildCustomerPage();
    QWidget* buildTypePage();
    QWidget* buildPlacePage();
    void loadSupplier(int row);
    // Turns the binder's values for the supplier form into the record that the data functions
    // check and write.
    SupplierFields supplierFields(const FormBinder::Values& v) const;
    void loadCustomer(int row);
    // Builds a CustomerFields record from the binder's texts plus the member, wholesale and level
    // boxes, which the binder does not hold.
    CustomerFields customerFields(const FormBinder::Values& v) const;
    // Keeps member and wholesale apart, and shows or hides the level boxes.
    void memberToggled(bool on);
    void wholesaleToggled(bool on);
    // Refuses a second level box, so the form holds a single member level.
    void levelToggled(int index, bool on);
    void applyLock();

    QVariant m_typeId;
    bool m_placeKinds = false;
    bool m_locked = false;
    // Set while the screen itself checks or unchecks the customer boxes. The toggled handlers then
    // return at once, with no message and no second change.
    bool m_settingBoxes = false;
};

// The single instance, created on first use.
TfrmBaseInfo* frmBaseInfo();
