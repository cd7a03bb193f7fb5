#pragma once
// History data backup: a period's sale lines saved to a file and restored from one, with the
// period's lines listed below.
#include "app/ui/ScreenBase.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QueryList;

class TFrm_Backup : public ScreenBase {
    Q_OBJECT
public:
    explicit TFrm_Backup(QWidget* parent = nullptr);

    QComboBox* CB_Table;
    QLineEdit* edtFileName;
    QPushButton* btnBrowse;  // 浏览...
    QDateEdit* DTPS;
    QDateEdit* DTPE;
    QPushButton* btnBackup;  // 备份
    QPushButton* btnRestore; // 恢复
    QueryList* DBGrid1;

    void formShow() override;
    // Lists the lines of the chosen days.
    void RefreshList();
    void btnBrowseClick();
    void btnBackupClick();
    void btnRestoreClick();
};

// The single instance, created on first use.
TFrm_Backup* Frm_Backup();
