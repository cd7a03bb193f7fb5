/*
 * Builds the drug dictionary print layout and previews it from one of three sources: an open list
 * query, a statement with its named values, or the dictionary's list widget. Every preview path
 * starts from the layout QuickRep1 returns, so a column changed there changes every path.
 */
#include "DrugDictRpt.h"

#include "app/DataModule.h"
#include "app/ui/QueryScreen.h"

#include <QSqlQuery>

Rpt::ReportDef Tfrm_DrugDictRpt::QuickRep1()
{
    Rpt::ReportDef def;
    def.caption = QStringLiteral("药品字典打印");
    def.title = QStringLiteral("药 品 字 典");
    // Drug numbers are right-aligned and units are centered. The last argument of each column is
    // its width.
    def.column(QStringLiteral("药品\n编号"), QStringLiteral("Drug_ID"), 12).right();
    def.column(QStringLiteral("药品通用名"), QStringLiteral("DrugName"), 34);
    def.column(QStringLiteral("规格"), QStringLiteral("DrugSpec"), 22);
    def.column(QStringLiteral("类型"), QStringLiteral("DrugKind"), 16);
    def.column(QStringLiteral("单位"), QStringLiteral("DrugUnit"), 10).center();
    def.column(QStringLiteral("剂型"), QStringLiteral("MedicamentType"), 14);
    def.column(QStringLiteral("批准文号"), QStringLiteral("PassNo"), 32);
    def.column(QStringLiteral("生产企业"), QStringLiteral("Manufacturer"), 46);
    return def;
}

Rpt::Report Tfrm_DrugDictRpt::Make(Rpt::DataSet rows)
{
    return Rpt::Report(QuickRep1(), std::move(rows));
}

void Tfrm_DrugDictRpt::Preview(QSqlQuery& listQuery, QWidget* parent)
{
    Rpt::Report report = Make(Rpt::DataSet::fromQuery(listQuery));
    report.preview(parent);
}

bool Tfrm_DrugDictRpt::Preview(const QString& sql, const QVariantMap& binds, QWidget* parent)
{
    // Copies the map into Sql::Binds as name/value pairs. QVariantMap iterates in key order, so
    // the pairs come out sorted by their names.
    Sql::Binds values;
    for (auto it = binds.constBegin(); it != binds.constEnd(); ++it)
        values.emplace_back(it.key(), it.value());
    return PreviewRows(QuickRep1(), sql, values, parent);
}

bool Tfrm_DrugDictRpt::Preview(const QueryList& list, QWidget* parent)
{
    return PreviewList(QuickRep1(), list, parent);
}
