// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// orx-record as users run it: a process of its own on the simulated card, found by
// name through LD_LIBRARY_PATH (the test's environment puts the simulated card
// first), with no locale unless a test sets one, as in CI.
#include "csvrecording.h"
#include "localefree.h"
#include "sanitizers.h"
#include "soundrecording.h"
#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <csignal>
#include <cstdio>

#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct Run {
    int status = -1;
    QProcess::ExitStatus exit = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
};

QProcessEnvironment Environment(const QList<QPair<QString, QString>> &Changes)
{
    QProcessEnvironment Env = LocaleFreeEnvironment();
    for (const auto &Change : Changes)
        Env.insert(Change.first, Change.second);
    return Env;
}

Run RunProgram(const QString &Program, const QStringList &Arguments, const QProcessEnvironment &Env)
{
    QProcess Process;
    Process.setProcessEnvironment(Env);
    Process.start(Program, Arguments);
    Run R;
    if (!Process.waitForFinished(60000))
        return R;
    R.status = Process.exitCode();
    R.exit = Process.exitStatus();
    R.out = Process.readAllStandardOutput();
    R.err = Process.readAllStandardError();
    return R;
}

Run Record(const QStringList &Arguments, const QProcessEnvironment &Env)
{
    return RunProgram(QStringLiteral(ORX_RECORD), Arguments, Env);
}

// Waits until a recording has replaced what the test put under Path (the run has
// its first read in), at most Milliseconds.
bool WaitForRecording(const QString &Path, const QByteArray &Older, int Milliseconds)
{
    QElapsedTimer Waiting;
    Waiting.start();
    while (Waiting.elapsed() < Milliseconds) {
        const QByteArray Now = ReadFile(Path);
        if (!Now.isEmpty() && Now != Older)
            return true;
        QTest::qWait(20);
    }
    return false;
}

// A recording for the simulated card to replay: 4 channels, one second at 64,000
// samples/s, every code distinct, so that what comes back tells where it came from.
constexpr int ReplayChannels = 4;
constexpr int ReplayRate = 64000;
qint32 ReplayCode(int Instant, int Channel)
{
    return qint32((qint64(Instant) * ReplayChannels + Channel) * 131 % 16777215 - 8388607);
}

QByteArray ReplayFixture()
{
    QByteArray Text = "# sample_rate_hz: 64000\ntime_s,CH1,CH2,CH3,CH4\n";
    for (int i = 0; i < ReplayRate; ++i) {
        Text += QByteArray::number(double(i) / ReplayRate, 'f', 9);
        for (int c = 0; c < ReplayChannels; ++c)
            Text += ',' + QByteArray::number(ReplayCode(i, c) / 8388608.0 * 5.16, 'f', 7);
        Text += '\n';
    }
    return Text;
}

// Compares a recording of the replayed fixture with the fixture: the priming read
// takes 256 values, 64 instants, before the first recorded one.
QString ReplayDiffers(const QVector<qint32> &Codes)
{
    constexpr int PrimingInstants = 256 / ReplayChannels;
    for (int k = 0; k < Codes.size(); ++k) {
        const qint32 Expected = ReplayCode((PrimingInstants + k / ReplayChannels) % ReplayRate, k % ReplayChannels);
        if (Codes[k] != Expected)
            return QStringLiteral("instant %1 CH%2: %3 instead of %4").arg(k / ReplayChannels).arg(k % ReplayChannels + 1).arg(Codes[k]).arg(Expected);
    }
    return QString();
}

} // namespace

class TestRecordProcess : public QObject
{
    Q_OBJECT

private slots:
    void signalEndsRecording_data();
    void signalEndsRecording();
    void killedRecordingIsReadable_data();
    void killedRecordingIsReadable();
    void closedPipeEndsRecording_data();
    void closedPipeEndsRecording();
    void writesIntoStandardOutputByName();
    void soundIntoRedirectedStandardOutput_data();
    void soundIntoRedirectedStandardOutput();
    void lowRates_data();
    void lowRates();
    void runsInBoundedAddressSpace();
    void decimalPointUnderGermanLocale();
    void noDriver();
    void sameInEveryLocale_data();
    void sameInEveryLocale();
    void progressOnlyOnTerminal_data();
    void progressOnlyOnTerminal();
    void roundTripThroughReplay_data();
    void roundTripThroughReplay();
};

