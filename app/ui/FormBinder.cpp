/*
 * Binds form widgets to table columns and moves values both ways between a widget and a database
 * row. Each BoundField names a column, a widget and a kind. write() turns a stored value into what
 * that widget type shows, and read() turns the widget back into a value, giving nothing for a
 * number it cannot parse. load, setValue and reset go through write; value and collect go through
 * read. collect also checks required fields, builds ':column' binds for written fields and stops
 * at the first problem.
 */
#include "FormBinder.h"

#include "DataModule.h"
#include "EnterChain.h"
#include "Money.h"
#include "Msg.h"
#include "NameCombo.h"
#include "OperatorCombo.h"
#include "UiHelpers.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

const char* const BadNumberText = "输入有误,请检查!";

// Bind names are ':' plus the column name; for example, column Drug_ID gives ':Drug_ID'.
QString placeholder(const QString& column)
{
    return QLatin1Char(':') + column;
}

// The kind a widget stands for when the declaration says Auto.
FieldKind kindOf(const BoundField& f)
{
    return f.kind == FieldKind::Auto ? FieldKind::Text : f.kind;
}

bool isNumberKind(FieldKind k)
{
    return k == FieldKind::Amount || k == FieldKind::Price || k == FieldKind::Number || k == FieldKind::Quantity
           || k == FieldKind::Int;
}

// Shortest text of a stored number (no trailing zeros).
QString numberText(const QVariant& v)
{
    // 'g' with 15 digits: a stored 2.50 shows as 2.5, and 3.0 shows as 3.
    return QString::number(v.toDouble(), 'g', 15);
}

QString textOf(const BoundField& f, const QVariant& v)
{
    // A null or invalid value shows as an empty text for every kind.
    if (v.isNull() || !v.isValid())
        return QString();
    switch (kindOf(f)) {
    case FieldKind::Amount: return Money::text(v.toDouble());
    case FieldKind::Price: return Money::priceText(v.toDouble());
    case FieldKind::Number:
    case FieldKind::Quantity: return numberText(v);
    case FieldKind::Int: return QString::number(v.toLongLong());
    default: return Ui::rtrim(v.toString());
    }
}

// A typed text as the value of a number kind; nothing when it is not a valid number.
std::optional<QVariant> parseText(const BoundField& f, const QString& text)
{
    const FieldKind k = kindOf(f);
    if (!isNumberKind(k))
        return QVariant(Ui::rtrim(text));
    if (text.trimmed().isEmpty())
        return f.defaultValue.isValid() ? f.defaultValue : QVariant();
    switch (k) {
    case FieldKind::Amount:
        // Amounts are rounded with Money::round after parsing; Number uses the same parser without
        // rounding.
        if (const auto v = Money::parseAmount(text))
            return QVariant(Money::round(*v));
        return std::nullopt;
    case FieldKind::Price:
        if (const auto v = Money::parsePrice(text))
            return QVariant(*v);
        return std::nullopt;
    case FieldKind::Number:
        if (const auto v = Money::parseAmount(text))
            return QVariant(*v);
        return std::nullopt;
    case FieldKind::Quantity:
        if (const auto v = Money::parseQuantity(text))
            return QVariant(Money::roundQuantity(*v));
        return std::nullopt;
    default:
        if (const auto v = ParseInt(text))
            return QVariant(*v);
        return std::nullopt;
    }
}

bool isEmptyValue(const QVariant& v)
{
    // Whitespace-only strings count as empty, so a required text field holding only spaces is
    // reported.
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

bool readOnly(const QWidget* w)
{
    // Read-only widgets are skipped by installEnterChain; widgets of any other type count as
    // editable.
    if (auto* le = qobject_cast<const QLineEdit*>(w))
        return le->isReadOnly();
    if (auto* te = qobject_cast<const QPlainTextEdit*>(w))
        return te->isReadOnly();
    if (auto* sb = qobject_cast<const QAbstractSpinBox*>(w))
        return sb->isReadOnly();
    return false;
}

} // namespace

