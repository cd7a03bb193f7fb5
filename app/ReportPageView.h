#pragma once
// The pages of a print preview, one below the other, drawn only where they are in sight: a page
// is painted in strips at the zoom shown, and only a few strips are kept, so a report of
// thousands of pages opens as fast as its first page and takes the memory of a screenful.
#include <QAbstractScrollArea>
#include <QImage>
#include <QRectF>

#include <functional>
#include <list>

namespace Rpt {

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Paints a page (0 based) with the painter's origin at the printable area's top-left, in
    // the device units the pages were laid out in.
    using PaintPage = std::function<void(QPainter& p, int page)>;

    explicit PageView(QWidget* parent = nullptr);

    // Pages on one paper: the paper and its printable area in device units at dpi dots an inch.
    void setPages(int count, const QRectF& paper, const QRectF& printable, double dpi, PaintPage paint);

    // More pages laid out meanwhile: the pages drawn stay.
    void setPageCount(int count);
    int pageCount() const { return m_count; }
    // 1 based, as the page label counts.
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);

    // 1: the paper at its real size on the screen.
    double zoomFactor() const { return m_zoom; }
    void zoomIn();
    void zoomOut();
    void fitToWidth();
    void fitInView();

    // Strips of pages drawn and kept for repainting (a few screens' worth at most).
    int keptStrips() const { return static_cast<int>(m_strips.size()); }
    // A page as shown at the zoom now (drawn on request; for a check of what is shown).
    QImage pageImage(int page);

Q_SIGNALS:
    // The page turned, the zoom changed or the pages were laid out anew.
    void previewChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Fit { Width, Page, None };
    struct Strip {
        int page;
        int index;
        QImage image;
    };

    QSize pageSize() const; // on the screen, at the zoom now
    int pitch() const { return pageSize().height() + Gap; }
    int pageLeft() const;
    void applyZoom();
    void updateRanges();
    int pageAtCentre() const;
    const QImage& strip(int page, int index);
    void render(QImage& image, int page, int top);
    void dropStrips();

    static constexpr int Gap = 10;
    static constexpr int StripHeight = 256;

    int m_count = 0;
    QRectF m_paper;
    QRectF m_printable;
    double m_dpi = 72;
    PaintPage m_paint;
    Fit m_fit = Fit::Width;
    double m_zoom = 1;
    int m_current = 0;
    bool m_turning = false;
    std::list<Strip> m_strips; // most recently used first
};

} // namespace Rpt
