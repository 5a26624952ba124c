// The redraw from the sample store: decimation, names, title and the rebuilt axes.
#include "acquisition.h"
#include "chart.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPointer>
#include <QValueAxis>
#include <QtTest>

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
        view.setChart(InitialChart());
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

} // namespace

class TestChart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decimation_data();
    void decimation();
    void namesAndTitle();
    void axes();
    void replacesEverythingAndDeletesWhatItRemoves();
    void nullView();
    void staysInsideTheStore_data();
    void staysInsideTheStore();
};

void TestChart::initTestCase()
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
    QCOMPARE(v.chart()->title(), QStringLiteral("ORX-DAQ-16采集卡波形图"));
    // The title text changes, its font does not.
    QCOMPARE(v.chart()->titleFont().family(), QStringLiteral("Arial"));
    QCOMPARE(v.chart()->titleFont().pointSize(), 32);

    // The descriptor is read up to its NUL, as UTF-8, within its 64 bytes.
    char unterminated[64];
    memset(unterminated, 'A', sizeof unterminated);
    QCOMPARE(DataChart(&v.view, 1000, 1.0, 1, unterminated), 1);
    QCOMPARE(v.chart()->title(), QString(64, QLatin1Char('A')) + QStringLiteral("采集卡波形图"));
    char utf8[64] = "\xe9\x87\x87\xff";
    QCOMPARE(DataChart(&v.view, 1000, 1.0, 1, utf8), 1);
    QCOMPARE(v.chart()->title(),
             QStringLiteral("采") + QChar(QChar::ReplacementCharacter) + QStringLiteral("采集卡波形图"));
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

QTEST_MAIN(TestChart)
#include "tst_chart.moc"
