/*
 * Adds seven screens to the shell's registry, each with an object name, a factory that returns the
 * screen's single instance, a caption and a list of further captions. The factories are lambdas,
 * so no screen is built until the registry calls one.
 */
#include "Backup.h"
#include "DBConfig.h"
#include "OperCabinet.h"
#include "OperManage.h"
#include "PowerSet.h"
#include "SysInitial.h"
#include "SysSet.h"

#include "app/shell/ScreenRegistry.h"

// Registers this folder's screens with the shell.
void register_admin_screens()
{
    ScreenRegistry& reg = ScreenRegistry::instance();
    reg.add({QStringLiteral("Tfrm_OperCabinet"), []() -> QWidget* { return frm_OperCabinet(); }, QStringLiteral("仓库授权"), {}});
    // The staff screen is the only entry here whose last member is not empty: it carries five
    // captions.
    reg.add({QStringLiteral("TfrmOperManage"), []() -> QWidget* { return frmOperManage(); }, QStringLiteral("员工管理"),
             {QStringLiteral("员工信息"), QStringLiteral("健康检查记录"), QStringLiteral("检查记录查询"), QStringLiteral("培训档案"),
              QStringLiteral("培训档案查询")}});
    reg.add({QStringLiteral("Tfrm_PowerSet"), []() -> QWidget* { return frm_PowerSet(); }, QStringLiteral("权限设置"), {}});
    reg.add({QStringLiteral("TfrmSysInitial"), []() -> QWidget* { return frmSysInitial(); }, QStringLiteral("系统初始化"), {}});
    reg.add({QStringLiteral("TFrm_Backup"), []() -> QWidget* { return Frm_Backup(); }, QStringLiteral("历史数据备份"), {}});
    reg.add({QStringLiteral("Tfrm_DBConfig"), []() -> QWidget* { return frm_DBConfig(); }, QStringLiteral("数据库配置"), {}});
    reg.add({QStringLiteral("TFrm_SysSet"), []() -> QWidget* { return Frm_SysSet(); }, QStringLiteral("系统设置"), {}});
}
