// The report's declaration and its data set. Laying the bands out on pages lies in
// ReportLayout.cpp and ReportPages.cpp, painting them in ReportPaint.cpp (ReportEngine.h).
#include "Report.h"

#include "DataModule.h"
#include "PrintHelpers.h"
#include "Sql.h"

#include <QSizeF>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <map>
#include <memory>

namespace Rpt {

// ---- Data ----

DataSet::DataSet(const QStringList& columns)
{
    for (const QString& c : columns)
        addColumn(c);
}

// Returns the index of the column whose name matches without regard to case, so "Name" and "name"
// share one column and the first spelling is kept. A new column appends a null to every row
// already held, so earlier rows stay as wide as the column list.
int DataSet::addColumn(const QString& name)
{
    const QString key = name.toLower();
    auto it = m_index.constFind(key);
    if (it != m_index.constEnd())
        return it.value();
    const int i = static_cast<int>(m_columns.size());
    m_columns << name;
    m_index.insert(key, i);
    for (QVariantList& row : m_rows)
        row.append(QVariant());
    return i;
}

DataSet::DataSet(std::shared_ptr<const RowStore> store, std::vector<int> order)
    : m_store(std::move(store))
    , m_order(std::move(order))
{
    for (const QString& c : m_store->columnNames())
        addColumn(c);
}

// A row is a position in the data set. With a store, m_order maps it to the store's own row
// number, so order {2, 0} reads store row 2 first.
QVariant DataSet::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0)
        return QVariant();
    if (m_store)
        return m_store->value(m_order[static_cast<size_t>(row)], column);
    const QVariantList& r = m_rows[static_cast<size_t>(row)];
    // Rows added by addRow may be shorter than the column list; their missing trailing columns
    // read as null.
    return column < r.size() ? r.at(column) : QVariant();
}

void DataSet::addRow(const QVariantList& values)
{
    m_rows.push_back(values);
}

// Each key goes through addColumn, so an unknown name widens every earlier row by a null. Example:
// columns {a} and record {b: 1} give column 1 and the row [null, 1].
void DataSet::addRecord(const QVariantMap& record)
{
    QVariantList row;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        const int c = addColumn(it.key());
        while (row.size() <= c)
            row.append(QVariant());
        row[c] = it.value();
    }
    while (row.size() < m_columns.size())
        row.append(QVariant());
    m_rows.push_back(row);
}

// The column names come from the record even when nothing is copied, so an inactive or non-select
// query gives the columns with no rows.
DataSet DataSet::fromQuery(QSqlQuery& query)
{
    const QSqlRecord rec = query.record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    DataSet ds(names);
    if (!query.isActive() || !query.isSelect())
        return ds;
    const int n = rec.count();
    auto copy = [&]() {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << query.value(i);
        ds.m_rows.push_back(std::move(row));
    };
    // A forward-only query cannot go back. Its current row, if it stands on one, is copied first,
    // then every row after it.
    const int pos = query.at();
    if (query.isForwardOnly()) {
        if (pos >= 0)
            copy();
        while (query.next())
            copy();
        return ds;
    }
    for (bool ok = query.first(); ok; ok = query.next())
        copy();
    // The screen that shares the query keeps its current row.
    if (pos >= 0)
        query.seek(pos);
    else if (pos == -1)
        query.seek(-1);
    return ds;
}

DataSet DataSet::fromRecords(const QList<QVariantMap>& records)
{
    DataSet ds;
    for (const QVariantMap& r : records)
        ds.addRecord(r);
    return ds;
}

// Keys get a leading ':' when they lack one, so "id" and ":id" both bind :id. The query is
// forward-only because its rows are copied in one pass.
std::optional<DataSet> DataSet::fromSql(const QSqlDatabase& db, const QString& sql, const QVariantMap& binds, QString* error)
{
    Sql::Binds named;
    for (auto it = binds.constBegin(); it != binds.constEnd(); ++it)
        named.emplace_back(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(), it.value());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    Sql::Error err;
    if (!Sql::run(q, sql, named, &err)) {
        if (error)
            *error = err.text;
        return std::nullopt;
    }
    return fromQuery(q);
}

// Without a format, DisplayText shows null as empty and a date-time as its date, with the time
// when that is not midnight.
QString Record::text(const QString& field) const
{
    return DisplayText(value(field));
}

