// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "progressline.h"

#include <chrono>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds RedrawInterval(250);

} // namespace

ProgressLine::~ProgressLine()
{
    stop();
}

void ProgressLine::start(const char *What, double Seconds)
{
    if (thread.joinable() || isatty(STDERR_FILENO) == 0)
        return;
    finished = false;
    const std::string Label = What;
    thread = std::thread([this, Label, Seconds] {
        const auto Started = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> Lock(mutex);
        while (!finished) {
            const std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Started;
            // Never more than the expected time: the card may need a moment to stop.
            const double Shown = Elapsed.count() < Seconds ? Elapsed.count() : Seconds;
            std::fprintf(stderr, "\rorx-record: sampling %s: %.1f of %g s ", Label.c_str(), Shown, Seconds);
            std::fflush(stderr);
            wake.wait_for(Lock, RedrawInterval, [this] { return finished; });
        }
        // Clear the line for whatever is printed next.
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
    });
}

void ProgressLine::stop()
{
    if (!thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> Lock(mutex);
        finished = true;
    }
    wake.notify_all();
    thread.join();
}
