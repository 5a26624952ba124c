// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// DataChart builds the chart in an order chosen for speed. Everything a user sees and a
// caller can read must be what the plain order gives: twin views, one redrawn by each,
// compared after every call of a sequence, down to the bits of every number and the
// antialiased pixels of the frame.
#include "acquisition.h"
#include "chart.h"
#include "errorcode.h"
#include "plainorderchart.h"

#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

enum class Data {
    Waves,       // a different waveform per channel, changing from call to call
    Constant,    // every sample the same value
    Infinities,  // waves with +inf and -inf samples
    NaNInside,   // waves with NaN samples after the first
    NaNFirst,    // waves whose first sample is NaN
    SignedZeros, // only -0.0 and +0.0
};

struct Call {
    int SampleRate;
    double TimeLength;
    int channels;
    Data data;
};

void Fill(const Call &call, int seed)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const int samples = qBound(0, int(call.SampleRate * call.TimeLength) + 1, 20000);
    for (int i = 0; i < VoltageChannels; ++i) {
        for (int j = 0; j < samples; ++j) {
            double v = (0.4 + 0.3 * i) * std::sin(0.01 * (i + 1) * j + seed) + 0.05 * seed;
            switch (call.data) {
            case Data::Waves:
                break;
            case Data::Constant:
                v = 1.25;
                break;
            case Data::Infinities:
                if (j % 97 == 3)
                    v = (i + j) % 2 ? inf : -inf;
                break;
            case Data::NaNInside:
                if (j % 89 == 5)
                    v = nan;
                break;
            case Data::NaNFirst:
                if (j == 0 || j % 113 == 7)
                    v = nan;
                break;
            case Data::SignedZeros:
                v = (i + j) % 3 ? 0.0 : -0.0;
                break;
            }
            Voltage[i][j] = v;
        }
    }
}

// The exact bits of a number, so that a difference in the last bit or the sign of a zero
// shows, and NaN compares equal to the same NaN.
QString Bits(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return QString::number(bits, 16);
}

QString Bits(const QPointF &p)
{
    return Bits(p.x()) + QLatin1Char(',') + Bits(p.y());
}

QString Bits(const QRectF &r)
{
    return Bits(r.topLeft()) + QLatin1Char(' ') + Bits(r.bottomRight());
}

// Everything about the chart that a caller can read, one line per fact.
QStringList Describe(QChart *chart)
{
    QStringList d;
    d << "title " + chart->title() << "title font " + chart->titleFont().toString()
      << "plot area " + Bits(chart->plotArea()) << "geometry " + Bits(chart->geometry());

    const QList<QAbstractAxis *> axes = chart->axes();
    const QList<QAbstractSeries *> series = chart->series();
    for (int a = 0; a < axes.size(); ++a) {
        QAbstractAxis *axis = axes[a];
        QString line = QStringLiteral("axis %1 %2 orientation %3 alignment %4 title '%5' visible %6")
                           .arg(a)
                           .arg(QLatin1String(axis->metaObject()->className()))
                           .arg(int(axis->orientation()))
                           .arg(int(axis->alignment()))
                           .arg(axis->titleText())
                           .arg(axis->isVisible());
        if (auto *value = qobject_cast<QValueAxis *>(axis)) {
            line += QStringLiteral(" range %1 %2 ticks %3 minor %4 type %5 interval %6 anchor %7 format %8")
                        .arg(Bits(value->min()), Bits(value->max()))
                        .arg(value->tickCount())
                        .arg(value->minorTickCount())
                        .arg(int(value->tickType()))
                        .arg(Bits(value->tickInterval()), Bits(value->tickAnchor()), value->labelFormat());
        }
        d << line;
    }

    for (int s = 0; s < series.size(); ++s) {
        auto *line = qobject_cast<QLineSeries *>(series[s]);
        if (line == nullptr) {
            d << QStringLiteral("series %1 is not a line series").arg(s);
            continue;
        }
        QStringList attached;
        for (QAbstractAxis *axis : line->attachedAxes())
            attached << QString::number(axes.indexOf(axis));
        d << QStringLiteral("series %1 name '%2' visible %3 pen %4 width %5 axes %6 points %7")
                 .arg(s)
                 .arg(line->name())
                 .arg(line->isVisible())
                 .arg(line->pen().color().name(QColor::HexArgb), Bits(line->pen().widthF()))
                 .arg(attached.join(QLatin1Char(' ')))
                 .arg(line->count());
        const QList<QPointF> points = line->points();
        for (int j = 0; j < points.size(); ++j)
            d << QStringLiteral("  %1 point %2 at %3").arg(j).arg(Bits(points[j]), Bits(chart->mapToPosition(points[j], line)));
    }

    QLegend *legend = chart->legend();
    d << QStringLiteral("legend visible %1 alignment %2 geometry %3")
             .arg(legend->isVisible())
             .arg(int(legend->alignment()))
             .arg(Bits(legend->geometry()));
    const QList<QLegendMarker *> markers = legend->markers();
    for (int m = 0; m < markers.size(); ++m) {
        QLegendMarker *marker = markers[m];
        d << QStringLiteral("marker %1 '%2' series %3 visible %4 brush %5 pen %6")
                 .arg(m)
                 .arg(marker->label())
                 .arg(series.indexOf(marker->series()))
                 .arg(marker->isVisible())
                 .arg(marker->brush().color().name(QColor::HexArgb), marker->pen().color().name(QColor::HexArgb));
    }
    return d;
}

