// A copy of DataChart (chart/chart.cpp) on purpose: its plain-order twin, which the chart tests compare with.
// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "plainorderchart.h"

#include "acquisition.h"
#include "cardtext.h"
#include "chart.h"
#include "chartstyle.h"
#include "deviceinfo.h"
#include "errorcode.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>

int PlainOrderDataChart(QChartView *view, int SampleRate, double TimeLength, int ChannalNumber,
                        char *DeviceDescriptor)
{
    const double Samples = double(SampleRate) * TimeLength;
    int Counter = 0;
    if (Samples >= VoltageSamples)
        Counter = VoltageSamples;
    else if (Samples > 0)
        Counter = int(Samples);
    if (view == nullptr)
        return ChartViewError;
    ChannalNumber = qBound(0, ChannalNumber, VoltageChannels);

    QChart *chart = view->chart();
    chart->setTitle(TitleHtml(CardText(DeviceDescriptor, DeviceDescriptorSize) + QStringLiteral("采集卡波形图")));

    chart->removeAllSeries();

    const QList<QLineSeries *> seriesArray = ChannelSeries(ChannalNumber);

    int interval = 1;
    for (int i = 0; i < ChannalNumber; ++i) {
        const int PointsMumberMax = 1000;
        int PointsMumber = Counter;
        for (;;) {
            if (Counter % interval == 0)
                PointsMumber = Counter / interval;
            if (PointsMumber <= PointsMumberMax)
                break;
            ++interval;
        }
        QList<QPointF> points;
        for (int j = 0; j < PointsMumber; ++j)
            points.append(QPointF(j, Voltage[i][qsizetype(j) * interval]));
        seriesArray[i]->replace(points);
    }

    for (QLineSeries *series : seriesArray)
        chart->addSeries(series);

    chart->createDefaultAxes();

    ReplaceTimeAxis(chart, TimeLength);

    for (QAbstractAxis *axis : chart->axes(Qt::Vertical))
        axis->setTitleText(QStringLiteral("Voltage"));

    StyleChannels(chart);
    DescribeChart(view);

    return NoError;
}
