#pragma once
// A date-range query screen in one declaration: a filter bar, a streamed list, a totals row
// computed by SQL over the same statement and values, and a print of exactly the rows the
// list shows (same statement, values and order) laid out from the list's columns.
//
//     auto* q = new QueryScreen(this);
//     q->filters()->dateRange("SD.SaleTime");
//     q->filters()->operators("SD.Oper_ID");
//     q->statement("select SD.SaleTime,D.DrugName,SD.SaleAmount,SD.SaleAmount*SD.OutPrice as SaleSum"
//                  " from SaleDetail SD join DrugInfo D on D.Drug_ID=SD.Drug_ID where 1=1",
//                  "SaleTime")
//      .columns({{"SaleTime", "销售时间", 150, ColFmt::DateTime}, {"DrugName", "药品通用名", 140},
//                {"SaleAmount", "数量", 70, ColFmt::Money}, {"SaleSum", "金额", 80, ColFmt::Money}})
//      .totals({{"合计金额：", "SaleSum"}})
//      .report("销售明细打印", "销售明细");
//
// The statement ends in its WHERE clause ("where 1=1" when it has no condition of its own):
// the filters' conditions follow it joined with "and". A filter change runs it again.
#include "FilterBar.h"
#include "Report.h"
#include "Sql.h"
#include "TotalsBar.h"
#include "QueryList.h"

#include <QWidget>

#include <optional>
#include <vector>

class QueryScreen : public QWidget {
    Q_OBJECT
public:
    explicit QueryScreen(QWidget* parent = nullptr);

    // The parts. The filter bar sits above the list unless the form lays it out elsewhere.
    FilterBar* filters() const { return m_filters; }
    QueryList* list() const { return m_list; }
    TotalsBar* totalsBar() const { return m_totals; }

    // The statement (see above), the list's order until a title is clicked, and values of
    // placeholders the statement names itself.
    QueryScreen& statement(const QString& sql, const QString& order, const Sql::Binds& fixed = {});
    QueryScreen& columns(const std::vector<ListColumn>& cols);
    QueryScreen& totals(const std::vector<QueryTotal>& totals);
    // A lighter statement for the totals over a large table: the same rows as the statement
    // (same tables that filter, same aliases, same fixed placeholders, ending in its WHERE
    // clause likewise) with only the columns the totals sum, leaving out the joins that only
    // fetch names. The filters' conditions follow it as they follow the statement.
    QueryScreen& totalsStatement(const QString& sql);
    // The same rows by a statement that gives them all sooner, where the statement gives its
    // first rows sooner (QueryList::setWholeQuery): for a sort by a title and the print. Its own
    // fixed values; the filters' conditions follow it likewise. Empty: none.
    QueryScreen& wholeStatement(const QString& sql, const Sql::Binds& fixed);
    // The same rows by a statement that reads them all sooner, for the print alone, where the
    // list has no whole statement (QueryList::setPrintQuery). Its own fixed values; the filters'
    // conditions follow it likewise. Empty: none.
    QueryScreen& printStatement(const QString& sql, const Sql::Binds& fixed);
    // The print's caption and title (the store's name goes before the title).
    QueryScreen& report(const QString& caption, const QString& title);
    // Whether a filter change runs the statement again (on by default).
    QueryScreen& runOnChange(bool on);

    // The statement with the filters now in force (no ORDER BY), and its values.
    QString sql(Sql::Binds* binds) const;
    // The totals' statement with the same filters (the statement itself when none is declared).
    QString totalsSql(Sql::Binds* binds) const;
    // Runs the list and the totals. False, after reporting, when a statement fails.
    bool run();
    // The totals over the rows the list shows; nothing when the statement fails.
    std::optional<std::vector<double>> totalValues(QString* error = nullptr) const;
    // The print's layout: title, date range, the list's columns, the totals as shown.
    Rpt::ReportDef reportDef() const;
    // Previews the rows the list shows; false (after reporting) when the statement fails.
    bool print(QWidget* parent = nullptr);

signals:
    // The list and the totals were run again.
    void ran();

private:
    FilterBar* m_filters;
    QueryList* m_list;
    TotalsBar* m_totals;
    QString m_wholeSql;
    Sql::Binds m_wholeFixed;
    QString m_printSql;
    Sql::Binds m_printFixed;
    QString m_sql;
    QString m_order;
    Sql::Binds m_fixed;
    QString m_caption;
    QString m_title;
    bool m_runOnChange = true;
    // What the list last ran: the totals and the print follow it, not the filters' state since.
    QString m_totalsSql;
    QString m_ranSql;
    QString m_ranTotalsSql;
    Sql::Binds m_ranBinds;
};

// A report's columns laid out from a list's columns (widths in pixels to millimetres, the
// same formats; tick columns print "√").
void AddListColumns(Rpt::ReportDef& def, const std::vector<ListColumn>& cols);
// Previews def over the rows of a statement (with its ORDER BY) and its values: exactly what
// a list showing that statement holds. A failing statement reports "数据库连接出错,请检查!"
// and previews nothing (false).
bool PreviewRows(const Rpt::ReportDef& def, const QString& sql, const Sql::Binds& binds, QWidget* parent = nullptr);
// The same for the rows a list shows now.
bool PreviewList(const Rpt::ReportDef& def, const QueryList& list, QWidget* parent = nullptr);
