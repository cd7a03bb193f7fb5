#pragma once
// The climate log of the storage rooms: readings of temperature and humidity per room, with
// the care measure and the values after it (entry page), and the readings of a period with
// their print (query page).
#include "EnvironmentData.h"
#include "app/Report.h"
#include "app/ui/ScreenBase.h"

#include <optional>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class QueryList;
class RegisterPage;

class TFrm_Environment : public ScreenBase {
    Q_OBJECT
public:
    explicit TFrm_Environment(QWidget* parent = nullptr);

    void formShow() override;

    // The operator's rooms, in the order of the entry page's room box.
    const std::vector<ClimateRoom>& rooms() const { return m_rooms; }
    // The print of the query page: exactly the listed rows (nothing when they cannot be read).
    std::optional<Rpt::Report> report() const;

    QTabWidget* PageControl1;
    // Page "库房温湿度纪录"
    RegisterPage* entry;
    QDateEdit* DateTimePicker1;
    QTimeEdit* DateTimePicker2;
    QComboBox* CBCabinet;
    QLabel* LTemp;
    QLineEdit* edtTemp;
    QLineEdit* edtHumi;
    QLineEdit* edt_Action;
    QLineEdit* edtAfterTemp;
    QLineEdit* edtAfterHumi;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QueryList* wwDBGrid1;
    // Page "纪录查询"
    QDateEdit* DateTimePicker3;
    QDateEdit* DateTimePicker4;
    QComboBox* CBCabinet1;
    QueryList* wwDBGrid2;
    QPushButton* BitBtn4;

public slots:
    // The room shown: the reference range of its type (the design text "℃ " for none).
    void CBCabinetChange(int index);
    bool LoadQueryList();
    void BitBtn4Click();

private:
    std::optional<int> roomAt(int index) const;

    std::vector<ClimateRoom> m_rooms;
};

TFrm_Environment* Frm_Environment();

// The print of the readings: title, the period, one line a reading.
Rpt::ReportDef EnviReportDef(const QDate& first, const QDate& last);
