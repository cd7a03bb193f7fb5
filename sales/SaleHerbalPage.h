#pragma once
// Page 1 of the sale screen, "中草药": the compound search, the choice of a compound, its
// doses spread over the components' batches (HerbalAllocator), the price per dose and the
// insert of the compound's open line with its allocation.
#include "sales/HerbalAllocator.h"
#include "sales/SaleEntryPage.h"

class TSaleHerbalPage : public TSaleEntryPage {
    Q_OBJECT
public:
    explicit TSaleHerbalPage(SaleSession* session, QWidget* parent = nullptr);

    void formShow() override;
    void search() override { SearchHerbalDrugs(); }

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

    QLineEdit* const edtPY1 = m_entry.code;
    QLineEdit* const edtAmount1 = m_entry.amount;
    QLabel* const LblUnit1 = m_entry.unit;
    QLineEdit* const edtPrice1 = m_entry.price;
    QLineEdit* const edtName1 = m_entry.name;
    QLineEdit* const edtSpec1 = m_entry.spec;
    QComboBox* const CB_Saler1 = m_entry.saler;
    QLineEdit* const EdtCNo1 = m_entry.card;
    QComboBox* const CBCustomer1 = m_entry.customer;
    QLCDNumber* const LMDLEDLabel2 = m_total;
    QPushButton* const btnRecipe1 = m_recipe;
    QueryList* const wwDBGrid3 = m_list;

protected:
    void amountEntered() override;
    void priceEntered() override { AddHerbalLine(); }
    void rowChosen() override { TakeCompound(); }
    void clearEntry() override;

private:
    int m_compound = 0;
    double m_doses = 0;
    HerbalAllocation m_allocation;
};
