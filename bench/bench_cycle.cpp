// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// One whole acquisition cycle (Widget::updateTime, the redraw it triggers and the
// paint that follows) on the simulated card paced like a real one, against the
// same card driven by the bare sequence of driver calls a cycle needs.
//
// Run with the simulated card's folder on LD_LIBRARY_PATH (bench.sh does that).
#include "benchsupport.h"
#include "driverentrypoints.h"
#include "widget.h"

#include <QApplication>
#include <QChartView>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The cycle's constants: 0.1 s at 64,000 samples/s is 6400 instants, read in
// blocks of 1024, so seven blocks; then the 5 ms pause before the close.
const double NominalSamplingMs = 7 * 1024 * 1000.0 / 64000 + 5;
const double PeriodMs = 200;

// The simulated card reads its settings at the first open after they changed.
void UseCard(int Channels)
{
    qputenv("ORX_SIM_CHANNELS", QByteArray::number(Channels));
    qunsetenv("ORX_SIM_FAST");
    qunsetenv("ORX_SIM_REFUSE");
    qunsetenv("ORX_SIM_UNPLUG_AFTER");
}

// Counts the paints the chart receives, to show that each timed cycle paints it.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

void BM_Cycle(benchmark::State &state, int Channels)
{
    UseCard(Channels);
    Widget w;
    w.show();
    QCoreApplication::processEvents();
    QChartView *chartView = w.findChild<QChartView *>();
    if (chartView == nullptr) {
        state.SkipWithError("the window has no chart view");
        return;
    }
    PaintCounter counter;
    chartView->viewport()->installEventFilter(&counter);

    ErrorBoxCloser closer;

    double SlotMs = 0;
    double EventsMs = 0;
    for (auto _ : state) {
        const Clock::time_point Begin = Clock::now();
        QMetaObject::invokeMethod(&w, "updateTime");
        const Clock::time_point SlotDone = Clock::now();
        // What the event loop does when the slot returns: deferred deletions,
        // the chart's layout, then the paint of the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        SlotMs += std::chrono::duration<double, std::milli>(SlotDone - Begin).count();
        EventsMs += std::chrono::duration<double, std::milli>(Clock::now() - SlotDone).count();
        if (closer.closedOne()) {
            state.SkipWithError("a cycle failed and showed an error box");
            break;
        }
    }
    chartView->viewport()->removeEventFilter(&counter);
    state.counters["paints_per_cycle"] = double(counter.paints) / double(state.iterations());
    state.counters["ms_in_updateTime"] = SlotMs / double(state.iterations());
    state.counters["ms_layout_and_paint"] = EventsMs / double(state.iterations());
}

// Only what the card needs for one cycle: the descriptor read (open, read, close)
// and the acquisition's calls with the 5 ms pause before the close, in the order
// DataIn makes them, with no conversion, no chart and no paint.
void BM_DriverOnly(benchmark::State &state, int Channels)
{
    UseCard(Channels);
    const DriverEntryPoints d = LoadDriverEntryPoints();
    if (!d.loaded) {
        state.SkipWithError("the simulated card's driver is not on LD_LIBRARY_PATH or lacks an entry point");
        return;
    }

    static qint32 DataBuffer[16 * 1024];
    char Descriptor[64];
    for (auto _ : state) {
        int DeviceHandle = d.ORX_OpenDevice(0);
        bool ok = DeviceHandle != -1 && d.ORX_GetDeviceDescriptor(Descriptor, 64, DeviceHandle) != 0;
        d.ORX_CloseDevice(DeviceHandle);
        DeviceHandle = ok ? d.ORX_OpenDevice(0) : -1;
        ok = DeviceHandle != -1 && d.ORX_Stop(DeviceHandle) && d.ORX_Configure(64000, 0, DeviceHandle);
        for (int i = 0; ok && i < Channels; ++i)
            ok = d.ORX_Configure_Gain(i + 1, 0, DeviceHandle) != 0;
        ok = ok && d.ORX_TimeOut(500, DeviceHandle) && d.ORX_Start(DeviceHandle) && d.ORX_DataIn(DataBuffer, 256, DeviceHandle);
        for (int Stored = 0; ok && Stored < 6400; Stored += 1024)
            ok = d.ORX_DataIn(DataBuffer, Channels * 1024, DeviceHandle) != 0;
        ok = ok && d.ORX_Stop(DeviceHandle);
        QThread::msleep(5);
        if (DeviceHandle != -1)
            d.ORX_CloseDevice(DeviceHandle);
        if (!ok) {
            state.SkipWithError("the simulated card refused a call");
            break;
        }
    }
}

std::string Name(const char *what, int Channels)
{
    return std::string("Cycle/") + what + "/ch" + std::to_string(Channels);
}

void Register()
{
    for (int Channels : {4, 16}) {
        benchmark::RegisterBenchmark(Name("updateTime_and_paint", Channels).c_str(), BM_Cycle, Channels)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(25);
        benchmark::RegisterBenchmark(Name("driver_only", Channels).c_str(), BM_DriverOnly, Channels)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(25);
    }
}

void Summary(const Figures &f)
{
    PrintSummaryHeader("Cycle: updateTime with paint on the simulated card in real time");
    for (int Channels : {4, 16}) {
        const double Cycle = f.realTime(Name("updateTime_and_paint", Channels), benchmark::kMillisecond);
        const double Driver = f.realTime(Name("driver_only", Channels), benchmark::kMillisecond);
        std::printf(" %d channels\n", Channels);
        PrintFigure("whole cycle (updateTime, redraw, paint)", Cycle, "ms");
        PrintFigure("sampling time: 7 x 1024 instants at 64 kS/s + 5 ms", NominalSamplingMs, "ms");
        PrintFigure("bare driver calls of one cycle, measured", Driver, "ms");
        PrintFigure("added over the sampling time", Cycle - NominalSamplingMs, "ms");
        PrintFigure("added over the bare driver calls", Cycle - Driver, "ms");
        PrintRatio("whole cycle / sampling time", Cycle, NominalSamplingMs);
        PrintFigure("share of the 200 ms period the window cannot react", 100 * Cycle / PeriodMs, "%");
        PrintFigure("  of it inside updateTime", f.counter(Name("updateTime_and_paint", Channels), "ms_in_updateTime"), "ms");
        PrintFigure("  of it in the events that follow (layout, paint)", f.counter(Name("updateTime_and_paint", Channels), "ms_layout_and_paint"), "ms");
        PrintFigure("paints of the chart per cycle", f.counter(Name("updateTime_and_paint", Channels), "paints_per_cycle"), "");
    }
}

} // namespace

int main(int argc, char **argv)
{
    return RunWidgetBenchmarks(argc, argv, Register, Summary);
}