void TestRecordProcess::signalEndsRecording_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bounded");
    QTest::addColumn<int>("status");

    QTest::newRow("SIGINT (Ctrl+C), 30 s, CSV") << int(SIGINT) << "rec.csv" << true << 128 + SIGINT;
    QTest::newRow("SIGTERM, 30 s, CSV") << int(SIGTERM) << "rec.csv" << true << 128 + SIGTERM;
    QTest::newRow("SIGHUP (terminal closed), 30 s, WAV") << int(SIGHUP) << "rec.wav" << true << 128 + SIGHUP;
    QTest::newRow("SIGINT, until stopped, CSV") << int(SIGINT) << "rec.csv" << false << 0;
    QTest::newRow("SIGTERM, until stopped, WAV") << int(SIGTERM) << "rec.wav" << false << 0;
    QTest::newRow("SIGINT, until stopped, FLAC") << int(SIGINT) << "rec.flac" << false << 0;
}

// A signal ends the recording after the current read: the file is complete and
// valid, holds what was acquired, and replaced the older one.
void TestRecordProcess::signalEndsRecording()
{
    QFETCH(int, signal);
    QFETCH(QString, name);
    QFETCH(bool, bounded);
    QFETCH(int, status);

    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString Path = Dir.filePath(name);
    WriteFile(Path, "older recording\n");
    QStringList Arguments{"--output", Path};
    if (bounded)
        Arguments << "--seconds"
                  << "30";
    // Paced like a card.
    QProcess Process;
    Process.setProcessEnvironment(Environment({{"ORX_SIM_FAST", "0"}}));
    Process.start(QStringLiteral(ORX_RECORD), Arguments);
    QVERIFY(Process.waitForStarted());
    QVERIFY2(WaitForRecording(Path, "older recording\n", 20000), "the recording never took the name");
    QTest::qWait(300);
    QCOMPARE(Process.state(), QProcess::Running);

    ::kill(pid_t(Process.processId()), signal);
    QVERIFY(Process.waitForFinished(10000));
    QCOMPARE(Process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Process.readAllStandardError(), QByteArray());
    QCOMPARE(Process.exitCode(), status);
    QCOMPARE(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    if (name.endsWith(QLatin1String(".csv"))) {
        const QByteArray Text = ReadFile(Path);
        const CsvRecording Csv = ParseCsvRecording(Text);
        QVERIFY2(Csv.ok && Csv.problem.isEmpty(), qPrintable(Csv.problem));
        QVERIFY(Csv.rows.size() >= 1024);
        QVERIFY2(Text.endsWith("\n# recorded_samples_per_channel: " + QByteArray::number(Csv.rows.size()) + "\n"),
                 Text.right(100).constData());
        QCOMPARE(Csv.comments.value("duration_s"), bounded ? QByteArray("30") : QByteArray("until stopped"));
    } else {
        const SoundRecording Sound = ReadSoundRecording(Path);
        QVERIFY2(Sound.ok, qPrintable(Sound.problem));
        QCOMPARE(Sound.channels, 4);
        QVERIFY(Sound.codes.size() >= 1024 * 4);
    }
}

void TestRecordProcess::killedRecordingIsReadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("WAV") << "rec.wav";
    QTest::newRow("FLAC") << "rec.flac";
}

// Killed outright, the file holds what it held a second before, readable as it is,
// every code exact (the simulated card replays codes the test knows).
void TestRecordProcess::killedRecordingIsReadable()
{
    QFETCH(QString, name);

    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString Fixture = Dir.filePath(QStringLiteral("fixture.csv"));
    WriteFile(Fixture, ReplayFixture());
    const QString Path = Dir.filePath(name);
    QProcess Process;
    Process.setProcessEnvironment(Environment({{"ORX_SIM_FAST", "0"}, {"ORX_SIM_REPLAY", Fixture}}));
    Process.start(QStringLiteral(ORX_RECORD), {"--output", Path});
    QVERIFY(Process.waitForStarted());

    // What a reader finds while it records: more every second or so.
    QList<qsizetype> Seen;
    QElapsedTimer Waiting;
    Waiting.start();
    while (Waiting.elapsed() < 30000 && (Seen.size() < 3 || Seen.last() < 3 * ReplayRate * ReplayChannels)) {
        QTest::qWait(100);
        const SoundRecording Now = ReadSoundRecording(Path);
        if (Now.ok && !Now.codes.isEmpty() && (Seen.isEmpty() || Now.codes.size() > Seen.last()))
            Seen << Now.codes.size();
    }
    QVERIFY2(Seen.size() >= 3, "the file did not grow while recording");
    QCOMPARE(Process.state(), QProcess::Running);
    ::kill(pid_t(Process.processId()), SIGKILL);
    QVERIFY(Process.waitForFinished(10000));

    const SoundRecording Sound = ReadSoundRecording(Path);
    QVERIFY2(Sound.ok, qPrintable(Sound.problem));
    QCOMPARE(Sound.channels, ReplayChannels);
    QVERIFY2(Sound.codes.size() >= Seen.last(), qPrintable(QStringLiteral("%1 values, %2 seen before").arg(Sound.codes.size()).arg(Seen.last())));
    QCOMPARE(Sound.codes.size() % ReplayChannels, 0);
    const QString Differ = ReplayDiffers(Sound.codes);
    QVERIFY2(Differ.isEmpty(), qPrintable(Differ));
}

