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
// "应收不够！", "请先卖药！" or "数据库连接错误,请升级数据库.销售失败!") and changes nothing on the screen:
// no print, the open lines stay. A committed one becomes the program's print record, prints
// the form the print boxes choose (a printer error is reported) and returns the sale screen
// to an empty sale. True when it committed.
bool CompleteSettlement(SaleSession& session, const SettleResult& result, ReceiptVariant variant);

// The printer error message.
inline const char* const PrintFailedText = "打印失败,请检查打印机!";
inline const char* const SaleFailedText = "数据库连接错误,请升级数据库.销售失败!";
