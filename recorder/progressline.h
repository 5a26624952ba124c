// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef PROGRESSLINE_H
#define PROGRESSLINE_H

#include <condition_variable>
#include <mutex>
#include <thread>

// A line on standard error counting the seconds of a long acquisition.
//
// The driver reports no progress and the acquisition blocks the thread that runs it,
// so a thread of its own redraws the line from the clock: elapsed and expected
// seconds. Only shown when standard error is a terminal; a log file or a pipe gets
// nothing.
class ProgressLine
{
public:
    ProgressLine() = default;
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // Starts showing "sampling <what>: <elapsed> of <Seconds> s".
    void start(const char *What, double Seconds);
    // Stops and clears the line.
    void stop();

private:
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
};

#endif
