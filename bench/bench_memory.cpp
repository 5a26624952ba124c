// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The program's resident memory over 1,000 acquisition cycles at 16 channels: what it
// peaks at (the sample store must stay mostly untouched: an acquisition writes only
// its 6400 columns of each row) and how much it grows once it has settled.
//
// The simulated card runs in its fast mode here: pacing changes nothing about
// memory, and 1,000 paced cycles would take minutes.
#include "acquisition.h"
#include "benchsupport.h"
#include "widget.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

const int Cycles = 1000;
const int SettledCycle = 100;

// Pages of the store one 16-channel cycle writes: 6400 doubles in each of 16 rows.
double TouchedStoreKiB()
{
    const long Page = 4096;
    const long RowBytes = 6400 * long(sizeof(double));
    const long RowPages = (RowBytes + Page - 1) / Page;
    return 16.0 * double(RowPages * Page + Page) / 1024.0; // rows need not start on a page
}

void BM_Memory(benchmark::State &state)
{
    qputenv("ORX_SIM_CHANNELS", "16");
    qputenv("ORX_SIM_FAST", "1");
    qunsetenv("ORX_SIM_REFUSE");
    qunsetenv("ORX_SIM_UNPLUG_AFTER");

    for (auto _ : state) {
        Widget w;
        w.show();
        QCoreApplication::processEvents();

        ErrorBoxCloser closer;

        const long Before = ProcStatusKiB("VmRSS");
        long AtSettled = -1;
        for (int cycle = 1; cycle <= Cycles && !closer.closedOne(); ++cycle) {
            QMetaObject::invokeMethod(&w, "updateTime");
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            if (cycle == SettledCycle)
                AtSettled = ProcStatusKiB("VmRSS");
        }
        if (closer.closedOne()) {
            state.SkipWithError("a cycle failed and showed an error box");
            break;
        }
        const long AtEnd = ProcStatusKiB("VmRSS");
        const long Peak = ProcStatusKiB("VmHWM");
        state.counters["rss_before_MiB"] = Before / 1024.0;
        state.counters["rss_cycle100_MiB"] = AtSettled / 1024.0;
        state.counters["rss_cycle1000_MiB"] = AtEnd / 1024.0;
        state.counters["growth_100_to_1000_KiB"] = double(AtEnd - AtSettled);
        state.counters["peak_MiB"] = Peak / 1024.0;
    }
}

void Summary(const Figures &f)
{
    const char *Name = "Memory/1000_cycles/ch16";
    const double StoreMiB = sizeof Voltage / 1048576.0;
    PrintSummaryHeader("Memory: 1,000 cycles at 16 channels (simulated card, fast mode)");
    PrintFigure("resident before the first cycle", f.counter(Name, "rss_before_MiB"), "MiB");
    PrintFigure("resident after cycle 100", f.counter(Name, "rss_cycle100_MiB"), "MiB");
    PrintFigure("resident after cycle 1000", f.counter(Name, "rss_cycle1000_MiB"), "MiB");
    PrintFigure("growth from cycle 100 to cycle 1000", f.counter(Name, "growth_100_to_1000_KiB"), "KiB");
    PrintFigure("peak resident (VmHWM)", f.counter(Name, "peak_MiB"), "MiB");
    PrintFigure("size of the sample store (address space)", StoreMiB, "MiB");
    PrintFigure("store pages a 16-channel cycle writes, at most", TouchedStoreKiB() / 1024.0, "MiB");
    PrintRatio("peak resident / sample store size", f.counter(Name, "peak_MiB"), StoreMiB);
}

} // namespace

int main(int argc, char **argv)
{
    const auto Register = [] {
        benchmark::RegisterBenchmark("Memory/1000_cycles/ch16", BM_Memory)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kSecond);
    };
    return RunWidgetBenchmarks(argc, argv, Register, Summary);
}
