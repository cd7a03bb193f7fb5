#pragma once
// The filter row of a query screen. Each filter is declared with the column it tests and
// gives one SQL condition with its bound values (date ranges as periods of whole days, picks
// as keys); a filter on "全部" or without a pick gives none.
//
//     auto* f = screen->filters();
//     f->dateRange("SD.SaleTime");                  // 开始时间 / 结束时间, the last 30 days
//     f->operators("SD.Oper_ID");                   // 操作员: 全部, then every operator
//     f->keyed(drugPicker, "药品", "SD.Drug_ID", [=] { return drugPicker->drugId(); });
//
// changed() fires when the user alters a filter (a keyed widget calls notifyChanged()).
#include "Sql.h"

#include <QDate>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class NamePicker;
class QComboBox;
class QDateEdit;
class QHBoxLayout;

class FilterBar : public QWidget {
    Q_OBJECT
public:
    explicit FilterBar(QWidget* parent = nullptr);

    // Two day boxes over a date-time column: the whole days from the first to the last.
    // The range opens on the last daysBack days up to today.
    std::pair<QDateEdit*, QDateEdit*> dateRange(const QString& column, int daysBack = 30,
                                                const QString& fromLabel = QStringLiteral("开始时间"),
                                                const QString& toLabel = QStringLiteral("结束时间"));
    // A drop-down of "key, name" rows from keyNameSql after "全部" (no condition).
    QComboBox* choice(const QString& label, const QString& column, const QString& keyNameSql);
    QComboBox* operators(const QString& column, const QString& label = QStringLiteral("操作员"));
    QComboBox* customers(const QString& column, const QString& label = QStringLiteral("客户"));
    QComboBox* suppliers(const QString& column, const QString& label = QStringLiteral("供货商"));
    QComboBox* types(const QString& column, const QString& label = QStringLiteral("类型"));
    QComboBox* places(const QString& column, const QString& label = QStringLiteral("货位"));
    // A supplier name field with its pop-up; filters when a supplier is picked and shown.
    NamePicker* supplierPicker(const QString& column, const QString& label = QStringLiteral("供 货 商"));
    // Any widget that yields a key (a drug picker): filters while key() is valid.
    void keyed(QWidget* w, const QString& label, const QString& column, std::function<QVariant()> key);
    // A condition the screen decides itself (a tick box); cond gives the text and its values,
    // or an empty text for none.
    void custom(std::function<QString(Sql::Binds&)> cond);

    // Every condition now in force, joined with "and" ("" for none), and their values.
    QStringList conditions(Sql::Binds* binds) const;
    // The date range, when one is declared.
    bool hasDateRange() const { return m_from != nullptr; }
    QDate from() const;
    QDate to() const;

    void notifyChanged() { emit changed(); }

signals:
    void changed();

private:
    struct Filter {
        std::function<QString(Sql::Binds&)> cond;
    };
    void addLabeled(const QString& label, QWidget* w, int stretch = 0);
    QString param();

    QHBoxLayout* m_lay;
    std::vector<Filter> m_filters;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    int m_params = 0;
};
