// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// What DataIn costs per value when the card answers at once, against writing the
// same bytes of the sample store with memset (the memory's own limit) and with a
// plain loop of ordinary stores.
//
// Run with the fast variant of the tests' fake driver first on LD_LIBRARY_PATH
// (bench.sh does that); it hands out a precomputed stream and times what happens
// between reads.
#include "acquisition.h"
#include "benchsupport.h"
#include "fakedriver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

const double VoltageRange = 5.16;

struct Size {
    int Channels;
    int Samples;
};
const Size Sizes[] = {{4, 6400}, {16, 6400}, {4, VoltageSamples}, {16, VoltageSamples}};

std::string Name(const char *what, const Size &size)
{
    return std::string("Conversion/") + what + "/ch" + std::to_string(size.Channels) + "/n"
           + std::to_string(size.Samples);
}

FakeDriver *Fake = nullptr;

// The acquisition's arguments for a given sample count: the cycle's own settings
// for 6400, one second at the store's width otherwise.
void Arguments(int Samples, int &SampleRate, double &TimeLength)
{
    if (Samples == 6400) {
        SampleRate = 64000;
        TimeLength = 0.1;
    } else {
        SampleRate = Samples;
        TimeLength = 1.0;
    }
}

// Whether one more acquisition stores exactly what the conversion of the driver's
// stream gives: after the priming read of 256 values, instant i of channel j is the
// stream's value i * channels + j.
bool StoredValuesMatch(const Size &size, int SampleRate, double TimeLength, int *GainIndexArray)
{
    Fake->reset();
    if (DataIn(SampleRate, TimeLength, size.Channels, 0, VoltageRange, GainIndexArray, 0) != 1)
        return false;
    for (int j = 0; j < size.Channels; ++j) {
        for (int i = 0; i < size.Samples; ++i) {
            const double Expected = Fake->rawAt(256 + qint64(i) * size.Channels + j) / 8388608.0 * VoltageRange;
            // Bit for bit on purpose: 0.0 and -0.0 compare equal but are not the same result.
            if (std::memcmp(&Expected, &Voltage[j][i], sizeof Expected) != 0) // NOLINT(bugprone-suspicious-memory-comparison)
                return false;
        }
    }
    return true;
}

void BM_DataIn(benchmark::State &state, Size size)
{
    if (!Fake->isLoaded()) {
        state.SkipWithError("the fake driver is not first on LD_LIBRARY_PATH");
        return;
    }
    int SampleRate = 0;
    double TimeLength = 0;
    Arguments(size.Samples, SampleRate, TimeLength);
    int GainIndexArray[VoltageChannels] = {};

    Fake->takeLoopNanoseconds();
    Fake->takeBlockReads();
    double CallNanoseconds = 0;
    for (auto _ : state) {
        const Clock::time_point Begin = Clock::now();
        const int Flag = DataIn(SampleRate, TimeLength, size.Channels, 0, VoltageRange, GainIndexArray, 0);
        benchmark::ClobberMemory();
        CallNanoseconds += std::chrono::duration<double, std::nano>(Clock::now() - Begin).count();
        if (Flag != 1) {
            state.SkipWithError("DataIn failed");
            break;
        }
    }
    if (state.error_occurred())
        return;
    const double LoopNanoseconds = double(Fake->takeLoopNanoseconds());
    const double BlockReads = double(Fake->takeBlockReads());
    const double Values = double(state.iterations()) * size.Channels * size.Samples;
    state.counters["loop_ns_per_value"] = LoopNanoseconds / Values;
    state.counters["call_ns_per_value"] = CallNanoseconds / Values;
    state.counters["blocks_per_call"] = BlockReads / double(state.iterations());
    if (!StoredValuesMatch(size, SampleRate, TimeLength, GainIndexArray))
        state.SkipWithError("the stored volts differ from the converted raw block");
}

// The same bytes of the same rows of the store, written by the C library.
void BM_Memset(benchmark::State &state, Size size)
{
    double Nanoseconds = 0;
    for (auto _ : state) {
        const Clock::time_point Begin = Clock::now();
        for (int j = 0; j < size.Channels; ++j)
            std::memset(Voltage[j], 0, sizeof(double) * size_t(size.Samples));
        benchmark::ClobberMemory();
        Nanoseconds += std::chrono::duration<double, std::nano>(Clock::now() - Begin).count();
    }
    state.counters["ns_per_value"] = Nanoseconds / (double(state.iterations()) * size.Channels * size.Samples);
}

// The same bytes written by a loop of ordinary stores, as any conversion loop does;
// memset may use stores that bypass the cache, which a loop compiled as C++ does not.
void BM_StoreLoop(benchmark::State &state, Size size)
{
    double Nanoseconds = 0;
    double Value = 1.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Value);
        const Clock::time_point Begin = Clock::now();
        for (int j = 0; j < size.Channels; ++j) {
            double *Row = Voltage[j];
            for (int i = 0; i < size.Samples; ++i)
                Row[i] = Value;
        }
        benchmark::ClobberMemory();
        Nanoseconds += std::chrono::duration<double, std::nano>(Clock::now() - Begin).count();
    }
    state.counters["ns_per_value"] = Nanoseconds / (double(state.iterations()) * size.Channels * size.Samples);
}

void Register()
{
    for (const Size &size : Sizes) {
        // The full store takes about a second per call: a few calls are plenty.
        const bool Large = size.Samples > 100000;
        for (auto *b : {benchmark::RegisterBenchmark(Name("DataIn", size).c_str(), BM_DataIn, size),
                        benchmark::RegisterBenchmark(Name("memset", size).c_str(), BM_Memset, size),
                        benchmark::RegisterBenchmark(Name("storeloop", size).c_str(), BM_StoreLoop, size)}) {
            b->UseRealTime()->Unit(Large ? benchmark::kMillisecond : benchmark::kMicrosecond);
            if (Large)
                b->Iterations(5);
        }
    }
}

void Summary(const Figures &f)
{
    PrintSummaryHeader("Conversion: DataIn per value against writing the same bytes of the store");
    for (const Size &size : Sizes) {
        const std::string Label = std::to_string(size.Channels) + " channels x " + std::to_string(size.Samples);
        const double Loop = f.counter(Name("DataIn", size), "loop_ns_per_value");
        const double Call = f.counter(Name("DataIn", size), "call_ns_per_value");
        const double Memset = f.counter(Name("memset", size), "ns_per_value");
        const double Stores = f.counter(Name("storeloop", size), "ns_per_value");
        std::printf(" %s\n", Label.c_str());
        PrintFigure("conversion loop, ns/value", Loop, "ns");
        PrintFigure("whole DataIn call, ns/value", Call, "ns");
        PrintFigure("memset of the same bytes, ns/value", Memset, "ns");
        PrintFigure("ordinary-store loop over the same bytes, ns/value", Stores, "ns");
        PrintRatio("conversion loop / memset", Loop, Memset);
        PrintRatio("whole call / memset", Call, Memset);
        PrintRatio("conversion loop / ordinary-store loop", Loop, Stores);
    }
}

} // namespace

int main(int argc, char **argv)
{
    FakeDriver Driver;
    Fake = &Driver;
    // Make every page of the store resident first, so that no figure includes the
    // kernel handing out fresh pages, whichever benchmark happens to run first.
    std::memset(Voltage, 0, sizeof Voltage);
    Register();
    return RunBenchmarks(argc, argv, Summary);
}
