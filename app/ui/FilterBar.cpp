/*
 * Builds the filter row of a query screen and turns the row's current state into SQL conditions.
 * Each adding method inserts its widgets before the row's trailing stretch and stores a closure.
 * When called, the closure reads its widget, appends a named bind value and returns a condition
 * text, or an empty text for no filter. conditions() runs the closures in the order they were
 * added and collects the non-empty texts with their binds. Bind names come from a counter kept per
 * bar, so the names stay distinct within one bar.
 */
#include "FilterBar.h"

#include "DataModule.h"
#include "NameCombo.h"
#include "NamePicker.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>

namespace {

const QString AllText = QStringLiteral("全部");

} // namespace

FilterBar::FilterBar(QWidget* parent)
    : QWidget(parent)
    , m_lay(new QHBoxLayout(this))
{
    m_lay->setContentsMargins(0, 0, 0, 0);
    m_lay->addStretch();
}

QString FilterBar::param()
{
    // Example: the first call gives ":qf0" and the next ":qf1"; a dateRange takes two in a row.
    return QStringLiteral(":qf%1").arg(m_params++);
}

void FilterBar::addLabeled(const QString& label, QWidget* w, int stretch)
{
    // The stretch added in the constructor is always the last item, so inserting at count-1 keeps
    // the widgets at the left in the order they were added.
    const int at = m_lay->count() - 1; // before the stretch
    if (!label.isEmpty()) {
        auto* l = new QLabel(label, this);
        l->setBuddy(w);
        m_lay->insertWidget(at, l);
        // The label goes just before its widget and is its buddy, so the label's mnemonic moves
        // the focus to the widget.
        m_lay->insertWidget(at + 1, w, stretch);
    } else {
        m_lay->insertWidget(at, w, stretch);
    }
}

std::pair<QDateEdit*, QDateEdit*> FilterBar::dateRange(const QString& column, int daysBack, const QString& fromLabel,
                                                       const QString& toLabel)
{
    // A second dateRange call replaces m_from and m_to, so from(), to() and hasDateRange see only
    // the latest pair.
    m_from = new QDateEdit(this);
    m_to = new QDateEdit(this);
    for (QDateEdit* d : {m_from, m_to}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        connect(d, &QDateEdit::dateChanged, this, &FilterBar::changed);
    }
    // Example: with daysBack 30, the range opens 30 days before today and runs through today.
    m_from->setDate(QDate::currentDate().addDays(-daysBack));
    m_to->setDate(QDate::currentDate());
    addLabeled(fromLabel, m_from);
    addLabeled(toLabel, m_to);
    // The bind names are reserved once here; the closure captures them with the box pointers and
    // reads the boxes' dates anew on each conditions() call.
    const QString s = param(), e = param();
    QDateEdit* from = m_from;
    QDateEdit* to = m_to;
    m_filters.push_back({[=](Sql::Binds& b) {
        return Sql::Period::days(from->date(), to->date()).condition(column, s, e, b);
    }});
    return {m_from, m_to};
}

QDate FilterBar::from() const
{
    return m_from ? m_from->date() : QDate();
}

QDate FilterBar::to() const
{
    return m_to ? m_to->date() : QDate();
}

QComboBox* FilterBar::choice(const QString& label, const QString& column, const QString& keyNameSql)
{
    auto* box = new NameCombo(this);
    // Index 0 is the 全部 entry passed to load; the closure gives no condition whenever the box's
    // key is invalid or null.
    box->load(keyNameSql, {}, AllText);
    box->setCurrentIndex(0);
    addLabeled(label, box);
    // activated fires only on a user's choice, not on setCurrentIndex from code, so setting up the
    // box does not emit changed.
    connect(box, &QComboBox::activated, this, &FilterBar::changed);
    const QString p = param();
    m_filters.push_back({[=](Sql::Binds& b) {
        const QVariant key = box->key();
        if (!key.isValid() || key.isNull())
            return QString();
        b.emplace_back(p, key);
        return column + QStringLiteral(" = ") + p;
    }});
    return box;
}

QComboBox* FilterBar::operators(const QString& column, const QString& label)
{
    return choice(label, column, QStringLiteral("select Oper_ID, OperName from OperInfo order by Oper_ID"));
}

QComboBox* FilterBar::customers(const QString& column, const QString& label)
{
    return choice(label, column, QStringLiteral("select Customer_ID, Name from Customer order by Name"));
}

QComboBox* FilterBar::suppliers(const QString& column, const QString& label)
{
    return choice(label, column, QStringLiteral("select Supplyer_ID, Name from SupplyerInfo order by Name"));
}

QComboBox* FilterBar::types(const QString& column, const QString& label)
{
    // Types and places are matched by name: the query returns the name as both the key and the
    // shown text.
    return choice(label, column, QStringLiteral("select Name, Name from DrugType order by Name"));
}

QComboBox* FilterBar::places(const QString& column, const QString& label)
{
    return choice(label, column, QStringLiteral("select Name, Name from Cabinet order by Name"));
}

NamePicker* FilterBar::supplierPicker(const QString& column, const QString& label)
{
    auto* picker = new NamePicker(NamePicker::suppliers(), this);
    addLabeled(label, picker, 1);
    connect(picker, &NamePicker::picked, this, &FilterBar::changed);
    const QString p = param();
    m_filters.push_back({[=](Sql::Binds& b) {
        const QVariant key = picker->key();
        // An empty text and an invalid key both give no condition, so the key counts only while a
        // name is shown; it is bound as an int.
        if (picker->text().trimmed().isEmpty() || !key.isValid())
            return QString();
        b.emplace_back(p, key.toInt());
        return column + QStringLiteral(" = ") + p;
    }});
    return picker;
}

// No signal is connected here; the screen calls notifyChanged when w changes.
void FilterBar::keyed(QWidget* w, const QString& label, const QString& column, std::function<QVariant()> key)
{
    addLabeled(label, w, 1);
    const QString p = param();
    m_filters.push_back({[=](Sql::Binds& b) {
        const QVariant k = key();
        if (!k.isValid() || k.isNull())
            return QString();
        b.emplace_back(p, k);
        return column + QStringLiteral(" = ") + p;
    }});
}

void FilterBar::custom(std::function<QString(Sql::Binds&)> cond)
{
    // The function runs on every conditions() call with the shared binds, so its bind names share
    // that list with the :qfN names.
    m_filters.push_back({std::move(cond)});
}

QStringList FilterBar::conditions(Sql::Binds* binds) const
{
    QStringList out;
    // Values gather in a local list and are moved out only when binds is given; with a null binds
    // the texts are still built and the values dropped.
    Sql::Binds b;
    for (const Filter& f : m_filters) {
        const QString c = f.cond(b);
        if (!c.isEmpty())
            out << c;
    }
    if (binds)
        *binds = std::move(b);
    return out;
}
