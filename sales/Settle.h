#pragma once
// The settlement step both settlement dialogs (TfrmCharge, TfrmCharge1) call: the request
// taken from the sale session, and what follows the sale transaction. Knows no dialog; the
// dialogs are plugged into the session by SettlementHandler.h.
#include "sales/Receipt.h"
#include "sales/SettleData.h"

class SaleSession;

// What both dialogs take from the sale session for the sale transaction: the cashier, the
// customer, the print-record header and the herbal allocations.
SettleRequest SettleRequestFrom(const SaleSession& session, SettleKind kind);

// After the sale transaction. A settlement that did not commit is reported ("库存不够",
// "应收不够！", "请先卖药！", a lost connection or a database busy past the wait as the data module tells them, or
// "数据库连接错误,请升级数据库.销售失败!") and changes nothing on the screen: no print, the open
// lines stay. A committed one (also one whose commit reply was lost and that was found stored)
// becomes the program's print record, prints the form the print boxes choose (a printer error
// is reported) and returns the sale screen to an empty sale. True when it committed. One whose
// outcome could not be found out (the server still away) is told so by its ticket and kept:
// the next settlement looks it up first (SettlePendingSale).
bool CompleteSettlement(SaleSession& session, const SettleResult& result, ReceiptVariant variant);

// Before a settlement starts (SaleSession::setPendingCheck): a sale whose outcome was lost is
// looked up. Stored: this settlement is refused naming its ticket, and the stored sale goes on
// as after its commit (receipt, empty sale screen). Not stored: forgotten, and the settlement
// goes on. Still unknown: told again, nothing settled. True when the settlement may go on.
bool SettlePendingSale(SaleSession& session);

// The printer error message.
inline const char* const PrintFailedText = "打印失败,请检查打印机!";
inline const char* const SaleFailedText = "数据库连接错误,请升级数据库.销售失败!";
inline const char* const SaleUnknownText = "与数据库的连接已中断,无法确认这笔销售(票号%1)是否已经保存。连接恢复后再结算时会先查明,不会重复保存。";
inline const char* const SaleStoredText = "票号%1的销售已经保存,不再重复保存。";
