/*
 * Plugs the settlement into SaleSession: a pending-sale check and a handler that opens one of two
 * charge dialogs by settlement kind.
 */
#include "sales/SettlementHandler.h"

#include "sales/Charge.h"
#include "sales/Charge1.h"
#include "sales/SaleSession.h"
#include "sales/Settle.h"

void install_settlement()
{
    SaleSession::setPendingCheck(&SettlePendingSale);
    SaleSession::setSettlementHandler([](SaleSession& session, SaleSession::SettlementKind kind) {
        // Every kind other than WalkIn goes to frmCharge1.
        if (kind == SaleSession::SettlementKind::WalkIn)
            frmCharge()->run(session);
        else
            frmCharge1()->run(session);
    });
}
