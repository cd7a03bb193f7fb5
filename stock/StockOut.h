#pragma once
// The stock-out screen: an amount of one accepted batch taken out of one storage row, for a
// kind and a reason, optionally charged to a supplier.
#include "StockOutData.h"

#include <QWidget>

#include <optional>
#include <vector>

class EnterChain;
class NamePicker;
class QComboBox;
class QLineEdit;
class QPushButton;
class QueryList;
class SearchEdit;

class TfrmStockOut : public QWidget {
    Q_OBJECT
public:
    explicit TfrmStockOut(QWidget* parent = nullptr);

    // The storage row taken from the list.
    struct TakenRow {
        int autoIndex = 0;
        QString stockIndex;
        double stock = 0;
        double outPrice = 0;
        double stockPrice = 0;
    };
    const std::optional<TakenRow>& takenRow() const { return m_row; }
    const std::vector<StockOutKind>& kinds() const { return m_kinds; }
    // The supplier taken from the list, while the box still names it.
    std::optional<StockOutSupplier> chosenSupplier() const;

    QLineEdit* edtName;
    SearchEdit* edtPY;
    QLineEdit* edtAmount;
    QLineEdit* edtPrice;
    QLineEdit* EdtTotalOutAmount;
    QComboBox* CBType;
    QLineEdit* edtMemo;
    QComboBox* CB_Cabinet;
    QPushButton* BitBtn1;
    NamePicker* EdtS;
    QLineEdit* edtAccept;
    QLineEdit* edtPaid;
    QueryList* wwDBGrid1;

public slots:
    void FormShow();
    void RunList();
    // Takes the list's current row (Enter: byEnter).
    void TakeRow(bool byEnter);
    void SupplierPicked();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildUi();
    bool CheckAmount();
    bool CheckPrice();
    bool CheckKind();
    void ResetEntry();
    bool storeRoomsOnly() const;

    std::optional<TakenRow> m_row;
    std::vector<StockOutKind> m_kinds;
    QString m_location;
    EnterChain* m_chain = nullptr;
};

// The single stock-out screen.
TfrmStockOut* frmStockOut();
