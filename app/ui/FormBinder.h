#pragma once
// The entry fields of a screen declared once as {column, widget} pairs:
//     FormBinder form({{"Name", edtName, FieldKind::Text, {}, {}, "请填写名称!"},
//                      {"Pay", edtPay, FieldKind::Amount, 0.0},
//                      {"Supplyer_ID", cbSupplier},          // NameCombo: its key
//                      {"IsMember", cbxMember}});            // QCheckBox: 1 / 0
// load(record) fills the fields from a row, collect() gives the bound values (":Name", ...)
// with every number parsed by the checked helpers, or the first field that failed with its
// message; reset() puts the defaults back; installEnterChain() makes Enter walk the fields in
// declaration order, skipping disabled, hidden and read-only ones, and press the button that
// ends the chain; focus(column) shows the user the field a check names.
#include "Sql.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <vector>

class EnterChain;

// How a field's text becomes a stored value. Auto: by the widget (line edits and plain
// combo boxes text, NameCombo its key, OperatorCombo the operator number, check boxes 1/0,
// date edits the day, spin boxes their number, plain text edits their text).
enum class FieldKind {
    Auto,
    Text,     // the text, right-trimmed
    Amount,   // money or price: Money::parseAmount, rounded to cents
    Price,    // unit price: Money::parsePrice (0 or above), kept as typed (four decimals shown)
    Number,   // a measured value (a temperature): any plain number within the money bound, kept as typed
    Quantity, // Money::parseQuantity
    Int,      // ParseInt
    Index,    // a combo box's current index (e.g. 无/有 stored as 0/1)
};

struct BoundField {
    QString column;
    QWidget* widget = nullptr;
    FieldKind kind = FieldKind::Auto;
    // What reset() puts in, and what an empty number field stores (invalid: NULL).
    QVariant defaultValue = QVariant();
    // Shown when the text is not a number; empty: "输入有误,请检查!".
    QString badMessage = QString();
    // When not empty the field may not be left empty; this is the message.
    QString requiredMessage = QString();
    // False for fields that are shown but never written (computed or read-only values).
    bool write = true;
};

class FormBinder {
public:
    struct Problem {
        QString column;
        QString message;
    };
    // The values to bind, or the first field that refused.
    struct Values {
        Sql::Binds binds;
        std::optional<Problem> problem;
        explicit operator bool() const { return !problem.has_value(); }
        QVariant value(const QString& column) const;
    };

    FormBinder() = default;
    explicit FormBinder(std::vector<BoundField> fields);
    void add(const BoundField& field);

    const std::vector<BoundField>& fields() const { return m_fields; }
    const BoundField* field(const QString& column) const;
    QWidget* widget(const QString& column) const;
    // The columns written (declaration order).
    QStringList writtenColumns() const;

    // Fills every field from the row's column of the same name (any case); fields whose
    // column the row lacks get their default.
    void load(const QSqlRecord& record);
    // Puts one value into one field (as load does).
    void setValue(const QString& column, const QVariant& value);
    // The parsed value of one field; nothing when its text is not a valid number.
    std::optional<QVariant> value(const QString& column) const;
    Values collect() const;
    void reset();

    // Enter walks the fields in declaration order, then the tail (buttons: the last one is
    // pressed by Enter).
    EnterChain* installEnterChain(QObject* owner, const QList<QWidget*>& tail = {});
    // Focuses the field of a column (its text selected); false when there is none.
    bool focus(const QString& column) const;
    // Shows the problem (Msg::error, or Msg::info with info = true) and focuses its field.
    void report(const Problem& problem, bool info = false) const;

private:
    std::optional<QVariant> read(const BoundField& f) const;
    void write(const BoundField& f, const QVariant& v);

    std::vector<BoundField> m_fields;
};
