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

    // Heights once; painting breaks a page's rows again.
    m_rowFit = qMax<qsizetype>(1, static_cast<qsizetype>((maxBody - 2 * m_pad) / m_body->line));
    m_rowH.assign(static_cast<size_t>(rows), 0.0);
    if (tableMode()) {
        for (int r = 0; r < rows; ++r)
            m_rowH[static_cast<size_t>(r)] = rowHeight(r);
    } else if (m_def.card) {
        const double cw = cardWidth();
        for (int r = 0; r < rows; ++r)
            m_rowH[static_cast<size_t>(r)] = naturalHeight(m_def.card->rows, cw, Record(m_data, r));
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
        const double rowH = m_rowH[static_cast<size_t>(r)];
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
