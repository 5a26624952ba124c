// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// What a redraw of the chart costs the user (DataChart, then the layout and every paint
// until the event loop is idle, with data that change every call), against a chart that
// keeps its series and axes and only replaces their points, and against the same steps
// in their plain order and written the obvious way; where DataChart's time goes; and
// what one antialiased frame of the view costs.
#include "acquisition.h"
#include "benchsupport.h"
#include "cardtext.h"
#include "chart.h"
#include "chartstyle.h"
#include "deviceinfo.h"
#include "plainorderchart.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QEventLoop>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLineSeries>
#include <QTimer>
#include <QValueAxis>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The cycle's settings: 6400 samples per channel, 800 points per series.
const int SampleRate = 64000;
const double TimeLength = 0.1;
char Descriptor[DeviceDescriptorSize] = "BENCHCARD6";

// A waveform per channel, so that the axes are fitted to real data, moved on by each
// call as a running acquisition moves on: every redraw gets new points and new ranges.
void FillStore(int Call)
{
    const double Phase = 0.37 * Call;
    const double Level = 0.01 * (Call % 7);
    for (int j = 0; j < VoltageChannels; ++j)
        for (int i = 0; i < 6400; ++i)
            Voltage[j][i] = (0.3 + 0.25 * j) * std::sin(2 * M_PI * (j + 1) * i / 6400.0 + Phase) + Level;
}

// Counts every event the application delivers, and the paints of one widget.
class EventCounter : public QObject
{
public:
    explicit EventCounter(QWidget *painted)
        : painted(painted)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    EventCounter(const EventCounter &) = delete;
    EventCounter &operator=(const EventCounter &) = delete;

    long long events = 0;
    long long paints = 0;
    QObject *ignored = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == ignored)
            return false;
        ++events;
        if (watched == painted && event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *painted;
};

// Runs work from inside an event loop, as the program's timer runs a cycle, and returns
// once that loop has nothing left to do: the deferred deletions (which a loop runs only
// when control comes back to it), the chart's layout, the scene's updates and every
// paint they ask for. The loop counts as idle when two passes delivered no event.
void InEventLoopUntilIdle(EventCounter &counter, const std::function<void()> &work)
{
    QEventLoop loop;
    QTimer idle;
    idle.setInterval(0);
    counter.ignored = &idle;
    long long seen = 0;
    int quietPasses = 0;
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        quietPasses = counter.events == seen ? quietPasses + 1 : 0;
        seen = counter.events;
        if (quietPasses == 2)
            loop.quit();
    });
    QTimer::singleShot(0, &loop, [&] {
        work();
        seen = counter.events;
        idle.start();
    });
    loop.exec();
    counter.ignored = nullptr;
}

// The window's chart view as the program builds it.
std::unique_ptr<QChartView> MakeView()
{
    auto view = std::make_unique<QChartView>();
    view->setFixedSize(800, 450);
    QChart *defaultChart = view->chart();
    view->setChart(InitialChart());
    delete defaultChart;
    view->setRenderHint(QPainter::Antialiasing);
    view->show();
    QCoreApplication::processEvents();
    return view;
}

// The window's chart view, the events delivered to it, and the acquisition's data,
// which move on with every call as a running acquisition moves on.
struct ChartUnderTest {
    std::unique_ptr<QChartView> view = MakeView();
    EventCounter counter{view->viewport()};
    int call = 0;

    // The next call's data, written untimed, as the acquisition writes them.
    void nextData(benchmark::State &state)
    {
        state.PauseTiming();
        FillStore(++call);
        state.ResumeTiming();
    }
};

// DataChart's steps written the obvious way: every point appended on its own, and
// the horizontal axis taken out of the chart left alive.
int ObviousDataChart(QChartView *view, int SampleRate, double TimeLength, int channelCount,
                     char *DeviceDescriptor)
{
    const int SampleCount = int(SampleRate * TimeLength);
    if (view == nullptr)
        return -13;
    QChart *chart = view->chart();
    chart->setTitle(QString::fromUtf8(DeviceDescriptor) + QStringLiteral("采集卡波形图"));
    chart->removeAllSeries();
    const QList<QLineSeries *> seriesArray = ChannelSeries(channelCount);
    const int step = DecimationStep(SampleCount);
    for (int i = 0; i < channelCount; ++i) {
        for (int j = 0; j < SampleCount / step; ++j)
            seriesArray[i]->append(j, Voltage[i][j * step]);
    }
    for (QLineSeries *series : seriesArray)
        chart->addSeries(series);
    chart->createDefaultAxes();
    for (QAbstractAxis *axis : chart->axes(Qt::Horizontal))
        chart->removeAxis(axis);
    QValueAxis *axisX = new QValueAxis;
    axisX->setRange(0, TimeLength);
    axisX->setTitleText(QStringLiteral("Time"));
    chart->addAxis(axisX, Qt::AlignBottom);
    for (QAbstractAxis *axis : chart->axes(Qt::Vertical))
        axis->setTitleText(QStringLiteral("Voltage"));
    return 1;
}

