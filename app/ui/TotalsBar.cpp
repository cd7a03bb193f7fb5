/*
 * Keeps one label per declared total and fills it with that total's label followed by its value,
 * formatted by the total's own format. setTotals rebuilds the labels and blanks their values,
 * setValues writes the numbers, and setLabels only changes the stored labels, so new labels appear
 * at the next setValues. With no totals the bar is hidden.
 */
#include "TotalsBar.h"

#include "PrintHelpers.h"

#include <QHBoxLayout>
#include <QLabel>

TotalsBar::TotalsBar(QWidget* parent)
    : QWidget(parent)
{
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addStretch();
    hide();
}

void TotalsBar::setTotals(const std::vector<QueryTotal>& totals)
{
    for (QLabel* l : m_labels)
        delete l;
    m_labels.clear();
    m_totals = totals;
    auto* lay = static_cast<QHBoxLayout*>(layout());
    for (size_t i = 0; i < totals.size(); ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("total%1").arg(i));
        // Inserting at index i puts each label ahead of the stretch added in the constructor, so
        // the labels pack to the left in the order of the totals.
        lay->insertWidget(static_cast<int>(i), l);
        m_labels.push_back(l);
    }
    setVisible(!totals.empty());
    setValues({});
}

void TotalsBar::setValues(const std::vector<double>& values)
{
    for (size_t i = 0; i < m_totals.size(); ++i) {
        // A total with no value at its index shows its bare label.
        const QString v = i < values.size() ? DisplayText(values[i], m_totals[i].format) : QString();
        m_labels[i]->setText(m_totals[i].label + v);
    }
}

void TotalsBar::setLabels(const QStringList& labels)
{
    for (size_t i = 0; i < m_totals.size() && i < size_t(labels.size()); ++i)
        m_totals[i].label = labels[qsizetype(i)];
}

QStringList TotalsBar::texts() const
{
    QStringList out;
    for (QLabel* l : m_labels)
        out << l->text();
    return out;
}
