#include "sales/Settle.h"

#include "app/Common.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/Sql.h"
#include "sales/SettlementForms.h"
#include "sales/SaleSession.h"
#include "Notice.h"

SettleRequest SettleRequestFrom(const SaleSession& session, SettleKind kind)
{
    SettleRequest r;
    r.kind = kind;
    r.operId = CurrentOperator.Oper_ID;
    r.customerId = session.customer().isWalkIn() ? 0 : session.customer().Customer_ID;
    r.deliveryNote = session.deliveryNoteMode();
    r.storeName = CurStoreName;
    r.customerText = kind == SettleKind::WalkIn ? session.customerCodeText() : session.customer().Name;
    r.salerName = session.salerName();
    return r;
}

namespace {

// A sale whose commit reply was lost while the server stayed away: what it takes to finish it
// once it is found stored.
struct PendingSale {
    QString ticket;
    PendingWrite write;
    TPrntInfo print;
    ReceiptVariant variant = ReceiptVariant::WalkIn;
};

std::optional<PendingSale>& pendingSale()
{
    static std::optional<PendingSale> sale;
    return sale;
}

// What follows a stored sale: the print record, the form the print boxes choose, an empty sale.
void finishStored(SaleSession& session, const TPrntInfo& print, const QString& ticket, ReceiptVariant variant)
{
    PrntInfo() = print;
    const PrintForm form = ChoosePrintForm(variant, session.printBox(), Settings().receiptMode());
    QString error;
    QString message;
    if (!PrintSettlementForm(form, PrntInfo(), ticket, variant, &error, &message)) {
        // The sale is stored: say what stopped the print, then carry on with the next sale.
        qWarning("printing failed: %s", qPrintable(error));
        Msg::error(message.isEmpty() ? QString::fromUtf8(PrintFailedText) : message);
    }
    session.resetSaleScreen();
}

} // namespace

bool CompleteSettlement(SaleSession& session, const SettleResult& result, ReceiptVariant variant)
{
    switch (result.status) {
    case SettleStatus::Settled:
        break;
    case SettleStatus::NotEnoughStock:
        Msg::error(QStringLiteral("库存不够"));
        return false;
    case SettleStatus::NoLines:
        // The lines went meanwhile (removed at another till under the same operator).
        Msg::error(QStringLiteral("请先卖药！"));
        session.refresh();
        return false;
    case SettleStatus::ShortPaid:
        // The lines changed since the dialog showed their total: show them as they are.
        Msg::error(QStringLiteral("应收不够！"));
        session.refresh();
        return false;
    case SettleStatus::Failed:
        qWarning("settlement failed: %s", qPrintable(result.error));
        if (result.failure.unknownOutcome && result.pending.canLookUp()) {
            // Stored or not, nobody can tell while the server is away: the lines stay, and the
            // next settlement finds out first, so that the sale is never stored twice.
            pendingSale() = PendingSale{result.ticket, result.pending, result.print, variant};
            DM().lossTold();
            Msg::error(QString::fromUtf8(SaleUnknownText).arg(result.ticket));
        } else if (result.failure.isConnection() || result.failure.isBusy()) {
            // Nothing needs upgrading: the data module says what became of the sale and whether
            // the connection is back, or that another workstation's work kept the database past
            // the till's wait; the lines stay for the next try.
            Notice::failed(result.failure);
        } else {
            Msg::error(QString::fromUtf8(SaleFailedText));
        }
        return false;
    }
    finishStored(session, result.print, result.ticket, variant);
    return true;
}

bool SettlePendingSale(SaleSession& session)
{
    std::optional<PendingSale>& pending = pendingSale();
    bool goOn = true;
    const QString unknown = pending ? QString::fromUtf8(SaleUnknownText).arg(pending->ticket) : QString();
    if (const std::optional<PendingSale> sale = Notice::TakeStoredBeforeRedo(pending, unknown, &goOn)) {
        Msg::info(QString::fromUtf8(SaleStoredText).arg(sale->ticket));
        finishStored(session, sale->print, sale->ticket, sale->variant);
    }
    return goOn;
}
