#pragma once
// The warehouse change table: per drug, for one of the operator's places and a period, the
// opening stock, ins, outs, sales, corrections and closing stock, and its print.
#include "PackData.h"
#include "app/ui/ScreenBase.h"

class QComboBox;
class QDateEdit;
class QPushButton;
class QueryList;
namespace Rpt {
struct ReportDef;
}

class TfrmPack1 : public ScreenBase {
    Q_OBJECT
public:
    explicit TfrmPack1(QWidget* parent = nullptr);

    void formShow() override;

    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QComboBox* CBCabinet;
    QPushButton* Button1;
    QPushButton* BitBtn1;
    QueryList* wwDBGrid3;

public slots:
    bool Button1Click();
    void BitBtn1Click();
};

TfrmPack1* frmPack1();

// "仓库变动表" (landscape) with the period and the place.
Rpt::ReportDef Pack1ReportDef(const QDate& from, const QDate& to, const QString& place);
