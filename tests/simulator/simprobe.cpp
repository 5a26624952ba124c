// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// A separate process for the memory tests: a restart of "the program" is a new
// process loading the simulated card again.
//   orx_sim_probe write <text> [device [times]]
//                                stores <text> (then "<text> 2", ... up to <times>) as
//                                user information of card <device> (0), each in a
//                                session of its own; prints "stored" after each
//   orx_sim_probe read           prints card 0's information text
//   orx_sim_probe limited <bytes> with an address space only <bytes> larger than the
//                                process's own, runs one acquisition and a write and
//                                prints each entry point's result ("name result")
#include "driverentrypoints.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// What an entry point returned, printed before the next call can run out of memory.
int Report(const char *name, int result)
{
    std::printf("%s %d\n", name, result);
    std::fflush(stdout);
    return result;
}

int Limited(const DriverEntryPoints &d, long long extra)
{
    unsigned long long pages = 0;
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 5;
    const bool read = std::fscanf(statm, "%llu", &pages) == 1;
    std::fclose(statm);
    if (!read)
        return 5;
    Report("limit", 0); // stdout's buffer exists before the limit
    const rlim_t size = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(extra);
    const rlimit limit = {size, size};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return 6;
    const int handle = Report("ORX_OpenDevice", d.ORX_OpenDevice(0));
    if (handle == -1)
        return 0;
    Report("ORX_Configure", d.ORX_Configure(1000, 0, handle));
    Report("ORX_Start", d.ORX_Start(handle));
    static std::int32_t values[16 * 1024];
    Report("ORX_DataIn", d.ORX_DataIn(values, 16 * 1024, handle));
    static char text[2048] = "written under a small address space";
    Report("ORX_GetDeviceInformation", d.ORX_GetDeviceInformation(text, sizeof text, handle));
    Report("ORX_SetUserInformation", d.ORX_SetUserInformation(text, 500, handle));
    Report("ORX_CloseDevice", d.ORX_CloseDevice(handle));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s write <text> | read\n", argv[0]);
        return 2;
    }
    const DriverEntryPoints d = LoadDriverEntryPoints();
    if (!d.loaded) {
        std::fprintf(stderr, "%s\n", qPrintable(d.error));
        return 3;
    }
    if (std::strcmp(argv[1], "limited") == 0 && argc == 3)
        return Limited(d, std::atoll(argv[2]));
    if (std::strcmp(argv[1], "write") == 0 && argc >= 4) {
        const int device = std::atoi(argv[3]);
        const int times = argc > 4 ? std::atoi(argv[4]) : 1;
        for (int i = 1; i <= times; ++i) {
            const int handle = d.ORX_OpenDevice(device);
            if (handle == -1)
                return 4;
            char buffer[500] = {};
            std::snprintf(buffer, sizeof buffer, i == 1 ? "%s" : "%s %d", argv[2], i);
            const int result = d.ORX_SetUserInformation(buffer, sizeof buffer, handle);
            d.ORX_CloseDevice(handle);
            if (result == 0)
                return 1;
            std::printf("stored\n");
        }
        return 0;
    }
    const int handle = d.ORX_OpenDevice(0);
    if (handle == -1)
        return 4;
    int result = 0;
    if (std::strcmp(argv[1], "write") == 0 && argc == 3) {
        char buffer[500] = {};
        std::strncpy(buffer, argv[2], sizeof buffer - 1);
        result = d.ORX_SetUserInformation(buffer, sizeof buffer, handle);
    } else if (std::strcmp(argv[1], "read") == 0) {
        char buffer[2048] = {};
        result = d.ORX_GetDeviceInformation(buffer, sizeof buffer, handle);
        if (result != 0)
            std::printf("%s\n", buffer);
    }
    d.ORX_CloseDevice(handle);
    return result != 0 ? 0 : 1;
}
