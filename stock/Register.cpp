/*
 * Registers the stock screens with the shell. Each entry gives a screen's class-style name, a
 * factory that calls that screen's accessor function, its title and a list of further labels. Two
 * named hooks open particular views. The accessors run only when the shell invokes a factory or
 * hook, not during registration. Both hooks ignore their QVariant argument and return an empty
 * QVariant.
 */
#include "Alarm.h"
#include "CabinetChange.h"
#include "ChangePrice.h"
#include "Pack.h"
#include "Pack1.h"
#include "PactQuery.h"
#include "StockCheck.h"
#include "StockIn.h"
#include "StockChange.h"
#include "StockOut.h"
#include "StockOutQuery.h"
#include "StockQuery.h"
#include "StorageAlarm.h"
#include "StorageCheckCare.h"
#include "StorageQuery.h"
#include "ValidQuery.h"
#include "app/shell/ScreenRegistry.h"

// Registers this folder's screens and hooks with the shell.
void register_stock_screens()
{
    // All entries and hooks go to the one registry returned by instance().
    ScreenRegistry& r = ScreenRegistry::instance();
    // Each factory casts to QWidget* so every lambda has the same return type, whatever the
    // screen's own class.
    r.add(ScreenInfo{QStringLiteral("TfrmStockIn"), [] { return static_cast<QWidget*>(frmStockIn()); }, QStringLiteral("药品入库"), {}});
    // Not embedded: the receiving screen's "验收" button shows it as a window of its own.
    r.add(ScreenInfo{QStringLiteral("Tfrm_StockCheck"), [] { return static_cast<QWidget*>(frm_StockCheck()); }, QStringLiteral("入库验收"), {}});
    r.add(ScreenInfo{QStringLiteral("TfrmStockOut"), [] { return static_cast<QWidget*>(frmStockOut()); }, QStringLiteral("药品出库"), {}});
    // The trailing list attaches several labels to this one screen; entries with an empty list
    // carry none beyond the title.
    r.add(ScreenInfo{QStringLiteral("Tfrm_CabinetChange"), [] { return static_cast<QWidget*>(frm_CabinetChange()); },
                     QStringLiteral("库存调整"),
                     {QStringLiteral("库存调整"), QStringLiteral("库存校正"), QStringLiteral("库存校正查询"), QStringLiteral("库存调整查询")}});
    r.add(ScreenInfo{QStringLiteral("Tfrm_ChangePrice"), [] { return static_cast<QWidget*>(frm_ChangePrice()); }, QStringLiteral("药品调价"),
                     {QStringLiteral("药品调价"), QStringLiteral("调价查询")}});
    r.add(ScreenInfo{QStringLiteral("TfrmStorageQuery"), [] { return static_cast<QWidget*>(frmStorageQuery()); }, QStringLiteral("药品库存查询"),
                     {QStringLiteral("库存查询"), QStringLiteral("库存明细"), QStringLiteral("拆零库存")}});
    r.add(ScreenInfo{QStringLiteral("TfrmStockQuery"), [] { return static_cast<QWidget*>(frmStockQuery()); }, QStringLiteral("入库记录查询"),
                     {QStringLiteral("入库单查询"), QStringLiteral("记录明细查询"), QStringLiteral("供应商应收应付")}});
    r.add(ScreenInfo{QStringLiteral("TfrmStockOutQuery"), [] { return static_cast<QWidget*>(frmStockOutQuery()); },
                     QStringLiteral("出库记录查询"), {}});
    // Its menu item shows only when [Config] ModifyStockInfo is on.
    r.add(ScreenInfo{QStringLiteral("TfrmStockChange"), [] { return static_cast<QWidget*>(frmStockChange()); },
                     QStringLiteral("入库信息修改"), {}});
    r.add(ScreenInfo{QStringLiteral("TfrmValidQuery"), [] { return static_cast<QWidget*>(frmValidQuery()); }, QStringLiteral("有效期查询"),
                     {QStringLiteral("近效期药品"), QStringLiteral("失效期药品"), QStringLiteral("过期查询")}});
    r.add(ScreenInfo{QStringLiteral("TfrmPack"), [] { return static_cast<QWidget*>(frmPack()); }, QStringLiteral("药品进出明细"), {}});
    r.add(ScreenInfo{QStringLiteral("TfrmPack1"), [] { return static_cast<QWidget*>(frmPack1()); }, QStringLiteral("仓库变动表"), {}});
    r.add(ScreenInfo{QStringLiteral("Tfrm_PactQuery"), [] { return static_cast<QWidget*>(frm_PactQuery()); }, QStringLiteral("采购合同查询"), {}});
    r.add(ScreenInfo{QStringLiteral("Tfrm_StorageCheck"), [] { return static_cast<QWidget*>(frm_StorageCheck()); },
                     QStringLiteral("库存养护"), {QStringLiteral("药品养护"), QStringLiteral("养护查询")}});
    // The hook goes through the same accessor as the storage-care screen's factory and calls
    // ShowUnqualified on that instance.
    r.setHook(QStringLiteral("StorageCheckUnqualified"), [](const QVariant&) {
        frm_StorageCheck()->ShowUnqualified();
        return QVariant();
    });
    // Opened from the alarm window only.
    r.add(ScreenInfo{QStringLiteral("Tfrm_StorageAlarm"), [] { return static_cast<QWidget*>(frm_StorageAlarm()); },
                     QStringLiteral("库存下限报警"), {}});
    // Login calls it for an operator of the operators table while [Config] Alarm is "1"; the
    // lists' "返回报警界面" buttons call it too.
    r.setHook(QStringLiteral("ShowAlarm"), [](const QVariant&) {
        // Same pattern for the alarm window: its accessor, then showAlarm, with nothing returned
        // to the caller.
        frm_Alarm()->showAlarm();
        return QVariant();
    });
}
