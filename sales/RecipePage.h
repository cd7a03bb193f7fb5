#pragma once
#include <optional>
// Page 4 of the sale screen, "处方登记": the patient's and prescriber's header, the scratch
// list of the drugs taken from this operator's whole-pack open lines (amounts may be
// corrected, lines removed) and the registration of the prescription. The herbal page shows
// the operator's open lines here for viewing only.
#include "sales/Sale.h"

#include "app/ui/FormBinder.h"

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QueryList;

class TSaleRecipePage : public TSalePage {
    Q_OBJECT
public:
    explicit TSaleRecipePage(SaleSession* session, QWidget* parent = nullptr);

    void formShow() override;
    QWidget* codeField() const override;

    // "处方登记" of the ordinary page: the list is built again from the open lines the next
    // time this page is shown (at once when it is showing).
    void Btn_RecipeClick();
    // "处方登记" of the herbal page: the operator's open lines, for viewing.
    void BitBtn8Click();
    // The list of the scratch table; false after the message when it cannot be read.
    bool RefreshRecipeTemp();
    void ClearRecipeHeader();
    // "登记": the header checks, then the registration of the list.
    void BitBtn7Click();
    void btnChangeClick();
    void btnDeleteClick();

    // True while the page shows the herbal page's view of the open lines.
    bool viewing() const { return m_viewing; }
    // The key of the list line taken into the line fields (0: none).
    int chosenLine() const { return m_chosen; }

    QLineEdit* Edt_RName;
    QLineEdit* edt_ROld;
    QComboBox* CB_RGender;
    QLineEdit* edt_RAdd;
    QLineEdit* edt_RDoctor;
    QLineEdit* edt_RSource;
    QComboBox* CB_RChecker;
    QComboBox* CB_RMixer;
    QDateTimeEdit* Recipe_DTP;
    QPushButton* BitBtn7; // "登记"
    QLineEdit* edt_RDrugName;
    QLineEdit* edt_RSpec;
    QLineEdit* edt_RUnit;
    QLineEdit* edt_RMed;
    QLineEdit* edt_RManu;
    QLineEdit* edt_RProductNo;
    QLineEdit* edt_RValid;
    QLineEdit* edt_RAmount;
    QueryList* wwDBGrid6;
    QPushButton* btnChange; // "修改"
    QPushButton* btnDelete; // "删除"

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void TabSheet3Show();
    void rebuildList();
    void takeLine();
    void clearLine();
    void fillStaff();
    void setViewing(bool on);
    // A registration whose reply was lost is looked up before the list is shown or registered
    // again; false while that cannot be found out.
    bool settlePendingRegistration();

    // A registration whose outcome was lost (its write, looked up later).
    struct PendingRegistration {
        PendingWrite write;
    };
    std::optional<PendingRegistration> m_pendingRegistration;
    FormBinder m_header;
    FormBinder m_line;
    bool m_rebuild = false;
    bool m_viewing = false;
    int m_chosen = 0;
};

// Installs the page as page 4 of the sale screen and wires the two "处方登记" buttons of the
// ordinary and herbal pages (when the herbal page is installed) to it.
TSaleRecipePage* InstallRecipePage(TfrmSale* form);
