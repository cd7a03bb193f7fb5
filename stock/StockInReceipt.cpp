// The receiving screen's pending lines, totals and payment, the receipt's writing and the
// import of a purchase plan (StockIn.h).
#include "StockIn.h"

#include "StockCheck.h"
#include "StockModel.h"
#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Money.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/Wait.h"
#include "app/ui/DrugPicker.h"
#include "app/ui/EnterChain.h"
#include "app/ui/NamePicker.h"
#include "app/ui/QueryList.h"
#include "app/ui/SearchEdit.h"
#include "app/ui/UiHelpers.h"
#include "Notice.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlQuery>

#include <algorithm>

// Does nothing when m_draft.remove rejects the chosen index. Otherwise it redraws the grid,
// recomputes the totals and count, and clears the entry boxes. Once the last line is gone,
// ResetTotals zeroes every figure and unlocks the supplier and inspection controls.
void TfrmStockIn::btnDeleteClick()
{
    if (!m_draft.remove(m_chosenLine))
        return;
    RebuildGrid();
    Totals();
    edtCount->setText(QString::number(m_draft.count()));
    ResetEntry();
    if (m_draft.isEmpty())
        ResetTotals();
}

// The lines and their sum stay the same, so only the grid and the entry boxes are refreshed. The
// totals are not recomputed.
void TfrmStockIn::MoveLine(int from, int to)
{
    if (!m_draft.move(from, to))
        return;
    RebuildGrid();
    ResetEntry();
}

