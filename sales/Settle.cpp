#include "sales/Settle.h"

#include "app/Common.h"
#include "app/Msg.h"
#include "app/Settings.h"
#include "app/Sql.h"
#include "sales/SettlementForms.h"
#include "sales/SaleSession.h"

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
        if (result.connectionLost) {
            // Nothing needs upgrading: the data module says the connection was lost (or has
            // come back) and that the sale was not stored; the lines stay for the next try.
            Sql::Error lost;
            lost.kind = Sql::Error::Connection;
            lost.text = result.error;
            lost.write = true;
            DM().reportError(lost);
        } else {
            Msg::error(QString::fromUtf8(SaleFailedText));
        }
        return false;
    }

    PrntInfo() = result.print;
    const PrintForm form = ChoosePrintForm(variant, session.printBox(), Settings().receiptMode());
    QString error;
    QString message;
    if (!PrintSettlementForm(form, PrntInfo(), result.ticket, variant, &error, &message)) {
        // The sale is stored: say what stopped the print, then carry on with the next sale.
        qWarning("printing failed: %s", qPrintable(error));
        Msg::error(message.isEmpty() ? QString::fromUtf8(PrintFailedText) : message);
    }
    session.resetSaleScreen();
    return true;
}