QVariant FormBinder::Values::value(const QString& column) const
{
    const QString name = placeholder(column);
    // Placeholders are matched without regard to case, as field() matches columns.
    for (const auto& [p, v] : binds)
        if (p.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return QVariant();
}

FormBinder::FormBinder(std::vector<BoundField> fields)
    : m_fields(std::move(fields))
{
}

void FormBinder::add(const BoundField& field)
{
    m_fields.push_back(field);
}

const BoundField* FormBinder::field(const QString& column) const
{
    // When a column is bound twice, the field declared first wins.
    for (const BoundField& f : m_fields)
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QWidget* FormBinder::widget(const QString& column) const
{
    const BoundField* f = field(column);
    return f ? f->widget : nullptr;
}

QStringList FormBinder::writtenColumns() const
{
    QStringList out;
    for (const BoundField& f : m_fields)
        if (f.write)
            out << f.column;
    return out;
}

std::optional<QVariant> FormBinder::read(const BoundField& f) const
{
    QWidget* w = f.widget;
    // The two custom combos are tested before the plain QComboBox so that their key is read rather
    // than their text; QDateEdit is tested before QDateTimeEdit, which it inherits.
    if (auto* nc = qobject_cast<NameCombo*>(w))
        return nc->key();
    if (auto* oc = qobject_cast<OperatorCombo*>(w))
        return QVariant(oc->currentOperId());
    if (auto* cb = qobject_cast<QComboBox*>(w)) {
        // Index fields give the selected position (-1 when none) rather than the text.
        if (f.kind == FieldKind::Index)
            return QVariant(cb->currentIndex());
        return parseText(f, cb->currentText());
    }
    if (auto* le = qobject_cast<QLineEdit*>(w))
        return parseText(f, le->text());
    if (auto* te = qobject_cast<QPlainTextEdit*>(w))
        return parseText(f, te->toPlainText());
    if (auto* ck = qobject_cast<QCheckBox*>(w))
        return QVariant(ck->isChecked());
    if (auto* de = qobject_cast<QDateEdit*>(w))
        return QVariant(de->date());
    if (auto* dt = qobject_cast<QDateTimeEdit*>(w))
        return QVariant(dt->dateTime());
    // A spin box holds no bad text, so these reads never fail.
    if (auto* ds = qobject_cast<QDoubleSpinBox*>(w))
        return QVariant(f.kind == FieldKind::Amount ? Money::round(ds->value()) : ds->value());
    if (auto* sb = qobject_cast<QSpinBox*>(w))
        return QVariant(sb->value());
    // An unknown or null widget reads as an invalid value, not as a failure.
    return QVariant();
}

void FormBinder::write(const BoundField& f, const QVariant& v)
{
    QWidget* w = f.widget;
    if (auto* nc = qobject_cast<NameCombo*>(w)) {
        // A key the combo does not have leaves it with no selection rather than showing the
        // previous pick.
        if (!nc->setKey(v))
            nc->setCurrentIndex(-1);
    } else if (auto* oc = qobject_cast<OperatorCombo*>(w)) {
        if (!oc->setCurrentOperId(Ui::rtrim(v.toString())))
            oc->setCurrentIndex(-1);
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        if (f.kind == FieldKind::Index)
            cb->setCurrentIndex(v.isValid() && !v.isNull() ? v.toInt() : -1);
        else if (cb->isEditable())
            cb->setEditText(textOf(f, v));
        else
            cb->setCurrentIndex(cb->findText(textOf(f, v)));
    } else if (auto* le = qobject_cast<QLineEdit*>(w)) {
        le->setText(textOf(f, v));
    } else if (auto* te = qobject_cast<QPlainTextEdit*>(w)) {
        te->setPlainText(textOf(f, v));
    } else if (auto* ck = qobject_cast<QCheckBox*>(w)) {
        // A bool is taken as it is; other values tick the box only when they convert to 1, so 1 or
        // "1" ticks it and "Y" leaves it unticked.
        ck->setChecked(v.typeId() == QMetaType::Bool ? v.toBool() : v.toInt() == 1);
    } else if (auto* de = qobject_cast<QDateEdit*>(w)) {
        const QDateTime dt = DbValue::toDateTime(v);
        // An invalid or null date shows the box's minimum date instead of keeping the old one.
        de->setDate(dt.isValid() ? dt.date() : de->minimumDate());
    } else if (auto* dte = qobject_cast<QDateTimeEdit*>(w)) {
        const QDateTime dt = DbValue::toDateTime(v);
        dte->setDateTime(dt.isValid() ? dt : dte->minimumDateTime());
    } else if (auto* ds = qobject_cast<QDoubleSpinBox*>(w)) {
        ds->setValue(v.toDouble());
    } else if (auto* sb = qobject_cast<QSpinBox*>(w)) {
        sb->setValue(v.toInt());
    }
}

void FormBinder::load(const QSqlRecord& record)
{
    for (const BoundField& f : m_fields) {
        // The exact name is tried first, then a case-insensitive scan; a column missing from the
        // record gets the field's default.
        int at = record.indexOf(f.column);
        for (int i = 0; at < 0 && i < record.count(); ++i)
            if (record.fieldName(i).compare(f.column, Qt::CaseInsensitive) == 0)
                at = i;
        write(f, at >= 0 ? record.value(at) : f.defaultValue);
    }
}

void FormBinder::setValue(const QString& column, const QVariant& value)
{
    if (const BoundField* f = field(column))
        write(*f, value);
}

std::optional<QVariant> FormBinder::value(const QString& column) const
{
    const BoundField* f = field(column);
    if (!f)
        return QVariant();
    return read(*f);
}

FormBinder::Values FormBinder::collect() const
{
    Values out;
    for (const BoundField& f : m_fields) {
        const auto v = read(f);
        // The first failing field stops the collection and empties binds, so a caller never gets a
        // partial set.
        if (!v) {
            out.problem = Problem{f.column, f.badMessage.isEmpty() ? QString::fromUtf8(BadNumberText) : f.badMessage};
            out.binds.clear();
            return out;
        }
        if (!f.requiredMessage.isEmpty() && isEmptyValue(*v)) {
            out.problem = Problem{f.column, f.requiredMessage};
            out.binds.clear();
            return out;
        }
        // Fields with write set to false are still read and checked, but they give no bind.
        if (f.write)
            out.binds.emplace_back(placeholder(f.column), *v);
    }
    return out;
}

void FormBinder::reset()
{
    for (const BoundField& f : m_fields)
        write(f, f.defaultValue);
}

EnterChain* FormBinder::installEnterChain(QObject* owner, const QList<QWidget*>& tail)
{
    QList<QWidget*> chain;
    for (const BoundField& f : m_fields)
        if (f.widget)
            chain << f.widget;
    chain << tail;
    auto* ec = new EnterChain(owner);
    // Unlike InstallEnterChain, this skips read-only successors too; fields without a widget are
    // left out, and the tail widgets follow the fields.
    for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
        const QList<QWidget*> rest = chain.mid(i + 1);
        ec->link(chain[i], [rest]() -> QWidget* {
            for (QWidget* w : rest)
                if (Ui::usable(w) && !readOnly(w))
                    return w;
            return nullptr;
        });
    }
    // A closing push button keeps its Enter for the application filter, which presses it.
    if (!chain.isEmpty())
        if (auto* last = qobject_cast<QPushButton*>(chain.last()))
            ec->press(last);
    return ec;
}

bool FormBinder::focus(const QString& column) const
{
    QWidget* w = widget(column);
    if (!w)
        return false;
    w->setFocus(Qt::OtherFocusReason);
    if (auto* le = qobject_cast<QLineEdit*>(w))
        le->selectAll();
    return true;
}

// info chooses Msg::info over Msg::error; focus() then puts the cursor in the problem's field,
// with its text selected when it is a line edit.
void FormBinder::report(const Problem& problem, bool info) const
{
    if (info)
        Msg::info(problem.message);
    else
        Msg::error(problem.message);
    focus(problem.column);
}
