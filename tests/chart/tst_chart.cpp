// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The redraw from the sample store: decimation, names, title and the rebuilt axes.
#include "acquisition.h"
#include "chart.h"
#include "chartstyle.h"
#include "showntext.h"

#include <QAccessible>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLineSeries>
#include <QPointer>
#include <QValueAxis>
#include <QVector3D>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// A value that tells channel and sample index apart.
double Marker(int channel, int sample)
{
    return channel * 100000.0 + sample;
}

void FillStore(int channels, int samples)
{
    for (int i = 0; i < channels; ++i)
        for (int j = 0; j < samples; ++j)
            Voltage[i][j] = Marker(i, j);
}

struct View {
    View()
    {
        // As the window does: setChart() hands the view's own first chart back to us.
        QChart *defaultChart = view.chart();
        view.setChart(InitialChart());
        delete defaultChart;
    }
    QChartView view;
    QChart *chart() { return view.chart(); }
};

QLineSeries *Series(QChart *chart, int i)
{
    return qobject_cast<QLineSeries *>(chart->series().at(i));
}

// Records the axes that become children of the object it watches.
class AdoptedAxes : public QObject
{
public:
    // Children are announced while still under construction, so keep them all and look
    // at their type later.
    QList<QPointer<QObject>> children;

    QList<QAbstractAxis *> aliveAxes() const
    {
        QList<QAbstractAxis *> axes;
        for (const QPointer<QObject> &child : children) {
            if (auto *axis = qobject_cast<QAbstractAxis *>(child.data()))
                axes.append(axis);
        }
        return axes;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded)
            children.append(static_cast<QChildEvent *>(event)->child());
        return QObject::eventFilter(watched, event);
    }
};

// The texts the legend shows, left to right, as Qt laid them out (elided or not).
QStringList LegendLabels(QLegend *legend)
{
    QList<QGraphicsTextItem *> items;
    QList<QGraphicsItem *> pending = legend->childItems();
    while (!pending.isEmpty()) {
        QGraphicsItem *item = pending.takeFirst();
        if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item))
            items.append(text);
        pending += item->childItems();
    }
    std::sort(items.begin(), items.end(), [](QGraphicsTextItem *a, QGraphicsTextItem *b) {
        return a->sceneBoundingRect().left() < b->sceneBoundingRect().left();
    });
    QStringList labels;
    for (QGraphicsTextItem *item : items)
        labels.append(item->toPlainText());
    return labels;
}

QStringList ChannelNames(int channels)
{
    QStringList names;
    for (int i = 1; i <= channels; ++i)
        names.append(QStringLiteral("CH%1").arg(i));
    return names;
}

