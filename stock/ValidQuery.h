#pragma once
// The expiry screen: near-expiry batches within a window of days, expired batches, batches
// expiring in a chosen range of months, the window setting and the three prints.
#include "ValidQueryData.h"

#include <QWidget>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QueryList;
namespace Rpt {
struct ReportDef;
}

class TfrmValidQuery : public QWidget {
    Q_OBJECT
public:
    explicit TfrmValidQuery(QWidget* parent = nullptr);

    // The near-expiry window now in force (days).
    int windowDays() const { return m_days; }
    // The alarm window shows this screen with its "返回报警界面" buttons.
    void showAlarmButtons();

    QTabWidget* PageControl1;
    // 近效期药品
    QLabel* Label3;
    QLineEdit* edt_vTime;
    QPushButton* SpeedButton1;
    QPushButton* btn_ShowAlarm1;
    QueryList* wwDBGrid2;
    QLineEdit* edt_Amount1;
    QPushButton* Button1;
    // 失效期药品
    QPushButton* btn_ShowAlarm2;
    QueryList* wwDBGrid3;
    QPushButton* Button2;
    // 过期查询
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QueryList* wwDBGrid1;
    QPushButton* BitBtn1;

public slots:
    void FormShow();
    void RunRange();
    void RunNear();
    void RunExpired();
    void SpeedButton1Click();
    void ShowAlarmClick();
    void BitBtn1Click();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildUi();
    QueryList* makeList(QWidget* parent, const char* name);
    bool runList(QueryList* list, const QString& firstMonth, const QString& lastMonth);
    void print(QueryList* list, const Rpt::ReportDef& def);

    int m_days = 0;
};

// The single expiry screen.
TfrmValidQuery* frmValidQuery();

// The near-expiry window of Drug.ini; a value that is missing or not a whole number is said
// once a run (key and value) and counts as 0 days, the current month only.
int NearExpiryDays();

// The three prints (A4 portrait): the range with its two days, the near-expiry list with the
// window text, the expired list.
Rpt::ReportDef ValidRangeReportDef(const QDate& from, const QDate& to);
Rpt::ReportDef NearExpiryReportDef(const QString& windowText);
Rpt::ReportDef ExpiredReportDef();
