// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// orx-record streaming 16 channels at 64,000 samples/s from the fast driver, a process
// of its own: WAV against dd conv=fdatasync of the same bytes (what the disk alone
// costs), its peak memory after 1 and 10 minutes, CSV against real time (what and why:
// docs/performance.md, "Recording: `orx-record` streaming 16 channels"). The files go
// beside the executable, on the disk a user's recordings would go to, not to a memory
// file system. Prints and fails nothing.
//   bench_record [minutes]   (default 10; the 1-minute runs stay 1 minute)
#include "benchsupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Channels = 16;
constexpr int SampleRate = 64000;
constexpr double MegabytesPerByte = 1e-6;
constexpr double KiB = 1024.0;

struct Outcome {
    bool ok = false;
    double seconds = 0.0;
    double peakMB = 0.0; // the child's peak resident set
    double fileMB = 0.0;
    long long fileBytes = 0;
};

// Runs Arguments as a child process and measures it from fork to exit.
Outcome RunChild(const std::vector<std::string> &Arguments, const QString &Output)
{
    Outcome O;
    std::vector<char *> Argv;
    Argv.reserve(Arguments.size() + 1);
    for (const std::string &Argument : Arguments)
        Argv.push_back(const_cast<char *>(Argument.c_str()));
    Argv.push_back(nullptr);
    const auto Started = std::chrono::steady_clock::now();
    const pid_t Child = fork();
    if (Child == 0) {
        execvp(Argv[0], Argv.data());
        _exit(127);
    }
    int Status = 0;
    struct rusage Usage = {};
    if (Child < 0 || wait4(Child, &Status, 0, &Usage) != Child)
        return O;
    O.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
    O.ok = WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    O.peakMB = double(Usage.ru_maxrss) * KiB * MegabytesPerByte; // ru_maxrss is in kB
    O.fileBytes = QFileInfo(Output).size();
    O.fileMB = double(O.fileBytes) * MegabytesPerByte;
    QFile::remove(Output);
    if (!O.ok)
        std::fprintf(stderr, "bench_record: %s failed\n", Arguments[0].c_str());
    return O;
}

Outcome Record(const QTemporaryDir &Folder, const char *Name, double Seconds)
{
    const QString Output = Folder.filePath(QString::fromLatin1(Name));
    return RunChild({ORX_RECORD, "--seconds", std::to_string(Seconds), "--output", Output.toStdString()}, Output);
}

Outcome Dd(const QTemporaryDir &Folder, long long Bytes)
{
    const QString Output = Folder.filePath(QStringLiteral("dd.bin"));
    return RunChild({"dd", "if=/dev/zero", "of=" + Output.toStdString(), "bs=1M", "count=" + std::to_string(Bytes),
                     "iflag=count_bytes", "conv=fdatasync", "status=none"},
                    Output);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication a(argc, argv);
    const double Minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    QTemporaryDir Folder(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_record-XXXXXX"));
    if (!Folder.isValid() || Minutes <= 0.0) {
        std::fprintf(stderr, "bench_record: cannot create a folder beside the executable\n");
        return 1;
    }

    const Outcome WavLong = Record(Folder, "rec.wav", Minutes * 60.0);
    const Outcome DdLong = Dd(Folder, WavLong.fileBytes);
    const Outcome WavMinute = Record(Folder, "rec.wav", 60.0);
    const Outcome CsvMinute = Record(Folder, "rec.csv", 60.0);
    if (!WavLong.ok || !DdLong.ok || !WavMinute.ok || !CsvMinute.ok)
        return 1;

    char Title[160];
    std::snprintf(Title, sizeof Title, "orx-record: %d channels at %d samples/s from the fast driver, %g min to WAV",
                  Channels, SampleRate, Minutes);
    PrintSummaryHeader(Title);
    PrintFigure("WAV: writing", WavLong.seconds, "s");
    PrintFigure("WAV: size", WavLong.fileMB, "MB");
    PrintFigure("dd conv=fdatasync, the same bytes: writing", DdLong.seconds, "s");
    PrintRatio("WAV against dd (target: within 3 x)", WavLong.seconds, DdLong.seconds);
    PrintFigure("peak resident memory, WAV, 1 min", WavMinute.peakMB, "MB");
    PrintFigure("peak resident memory, WAV, whole run", WavLong.peakMB, "MB");
    PrintFigure("growth from 1 min to the whole run (target: under 5 MB)", WavLong.peakMB - WavMinute.peakMB, "MB");
    PrintFigure("dd's peak resident memory", DdLong.peakMB, "MB");
    PrintFigure("CSV, 1 min: writing", CsvMinute.seconds, "s");
    PrintFigure("CSV, 1 min: size", CsvMinute.fileMB, "MB");
    PrintFigure("peak resident memory, CSV, 1 min", CsvMinute.peakMB, "MB");
    PrintRatio("CSV: faster than the card samples (target: 15 x)", 60.0, CsvMinute.seconds);
    return 0;
}
