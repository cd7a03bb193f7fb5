#pragma once
// "处方药调配销售记录": the prescriptions of a range of days with their content and amount,
// and the register print Tfrm_RecipeSaleStaRpt over exactly the listed rows.
#include "app/Report.h"
#include "app/ui/ScreenBase.h"

class QDateEdit;
class QPushButton;
class QueryList;
class QueryScreen;

class Tfrm_RecipeSaleSta : public ScreenBase {
    Q_OBJECT
public:
    explicit Tfrm_RecipeSaleSta(QWidget* parent = nullptr);

    // Pickers to the last 30 days; the list stays closed until "查询". Writes nothing.
    void formShow() override;
    // Whether the records can be read with their content and amount ("the old-database
    // message" when not).
    bool FillRecipeMemoAndTotal();
    // "查询".
    bool QueryRecipeSales();
    void btn_PrintClick();

    QueryScreen* List;
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QPushButton* btn_Qry;
    QPushButton* btn_Print;
    QueryList* wwDBGrid1;
};

// The report form of the list: "编号:" with the print's time, "记录:" with the operator.
Rpt::ReportDef RecipeSaleStaRptDef(const QDateTime& printTime, const QString& operName);

Tfrm_RecipeSaleSta* frm_RecipeSaleSta();
