#pragma once
// Receipt correction: a receipt line's note and invoice numbers, purchase price, expiry month
// and batch corrected after the fact, with the owner's log of every change.
#include "StockChangeData.h"
#include "app/ui/ScreenBase.h"

class EnterChain;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QueryList;
class QueryScreen;

class TfrmStockChange : public ScreenBase {
    Q_OBJECT
public:
    explicit TfrmStockChange(QWidget* parent = nullptr);

    void formShow() override;

    QLineEdit* Edt_Py;
    QLineEdit* edit_DrugName;
    QLineEdit* Edt_S;
    QLineEdit* edt_Unit;
    QLineEdit* edt_Factery;
    QLineEdit* edt_Number;
    QLineEdit* edt_Inprice;
    QDateEdit* DTP_ValidTime;
    QLineEdit* Edt_ProductNo;
    QLineEdit* edt_Fapiao;
    QLineEdit* edt_StockNo;
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QPushButton* btn_Change;
    QueryScreen* Query1; // wwDBGrid1
    QueryList* LogGrid;  // the correction log, for the owner

    QueryList* wwDBGrid1() const;
    // The line taken (empty: none).
    QString takenLine() const { return m_stockIndex; }

public slots:
    bool QueryLines();
    // Takes the grid's current line into the fields; false on an empty list.
    bool TakeLine(bool focusPrice);
    void btn_ChangeClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void clearEntry();

    EnterChain* m_chain;
    QString m_stockIndex;
};

TfrmStockChange* frmStockChange();
