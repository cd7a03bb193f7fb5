/*
 * Stacks the pages vertically with a Gap above each, and sizes each page on screen from the
 * paper's device size, the zoom and the screen's logical dots an inch. The scroll bar ranges
 * follow from that page size, and the paint event draws only the strips that are in sight. Each
 * strip comes from strip(), which renders it once through the paint callback and then reuses it.
 * Any change of zoom or of the pages drops every strip, because strips are drawn at one scale.
 * m_turning stops scrolling done by setCurrentPage from changing the current page.
 */
#include "ReportPageView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace Rpt {

namespace {

// zoomIn and zoomOut multiply or divide the zoom by this step, and applyZoom then clamps the
// result between MinZoom and MaxZoom.
constexpr double ZoomStep = 1.1;
constexpr double MinZoom = 0.05;
constexpr double MaxZoom = 8;

} // namespace

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

void PageView::setPages(int count, const QRectF& paper, const QRectF& printable, double dpi, PaintPage paint)
{
    m_count = std::max(0, count);
    m_paper = paper;
    m_printable = printable;
    m_dpi = dpi > 0 ? dpi : 72;
    m_paint = std::move(paint);
    // The current page survives a new layout when it is still in range; with no pages it becomes
    // 0.
    m_current = m_count > 0 ? std::clamp(m_current, 1, m_count) : 0;
    // Dropped here as well as in applyZoom, which returns early on an empty paper: the new paint
    // callback makes old strips wrong even then.
    dropStrips();
    applyZoom();
    setCurrentPage(m_current);
}

void PageView::setPageCount(int count)
{
    if (count == m_count)
        return;
    m_count = std::max(0, count);
    // Strips already drawn stay valid; only the scroll range grows.
    updateRanges();
    if (m_current == 0 || m_current > m_count)
        setCurrentPage(m_current);
    else
        emit previewChanged();
}

QSize PageView::pageSize() const
{
    if (m_paper.isEmpty())
        return QSize(1, 1);
    // Example: a paper 595 units wide at 72 dpi, on a 96 dpi screen at zoom 1, gives 595 × 96 / 72
    // ≈ 793 pixels.
    const double perUnit = m_zoom * logicalDpiX() / m_dpi;
    return QSize(std::max(1, qRound(m_paper.width() * perUnit)), std::max(1, qRound(m_paper.height() * perUnit)));
}

int PageView::pageLeft() const
{
    const int w = pageSize().width();
    const int room = viewport()->width();
    // Example: with a 1000 pixel viewport and a 793 pixel page, the page is centred at 103. A page
    // wider than the viewport follows the horizontal scroll bar instead.
    return w + 2 * Gap <= room ? (room - w) / 2 : Gap - horizontalScrollBar()->value();
}

void PageView::applyZoom()
{
    if (m_paper.isEmpty())
        return;
    const double inchW = m_paper.width() / m_dpi * logicalDpiX();
    const double inchH = m_paper.height() / m_dpi * logicalDpiY();
    const double byWidth = (viewport()->width() - 2 * Gap) / inchW;
    const double byHeight = (viewport()->height() - 2 * Gap) / inchH;
    // With Fit::None, m_zoom keeps the value zoomIn or zoomOut set. The clamp also catches a
    // negative fit zoom when the viewport is narrower than two gaps.
    if (m_fit == Fit::Width)
        m_zoom = byWidth;
    else if (m_fit == Fit::Page)
        m_zoom = std::min(byWidth, byHeight);
    m_zoom = std::clamp(m_zoom, MinZoom, MaxZoom);
    dropStrips();
    updateRanges();
}

void PageView::updateRanges()
{
    const QSize page = pageSize();
    // One Gap above the first page, then each page with its trailing Gap. The sum is computed in
    // 64 bits and clamped to INT_MAX, so thousands of pages cannot overflow the scroll bar's int
    // range.
    const qint64 height = Gap + static_cast<qint64>(m_count) * pitch();
    verticalScrollBar()->setRange(0, static_cast<int>(std::clamp<qint64>(height - viewport()->height(), 0, INT_MAX)));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * Gap - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void PageView::setCurrentPage(int page)
{
    if (m_count <= 0) {
        m_current = 0;
        viewport()->update();
        emit previewChanged();
        return;
    }
    m_current = std::clamp(page, 1, m_count);
    // While set, scrollContentsBy keeps the requested page current, even when the scroll bar stops
    // short of putting that page at the top.
    m_turning = true;
    verticalScrollBar()->setValue(static_cast<int>(std::min<qint64>(static_cast<qint64>(m_current - 1) * pitch(), INT_MAX)));
    m_turning = false;
    viewport()->update();
    emit previewChanged();
}

int PageView::pageAtCentre() const
{
    if (m_count <= 0)
        return 0;
    // The current page is the page whose slot holds the viewport's vertical centre.
    const qint64 y = static_cast<qint64>(verticalScrollBar()->value()) + viewport()->height() / 2 - Gap;
    return static_cast<int>(std::clamp<qint64>(y / pitch(), 0, m_count - 1)) + 1;
}

void PageView::zoomIn()
{
    m_fit = Fit::None;
    m_zoom *= ZoomStep;
    applyZoom();
    setCurrentPage(m_current);
}

void PageView::zoomOut()
{
    m_fit = Fit::None;
    m_zoom /= ZoomStep;
    applyZoom();
    setCurrentPage(m_current);
}

void PageView::fitToWidth()
{
    m_fit = Fit::Width;
    applyZoom();
    setCurrentPage(m_current);
}

void PageView::fitInView()
{
    m_fit = Fit::Page;
    applyZoom();
    setCurrentPage(m_current);
}

void PageView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    applyZoom();
    // Fitting changes the pitch, so the view scrolls back to the same page.
    if (m_fit != Fit::None)
        setCurrentPage(m_current);
}

