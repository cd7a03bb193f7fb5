#pragma once
// The walk-in settlement dialog "收费": amount due, cash paid and change, then the sale.
#include "sales/SettleData.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class SaleSession;

class TfrmCharge : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCharge(QWidget* parent = nullptr);

    // Shows the dialog modally (through Msg::execModal) for the session's sale.
    int run(SaleSession& session);

    // Handlers.
    void FormShow();        // read-outs filled, the amount due on the customer display
    void edtChargeKeyDown(); // Enter in a read-out: the change
    void edtChargeExit();   // leaving the cash field: the cash on the customer display
    void BitBtn1Click();    // "确定": the settlement
    void BitBtn2Click();    // "取消"

    QLineEdit* edtSum;      // 应收 (read-only)
    QLineEdit* edtCharge;   // 实收
    QLineEdit* edtBack;     // 找还 (read-only)
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    // The outcome of the last "确定" that reached the sale transaction.
    const SettleResult& lastResult() const { return m_last; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    SaleSession* m_session = nullptr;
    bool m_settling = false; // a settlement is in progress: a second "确定" does nothing
    SettleResult m_last;
};

// The dialog's one instance (created on first use).
TfrmCharge* frmCharge();
