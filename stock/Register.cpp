#include "StockCheck.h"
#include "StockIn.h"
#include "app/shell/ScreenRegistry.h"

// Registers this folder's screens and hooks with the shell.
void register_stock_screens()
{
    ScreenRegistry& r = ScreenRegistry::instance();
    r.add(ScreenInfo{QStringLiteral("TfrmStockIn"), [] { return static_cast<QWidget*>(frmStockIn()); }, QStringLiteral("药品入库"), {}});
    // Not embedded: the receiving screen's "验收" button shows it as a window of its own.
    r.add(ScreenInfo{QStringLiteral("Tfrm_StockCheck"), [] { return static_cast<QWidget*>(frm_StockCheck()); }, QStringLiteral("入库验收"), {}});
}