void TestRecordProcess::closedPipeEndsRecording_data()
{
    QTest::addColumn<bool>("bounded");
    QTest::addColumn<int>("status");
    QTest::newRow("until stopped") << false << 0;
    QTest::newRow("30 s, ended early") << true << 128 + SIGPIPE;
}

// orx-record | head: the reader going away ends the recording quietly.
void TestRecordProcess::closedPipeEndsRecording()
{
    QFETCH(bool, bounded);
    QFETCH(int, status);

    // The shell makes the pipe and reports the recorder's exit status; head leaves
    // after 2000 lines, well before 30 s.
    const QString Seconds = bounded ? QStringLiteral(" --seconds 30") : QString();
    const Run R = RunProgram(QStringLiteral("bash"),
                             {"-c", "\"$0\"" + Seconds + " | head -n 2000 > /dev/null; echo ${PIPESTATUS[0]}", ORX_RECORD},
                             Environment({{"ORX_SIM_FAST", "0"}}));
    QCOMPARE(R.err, QByteArray());
    QCOMPARE(R.status, 0);
    QCOMPARE(R.out, QByteArray::number(status) + '\n');
}

void TestRecordProcess::writesIntoStandardOutputByName()
{
    const Run R = Record({"--output", "/dev/stdout", "--seconds", "0.1"}, Environment({{"ORX_SIM_FAST", "1"}}));
    QCOMPARE(R.err, QByteArray());
    QCOMPARE(R.status, 0);
    const CsvRecording Csv = ParseCsvRecording(R.out);
    QVERIFY2(Csv.ok && Csv.problem.isEmpty(), qPrintable(Csv.problem));
    QCOMPARE(Csv.rows.size(), 6400);

    // A pipe cannot seek back to a WAV header.
    const Run Wav = Record({"--output", "/dev/stdout", "--format", "wav"}, Environment({{"ORX_SIM_FAST", "1"}}));
    QCOMPARE(Wav.status, 2);
    QVERIFY2(Wav.err.contains("cannot seek") && Wav.err.count('\n') == 1, Wav.err.constData());
    QCOMPARE(Wav.out, QByteArray());
}

void TestRecordProcess::soundIntoRedirectedStandardOutput_data()
{
    QTest::addColumn<bool>("append");
    QTest::addColumn<int>("status");
    // "> rec.wav" can seek back to the header; ">> rec.wav" writes every byte at the end.
    QTest::newRow("> file") << false << 0;
    QTest::newRow(">> file") << true << 2;
}

void TestRecordProcess::soundIntoRedirectedStandardOutput()
{
    QFETCH(bool, append);
    QFETCH(int, status);

    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("rec.wav"));
    QProcess Process;
    Process.setProcessEnvironment(Environment({{"ORX_SIM_FAST", "1"}}));
    Process.setStandardOutputFile(Path, append ? QIODevice::Append : QIODevice::Truncate);
    Process.start(QStringLiteral(ORX_RECORD), {"--format", "wav", "--seconds", "0.1"});
    QVERIFY(Process.waitForFinished(30000));
    QCOMPARE(Process.exitCode(), status);
    if (append) {
        const QByteArray Err = Process.readAllStandardError();
        QVERIFY2(Err.contains("cannot seek") && Err.count('\n') == 1, Err.constData());
        QCOMPARE(QFileInfo(Path).size(), 0);
        return;
    }
    QCOMPARE(Process.readAllStandardError(), QByteArray());
    const SoundRecording Sound = ReadSoundRecording(Path);
    QVERIFY2(Sound.ok, qPrintable(Sound.problem));
    QCOMPARE(Sound.codes.size(), 6400 * 4);
}

