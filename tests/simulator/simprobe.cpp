// A separate process for the memory tests: a restart of "the program" is a new
// process loading the simulated card again.
//   orx_sim_probe write <text>   stores <text> as user information of card 0
//   orx_sim_probe read           prints card 0's information text
#include "orx_driver.h"

#include <QLibrary>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s write <text> | read\n", argv[0]);
        return 2;
    }
    QLibrary library(ORX_DRIVER_LIBRARY_NAME);
    if (!library.load()) {
        std::fprintf(stderr, "%s\n", qPrintable(library.errorString()));
        return 3;
    }
    auto open = reinterpret_cast<ORX_OpenDeviceFunc>(library.resolve("ORX_OpenDevice"));
    auto close = reinterpret_cast<ORX_CloseDeviceFunc>(library.resolve("ORX_CloseDevice"));
    auto write = reinterpret_cast<ORX_SetUserInformationFunc>(library.resolve("ORX_SetUserInformation"));
    auto read = reinterpret_cast<ORX_GetDeviceInformationFunc>(library.resolve("ORX_GetDeviceInformation"));
    if (!open || !close || !write || !read)
        return 3;
    const int handle = open(0);
    if (handle == -1)
        return 4;
    int result = 0;
    if (std::strcmp(argv[1], "write") == 0 && argc == 3) {
        char buffer[500] = {};
        std::strncpy(buffer, argv[2], sizeof buffer - 1);
        result = write(buffer, sizeof buffer, handle);
    } else if (std::strcmp(argv[1], "read") == 0) {
        char buffer[2048] = {};
        result = read(buffer, sizeof buffer, handle);
        if (result != 0)
            std::printf("%s\n", buffer);
    }
    close(handle);
    return result != 0 ? 0 : 1;
}
