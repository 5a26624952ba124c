// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef CHARTSTYLE_H
#define CHARTSTYLE_H

#include <QColor>

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

// Number of channels that have a colour of their own: the family's largest card.
constexpr int ChannelColorCount = 16;

// Line colour of channel i (0-based); channels past the last colour start over.
QColor ChannelColor(int i);

// Gives every series of chart the colour of its channel (series i is channel i) and
// makes the legend show every series' full name.
void StyleChannels(QChart *chart);

// Sets the view's accessible name and description from what its chart shows: the title,
// the channels and the ranges of the two axes. Run it after every change to the chart.
void DescribeChart(QChartView *view);

#endif
