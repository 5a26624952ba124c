// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "chartstyle.h"

#include <QChart>
#include <QChartView>
#include <QFont>
#include <QFontInfo>
#include <QLegend>
#include <QLineSeries>
#include <QTextDocument>
#include <QValueAxis>

namespace {

// The first sixteen colours of the Glasbey palette for light backgrounds (colorcet's
// glasbey_dark), made for telling many lines apart; the first five in the order of Qt's
// default theme's hues. Why: docs/walkthrough.md, "The chart's colours, legend and focus".
constexpr QRgb ChannelColors[ChannelColorCount] = {
    0x00acc6, // CH1 cyan
    0x018700, // CH2 green
    0xe6a500, // CH3 amber
    0x8c3bff, // CH4 violet
    0xd60000, // CH5 red
    0xff7ed1, // CH6 pink
    0x6b004f, // CH7 plum
    0x573b00, // CH8 brown
    0x005659, // CH9 teal
    0x15e18c, // CH10 mint
    0x0000dd, // CH11 blue
    0xa17569, // CH12 taupe
    0xbcb6ff, // CH13 lavender
    0xbf03b8, // CH14 magenta
    0x645472, // CH15 grey violet
    0x790000, // CH16 maroon
};

// Eight names fit the 800-pixel legend's one row at the default font; more get 10
// pixels, at which sixteen fit in DejaVu Sans, one of the widest default fonts
// (docs/walkthrough.md, "The chart's colours, legend and focus").
constexpr int ChannelsAtDefaultLegendFont = 8;
constexpr int CrowdedLegendPixelSize = 10;

void FitLegend(QLegend *legend, int Entries)
{
    const QFont defaultFont;
    if (Entries <= ChannelsAtDefaultLegendFont) {
        // Undoes what a larger card left behind; changes nothing otherwise.
        legend->setFont(defaultFont);
        legend->setMinimumHeight(-1);
        return;
    }
    QFont crowdedFont = defaultFont;
    crowdedFont.setPixelSize(qMin(QFontInfo(defaultFont).pixelSize(), CrowdedLegendPixelSize));
    if (legend->font() == crowdedFont)
        return;
    // Keeps the height the default font gives, so that the plot does not move up.
    legend->setFont(defaultFont);
    legend->setMinimumHeight(-1);
    legend->setMinimumHeight(legend->effectiveSizeHint(Qt::PreferredSize).height());
    legend->setFont(crowdedFont);
}

QValueAxis *Axis(QChart *chart, Qt::Orientation orientation)
{
    const QList<QAbstractAxis *> axes = chart->axes(orientation);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis *>(axes.first());
}

// Time with the precision the settings have; voltage as roughly as the axis labels show
// it, so that noise does not make the description change, and be read out, on every redraw.
QString Seconds(double value)
{
    return QString::number(value, 'g', 3);
}

QString Volts(double value)
{
    return QString::number(value, 'g', 2);
}

} // namespace

QColor ChannelColor(int i)
{
    if (i < 0)
        i = 0;
    return QColor(ChannelColors[i % ChannelColorCount]);
}

void StyleChannels(QChart *chart)
{
    const QList<QAbstractSeries *> seriesList = chart->series();
    for (int i = 0; i < seriesList.size(); ++i) {
        // Set after the chart has added the series: until then its theme would replace the
        // pen, and the theme's pen width is kept by changing the colour alone.
        if (auto *series = qobject_cast<QLineSeries *>(seriesList[i]))
            series->setColor(ChannelColor(i));
    }
    FitLegend(chart->legend(), int(seriesList.size()));
}

void DescribeChart(QChartView *view)
{
    QChart *chart = view->chart();
    QStringList names;
    for (QAbstractSeries *series : chart->series()) {
        if (!series->name().isEmpty())
            names.append(series->name());
    }

    QString description;
    if (names.isEmpty())
        description = QStringLiteral("No channels yet.");
    else if (names.size() == 1)
        description = QStringLiteral("1 channel (%1).").arg(names.first());
    else
        description = QStringLiteral("%1 channels (%2 to %3).").arg(names.size()).arg(names.first(), names.last());

    if (const QValueAxis *axisX = Axis(chart, Qt::Horizontal))
        description += QStringLiteral(" Time %1 to %2 s.").arg(Seconds(axisX->min()), Seconds(axisX->max()));
    if (const QValueAxis *axisY = Axis(chart, Qt::Vertical))
        description += QStringLiteral(" Voltage %1 to %2 V.").arg(Volts(axisY->min()), Volts(axisY->max()));

    // The title is HTML, which the chart lays out; the name is the text it draws.
    QTextDocument titleText;
    titleText.setHtml(chart->title());
    view->setAccessibleName(titleText.toPlainText());
    view->setAccessibleDescription(description);
}
