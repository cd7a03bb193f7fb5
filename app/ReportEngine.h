#pragma once
// The engine under a report (Report.h): it measures the bands of a declaration on a device's
// page (ReportLayout.cpp), places them on pages (ReportPages.cpp) and paints them
// (ReportPaint.cpp).
#include "Report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QRectF>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QPainter;

namespace Rpt::detail {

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
QStringList breakText(const QString& text, double width, const QFontMetricsF& fm, bool wrap, bool blanksOnly);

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
    // Widens the columns whose figures would break, taking the width from columns of texts.
    void keepFiguresWhole();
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

} // namespace Rpt::detail