void TestRecordProcess::lowRates_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<int>("rows");
    // Paced like a card, below the 2,048 samples/s a whole block within 500 ms needs.
    QTest::newRow("1000/s") << 1000 << "0.6" << 600;
    QTest::newRow("1/s, the card's lowest") << 1 << "2" << 2;
}

void TestRecordProcess::lowRates()
{
    QFETCH(int, rate);
    QFETCH(QString, seconds);
    QFETCH(int, rows);

    const Run R = Record({"--rate", QString::number(rate), "--seconds", seconds}, Environment({{"ORX_SIM_FAST", "0"}}));
    QCOMPARE(R.err, QByteArray());
    QCOMPARE(R.status, 0);
    const CsvRecording Csv = ParseCsvRecording(R.out);
    QVERIFY2(Csv.ok && Csv.problem.isEmpty(), qPrintable(Csv.problem));
    QCOMPARE(Csv.rows.size(), rows);
}

// Without the sample store the recorder fits in a small address space.
void TestRecordProcess::runsInBoundedAddressSpace()
{
#if defined(ORX_UNDER_ASAN)
    QSKIP("AddressSanitizer reserves terabytes of address space for its shadow memory");
#endif
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("rec.wav"));
    QProcess Process;
    Process.setProcessEnvironment(Environment({{"ORX_SIM_FAST", "1"}, {"ORX_SIM_CHANNELS", "16"}}));
    Process.setChildProcessModifier([] {
        // ulimit -v 1000000 (kB)
        struct rlimit Limit = {1000000ul * 1024, 1000000ul * 1024};
        setrlimit(RLIMIT_AS, &Limit);
    });
    Process.start(QStringLiteral(ORX_RECORD), {"--seconds", "5", "--output", Path});
    QVERIFY(Process.waitForFinished(60000));
    QCOMPARE(Process.readAllStandardError(), QByteArray());
    QCOMPARE(Process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Process.exitCode(), 0);
    const SoundRecording Sound = ReadSoundRecording(Path);
    QVERIFY2(Sound.ok, qPrintable(Sound.problem));
    QCOMPARE(Sound.codes.size(), 5 * 64000 * 16);
}

void TestRecordProcess::decimalPointUnderGermanLocale()
{
    // The test's environment makes de_DE.UTF-8 available (LOCPATH); without it the
    // check below would pass for the wrong reason.
    const QByteArray Saved = std::setlocale(LC_NUMERIC, nullptr);
    const bool German = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    char Text[16] = {};
    std::snprintf(Text, sizeof Text, "%.1f", 1.5);
    std::setlocale(LC_NUMERIC, Saved.constData());
    QVERIFY2(German, "locale de_DE.UTF-8 not available (LOCPATH set by the test's fixture?)");
    QCOMPARE(Text, "1,5");

    const Run R = Record({"--seconds", "0.02", "--rate", "1000", "--output", "-"},
                         Environment({{"LC_NUMERIC", "de_DE.UTF-8"}, {"LC_ALL", ""}, {"ORX_SIM_FAST", "1"}}));
    QCOMPARE(R.err, QByteArray());
    QCOMPARE(R.status, 0);
    const CsvRecording Csv = ParseCsvRecording(R.out);
    QVERIFY2(Csv.ok && Csv.problem.isEmpty(), qPrintable(Csv.problem));
    QCOMPARE(Csv.columns.size(), 5);
    QCOMPARE(Csv.rows.size(), 20);
    QCOMPARE(Csv.comments.value("duration_s"), QByteArray("0.02"));
    QCOMPARE(Csv.comments.value("voltage_range_v"), QByteArray("5.16"));
}

void TestRecordProcess::noDriver()
{
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("rec.csv"));
    const Run R = Record({"--output", Path}, Environment({{"LD_LIBRARY_PATH", ORX_NO_DRIVER_DIR}}));
    QCOMPARE(R.exit, QProcess::NormalExit);
    QCOMPARE(R.status, 1);
    QVERIFY2(R.err.endsWith(": LoadDLLError\n") && R.err.count('\n') == 1, R.err.constData());
    QCOMPARE(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestRecordProcess::sameInEveryLocale_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::newRow("no locale") << QString() << QString();
    QTest::newRow("LC_ALL=C") << "LC_ALL"
                              << "C";
    QTest::newRow("LANG=POSIX") << "LANG"
                                << "POSIX";
}

