// The report engine's measures: texts of cells and items, line breaking, column widths, the
// heights of header bands and the geometry of cards (ReportEngine.h).
#include "ReportEngine.h"

#include "LineBreaks.h"
#include "PrintHelpers.h"

#include <algorithm>

namespace Rpt::detail {

Widths::Widths(const QFontMetricsF& fm) : m_fm(fm)
{
    m_digitsAlike = true;
    for (char d = '1'; d <= '9'; ++d)
        m_digitsAlike = m_digitsAlike && fm.horizontalAdvance(QLatin1Char(d)) == fm.horizontalAdvance(QLatin1Char('0'));
}

double Widths::operator()(const QString& text) const
{
    // Where the font's digits are all as wide (as figures of report fonts are), a text is as
    // wide as itself with every digit a "0": a column of distinct amounts is measured a few
    // times instead of once per amount.
    if (m_digitsAlike) {
        const auto digit = [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); };
        if (std::any_of(text.cbegin(), text.cend(), digit)) {
            QString shape = text;
            std::replace_if(shape.begin(), shape.end(), digit, QLatin1Char('0'));
            return (*this)(shape);
        }
    }
    auto it = m_known.constFind(text);
    if (it != m_known.constEnd())
        return *it;
    // Bounded: a report of many different texts measures them again rather than grow.
    if (m_known.size() >= 100000)
        m_known.clear();
    const double w = m_fm.horizontalAdvance(text);
    m_known.insert(text, w);
    return w;
}

QStringList breakText(const QString& text, double width, const QFontMetricsF& fm, bool wrap, bool blanksOnly)
{
    const Widths advance(fm);
    return breakText(text, width, advance, wrap, blanksOnly);
}

qsizetype lineCount(const QString& text, double width, const QFontMetricsF& fm, bool wrap, bool blanksOnly)
{
    const Widths advance(fm);
    return lineCount(text, width, advance, wrap, blanksOnly);
}