// Refills every row from m_draft. m_rebuilding is true only while the rows are being written.
void TfrmStockIn::RebuildGrid()
{
    m_rebuilding = true;
    wwStringGrid->clearContents();
    wwStringGrid->setRowCount(static_cast<int>(m_draft.count()));
    for (int r = 0; r < m_draft.count(); ++r) {
        const TStockInInfo& l = m_draft.at(r);
        // Nine columns, the first left blank. The value column is amount × stockPrice, so 3 at
        // 2.50 shows 7.5. Every row shows the current operator, not a stored one.
        const QString cells[] = {QString(),
                                 l.stockDate.toString(QStringLiteral("yyyy-MM-dd")),
                                 l.drugName,
                                 l.drugSpec,
                                 PlainNumberText(l.amount),
                                 PlainNumberText(l.stockPrice),
                                 PlainNumberText(l.amount * l.stockPrice),
                                 l.productNo,
                                 CurrentOperator.OperName};
        for (int c = 0; c < 9; ++c)
            wwStringGrid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Leaves no row selected after the refill.
    wwStringGrid->setCurrentCell(-1, -1);
    m_rebuilding = false;
}

// Once the draft holds lines, the supplier box and the inspection check are locked. Only
// ResetTotals unlocks them again.
void TfrmStockIn::LinesChanged()
{
    EdtS->setEnabled(false);
    CB_Check->setEnabled(false);
    Totals();
    edtCount->setText(QString::number(m_draft.count()));
}


void TfrmStockIn::ResetTotals()
{
    for (QLineEdit* e : {edtAccept, edtPaid, edtPaidTotal, edtCash, edtPaidTemp, edtAcceptTemp})
        e->setText(QStringLiteral("0.00"));
    edtCount->setText(QStringLiteral("0"));
    EdtS->clearPicked();
    EdtS->setEnabled(true);
    CB_Check->setEnabled(true);
}

// Cash that does not parse counts as 0 here. CashChanged reports it instead.
void TfrmStockIn::Totals()
{
    edtPaidTotal->setText(MoneyText(m_draft.total()));
    showBalance(m_draft.balance(ParseNumber(edtCash->text()).value_or(0)));
}

void TfrmStockIn::showBalance(const Money::Split& s)
{
    edtPaidTemp->setText(MoneyText(s.payable));
    edtAcceptTemp->setText(MoneyText(s.receivable));
}

// Uses the total as displayed in edtPaidTotal, not m_draft. Net is cash − total: cash 80 against
// 100 gives −20, shown as 20 payable and 0 receivable. Returns false and keeps focus in the cash
// box when the cash does not parse.
bool TfrmStockIn::CashChanged()
{
    const auto c = ParseNumber(edtCash->text());
    if (!c) {
        Msg::error(QString::fromUtf8(BadInputText));
        edtCash->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const double t = ParseNumber(edtPaidTotal->text()).value_or(0);
    showBalance(Money::splitNet(*c - t));
    return true;
}

// A read that finds no supplier row returns with err cleared, so it stays silent. Only a failing
// query shows a notice.
void TfrmStockIn::SupplierPicked()
{
    const auto supplier = chosenSupplier();
    if (!supplier)
        return;
    QString err;
    const auto balance = ReadSupplierBalance(DM().db(), supplier->id, &err);
    if (!balance) {
        if (!err.isEmpty())
            Notice::failed();
        return;
    }
    edtAccept->setText(MoneyText(balance->receive));
    edtPaid->setText(MoneyText(balance->pay));
}

// Checks run in a fixed order, and none of them changes anything. A left-over receipt of unknown
// outcome is settled only after every input is valid and before the operator confirms.
void TfrmStockIn::BtnStockInClick()
{
    // With direct inspection every line becomes stock at its own place: none may lack one.
    if (directCheck() && (CBCabinet->currentIndex() < 0 || m_draft.lineWithoutPlace())) {
        Msg::error(QStringLiteral("仓库不能为空！请重新入库！"));
        return;
    }
    // Text typed into the supplier box without a pick from the list blocks the receipt. An empty
    // box means no supplier.
    if (!EdtS->text().trimmed().isEmpty() && !chosenSupplier()) {
        Msg::info(QStringLiteral("请从供应商列表中选择供应商！"));
        if (EdtS->isEnabled())
            EdtS->setFocus(Qt::OtherFocusReason);
        return;
    }
    const auto cash = ParseNumber(edtCash->text());
    if (!cash) {
        Msg::error(QString::fromUtf8(BadInputText));
        edtCash->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!SettlePendingReceipt())
        return;
    QString question = QStringLiteral("本次进货总金额：") + edtPaidTotal->text() + QStringLiteral(", 现金支付") + edtCash->text();
    // Names the receivable side when it is non-zero and the payable side otherwise, matching what
    // showBalance put on screen.
    if (edtAcceptTemp->text() != QLatin1String("0.00"))
        question += QStringLiteral(", 本期应收") + edtAcceptTemp->text();
    else
        question += QStringLiteral(", 本期应付") + edtPaidTemp->text();
    if (!Msg::askOkCancel(question))
        return;

    // The commit takes a copy of the lines and the inputs, so nothing on screen is read while it
    // runs.
    ReceiptCommit c;
    c.lines = m_draft.lines();
    c.directCheck = directCheck();
    c.supplier = chosenSupplier();
    c.cash = *cash;
    c.operId = CurrentOperator.Oper_ID;
    c.now = QDateTime::currentDateTime();
    // Wait::run runs the commit on the shared database and hands back its ReceiptResult.
    const ReceiptResult r = Wait::run(DM().db(), [&] { return CommitReceipt(DM().db(), c); });
    if (!r.ok) {
        qWarning("receipt commit failed: %s", qPrintable(r.error));
        // The pending lines stay for another try.
        if (r.failure.unknownOutcome && r.pending.canLookUp()) {
            // Stored or not, nobody can tell while the server is away: the next receipt finds
            // out first, so that this one is never stored twice.
            m_pendingReceipt = PendingReceipt{ReceiptLineKey(r.prefix, 1), r.pending, c.lines};
            DM().lossTold();
            Msg::error(QString::fromUtf8(ReceiptUnknownText).arg(m_pendingReceipt->firstKey));
        } else if (r.failure.isConnection() || r.failure.isBusy()) {
            // What became of it, as the data module knows it: nothing stored.
            Notice::failed(r.failure);
        } else {
            Notice::failed(QString::fromUtf8(DbErrorText));
        }
        return;
    }
    // Only a successful commit empties the draft and resets the screen.
    m_draft.clear();
    RebuildGrid();
    ResetTotals();
    ResetEntry();
    RunDrugSearch();
}

namespace {

// Compares only the fields that identify a stored line. Names, specs and prices for sale are left
// out.
bool sameLine(const TStockInInfo& a, const TStockInInfo& b)
{
    return a.drugId == b.drugId && a.amount == b.amount && a.stockPrice == b.stockPrice && a.productNo == b.productNo
           && a.validDate == b.validDate && a.cabinet == b.cabinet && a.ticketNo == b.ticketNo && a.stockNo == b.stockNo;
}

} // namespace

// Returns true when the receipt may go ahead. When the pending receipt turns out to be stored, it
// shows that and returns false, so the operator sees what is left before committing again.
bool TfrmStockIn::SettlePendingReceipt()
{
    bool goOn = true;
    const QString unknown = m_pendingReceipt ? QString::fromUtf8(ReceiptUnknownText).arg(m_pendingReceipt->firstKey) : QString();
    // goOn is set by TakeStoredBeforeRedo and is returned as it stands when nothing is reported
    // stored.
    const std::optional<PendingReceipt> stored = Notice::TakeStoredBeforeRedo(m_pendingReceipt, unknown, &goOn);
    if (!stored)
        return goOn;
    Msg::info(QString::fromUtf8(ReceiptStoredText).arg(stored->firstKey));
    // Its lines are stored: only what was added since stays pending.
    for (const TStockInInfo& l : stored->lines) {
        // The break removes one draft line per stored line, so two identical draft lines need two
        // identical stored lines to both go.
        for (int i = 0; i < m_draft.count(); ++i) {
            if (sameLine(m_draft.at(i), l)) {
                m_draft.remove(i);
                break;
            }
        }
    }
    RebuildGrid();
    if (m_draft.isEmpty())
        ResetTotals();
    else
        LinesChanged();
    ResetEntry();
    RunDrugSearch();
    return false;
}

// Reuses the one window that frm_StockCheck returns, re-parenting it only when needed.
void TfrmStockIn::BitBtn1Click()
{
    Tfrm_StockCheck* w = frm_StockCheck();
    // A window of its own, but owned by the main window: it never keeps the program running
    // after the main window has closed.
    if (w->parentWidget() != window())
        w->setParent(window(), Qt::Window);
    w->showMaximized();
    w->raise();
    w->activateWindow();
}

// Leaves the supplier boxes untouched when the plan has no supplier. A failed query only shows a
// notice.
void TfrmStockIn::CBB_PlanNoChange()
{
    std::optional<SupplierInfoRow> s;
    if (!ContractSupplier(DM().db(), CBB_PlanNo->currentText(), &s)) {
        Notice::failed();
        return;
    }
    if (!s)
        return;
    EdtS->setPicked(s->id, s->name);
    edtAccept->setText(MoneyText(s->receive));
    edtPaid->setText(MoneyText(s->pay));
}

// Rejects the import when production follows expiry or no plan is chosen.
void TfrmStockIn::Btn_importClick()
{
    if (ProduceDate->date() > DTPValidTime->date()) {
        Msg::error(QStringLiteral("请填写正确的有效期！"));
        return;
    }
    if (CBB_PlanNo->currentText().trimmed().isEmpty()) {
        Msg::info(QStringLiteral("请先选择采购合同！"));
        return;
    }
    const auto rows = ContractLines(DM().db(), CBB_PlanNo->currentText());
    if (!rows) {
        Notice::failed();
        return;
    }
    // An empty plan unchecks and disables the import controls, so the operator goes on entering
    // lines by hand.
    if (rows->isEmpty()) {
        Msg::info(QStringLiteral("采购单中无数据，请手动入库！"));
        CBB_PlanNo->setCurrentIndex(-1);
        CB_import->setChecked(false);
        CBB_PlanNo->setEnabled(false);
        Btn_import->setEnabled(false);
        return;
    }
    // Counts the lines already pending: 990 pending plus 15 plan rows would exceed 999, so nothing
    // is added.
    if (m_draft.count() + rows->size() > MaxReceiptLines) {
        Msg::error(QStringLiteral("一次最多入库%1笔，请先入库！").arg(MaxReceiptLines));
        return;
    }
    ProgressBar1->setMaximum(static_cast<int>(rows->size()));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    for (const ContractLine& row : *rows) {
        TStockInInfo l;
        // Sale prices and place from the drug's own last storage row, as taking the drug by hand
        // fills them: the entry boxes hold the reset zeros here.
        std::optional<StoragePrices> prices;
        // A failed lookup stops the loop. Rows added before it stay in the draft, and the cleanup
        // below still runs.
        if (!LastStoragePrices(DM().db(), row.drugId, &prices)) {
            Notice::failed();
            break;
        }
        if (prices) {
            l.outPrice = prices->outPrice;
            l.outPrice1 = prices->outPrice1;
            l.outPrice2 = prices->outPrice2;
            l.outPrice3 = prices->outPrice3;
            l.outPrice4 = prices->outPrice4;
            l.pfPrice = prices->pfPrice;
        }
        // Every imported line takes dates, ticket, quality and book from the same entry boxes. The
        // batch number comes from the production date.
        l.code = edtPY->text();
        l.drugId = row.drugId;
        l.drugName = row.drugName;
        l.drugSpec = row.drugSpec;
        l.drugUnit = row.drugUnit;
        l.medicamentType = row.medicamentType;
        l.passNo = row.passNo;
        l.manufacturer = row.manufacturer;
        l.amount = row.amount;
        l.stockPrice = row.price;
        l.stockDate = DTP_StockDate->date();
        l.productDate = ProduceDate->date();
        l.productNo = DefaultProductNo(ProduceDate->date());
        l.ticketNo = edtTicketNo->text();
        l.stockNo = edtStockNo->text();
        l.validDate = DTPValidTime->date();
        l.quality = CBQuality->currentText();
        l.package = CBBZ->currentText();
        l.conclusion = CBConclusion->currentText();
        l.book = edt_Book->text();
        // The drug's place when the operator may put stock there, else the place chosen.
        const QString place = prices ? prices->cabinet.trimmed() : QString();
        l.cabinet = !place.isEmpty() && FindComboItem(CBCabinet, place) >= 0 ? place : chosenCabinet();
        m_draft.add(l);
        // Each row is shown as soon as it is added. processEvents lets the progress bar and label
        // repaint between database reads.
        RebuildGrid();
        LinesChanged();
        ResetEntry();
        RunDrugSearch();
        lblImport->setText(QStringLiteral("正在导入：") + row.drugName);
        ProgressBar1->setValue(ProgressBar1->value() + 1);
        QApplication::processEvents();
    }
    // Runs whether the loop ended or broke: unchecks and disables the import and hides the
    // progress.
    CB_import->setChecked(false);
    Btn_import->setEnabled(false);
    lblImport->clear();
    ProgressBar1->setValue(0);
    ProgressBar1->hide();
}
