#include "TrendChart.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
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
        s->setPointLabelsFormat(QStringLiteral("@yPoint"));
        s->setPointLabelsClipping(false);
    }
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
    double lo = 0, hi = 0;
    for (const TrendPoint& p : points) {
        const double x = static_cast<double>(p.date.startOfDay().toMSecsSinceEpoch());
        a << QPointF(x, p.first);
        b << QPointF(x, p.second);
        lo = std::min({lo, p.first, p.second});
        hi = std::max({hi, p.first, p.second});
    }
    m_first->replace(a);
    m_second->replace(b);
    if (points.empty()) {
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
    m_x->setTickCount(oneDay ? 3 : std::clamp(static_cast<int>(points.size()), 2, 12));
    // Room above the highest point for its label.
    const double span = hi - lo > 0 ? hi - lo : std::max(1.0, std::fabs(hi));
    m_y->setRange(lo < 0 ? lo - span * 0.1 : 0, hi + span * 0.15);
}
