#include "chart.h"

#include "acquisition.h"
#include "cardtext.h"
#include "deviceinfo.h"
#include "errorcode.h"

#include <QChart>
#include <QChartView>
#include <QFont>
#include <QLineSeries>
#include <QValueAxis>

#include <cmath>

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

} // namespace

int DataChart(QChartView *view, int SampleRate, double TimeLength, int ChannalNumber,
              char *DeviceDescriptor)
{
    const int Counter = PlotCount(SampleRate, TimeLength);
    if (view == nullptr)
        return ChartViewError;
    ChannalNumber = qBound(0, ChannalNumber, VoltageChannels);

    QChart *chart = view->chart();
    chart->setTitle(CardText(DeviceDescriptor, DeviceDescriptorSize) + QStringLiteral("采集卡波形图"));

    chart->removeAllSeries();

    QList<QLineSeries *> seriesArray;
    seriesArray.reserve(ChannalNumber);
    for (int i = 0; i < ChannalNumber; ++i) {
        QLineSeries *series = new QLineSeries;
        series->setName(QStringLiteral("CH%1").arg(i + 1));
        seriesArray.append(series);
    }

    // One decimation step for all channels: the first step that divides Counter and
    // leaves at most PointsMumberMax points.
    const int PointsMumberMax = 1000;
    int interval = 1;
    int PointsMumber = Counter;
    for (;;) {
        if (Counter % interval == 0)
            PointsMumber = Counter / interval;
        if (PointsMumber <= PointsMumberMax)
            break;
        ++interval;
    }

    for (int i = 0; i < ChannalNumber; ++i) {
        // Filled in one step: appending point by point would emit a signal per point.
        QList<QPointF> points(PointsMumber);
        const double *row = Voltage[i];
        for (int j = 0; j < PointsMumber; ++j)
            points[j] = QPointF(j, row[qsizetype(j) * interval]);
        seriesArray[i]->replace(points);
    }

    for (QLineSeries *series : seriesArray)
        chart->addSeries(series);

    chart->createDefaultAxes();

    // Removing an axis hands it back to us; nothing else refers to it afterwards.
    for (QAbstractAxis *axis : chart->axes(Qt::Horizontal)) {
        chart->removeAxis(axis);
        delete axis;
    }

    QValueAxis *axisX = new QValueAxis;
    axisX->setRange(0, TimeLength);
    axisX->setTitleText(QStringLiteral("Time"));
    chart->addAxis(axisX, Qt::AlignBottom);

    for (QAbstractAxis *axis : chart->axes(Qt::Vertical))
        axis->setTitleText(QStringLiteral("Voltage"));

    return NoError;
}
