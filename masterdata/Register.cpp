#include "BaseInfo.h"
#include "DrugDict.h"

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
    // Chain-client branches take their master data from head office: no editing all run.
    reg.setHook(QStringLiteral("LockMasterDataEditing"), [](const QVariant&) {
        frmDrugDict()->LockEditing();
        frmBaseInfo()->LockEditing();
        return QVariant(true);
    });
}
