// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// What replaying a large recording costs the simulated card: the time of the first
// ORX_OpenDevice (which opens the recording) and the memory the process holds, for a
// CSV and a 24-bit WAV of about `megabytes` (16 channels) played for a second of
// 64,000 instants. The goal: the open takes the same few milliseconds whatever the
// size, and the memory stays within a few MB. Prints the figures and fails nothing.
//   bench_replay [megabytes [folder]]   (default 2048 MB in $TMPDIR or /tmp)
#include "driverentrypoints.h"

#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

namespace {

// Resident and peak resident memory of this process, in kB.
long StatusKb(const char *field)
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, std::strlen(field)) == 0)
            kb = std::atol(line + std::strlen(field));
    std::fclose(status);
    return kb;
}

// On disk before the open is timed: the write-back of 2 GB of fresh pages would be
// counted against it otherwise.
bool Synced(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

bool WriteRecording(const std::string &path, long long bytes)
{
    std::FILE *file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    std::fputs("# sample_rate_hz: 64000\n# gain_index: 0\ntime_s,CH1,CH2,CH3,CH4,CH5,CH6,CH7,CH8,CH9,CH10,CH11,CH12,"
               "CH13,CH14,CH15,CH16\n",
               file);
    std::string block;
    char row[512];
    long long written = 0;
    for (long long k = 0; written < bytes; ++k) {
        int n = std::snprintf(row, sizeof row, "%.9f", double(k) / 64000);
        for (int c = 0; c < 16; ++c)
            n += std::snprintf(row + n, sizeof row - std::size_t(n), ",%.7f", 4.0 * ((k * (c + 1)) % 1000) / 1000.0 - 2.0);
        row[n++] = '\n';
        block.append(row, std::size_t(n));
        if (block.size() > (1 << 20)) {
            if (std::fwrite(block.data(), 1, block.size(), file) != block.size())
                return false;
            written += (long long)block.size();
            block.clear();
        }
    }
    return std::fclose(file) == 0 && Synced(path);
}

bool WriteWav(const std::string &path, long long bytes)
{
    SF_INFO info = {};
    info.samplerate = 64000;
    info.channels = 16;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    std::vector<int> frames(16 * 4096);
    bool ok = true;
    for (long long written = 0; ok && written < bytes; written += (long long)frames.size() * 3) {
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = int((i * 7919 + std::size_t(written)) % 16000000) * 256 - 2048000000;
        ok = sf_writef_int(file, frames.data(), 4096) == 4096;
    }
    return sf_close(file) == 0 && ok && Synced(path);
}

// Opens the card on the recording at `path`, plays a second of it and prints what it cost.
bool Measure(const DriverEntryPoints &d, const std::string &path, const char *what)
{
    qputenv("ORX_SIM_REPLAY", path.c_str());
    std::vector<int32_t> block(16 * 1024);
    const long before = StatusKb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const int handle = d.ORX_OpenDevice(0);
    const double openMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const long afterOpen = StatusKb("VmRSS:");
    bool ok = handle != -1 && d.ORX_Stop(handle) && d.ORX_Configure(64000, 0, handle) && d.ORX_Start(handle);
    const auto playStart = std::chrono::steady_clock::now();
    for (int i = 0; ok && i < 64000 / 1024; ++i)
        ok = d.ORX_DataIn(block.data(), int(block.size()), handle) != 0;
    const double playMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - playStart).count();
    const long afterPlay = StatusKb("VmRSS:");
    if (handle != -1)
        d.ORX_CloseDevice(handle);
    if (!ok) {
        std::fprintf(stderr, "the simulated card refused a call\n");
        return false;
    }
    std::printf("%s: first ORX_OpenDevice %.2f ms; resident memory %ld kB before, %+ld kB after the open, %+ld kB "
                "after a second of 16 channels (%.1f ms to read it)\n",
                what, openMs, before, afterOpen - before, afterPlay - before, playMs);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 2048;
    const char *tmp = std::getenv("TMPDIR");
    const std::string folder = argc > 2 ? argv[2] : (tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
    const std::string path = folder + "/bench_replay." + std::to_string(long(getpid())) + ".csv";
    std::printf("writing %lld MB to %s ...\n", megabytes, path.c_str());
    std::fflush(stdout);
    if (!WriteRecording(path, megabytes << 20)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    qputenv("ORX_SIM_FAST", "1");
    const DriverEntryPoints d = LoadDriverEntryPoints();
    if (!d.loaded) {
        std::fprintf(stderr, "%s\n", qPrintable(d.error));
        unlink(path.c_str());
        return 1;
    }
    // Both files stay until the end: the card closes the first one when it opens the
    // second, and closing a removed file of 2 GB frees its blocks then, in that open.
    bool ok = Measure(d, path, "CSV");
    const std::string wav = folder + "/bench_replay." + std::to_string(long(getpid())) + ".wav";
    if (ok && !WriteWav(wav, megabytes << 20)) {
        std::fprintf(stderr, "cannot write %s\n", wav.c_str());
        ok = false;
    }
    ok = ok && Measure(d, wav, "WAV");
    unlink(path.c_str());
    unlink(wav.c_str());
    std::printf("goal: the open under 50 ms, memory within a few MB\n");
    return ok ? 0 : 1;
}
