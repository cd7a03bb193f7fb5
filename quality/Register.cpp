/*
 * Registers the quality folder's screens with the shell's ScreenRegistry. Each entry gives the
 * screen's class name, a factory lambda, its caption and a list of further names, some of them
 * empty. The lambdas call the screen accessors only when the registry invokes them, not at
 * registration.
 */
#include "DrugDestroy.h"
#include "DrugRecord.h"
#include "Environment.h"
#include "KickBackDrug.h"
#include "MedicalHickey.h"
#include "HerbCheck.h"
#include "ReportInfo.h"
#include "QualityQry.h"
#include "Refuse.h"
#include "app/shell/ScreenRegistry.h"

// Registers this folder's screens and hooks with the shell.
void register_quality_screens()
{
    ScreenRegistry& r = ScreenRegistry::instance();
    // The cast gives every factory the same QWidget* return type. For TFrm_Refuse and
    // TFrm_ReportInfo, the accessor returns the same instance for as long as it lives.
    r.add(ScreenInfo{QStringLiteral("TFrm_Environment"), [] { return static_cast<QWidget*>(Frm_Environment()); }, QStringLiteral("库存温湿度纪录"),
                     {QStringLiteral("库房温湿度纪录"), QStringLiteral("纪录查询")}});
    r.add(ScreenInfo{QStringLiteral("Tfrm_DrugDestroy"), [] { return static_cast<QWidget*>(frm_DrugDestroy()); },
                     QStringLiteral("不合格药品销毁记录"), {}});
    r.add(ScreenInfo{QStringLiteral("Tfrm_KickBackDrug"), [] { return static_cast<QWidget*>(frm_KickBackDrug()); },
                     QStringLiteral("药品不良反应登记表"), {QStringLiteral("药品不良反应记录"), QStringLiteral("质量事故记录")}});
    r.add(ScreenInfo{QStringLiteral("Tfrm_MedicalHickey"), [] { return static_cast<QWidget*>(frm_MedicalHickey()); },
                     QStringLiteral("医疗器械质量验收记录"), {}});
    r.add(ScreenInfo{QStringLiteral("Tfrm_HerbCheck"), [] { return static_cast<QWidget*>(frm_HerbCheck()); }, QStringLiteral("中药调配复核记录"), {}});
    r.add(ScreenInfo{QStringLiteral("TFrm_DrugRecord"), [] { return static_cast<QWidget*>(Frm_DrugRecord()); }, QStringLiteral("药品档案"),
                     {QStringLiteral("药品档案"), QStringLiteral("质量档案")}});
    r.add(ScreenInfo{QStringLiteral("TFrm_ReportInfo"), [] { return static_cast<QWidget*>(Frm_ReportInfo()); }, QStringLiteral("顾客意见及投诉受理"), {}});
    r.add(ScreenInfo{QStringLiteral("Tfrm_QualityQry"), [] { return static_cast<QWidget*>(frm_QualityQry()); }, QStringLiteral("药品质量查询登记"), {}});
    r.add(ScreenInfo{QStringLiteral("TFrm_Refuse"), [] { return static_cast<QWidget*>(Frm_Refuse()); }, QStringLiteral("药品拒收报告单"), {}});
}
