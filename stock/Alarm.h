#pragma once
// The alarm window after login: how many batches are near expiry and expired and how many
// drugs are at or below their minimum stock, each with the way to its list, and the box that
// keeps the window away after the next login.
#include "app/SqlError.h"

#include <QDialog>

#include <array>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

class Tfrm_Alarm : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_Alarm(QWidget* parent = nullptr);

    // Counts again, off the GUI thread, and shows the window beside the main window (modeless)
    // once the counts are in; a count whose statement fails keeps its text (the failure is said).
    void showAlarm();

    QLineEdit* edt_SX;
    QPushButton* btn_SX;
    QLineEdit* edt_JX;
    QPushButton* btn_JX;
    QLineEdit* edt_Storage;
    QPushButton* btn_Storage;
    QCheckBox* CB;

public slots:
    void btn_SXClick();
    void btn_JXClick();
    void btn_StorageClick();
    void CBClick();

private:
    void openExpiry(int page, const QString& suffix);
    void showCounts();

    // The counts of the last showAlarm(), filled as each comes in.
    struct Counted {
        std::optional<int> n;
        Sql::Error error;
        bool unopened = false; // its connection did not open
    };
    std::array<Counted, 3> m_counts{};
    int m_countsLeft = 0;
    int m_serial = 0;
};

// The single alarm window (a child window of the main window while one exists).
Tfrm_Alarm* frm_Alarm();
