#pragma once
// The contract dialog: a header for one supplier over the plan lines (all, or those of one
// supplier text), saved with its lines at once and printed.
#include "PactData.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QueryList;

class Tfrm_Pact : public QDialog {
    Q_OBJECT
public:
    // planSupplier: the plan's supplier text ("全部": every plan line); supplier: the name put
    // into the supplier box; the two footer texts as the plan shows them.
    Tfrm_Pact(const QString& planSupplier, const QString& supplier, const QString& rowCount, const QString& planSum,
              QWidget* parent = nullptr);

    QLineEdit* edt_Date;
    QLineEdit* edt_No;
    QLineEdit* edt_Supplyer;
    QueryList* DBG_S;
    QComboBox* cb_FromMan;
    QComboBox* cb_CheckMan;
    QLineEdit* edt_BuildMan;
    QLineEdit* edt_ZhaiYao;
    QLineEdit* edt_ShuoMing;
    QueryList* DBG_StockPlan;
    QLabel* lblCount;
    QLabel* lblSum;
    QPushButton* btn_OK;
    QPushButton* btn_Exit;

    // The number stored by "确定" (empty until then).
    QString savedNo() const { return m_saved; }

public slots:
    void btn_OKClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void searchSuppliers();
    void takeSupplier();
    std::vector<PactLine> planLines() const;

    QDateTime m_opened;
    QString m_planSupplier;
    QString m_saved;
};

// Previews the contract; false (after reporting) when it cannot be read.
bool PrintPact(const QString& pactNo, QWidget* parent = nullptr);
