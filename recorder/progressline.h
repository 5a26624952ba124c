// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef PROGRESSLINE_H
#define PROGRESSLINE_H

#include <QByteArray>

#include <chrono>

// One line on standard error, kept up to date while recording: elapsed time, the
// channels, the bytes written and how the recording ends. Shown only when standard
// error is a terminal; a log file or a pipe gets nothing.
class ProgressLine
{
public:
    ProgressLine() = default;
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // What: "4 channels of card 0". Seconds: the duration asked for, 0 for none.
    void start(const QByteArray &What, double Seconds);
    // Redraws the line, at most a few times a second.
    void update(long long BytesWritten);
    // Clears the line for whatever is printed next.
    void stop();

private:
    bool shown = false;
    QByteArray what;
    double seconds = 0.0;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point lastDrawn;
};

#endif
