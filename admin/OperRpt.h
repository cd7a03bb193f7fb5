#pragma once
// The staff screen's prints, laid out by site ([UserLocation] Location): the staff lists
// over the staff list's rows, the health-check lists over the health-check query's rows and
// the training files over the training query's rows. Every one ends in "打印时间：".
#include "app/Report.h"

#include <QString>

// The staff list: "在职职工花名册" (Merrisk), "企业员工手册" (Velmark), else "人事档案基本信息".
Rpt::ReportDef StaffReportDef(const QString& location);
// Health checks: "人员健康检查记录" (Merrisk: all, or one person's card with his checks),
// "企业员工健康汇总表" (Velmark), else "人员健康检查记录" with the institutions' addresses.
Rpt::ReportDef HealthReportDef(const QString& location, bool oneOperator);
// Trainings: "药品经营人员培训档案" for all, else one person's file, "药品专业技术人员(员工)培训档案"
// (Velmark) or "从药人员培训档案"; the store's name as "填写单位:" where the file names it.
Rpt::ReportDef TrainReportDef(const QString& location, bool oneOperator, const QString& storeName);
