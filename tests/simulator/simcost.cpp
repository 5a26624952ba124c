// How much processor time the simulated card needs for its signals: generating
// 16 channels at 64,000 samples/s must be a small fraction of one core. Prints the
// figures; it is a measurement, not a test, and is not registered with CTest.
//   orx_sim_cost [blocks]
#include "orx_driver.h"

#include <QLibrary>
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

    QLibrary library(ORX_DRIVER_LIBRARY_NAME);
    if (!library.load()) {
        std::fprintf(stderr, "%s\n", qPrintable(library.errorString()));
        return 1;
    }
    auto open = reinterpret_cast<ORX_OpenDeviceFunc>(library.resolve("ORX_OpenDevice"));
    auto close = reinterpret_cast<ORX_CloseDeviceFunc>(library.resolve("ORX_CloseDevice"));
    auto configure = reinterpret_cast<ORX_ConfigureFunc>(library.resolve("ORX_Configure"));
    auto start = reinterpret_cast<ORX_StartFunc>(library.resolve("ORX_Start"));
    auto stop = reinterpret_cast<ORX_StopFunc>(library.resolve("ORX_Stop"));
    auto timeOut = reinterpret_cast<ORX_TimeOutFunc>(library.resolve("ORX_TimeOut"));
    auto dataIn = reinterpret_cast<ORX_DataInFunc>(library.resolve("ORX_DataIn"));
    if (!open || !close || !configure || !start || !stop || !timeOut || !dataIn)
        return 1;

    std::vector<int32_t> block(std::size_t(channels) * 1024);
    auto acquire = [&](int reads, double *cpu, double *wall) {
        const int handle = open(0);
        if (handle == -1 || !stop(handle) || !configure(rate, 0, handle) || !timeOut(500, handle) || !start(handle))
            return false;
        const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        const double wall0 = Seconds(CLOCK_MONOTONIC);
        for (int i = 0; i < reads; ++i)
            if (!dataIn(block.data(), int(block.size()), handle))
                return false;
        *cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        *wall = Seconds(CLOCK_MONOTONIC) - wall0;
        stop(handle);
        close(handle);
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
