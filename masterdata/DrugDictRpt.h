#pragma once
// The drug dictionary print (caption "药品字典打印"): the rows of the dictionary's list, in
// its order, one line per drug. The dictionary screen's "打印" calls Preview with its list:
// the print runs the list's own statement, values and order (PreviewList).
#include "app/Report.h"

#include <QString>
#include <QVariantMap>

class QSqlQuery;
class QueryList;
class QWidget;

class Tfrm_DrugDictRpt {
public:
    // The layout: A4 portrait, page header "药 品 字 典", framed column header.
    static Rpt::ReportDef QuickRep1();
    static Rpt::Report Make(Rpt::DataSet rows);

    // Previews (modal) the rows of the screen's list query; the query keeps its current row.
    static void Preview(QSqlQuery& listQuery, QWidget* parent = nullptr);
    // Runs the list statement with its bound values and previews its rows. A failing
    // statement shows "数据库连接出错,请检查!" and previews nothing (false).
    static bool Preview(const QString& sql, const QVariantMap& binds, QWidget* parent = nullptr);
    // The rows the dictionary's list shows now, in its order.
    static bool Preview(const QueryList& list, QWidget* parent = nullptr);
};