// CIE L*a*b* of an sRGB colour (D65), for telling how far apart two colours look.
QVector3D Lab(const QColor &color)
{
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double r = linear(color.redF());
    const double g = linear(color.greenF());
    const double b = linear(color.blueF());
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    const double fx = f((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
    const double fy = f(0.2126 * r + 0.7152 * g + 0.0722 * b);
    const double fz = f((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
    return QVector3D(float(116 * fy - 16), float(500 * (fx - fy)), float(200 * (fy - fz)));
}

double ColorDistance(const QColor &a, const QColor &b)
{
    return double((Lab(a) - Lab(b)).length());
}

} // namespace

class TestChart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void decimation_data();
    void decimation();
    void namesAndTitle();
    void titleShowsTheDescriptorAsItIs_data();
    void titleShowsTheDescriptorAsItIs();
    void axes();
    void replacesEverythingAndDeletesWhatItRemoves();
    void nullView();
    void channelColors();
    void legendShowsWholeNames_data();
    void legendShowsWholeNames();
    void accessibleNameAndDescription_data();
    void accessibleNameAndDescription();
    void staysInsideTheStore_data();
    void staysInsideTheStore();
};

void TestChart::init()
{
    FillStore(VoltageChannels, 20000);
}

void TestChart::decimation_data()
{
    QTest::addColumn<int>("SampleRate");
    QTest::addColumn<double>("TimeLength");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("step");

    QTest::newRow("cycle: 6400 samples") << 64000 << 0.1 << 4 << 800 << 8;
    QTest::newRow("1000 samples, every one") << 1000 << 1.0 << 4 << 1000 << 1;
    QTest::newRow("999 samples") << 999 << 1.0 << 2 << 999 << 1;
    QTest::newRow("1 sample") << 1 << 1.0 << 2 << 1 << 1;
    QTest::newRow("1001: steps 2..6 do not divide") << 1001 << 1.0 << 4 << 143 << 7;
    QTest::newRow("prime 1009: one point") << 1009 << 1.0 << 4 << 1 << 1009;
    QTest::newRow("0 samples: empty series") << 0 << 1.0 << 4 << 0 << 1;
    QTest::newRow("16 channels share one step") << 64000 << 0.1 << 16 << 800 << 8;
    QTest::newRow("truncated toward zero: 2000.9") << 20009 << 0.1 << 1 << 1000 << 2;
}

void TestChart::decimation()
{
    QFETCH(int, SampleRate);
    QFETCH(double, TimeLength);
    QFETCH(int, channels);
    QFETCH(int, points);
    QFETCH(int, step);

    View v;
    char descriptor[64] = "ORX-DAQ-C4";
    QCOMPARE(DataChart(&v.view, SampleRate, TimeLength, channels, descriptor), 1);
    QChart *chart = v.chart();
    QCOMPARE(chart->series().size(), channels);
    for (int i = 0; i < channels; ++i) {
        QLineSeries *series = Series(chart, i);
        QVERIFY(series);
        QCOMPARE(series->count(), points);
        const QList<QPointF> list = series->points();
        for (int j = 0; j < points; ++j) {
            QCOMPARE(list[j].x(), double(j));
            QCOMPARE(list[j].y(), Marker(i, j * step));
        }
    }
}

void TestChart::namesAndTitle()
{
    View v;
    char descriptor[64] = "ORX-DAQ-16";
    QCOMPARE(DataChart(&v.view, 64000, 0.1, 16, descriptor), 1);
    QStringList names;
    for (QAbstractSeries *series : v.chart()->series())
        names.append(series->name());
    QStringList expected;
    for (int i = 1; i <= 16; ++i)
        expected.append(QStringLiteral("CH%1").arg(i));
    QCOMPARE(names, expected);
    QCOMPARE(ShownTitle(v.chart()), QStringLiteral("ORX-DAQ-16采集卡波形图"));
    // The title text changes, its font does not.
    QCOMPARE(v.chart()->titleFont().family(), QStringLiteral("Arial"));
    QCOMPARE(v.chart()->titleFont().pointSize(), 32);

    // The descriptor is read up to its NUL, as UTF-8, within its 64 bytes.
    char unterminated[64];
    memset(unterminated, 'A', sizeof unterminated);
    QCOMPARE(DataChart(&v.view, 1000, 1.0, 1, unterminated), 1);
    QCOMPARE(ShownTitle(v.chart()), QString(64, QLatin1Char('A')) + QStringLiteral("采集卡波形图"));
    char utf8[64] = "\xe9\x87\x87\xff";
    QCOMPARE(DataChart(&v.view, 1000, 1.0, 1, utf8), 1);
    QCOMPARE(ShownTitle(v.chart()),
             QStringLiteral("采") + QChar(QChar::ReplacementCharacter) + QStringLiteral("采集卡波形图"));
}

void TestChart::titleShowsTheDescriptorAsItIs_data()
{
    QTest::addColumn<QByteArray>("descriptor");
    QTest::newRow("unclosed tag") << QByteArray("ORX<SIM-44");
    QTest::newRow("closed tag") << QByteArray("<b>ORX</b>");
    QTest::newRow("image") << QByteArray("<img src=a>");
    QTest::newRow("entity") << QByteArray("A&amp;B&lt;");
    QTest::newRow("runs of white space") << QByteArray("  A \t  B  ");
}

void TestChart::titleShowsTheDescriptorAsItIs()
{
    QFETCH(QByteArray, descriptor);
    View v;
    v.view.resize(800, 450);
    v.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v.view));
    char Descriptor[64] = {};
    memcpy(Descriptor, descriptor.constData(), size_t(descriptor.size()));
    QCOMPARE(DataChart(&v.view, 1000, 1.0, 1, Descriptor), 1);

    // The text item the chart draws its title with, once the chart has laid itself out.
    auto drawnTitle = [&v] {
        for (QGraphicsItem *item : v.view.scene()->items()) {
            auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item);
            if (text != nullptr && text->font() == v.chart()->titleFont())
                return text->toPlainText();
        }
        return QString();
    };
    const QString expected = QString::fromUtf8(descriptor) + QStringLiteral("采集卡波形图");
    QTRY_COMPARE(drawnTitle(), expected);
    QCOMPARE(ShownTitle(v.chart()), expected);
}

