// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "progressline.h"

#include <cstdio>

#include <unistd.h>

namespace {

// Keeps a status line on standard error by overwriting it in place. start() arms it only on a
// terminal, update() redraws it at a limited rate and stop() erases it; until armed, the last two
// do nothing.
constexpr std::chrono::milliseconds RedrawInterval(250);
constexpr double BytesPerMegabyte = 1e6;

} // namespace

ProgressLine::~ProgressLine()
{
    stop();
}

void ProgressLine::start(const QByteArray &What, double Seconds)
{
    if (isatty(STDERR_FILENO) == 0)
        return;
    shown = true;
    what = What;
    seconds = Seconds;
    started = std::chrono::steady_clock::now();
    // Counts as a draw, so the first line appears only once RedrawInterval has passed.
    lastDrawn = started;
}

void ProgressLine::update(long long BytesWritten)
{
    if (!shown)
        return;
    const auto Now = std::chrono::steady_clock::now();
    if (Now - lastDrawn < RedrawInterval)
        return;
    lastDrawn = Now;
    const std::chrono::duration<double> Elapsed = Now - started;
    char Ending[64];
    if (seconds > 0.0)
        std::snprintf(Ending, sizeof Ending, "ends at %g s", seconds);
    else
        std::snprintf(Ending, sizeof Ending, "until Ctrl+C");
    // Erased to the end of the line, which a shorter redraw would leave behind.
    std::fprintf(stderr, "\rorx-record: %.1f s, %s, %.1f MB written, %s\033[K", Elapsed.count(), what.constData(),
                 double(BytesWritten) / BytesPerMegabyte, Ending);
    std::fflush(stderr);
}

void ProgressLine::stop()
{
    if (!shown)
        return;
    // Makes a repeated call, such as the destructor's, do nothing instead of erasing text printed
    // since.
    shown = false;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}
