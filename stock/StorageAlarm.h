#pragma once
// The list of drugs at or below their minimum stock, opened from the alarm window: each
// such drug's batches with stock, and its print.
#include "app/Report.h"
#include "app/ui/ScreenBase.h"

class QPushButton;
class QueryList;

class Tfrm_StorageAlarm : public ScreenBase {
    Q_OBJECT
public:
    explicit Tfrm_StorageAlarm(QWidget* parent = nullptr);

    void formShow() override;
    // Shown from the alarm window: "返回报警界面" leads back to it.
    void showAlarmButton();

    QPushButton* btn_Alarm;
    QPushButton* btn_Print;
    QueryList* wwDBGrid1;

public slots:
    void btn_AlarmClick();
    void btn_PrintClick();

protected:
    void hideEvent(QHideEvent* e) override;
};

// The single minimum-stock screen.
Tfrm_StorageAlarm* frm_StorageAlarm();

// The print of the list: "低于库存下限药品清单".
Rpt::ReportDef LowStockReportDef();
