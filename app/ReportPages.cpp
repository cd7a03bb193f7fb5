// The report engine's band pagination: bands placed on pages, rows and cards never split,
// headers repeated, groups and summaries in their order (ReportEngine.h).
#include "ReportEngine.h"

namespace Rpt::detail {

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

} // namespace Rpt::detail
