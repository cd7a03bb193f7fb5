#pragma once
// "处方查询": the prescriptions registered on a range of days, the lines of the one chosen
// (or of all records), the chosen prescription's detail print and the site's register.
#include "app/Report.h"
#include "app/ui/ScreenBase.h"

#include <QDate>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QueryList;
class QueryScreen;

class Tfrm_RecipeMNG : public ScreenBase {
    Q_OBJECT
public:
    explicit Tfrm_RecipeMNG(QWidget* parent = nullptr);

    void formShow() override;

    // "查询".
    void Btn_RecipeClick();
    bool QueryRecipeLog();
    // The lines of one ticket, or of every record when the ticket is empty.
    bool QueryRecipeDetail(const QString& ticketNo = QString());
    void ClearRecipeFields();
    // A record chosen in the list (click or Enter): its fields and lines.
    void wwDBGrid2MouseDown();
    // "打印明细" and "打印".
    void BitBtn4Click();
    void BitBtn1Click();

    // The prints' layouts (the detail print with the chosen record's values).
    Rpt::ReportDef detailReportDef() const;
    static Rpt::ReportDef registerReportDef();  // one block per record
    static Rpt::ReportDef lineRecordReportDef(); // one row per prescription line

    QueryScreen* List;
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QPushButton* Btn_Recipe; // "查询"
    QPushButton* BitBtn1;    // "打印"
    QueryList* wwDBGrid2;
    QLineEdit* edtDate;
    QLineEdit* edtName;
    QLineEdit* edtOld;
    QLineEdit* edtGender;
    QLineEdit* edtAdd;
    QLineEdit* edtSource;
    QLineEdit* edtDoctor;
    QLineEdit* edtChecker;
    QLineEdit* edtMixer;
    QPushButton* BitBtn4; // "打印明细"
    QueryList* wwDBGrid1;

private:
    QDate m_ranFrom;
    QDate m_ranTo;
};

Tfrm_RecipeMNG* frm_RecipeMNG();
