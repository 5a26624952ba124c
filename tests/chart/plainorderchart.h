// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The redraw written in its plain order, every series holding its points before it is
// added to the chart. What DataChart shows must not differ from what this shows.
#ifndef PLAINORDERCHART_H
#define PLAINORDERCHART_H

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QChartView;
QT_END_NAMESPACE

int PlainOrderDataChart(QChartView *view, int SampleRate, double TimeLength, int ChannalNumber,
                        char *DeviceDescriptor);

#endif
