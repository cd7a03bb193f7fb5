/*
 * Lays out the quality file sheet as one sheet card. A header line carries the record number, six
 * rows pair labels with the drug's identity and filing fields, and eight unframed sections each
 * put a heading over the field for one kind of quality finding. Fields are named by column, so the
 * rows fed to this report must carry those columns.
 */
#include "QualityRecRpt.h"

using Rpt::field;
using Rpt::label;

Rpt::ReportDef QualityFileSheetDef()
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("药品质量档案表");
    def.title = QStringLiteral("药品质量档案表");
    Rpt::Card& card = def.cards().sheet();
    const double l = 30; // label width
    const double h = 10; // line height
    // The empty label opens the 8-high line, so the number label (16) and its field (60) follow it
    // instead of starting at the left edge.
    card.row({label(QString()).noFrame(), label(QStringLiteral("编号："), 16).noFrame(), field(QStringLiteral("RecordID"), 60).noFrame()}, 8);
    // Each call adds one h-high (10) row of two label/field pairs, every label l (30) wide; the
    // lambda holds card by reference and is used only inside this function.
    const auto pair = [&](const char* leftLabel, Rpt::Cell left, const char* rightLabel, Rpt::Cell right) {
        card.row({label(QString::fromUtf8(leftLabel), l), left, label(QString::fromUtf8(rightLabel), l), right}, h);
    };
    // The trade name is the drug's SecondName.
    pair("药品通用名称", field(QStringLiteral("DrugName")), "商   品   名", field(QStringLiteral("SecondName")));
    pair("生   产   厂   家", field(QStringLiteral("Manufacturer")), "批 准文号", field(QStringLiteral("PassNo")));
    pair("剂                 型", field(QStringLiteral("MedicamentType")), "规          格", field(QStringLiteral("DrugSpec")));
    pair("质量标准版号", field(QStringLiteral("Quality")), "有   效  期", field(QStringLiteral("ValidTime")));
    pair("标签，说明书", field(QStringLiteral("BiaoQian")), "存储条件", field(QStringLiteral("StorageRequire")));
    pair("建   档   日   期", field(QStringLiteral("MakeDate")).fmt(QStringLiteral("yyyy-mm-dd hh:nn:ss")), "建   档  人",
         field(QStringLiteral("OperName")));
    // Each finding is a row holding a two-line block: the heading 8 high over the column's field
    // 14 high, so every section is 22 high.
    const auto verdict = [&](const char* text, const char* column) {
        card.row({Rpt::block(0, {{{label(QString::fromUtf8(text)).noFrame()}, 8}, {{field(QString::fromLatin1(column)).noFrame()}, 14}})});
    };
    verdict("外观质量检查情况：", "QualityCheck");
    verdict("包装,标签,说明书情况:", "LabelInfo");
    verdict("临床疗效反映：", "effect");
    verdict("质量查询情况：", "QualityQuery");
    verdict("用户访问情况", "VisitInfo");
    verdict("质量标准变更情况：", "QualityChanged");
    verdict("抽检化验情况", "PartCheckInfo");
    verdict("库存质量化验情况", "StorageCheckInfo");
    return def;
}
