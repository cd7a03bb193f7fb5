#pragma once
// The list of open sale lines shown on every sale page, with its "退药" and "收费" buttons
// and the print boxes. Each page holds its own panel; all of them show the one sale session.
#include "sales/SaleSession.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QPushButton;
class QTableView;

// What the "付数" column shows for a line: the doses of a herbal compound, else SaleOnce (the
// stored lines' lists read the same through SaleDosesSql).
QString SaleLineDoses(const SaleLine& l);

// The ten standard columns of the open-line grids over SaleSession::lines().
class SaleLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SaleLinesModel(SaleSession* session, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Width of a column in characters.
    static int columnChars(int column);
    // Shows the session's lines as they are now.
    void reload();

private:
    SaleSession* m_session;
};

struct SaleLinesPanelNames {
    const char* grid;       // wwDBGrid2 / wwDBGrid4 / wwDBGPart
    const char* removeBtn;  // BitBtn1 / BitBtn4 / BitBtn2
    const char* chargeBtn;  // BitBtn3 / BitBtn6 / BitBtn5
    const char* printBox;   // CB_Print1..3
    const char* doubleBox;  // CB_doublePrint1..3
};

class SaleLinesPanel : public QWidget {
    Q_OBJECT
public:
    SaleLinesPanel(SaleSession* session, const SaleLinesPanelNames& names, QWidget* parent = nullptr);

    // Where Enter in a print box sends the focus (the page's code field).
    void setCodeField(QWidget* field) { m_codeField = field; }

    QTableView* grid;
    QPushButton* btnRemove;  // "退药"
    QPushButton* btnCharge;  // "收费"
    QCheckBox* cbPrint;
    QCheckBox* cbDoublePrint;

    // The line the cashier chose in the list (its key), 0 when none is chosen.
    int chosenLine() const;

public slots:
    // "退药": removes the chosen line after the question.
    void removeClick();
    // "收费": after "开始收费？" starts settlement.
    void chargeClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void syncPrintBoxes();
    void reloadKeepingChoice();

    SaleSession* m_session;
    SaleLinesModel* m_model;
    QPointer<QWidget> m_codeField;
    int m_chosen = 0;
};
