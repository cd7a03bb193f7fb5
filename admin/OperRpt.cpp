/*
 * Builds the staff screen's print layouts, each a Rpt::ReportDef put together from small helpers.
 * titled starts every layout with its caption and store-prefixed title. Each column call then adds
 * a heading, the query field it prints and a width in millimetres, with optional alignment or
 * format. blank and rowNumber add columns computed per record, and personHeader groups rows by
 * Oper_ID under a one-line particulars title. The three public functions choose a layout by
 * comparing the site's location string with two fixed names; any other location gets the default
 * layout.
 */
#include "OperRpt.h"

#include "app/Common.h"

#include <utility>
#include <vector>

namespace {

// The two location names, compared exactly and with case in the three public functions below.
const QString Merrisk = QStringLiteral("Merrisk");
const QString Velmark = QStringLiteral("Velmark");
const QString DayFormat = QStringLiteral("yyyy-mm-dd");

// The on-screen caption is the bare title; the printed title is ReportStoreName followed by it.
Rpt::ReportDef titled(const QString& title)
{
    Rpt::ReportDef def;
    def.caption = title;
    def.title = ReportStoreName + title;
    return def;
}

// A column the form leaves for the hand (nothing stored for it).
void blank(Rpt::ReportDef& def, const QString& title, double mm)
{
    // Every record gives an empty string, so the column prints only its heading over empty cells.
    def.column(title, [](const Rpt::Record&) { return QVariant(QString()); }, mm);
}

void rowNumber(Rpt::ReportDef& def, const QString& title, double mm)
{
    // Numbers by report row, not by any stored field: the record at row 0 prints 1, the next
    // prints 2.
    def.column(title, [](const Rpt::Record& r) { return QVariant(r.row() + 1); }, mm).center();
}

// One person's particulars above his rows: "label：value" pairs on one line; a pair without
// a field is left blank for the hand.
void personHeader(Rpt::ReportDef& def, std::vector<std::pair<QString, QString>> pairs)
{
    // Rows are grouped on Oper_ID, and the lambda, which owns the pairs, builds each group's title
    // from a record of that group. Each pair prints as label, full-width colon and field text, and
    // pairs are joined with four spaces. An empty field name prints the label alone, e.g. '毕业时间：'.
    def.groupBy(QStringLiteral("Oper_ID")).title([pairs = std::move(pairs)](const Rpt::Record& r) {
        QStringList parts;
        for (const auto& [label, field] : pairs)
            parts << label + QStringLiteral("：") + (field.isEmpty() ? QString() : r.text(field));
        return parts.join(QStringLiteral("    "));
    });
}

// Staff lists.
Rpt::ReportDef staffRoster() // 在职职工花名册
{
    // Eleven columns, 196 mm in all, printed landscape; the last one, 备注, is left for the hand.
    Rpt::ReportDef def = titled(QStringLiteral("在职职工花名册"));
    def.column(QStringLiteral("编号"), QStringLiteral("Oper_ID"), 16);
    def.column(QStringLiteral("名字"), QStringLiteral("OperName"), 18);
    def.column(QStringLiteral("性别"), QStringLiteral("Gender"), 10).center();
    def.column(QStringLiteral("出生年月"), QStringLiteral("Birthday"), 20);
    def.column(QStringLiteral("工龄"), QStringLiteral("WorkYear"), 10).right();
    def.column(QStringLiteral("文化程度"), QStringLiteral("Education"), 18);
    def.column(QStringLiteral("职称"), QStringLiteral("Technic"), 18);
    def.column(QStringLiteral("现任岗位"), QStringLiteral("Depart"), 18);
    def.column(QStringLiteral("上岗证号"), QStringLiteral("WorkNo"), 24);
    def.column(QStringLiteral("健康证号"), QStringLiteral("HealthNo"), 24);
    blank(def, QStringLiteral("备注"), 20);
    def.landscape();
    return def;
}

Rpt::ReportDef staffHandbook() // 企业员工手册
{
    Rpt::ReportDef def = titled(QStringLiteral("企业员工手册"));
    // Rows are numbered from 1 instead of carrying the operator number. Each heading is only the
    // printed caption and the named field is what the cell shows, so 从药时间 shows WorkYear, 执业(从业)资格
    // shows WorkNo and 职务 shows HealthNo. With the two hand-filled columns the row is 212 mm.
    rowNumber(def, QStringLiteral("序号"), 10);
    def.column(QStringLiteral("名字"), QStringLiteral("OperName"), 18);
    def.column(QStringLiteral("性别"), QStringLiteral("Gender"), 10).center();
    def.column(QStringLiteral("出生年月"), QStringLiteral("Birthday"), 20);
    def.column(QStringLiteral("文化程度"), QStringLiteral("Education"), 18);
    def.column(QStringLiteral("职称"), QStringLiteral("Technic"), 18);
    def.column(QStringLiteral("从药时间"), QStringLiteral("WorkYear"), 16).right();
    def.column(QStringLiteral("工作岗位"), QStringLiteral("Depart"), 18);
    def.column(QStringLiteral("执业(从业)资格"), QStringLiteral("WorkNo"), 26);
    def.column(QStringLiteral("职务"), QStringLiteral("HealthNo"), 20);
    blank(def, QStringLiteral("培训情况"), 20);
    blank(def, QStringLiteral("备注"), 18);
    def.landscape();
    return def;
}

Rpt::ReportDef staffFile() // 人事档案基本信息
{
    // The default layout: ten columns, 202 mm. IsActive prints as its stored text, with the
    // telephone and home address last.
    Rpt::ReportDef def = titled(QStringLiteral("人事档案基本信息"));
    def.column(QStringLiteral("编号"), QStringLiteral("Oper_ID"), 16);
    def.column(QStringLiteral("名字"), QStringLiteral("OperName"), 18);
    def.column(QStringLiteral("性别"), QStringLiteral("Gender"), 10).center();
    def.column(QStringLiteral("出生年月"), QStringLiteral("Birthday"), 20);
    def.column(QStringLiteral("工龄"), QStringLiteral("WorkYear"), 10).right();
    def.column(QStringLiteral("文化程度"), QStringLiteral("Education"), 18);
    def.column(QStringLiteral("职称"), QStringLiteral("Technic"), 18);
    def.column(QStringLiteral("是否在职"), QStringLiteral("IsActive"), 16).center();
    def.column(QStringLiteral("联系电话"), QStringLiteral("Tel"), 26);
    def.column(QStringLiteral("家庭住址"), QStringLiteral("Address"), 50);
    def.landscape();
    return def;
}

// Health checks.
Rpt::ReportDef healthAll(bool addresses) // 人员健康检查记录: Merrisk's list, or the other sites' one
{
    // Both branches share the first five columns (86 mm). addresses=true adds the institution's
    // telephone and address, 224 mm in all. false adds the issuing body, a hand-filled 采取措施 column
    // and the health certificate number, 208 mm in all.
    Rpt::ReportDef def = titled(QStringLiteral("人员健康检查记录"));
    def.column(QStringLiteral("编号"), QStringLiteral("Oper_ID"), 16);
    def.column(QStringLiteral("名字"), QStringLiteral("OperName"), 18);
    def.column(QStringLiteral("性别"), QStringLiteral("Gender"), 10).center();
    def.column(QStringLiteral("出生年月"), QStringLiteral("Birthday"), 20);
    // RecordDate goes through DayFormat, the same pattern every date column in these layouts uses.
    def.column(QStringLiteral("检查日期"), QStringLiteral("RecordDate"), 22).fmt(DayFormat);
    if (addresses) {
        def.column(QStringLiteral("单位电话"), QStringLiteral("Tel"), 24);
        def.column(QStringLiteral("单位联系地址"), QStringLiteral("Address"), 36);
        def.column(QStringLiteral("工龄"), QStringLiteral("WorkYear"), 10).right();
        def.column(QStringLiteral("职称"), QStringLiteral("Technic"), 18);
        def.column(QStringLiteral("检查内容"), QStringLiteral("Content"), 30);
        def.column(QStringLiteral("健康状况"), QStringLiteral("Desision"), 20);
    } else {
        def.column(QStringLiteral("发证机关"), QStringLiteral("Hospital"), 30);
        blank(def, QStringLiteral("采取措施"), 20);
        def.column(QStringLiteral("工龄"), QStringLiteral("WorkYear"), 10).right();
        def.column(QStringLiteral("从事岗位"), QStringLiteral("Depart"), 18);
        def.column(QStringLiteral("体检结果"), QStringLiteral("Desision"), 20);
        def.column(QStringLiteral("健康证号"), QStringLiteral("HealthNo"), 24);
    }
    def.landscape();
    return def;
}

Rpt::ReportDef healthPerson() // 人员健康检查记录 of one person
{
    Rpt::ReportDef def = titled(QStringLiteral("人员健康检查记录"));
    // One card per operator: the particulars sit in the group title, so the five columns (166 mm)
    // hold only the checks. 毕业时间 has no field and prints blank. No landscape() call is made, so
    // this layout keeps the definition's default orientation.
    personHeader(def, {{QStringLiteral("编号"), QStringLiteral("Oper_ID")},
                       {QStringLiteral("名 字"), QStringLiteral("OperName")},
                       {QStringLiteral("性 别"), QStringLiteral("Gender")},
                       {QStringLiteral("出生年月"), QStringLiteral("Birthday")},
                       {QStringLiteral("工 龄"), QStringLiteral("WorkYear")},
                       {QStringLiteral("职 称"), QStringLiteral("Technic")},
                       {QStringLiteral("所在部门"), QStringLiteral("Depart")},
                       {QStringLiteral("最高学历"), QStringLiteral("Education")},
                       {QStringLiteral("毕业时间"), QString()}});
    def.column(QStringLiteral("检查日期"), QStringLiteral("RecordDate"), 24).fmt(DayFormat);
    def.column(QStringLiteral("体检单位"), QStringLiteral("Hospital"), 40);
    def.column(QStringLiteral("体检结果"), QStringLiteral("Desision"), 36);
    blank(def, QStringLiteral("采取措施"), 36);
    def.column(QStringLiteral("健康证号"), QStringLiteral("HealthNo"), 30);
    return def;
}

Rpt::ReportDef healthSummary() // 企业员工健康汇总表
{
    // The result and a hand-filled 备注 come before the work details. Eleven columns, 210 mm,
    // printed landscape.
    Rpt::ReportDef def = titled(QStringLiteral("企业员工健康汇总表"));
    def.column(QStringLiteral("编号"), QStringLiteral("Oper_ID"), 16);
    def.column(QStringLiteral("名字"), QStringLiteral("OperName"), 18);
    def.column(QStringLiteral("性别"), QStringLiteral("Gender"), 10).center();
    def.column(QStringLiteral("出生年月"), QStringLiteral("Birthday"), 20);
    def.column(QStringLiteral("检查日期"), QStringLiteral("RecordDate"), 22).fmt(DayFormat);
    def.column(QStringLiteral("健康情况"), QStringLiteral("Desision"), 20);
    blank(def, QStringLiteral("备注"), 16);
    def.column(QStringLiteral("工龄"), QStringLiteral("WorkYear"), 10).right();
    def.column(QStringLiteral("从事岗位"), QStringLiteral("Depart"), 18);
    def.column(QStringLiteral("检查医院"), QStringLiteral("Hospital"), 30);
    def.column(QStringLiteral("检查项目"), QStringLiteral("Content"), 30);
    def.landscape();
    return def;
}

// Trainings.
void trainColumns(Rpt::ReportDef& def, const QString& organiser)
{
    // The six training columns (160 mm) shared by both one-person files. Only the organiser
    // heading differs between them, and TrainTime goes through DayFormat like the check dates.
    def.column(QStringLiteral("培训时间"), QStringLiteral("TrainTime"), 24).fmt(DayFormat);
    def.column(organiser, QStringLiteral("Part"), 36);
    def.column(QStringLiteral("培训内容"), QStringLiteral("Content"), 44);
    def.column(QStringLiteral("授课方式"), QStringLiteral("Mode"), 24);
    def.column(QStringLiteral("学时"), QStringLiteral("Period"), 14).right();
    def.column(QStringLiteral("成绩"), QStringLiteral("Result"), 18);
}

Rpt::ReportDef trainAll(const QString& storeName) // 药品经营人员培训档案
{
    Rpt::ReportDef def = titled(QStringLiteral("药品经营人员培训档案"));
    // A line above the columns naming the store; the line's other two texts are left empty.
    def.line(QStringLiteral("填写单位:") + storeName, QString(), QString());
    def.column(QStringLiteral("编号"), QStringLiteral("Oper_ID"), 16);
    def.column(QStringLiteral("姓名"), QStringLiteral("OperName"), 18);
    def.column(QStringLiteral("性别"), QStringLiteral("Gender"), 10).center();
    def.column(QStringLiteral("出生年月"), QStringLiteral("Birthday"), 20);
    def.column(QStringLiteral("从事岗位"), QStringLiteral("Depart"), 18);
    def.column(QStringLiteral("举办单位"), QStringLiteral("Part"), 30);
    def.column(QStringLiteral("培训内容"), QStringLiteral("Content"), 40);
    def.column(QStringLiteral("授课方式"), QStringLiteral("Mode"), 20);
    def.column(QStringLiteral("学时"), QStringLiteral("Period"), 12).right();
    def.column(QStringLiteral("成绩"), QStringLiteral("Result"), 16);
    def.landscape();
    return def;
}

Rpt::ReportDef trainTechnician(const QString& storeName) // 药品专业技术人员(员工)培训档案
{
    Rpt::ReportDef def = titled(QStringLiteral("药品专业技术人员(员工)培训档案"));
    def.line(QStringLiteral("填写单位:") + storeName, QString(), QString());
    // Unlike trainPerson, this file carries the store line, and each of its six particulars has a
    // field.
    personHeader(def, {{QStringLiteral("姓名"), QStringLiteral("OperName")},
                       {QStringLiteral("性别"), QStringLiteral("Gender")},
                       {QStringLiteral("出生年月"), QStringLiteral("Birthday")},
                       {QStringLiteral("学历"), QStringLiteral("Education")},
                       {QStringLiteral("职称"), QStringLiteral("Technic")},
                       {QStringLiteral("岗位"), QStringLiteral("Depart")}});
    trainColumns(def, QStringLiteral("举办单位"));
    return def;
}

Rpt::ReportDef trainPerson() // 从药人员培训档案
{
    Rpt::ReportDef def = titled(QStringLiteral("从药人员培训档案"));
    // 毕业时间 and 参加工作时间 have no field and print blank for the hand. This file has no store line and
    // no landscape() call.
    personHeader(def, {{QStringLiteral("姓名"), QStringLiteral("OperName")},
                       {QStringLiteral("性别"), QStringLiteral("Gender")},
                       {QStringLiteral("出生年月"), QStringLiteral("Birthday")},
                       {QStringLiteral("最高学历"), QStringLiteral("Education")},
                       {QStringLiteral("职称"), QStringLiteral("Technic")},
                       {QStringLiteral("部门岗位"), QStringLiteral("Depart")},
                       {QStringLiteral("毕业时间"), QString()},
                       {QStringLiteral("参加工作时间"), QString()}});
    trainColumns(def, QStringLiteral("主办单位"));
    return def;
}

} // namespace

Rpt::ReportDef StaffReportDef(const QString& location)
{
    // Any location that matches neither name, the empty one included, gets the 人事档案基本信息 layout.
    if (location == Merrisk)
        return staffRoster();
    if (location == Velmark)
        return staffHandbook();
    return staffFile();
}

Rpt::ReportDef HealthReportDef(const QString& location, bool oneOperator)
{
    // oneOperator matters only at this site: it chooses between one person's card and the full
    // list without addresses.
    if (location == Merrisk)
        return oneOperator ? healthPerson() : healthAll(false);
    // This site's summary is the same whatever oneOperator says.
    if (location == Velmark)
        return healthSummary();
    return healthAll(true);
}

Rpt::ReportDef TrainReportDef(const QString& location, bool oneOperator, const QString& storeName)
{
    // The all-operators file is the same at every site. The location only chooses between the two
    // one-person files, and any location but the one named gets 从药人员培训档案.
    if (!oneOperator)
        return trainAll(storeName);
    return location == Velmark ? trainTechnician(storeName) : trainPerson();
}
