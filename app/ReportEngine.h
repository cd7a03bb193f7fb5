#pragma once
// The engine under a report (Report.h): it measures the bands of a declaration on a device's
// page (ReportLayout.cpp), places them on pages (ReportPages.cpp) and paints them
// (ReportPaint.cpp).
#include "Report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QRectF>
#include <QStringList>

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QPainter;

namespace Rpt::detail {

constexpr double PadMm = 0.8;     // inner padding of a cell
constexpr double GapMm = 2.0;     // below the page header, between flowing items
constexpr double FooterGapMm = 2; // above the page footer

// The widths of texts in one font, remembered: a long report repeats its names, dates and
// units, and cuts its wrapped texts between the same characters, while each measure shapes the
// text anew. Same text, same width: the cache changes no line. Where the font's digits are all as
// wide, texts that differ only in their digits share one measure.
class Widths {
public:
    explicit Widths(const QFontMetricsF& fm);
    Widths(const Widths&) = delete;
    Widths& operator=(const Widths&) = delete;
    double operator()(const QString& text) const;

private:
    const QFontMetricsF& m_fm;
    mutable QHash<QString, double> m_known;
    bool m_digitsAlike = false; // every digit as wide as "0"
};

struct Style {
    QFont font;
    QFontMetricsF fm;
    double line;
    double ascent;
    Widths width;
    Style(const QFont& f, QPaintDevice* dev)
        : font(f), fm(f, dev), line(fm.lineSpacing()), ascent(fm.ascent()), width(fm)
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

// Where a page begins in the run of bands: the row whose bands come next, how many of them went
// on earlier pages, and where the open groups began. A page's bands are placed again from there
// when it is painted, so a layout keeps a few numbers a page, whatever the number of rows.
struct PageStart {
    int row = 0;
    int step = 0;
    std::vector<int> groupStart;
};

// The pages' starts, shared by the engine that lays the pages out (on a thread of its own in the
// preview) and the one that paints them: read under the lock while they grow.
struct PageStarts {
    mutable std::mutex lock;
    std::vector<PageStart> starts;
    std::atomic<int> count{0};
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};

    PageStart at(int page) const
    {
        std::lock_guard<std::mutex> g(lock);
        return starts[static_cast<size_t>(page)];
    }
};

// Breaks a text into lines that fit width: at blanks where it can, anywhere where it must.
// With blanksOnly, pieces between blanks stay whole unless one alone is too wide.
QStringList breakText(const QString& text, double width, const Widths& advance, bool wrap, bool blanksOnly);
QStringList breakText(const QString& text, double width, const QFontMetricsF& fm, bool wrap, bool blanksOnly);
// The number of lines breakText gives, without building them where the text fits one line.
qsizetype lineCount(const QString& text, double width, const Widths& advance, bool wrap, bool blanksOnly);
qsizetype lineCount(const QString& text, double width, const QFontMetricsF& fm, bool wrap, bool blanksOnly);

class Engine {
public:
    Engine(const ReportDef& def, const DataSet& data, QPaintDevice* dev)
        : m_def(def), m_data(data), m_dev(dev), m_pages(std::make_shared<PageStarts>())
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

    // An engine for another thread that paints the pages this one lays out (or has laid out): the
    // same measures, caches of its own, the pages' starts shared.
    std::unique_ptr<Engine> painter() const;

    int pageCount() const { return m_pages->count.load(); }
    const std::shared_ptr<PageStarts>& pages() const { return m_pages; }

