// What a redraw of the chart costs (DataChart), against the same steps written the
// obvious way and against a chart that keeps its series and axes and only replaces
// their points; where DataChart's time goes; and what painting the result costs.
#include "acquisition.h"
#include "benchsupport.h"
#include "cardtext.h"
#include "chart.h"
#include "deviceinfo.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The cycle's settings: 6400 samples per channel, 800 points per series.
const int SampleRate = 64000;
const double TimeLength = 0.1;
char Descriptor[DeviceDescriptorSize] = "BENCHCARD6";

// A waveform per channel, so that the axes are fitted to real data.
void FillStore()
{
    for (int j = 0; j < VoltageChannels; ++j)
        for (int i = 0; i < 6400; ++i)
            Voltage[j][i] = (0.3 + 0.25 * j) * std::sin(2 * M_PI * (j + 1) * i / 6400.0);
}

// The window's chart view as the program builds it.
std::unique_ptr<QChartView> MakeView()
{
    auto view = std::make_unique<QChartView>();
    view->setFixedSize(800, 450);
    view->setChart(InitialChart());
    view->setRenderHint(QPainter::Antialiasing);
    view->show();
    QCoreApplication::processEvents();
    return view;
}

// Between cycles the program returns to the event loop: deferred deletions run,
// the chart lays itself out and the window paints. Done untimed between iterations,
// so that every redraw starts from the state the program is in.
void SettleUntimed(benchmark::State &state)
{
    state.PauseTiming();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

// The shared decimation step: the first step that divides Counter and leaves at
// most 1000 points.
int PointCount(int Counter, int &interval)
{
    int PointsMumber = Counter;
    for (;;) {
        if (Counter % interval == 0)
            PointsMumber = Counter / interval;
        if (PointsMumber <= 1000)
            return PointsMumber;
        ++interval;
    }
}

// DataChart's steps written the obvious way: every point appended on its own, and
// the horizontal axis taken out of the chart left alive.
int ObviousDataChart(QChartView *view, int SampleRate, double TimeLength, int ChannalNumber,
                     char *DeviceDescriptor)
{
    const int Counter = int(SampleRate * TimeLength);
    if (view == nullptr)
        return -13;
    QChart *chart = view->chart();
    chart->setTitle(QString::fromUtf8(DeviceDescriptor) + QStringLiteral("采集卡波形图"));
    chart->removeAllSeries();
    QList<QLineSeries *> seriesArray;
    for (int i = 0; i < ChannalNumber; ++i) {
        QLineSeries *series = new QLineSeries;
        series->setName(QStringLiteral("CH%1").arg(i + 1));
        seriesArray.append(series);
    }
    int interval = 1;
    for (int i = 0; i < ChannalNumber; ++i) {
        const int PointsMumber = PointCount(Counter, interval);
        for (int j = 0; j < PointsMumber; ++j)
            seriesArray[i]->append(j, Voltage[i][j * interval]);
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

// One redraw after another through Redraw (DataChart, or the obvious way of it).
void BM_Redraw(benchmark::State &state, decltype(&DataChart) Redraw, int Channels)
{
    auto view = MakeView();
    for (auto _ : state) {
        Redraw(view.get(), SampleRate, TimeLength, Channels, Descriptor);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SettleUntimed(state);
    }
}

// Every series' points replaced in one step, decimated as DataChart does.
void ReplacePoints(const QList<QLineSeries *> &seriesArray, int Channels, int Counter)
{
    int interval = 1;
    const int PointsMumber = PointCount(Counter, interval);
    for (int i = 0; i < Channels; ++i) {
        QList<QPointF> points(PointsMumber);
        for (int j = 0; j < PointsMumber; ++j)
            points[j] = QPointF(j, Voltage[i][j * interval]);
        seriesArray[i]->replace(points);
    }
}

// The least a redraw can cost: the series and axes stay, only their points change.
void BM_KeepAndReplace(benchmark::State &state, int Channels)
{
    auto view = MakeView();
    DataChart(view.get(), SampleRate, TimeLength, Channels, Descriptor);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QList<QLineSeries *> seriesArray;
    for (QAbstractSeries *series : view->chart()->series())
        seriesArray.append(static_cast<QLineSeries *>(series));
    const int Counter = int(SampleRate * TimeLength);
    for (auto _ : state) {
        ReplacePoints(seriesArray, Channels, Counter);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SettleUntimed(state);
    }
}

// DataChart's steps one by one, each with its own stopwatch, to show where the
// time goes. Kept step for step like chart/chart.cpp; the summary compares its
// total with DataChart's own figure.
enum Step {
    Title,
    RemoveSeries,
    CreateSeries,
    FillPoints,
    AddSeries,
    DefaultAxes,
    SwapBottomAxis,
    VerticalTitle,
    DeferredDeletes,
    StepCount
};
const char *const StepNames[StepCount] = {"title", "remove_series", "create_series", "fill_points", "add_series",
                                          "default_axes", "swap_bottom_axis", "vertical_title", "deferred_deletes"};

void BM_Steps(benchmark::State &state, int Channels)
{
    auto view = MakeView();
    double Spent[StepCount] = {};
    const int Counter = int(SampleRate * TimeLength);
    for (auto _ : state) {
        Clock::time_point Mark = Clock::now();
        auto Lap = [&](Step step) {
            const Clock::time_point Now = Clock::now();
            Spent[step] += std::chrono::duration<double, std::micro>(Now - Mark).count();
            Mark = Now;
        };
        QChart *chart = view->chart();
        chart->setTitle(CardText(Descriptor, DeviceDescriptorSize) + QStringLiteral("采集卡波形图"));
        Lap(Title);
        chart->removeAllSeries();
        Lap(RemoveSeries);
        QList<QLineSeries *> seriesArray;
        seriesArray.reserve(Channels);
        for (int i = 0; i < Channels; ++i) {
            QLineSeries *series = new QLineSeries;
            series->setName(QStringLiteral("CH%1").arg(i + 1));
            seriesArray.append(series);
        }
        Lap(CreateSeries);
        ReplacePoints(seriesArray, Channels, Counter);
        Lap(FillPoints);
        for (QLineSeries *series : seriesArray)
            chart->addSeries(series);
        Lap(AddSeries);
        chart->createDefaultAxes();
        Lap(DefaultAxes);
        for (QAbstractAxis *axis : chart->axes(Qt::Horizontal)) {
            chart->removeAxis(axis);
            delete axis;
        }
        QValueAxis *axisX = new QValueAxis;
        axisX->setRange(0, TimeLength);
        axisX->setTitleText(QStringLiteral("Time"));
        chart->addAxis(axisX, Qt::AlignBottom);
        Lap(SwapBottomAxis);
        for (QAbstractAxis *axis : chart->axes(Qt::Vertical))
            axis->setTitleText(QStringLiteral("Voltage"));
        Lap(VerticalTitle);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Lap(DeferredDeletes);
        SettleUntimed(state);
    }
    for (int step = 0; step < StepCount; ++step)
        state.counters[std::string("us_") + StepNames[step]] = Spent[step] / double(state.iterations());
}

// One frame of the chart view after a 16-channel redraw, rendered into an image that
// is reused from frame to frame. The redraw and the layout it triggers run untimed.
void BM_Paint(benchmark::State &state, int Channels)
{
    auto view = MakeView();
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        DataChart(view.get(), SampleRate, TimeLength, Channels, Descriptor);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QPainter painter(&image);
        view->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The same frame painted again without a redraw in between: what a repaint of an
// unchanged chart costs.
void BM_Repaint(benchmark::State &state, int Channels)
{
    auto view = MakeView();
    DataChart(view.get(), SampleRate, TimeLength, Channels, Descriptor);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        view->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

std::string Name(const char *what, int Channels)
{
    return std::string("Chart/") + what + "/ch" + std::to_string(Channels);
}

void Register()
{
    for (int Channels : {4, 16}) {
        for (auto *b : {benchmark::RegisterBenchmark(Name("DataChart", Channels).c_str(), BM_Redraw, &DataChart, Channels),
                        benchmark::RegisterBenchmark(Name("obvious", Channels).c_str(), BM_Redraw, &ObviousDataChart, Channels),
                        benchmark::RegisterBenchmark(Name("keep_and_replace", Channels).c_str(), BM_KeepAndReplace, Channels),
                        benchmark::RegisterBenchmark(Name("steps", Channels).c_str(), BM_Steps, Channels)})
            b->UseRealTime()->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark(Name("paint_after_redraw", 16).c_str(), BM_Paint, 16)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Name("repaint_unchanged", 16).c_str(), BM_Repaint, 16)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

void Summary(const Figures &f)
{
    PrintSummaryHeader("Redraw: DataChart against the obvious way and against keeping the series");
    for (int Channels : {4, 16}) {
        const double Ours = f.realTime(Name("DataChart", Channels), benchmark::kMicrosecond);
        const double Obvious = f.realTime(Name("obvious", Channels), benchmark::kMicrosecond);
        const double Keep = f.realTime(Name("keep_and_replace", Channels), benchmark::kMicrosecond);
        const double Steps = f.realTime(Name("steps", Channels), benchmark::kMicrosecond);
        std::printf(" %d channels\n", Channels);
        PrintFigure("DataChart", Ours, "us");
        PrintFigure("obvious way (append, bottom axis not deleted)", Obvious, "us");
        PrintFigure("keep series and axes, replace points", Keep, "us");
        PrintRatio("DataChart / obvious way", Ours, Obvious);
        PrintRatio("DataChart / keep-and-replace", Ours, Keep);
        PrintRatio("step-by-step copy / DataChart", Steps, Ours);
        for (int step = 0; step < StepCount; ++step) {
            const double Us = f.counter(Name("steps", Channels), std::string("us_") + StepNames[step]);
            PrintFigure(std::string("  step ") + StepNames[step], Us, "us");
        }
    }
    PrintSummaryHeader("Paint: 800x450 antialiased chart view into a reused image");
    PrintFigure("frame after a 16-channel DataChart, ms", f.realTime(Name("paint_after_redraw", 16), benchmark::kMillisecond), "ms");
    PrintFigure("frame of the unchanged chart, ms", f.realTime(Name("repaint_unchanged", 16), benchmark::kMillisecond), "ms");
}

} // namespace

int main(int argc, char **argv)
{
    // No display is needed to measure; a given platform is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FillStore();
    Register();
    return RunBenchmarks(argc, argv, Summary);
}
