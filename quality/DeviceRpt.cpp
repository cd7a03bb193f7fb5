/*
 * Builds the two print layouts for the equipment records. Both start from one Letter landscape
 * definition that takes a caption and a title. Each then adds its columns in print order, giving
 * for each the heading, the query field it reads and a width. The verification sheet leaves its
 * title empty and carries its name in the page footer. It also right-aligns the number column and
 * gives the check date a date format.
 */
#include "DeviceRpt.h"

namespace {

// Shared base for both sheets, so the paper size and the orientation are set in one place only.
Rpt::ReportDef letterLandscape(const QString& caption, const QString& title)
{
    Rpt::ReportDef def;
    def.caption = caption;
    def.title = title;
    def.paper(QPageSize::Letter).landscape();
    return def;
}

} // namespace

Rpt::ReportDef DeviceFileReportDef()
{
    Rpt::ReportDef def = letterLandscape(QStringLiteral("设备档案"), QStringLiteral("设施、设备档案汇总表"));
    def.column(QStringLiteral("设备名称"), QStringLiteral("DeviceName"), 32);
    def.column(QStringLiteral("规格型号"), QStringLiteral("DeviceSpec"), 28);
    def.column(QStringLiteral("生产单位"), QStringLiteral("Manufacturer"), 36);
    def.column(QStringLiteral("使用部门"), QStringLiteral("UseDepart"), 26);
    def.column(QStringLiteral("存放地点"), QStringLiteral("StoreAddress"), 28);
    def.column(QStringLiteral("维修保养内容"), QStringLiteral("maintainContent"), 56);
    def.column(QStringLiteral("维修保养人"), QStringLiteral("OperName"), 22);
    def.column(QStringLiteral("现状"), QStringLiteral("Status"), 16);
    return def;
}

Rpt::ReportDef VerificationReportDef()
{
    // The sheet's name stands in the page footer, not at its head.
    Rpt::ReportDef def = letterLandscape(QStringLiteral("计量器具管理"), QString());
    def.footerText = QStringLiteral("计 量 器 具 年 检 档 案");
    def.column(QStringLiteral("编号"), QStringLiteral("DevNo"), 14).right();
    def.column(QStringLiteral("名       称"), QStringLiteral("DevName"), 30);
    def.column(QStringLiteral("规格型号"), QStringLiteral("DevSpec"), 26);
    def.column(QStringLiteral("鉴定部门"), QStringLiteral("CheckDepart"), 32);
    def.column(QStringLiteral("证书编号"), QStringLiteral("Certificate"), 26);
    def.column(QStringLiteral("鉴定日期"), QStringLiteral("CheckTime"), 22).fmt(QStringLiteral("yyyy-mm-dd"));
    def.column(QStringLiteral("有效期限"), QStringLiteral("Validtime"), 22);
    def.column(QStringLiteral("使用部门"), QStringLiteral("UseDepart"), 24);
    def.column(QStringLiteral("负责人"), QStringLiteral("CheckMan"), 18);
    // The embedded newline breaks this heading onto two lines within the column.
    def.column(QStringLiteral("附鉴\n定书"), QStringLiteral("CheckBook"), 30);
    return def;
}
