#pragma once
// Page 3 of the sale screen, "药品拆零": whole packs of a stock row become parts in the
// opened-pack stock. The stock search, the drug's split setting, the part prices, the place
// and the opening itself.
#include "sales/PartOpenData.h"
#include "sales/Sale.h"

#include <optional>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QueryList;

class TSalePackOpenPage : public TSalePage {
    Q_OBJECT
public:
    explicit TSalePackOpenPage(SaleSession* session, QWidget* parent = nullptr);

    void formShow() override;
    QWidget* codeField() const override;

    void SearchStock();
    void SearchPartStock();
    // Enter in the stock list: the row and the drug's split setting.
    void TakeStockRow();
    // Enter in or leaving the packs field: the parts follow; false when refused.
    bool edtAmount3Check();
    // "拆零": the question, then the opening.
    void Btn_PartClick();
    // Whether a row with its setting is taken.
    bool hasSelection() const { return m_taken.has_value(); }

    QueryList* wwDBGrid7;
    QLineEdit* edtPY3;
    QLineEdit* edtName3;
    QLineEdit* edtSpec3;
    QLineEdit* edtAmount3;
    QLineEdit* EdtUnit3;
    QLineEdit* edtPrice3;
    QLineEdit* edtPartName;
    QLineEdit* EdtPartSpec;
    QLineEdit* edtAmount4;
    QLineEdit* EdtUnit4;
    QLineEdit* edtPrice4;
    QComboBox* CB_Cabinet;
    QPushButton* Btn_Part;
    QueryList* wwDBGrid8;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // Whether a key pressed in the place list moves on to the button (not the keys that open
    // the list, move between fields or only modify).
    static bool movesOnFromPlace(const QKeyEvent* e);
    void fillPlaces();
    void clearEntry();

    // PartSelection: the stock row and its setting.
    std::optional<SaleStockRow> m_taken;
    PartSetting m_setting;
    double m_partInPrice = 0;
    bool m_checking = false;
};
