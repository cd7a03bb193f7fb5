/*
 * Draws two line series over one date axis and one value axis, and writes each point's value above
 * it as a text item of its own. setPoints replaces both series' points, sets both axis ranges from
 * the data and rebuilds the text items, one list per series. placeLabels puts each item over its
 * point again whenever the plot area changes or a series' point-label switch flips.
 */
#include "TrendChart.h"

#include "Money.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TrendChart::TrendChart(QWidget* parent)
    : QWidget(parent)
    , m_chart(new QChart)
    , m_first(new QLineSeries)
    , m_second(new QLineSeries)
    , m_x(new QDateTimeAxis)
    , m_y(new QValueAxis)
{
    m_chart->addSeries(m_first);
    m_chart->addSeries(m_second);
    m_chart->addAxis(m_x, Qt::AlignBottom);
    m_chart->addAxis(m_y, Qt::AlignLeft);
    for (QLineSeries* s : {m_first, m_second}) {
        s->attachAxis(m_x);
        s->attachAxis(m_y);
        s->setPointsVisible(true);
        s->setPointLabelsVisible(true);
        // The series draws no text of its own; its labels' switch shows or hides ours.
        s->setPointLabelsFormat(QString());
        s->setPointLabelsClipping(false);
        connect(s, &QXYSeries::pointLabelsVisibilityChanged, this, [this] { placeLabels(); });
    }
    connect(m_chart, &QChart::plotAreaChanged, this, [this] { placeLabels(); });
    m_x->setFormat(QStringLiteral("MM-dd"));
    m_y->setLabelFormat(QStringLiteral("%.2f"));
    m_chart->legend()->setAlignment(Qt::AlignTop);
    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_view);
}

void TrendChart::setTitle(const QString& title)
{
    m_chart->setTitle(title);
}

void TrendChart::setSeriesNames(const QString& first, const QString& second)
{
    m_first->setName(first);
    m_second->setName(second);
}

void TrendChart::setDateFormat(const QString& format)
{
    m_x->setFormat(format);
}

void TrendChart::setPoints(const std::vector<TrendPoint>& points)
{
    QList<QPointF> a, b;
    // Starting lo and hi at 0 keeps zero inside the range; with all values positive, lo stays 0.
    double lo = 0, hi = 0;
    for (const TrendPoint& p : points) {
        // X is the local start of the day in milliseconds since the epoch, the scale the date-time
        // axis reads.
        const double x = static_cast<double>(p.date.startOfDay().toMSecsSinceEpoch());
        a << QPointF(x, p.first);
        b << QPointF(x, p.second);
        lo = std::min({lo, p.first, p.second});
        hi = std::max({hi, p.first, p.second});
    }
    m_first->replace(a);
    m_second->replace(b);
    for (auto& labels : m_labels) {
        qDeleteAll(labels);
        labels.clear();
    }
    if (points.empty()) {
        // With no points the axes get fixed ranges: today to tomorrow, and 0 to 1.
        m_x->setRange(QDate::currentDate().startOfDay(), QDate::currentDate().addDays(1).startOfDay());
        m_y->setRange(0, 1);
        return;
    }
    QDate first = points.front().date, last = points.back().date;
    // One day stands in the middle under its own tick, its label clear of the axis.
    const bool oneDay = first == last;
    if (oneDay) {
        first = first.addDays(-1);
        last = last.addDays(1);
    }
    m_x->setRange(first.startOfDay(), last.startOfDay());
    // One tick per point, clamped to 2..12.
    m_x->setTickCount(oneDay ? 3 : std::clamp(static_cast<int>(points.size()), 2, 12));
    // Room above the highest point for its label, on round ticks (1, 2, 2.5 or 5 times a power
    // of ten, about six of them).
    const double span = hi - lo > 0 ? hi - lo : std::max(1.0, std::fabs(hi));
    const double top = hi + span * 0.15;
    // The axis drops below zero only when some value is negative.
    const double bottom = lo < 0 ? lo - span * 0.1 : 0;
    const double rough = (top - bottom) / 6;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power * 10;
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (power * m >= rough) {
            step = power * m;
            break;
        }
    const double from = std::floor(bottom / step) * step;
    const double to = std::ceil(top / step) * step;
    m_y->setRange(from, to);
    m_y->setTickCount(static_cast<int>(std::lround((to - from) / step)) + 1);
    m_y->setLabelFormat(step >= 1 && std::fabs(step - std::round(step)) < 1e-9 ? QStringLiteral("%.0f") : QStringLiteral("%.2f"));

    for (int i = 0; i < 2; ++i) {
        for (const TrendPoint& p : points) {
            // Each item is parented to the chart, so it is drawn in the chart's scene in the
            // chart's font; the items are deleted when the next setPoints runs.
            auto* label = new QGraphicsSimpleTextItem(Money::text(i == 0 ? p.first : p.second), m_chart);
            label->setFont(m_chart->font());
            m_labels[i] << label;
        }
    }
    placeLabels();
}

void TrendChart::placeLabels()
{
    QLineSeries* series[2] = {m_first, m_second};
    for (int i = 0; i < 2; ++i) {
        const QList<QPointF> points = series[i]->points();
        // Bounding k by both counts keeps the indexes in range while the points and the labels
        // differ, as they do between replace() and the rebuild of the labels.
        for (int k = 0; k < m_labels[i].size() && k < points.size(); ++k) {
            QGraphicsSimpleTextItem* label = m_labels[i][k];
            const QPointF at = m_chart->mapToPosition(points[k], series[i]);
            const QRectF box = label->boundingRect();
            // The label is centred over its point and sits 4 px above it.
            label->setPos(at.x() - box.width() / 2, at.y() - box.height() - 4);
            label->setVisible(series[i]->pointLabelsVisible() && series[i]->isVisible());
        }
    }
}

QStringList TrendChart::pointLabels(const QLineSeries* series) const
{
    QStringList out;
    // Any series other than the first reads the second list.
    for (const QGraphicsSimpleTextItem* label : m_labels[series == m_first ? 0 : 1])
        out << label->text();
    return out;
}
