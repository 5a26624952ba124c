// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// How much processor time the simulated card needs for its signals: generating
// 16 channels at 64,000 samples/s must be a small fraction of one core. Prints the
// figures and fails nothing. Run with the simulated card first on LD_LIBRARY_PATH
// (bench.sh does that).
//   bench_simulator [blocks]
#include "driverentrypoints.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

double Seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char **argv)
{
    const int blocks = argc > 1 ? std::atoi(argv[1]) : 4000;
    const int channels = 16;
    const int rate = 64000;
    qputenv("ORX_SIM_CHANNELS", "16");
    qputenv("ORX_SIM_FAST", "1");

    const DriverEntryPoints d = LoadDriverEntryPoints();
    if (!d.loaded) {
        std::fprintf(stderr, "%s\n", qPrintable(d.error));
        return 1;
    }

    std::vector<int32_t> block(std::size_t(channels) * 1024);
    auto acquire = [&](int reads, double *cpu, double *wall) {
        const int handle = d.ORX_OpenDevice(0);
        if (handle == -1 || !d.ORX_Stop(handle) || !d.ORX_Configure(rate, 0, handle) || !d.ORX_TimeOut(500, handle)
            || !d.ORX_Start(handle))
            return false;
        const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        const double wall0 = Seconds(CLOCK_MONOTONIC);
        for (int i = 0; i < reads; ++i)
            if (!d.ORX_DataIn(block.data(), int(block.size()), handle))
                return false;
        *cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        *wall = Seconds(CLOCK_MONOTONIC) - wall0;
        d.ORX_Stop(handle);
        d.ORX_CloseDevice(handle);
        return true;
    };

    // Fast mode: nothing but generation and copying.
    double cpu = 0, wall = 0;
    if (!acquire(blocks, &cpu, &wall))
        return 1;
    const double blockSampling = 1024.0 / rate;
    const double perBlock = cpu / blocks;
    std::printf("fast mode: %d blocks of %d channels x 1024 instants in %.3f s CPU (%.3f s wall)\n", blocks, channels,
                cpu, wall);
    std::printf("  %.1f us CPU per block, block sampling time %.1f ms: %.3f %% of one core\n", perBlock * 1e6,
                blockSampling * 1e3, 100.0 * perBlock / blockSampling);

    // Paced mode, the way the program uses the card: CPU over wall time.
    qputenv("ORX_SIM_FAST", "0");
    const int pacedReads = 125; // 2 s of sampling
    if (!acquire(pacedReads, &cpu, &wall))
        return 1;
    std::printf("paced mode: %d blocks (%.2f s of sampling) took %.3f s wall, %.4f s CPU: %.3f %% of one core\n",
                pacedReads, pacedReads * blockSampling, wall, cpu, 100.0 * cpu / wall);
    return 0;
}
