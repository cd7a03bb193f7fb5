#include "DrugDestroy.h"
#include "Environment.h"
#include "app/shell/ScreenRegistry.h"

// Registers this folder's screens and hooks with the shell.
void register_quality_screens()
{
    ScreenRegistry& r = ScreenRegistry::instance();
    r.add(ScreenInfo{QStringLiteral("TFrm_Environment"), [] { return static_cast<QWidget*>(Frm_Environment()); }, QStringLiteral("库存温湿度纪录"),
                     {QStringLiteral("库房温湿度纪录"), QStringLiteral("纪录查询")}});
    r.add(ScreenInfo{QStringLiteral("Tfrm_DrugDestroy"), [] { return static_cast<QWidget*>(frm_DrugDestroy()); },
                     QStringLiteral("不合格药品销毁记录"), {}});
}
