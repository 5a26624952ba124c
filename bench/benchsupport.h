// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// What every benchmark executable shares: a reporter that keeps the figures of the
// run, so that each executable can print its ratios against the references measured
// in the same process, readers for the process's memory figures, and a closer for the
// error boxes of a failing cycle.
#ifndef BENCHSUPPORT_H
#define BENCHSUPPORT_H

#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>

// The figures of one run, by the name a benchmark was registered under. With
// --benchmark_repetitions the median stands for the benchmark.
class Figures
{
public:
    explicit Figures(std::map<std::string, benchmark::BenchmarkReporter::Run> runs);

    bool has(const std::string &name) const;
    // Wall-clock time per iteration, in the unit asked for (NaN when absent).
    double realTime(const std::string &name, benchmark::TimeUnit unit) const;
    // A user counter as reported (NaN when absent).
    double counter(const std::string &name, const std::string &counter) const;

private:
    std::map<std::string, benchmark::BenchmarkReporter::Run> runs;
};

// Parses the benchmark flags, runs the benchmarks with the console table as usual
// and then calls summary with the figures of this run.
int RunBenchmarks(int argc, char **argv, const std::function<void(const Figures &)> &summary);

// The same for benchmarks of widgets: makes the QApplication first (offscreen unless
// QT_QPA_PLATFORM names a platform; no display is needed to measure), then calls
// registerAll to register the benchmarks.
int RunWidgetBenchmarks(int argc, char **argv, const std::function<void()> &registerAll,
                        const std::function<void(const Figures &)> &summary);

// A "kB" field of /proc/self/status (VmRSS, VmHWM, ...), or -1.
long ProcStatusKiB(const char *field);

// While it lives, closes every modal box that opens (a failing cycle's "Error" box
// would otherwise hold the run in its own event loop) and remembers that one did.
class ErrorBoxCloser
{
public:
    ErrorBoxCloser();
    bool closedOne() const { return closed; }

private:
    QTimer timer;
    bool closed = false;
};

// Summary lines, aligned; NaN inputs print as "n/a" (the benchmark was filtered out
// or failed).
void PrintSummaryHeader(const char *title);
void PrintFigure(const std::string &what, double value, const char *unit);
void PrintRatio(const std::string &what, double value, double reference);

#endif
