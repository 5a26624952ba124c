// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// orx-record as users run it: a process of its own on the simulated card, found by
// name through LD_LIBRARY_PATH (the test's environment puts the simulated card
// first).
#include "csvrecording.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <csignal>
#include <cstdio>

#include <sys/types.h>

namespace {

struct Run {
    int status = -1;
    QProcess::ExitStatus exit = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
};

QProcessEnvironment Environment(const QList<QPair<QString, QString>> &Changes)
{
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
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

QByteArray ReadFile(const QString &Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

} // namespace

class TestRecordProcess : public QObject
{
    Q_OBJECT

private slots:
    void interruptedRunLeavesNoRecording_data();
    void interruptedRunLeavesNoRecording();
    void decimalPointUnderGermanLocale();
    void noDriver();
    void progressOnlyOnTerminal_data();
    void progressOnlyOnTerminal();
    void roundTripThroughReplay_data();
    void roundTripThroughReplay();
};

void TestRecordProcess::interruptedRunLeavesNoRecording_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("cleansUp");
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT) << true;
    QTest::newRow("SIGTERM") << int(SIGTERM) << true;
    QTest::newRow("SIGHUP (terminal closed)") << int(SIGHUP) << true;
    // Nothing can run on SIGKILL: the temporary file stays, the name is untouched.
    QTest::newRow("SIGKILL") << int(SIGKILL) << false;
}

void TestRecordProcess::interruptedRunLeavesNoRecording()
{
    QFETCH(int, signal);
    QFETCH(bool, cleansUp);

    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("rec.csv"));
    QFile Old(Path);
    QVERIFY(Old.open(QIODevice::WriteOnly));
    Old.write("older recording\n");
    Old.close();

    // Paced like a card: the run is inside the acquisition for 30 s.
    QProcess Process;
    Process.setProcessEnvironment(Environment({{"ORX_SIM_FAST", "0"}}));
    Process.start(QStringLiteral(ORX_RECORD), {"--seconds", "30", "--output", Path});
    QVERIFY(Process.waitForStarted());
    QElapsedTimer Waiting;
    Waiting.start();
    const QStringList Part{QStringLiteral("rec.csv.*.part")};
    while (QDir(Dir.path()).entryList(Part, QDir::Files).isEmpty() && Waiting.elapsed() < 20000)
        QTest::qWait(20);
    QVERIFY2(!QDir(Dir.path()).entryList(Part, QDir::Files).isEmpty(), "no temporary file appeared");
    // Well into the acquisition, not just past the file's creation.
    QTest::qWait(300);
    QCOMPARE(Process.state(), QProcess::Running);

    ::kill(pid_t(Process.processId()), signal);
    QVERIFY(Process.waitForFinished(10000));
    QCOMPARE(Process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(ReadFile(Path), QByteArray("older recording\n"));
    const QStringList Left = QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden);
    if (cleansUp)
        QCOMPARE(Left, QStringList{"rec.csv"});
    else
        QCOMPARE(Left.size(), 2);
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
        const QRegularExpression Line(QStringLiteral("^\rorx-record: sampling 4 channels of card 0: [01]\\.[0-9] of 1\\.5 s "));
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

    QTest::newRow("4 channels") << 4 << "0" << 64000;
    QTest::newRow("2 channels") << 2 << "0" << 64000;
    QTest::newRow("16 channels at gain index 2, clipped") << 16 << "2" << 64000;
    QTest::newRow("4 channels replayed at half the rate") << 4 << "0" << 32000;
}

// Record from the simulated card, replay that recording on it, record again: the
// second recording holds the first one's values, within one 24-bit step.
void TestRecordProcess::roundTripThroughReplay()
{
    QFETCH(int, channels);
    QFETCH(QString, gain);
    QFETCH(int, replayRate);

    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString First = Dir.filePath(QStringLiteral("first.csv"));
    const QString Second = Dir.filePath(QStringLiteral("second.csv"));
    const Run A = Record({"--seconds", "0.1", "--gain", gain, "--output", First},
                         Environment({{"ORX_SIM_CHANNELS", QString::number(channels)}, {"ORX_SIM_FAST", "1"}}));
    QCOMPARE(A.err, QByteArray());
    QCOMPARE(A.status, 0);
    // The channel count now comes from the recording, whatever ORX_SIM_CHANNELS says.
    const Run B = Record({"--seconds", "0.1", "--gain", gain, "--rate", QString::number(replayRate), "--output", Second},
                         Environment({{"ORX_SIM_REPLAY", First}, {"ORX_SIM_CHANNELS", "8"}, {"ORX_SIM_FAST", "1"}}));
    // The simulated card's one line on what it plays is all.
    QCOMPARE(B.err, "ORX simulator: ORX_SIM_REPLAY file \"" + First.toUtf8() + "\" plays on the card: CSV, "
                        + QByteArray::number(channels) + " channels at 64000 samples/s, 6400 instants (0.1 s), looping\n");
    QCOMPARE(B.status, 0);

    const CsvRecording R1 = ParseCsvRecording(ReadFile(First));
    const CsvRecording R2 = ParseCsvRecording(ReadFile(Second));
    QVERIFY2(R1.ok && R1.problem.isEmpty(), qPrintable(R1.problem));
    QVERIFY2(R2.ok && R2.problem.isEmpty(), qPrintable(R2.problem));
    QCOMPARE(R2.comments.value("descriptor"), R1.comments.value("descriptor"));
    QCOMPARE(R2.columns, R1.columns);
    QCOMPARE(R1.columns.size(), channels + 1);
    const int N = R1.rows.size();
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
        const QVector<double> &Recorded = R1.rows[(Offset + i * Step) % N];
        for (int c = 1; c <= channels; ++c)
            Worst = qMax(Worst, qAbs(Replayed[c] - Recorded[c]));
    }
    QVERIFY2(Worst <= OneStep, qPrintable(QStringLiteral("off by %1 V").arg(Worst)));
}

QTEST_GUILESS_MAIN(TestRecordProcess)
#include "tst_recordprocess.moc"
