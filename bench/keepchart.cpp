// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The chart of the reference build of the program: the first redraw (and any that
// changes the channel count) builds series and axes as the program does; every other
// one keeps them and only replaces each series' points, the title and the view's
// accessible description, the least a redraw can cost, to measure the whole program
// against. chart/chart.cpp is compiled into this build with its redraw renamed to
// RebuildDataChart (see CMakeLists.txt), so that the initial chart and the full
// rebuild are the program's own.
#include "chart.h"
#include "chartstyle.h"

#include "acquisition.h"
#include "cardtext.h"
#include "deviceinfo.h"
#include "errorcode.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>

#undef DataChart

int DataChart(QChartView *view, int SampleRate, double TimeLength, int ChannalNumber,
              char *DeviceDescriptor);

int DataChart(QChartView *view, int SampleRate, double TimeLength, int ChannalNumber,
              char *DeviceDescriptor)
{
    if (view == nullptr || ChannalNumber < 1 || ChannalNumber > VoltageChannels
        || view->chart()->series().size() != ChannalNumber)
        return RebuildDataChart(view, SampleRate, TimeLength, ChannalNumber, DeviceDescriptor);

    const double Samples = double(SampleRate) * TimeLength;
    const int Counter = Samples > 0 && Samples < VoltageSamples ? int(Samples) : 0;
    const int step = DecimationStep(Counter);

    QChart *chart = view->chart();
    chart->setTitle(TitleHtml(CardText(DeviceDescriptor, DeviceDescriptorSize) + QStringLiteral("采集卡波形图")));
    const QList<QAbstractSeries *> seriesArray = chart->series();
    for (int i = 0; i < ChannalNumber; ++i)
        static_cast<QLineSeries *>(seriesArray[i])->replace(DecimatedPoints(Voltage[i], step, Counter / step));
    // What a screen reader is told follows every redraw, as in the program.
    DescribeChart(view);
    return NoError;
}
