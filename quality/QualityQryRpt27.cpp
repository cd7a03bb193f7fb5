/*
 * Defines two card-style print layouts: one sheet per adverse-reaction report and one block per
 * accident record. Each card is a stack of rows built from label and field cells, and every row is
 * given a height. Each field names the record column it prints.
 */
#include "QualityQryRpt27.h"

using Rpt::field;
using Rpt::label;

Rpt::ReportDef AdverseSheetDef()
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("药品不良反应登记表");
    def.title = QStringLiteral("药品不良反应登记表");
    // Unlike the accident record, which uses plain cards(), this card is built through sheet().
    Rpt::Card& card = def.cards().sheet();
    // Every label shares one width so the label column lines up down the sheet; h is the height of
    // the one-line rows.
    const double l = 26; // label width
    const double h = 9;  // line height
    card.row({label(QStringLiteral("用户名称"), l), field(QStringLiteral("Name")), label(QStringLiteral("性    别"), l),
              field(QStringLiteral("sex"), 20), label(QStringLiteral("年      龄"), l), field(QStringLiteral("age"), 20)},
             h);
    card.row({label(QStringLiteral("家庭住址"), l), field(QStringLiteral("address")), label(QStringLiteral("电      话"), l),
              field(QStringLiteral("tel"), 50)},
             h);
    card.row({label(QStringLiteral("服用药品名称"), l), field(QStringLiteral("DrugName")), label(QStringLiteral("生产企业"), l),
              field(QStringLiteral("manufacturer")), label(QStringLiteral("规      格"), l), field(QStringLiteral("DrugSpec"), 24)},
             h);
    card.row({label(QStringLiteral("批准文号"), l), field(QStringLiteral("PassNo")), label(QStringLiteral("产品批号"), l),
              field(QStringLiteral("ProductNo")), label(QStringLiteral("有 效 期"), l), field(QStringLiteral("Vtime"), 24)},
             h);
    card.row({label(QStringLiteral("购买时间"), l), field(QStringLiteral("BuyTime")), label(QStringLiteral("服用时间"), l),
              field(QStringLiteral("TakeTime")), label(QStringLiteral("服用方法"), l), field(QStringLiteral("TakeM"), 24)},
             h);
    card.row({label(QStringLiteral("同时服用\n其他药品\n的 情 况"), l),
              Rpt::block(0, {{{label(QStringLiteral("其他药品名称"), l), field(QStringLiteral("OtherDrg"))}, 12},
                             {{label(QStringLiteral("用           法\n与\n用           量"), l), field(QStringLiteral("OtherTakeM"))}, 16}})});
    // This block has the same shape, with a one-line row for the finding time and 40 for the
    // symptoms.
    card.row({label(QStringLiteral("不良反应\n 情       况"), l),
              Rpt::block(0, {{{label(QStringLiteral("发现时间"), l), field(QStringLiteral("findTime"))}, h},
                             {{label(QStringLiteral("自述症状"), l), field(QStringLiteral("symptom"))}, 40}})});
    // A tall row leaves room for free text.
    card.row({label(QStringLiteral("已采取的\n处理方法"), l), field(QStringLiteral("Result"))}, 40);
    // NoteTime prints both date and time.
    card.row({label(QStringLiteral("记 录 人"), l), field(QStringLiteral("NoteMan")), label(QStringLiteral("记录日期"), l),
              field(QStringLiteral("NoteTime"), 50).fmt(QStringLiteral("yyyy-mm-dd hh:nn:ss"))},
             h);
    return def;
}

Rpt::ReportDef AccidentRecordDef(const QDateTime& current)
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("药品质量事故处理记录");
    def.title = QStringLiteral(" 药品质量事故处理记录");
    // An invalid current leaves the header's third slot empty instead of printing an invalid date.
    def.line(QString(), QString(), current.isValid() ? current.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    Rpt::Card& card = def.cards();
    // A gap of 8 separates each accident block from the next.
    card.gapAfter = 8;
    const double l = 30;
    card.row({label(QStringLiteral("事故名称"), l), field(QStringLiteral("Name")), label(QStringLiteral("报告人"), l),
              field(QStringLiteral("reporter"), 40)},
             9);
    card.row({label(QStringLiteral("事故情况说明"), l), field(QStringLiteral("Intro"))}, 24);
    card.row({label(QStringLiteral("事故原因"), l), field(QStringLiteral("Reason"))}, 18);
    card.row({label(QStringLiteral("处理结果"), l), field(QStringLiteral("Result"))}, 18);
    // The seal and time lines are frameless labels with no field bound to them.
    card.row({label(QStringLiteral("单位盖章："), 0).noFrame(), label(QStringLiteral("时间："), 60).noFrame()}, 9);
    return def;
}
