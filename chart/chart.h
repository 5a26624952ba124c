// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef CHART_H
#define CHART_H

#include <QList>
#include <QPointF>
#include <QString>

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QLineSeries;
QT_END_NAMESPACE

// The chart the window shows before the first acquisition. The caller takes ownership
// (normally by handing it to a QChartView).
QChart *InitialChart();

// The chart lays its title out as HTML: the title that shows Text exactly as it is.
QString TitleHtml(const QString &Text);

// A redraw plots every step-th sample of each channel: the smallest step that divides
// sampleCount and leaves at most MaxPointsPerSeries points (sampleCount / step).
const int MaxPointsPerSeries = 1000;
int DecimationStep(int sampleCount);

// The points of one channel's series: (j, samples[j * step]) for every j below pointCount.
QList<QPointF> DecimatedPoints(const double *samples, int step, int pointCount);

// One empty series per channel, named CH1, CH2, ...; the caller takes ownership.
QList<QLineSeries *> ChannelSeries(int channelCount);

// Two points whose bounds, as Qt's series work them out, are exactly those of points,
// down to the sign of a zero: the default axes are fitted to these bounds alone.
QList<QPointF> BoundingCorners(const QList<QPointF> &points);

// Replaces the chart's horizontal axes by one from 0 to TimeLength seconds, "Time".
void ReplaceTimeAxis(QChart *chart, double TimeLength);

// Deletes now the drawings of removed series and axes that Qt would delete only after
// the next paint, which saves painting the view twice.
void DeleteRemovedDrawings(QChart *chart);

// Rebuilds view's chart from the sample store: one series per channel, decimated by
// DecimationStep, a bottom axis from 0 to TimeLength seconds. Returns NoError, or
// ChartViewError when view is null.
int DataChart(QChartView *view, int SampleRate, double TimeLength, int ChannalNumber,
              char *DeviceDescriptor);

#endif
