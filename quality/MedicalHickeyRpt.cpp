/*
 * Lays out the printed acceptance list of medical devices, one landscape line per record, with its
 * columns chosen by the site's location name.
 */
#include "MedicalHickeyRpt.h"

Rpt::ReportDef AcceptanceReportDef(const QString& location)
{
    // The match is exact and case-sensitive; any other string, the empty one included, gets the
    // standard layout.
    const bool site = location == QStringLiteral("Velmark");
    Rpt::ReportDef def;
    def.caption = QStringLiteral("医疗器械质量验收记录");
    def.title = QStringLiteral("医疗器械质量验收记录");
    def.landscape();
    // The site layout adds the arrival date, the package quality and a remark column, and in
    // return leaves out the check date.
    if (site)
        def.column(QStringLiteral("到货日期"), QStringLiteral("StockDate"), 18);
    def.column(QStringLiteral("产品名称"), QStringLiteral("Name"), 24);
    def.column(QStringLiteral("型号规格"), QStringLiteral("spec"), 18);
    def.column(QStringLiteral("来货单位"), QStringLiteral("Supplyer"), 26);
    def.column(QStringLiteral("生产企业"), QStringLiteral("Mft"), 26);
    def.column(QStringLiteral("生产批号"), QStringLiteral("PassNo"), 16);
    def.column(QStringLiteral("有效期"), QStringLiteral("VTime"), 14);
    def.column(QStringLiteral("灭菌批号"), QStringLiteral("Pass"), 16);
    def.column(QStringLiteral("注册证号"), QStringLiteral("RegistNo"), 20);
    // Num prints with two decimals and Price with four, both right-aligned: 3 prints as 3.00 and
    // 1.5 as 1.5000.
    def.column(QStringLiteral("数量"), QStringLiteral("Num"), 14).fmt(QStringLiteral("#0.00")).right();
    def.column(QStringLiteral("购进价格"), QStringLiteral("Price"), 16).fmt(QStringLiteral("#0.0000")).right();
    if (site)
        def.column(QStringLiteral("包装质量"), QStringLiteral("Q"), 16);
    def.column(QStringLiteral("验收结论"), QStringLiteral("Concluson"), 16);
    def.column(QStringLiteral("验收员"), QStringLiteral("CheckName"), 14);
    if (site)
        def.column(QStringLiteral("备注"), QString(), 12);
    else
        def.column(QStringLiteral("验收日期"), QStringLiteral("CheckDate"), 20).fmt(QStringLiteral("yyyy-mm-dd"));
    return def;
}