// One redraw after another through Redraw (DataChart, the plain order or the obvious
// way), each timed with everything the event loop then does until it is idle. The
// new data for each call are written untimed, as the acquisition writes them.
void BM_Redraw(benchmark::State &state, decltype(&DataChart) Redraw, int Channels)
{
    ChartUnderTest c;
    for (auto _ : state) {
        c.nextData(state);
        InEventLoopUntilIdle(c.counter, [&] { Redraw(c.view.get(), SampleRate, TimeLength, Channels, Descriptor); });
    }
    state.counters["paints_per_call"] = double(c.counter.paints) / double(state.iterations());
}

// Every series' points replaced in one step, decimated as DataChart does.
void ReplacePoints(const QList<QLineSeries *> &seriesArray, int Channels, int SampleCount)
{
    const int step = DecimationStep(SampleCount);
    for (int i = 0; i < Channels; ++i)
        seriesArray[i]->replace(DecimatedPoints(Voltage[i], step, SampleCount / step));
}

// The least a redraw can cost: the series and axes stay, only their points change.
void BM_KeepAndReplace(benchmark::State &state, int Channels)
{
    ChartUnderTest c;
    FillStore(0);
    InEventLoopUntilIdle(c.counter, [&] { DataChart(c.view.get(), SampleRate, TimeLength, Channels, Descriptor); });
    c.counter.paints = 0;
    QList<QLineSeries *> seriesArray;
    for (QAbstractSeries *series : c.view->chart()->series())
        seriesArray.append(static_cast<QLineSeries *>(series));
    const int SampleCount = int(SampleRate * TimeLength);
    for (auto _ : state) {
        c.nextData(state);
        InEventLoopUntilIdle(c.counter, [&] { ReplacePoints(seriesArray, Channels, SampleCount); });
    }
    state.counters["paints_per_call"] = double(c.counter.paints) / double(state.iterations());
}

// DataChart's steps one by one, each with its own stopwatch, to show where the time
// goes; the last step is everything the event loop then does until it is idle. Kept
// step for step like chart/chart.cpp (for data with finite bounds); the summary
// compares its total with DataChart's own figure.
enum Step {
    Title,
    RemoveSeries,
    CreateSeries,
    FillCorners,
    AddSeries,
    DefaultAxes,
    SwapBottomAxis,
    VerticalTitle,
    StyleAndDescribe,
    DeleteDrawings,
    Layout,
    FillPoints,
    UntilIdle,
    StepCount
};
const char *const StepNames[StepCount] = {"title", "remove_series", "create_series", "fill_corners",
                                          "add_series", "default_axes", "swap_bottom_axis",
                                          "vertical_title", "style_and_describe", "delete_drawings", "layout", "fill_points", "until_idle"};

void BM_Steps(benchmark::State &state, int Channels)
{
    ChartUnderTest c;
    double Spent[StepCount] = {};
    const int SampleCount = int(SampleRate * TimeLength);
    for (auto _ : state) {
        c.nextData(state);
        Clock::time_point Mark = Clock::now();
        auto Lap = [&](Step step) {
            const Clock::time_point Now = Clock::now();
            Spent[step] += std::chrono::duration<double, std::micro>(Now - Mark).count();
            Mark = Now;
        };
        InEventLoopUntilIdle(c.counter, [&] {
            QChart *chart = c.view->chart();
            chart->setTitle(TitleHtml(CardText(Descriptor, DeviceDescriptorSize) + QStringLiteral("采集卡波形图")));
            Lap(Title);
            chart->removeAllSeries();
            Lap(RemoveSeries);
            const QList<QLineSeries *> seriesArray = ChannelSeries(Channels);
            Lap(CreateSeries);
            const int step = DecimationStep(SampleCount);
            QList<QList<QPointF>> pointsArray;
            for (int i = 0; i < Channels; ++i) {
                const QList<QPointF> points = DecimatedPoints(Voltage[i], step, SampleCount / step);
                seriesArray[i]->replace(BoundingCorners(points));
                pointsArray.append(points);
            }
            Lap(FillCorners);
            for (QLineSeries *series : seriesArray)
                chart->addSeries(series);
            Lap(AddSeries);
            chart->createDefaultAxes();
            Lap(DefaultAxes);
            ReplaceTimeAxis(chart, TimeLength);
            Lap(SwapBottomAxis);
            for (QAbstractAxis *axis : chart->axes(Qt::Vertical))
                axis->setTitleText(QStringLiteral("Voltage"));
            Lap(VerticalTitle);
            StyleChannels(chart);
            DescribeChart(c.view.get());
            Lap(StyleAndDescribe);
            DeleteRemovedDrawings(chart);
            Lap(DeleteDrawings);
            chart->layout()->activate();
            chart->legend()->layout()->activate();
            Lap(Layout);
            for (int i = 0; i < Channels; ++i)
                seriesArray[i]->replace(pointsArray[i]);
            Lap(FillPoints);
        });
        Lap(UntilIdle);
    }
    for (int step = 0; step < StepCount; ++step)
        state.counters[std::string("us_") + StepNames[step]] = Spent[step] / double(state.iterations());
}