    // Keeps where each page begins, not its rows' heights or texts: a long report stays small,
    // and painting a page places and breaks only that page's rows again.
    void layout();
    // The two halves of layout(): the columns measured on every row, then the pages counted
    // (each page's start published as it is found). Both end early once pages()->stop is set.
    void measure();
    void paginate();
    // Paints a page with the painter's origin at the printable area's top-left. Under a clip
    // (a part of a page in a preview) only the bands that reach into it are painted.
    void paint(QPainter& p, int page, const QDateTime& printTime) const;

private:
    const Style& style(double pt, bool bold) const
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
    bool cellWraps(size_t colIndex) const;
    double cellWidth(size_t colIndex) const { return qMax(1.0, m_colW[colIndex] - 2 * m_pad); }
    double rowHeight(int row) const;
    // A row's cells broken into lines, cut to what a page holds.
    std::vector<QStringList> rowLines(int row) const;
    QString itemText(const Item& it, int first, int last) const;
    QString groupKey(int level, int row) const;
    int columnByName(const QString& name) const;

    void measureTable();
    // Widens the columns whose figures would break, taking the width from columns of texts.
    void keepFiguresWhole();
    double headerHeight() const;
    double columnHeaderHeight() const;
    double lineBandHeight() const { return m_body->line + 2 * m_pad; }

    double naturalHeight(const std::vector<CardRow>& rows, double width, const Record& rec) const;
    double placeRows(const std::vector<CardRow>& rows, double x, double y, double width, double target,
                     const Record& rec, std::vector<PlacedCell>* out) const;
    double cardWidth() const { return m_def.card->width > 0 ? qMin(m_width, m_def.card->width * m_mm) : m_width; }
    std::vector<double> cellWidths(const CardRow& row, double width) const;
    QString cardCellText(const Cell& c, const Record& rec) const;

    // One step of the run of bands: the room it needs first (or a new page unless at a page's
    // top), then its band, if any.
    struct Step {
        enum class Before { Nothing, Room, NewPage };
        Before before = Before::Nothing;
        double need = 0;
        bool hasBand = true;
        Band band;
    };
    // The steps of a row (rows: the last groups' footers and the summary), with groupStart the
    // groups' first rows before it, updated.
    void steps(int row, std::vector<int>& groupStart, std::vector<Step>& out) const;
    // Places steps on pages: true when the step starts a new page.
    struct Placer {
        double y = 0;
        double bodyTop = 0;
        int pages = 0;
    };
    bool needsPage(const Placer& at, const Step& s) const;
    void startPage(Placer& at, Page* page) const;
    void place(Placer& at, const Step& s, Page* page) const;
    const Page& pageBands(int page) const;
    bool stopped() const { return m_pages->stop.load(std::memory_order_relaxed); }

    void paintLines(QPainter& p, const QRectF& r, const QStringList& lines, const Style& s, Align a) const;
    void paintItems(QPainter& p, const std::vector<Item>& items, double y, int first, int last) const;

    const ReportDef& m_def;
    const DataSet& m_data;
    QPaintDevice* m_dev;
    double m_mm = 1;
    double m_width = 0;
    double m_height = 0;
    double m_pad = 0;
    // Styles are made on first use, also while painting (a card's own font sizes).
    mutable std::map<std::pair<double, bool>, std::unique_ptr<Style>> m_styles;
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
    std::vector<double> m_widest; // the widest text of a column on one line; infinite where one breaks
    // Per column: texts cut on their bytes, and the lines of a text, as measured before (a long
    // report repeats its names); bounded, then measured anew.
    struct Memo {
        QHash<QString, QString> wrapped;
        QHash<QString, qsizetype> lines;
    };
    static constexpr qsizetype MemoSize = 20000;
    mutable std::vector<Memo> m_memo;
    double m_tableLeft = 0;
    double m_tableWidth = 0;

    double rowOrCardHeight(int row) const;

    qsizetype m_rowFit = 1;      // lines of a row that a page holds
    std::shared_ptr<PageStarts> m_pages;
    // The pages painted last, placed again from their starts (painting turns through strips of
    // the same page).
    mutable std::list<std::pair<int, Page>> m_placed;
    // The texts of footers and summaries painted (a summary sums every row): bounded.
    mutable QHash<QString, QString> m_itemTexts;
    double m_bodyBottom = 0;
    double m_headerH = 0;
    double m_colHeaderH = 0;
    double m_spanH = 0;
};

} // namespace Rpt::detail
