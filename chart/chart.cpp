// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "chart.h"
#include "chartstyle.h"

#include "acquisition.h"
#include "cardtext.h"
#include "deviceinfo.h"
#include "errorcode.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFont>
#include <QGraphicsLayout>
#include <QGraphicsObject>
#include <QLegend>
#include <QLineSeries>
#include <QPointer>
#include <QValueAxis>

QChart *InitialChart()
{
    QChart *chart = new QChart;
    chart->setTitle(QStringLiteral("ORX采集卡Qt例程"));

    QFont titleFont;
    titleFont.setFamily(QStringLiteral("Arial"));
    titleFont.setPointSize(32);
    titleFont.setBold(true);
    titleFont.setItalic(true);
    chart->setTitleFont(titleFont);

    QLineSeries *series = new QLineSeries;
    series->append(0, 0);
    chart->addSeries(series);

    chart->createDefaultAxes();
    for (QAbstractAxis *axis : chart->axes(Qt::Horizontal)) {
        axis->setTitleText(QStringLiteral("Time"));
        axis->setRange(0, 1);
    }
    for (QAbstractAxis *axis : chart->axes(Qt::Vertical)) {
        axis->setTitleText(QStringLiteral("Voltage"));
        axis->setRange(-5, 5);
    }
    return chart;
}

namespace {

// Samples per channel to plot. Truncates toward zero like the acquisition's own count,
// but never leaves one row of the sample store: a value outside it (or NaN) would
// otherwise make the redraw read past the store.
int PlotCount(int SampleRate, double TimeLength)
{
    const double Samples = double(SampleRate) * TimeLength;
    if (!(Samples > 0))
        return 0;
    if (Samples >= VoltageSamples)
        return VoltageSamples;
    return int(Samples);
}

// The chart's drawings (series, axes, legend, labels), to find those Qt has scheduled
// for deletion.
void CollectGraphicsObjects(QGraphicsItem *item, QList<QPointer<QGraphicsObject>> &objects)
{
    for (QGraphicsItem *child : item->childItems()) {
        if (QGraphicsObject *object = child->toGraphicsObject())
            objects.append(object);
        CollectGraphicsObjects(child, objects);
    }
}

} // namespace

QList<QPointF> BoundingCorners(const QList<QPointF> &points)
{
    if (points.isEmpty())
        return {};
    qreal minX = points.first().x();
    qreal minY = points.first().y();
    qreal maxX = minX;
    qreal maxY = minY;
    for (const QPointF &point : points) {
        minX = qMin(minX, point.x());
        minY = qMin(minY, point.y());
        maxX = qMax(maxX, point.x());
        maxY = qMax(maxY, point.y());
    }
    return {QPointF(maxX, maxY), QPointF(minX, minY)};
}

QList<QLineSeries *> ChannelSeries(int channelCount)
{
    QList<QLineSeries *> seriesArray;
    seriesArray.reserve(channelCount);
    for (int i = 0; i < channelCount; ++i) {
        QLineSeries *series = new QLineSeries;
        series->setName(QStringLiteral("CH%1").arg(i + 1));
        seriesArray.append(series);
    }
    return seriesArray;
}

void ReplaceTimeAxis(QChart *chart, double TimeLength)
{
    // Removing an axis hands it back to us; nothing else refers to it afterwards.
    for (QAbstractAxis *axis : chart->axes(Qt::Horizontal)) {
        chart->removeAxis(axis);
        delete axis;
    }

    QValueAxis *axisX = new QValueAxis;
    axisX->setRange(0, TimeLength);
    axisX->setTitleText(QStringLiteral("Time"));
    chart->addAxis(axisX, Qt::AlignBottom);
}

void DeleteRemovedDrawings(QChart *chart)
{
    QList<QPointer<QGraphicsObject>> drawings;
    CollectGraphicsObjects(chart, drawings);
    for (const QPointer<QGraphicsObject> &drawing : drawings) {
        if (drawing)
            QCoreApplication::sendPostedEvents(drawing, QEvent::DeferredDelete);
    }
}

