// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// What orx-record spends after the card has sampled: turning 10 s of the sample
// store into CSV and storing it under its name (temporary file, flush to disk,
// rename), against the 10 s the card needs to sample them, and against writing the
// same number of bytes already formatted (what the disk alone costs).
//
// Needs no driver: the sample store is filled here with values the card could
// have delivered. The files go to a temporary folder beside the executable, on the
// disk a user's recordings would go to, not to a memory file system.
#include "acquisition.h"
#include "benchsupport.h"
#include "recordingfile.h"
#include "recordingwriter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int SampleRate = 64000;
constexpr double Seconds = 10.0;
constexpr int Samples = int(SampleRate * Seconds);
constexpr double VoltageRange = 5.16;

QTemporaryDir *Folder = nullptr;

// Raw codes spread over the whole range, so that the text has the lengths of real
// values (signs, leading digits), converted as the acquisition converts them.
void FillStore(int Channels)
{
    std::uint32_t State = 12345;
    for (int j = 0; j < Channels; ++j)
        for (int i = 0; i < Samples; ++i) {
            State = State * 1664525u + 1013904223u;
            const int Raw = int(State >> 8) - 8388608;
            Voltage[j][i] = Raw / 8388608.0 * VoltageRange;
        }
}

RecordingHeader Header()
{
    RecordingHeader H;
    H.Descriptor = QStringLiteral("ORX-SIM-16");
    H.SampleRate = SampleRate;
    H.Seconds = Seconds;
    H.VoltageRange = VoltageRange;
    H.StartTime = QDateTime::currentDateTime();
    return H;
}

std::string Name(const char *What, int Channels)
{
    return std::string("Record/") + What + "/ch" + std::to_string(Channels) + "/10s";
}

void Record(benchmark::State &State, int Channels)
{
    FillStore(Channels);
    const QString Path = Folder->filePath(QStringLiteral("rec.csv"));
    qint64 Bytes = 0;
    for (auto _ : State) {
        RecordingFile Output;
        QString Error;
        if (!Output.open(Path, Error) || !WriteRecording(Output.device(), Header(), Channels, Samples)) {
            State.SkipWithError("cannot write the recording");
            return;
        }
        Bytes = Output.device().size();
        if (!Output.commit(Error)) {
            State.SkipWithError("cannot store the recording");
            return;
        }
    }
    State.counters["MB"] = double(Bytes) / 1e6;
}

// The same bytes, formatted once beforehand: only the file's own cost is left.
void WriteOnly(benchmark::State &State, int Channels)
{
    FillStore(Channels);
    const QString Path = Folder->filePath(QStringLiteral("rec.csv"));
    QByteArray Text;
    {
        RecordingFile Output;
        QString Error;
        if (!Output.open(Path, Error) || !WriteRecording(Output.device(), Header(), Channels, Samples)
            || !Output.commit(Error)) {
            State.SkipWithError("cannot write the recording");
            return;
        }
        QFile File(Path);
        File.open(QIODevice::ReadOnly);
        Text = File.readAll();
    }
    constexpr qsizetype Chunk = 1 << 20;
    for (auto _ : State) {
        RecordingFile Output;
        QString Error;
        bool Ok = Output.open(Path, Error);
        for (qsizetype Offset = 0; Ok && Offset < Text.size(); Offset += Chunk)
            Ok = Output.device().write(Text.constData() + Offset, qMin(Chunk, Text.size() - Offset)) > 0;
        if (!Ok || !Output.commit(Error)) {
            State.SkipWithError("cannot write the bytes");
            return;
        }
    }
    State.counters["MB"] = double(Text.size()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication a(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orx-record"));
    QTemporaryDir Dir(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_record-XXXXXX"));
    if (!Dir.isValid()) {
        std::fprintf(stderr, "bench_record: cannot create a folder beside the executable\n");
        return 1;
    }
    Folder = &Dir;

    for (const int Channels : {4, 16}) {
        benchmark::RegisterBenchmark(Name("csv", Channels).c_str(), Record, Channels)->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark(Name("bytes", Channels).c_str(), WriteOnly, Channels)->Unit(benchmark::kMillisecond)->Iterations(3);
    }
    return RunBenchmarks(argc, argv, [](const Figures &F) {
        PrintSummaryHeader("orx-record: writing 10 s at 64,000 samples/s after the card sampled them");
        for (const int Channels : {4, 16}) {
            const std::string Csv = Name("csv", Channels);
            const double Ms = F.realTime(Csv, benchmark::kMillisecond);
            PrintFigure(std::to_string(Channels) + " channels: writing the CSV", Ms, "ms");
            PrintFigure(std::to_string(Channels) + " channels: size", F.counter(Csv, "MB"), "MB");
            PrintRatio(std::to_string(Channels) + " channels: share of the 10 s of sampling", Ms, Seconds * 1000.0);
            PrintRatio(std::to_string(Channels) + " channels: against writing the bytes alone", Ms,
                       F.realTime(Name("bytes", Channels), benchmark::kMillisecond));
        }
    });
}