void TestChart::axes()
{
    View v;
    char descriptor[64] = "ORX-DAQ-C4";
    QCOMPARE(DataChart(&v.view, 64000, 0.1, 4, descriptor), 1);
    QChart *chart = v.chart();

    const QList<QAbstractAxis *> horizontal = chart->axes(Qt::Horizontal);
    QCOMPARE(horizontal.size(), 1);
    auto *axisX = qobject_cast<QValueAxis *>(horizontal.first());
    QVERIFY(axisX);
    QCOMPARE(axisX->alignment(), Qt::AlignBottom);
    QCOMPARE(axisX->titleText(), QStringLiteral("Time"));
    QCOMPARE(axisX->min(), 0.0);
    QCOMPARE(axisX->max(), 0.1);

    const QList<QAbstractAxis *> vertical = chart->axes(Qt::Vertical);
    QCOMPARE(vertical.size(), 1);
    auto *axisY = qobject_cast<QValueAxis *>(vertical.first());
    QVERIFY(axisY);
    QCOMPARE(axisY->titleText(), QStringLiteral("Voltage"));
    // Fitted to the data: channel 3's markers reach 300000 + 6392.
    QVERIFY(axisY->min() <= Marker(0, 0));
    QVERIFY(axisY->max() >= Marker(3, 6392));

    // The time axis labels the edge only; each series keeps just the fitted vertical axis.
    for (QAbstractSeries *series : chart->series())
        QCOMPARE(series->attachedAxes(), QList<QAbstractAxis *>{axisY});
}

void TestChart::replacesEverythingAndDeletesWhatItRemoves()
{
    View v;
    char descriptor[64] = "ORX-DAQ-C8";
    QList<QPointer<QObject>> previous;
    for (QAbstractSeries *series : v.chart()->series())
        previous.append(series);
    for (QAbstractAxis *axis : v.chart()->axes())
        previous.append(axis);

    // Every axis the chart adopts during a redraw, the default horizontal one that is
    // removed again included. The chart parents its axes to an internal data set object.
    AdoptedAxes adopted;
    QObject *dataSet = nullptr;
    for (QObject *child : v.chart()->children()) {
        if (qstrcmp(child->metaObject()->className(), "ChartDataSet") == 0)
            dataSet = child;
    }
    QVERIFY(dataSet);
    QCOMPARE(v.chart()->axes().first()->parent(), dataSet);
    // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage): QVERIFY above returns when it is null
    dataSet->installEventFilter(&adopted);

    for (int call = 0; call < 3; ++call) {
        adopted.children.clear();
        QCOMPARE(DataChart(&v.view, 64000, 0.1, 8, descriptor), 1);
        for (const QPointer<QObject> &object : previous)
            QVERIFY2(object.isNull(), "a series or axis of the previous drawing is still alive");

        const QList<QAbstractAxis *> current = v.chart()->axes();
        QCOMPARE(current.size(), 2);
        QList<QAbstractAxis *> alive = adopted.aliveAxes();
        std::sort(alive.begin(), alive.end());
        QList<QAbstractAxis *> expected = current;
        std::sort(expected.begin(), expected.end());
        QVERIFY2(alive == expected, "an axis removed from the chart was left alive");

        previous.clear();
        for (QAbstractSeries *series : v.chart()->series())
            previous.append(series);
        for (QAbstractAxis *axis : current)
            previous.append(axis);
    }
}

void TestChart::nullView()
{
    char descriptor[64] = "ORX-DAQ-C4";
    QCOMPARE(DataChart(nullptr, 64000, 0.1, 4, descriptor), -13);
}

void TestChart::staysInsideTheStore_data()
{
    QTest::addColumn<int>("SampleRate");
    QTest::addColumn<double>("TimeLength");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("series");
    QTest::addColumn<int>("points");

    QTest::newRow("negative count") << -64000 << 0.1 << 4 << 4 << 0;
    QTest::newRow("NaN length") << 64000 << std::nan("") << 4 << 4 << 0;
    QTest::newRow("beyond one row") << 1000000000 << 1.0 << 1 << 1 << 1000;
    QTest::newRow("17 channels") << 1000 << 1.0 << 17 << 16 << 1000;
    QTest::newRow("negative channels") << 1000 << 1.0 << -3 << 0 << 0;
}

void TestChart::staysInsideTheStore()
{
    QFETCH(int, SampleRate);
    QFETCH(double, TimeLength);
    QFETCH(int, channels);
    QFETCH(int, series);
    QFETCH(int, points);
    View v;
    char descriptor[64] = "ORX-DAQ-C4";
    QCOMPARE(DataChart(&v.view, SampleRate, TimeLength, channels, descriptor), 1);
    QCOMPARE(v.chart()->series().size(), series);
    for (int i = 0; i < series; ++i)
        QCOMPARE(Series(v.chart(), i)->count(), points);
}

