#pragma once
// Two line series over dates with each point's value written beside it in money's form (sales
// amount and profit by day or month, for example), on a value axis of round ticks. A series'
// point labels show while its pointLabelsVisible() holds.
//
//     auto* chart = new TrendChart(this);
//     chart->setSeriesNames("销售额", "利润");
//     chart->setPoints({{QDate(2024, 1, 1), 120.5, 30.2}, {QDate(2024, 1, 2), 98, 21}});
#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <vector>

class QChart;
class QChartView;
class QGraphicsSimpleTextItem;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

struct TrendPoint {
    QDate date;
    double first = 0;
    double second = 0;
};

class TrendChart : public QWidget {
    Q_OBJECT
public:
    explicit TrendChart(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSeriesNames(const QString& first, const QString& second);
    // Replaces the points (in date order); the axes follow them.
    void setPoints(const std::vector<TrendPoint>& points);
    // The date axis' label format ("MM-dd" by default; "yyyy-MM" for months).
    void setDateFormat(const QString& format);

    QLineSeries* firstSeries() const { return m_first; }
    QLineSeries* secondSeries() const { return m_second; }
    QChartView* view() const { return m_view; }
    // The texts written beside the series' points, in point order.
    QStringList pointLabels(const QLineSeries* series) const;

private:
    void placeLabels();
    QChart* m_chart;
    QChartView* m_view;
    QLineSeries* m_first;
    QLineSeries* m_second;
    QDateTimeAxis* m_x;
    QValueAxis* m_y;
    // Qt writes a point's value with six digits at most ("32488" for 32488.05): the labels are
    // drawn here instead.
    QList<QGraphicsSimpleTextItem*> m_labels[2];
};
