// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// A separate process for the memory tests: a restart of "the program" is a new
// process loading the simulated card again.
//   orx_sim_probe write <text>   stores <text> as user information of card 0
//   orx_sim_probe read           prints card 0's information text
#include "driverentrypoints.h"

#include <cstdio>
#include <cstring>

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