// One frame as the view draws it on screen (its paint event, antialiased as the window
// asks), after a redraw with new data and the event loop's work, both untimed.
void BM_Frame(benchmark::State &state, int Channels)
{
    ChartUnderTest c;
    for (auto _ : state) {
        state.PauseTiming();
        FillStore(++c.call);
        InEventLoopUntilIdle(c.counter, [&] { DataChart(c.view.get(), SampleRate, TimeLength, Channels, Descriptor); });
        state.ResumeTiming();
        c.view->viewport()->repaint();
    }
}

std::string Name(const char *what, int Channels)
{
    return std::string("Chart/") + what + "/ch" + std::to_string(Channels);
}

void Register()
{
    for (int Channels : {4, 16}) {
        for (auto *b :
             {benchmark::RegisterBenchmark(Name("DataChart", Channels).c_str(), BM_Redraw, &DataChart, Channels),
              benchmark::RegisterBenchmark(Name("keep_and_replace", Channels).c_str(), BM_KeepAndReplace, Channels),
              benchmark::RegisterBenchmark(Name("plain_order", Channels).c_str(), BM_Redraw, &PlainOrderDataChart,
                                           Channels),
              benchmark::RegisterBenchmark(Name("obvious", Channels).c_str(), BM_Redraw, &ObviousDataChart, Channels),
              benchmark::RegisterBenchmark(Name("steps", Channels).c_str(), BM_Steps, Channels),
              benchmark::RegisterBenchmark(Name("frame", Channels).c_str(), BM_Frame, Channels)})
            b->UseRealTime()->Unit(benchmark::kMillisecond);
    }
}

void Summary(const Figures &f)
{
    PrintSummaryHeader("Redraw with layout and paints until idle: DataChart against keeping the series");
    for (int Channels : {4, 16}) {
        const double Ours = f.realTime(Name("DataChart", Channels), benchmark::kMillisecond);
        const double Keep = f.realTime(Name("keep_and_replace", Channels), benchmark::kMillisecond);
        const double Plain = f.realTime(Name("plain_order", Channels), benchmark::kMillisecond);
        const double Obvious = f.realTime(Name("obvious", Channels), benchmark::kMillisecond);
        const double Steps = f.realTime(Name("steps", Channels), benchmark::kMillisecond);
        std::printf(" %d channels\n", Channels);
        PrintFigure("DataChart", Ours, "ms");
        PrintFigure("keep series and axes, replace points", Keep, "ms");
        PrintFigure("the same steps in their plain order", Plain, "ms");
        PrintFigure("obvious way (append, bottom axis not deleted)", Obvious, "ms");
        PrintRatio("DataChart / keep-and-replace", Ours, Keep);
        PrintRatio("plain order / keep-and-replace", Plain, Keep);
        PrintRatio("DataChart / plain order", Ours, Plain);
        PrintRatio("DataChart / obvious way", Ours, Obvious);
        PrintRatio("step-by-step copy / DataChart", Steps, Ours);
        PrintFigure("paints per DataChart call", f.counter(Name("DataChart", Channels), "paints_per_call"), "");
        PrintFigure("paints per plain-order call", f.counter(Name("plain_order", Channels), "paints_per_call"), "");
        PrintFigure("paints per keep-and-replace call", f.counter(Name("keep_and_replace", Channels), "paints_per_call"),
                    "");
        for (int step = 0; step < StepCount; ++step) {
            const double Us = f.counter(Name("steps", Channels), std::string("us_") + StepNames[step]);
            PrintFigure(std::string("  step ") + StepNames[step], Us / 1000, "ms");
        }
        PrintFigure("one antialiased frame of the view", f.realTime(Name("frame", Channels), benchmark::kMillisecond),
                    "ms");
    }
}

} // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv, Register, Summary);
}