// A view as the window makes it.
struct View {
    View()
    {
        view.setFixedSize(800, 450);
        // As the window does: setChart() hands the view's own first chart back to us.
        QChart *defaultChart = view.chart();
        view.setChart(InitialChart());
        delete defaultChart;
        view.setRenderHint(QPainter::Antialiasing);
        view.show();
    }
    QChartView view;
};

// What the event loop does once the redraw returns: deferred deletions, the chart's
// layout, the scene's updates.
void Settle()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace

Q_DECLARE_METATYPE(QList<Call>)

class TestChartOrder : public QObject
{
    Q_OBJECT

private slots:
    void sameAsPlainOrder_data();
    void sameAsPlainOrder();
};

void TestChartOrder::sameAsPlainOrder_data()
{
    QTest::addColumn<QList<Call>>("calls");

    const Data W = Data::Waves;
    QTest::newRow("cycle, 4 channels") << QList<Call>{{64000, 0.1, 4, W}};
    QTest::newRow("16 channels, new data each call")
        << QList<Call>{{64000, 0.1, 16, W}, {64000, 0.1, 16, W}, {64000, 0.1, 16, W}};
    QTest::newRow("channel count shrinking")
        << QList<Call>{{64000, 0.1, 16, W}, {64000, 0.1, 8, W}, {64000, 0.1, 2, W}, {64000, 0.1, 1, W}};
    QTest::newRow("channel count growing") << QList<Call>{{64000, 0.1, 1, W}, {64000, 0.1, 16, W}};
    QTest::newRow("1000 samples, every one") << QList<Call>{{1000, 1.0, 4, W}};
    QTest::newRow("1001 samples, step 7") << QList<Call>{{1001, 1.0, 3, W}};
    QTest::newRow("prime 1009: one point per channel") << QList<Call>{{1009, 1.0, 4, W}};
    QTest::newRow("1 sample") << QList<Call>{{1, 1.0, 2, W}};
    QTest::newRow("0 samples, then data again") << QList<Call>{{0, 1.0, 4, W}, {64000, 0.1, 4, W}};
    QTest::newRow("2.5 s time axis") << QList<Call>{{4000, 2.5, 8, W}};
    QTest::newRow("constant data") << QList<Call>{{64000, 0.1, 4, Data::Constant}};
    QTest::newRow("+inf and -inf samples") << QList<Call>{{64000, 0.1, 4, Data::Infinities}};
    QTest::newRow("NaN samples") << QList<Call>{{64000, 0.1, 4, Data::NaNInside}};
    QTest::newRow("NaN first sample") << QList<Call>{{64000, 0.1, 4, Data::NaNFirst}};
    QTest::newRow("signed zeros") << QList<Call>{{64000, 0.1, 4, Data::SignedZeros}};
    QTest::newRow("ordinary data after odd data")
        << QList<Call>{{64000, 0.1, 16, Data::NaNFirst}, {64000, 0.1, 16, Data::Infinities}, {64000, 0.1, 16, W}};
}

void TestChartOrder::sameAsPlainOrder()
{
    QFETCH(QList<Call>, calls);
    View ours;
    View plain;
    Settle();
    char descriptor[64] = "ORX-DAQ-16";
    for (int c = 0; c < calls.size(); ++c) {
        const Call &call = calls[c];
        Fill(call, c);
        QCOMPARE(DataChart(&ours.view, call.SampleRate, call.TimeLength, call.channels, descriptor), NoError);
        QCOMPARE(PlainOrderDataChart(&plain.view, call.SampleRate, call.TimeLength, call.channels, descriptor),
                 NoError);
        Settle();

        QCOMPARE(Describe(ours.view.chart()), Describe(plain.view.chart()));

        const QImage oursFrame = ours.view.grab().toImage();
        const QImage plainFrame = plain.view.grab().toImage();
        QCOMPARE(oursFrame.size(), plainFrame.size());
        int differing = 0;
        for (int y = 0; y < oursFrame.height(); ++y)
            for (int x = 0; x < oursFrame.width(); ++x)
                differing += oursFrame.pixel(x, y) != plainFrame.pixel(x, y);
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("call %1: %2 pixels differ").arg(c).arg(differing)));
    }
}

QTEST_MAIN(TestChartOrder)
#include "tst_chartorder.moc"
