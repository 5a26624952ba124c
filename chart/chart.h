// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef CHART_H
#define CHART_H

#include <QString>

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

// The chart the window shows before the first acquisition. The caller takes ownership
// (normally by handing it to a QChartView).
QChart *InitialChart();

// The chart lays its title out as HTML: the title that shows Text exactly as it is.
QString TitleHtml(const QString &Text);

// Rebuilds view's chart from the sample store: one series per channel, decimated to at
// most 1000 points each, a bottom axis from 0 to TimeLength seconds. Returns NoError, or
// ChartViewError when view is null.
int DataChart(QChartView *view, int SampleRate, double TimeLength, int ChannalNumber,
              char *DeviceDescriptor);

#endif