// Started with no locale, the recorder writes what it writes under C.UTF-8, non-ASCII
// file names included, and nothing that is not its own.
void TestRecordProcess::sameInEveryLocale()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);

    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    QList<QPair<QString, QString>> Locale{{"ORX_SIM_FAST", "1"}};
    if (!variable.isEmpty())
        Locale.append({variable, value});
    const QStringList Short{"--seconds", "0.02", "--rate", "1000", "--output"};
    const QString Reference = Dir.filePath(QStringLiteral("C.UTF-8 \u00e4.csv"));
    const QString Recording = Dir.filePath(QStringLiteral("Aufnahme \u00e4\u00f6\u00fc \u6ce2\u5f62.csv"));
    const Run A = Record(Short + QStringList{Reference}, Environment({{"LANG", "C.UTF-8"}, {"ORX_SIM_FAST", "1"}}));
    const Run B = Record(Short + QStringList{Recording}, Environment(Locale));
    QCOMPARE(A.err, QByteArray());
    QCOMPARE(B.err, QByteArray());
    QCOMPARE(B.status, 0);
    QVERIFY2(QFile::exists(Recording), qPrintable(QDir(Dir.path()).entryList().join(", ")));
    auto WithoutStartTime = [](const QByteArray &Text) {
        QList<QByteArray> Lines = Text.split('\n');
        Lines.removeIf([](const QByteArray &Line) { return Line.startsWith("# start_time: "); });
        return Lines;
    };
    QCOMPARE(WithoutStartTime(ReadFile(Recording)), WithoutStartTime(ReadFile(Reference)));

    // The recorder's own error line names the file byte for byte as it was given.
    const QString Missing = Dir.filePath(QStringLiteral("kein Ordner \u00fc/rec.csv"));
    const Run C = Record(Short + QStringList{Missing}, Environment({{"LANG", "C.UTF-8"}}));
    const Run D = Record(Short + QStringList{Missing}, Environment(Locale));
    QCOMPARE(D.status, 1);
    QVERIFY2(D.err.contains(Missing.toUtf8()), D.err.constData());
    QCOMPARE(D.err, C.err);
}

void TestRecordProcess::progressOnlyOnTerminal_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<bool>("shown");
    QTest::newRow("terminal, 1.5 s") << true << "1.5" << true;
    QTest::newRow("terminal, 1 s") << true << "1" << false;
    QTest::newRow("pipe, 1.5 s") << false << "1.5" << false;
}

void TestRecordProcess::progressOnlyOnTerminal()
{
    QFETCH(bool, terminal);
    QFETCH(QString, seconds);
    QFETCH(bool, shown);

    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("rec.csv"));
    const QStringList Arguments{"--seconds", seconds, "--rate", "4000", "--output", Path};
    const QProcessEnvironment Env = Environment({{"ORX_SIM_FAST", "0"}});
    Run R;
    if (terminal) {
        // script(1) runs the recorder on a pseudo-terminal and copies what it shows.
        auto Quote = [](const QString &Text) { return "'" + QString(Text).replace("'", "'\\''") + "'"; };
        QStringList Command{Quote(QStringLiteral(ORX_RECORD))};
        for (const QString &Argument : Arguments)
            Command << Quote(Argument);
        R = RunProgram(QStringLiteral("script"), {"-qec", Command.join(' '), "/dev/null"}, Env);
    } else {
        R = RunProgram(QStringLiteral(ORX_RECORD), Arguments, Env);
    }
    QCOMPARE(R.status, 0);
    const QByteArray Shown = terminal ? R.out : R.err;
    if (shown) {
        // Elapsed seconds as the clock gives them, then the expected time.
        const QRegularExpression Line(
            QStringLiteral("^\rorx-record: [01]\\.[0-9] s, 4 channels of card 0, [0-9]+\\.[0-9] MB written, ends at 1\\.5 s\x1b\\[K"));
        QVERIFY2(Line.match(QString::fromLatin1(Shown)).hasMatch(), Shown.constData());
        // Cleared at the end, for whatever the shell prints next.
        QVERIFY2(Shown.endsWith("\r\x1b[K"), Shown.constData());
    } else {
        QCOMPARE(Shown, QByteArray());
    }
    QVERIFY(QFile::exists(Path));
}

