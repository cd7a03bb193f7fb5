#pragma once
// Page 3: business records listed and deleted by period, one sub-page per table. Every
// sub-page is a CleanupSheet built from its descriptor (PeriodCleanup::SubPage).
#include "PeriodCleanup.h"

#include <QDate>
#include <QWidget>

#include <optional>

class ListQueryModel;
class QDateEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace Corvessa {

class PageHost;

class CleanupSheet : public QWidget {
    Q_OBJECT

public:
    CleanupSheet(PageHost& main, const PeriodCleanup::SubPage& page);

    const PeriodCleanup::SubPage& subPage() const { return m_page; }
    // Both pickers to a day (the program's start day at start-up).
    void setDays(const QDate& day);

    QDateEdit* dtpStart = nullptr;
    QDateEdit* dtpEnd = nullptr;
    QPushButton* btnQuery = nullptr;     // "查询"
    QPushButton* btnDelete = nullptr;    // "删除": the period last listed
    QPushButton* btnDeleteOne = nullptr; // "删除单条": the chosen row
    QTableView* list = nullptr;
    ListQueryModel* model = nullptr;

public Q_SLOTS:
    // Lists the pickers' period; false (reported) when the list cannot be read.
    bool Query();
    void queryClick() { Query(); }
    void deleteClick();
    void deleteOneClick();

private:
    void datesChanged();
    void updateButtons();
    // The row the user picked in the list (-1: none).
    int pickedRow() const;
    // Describes the chosen row for the question: its time and what it concerns.
    QString rowText(int row) const;
    QSqlDatabase database();

    PageHost& m_main;
    const PeriodCleanup::SubPage& m_page;
    // The period of the rows now listed; empty before the first listing, and once a picker
    // changed (the period delete then waits for a new listing).
    std::optional<std::pair<QDate, QDate>> m_listed;
    bool m_hasList = false;
};

class CleanupPage : public QWidget {
    Q_OBJECT

public:
    explicit CleanupPage(PageHost& main);

    CleanupSheet* sheet(PeriodCleanup::Kind kind) const;
    void setDays(const QDate& day);

    QTabWidget* PageControl2 = nullptr;
    std::vector<CleanupSheet*> sheets; // in tab order
};

} // namespace Corvessa