double toNumber(const QVariant& v)
{
    if (v.isNull())
        return 0;
    bool ok = false;
    const double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    return ok ? d : 0;
}

double Record::number(const QString& field) const
{
    return toNumber(value(field));
}

// ---- Declaration helpers ----

Item text(const QString& text)
{
    Item it;
    it.label = text;
    return it;
}

Item sum(const QString& label, const QString& field, const QString& format)
{
    Item it;
    it.kind = Item::Kind::Sum;
    it.label = label;
    it.field = field;
    it.format = format;
    return it;
}

Item sum(const QString& label, ValueFn value, const QString& format)
{
    Item it;
    it.kind = Item::Kind::Sum;
    it.label = label;
    it.value = std::move(value);
    it.format = format;
    return it;
}

Item count(const QString& label)
{
    Item it;
    it.kind = Item::Kind::Count;
    it.label = label;
    return it;
}

Item calc(const QString& label, std::function<QString(const DataSet&, int, int)> fn)
{
    Item it;
    it.kind = Item::Kind::Calc;
    it.label = label;
    it.calc = std::move(fn);
    return it;
}

Cell label(const QString& text, double widthMm)
{
    Cell c;
    c.text = text;
    c.width = widthMm;
    return c;
}

Cell field(const QString& name, double widthMm)
{
    Cell c;
    c.field = name;
    c.width = widthMm;
    return c;
}

Cell value(ValueFn fn, double widthMm)
{
    Cell c;
    c.value = std::move(fn);
    c.width = widthMm;
    return c;
}

Cell block(double widthMm, std::vector<CardRow> rows)
{
    Cell c;
    c.width = widthMm;
    c.rows = std::move(rows);
    return c;
}

// Columns live in a deque, whose push_back keeps earlier elements in place. The returned reference
// can be chained with fmt() or right() even after more columns are added.
Column& ReportDef::column(const QString& title, const QString& field, double widthMm)
{
    Column c;
    c.title = title;
    c.field = field;
    c.width = widthMm;
    columns.push_back(std::move(c));
    return columns.back();
}

Column& ReportDef::column(const QString& title, ValueFn value, double widthMm)
{
    Column c;
    c.title = title;
    c.value = std::move(value);
    c.width = widthMm;
    columns.push_back(std::move(c));
    return columns.back();
}

ReportDef& ReportDef::line(const QString& center)
{
    headerLines.push_back({QString(), center, QString()});
    return *this;
}

ReportDef& ReportDef::line(const QString& left, const QString& center, const QString& right)
{
    headerLines.push_back({left, center, right});
    return *this;
}

ReportDef& ReportDef::span(const QString& title, int firstColumn, int lastColumn)
{
    spans.push_back({title, firstColumn, lastColumn});
    return *this;
}

// Groups live in a vector, so the returned reference is to be used before the next groupBy adds a
// group.
Group& ReportDef::groupBy(const QString& field)
{
    Group g;
    g.field = field;
    groups.push_back(std::move(g));
    return groups.back();
}

Group& ReportDef::groupBy(ValueFn key)
{
    Group g;
    g.key = std::move(key);
    groups.push_back(std::move(g));
    return groups.back();
}

ReportDef& ReportDef::total(std::vector<Item> items)
{
    summary.push_back(std::move(items));
    return *this;
}

// The card is made on the first call, and later calls return the same one. Once it exists, the
// engine lays out cards instead of a table.
Card& ReportDef::cards()
{
    if (!card)
        card.emplace();
    return *card;
}

ReportDef& ReportDef::userPaper(int widthTenthsMm, int lengthTenthsMm)
{
    paperWidth = widthTenthsMm;
    paperLength = lengthTenthsMm;
    return *this;
}

// The user size is in tenths of a millimetre, so 2410 x 2794 gives 241 x 279.4 mm. ExactMatch
// keeps that size rather than matching a nearby standard one. If either value is 0, the declared
// pageSize is used.
QPageLayout ReportDef::pageLayout() const
{
    QPageSize size = pageSize;
    if (paperWidth > 0 && paperLength > 0)
        size = QPageSize(QSizeF(paperWidth / 10.0, paperLength / 10.0), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    return QPageLayout(size, orientation, margins, QPageLayout::Millimeter);
}

} // namespace Rpt
