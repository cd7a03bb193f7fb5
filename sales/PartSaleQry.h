#pragma once
// The opened-pack sales query "拆零销售查询": the settled opened-pack lines of a date range,
// optionally of one drug, with their totals, and the print "拆零药品销售明细报表". Without
// right A2 no profit figure is shown or printed.
#include "app/Report.h"
#include "app/ui/ScreenBase.h"

#include <QVariant>

class DrugPicker;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QueryScreen;
class SearchEdit;
class QueryList;
class TotalsBar;

namespace PartSaleQuery {
// The list: one row per settled opened-pack line, quantity in whole packs, amount and profit
// at the part prices. Lines of salespersons missing from OperInfo are listed too, so that the
// list and its totals cover the same rows. Ends in its WHERE clause.
QString ListSql();
// The same rows with only the summed columns (PackSum, SaleSum, SaleProfit).
QString TotalsSql();
} // namespace PartSaleQuery

class TFrm_PartSaleQry : public ScreenBase {
    Q_OBJECT
public:
    explicit TFrm_PartSaleQry(QWidget* parent = nullptr);

    // Dates from the same day a month back to today, every drug, the lists run.
    void formShow() override;

    // The chosen drug (invalid: none).
    QVariant chosenDrug() const { return m_drug; }
    // The print's layout as "打印预览" would preview it now.
    Rpt::ReportDef reportDef() const;

    QueryScreen* qry;
    QDateEdit* DateTimePicker1; // 开始时间
    QDateEdit* DateTimePicker2; // 结束时间
    SearchEdit* Edt_PYCode;
    QLineEdit* Edt_Name;
    QPushButton* BitBtn4; // 查询
    QueryList* wwDBGrid2; // the sale lines
    QPushButton* BitBtn1; // 打印预览
    QLabel* lblCount;
    TotalsBar* Totals; // 总销售量, 总销售额, 总毛利
    QLabel* lblProfit; // "总毛利：***" in place of the profit total without A2
    DrugPicker* Picker; // the drug list wwDBGrid1 under Edt_PYCode

public slots:
    // "查询": the lines and their totals; false (reported) when a statement fails.
    bool BitBtn4Click();
    // "打印预览".
    void BitBtn1Click();

private:
    void setColumns();
    static bool profitShown();

    QVariant m_drug;
};

// The single opened-pack sales query.
TFrm_PartSaleQry* frm_PartSaleQry();