void TestRecordProcess::roundTripThroughReplay_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("gain");
    QTest::addColumn<int>("replayRate");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("format");

    QTest::newRow("4 channels") << 4 << "0" << 64000 << "first.csv"
                                << "CSV";
    QTest::newRow("2 channels") << 2 << "0" << 64000 << "first.csv"
                                << "CSV";
    QTest::newRow("16 channels at gain index 2, clipped") << 16 << "2" << 64000 << "first.csv"
                                                          << "CSV";
    QTest::newRow("4 channels replayed at half the rate") << 4 << "0" << 32000 << "first.csv"
                                                          << "CSV";
    QTest::newRow("4 channels through WAV") << 4 << "0" << 64000 << "first.wav"
                                            << "WAV";
    QTest::newRow("8 channels at gain index 2 through FLAC") << 8 << "2" << 64000 << "first.flac"
                                                             << "FLAC";
}

// Record from the simulated card, replay that recording on it, record again: the
// second recording holds the first one's values, within one 24-bit step.
void TestRecordProcess::roundTripThroughReplay()
{
    QFETCH(int, channels);
    QFETCH(QString, gain);
    QFETCH(int, replayRate);
    QFETCH(QString, first);
    QFETCH(QString, format);

    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString First = Dir.filePath(first);
    const QString Second = Dir.filePath(QStringLiteral("second.csv"));
    const Run A = Record({"--seconds", "0.1", "--gain", gain, "--output", First},
                         Environment({{"ORX_SIM_CHANNELS", QString::number(channels)}, {"ORX_SIM_FAST", "1"}}));
    QCOMPARE(A.err, QByteArray());
    QCOMPARE(A.status, 0);
    // The channel count now comes from the recording, whatever ORX_SIM_CHANNELS says.
    const Run B = Record({"--seconds", "0.1", "--gain", gain, "--rate", QString::number(replayRate), "--output", Second},
                         Environment({{"ORX_SIM_REPLAY", First}, {"ORX_SIM_CHANNELS", "8"}, {"ORX_SIM_FAST", "1"}}));
    // The simulated card's one line on what it plays is all.
    QCOMPARE(B.err, "ORX simulator: ORX_SIM_REPLAY file \"" + First.toUtf8() + "\" plays on the card: " + format.toUtf8()
                        + ", " + QByteArray::number(channels)
                        + " channels at 64000 samples/s, 6400 instants (0.1 s), looping\n");
    QCOMPARE(B.status, 0);

    // The first recording's volts, row by row (time first, as in a CSV).
    QVector<QVector<double>> Rows;
    if (format == QLatin1String("CSV")) {
        const CsvRecording R1 = ParseCsvRecording(ReadFile(First));
        QVERIFY2(R1.ok && R1.problem.isEmpty(), qPrintable(R1.problem));
        QCOMPARE(R1.columns.size(), channels + 1);
        Rows = R1.rows;
    } else {
        const SoundRecording Sound = ReadSoundRecording(First);
        QVERIFY2(Sound.ok, qPrintable(Sound.problem));
        QCOMPARE(Sound.channels, channels);
        for (qsizetype k = 0; k + channels <= Sound.codes.size(); k += channels) {
            QVector<double> Row{0.0};
            for (int c = 0; c < channels; ++c)
                Row << Sound.codes[k + c] * 5.16 / 8388608.0;
            Rows << Row;
        }
    }
    const CsvRecording R2 = ParseCsvRecording(ReadFile(Second));
    QVERIFY2(R2.ok && R2.problem.isEmpty(), qPrintable(R2.problem));
    QCOMPARE(R2.columns.size(), channels + 1);
    const int N = int(Rows.size());
    QCOMPARE(N, 6400);
    QCOMPARE(R2.rows.size(), 6400 * replayRate / 64000);

    // The acquisition's priming read takes 256 values before the first recorded
    // instant, on the replaying card as on the first; each instant of the second
    // recording advances the first one by 64000 / replayRate instants, looping.
    const int Step = 64000 / replayRate;
    const int Offset = 256 / channels * Step;
    const double OneStep = 5.16 / 8388608.0;
    double Worst = 0.0;
    for (int i = 0; i < R2.rows.size(); ++i) {
        const QVector<double> &Replayed = R2.rows[i];
        const QVector<double> &Recorded = Rows[(Offset + i * Step) % N];
        for (int c = 1; c <= channels; ++c)
            Worst = qMax(Worst, qAbs(Replayed[c] - Recorded[c]));
    }
    QVERIFY2(Worst <= OneStep, qPrintable(QStringLiteral("off by %1 V").arg(Worst)));
}

QTEST_GUILESS_MAIN(TestRecordProcess)
#include "tst_recordprocess.moc"
