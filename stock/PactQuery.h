#pragma once
// The contract list: contracts of a period (optionally by number prefix), the lines of the
// current one, and its print.
#include "PactData.h"
#include "app/ui/ScreenBase.h"

class QDateEdit;
class QLineEdit;
class QPushButton;
class QueryList;

class Tfrm_PactQuery : public ScreenBase {
    Q_OBJECT
public:
    explicit Tfrm_PactQuery(QWidget* parent = nullptr);

    void formShow() override;

    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QLineEdit* edt_PactNo;
    QueryList* wwDBGrid1;
    QueryList* wwDBGrid2;
    QPushButton* btn_Print;

public slots:
    bool RunList();
    bool RunLines();
    void btn_PrintClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

Tfrm_PactQuery* frm_PactQuery();
