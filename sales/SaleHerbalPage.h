#pragma once
// Page 1 of the sale screen, "中草药": the compound search, the choice of a compound, its
// doses spread over the components' batches (HerbalAllocator), the price per dose and the
// insert of the compound's open line with its allocation.
#include "sales/HerbalAllocator.h"
#include "sales/Sale.h"

#include <QSqlRecord>

#include <optional>

class QComboBox;
class QLabel;
class QLCDNumber;
class QLineEdit;
class QPushButton;
class QueryList;
class SaleLinesPanel;
class SalePeopleBoxes;

class TSaleHerbalPage : public TSalePage {
    Q_OBJECT
public:
    explicit TSaleHerbalPage(SaleSession* session, QWidget* parent = nullptr);

    void formShow() override;
    QWidget* codeField() const override;

    void SearchHerbalDrugs();
    // Enter in the compound list: the compound and an allocation of one dose.
    void TakeCompound();
    // Spreads the typed doses of the compound taken; false (after the message) when short.
    bool AllocateHerbalBatches(double doses);
    // Enter in the price: the line of the compound taken, with its allocation.
    bool AddHerbalLine();
    // The compound taken (its Drug_ID; 0 when none).
    int takenCompound() const { return m_compound; }
    const HerbalAllocation& allocation() const { return m_allocation; }

    QLineEdit* edtPY1;
    QLineEdit* edtAmount1;
    QLabel* LblUnit1;
    QLineEdit* edtPrice1;
    QLineEdit* edtName1;
    QLineEdit* edtSpec1;
    QComboBox* CB_Saler1;
    QLineEdit* EdtCNo1;
    QComboBox* CBCustomer1;
    SaleLinesPanel* lines;
    QLCDNumber* LMDLEDLabel2;
    QPushButton* btnRecipe1; // "处方登记"
    QueryList* wwDBGrid3;

signals:
    // "处方登记": the prescription page shows this operator's open lines.
    void recipeRequested();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void clearEntry();
    void showTotal();
    void edtAmount1KeyDown();

    SalePeopleBoxes* m_people;
    int m_compound = 0;
    double m_doses = 0;
    HerbalAllocation m_allocation;
};