// Breaks a text into lines that fit width: at blanks where it can, else between characters,
// never inside a figure, a pack count or a bracketed part that fits a line by itself
// (LineBreaks.h).
// With blanksOnly, pieces between blanks stay whole unless one alone is too wide.
QStringList breakText(const QString& text, double width, const Widths& advance, bool wrap, bool blanksOnly)
{
    QString t = text;
    t.remove(QLatin1Char('\r'));
    auto cut = [&](const QString& s) {
        // The longest head that fits, at least one character.
        double w = 0;
        qsizetype i = 0;
        while (i < s.size()) {
            const qsizetype len = (s.at(i).isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
            const double cw = advance(s.mid(i, len));
            if (w + cw > width + 0.01 && i > 0)
                break;
            w += cw;
            i += len;
        }
        return i;
    };
    if (!wrap) {
        t.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (advance(t) <= width)
            return {t};
        return {t.left(cut(t))};
    }
    QStringList out;
    auto breakWords = [&](const QString& para) {
        QString rest = para;
        while (!rest.isEmpty()) {
            if (advance(rest) <= width) {
                out << rest;
                return;
            }
            // The last blank inside the head, else the last break that keeps a figure, a pack
            // count or a bracketed part whole on the next line, when the head keeps something.
            const qsizetype n = LineBreaks::breakBefore(rest, cut(rest), [&](qsizetype first, qsizetype end) {
                return advance(rest.mid(first, end - first)) <= width;
            });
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
            if (advance(joined) <= width) {
                line = joined;
                continue;
            }
            if (!line.isEmpty())
                out << line;
            line.clear();
            if (advance(piece) <= width)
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

qsizetype lineCount(const QString& text, double width, const Widths& advance, bool wrap, bool blanksOnly)
{
    // One line whatever its width when it does not wrap; one line when it fits whole (joining
    // its pieces at single blanks never makes it wider).
    const bool breaks = text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!wrap || (!breaks && advance(text) <= width))
        return 1;
    return breakText(text, width, advance, wrap, blanksOnly).size();
}

QString Engine::cellText(const Column& c, int colIndex, int row) const
{
    QVariant v;
    if (c.value)
        v = c.value(Record(m_data, row));
    else
        v = m_data.value(row, m_colField[static_cast<size_t>(colIndex)]);
    QString t = DisplayText(v, c.format);
    if (c.wrapBytes > 0) {
        // The same maker or name comes back row after row; cutting it on its bytes converts it.
        QHash<QString, QString>& known = m_memo[static_cast<size_t>(colIndex)].wrapped;
        auto it = known.constFind(t);
        if (it != known.constEnd())
            return *it;
        if (known.size() >= MemoSize)
            known.clear();
        return *known.insert(t, WrapDbcsText(t, c.wrapBytes));
    }
    return t;
}

bool Engine::cellWraps(size_t colIndex) const
{
    const Column& c = m_def.columns[static_cast<size_t>(m_cols[colIndex])];
    return c.wrap || c.wrapBytes > 0;
}

double Engine::rowHeight(int row) const
{
    qsizetype lines = 1;
    for (size_t i = 0; i < m_cols.size(); ++i) {
        // A column whose every text fits on one line needs no second look.
        if (!cellWraps(i) || m_widest[i] <= cellWidth(i))
            continue;
        const Column& c = m_def.columns[static_cast<size_t>(m_cols[i])];
        const QString t = cellText(c, static_cast<int>(i), row);
        QHash<QString, qsizetype>& known = m_memo[i].lines;
        auto it = known.constFind(t);
        if (it == known.constEnd()) {
            if (known.size() >= MemoSize)
                known.clear();
            it = known.insert(t, lineCount(t, cellWidth(i), m_body->width, true, c.wrapBytes > 0));
        }
        lines = qMax(lines, *it);
    }
    // A row taller than a page keeps what a page holds.
    return static_cast<double>(qMin(lines, m_rowFit)) * m_body->line + 2 * m_pad;
}

std::vector<QStringList> Engine::rowLines(int row) const
{
    std::vector<QStringList> out;
    out.reserve(m_cols.size());
    for (size_t i = 0; i < m_cols.size(); ++i) {
        const Column& c = m_def.columns[static_cast<size_t>(m_cols[i])];
        QStringList lines = breakText(cellText(c, static_cast<int>(i), row), cellWidth(i), m_body->width, cellWraps(i),
                                      c.wrapBytes > 0);
        if (lines.size() > m_rowFit)
            lines = lines.mid(0, m_rowFit);
        out.push_back(std::move(lines));
    }
    return out;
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
    for (int ci : m_cols) {
        const Column& c = m_def.columns[static_cast<size_t>(ci)];
        m_colW.push_back(c.width * scale);
        const int f = c.value ? -1 : m_data.columnIndex(c.field);
        if (f < 0 && !c.value && !c.field.isEmpty() && !m_data.columns().isEmpty())
            qWarning("report column %s: no field %s in the data", qPrintable(c.title), qPrintable(c.field));
        m_colField.push_back(f);
    }
    m_memo.assign(m_cols.size(), Memo());
    keepFiguresWhole();
    double x = m_tableLeft;
    for (size_t i = 0; i < m_cols.size(); ++i) {
        const Column& c = m_def.columns[static_cast<size_t>(m_cols[i])];
        m_colX.push_back(x);
        x += m_colW[i];
        // Stacked labels, each wrapped to the column when it is wider.
        QStringList title;
        for (const QString& line : c.title.split(QLatin1Char('\n')))
            title << breakText(line, qMax(1.0, m_colW[i] - 2 * m_pad), m_head->width, true, false);
        m_colTitles.push_back(title);
    }
}

void Engine::keepFiguresWhole()
{
    // The widest figure of each column (dates, numbers, codes), and what the columns of texts,
    // which wrap, can give: down to two characters.
    const size_t n = m_cols.size();
    std::vector<double> need(n, 0);
    std::vector<bool> texts(n, false);
    // A column wrapped at a set number of bytes keeps room for its widest line: its lines are
    // the rule, the width only shows them.
    const double twoChars = m_body->width(QStringLiteral("药药")) + 2 * m_pad;
    std::vector<double> least(n, twoChars);
    m_widest.assign(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        const Column& c = m_def.columns[static_cast<size_t>(m_cols[i])];
        for (int r = 0; r < m_data.rowCount(); ++r) {
            if ((r & 1023) == 0 && stopped())
                return;
            const QString t = cellText(c, static_cast<int>(i), r);
            if (t.isEmpty())
                continue;
            const bool breaks = t.contains(QLatin1Char('\n'));
            const double w = m_body->width(t);
            m_widest[i] = breaks || t.contains(QLatin1Char('\r')) ? qInf() : std::max(m_widest[i], w);
            if (c.wrapBytes > 0)
                for (const QString& line : breaks ? t.split(QLatin1Char('\n')) : QStringList{t})
                    least[i] = std::max(least[i], m_body->width(line) + 2 * m_pad + 1);
            if (texts[i])
                continue; // a column of texts: its figures no longer count
            if (breaks || !IsFigureText(t))
                texts[i] = true;
            else
                need[i] = std::max(need[i], w + 2 * m_pad + 1);
        }
    }
    double wanted = 0;
    double spare = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!texts[i])
            wanted += std::max(0.0, need[i] - m_colW[i]);
        else if (m_def.columns[static_cast<size_t>(m_cols[i])].wrap)
            spare += std::max(0.0, m_colW[i] - least[i]);
    }
    if (wanted <= 0 || spare <= 0)
        return;
    // The texts give in proportion to what they can; the figures take what they need of it.
    const double share = std::min(1.0, wanted / spare);
    const double given = std::min(wanted, spare);
    for (size_t i = 0; i < n; ++i) {
        if (!texts[i])
            m_colW[i] = std::max(m_colW[i], m_colW[i] + (need[i] - m_colW[i]) * given / wanted);
        else if (m_def.columns[static_cast<size_t>(m_cols[i])].wrap)
            m_colW[i] -= std::max(0.0, m_colW[i] - least[i]) * share;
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

double Engine::naturalHeight(const std::vector<CardRow>& rows, double width, const Record& rec) const
{
    return placeRows(rows, 0, 0, width, 0, rec, nullptr);
}

double Engine::placeRows(const std::vector<CardRow>& rows, double x, double y, double width, double target,
                         const Record& rec, std::vector<PlacedCell>* out) const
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
                QStringList lines = breakText(cardCellText(c, rec), qMax(1.0, w[i] - 2 * m_pad), s.width, true, false);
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

} // namespace Rpt::detail
