#pragma once
// The totals row under a query list: "label value" for each declared total.
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;

struct QueryTotal {
    QString label; // "合计金额："
    QString field; // an output column of the list statement
    QString format = QStringLiteral("#0.00");
};

class TotalsBar : public QWidget {
    Q_OBJECT
public:
    explicit TotalsBar(QWidget* parent = nullptr);
    void setTotals(const std::vector<QueryTotal>& totals);
    const std::vector<QueryTotal>& totals() const { return m_totals; }
    // Values in the order of the totals (empty: blanks).
    void setValues(const std::vector<double>& values);
    // New labels in the order of the totals (shown with the next values).
    void setLabels(const QStringList& labels);
    // "label value" as shown, one per total.
    QStringList texts() const;

private:
    std::vector<QueryTotal> m_totals;
    std::vector<QLabel*> m_labels;
};
