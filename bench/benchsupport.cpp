// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "benchsupport.h"

#include <QApplication>
#include <QWidget>
#include <QtGlobal>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>

#include <unistd.h>

namespace {

using Run = benchmark::BenchmarkReporter::Run;

// Google Benchmark 1.8 replaced Run::error_occurred by Run::skipped, which also marks a
// benchmark that skipped itself: either way the run has no figures. The first overload
// is the better match and is chosen wherever Run has skipped; elsewhere it drops out.
template <typename R>
auto HasNoFigures(const R &run, int) -> decltype(bool(run.skipped))
{
    return bool(run.skipped);
}

template <typename R>
bool HasNoFigures(const R &run, long)
{
    return run.error_occurred;
}

class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &report) override
    {
        ConsoleReporter::ReportRuns(report);
        for (const Run &run : report) {
            if (HasNoFigures(run, 0))
                continue;
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    runs[name] = run;
                    medians.insert(name);
                }
            } else if (!medians.count(name)) {
                runs[name] = run;
            }
        }
    }

    std::map<std::string, Run> runs;

private:
    std::set<std::string> medians;
};

const double NaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

Figures::Figures(std::map<std::string, Run> runs)
    : runs(std::move(runs))
{
}

bool Figures::has(const std::string &name) const
{
    return runs.count(name) != 0;
}

double Figures::realTime(const std::string &name, benchmark::TimeUnit unit) const
{
    const auto it = runs.find(name);
    if (it == runs.end())
        return NaN;
    const Run &run = it->second;
    const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    return seconds * benchmark::GetTimeUnitMultiplier(unit);
}

double Figures::counter(const std::string &name, const std::string &counter) const
{
    const auto it = runs.find(name);
    if (it == runs.end())
        return NaN;
    const auto c = it->second.counters.find(counter);
    return c == it->second.counters.end() ? NaN : double(c->second.value);
}

int RunBenchmarks(int argc, char **argv, const std::function<void(const Figures &)> &summary)
{
    benchmark::AddCustomContext("Qt", qVersion());
    benchmark::AddCustomContext("build type", ORX_BENCH_BUILD_TYPE);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Colours only on a terminal, so that a saved run reads cleanly.
    CollectingReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                      : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);
    summary(Figures(reporter.runs));
    std::fflush(stdout);
    return 0;
}

int RunWidgetBenchmarks(int argc, char **argv, const std::function<void()> &registerAll,
                        const std::function<void(const Figures &)> &summary)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerAll();
    return RunBenchmarks(argc, argv, summary);
}

long ProcStatusKiB(const char *field)
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    const size_t length = std::strlen(field);
    char line[256];
    long value = -1;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::strtol(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return value;
}

void PrintSummaryHeader(const char *title)
{
    std::printf("\n== %s ==\n", title);
}

void PrintFigure(const std::string &what, double value, const char *unit)
{
    if (std::isnan(value))
        std::printf("  %-58s %12s\n", what.c_str(), "n/a");
    else
        std::printf("  %-58s %12.3f %s\n", what.c_str(), value, unit);
}

void PrintRatio(const std::string &what, double value, double reference)
{
    if (std::isnan(value) || std::isnan(reference) || reference == 0)
        std::printf("  %-58s %12s\n", what.c_str(), "n/a");
    else
        std::printf("  %-58s %12.2f x\n", what.c_str(), value / reference);
}

ErrorBoxCloser::ErrorBoxCloser()
{
    QObject::connect(&timer, &QTimer::timeout, [this] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            closed = true;
            box->close();
        }
    });
    timer.start(100);
}
