#include "Report.h"

#include "DataModule.h"
#include "PrintHelpers.h"
#include "Sql.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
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

QVariant DataSet::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0)
        return QVariant();
    const QVariantList& r = m_rows[static_cast<size_t>(row)];
    return column < r.size() ? r.at(column) : QVariant();
}

void DataSet::addRow(const QVariantList& values)
{
    m_rows.push_back(values);
}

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

QString Record::text(const QString& field) const
{
    return DisplayText(value(field));
}

static double toNumber(const QVariant& v)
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

QPageLayout ReportDef::pageLayout() const
{
    QPageSize size = pageSize;
    if (paperWidth > 0 && paperLength > 0)
        size = QPageSize(QSizeF(paperWidth / 10.0, paperLength / 10.0), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    return QPageLayout(size, orientation, margins, QPageLayout::Millimeter);
}

// ---- Layout and painting ----

namespace {

constexpr double PadMm = 0.8;     // inner padding of a cell
constexpr double GapMm = 2.0;     // below the page header, between flowing items
constexpr double FooterGapMm = 2; // above the page footer

struct Style {
    QFont font;
    QFontMetricsF fm;
    double line;
    double ascent;
    Style(const QFont& f, QPaintDevice* dev)
        : font(f), fm(f, dev), line(fm.lineSpacing()), ascent(fm.ascent())
    {
    }
};

struct PlacedCell {
    QRectF rect;
    QStringList lines;
    const Style* style;
    Align align;
    bool frame;
};

struct RowGeom {
    double height = 0;
    std::vector<QStringList> lines; // per visible column
};

struct CardGeom {
    double height = 0;
    std::vector<PlacedCell> cells; // relative to the card's top-left
};

struct Band {
    enum class Kind { PageHeader, ColumnHeader, GroupHeader, Detail, Card, GroupFooter, Summary };
    Kind kind;
    int index = 0; // row, or line of a footer or summary
    int level = 0; // group level
    int first = 0; // rows a footer covers
    int last = -1;
    double y = 0;
    double h = 0;
};

struct Page {
    std::vector<Band> bands;
};

// Breaks a text into lines that fit width: at blanks where it can, anywhere where it must.
// With blanksOnly, pieces between blanks stay whole unless one alone is too wide.
QStringList breakText(const QString& text, double width, const QFontMetricsF& fm, bool wrap, bool blanksOnly)
{
    QString t = text;
    t.remove(QLatin1Char('\r'));
    auto cut = [&](const QString& s) {
        // The longest head that fits, at least one character.
        double w = 0;
        qsizetype i = 0;
        while (i < s.size()) {
            const qsizetype len = (s.at(i).isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
            const double cw = fm.horizontalAdvance(s.mid(i, len));
            if (w + cw > width + 0.01 && i > 0)
                break;
            w += cw;
            i += len;
        }
        return i;
    };
    if (!wrap) {
        t.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (fm.horizontalAdvance(t) <= width)
            return {t};
        return {t.left(cut(t))};
    }
    QStringList out;
    auto breakWords = [&](const QString& para) {
        QString rest = para;
        while (!rest.isEmpty()) {
            if (fm.horizontalAdvance(rest) <= width) {
                out << rest;
                return;
            }
            qsizetype n = cut(rest);
            // Prefer the last blank inside the head.
            if (n < rest.size()) {
                const qsizetype sp = rest.left(n + 1).lastIndexOf(QLatin1Char(' '));
                if (sp > 0)
                    n = sp;
            }
            out << rest.left(n);
            rest = rest.mid(n);
            while (rest.startsWith(QLatin1Char(' ')))
                rest.remove(0, 1);
        }
    };
    const QStringList paras = t.split(QLatin1Char('\n'));
    for (const QString& para : paras) {
        if (para.isEmpty()) {
            out << QString();
            continue;
        }
        if (!blanksOnly) {
            breakWords(para);
            continue;
        }
        QString line;
        for (const QString& piece : para.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString joined = line.isEmpty() ? piece : line + QLatin1Char(' ') + piece;
            if (fm.horizontalAdvance(joined) <= width) {
                line = joined;
                continue;
            }
            if (!line.isEmpty())
                out << line;
            line.clear();
            if (fm.horizontalAdvance(piece) <= width)
                line = piece;
            else
                breakWords(piece);
        }
        if (!line.isEmpty())
            out << line;
    }
    if (out.isEmpty())
        out << QString();
    return out;
}

class Engine {
public:
    Engine(const ReportDef& def, const DataSet& data, QPagedPaintDevice* dev)
        : m_def(def), m_data(data), m_dev(dev)
    {
        m_mm = dev->logicalDpiX() / 25.4;
        m_width = dev->width();
        m_height = dev->height();
        m_body = &style(def.fontPt, false);
        m_bold = &style(def.fontPt, true);
        m_head = &style(def.headerFontPt, true);
        m_title = &style(def.titlePt, true);
        m_pad = PadMm * m_mm;
    }

    int pageCount() const { return static_cast<int>(m_pages.size()); }

    void layout();
    void paint(QPainter& p, int page, const QDateTime& printTime) const;

private:
    const Style& style(double pt, bool bold)
    {
        auto key = std::make_pair(pt, bold);
        auto it = m_styles.find(key);
        if (it == m_styles.end()) {
            QFont f;
            f.setFamilies(FontFamilies(m_def.fontFamily));
            f.setPointSizeF(pt);
            f.setBold(bold);
            it = m_styles.emplace(key, std::make_unique<Style>(f, m_dev)).first;
        }
        return *it->second;
    }

    bool tableMode() const { return !m_def.card && !m_cols.empty(); }
    QString cellText(const Column& c, int colIndex, int row) const;
    QString itemText(const Item& it, int first, int last) const;
    QString groupKey(int level, int row) const;
    int columnByName(const QString& name) const;

    void measureTable();
    double headerHeight() const;
    double columnHeaderHeight() const;
    double lineBandHeight() const { return m_body->line + 2 * m_pad; }

    double naturalHeight(const std::vector<CardRow>& rows, double width, const Record& rec);
    double placeRows(const std::vector<CardRow>& rows, double x, double y, double width, double target,
                     const Record& rec, std::vector<PlacedCell>* out);
    std::vector<double> cellWidths(const CardRow& row, double width) const;
    QString cardCellText(const Cell& c, const Record& rec) const;

    void newPage();
    void ensure(double h);
    void add(Band b);

    void paintLines(QPainter& p, const QRectF& r, const QStringList& lines, const Style& s, Align a) const;
    void paintItems(QPainter& p, const std::vector<Item>& items, double y, int first, int last) const;

    const ReportDef& m_def;
    const DataSet& m_data;
    QPagedPaintDevice* m_dev;
    double m_mm = 1;
    double m_width = 0;
    double m_height = 0;
    double m_pad = 0;
    std::map<std::pair<double, bool>, std::unique_ptr<Style>> m_styles;
    const Style* m_body;
    const Style* m_bold;
    const Style* m_head;
    const Style* m_title;

    // Visible columns: their declaration index, x and width in device units.
    std::vector<int> m_cols;
    std::vector<double> m_colX;
    std::vector<double> m_colW;
    std::vector<int> m_colField;
    std::vector<QStringList> m_colTitles;
    double m_tableLeft = 0;
    double m_tableWidth = 0;

    std::vector<RowGeom> m_rows;
    std::vector<CardGeom> m_cards;
    std::vector<Page> m_pages;
    double m_y = 0;
    double m_bodyTop = 0;
    double m_bodyBottom = 0;
    double m_headerH = 0;
    double m_colHeaderH = 0;
    double m_spanH = 0;
};

QString Engine::cellText(const Column& c, int colIndex, int row) const
{
    QVariant v;
    if (c.value)
        v = c.value(Record(m_data, row));
    else
        v = m_data.value(row, m_colField[static_cast<size_t>(colIndex)]);
    QString t = DisplayText(v, c.format);
    if (c.wrapBytes > 0)
        t = WrapDbcsText(t, c.wrapBytes);
    return t;
}

QString Engine::itemText(const Item& it, int first, int last) const
{
    switch (it.kind) {
    case Item::Kind::Text:
        return it.label;
    case Item::Kind::Count:
        return it.label + QString::number(qMax(0, last - first + 1));
    case Item::Kind::Sum: {
        double s = 0;
        const int f = it.value ? -1 : m_data.columnIndex(it.field);
        for (int r = first; r <= last; ++r)
            s += toNumber(it.value ? it.value(Record(m_data, r)) : m_data.value(r, f));
        return it.label + FormatFloat(it.format, s);
    }
    case Item::Kind::Calc:
        return it.label + (it.calc ? it.calc(m_data, first, last) : QString());
    }
    return QString();
}

QString Engine::groupKey(int level, int row) const
{
    const Group& g = m_def.groups[static_cast<size_t>(level)];
    const QVariant v = g.key ? g.key(Record(m_data, row)) : m_data.value(row, g.field);
    return v.isNull() ? QString() : v.toString();
}

int Engine::columnByName(const QString& name) const
{
    for (size_t i = 0; i < m_cols.size(); ++i) {
        const Column& c = m_def.columns[static_cast<size_t>(m_cols[i])];
        if (!c.field.isEmpty() && c.field.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    for (size_t i = 0; i < m_cols.size(); ++i) {
        QString t = m_def.columns[static_cast<size_t>(m_cols[i])].title;
        if (t == name || t.remove(QLatin1Char('\n')) == name)
            return static_cast<int>(i);
    }
    return -1;
}

void Engine::measureTable()
{
    double totalMm = 0;
    for (size_t i = 0; i < m_def.columns.size(); ++i) {
        const Column& c = m_def.columns[i];
        if (c.width <= 0)
            continue;
        m_cols.push_back(static_cast<int>(i));
        totalMm += c.width;
    }
    double scale = m_mm;
    if (totalMm > 0 && (totalMm * m_mm > m_width || m_def.stretch))
        scale = m_width / totalMm;
    m_tableWidth = totalMm * scale;
    m_tableLeft = (m_width - m_tableWidth) / 2;
    double x = m_tableLeft;
    for (int ci : m_cols) {
        const Column& c = m_def.columns[static_cast<size_t>(ci)];
        m_colX.push_back(x);
        m_colW.push_back(c.width * scale);
        x += c.width * scale;
        const int f = c.value ? -1 : m_data.columnIndex(c.field);
        if (f < 0 && !c.value && !c.field.isEmpty() && !m_data.columns().isEmpty())
            qWarning("report column %s: no field %s in the data", qPrintable(c.title), qPrintable(c.field));
        m_colField.push_back(f);
        // Stacked labels, each wrapped to the column when it is wider.
        QStringList title;
        for (const QString& line : c.title.split(QLatin1Char('\n')))
            title << breakText(line, qMax(1.0, c.width * scale - 2 * m_pad), m_head->fm, true, false);
        m_colTitles.push_back(title);
    }
}

double Engine::headerHeight() const
{
    double h = 0;
    if (!m_def.title.isEmpty())
        h += m_title->line + m_mm;
    h += static_cast<double>(m_def.headerLines.size()) * m_body->line;
    return h > 0 ? h + GapMm * m_mm : 0;
}

double Engine::columnHeaderHeight() const
{
    if (!tableMode())
        return 0;
    qsizetype lines = 1;
    for (const QStringList& t : m_colTitles)
        lines = qMax(lines, t.size());
    return static_cast<double>(lines) * m_head->line + 2 * m_pad + m_spanH;
}

std::vector<double> Engine::cellWidths(const CardRow& row, double width) const
{
    double fixed = 0;
    int flex = 0;
    for (const Cell& c : row.cells) {
        if (c.width > 0)
            fixed += c.width * m_mm;
        else
            ++flex;
    }
    const double scale = fixed > width ? width / fixed : 1;
    const double share = flex > 0 ? qMax(0.0, width - fixed * scale) / flex : 0;
    std::vector<double> out;
    for (const Cell& c : row.cells)
        out.push_back(c.width > 0 ? c.width * m_mm * scale : share);
    return out;
}

QString Engine::cardCellText(const Cell& c, const Record& rec) const
{
    if (!c.field.isEmpty())
        return c.text + DisplayText(rec.value(c.field), c.format);
    if (c.value)
        return c.text + DisplayText(c.value(rec), c.format);
    return c.text;
}

double Engine::naturalHeight(const std::vector<CardRow>& rows, double width, const Record& rec)
{
    return placeRows(rows, 0, 0, width, 0, rec, nullptr);
}

double Engine::placeRows(const std::vector<CardRow>& rows, double x, double y, double width, double target,
                         const Record& rec, std::vector<PlacedCell>* out)
{
    // Row heights first, so that blocks and their neighbours share one height.
    std::vector<double> heights;
    std::vector<std::vector<QStringList>> texts;
    double total = 0;
    for (const CardRow& row : rows) {
        const std::vector<double> w = cellWidths(row, width);
        double h = row.minHeight * m_mm;
        std::vector<QStringList> rowTexts;
        for (size_t i = 0; i < row.cells.size(); ++i) {
            const Cell& c = row.cells[i];
            double ch = c.minHeight * m_mm;
            if (!c.rows.empty()) {
                ch = qMax(ch, naturalHeight(c.rows, w[i], rec));
                rowTexts.emplace_back();
            } else {
                const Style& s = c.fontPt > 0 || c.bold ? style(c.fontPt > 0 ? c.fontPt : m_def.fontPt, c.bold) : *m_body;
                QStringList lines = breakText(cardCellText(c, rec), qMax(1.0, w[i] - 2 * m_pad), s.fm, true, false);
                ch = qMax(ch, static_cast<double>(lines.size()) * s.line + 2 * m_pad);
                rowTexts.push_back(std::move(lines));
            }
            h = qMax(h, ch);
        }
        heights.push_back(h);
        texts.push_back(std::move(rowTexts));
        total += h;
    }
    if (!heights.empty() && target > total) {
        heights.back() += target - total;
        total = target;
    }
    if (!out)
        return total;
    double cy = y;
    for (size_t r = 0; r < rows.size(); ++r) {
        const CardRow& row = rows[r];
        const std::vector<double> w = cellWidths(row, width);
        double cx = x;
        for (size_t i = 0; i < row.cells.size(); ++i) {
            const Cell& c = row.cells[i];
            if (!c.rows.empty()) {
                placeRows(c.rows, cx, cy, w[i], heights[r], rec, out);
                if (c.frame)
                    out->push_back({QRectF(cx, cy, w[i], heights[r]), {}, m_body, c.align, true});
            } else {
                const Style& s = c.fontPt > 0 || c.bold ? style(c.fontPt > 0 ? c.fontPt : m_def.fontPt, c.bold) : *m_body;
                out->push_back({QRectF(cx, cy, w[i], heights[r]), texts[r][i], &s, c.align, c.frame});
            }
            cx += w[i];
        }
        cy += heights[r];
    }
    return total;
}

void Engine::add(Band b)
{
    b.y = m_y;
    m_y += b.h;
    m_pages.back().bands.push_back(b);
}

void Engine::newPage()
{
    m_pages.emplace_back();
    m_y = 0;
    if (m_headerH > 0 && (m_pages.size() == 1 || m_def.headerOnEveryPage)) {
        Band b{Band::Kind::PageHeader};
        b.h = m_headerH;
        add(b);
    }
    if (m_colHeaderH > 0) {
        Band b{Band::Kind::ColumnHeader};
        b.h = m_colHeaderH;
        add(b);
    }
    m_bodyTop = m_y;
}

void Engine::ensure(double h)
{
    if (m_y + h > m_bodyBottom && m_y > m_bodyTop)
        newPage();
}

void Engine::layout()
{
    if (!m_def.card)
        measureTable();
    if (tableMode() && !m_def.spans.empty())
        m_spanH = m_head->line + 2 * m_pad;
    m_headerH = headerHeight();
    m_colHeaderH = columnHeaderHeight();
    const double footerH = m_def.pageFooter ? m_body->line + FooterGapMm * m_mm : 0;
    m_bodyBottom = m_height - footerH;
    const double maxBody = qMax(m_body->line, m_bodyBottom - m_headerH - m_colHeaderH);
    const int rows = m_data.rowCount();

    // Row and card geometry once; painting reuses it.
    if (tableMode()) {
        m_rows.resize(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            RowGeom& g = m_rows[static_cast<size_t>(r)];
            qsizetype maxLines = 1;
            g.lines.reserve(m_cols.size());
            for (size_t i = 0; i < m_cols.size(); ++i) {
                const Column& c = m_def.columns[static_cast<size_t>(m_cols[i])];
                g.lines.push_back(breakText(cellText(c, static_cast<int>(i), r), qMax(1.0, m_colW[i] - 2 * m_pad),
                                            m_body->fm, c.wrap || c.wrapBytes > 0, c.wrapBytes > 0));
                maxLines = qMax(maxLines, g.lines.back().size());
            }
            // A row taller than a page keeps what a page holds.
            const qsizetype fit = qMax<qsizetype>(1, static_cast<qsizetype>((maxBody - 2 * m_pad) / m_body->line));
            if (maxLines > fit) {
                for (QStringList& l : g.lines)
                    if (l.size() > fit)
                        l = l.mid(0, fit);
                maxLines = fit;
            }
            g.height = static_cast<double>(maxLines) * m_body->line + 2 * m_pad;
        }
    } else if (m_def.card) {
        const double cw = m_def.card->width > 0 ? qMin(m_width, m_def.card->width * m_mm) : m_width;
        const double cx = (m_width - cw) / 2;
        m_cards.resize(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            CardGeom& g = m_cards[static_cast<size_t>(r)];
            g.height = placeRows(m_def.card->rows, cx, 0, cw, 0, Record(m_data, r), &g.cells);
        }
    }

    newPage();
    const int levels = static_cast<int>(m_def.groups.size());
    std::vector<int> groupStart(static_cast<size_t>(levels), 0);
    auto footerHeight = [&](int level) {
        return static_cast<double>(m_def.groups[static_cast<size_t>(level)].footer.size()) * lineBandHeight();
    };
    auto closeGroups = [&](int fromLevel, int lastRow) {
        for (int l = levels - 1; l >= fromLevel; --l) {
            const Group& g = m_def.groups[static_cast<size_t>(l)];
            if (g.footer.empty())
                continue;
            ensure(footerHeight(l));
            for (size_t i = 0; i < g.footer.size(); ++i) {
                Band b{Band::Kind::GroupFooter};
                b.index = static_cast<int>(i);
                b.level = l;
                b.first = groupStart[static_cast<size_t>(l)];
                b.last = lastRow;
                b.h = lineBandHeight();
                add(b);
            }
        }
    };
    bool placedAny = false;
    for (int r = 0; r < rows; ++r) {
        int breakLevel = levels;
        for (int l = 0; l < levels; ++l) {
            if (r == 0 || groupKey(l, r) != groupKey(l, r - 1)) {
                breakLevel = l;
                break;
            }
        }
        const double rowH = tableMode() ? m_rows[static_cast<size_t>(r)].height
                                        : (m_def.card ? m_cards[static_cast<size_t>(r)].height : 0);
        if (breakLevel < levels) {
            if (r > 0)
                closeGroups(breakLevel, r - 1);
            for (int l = breakLevel; l < levels; ++l) {
                const Group& g = m_def.groups[static_cast<size_t>(l)];
                groupStart[static_cast<size_t>(l)] = r;
                if (g.newPage && placedAny && m_y > m_bodyTop)
                    newPage();
                if (g.header) {
                    // A group header never stays alone at the foot of a page.
                    ensure(lineBandHeight() + rowH);
                    Band b{Band::Kind::GroupHeader};
                    b.index = r;
                    b.level = l;
                    b.h = lineBandHeight();
                    add(b);
                }
            }
        }
        if (tableMode()) {
            ensure(rowH);
            Band b{Band::Kind::Detail};
            b.index = r;
            b.h = rowH;
            add(b);
        } else if (m_def.card) {
            if (m_def.card->pageBreak && placedAny && m_y > m_bodyTop)
                newPage();
            else
                ensure(rowH);
            Band b{Band::Kind::Card};
            b.index = r;
            b.h = rowH + m_def.card->gapAfter * m_mm;
            add(b);
        }
        placedAny = true;
    }
    if (rows > 0)
        closeGroups(0, rows - 1);
    if (!m_def.summary.empty()) {
        ensure(static_cast<double>(m_def.summary.size()) * lineBandHeight());
        for (size_t i = 0; i < m_def.summary.size(); ++i) {
            Band b{Band::Kind::Summary};
            b.index = static_cast<int>(i);
            b.first = 0;
            b.last = rows - 1;
            b.h = lineBandHeight();
            add(b);
        }
    }
}

void Engine::paintLines(QPainter& p, const QRectF& r, const QStringList& lines, const Style& s, Align a) const
{
    if (lines.isEmpty() || (lines.size() == 1 && lines.first().isEmpty()))
        return;
    if (p.font() != s.font)
        p.setFont(s.font);
    double y = r.top() + (r.height() - static_cast<double>(lines.size()) * s.line) / 2 + s.ascent;
    const double left = r.left() + m_pad;
    const double right = r.right() - m_pad;
    for (const QString& line : lines) {
        double x = left;
        if (a != Align::Left) {
            const double w = s.fm.horizontalAdvance(line);
            x = a == Align::Right ? right - w : left + (right - left - w) / 2;
        }
        p.drawText(QPointF(x, y), line);
        y += s.line;
    }
}

void Engine::paintItems(QPainter& p, const std::vector<Item>& items, double y, int first, int last) const
{
    const double h = lineBandHeight();
    // The pieces read left to right in the order declared: a flowing piece starts after the
    // piece before it, so a label declared before a column's figure stands to its left.
    double x = m_tableLeft;
    for (const Item& it : items) {
        const QString t = itemText(it, first, last);
        const int col = it.column.isEmpty() ? -1 : columnByName(it.column);
        if (col >= 0) {
            const Column& c = m_def.columns[static_cast<size_t>(m_cols[static_cast<size_t>(col)])];
            const Align a = it.align ? *it.align : (it.kind == Item::Kind::Text ? c.align : Align::Right);
            paintLines(p, QRectF(m_colX[static_cast<size_t>(col)], y, m_colW[static_cast<size_t>(col)], h), {t}, *m_bold, a);
            x = qMax(x, m_colX[static_cast<size_t>(col)] + m_colW[static_cast<size_t>(col)] + GapMm * m_mm);
            continue;
        }
        const double w = m_bold->fm.horizontalAdvance(t) + 2 * m_pad;
        paintLines(p, QRectF(x, y, w, h), {t}, *m_bold, Align::Left);
        x += w + GapMm * 3 * m_mm;
    }
}

void Engine::paint(QPainter& p, int page, const QDateTime& printTime) const
{
    const Page& pg = m_pages[static_cast<size_t>(page)];
    QPen pen(Qt::black);
    pen.setWidthF(0.2 * m_mm);
    p.setPen(pen);
    QList<QLineF> frame;
    auto box = [&](const QRectF& r) {
        frame << QLineF(r.topLeft(), r.topRight()) << QLineF(r.bottomLeft(), r.bottomRight())
              << QLineF(r.topLeft(), r.bottomLeft()) << QLineF(r.topRight(), r.bottomRight());
    };
    for (const Band& b : pg.bands) {
        switch (b.kind) {
        case Band::Kind::PageHeader: {
            double y = b.y;
            if (!m_def.title.isEmpty()) {
                paintLines(p, QRectF(0, y, m_width, m_title->line), {m_def.title}, *m_title, Align::Center);
                y += m_title->line + m_mm;
            }
            for (const HeaderLine& l : m_def.headerLines) {
                const QRectF r(0, y, m_width, m_body->line);
                if (!l.left.isEmpty())
                    paintLines(p, r, {l.left}, *m_body, Align::Left);
                if (!l.center.isEmpty())
                    paintLines(p, r, {l.center}, *m_body, Align::Center);
                if (!l.right.isEmpty())
                    paintLines(p, r, {l.right}, *m_body, Align::Right);
                y += m_body->line;
            }
            break;
        }
        case Band::Kind::ColumnHeader: {
            // Spans take the top row over their columns; other titles use the full height.
            std::vector<bool> spanned(m_cols.size(), false);
            for (const Span& s : m_def.spans) {
                int first = -1, last = -1;
                for (size_t i = 0; i < m_cols.size(); ++i) {
                    if (m_cols[i] >= s.first && m_cols[i] <= s.last) {
                        if (first < 0)
                            first = static_cast<int>(i);
                        last = static_cast<int>(i);
                        spanned[i] = true;
                    }
                }
                if (first < 0)
                    continue;
                const double x0 = m_colX[static_cast<size_t>(first)];
                const double x1 = m_colX[static_cast<size_t>(last)] + m_colW[static_cast<size_t>(last)];
                const QRectF r(x0, b.y, x1 - x0, m_spanH);
                paintLines(p, r, {s.title}, *m_head, Align::Center);
                if (m_def.frameHeader)
                    box(r);
            }
            for (size_t i = 0; i < m_cols.size(); ++i) {
                const double top = spanned[i] ? b.y + m_spanH : b.y;
                const QRectF r(m_colX[i], top, m_colW[i], b.y + b.h - top);
                paintLines(p, r, m_colTitles[i], *m_head, Align::Center);
                if (m_def.frameHeader)
                    box(r);
            }
            break;
        }
        case Band::Kind::GroupHeader: {
            const Group& g = m_def.groups[static_cast<size_t>(b.level)];
            paintLines(p, QRectF(m_tableLeft, b.y, m_tableWidth, b.h), {g.header(Record(m_data, b.index))}, *m_bold,
                       Align::Left);
            break;
        }
        case Band::Kind::Detail: {
            const RowGeom& g = m_rows[static_cast<size_t>(b.index)];
            for (size_t i = 0; i < m_cols.size(); ++i) {
                const QRectF r(m_colX[i], b.y, m_colW[i], b.h);
                paintLines(p, r, g.lines[i], *m_body, m_def.columns[static_cast<size_t>(m_cols[i])].align);
                if (m_def.frameDetail)
                    box(r);
            }
            break;
        }
        case Band::Kind::Card: {
            const CardGeom& g = m_cards[static_cast<size_t>(b.index)];
            for (const PlacedCell& c : g.cells) {
                const QRectF r = c.rect.translated(0, b.y);
                paintLines(p, r, c.lines, *c.style, c.align);
                if (c.frame)
                    box(r);
            }
            break;
        }
        case Band::Kind::GroupFooter:
            paintItems(p, m_def.groups[static_cast<size_t>(b.level)].footer[static_cast<size_t>(b.index)], b.y, b.first,
                       b.last);
            break;
        case Band::Kind::Summary:
            paintItems(p, m_def.summary[static_cast<size_t>(b.index)], b.y, b.first, b.last);
            break;
        }
    }
    if (m_def.pageFooter) {
        const QRectF r(0, m_height - m_body->line, m_width, m_body->line);
        paintLines(p, r, {QStringLiteral("打印时间：") + printTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                   *m_body, Align::Left);
        paintLines(p, r, {QStringLiteral("第 %1 页").arg(page + 1)}, *m_body, Align::Right);
        if (!m_def.footerText.isEmpty())
            paintLines(p, r, {m_def.footerText}, *m_body, Align::Center);
    }
    if (!frame.isEmpty()) {
        p.setPen(pen);
        p.drawLines(frame);
    }
}

} // namespace

// ---- Report ----

Report::Report(ReportDef def, DataSet data) : m_def(std::move(def)), m_data(std::move(data)) {}

void Report::setupPrinter(QPrinter& printer) const
{
    if (m_def.paperWidth > 0 && m_def.paperLength > 0)
        SetUserPaperSize(printer, m_def.paperWidth, m_def.paperLength);
    else
        printer.setPageSize(m_def.pageSize);
    printer.setPageOrientation(m_def.orientation);
    printer.setPageMargins(m_def.margins, QPageLayout::Millimeter);
}

int Report::pageCount(QPagedPaintDevice* device) const
{
    Engine e(m_def, m_data, device);
    e.layout();
    return e.pageCount();
}

bool Report::render(QPagedPaintDevice* device) const
{
    Engine e(m_def, m_data, device);
    e.layout();
    QPainter p;
    if (!p.begin(device))
        return false;
    p.setRenderHint(QPainter::TextAntialiasing);
    const QDateTime when = m_printTime.isValid() ? m_printTime : QDateTime::currentDateTime();
    for (int i = 0; i < e.pageCount(); ++i) {
        if (i > 0 && !device->newPage()) {
            p.end();
            return false;
        }
        e.paint(p, i, when);
    }
    return p.end();
}

bool Report::print(QPrinter& printer) const
{
    return render(&printer);
}

bool Report::exportPdf(const QString& path, QString* error) const
{
    return exportPdf(path, m_def.pageLayout(), error);
}

bool Report::exportPdf(const QString& path, const QPageLayout& layout, QString* error) const
{
    bool ok = false;
    {
        QPdfWriter writer(path);
        writer.setResolution(600);
        writer.setPageLayout(layout);
        writer.setTitle(m_def.caption.isEmpty() ? m_def.title : m_def.caption);
        writer.setCreator(QStringLiteral("Kelvaro"));
        ok = render(&writer);
    }
    if (!ok && error)
        *error = QStringLiteral("无法写入文件 %1").arg(path);
    return ok;
}

} // namespace Rpt