void TestChart::channelColors()
{
    View v;
    char descriptor[64] = "ORX-DAQ-16";
    QCOMPARE(DataChart(&v.view, 64000, 0.1, 16, descriptor), 1);
    QList<QColor> colors;
    for (int i = 0; i < 16; ++i) {
        const QPen pen = Series(v.chart(), i)->pen();
        // The colour replaces the theme's, the theme's line width stays.
        QCOMPARE(pen.widthF(), 2.0);
        colors.append(pen.color());
    }
    // Each line stands out from the white plot and from every other line (a CIELAB
    // distance of about 2 is the smallest difference the eye notices).
    for (int i = 0; i < colors.size(); ++i) {
        QVERIFY2(ColorDistance(colors[i], Qt::white) > 40, qPrintable(colors[i].name()));
        for (int j = i + 1; j < colors.size(); ++j)
            QVERIFY2(ColorDistance(colors[i], colors[j]) > 20,
                     qPrintable(QStringLiteral("CH%1 and CH%2 look alike").arg(i + 1).arg(j + 1)));
    }
    // A redraw with fewer channels gives each the same colour as before.
    QCOMPARE(DataChart(&v.view, 64000, 0.1, 4, descriptor), 1);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(Series(v.chart(), i)->pen().color(), colors[i]);
}

void TestChart::legendShowsWholeNames_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("defaultFont");
    QTest::newRow("2 channels") << 2 << true;
    QTest::newRow("4 channels") << 4 << true;
    QTest::newRow("8 channels") << 8 << true;
    QTest::newRow("16 channels") << 16 << false;
    QTest::newRow("16, then 4 again") << -4 << true;
}

void TestChart::legendShowsWholeNames()
{
    QFETCH(int, channels);
    QFETCH(bool, defaultFont);
    char descriptor[64] = "ORX-DAQ-16";

    // A drawing of one channel shows where the plot sits with an untouched legend.
    View reference;
    reference.view.setFixedSize(800, 450);
    reference.view.show();
    QCOMPARE(DataChart(&reference.view, 64000, 0.1, 1, descriptor), 1);
    QTRY_COMPARE(LegendLabels(reference.chart()->legend()), ChannelNames(1));
    const QRectF referencePlot = reference.chart()->plotArea();

    View v;
    v.view.setFixedSize(800, 450);
    v.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v.view));
    if (channels < 0) {
        QCOMPARE(DataChart(&v.view, 64000, 0.1, 16, descriptor), 1);
        QTRY_COMPARE(LegendLabels(v.chart()->legend()), ChannelNames(16));
        channels = -channels;
    }
    QCOMPARE(DataChart(&v.view, 64000, 0.1, channels, descriptor), 1);
    QTRY_COMPARE(LegendLabels(v.chart()->legend()), ChannelNames(channels));

    QLegend *legend = v.chart()->legend();
    QVERIFY(legend->isVisible());
    QCOMPARE(legend->alignment(), Qt::AlignTop);
    QCOMPARE(legend->font() == QFont(), defaultFont);
    // The legend keeps its height, so the plot's top and bottom stay where they were.
    QCOMPARE(v.chart()->plotArea().top(), referencePlot.top());
    QCOMPARE(v.chart()->plotArea().bottom(), referencePlot.bottom());
}

void TestChart::accessibleNameAndDescription_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("descriptor");
    QTest::addColumn<QString>("channelText");
    QTest::newRow("4 channels") << 4 << "ORX-DAQ-C4"
                                << "4 channels (CH1 to CH4).";
    QTest::newRow("16 channels") << 16 << "ORX-DAQ-16"
                                 << "16 channels (CH1 to CH16).";
    QTest::newRow("markup in the descriptor") << 4 << "ORX<SIM-44"
                                              << "4 channels (CH1 to CH4).";
}

void TestChart::accessibleNameAndDescription()
{
    QFETCH(int, channels);
    QFETCH(QString, descriptor);
    QFETCH(QString, channelText);
    // Every plotted sample between -2.5 V and 3.7 V, both reached.
    for (int i = 0; i < channels; ++i)
        for (int j = 0; j < 6400; ++j)
            Voltage[i][j] = 0.5;
    Voltage[0][8] = -2.5;
    Voltage[channels - 1][16] = 3.7;

    View v;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&v.view);
    QVERIFY(iface);
    QByteArray text = descriptor.toUtf8();
    QCOMPARE(DataChart(&v.view, 64000, 0.1, channels, text.data()), 1);

    QCOMPARE(iface->text(QAccessible::Name), descriptor + QStringLiteral("采集卡波形图"));
    QCOMPARE(iface->text(QAccessible::Description),
             channelText + QStringLiteral(" Time 0 to 0.1 s. Voltage -2.5 to 3.7 V."));

    // The next redraw describes its own drawing.
    char other[64] = "ORX-DAQ-C2";
    QCOMPARE(DataChart(&v.view, 32000, 0.25, 2, other), 1);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("ORX-DAQ-C2采集卡波形图"));
    QVERIFY(iface->text(QAccessible::Description).startsWith(QStringLiteral("2 channels (CH1 to CH2). Time 0 to 0.25 s.")));
}

QTEST_MAIN(TestChart)
#include "tst_chart.moc"
