/*
 * Runs the cash payment dialog for one sale and settles it. run points the dialog at a SaleSession
 * for the length of the modal loop, and FormShow fills in the amount due, clears the cash and puts
 * the due amount on the customer display. Enter in any of the three read-outs works out the
 * change. "确定" checks the figures again, calls SettleSale under Wait::run, passes every outcome to
 * CompleteSettlement, and closes the dialog as accepted only when the status is Settled. m_session
 * and m_settling are the state that the handlers share, and frmCharge hands out one instance that
 * is created on first use.
 */
#include "sales/Charge.h"

#include "app/Common.h"
#include "app/DataModule.h"
#include "app/Money.h"
#include "app/Msg.h"
#include "app/Wait.h"
#include "sales/ChargeFields.h"
#include "sales/CustomerDisplay.h"
#include "sales/SaleSession.h"
#include "sales/Settle.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes a 20-point label that the dialog owns, so Qt deletes it with the dialog.
QLabel* bigLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont font = l->font();
    font.setPointSize(20);
    l->setFont(font);
    return l;
}

// Counts both the main Return key and the keypad Enter key, and only on a key press, so a key
// release never triggers the change calculation twice.
bool isEnter(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TfrmCharge::TfrmCharge(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCharge"));
    setWindowTitle(QStringLiteral("收费"));
    auto* grid = new QGridLayout;
    edtSum = MakeChargeReadout(this, true, "#00ff00");
    edtCharge = MakeChargeReadout(this, false, "#00ff00");
    edtBack = MakeChargeReadout(this, true, "#ff0000");
    edtSum->setObjectName(QStringLiteral("edtSum"));
    edtCharge->setObjectName(QStringLiteral("edtCharge"));
    edtBack->setObjectName(QStringLiteral("edtBack"));
    grid->addWidget(bigLabel(QStringLiteral("应收"), this), 0, 0);
    grid->addWidget(edtSum, 0, 1);
    grid->addWidget(bigLabel(QStringLiteral("实收"), this), 1, 0);
    grid->addWidget(edtCharge, 1, 1);
    grid->addWidget(bigLabel(QStringLiteral("找还"), this), 2, 0);
    grid->addWidget(edtBack, 2, 1);

    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Enter in the read-outs computes the change; only a focused button acts on Enter.
    BitBtn1->setAutoDefault(true);
    BitBtn2->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);
    // Tab moves from the cash field to 确定 and then to 取消, so the two read-only read-outs are left
    // out of the tab order.
    setTabOrder(edtCharge, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    // All three read-outs are filtered, so Enter in any of them, read-only or not, runs the change
    // calculation.
    for (QLineEdit* e : {edtSum, edtCharge, edtBack})
        e->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmCharge::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmCharge::BitBtn2Click);
}

// Enter is consumed here by returning true, so it never reaches the line edit or the dialog's own
// Enter handling. Leaving the cash field sends the cash to the display, and the event then goes on
// to QDialog as usual.
bool TfrmCharge::eventFilter(QObject* watched, QEvent* event)
{
    if (isEnter(event)) {
        edtChargeKeyDown();
        return true;
    }
    if (watched == edtCharge && LeftField(event))
        edtChargeExit();
    return QDialog::eventFilter(watched, event);
}

void TfrmCharge::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus is set after the base class has shown the dialog, so the cashier can type the cash at
    // once.
    edtCharge->setFocus();
}

int TfrmCharge::run(SaleSession& session)
{
    // The session pointer is held only for the modal loop and cleared afterwards. Outside run,
    // BitBtn1Click therefore does nothing, and FormShow shows 0.00 as the amount due.
    m_session = &session;
    FormShow();
    const int result = Msg::execModal(this);
    m_session = nullptr;
    return result;
}

void TfrmCharge::FormShow()
{
    // Clears the guard from any earlier run, so a new run always accepts "确定".
    m_settling = false;
    edtSum->setText(m_session ? m_session->totalText() : QStringLiteral("0.00"));
    edtCharge->clear();
    edtBack->setText(QStringLiteral("0.00"));
    edtCharge->setFocus();
    SendToCustomerDisplay(QStringLiteral("Sum"), edtSum->text());
}

void TfrmCharge::edtChargeKeyDown()
{
    // Both texts must parse. The sum is parsed too because it comes from the session's text, not
    // from a number.
    const auto paid = ParseNumber(edtCharge->text());
    const auto due = ParseNumber(edtSum->text());
    if (!paid || !due) {
        Msg::error(QString::fromUtf8(BadInputText));
        edtCharge->setFocus();
        edtCharge->selectAll();
        return;
    }
    // The difference is taken as float. Paying exactly the amount due gives 0, which is accepted.
    // For example, cash 100 against 87.5 due gives 12.5, written with Money::fixed(…, 4), and
    // focus moves to 确定.
    const float change = static_cast<float>(*paid - *due);
    if (change >= 0) {
        edtBack->setText(Money::fixed(change, 4));
        BitBtn1->setFocus();
    } else {
        Msg::error(QStringLiteral("应收不够！"));
        edtCharge->setFocus();
    }
}

void TfrmCharge::edtChargeExit()
{
    SendToCustomerDisplay(QStringLiteral("Charge"), edtCharge->text());
}

void TfrmCharge::BitBtn1Click()
{
    // A second click during a settlement, or a click with no session, returns at once, so a sale
    // is never settled twice.
    if (m_settling || !m_session)
        return;
    m_settling = true;
    // Every path ends the dialog; the open lines stay on the screen unless the sale committed.
    const auto paid = ParseNumber(edtCharge->text());
    const auto due = ParseNumber(edtSum->text());
    // A bad figure here ends the dialog as rejected rather than staying open for a retry, unlike
    // Enter in the read-outs.
    if (!paid || !due) {
        Msg::error(QStringLiteral("输入有误！"));
        edtCharge->selectAll();
        m_settling = false;
        reject();
        return;
    }
    if (static_cast<float>(*paid - *due) < 0) {
        Msg::error(QStringLiteral("应收不够！"));
        edtCharge->setFocus();
        m_settling = false;
        reject();
        return;
    }

    // The request is built from the session as a walk-in sale, and the cash actually paid replaces
    // whatever the session holds.
    SettleRequest request = SettleRequestFrom(*m_session, SettleKind::WalkIn);
    request.cash = *paid;
    {
        // The print settings are taken by reference and used inside the lambda, which Wait::run
        // runs on the application database.
        const TPrntInfo& info = PrntInfo();
        m_last = Wait::run(DM().db(), [&] { return SettleSale(DM().db(), request, info); });
    }
    // m_last keeps every outcome, failed ones included, so lastResult can report why a sale did
    // not settle.
    const bool settled = m_last.status == SettleStatus::Settled;
    if (settled)
        // The change of the amount stored, also when "确定" came before Enter.
        edtBack->setText(Money::fixed(m_last.change, 4));
    // Runs for both outcomes: the session finishes or keeps its lines according to the result's
    // status.
    CompleteSettlement(*m_session, m_last, ReceiptVariant::WalkIn);
    // The guard is cleared before the dialog closes, so the single shared instance works again on
    // its next run.
    m_settling = false;
    if (settled) {
        SendToCustomerDisplay(QStringLiteral("Back"), edtBack->text());
        accept();
    } else {
        reject();
    }
}

void TfrmCharge::BitBtn2Click()
{
    reject();
}

// Built without a parent on the first call and then returned on every call for the rest of the
// process, so state such as m_last carries over between runs.
TfrmCharge* frmCharge()
{
    static TfrmCharge* dialog = new TfrmCharge;
    return dialog;
}
