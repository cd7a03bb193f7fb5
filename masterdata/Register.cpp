#include "BaseInfo.h"
#include "DrugCheck.h"
#include "DrugDict.h"
#include "SupplyerCheck.h"

#include "app/shell/ScreenRegistry.h"

// Registers this folder's screens and hooks with the shell.
void register_masterdata_screens()
{
    ScreenRegistry& reg = ScreenRegistry::instance();
    reg.add({QStringLiteral("TfrmDrugDict"), []() -> QWidget* { return frmDrugDict(); }, QStringLiteral("药品字典管理"),
             {QStringLiteral("药品字典")}});
    reg.add({QStringLiteral("TfrmBaseInfo"), []() -> QWidget* { return frmBaseInfo(); }, QStringLiteral("基本信息维护"),
             {QStringLiteral("供应商基本信息"), QStringLiteral("生产厂商基本信息"), QStringLiteral("客户基本信息"),
              QStringLiteral("药品种类"), QStringLiteral("药品类型"), QStringLiteral("药品单位"), QStringLiteral("剂型"),
              QStringLiteral("货柜信息")}});
    reg.add({QStringLiteral("TFrm_DrugCheck"), []() -> QWidget* { return frmDrugCheck(); }, QStringLiteral("首营品种审批"), {}});
    reg.add({QStringLiteral("Tfrm_SupplyerCheck"), []() -> QWidget* { return frmSupplyerCheck(); }, QStringLiteral("首营企业"), {}});
    // The supplier page hands over its current supplier before it shows the approval.
    reg.setHook(QStringLiteral("SupplyerCheckSetSupplier"), [](const QVariant& id) {
        Tfrm_SupplyerCheck* f = frmSupplyerCheck();
        f->setCurrentSupplier(id.toInt());
        if (f->isVisible())
            f->formShow();
        return QVariant(true);
    });
    // Nothing is signed without an operator: logout closes the approval windows.
    reg.setHook(QStringLiteral("CloseMasterDataWindows"), [](const QVariant&) {
        if (QWidget* w = frmDrugCheck(false))
            w->close();
        if (QWidget* w = frmSupplyerCheck(false))
            w->close();
        return QVariant(true);
    });
    // Chain-client branches take their master data from head office: no editing all run.
    reg.setHook(QStringLiteral("LockMasterDataEditing"), [](const QVariant&) {
        frmDrugDict()->LockEditing();
        frmBaseInfo()->LockEditing();
        return QVariant(true);
    });
}