void PageView::scrollContentsBy(int, int)
{
    if (!m_turning) {
        const int page = pageAtCentre();
        if (page != m_current) {
            m_current = page;
            emit previewChanged();
        }
    }
    viewport()->update();
}

void PageView::render(QImage& image, int page, int top)
{
    // The image has the device's dots an inch, so that the fonts the pages were measured with
    // keep their sizes; the painter's scale brings the page to the zoom.
    const int dpm = qRound(m_dpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    if (!m_paint)
        return;
    const double scale = static_cast<double>(pageSize().width()) / m_paper.width();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Order matters here: shift the image up by the strip's top in pixels, scale to the zoom, then
    // move the origin to the printable area's top-left, where the paint callback expects it. The
    // clip rectangle, in those printable coordinates, covers the paper's width over the strip's
    // rows.
    p.translate(0, -top);
    p.scale(scale, scale);
    p.translate(m_printable.topLeft() - m_paper.topLeft());
    p.setClipRect(QRectF(m_paper.left() - m_printable.left(), top / scale - (m_printable.top() - m_paper.top()),
                         m_paper.width(), image.height() / scale));
    m_paint(p, page);
}

const QImage& PageView::strip(int page, int index)
{
    auto it = std::find_if(m_strips.begin(), m_strips.end(), [&](const Strip& s) { return s.page == page && s.index == index; });
    if (it != m_strips.end()) {
        // Moving a hit to the front keeps the list in most-recently-used order, so trimming from
        // the back drops the oldest strips.
        m_strips.splice(m_strips.begin(), m_strips, it);
        return m_strips.front().image;
    }
    const QSize size = pageSize();
    const int top = index * StripHeight;
    // The last strip is shorter: with a page 1000 pixels high, strip 3 starts at 768 and is 232
    // pixels high.
    QImage image(size.width(), std::min(StripHeight, size.height() - top), QImage::Format_RGB32);
    render(image, page, top);
    m_strips.push_front({page, index, std::move(image)});
    return m_strips.front().image;
}

QImage PageView::pageImage(int page)
{
    QImage image(pageSize(), QImage::Format_RGB32);
    if (page >= 0 && page < m_count)
        render(image, page, 0);
    return image;
}

void PageView::dropStrips()
{
    m_strips.clear();
}

void PageView::paintEvent(QPaintEvent*)
{
    if (m_count <= 0)
        return;
    QPainter p(viewport());
    const QSize size = pageSize();
    const int left = pageLeft();
    const int scroll = verticalScrollBar()->value();
    const int height = viewport()->height();
    const int first = std::max(0, scroll - Gap) / pitch();
    size_t inSight = 0;
    for (int page = first; page < m_count; ++page) {
        const qint64 top = Gap + static_cast<qint64>(page) * pitch() - scroll;
        if (top >= height)
            break;
        p.setPen(Qt::black);
        p.drawRect(QRect(left - 1, static_cast<int>(top) - 1, size.width() + 1, size.height() + 1));
        // When the page's top is above the viewport, this skips the strips that lie wholly above
        // it.
        const int firstStrip = static_cast<int>(std::max<qint64>(0, -top) / StripHeight);
        for (int s = firstStrip; s * StripHeight < size.height() && top + s * StripHeight < height; ++s) {
            p.drawImage(QPoint(left, static_cast<int>(top) + s * StripHeight), strip(page, s));
            ++inSight;
        }
    }
    // Keep what is in sight and up to two screens more for scrolling back; drop the oldest.
    const qsizetype screen = static_cast<qsizetype>(viewport()->width()) * height * 4;
    // A screen is counted at 4 bytes a pixel. Strips in sight were just moved to the front, so
    // popping from the back, never below inSight strips, drops only strips out of sight.
    qsizetype bytes = 0;
    for (const Strip& s : m_strips)
        bytes += s.image.sizeInBytes();
    while (m_strips.size() > inSight && bytes > 3 * screen) {
        bytes -= m_strips.back().image.sizeInBytes();
        m_strips.pop_back();
    }
}

} // namespace Rpt