int DecimationStep(int sampleCount)
{
    int step = 1;
    while (sampleCount / step > MaxPointsPerSeries || sampleCount % step != 0)
        ++step;
    return step;
}

QList<QPointF> DecimatedPoints(const double *samples, int step, int pointCount)
{
    // Filled in one step: appending point by point would emit a signal per point.
    QList<QPointF> points(pointCount);
    for (int j = 0; j < pointCount; ++j)
        points[j] = QPointF(j, samples[qsizetype(j) * step]);
    return points;
}

// Escaped and preformatted, so that every character the card sent is drawn as itself
// (docs/walkthrough.md, "Text from the card is shown, never obeyed").
QString TitleHtml(const QString &Text)
{
    return QStringLiteral("<span style=\"white-space:pre\">") + Text.toHtmlEscaped() + QStringLiteral("</span>");
}

int DataChart(QChartView *view, int SampleRate, double TimeLength, int ChannalNumber,
              char *DeviceDescriptor)
{
    const int Counter = PlotCount(SampleRate, TimeLength);
    if (view == nullptr)
        return ChartViewError;
    ChannalNumber = qBound(0, ChannalNumber, VoltageChannels);

    QChart *chart = view->chart();
    chart->setTitle(TitleHtml(CardText(DeviceDescriptor, DeviceDescriptorSize) + QStringLiteral("采集卡波形图")));

    chart->removeAllSeries();

    const QList<QLineSeries *> seriesArray = ChannelSeries(ChannalNumber);

    // One decimation step for all channels.
    const int interval = DecimationStep(Counter);
    const int PointsMumber = Counter / interval;

    // The order of what follows matters for speed, not for the result: each series holds
    // only its bounding corners until the chart is laid out, so that every line is
    // computed once. Data with an infinite or NaN bound keep the plain order. Why:
    // docs/walkthrough.md, "The redraw's order".
    QList<QList<QPointF>> pointsArray;
    QList<QList<QPointF>> cornersArray;
    pointsArray.reserve(ChannalNumber);
    cornersArray.reserve(ChannalNumber);
    bool BoundsFinite = true;
    for (int i = 0; i < ChannalNumber; ++i) {
        const QList<QPointF> points = DecimatedPoints(Voltage[i], interval, PointsMumber);
        const QList<QPointF> corners = BoundingCorners(points);
        for (const QPointF &corner : corners)
            BoundsFinite = BoundsFinite && qIsFinite(corner.x()) && qIsFinite(corner.y());
        pointsArray.append(points);
        cornersArray.append(corners);
    }
    for (int i = 0; i < ChannalNumber; ++i)
        seriesArray[i]->replace(BoundsFinite ? cornersArray[i] : pointsArray[i]);

    for (QLineSeries *series : seriesArray)
        chart->addSeries(series);

    chart->createDefaultAxes();
    ReplaceTimeAxis(chart, TimeLength);
    for (QAbstractAxis *axis : chart->axes(Qt::Vertical))
        axis->setTitleText(QStringLiteral("Voltage"));

    // Colours, legend and what a screen reader is told follow the new series and axes.
    StyleChannels(chart);
    DescribeChart(view);

    // The removed series' and axes' drawings, deleted now rather than after the next
    // paint, which saves painting the view twice: "The redraw's order" again.
    DeleteRemovedDrawings(chart);

    // Anything else that changes the chart's titles, axes, legend or pens belongs above
    // this line, so that the lines are not computed again.
    if (BoundsFinite) {
        chart->layout()->activate();
        chart->legend()->layout()->activate();
        for (int i = 0; i < ChannalNumber; ++i)
            seriesArray[i]->replace(pointsArray[i]);
    }

    return NoError;
}
