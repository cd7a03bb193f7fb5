#pragma once
// The receiving screen: pending receipt lines collected in memory and committed as one
// receipt, with direct inspection when the store inspects on entry.
#include "ReceiptDraft.h"
#include "StockInData.h"

#include <QSqlRecord>
#include <QTableWidget>
#include <QWidget>

#include <optional>

class DrugPicker;
class EnterChain;
class NamePicker;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QueryList;
class SearchEdit;

// The pending-line grid: a header row, one row per line and an empty last row. Dragging a
// line onto another row asks to move it there.
class TStockInGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TStockInGrid(QWidget* parent = nullptr);
    // Number of line rows (the empty last row excluded).
    int lineRows() const { return rowCount(); }

signals:
    void moveRequested(int from, int to);

protected:
    void dropEvent(QDropEvent* e) override;
};

class TfrmStockIn : public QWidget {
    Q_OBJECT
public:
    explicit TfrmStockIn(QWidget* parent = nullptr);
    ~TfrmStockIn() override;

    const QList<TStockInInfo>& pendingLines() const { return m_draft.lines(); }
    // The supplier taken from the list, when the supplier box still names it.
    std::optional<ReceiptSupplier> chosenSupplier() const;
    int chosenLine() const { return m_chosenLine; }
    int takenDrugId() const { return m_drugId; }

    // Supplier bar
    QCheckBox* CB_Check;
    NamePicker* EdtS;
    QLineEdit* edtAccept;
    QLineEdit* edtPaid;
    // Drug group
    SearchEdit* edtPY;
    QLineEdit* edtName;
    QLineEdit* edtSpec;
    QLineEdit* EdtUnit;
    QLineEdit* edtJX;
    QLineEdit* edtPassNo;
    QLineEdit* edtSCQY;
    QDateEdit* DTP_StockDate;
    QDateEdit* ProduceDate;
    QLineEdit* edtSCPH;
    QLineEdit* edtStockNo;
    QLineEdit* edtTicketNo;
    QDateEdit* DTPValidTime;
    QLineEdit* edtStockAmount;
    QLineEdit* edtStockPrice;
    QLineEdit* edtSumAmount;
    QLabel* lblBook;
    QLineEdit* edt_Book;
    QWidget* row5;
    QLineEdit* edtSalePrice;
    QComboBox* CBCabinet;
    QComboBox* CBQuality;
    QComboBox* CBBZ;
    QComboBox* CBConclusion;
    QWidget* row6;
    QLineEdit* EdtSalePrice1;
    QLineEdit* edtSalePrice2;
    QLineEdit* edtSalePrice3;
    QLineEdit* edtSalePrice4;
    QLineEdit* edtPFPrice;
    QCheckBox* CB_import;
    QComboBox* CBB_PlanNo;
    QPushButton* Btn_import;
    QProgressBar* ProgressBar1;
    QLabel* lblImport;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    // Pending lines
    TStockInGrid* wwStringGrid;
    QPushButton* btnChange;
    QPushButton* btnDelete;
    // Bottom bar
    QLineEdit* edtCount;
    QLineEdit* edtPaidTotal;
    QLineEdit* edtPaidTemp;
    QLineEdit* edtAcceptTemp;
    QLineEdit* edtCash;
    QPushButton* BtnStockIn;
    QPushButton* BitBtn1;
    // Drug list: the shared picker's list, searched with edtPY's text.
    DrugPicker* Picker;
    QueryList* wwDBGrid1;

public slots:
    void FormShow();
    void CB_CheckClick();
    void RunDrugSearch();
    // Takes the drug on the list's current row, as Enter in the list does.
    void TakeDrug();
    void ProduceDateEnter();
    void BtnOkClick();
    void BtnCancelClick();
    void ChooseLine(int row);
    void btnChangeClick();
    void btnDeleteClick();
    void MoveLine(int from, int to);
    void BtnStockInClick();
    void BitBtn1Click();
    void CBB_PlanNoChange();
    void Btn_importClick();
    void SupplierPicked();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildUi();
    void buildKeys();
    void setDirectCheckView(bool direct);
    bool directCheck() const;
    QString hyPrice() const;
    // Fills the drug fields and prefills the prices from the drug the picker took.
    void DrugTaken(const QSqlRecord& row);
    void NoDrugToTake();
    void FillLineAmount();
    bool CheckAmount();
    bool CheckPrice();
    bool CheckSalePrice();
    bool CheckNumberBox(QLineEdit* box);
    void FillEmptyPrices();
    void ZeroMemberPrices();
    QWidget* AfterPriceBox();
    bool CheckSupplierForLine();
    bool ReadEntryPrices(TStockInInfo& line, bool allPrices);
    // The drug taken, amount (above 0) and purchase price of the entry fields, as adding and
    // changing a line check them; false after the message.
    bool ReadEntryQuantities(double* amount, double* price);
    // The dates, the fields a line needs (required: the drug's field the path checks) and
    // ReadEntryQuantities, as adding and changing a line check them; false after the message.
    bool ReadCheckedEntry(const QLineEdit* required, double* amount, double* price);
    // Copies the entry fields into a line (the checked amount and price given).
    void ReadEntryLine(TStockInInfo& line, double amount, double price) const;
    void ResetEntry();
    void ResetTotals();
    void Totals();
    void showBalance(const Money::Split& s);
    bool CashChanged();
    void RebuildGrid();
    void LinesChanged();
    QString chosenCabinet() const;
    // Sets a picker without running its change handler (only the user's changes count).
    static void setDateQuiet(QDateEdit* d, const QDate& date);

    // A receipt whose commit reply was lost while the server stayed away is looked up before
    // the next one: stored, its lines leave the draft and the new receipt is refused naming
    // it; not stored, forgotten; still unknown, told again. True when the new one may go on.
    bool SettlePendingReceipt();

    ReceiptDraft m_draft;
    struct PendingReceipt {
        QString firstKey;               // the key of its first line
        PendingWrite write;
        QList<TStockInInfo> lines;      // the lines it was to store
    };
    std::optional<PendingReceipt> m_pendingReceipt;

    int m_drugId = 0;          // the drug taken from the list (0: none)
    int m_drugValidMonths = 0; // its shelf life
    int m_chosenLine = -1;     // the pending line chosen in the grid (-1: none)
    bool m_firstShow = true;
    bool m_rebuilding = false;
    EnterChain* m_chain = nullptr;
};

// The single receiving screen.
TfrmStockIn* frmStockIn();
