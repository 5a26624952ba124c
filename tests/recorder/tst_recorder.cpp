// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The recorder run in this process against the fake driver: what it writes for
// the values the card delivered, and what it refuses before touching the card.
#include "csvrecording.h"
#include "fakedriver.h"
#include "recorder.h"
#include "soundrecording.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr double RangeV = 5.16;
constexpr double FullScale = 8388608.0;
// Values the priming read takes before the first block; they are not recorded.
constexpr int PrimingValues = 256;

// A pattern whose length (a prime) shares no factor with any channel count or
// block length, so that every recorded value tells which raw value it came from
// and a value taken from the wrong channel or instant shows. It starts with both
// ends of full scale, right where the first recorded instant is.
QVector<qint32> DistinctPattern()
{
    constexpr int Length = 4099;
    QVector<qint32> Pattern(Length);
    for (int k = 0; k < Length; ++k)
        Pattern[k] = qint32((qint64(k) * 1000003) % 16777217 - 8388608);
    Pattern[PrimingValues] = 8388608;
    Pattern[PrimingValues + 1] = -8388608;
    return Pattern;
}

struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run Record(const QStringList &Options)
{
    Run R;
    QTextStream Out(&R.out);
    QTextStream Err(&R.err);
    R.status = RunRecorder(QStringList{QStringLiteral("orx-record")} + Options, Out, Err);
    Out.flush();
    Err.flush();
    return R;
}

// The code a 24-bit file holds for Raw: +2^23 does not fit and becomes 2^23 - 1.
qint32 StoredCode(qint32 Raw)
{
    return Raw > 8388607 ? 8388607 : Raw;
}

// Compares a recording's codes, instant by instant from the first, with what the
// fake card delivered after the priming read; empty when they agree.
QString CodesDiffer(const QVector<qint32> &Codes, const QVector<qint32> &Pattern, int Channels)
{
    for (int k = 0; k < Codes.size(); ++k) {
        const qint32 Raw = Pattern[(PrimingValues + k) % Pattern.size()];
        if (Codes[k] != StoredCode(Raw))
            return QStringLiteral("instant %1 CH%2: code %3 for raw %4").arg(k / Channels).arg(k % Channels + 1).arg(Codes[k]).arg(Raw);
    }
    return QString();
}

// Runs the recorder with the process's file-size limit at Bytes, as a full disk
// would stop it (the recorder takes the limit's signal as a failed write).
Run RecordWithSizeLimit(const QStringList &Options, rlim_t Bytes)
{
    struct rlimit Saved;
    getrlimit(RLIMIT_FSIZE, &Saved);
    struct rlimit Limited = Saved;
    Limited.rlim_cur = Bytes;
    setrlimit(RLIMIT_FSIZE, &Limited);
    Run R = Record(Options);
    setrlimit(RLIMIT_FSIZE, &Saved);
    return R;
}

bool IsRoot()
{
    return geteuid() == 0;
}

} // namespace

class TestRecorder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void recordsDeliveredValues_data();
    void recordsDeliveredValues();
    void csvByteForByte();
    void recordsExactCodes_data();
    void recordsExactCodes();
    void passesSettingsToCard();
    void cutsToWholeInstantWhenFull_data();
    void cutsToWholeInstantWhenFull();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void refusesUnwritableOutput_data();
    void refusesUnwritableOutput();
    void reportsDriverFailure_data();
    void reportsDriverFailure();
    void refusesFlacBeyondEightChannels();
    void writesThroughLinks();
    void refusesLinkOfAnotherUserInSharedFolder();
    void keepsModeAndOwner_data();
    void keepsModeAndOwner();
    void refusesReadOnlyFile();
    void longestName();
    void writesIntoDevices_data();
    void writesIntoDevices();
    void writesIntoFifo();
    void refusesSoundIntoFifo();
    void helpAndVersion();

private:
    FakeDriver fake;
    QTemporaryDir dir;
};

void TestRecorder::initTestCase()
{
    QVERIFY2(fake.isLoaded(), "the fake driver must come first on LD_LIBRARY_PATH");
    QVERIFY(dir.isValid());
    QCoreApplication::setApplicationName(QStringLiteral("orx-record"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.0-test"));
}

void TestRecorder::init()
{
    fake.reset();
    QDir Folder(dir.path());
    for (const QString &Name : Folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        Folder.remove(Name);
    QDir(Folder.filePath(QStringLiteral("shared"))).removeRecursively();
}

void TestRecorder::recordsDeliveredValues_data()
{
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<int>("samples");

    // Block boundaries: one whole block, one instant into a second block, a
    // count that ends inside a block; rates that give inexact time stamps too.
    QTest::newRow("2 channels, one instant past a block") << QByteArray("FAKECARD-2") << 2 << 1025 << "1" << 1025;
    QTest::newRow("4 channels, one whole block") << QByteArray("FAKECARD-4") << 4 << 1024 << "1" << 1024;
    QTest::newRow("8 channels, 2.5 blocks") << QByteArray("FAKECARD-8") << 8 << 1000 << "2.56" << 2560;
    QTest::newRow("16 channels, rate 3000") << QByteArray("FAKECARD16") << 16 << 3000 << "1.5" << 4500;
    QTest::newRow("digit 3: four channels") << QByteArray("FAKECARD-3") << 4 << 777 << "1" << 777;
    QTest::newRow("short descriptor: four channels") << QByteArray("FAKE") << 4 << 64000 << "0.05" << 3200;
}

void TestRecorder::recordsDeliveredValues()
{
    QFETCH(QByteArray, descriptor);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(QString, seconds);
    QFETCH(int, samples);

    const QVector<qint32> Pattern = DistinctPattern();
    fake.setRawPattern(Pattern);
    fake.setDescriptor(descriptor);
    const QString Path = dir.filePath(QStringLiteral("rec.csv"));
    const QDateTime Before = QDateTime::currentDateTime().addSecs(-1);
    const Run R = Record({"--output", Path, "--rate", QString::number(rate), "--seconds", seconds});
    QCOMPARE(R.err, QString());
    QCOMPARE(R.status, RecordSucceeded);

    const CsvRecording Csv = ParseCsvRecording(ReadFile(Path));
    QVERIFY2(Csv.ok && Csv.problem.isEmpty(), qPrintable(Csv.problem));
    QCOMPARE(Csv.comments.value("descriptor"), descriptor.left(10));
    QCOMPARE(Csv.comments.value("sample_rate_hz"), QByteArray::number(rate));
    QCOMPARE(Csv.comments.value("duration_s"), seconds.toUtf8());
    QCOMPARE(Csv.comments.value("samples_per_channel"), QByteArray::number(samples));
    QCOMPARE(Csv.comments.value("voltage_range_v"), QByteArray("5.16"));
    QCOMPARE(Csv.comments.value("gain_index"), QByteArray("0"));
    const QDateTime Start = QDateTime::fromString(QString::fromUtf8(Csv.comments.value("start_time")), Qt::ISODateWithMs);
    QVERIFY2(Start.isValid() && Start >= Before && Start <= QDateTime::currentDateTime(),
             Csv.comments.value("start_time").constData());

    QByteArrayList Columns{"time_s"};
    for (int j = 1; j <= channels; ++j)
        Columns << "CH" + QByteArray::number(j);
    QCOMPARE(Csv.columns, Columns);
    QCOMPARE(Csv.rows.size(), samples);

    // Every value of every instant, the first and the last included.
    for (int i = 0; i < samples; ++i) {
        const QVector<double> &Row = Csv.rows[i];
        if (qAbs(Row[0] - double(i) / rate) > 0.5e-9 + 1e-13)
            QFAIL(qPrintable(QStringLiteral("instant %1 stamped %2 s").arg(i).arg(Row[0], 0, 'g', 12)));
        for (int j = 0; j < channels; ++j) {
            const qint32 Raw = Pattern[(PrimingValues + i * channels + j) % Pattern.size()];
            const double Exact = Raw / FullScale * RangeV;
            // Seven decimals: within half of the last one, and the same 24-bit code.
            if (qAbs(Row[j + 1] - Exact) > 0.5e-7 + 1e-12 || qRound64(Row[j + 1] / RangeV * FullScale) != Raw)
                QFAIL(qPrintable(QStringLiteral("instant %1 CH%2: %3 V recorded for raw %4 (%5 V)")
                                     .arg(i)
                                     .arg(j + 1)
                                     .arg(Row[j + 1], 0, 'g', 12)
                                     .arg(Raw)
                                     .arg(Exact, 0, 'g', 12)));
        }
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"rec.csv"});
}

void TestRecorder::passesSettingsToCard()
{
    fake.setDescriptor("FAKECARD-2");
    fake.setOpenResult(7);
    const Run R = Record({"-o", dir.filePath(QStringLiteral("rec.csv")), "--gain", "3", "--device", "2", "--rate",
                          "2048", "--seconds", "0.5"});
    QCOMPARE(R.status, RecordSucceeded);
    // The descriptor first, then the acquisition as the window makes it.
    const QStringList Expected{
        "ORX_OpenDevice(2)",
        "ORX_GetDeviceDescriptor(buf,64,7)",
        "ORX_CloseDevice(7)",
        "ORX_OpenDevice(2)",
        "ORX_Stop(7)",
        "ORX_Configure(2048,0,7)",
        "ORX_Configure_Gain(1,3,7)",
        "ORX_Configure_Gain(2,3,7)",
        "ORX_TimeOut(500,7)",
        "ORX_Start(7)",
        "ORX_DataIn(buf,256,7)",
        // A quarter of a second per read at 2048/s: half the whole block.
        "ORX_DataIn(buf,1024,7)",
        "ORX_DataIn(buf,1024,7)",
        "ORX_Stop(7)",
        "ORX_CloseDevice(7)",
    };
    QCOMPARE(fake.calls(), Expected);
    const CsvRecording Csv = ParseCsvRecording(ReadFile(dir.filePath(QStringLiteral("rec.csv"))));
    QCOMPARE(Csv.comments.value("gain_index"), QByteArray("3"));
    QCOMPARE(Csv.rows.size(), 1024);
}

void TestRecorder::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mentions");

    QTest::newRow("unknown option") << QStringList{"--frequency", "5"} << "frequency";
    QTest::newRow("option without its value") << QStringList{"--seconds"} << "seconds";
    QTest::newRow("stray argument") << QStringList{"rec.csv"} << "rec.csv";
    QTest::newRow("zero seconds") << QStringList{"--seconds", "0"} << "--seconds";
    QTest::newRow("negative seconds") << QStringList{"--seconds", "-2"} << "--seconds";
    QTest::newRow("seconds not a number") << QStringList{"--seconds", "ten"} << "--seconds";
    QTest::newRow("seconds with a decimal comma") << QStringList{"--seconds", "1,5"} << "--seconds";
    QTest::newRow("infinite seconds") << QStringList{"--seconds", "inf"} << "--seconds";
    QTest::newRow("NaN seconds") << QStringList{"--seconds", "nan"} << "--seconds";
    QTest::newRow("more instants than are counted") << QStringList{"--seconds", "1e300"} << "--seconds";
    QTest::newRow("unknown format") << QStringList{"--format", "mp3"} << "--format";
    QTest::newRow("format without its value") << QStringList{"--format"} << "format";
    QTest::newRow("negative rate") << QStringList{"--rate", "-64000"} << "--rate";
    QTest::newRow("zero rate") << QStringList{"--rate", "0"} << "--rate";
    QTest::newRow("fractional rate") << QStringList{"--rate", "1000.5"} << "--rate";
    QTest::newRow("rate beyond int") << QStringList{"--rate", "4294967296"} << "--rate";
    QTest::newRow("gain above 7") << QStringList{"--gain", "8"} << "--gain";
    QTest::newRow("negative gain") << QStringList{"--gain", "-1"} << "--gain";
    QTest::newRow("negative device") << QStringList{"--device", "-1"} << "--device";
    QTest::newRow("newline in a value") << QStringList{"--gain", "1\nx"} << "--gain";
}

void TestRecorder::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, mentions);

    const QString Path = dir.filePath(QStringLiteral("rec.csv"));
    const Run R = Record(QStringList{"--output", Path} + arguments);
    QCOMPARE(R.status, RecordBadUsage);
    QVERIFY2(R.err.startsWith(QLatin1String("orx-record: ")) && R.err.count(QLatin1Char('\n')) == 1
                 && R.err.endsWith(QLatin1Char('\n')),
             qPrintable(R.err));
    QVERIFY2(R.err.contains(mentions), qPrintable(R.err));
    QCOMPARE(fake.calls(), QStringList());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestRecorder::refusesUnwritableOutput_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing folder") << QStringLiteral("no-such-folder/rec.csv");
    QTest::newRow("a folder") << QStringLiteral(".");
}

void TestRecorder::refusesUnwritableOutput()
{
    QFETCH(QString, path);
    const QString Path = dir.filePath(path);
    const Run R = Record({"--output", Path});
    QCOMPARE(R.status, RecordFailed);
    QVERIFY2(R.err.startsWith(QLatin1String("orx-record: cannot write \"") + Path) && R.err.count(QLatin1Char('\n')) == 1,
             qPrintable(R.err));
    // Known before the card was asked for anything.
    QCOMPARE(fake.calls(), QStringList());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestRecorder::reportsDriverFailure_data()
{
    QTest::addColumn<QByteArray>("entryPoint");
    QTest::addColumn<int>("nth");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("acquired");

    // Until a read is in, an older recording under the name stays as it was; after
    // it, the file holds every instant acquired.
    QTest::newRow("no card") << QByteArray("ORX_OpenDevice") << 1 << "OpenDeviceError" << 0;
    QTest::newRow("descriptor refused") << QByteArray("ORX_GetDeviceDescriptor") << 1 << "GetDeviceDescriptorError" << 0;
    QTest::newRow("card gone before the acquisition") << QByteArray("ORX_OpenDevice") << 2 << "OpenDeviceError" << 0;
    QTest::newRow("gain refused") << QByteArray("ORX_Configure_Gain") << 2 << "GainError" << 0;
    QTest::newRow("the first block refused") << QByteArray("ORX_DataIn") << 2 << "DataInError" << 0;
    QTest::newRow("the third block refused") << QByteArray("ORX_DataIn") << 4 << "DataInError" << 2048;
}

void TestRecorder::reportsDriverFailure()
{
    QFETCH(QByteArray, entryPoint);
    QFETCH(int, nth);
    QFETCH(QString, text);
    QFETCH(int, acquired);

    const QString Path = dir.filePath(QStringLiteral("rec.csv"));
    WriteFile(Path, "older recording\n");
    const QVector<qint32> Pattern = DistinctPattern();
    fake.setRawPattern(Pattern);

    QVERIFY(fake.refuse(entryPoint.constData(), nth));
    const Run R = Record({"--output", Path, "--seconds", "0.1"});
    QCOMPARE(R.status, RecordFailed);
    QVERIFY2(R.err.startsWith(QLatin1String("orx-record: ")) && R.err.endsWith(": " + text + "\n")
                 && R.err.count(QLatin1Char('\n')) == 1,
             qPrintable(R.err));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"rec.csv"});
    // The card is left closed whatever failed.
    QCOMPARE(fake.closeCount(), fake.openCount());
    if (acquired == 0) {
        QCOMPARE(ReadFile(Path), QByteArray("older recording\n"));
        return;
    }
    const CsvRecording Csv = ParseCsvRecording(ReadFile(Path));
    QVERIFY2(Csv.ok && Csv.problem.isEmpty(), qPrintable(Csv.problem));
    QCOMPARE(Csv.rows.size(), acquired);
    QCOMPARE(Csv.comments.value("samples_per_channel"), QByteArray("6400"));
    QVERIFY(ReadFile(Path).endsWith("\n# recorded_samples_per_channel: " + QByteArray::number(acquired) + "\n"));
}

// A complete fixed-duration CSV, every byte but the start time's: the format that
// scripts written for earlier versions read.
void TestRecorder::csvByteForByte()
{
    // Eight values: the priming read's 256 (at 1000/s they fit one read) end where
    // the pattern starts again.
    fake.setRawPattern({8388608, -8388608, 1, -1, 0, 4194304, 1000, -7777777});
    fake.setDescriptor("FAKECARD-2");
    const QString Path = dir.filePath(QStringLiteral("rec.csv"));
    const Run R = Record({"--output", Path, "--rate", "1000", "--seconds", "0.004"});
    QCOMPARE(R.err, QString());
    QCOMPARE(R.status, RecordSucceeded);
    QByteArrayList Lines = ReadFile(Path).split('\n');
    QVERIFY(Lines.size() > 8 && Lines[7].startsWith("# start_time: "));
    Lines[7] = "# start_time: -";
    QCOMPARE(Lines.join('\n'), QByteArray("# ORX-TK recording (orx-record 0.0-test)\n"
                                          "# descriptor: FAKECARD-2\n"
                                          "# sample_rate_hz: 1000\n"
                                          "# duration_s: 0.004\n"
                                          "# samples_per_channel: 4\n"
                                          "# voltage_range_v: 5.16\n"
                                          "# gain_index: 0\n"
                                          "# start_time: -\n"
                                          "time_s,CH1,CH2\n"
                                          "0.000000000,5.1600000,-5.1600000\n"
                                          "0.001000000,0.0000006,-0.0000006\n"
                                          "0.002000000,0.0000000,2.5800000\n"
                                          "0.003000000,0.0006151,-4.7842657\n"));
}

void TestRecorder::recordsExactCodes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("format");

    const QStringList None;
    QTest::newRow("WAV, 2 channels") << "rec.wav" << None << QByteArray("FAKECARD-2") << 2 << int(SF_FORMAT_WAVEX);
    QTest::newRow("WAV, 16 channels") << "rec.wav" << None << QByteArray("FAKECARD16") << 16 << int(SF_FORMAT_WAVEX);
    QTest::newRow("WAV by --format, any extension") << "rec.dat" << QStringList{"--format", "wav"} << QByteArray("FAKECARD-4") << 4 << int(SF_FORMAT_WAVEX);
    QTest::newRow("WAV by an upper-case extension") << "REC.WAV" << None << QByteArray("FAKECARD-4") << 4 << int(SF_FORMAT_WAVEX);
    QTest::newRow("FLAC, 4 channels") << "rec.flac" << None << QByteArray("FAKECARD-4") << 4 << int(SF_FORMAT_FLAC);
    QTest::newRow("FLAC, 8 channels") << "rec.flac" << None << QByteArray("FAKECARD-8") << 8 << int(SF_FORMAT_FLAC);
}

// Every code the card delivered comes back from the file, through libsndfile as
// any reader would get it; the comment carries the CSV's lines and the scale.
void TestRecorder::recordsExactCodes()
{
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, descriptor);
    QFETCH(int, channels);
    QFETCH(int, format);

    const QVector<qint32> Pattern = DistinctPattern();
    fake.setRawPattern(Pattern);
    fake.setDescriptor(descriptor);
    const QString Path = dir.filePath(name);
    const Run R = Record(QStringList{"--output", Path, "--rate", "10000", "--seconds", "1.0001"} + options);
    QCOMPARE(R.err, QString());
    QCOMPARE(R.status, RecordSucceeded);

    const SoundRecording Sound = ReadSoundRecording(Path);
    QVERIFY2(Sound.ok, qPrintable(Sound.problem));
    QCOMPARE(Sound.format, format);
    QCOMPARE(Sound.channels, channels);
    QCOMPARE(Sound.sampleRate, 10000);
    QCOMPARE(Sound.codes.size(), 10001 * channels);
    const QString Differ = CodesDiffer(Sound.codes, Pattern, channels);
    QVERIFY2(Differ.isEmpty(), qPrintable(Differ));
    // Under 4 GB it closes as plain WAV, not RF64.
    if (format != SF_FORMAT_FLAC)
        QCOMPARE(ReadFile(Path).left(4), QByteArray("RIFF"));

    QVERIFY2(Sound.comment.startsWith("# ORX-TK recording (orx-record 0.0-test)\n# descriptor: " + descriptor.left(10) + "\n"),
             Sound.comment.constData());
    for (const QByteArray &Line : {QByteArray("\n# sample_rate_hz: 10000\n"), QByteArray("\n# duration_s: 1.0001\n"),
                                   QByteArray("\n# samples_per_channel: 10001\n"), QByteArray("\n# gain_index: 0\n")})
        QVERIFY2(Sound.comment.contains(Line), Line.constData());
    QVERIFY2(Sound.comment.endsWith("\n# volts_per_code: 6.151199340820313e-07\n"), Sound.comment.constData());
}

void TestRecorder::cutsToWholeInstantWhenFull_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("limit");

    // Both limits fall inside a read, after a few reads are in.
    QTest::newRow("CSV") << "rec.csv" << 200001;
    QTest::newRow("WAV") << "rec.wav" << 100001;
}

// A disk that fills mid-recording (here: a file-size limit) ends the recording with
// the system's text; the file holds whole instants only, each of them right.
void TestRecorder::cutsToWholeInstantWhenFull()
{
    QFETCH(QString, name);
    QFETCH(int, limit);

    const QVector<qint32> Pattern = DistinctPattern();
    fake.setRawPattern(Pattern);
    const QString Path = dir.filePath(name);
    const Run R = RecordWithSizeLimit({"--output", Path, "--seconds", "10"}, rlim_t(limit));
    QCOMPARE(R.status, RecordFailed);
    QCOMPARE(R.err, QStringLiteral("orx-record: writing \"%1\" failed: %2\n").arg(Path, QString::fromLocal8Bit(strerror(EFBIG))));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    const QByteArray Bytes = ReadFile(Path);
    QVERIFY2(Bytes.size() <= limit && Bytes.size() > limit / 2, qPrintable(QString::number(Bytes.size())));
    if (name.endsWith(QLatin1String(".csv"))) {
        QVERIFY(Bytes.endsWith('\n'));
        const CsvRecording Csv = ParseCsvRecording(Bytes);
        QVERIFY2(Csv.ok && Csv.problem.isEmpty(), qPrintable(Csv.problem));
        QVERIFY(Csv.rows.size() > 1024);
        QCOMPARE(Csv.rows.last().size(), 5);
        const int Last = int(Csv.rows.size()) - 1;
        const qint32 Raw = Pattern[(PrimingValues + Last * 4 + 3) % Pattern.size()];
        QCOMPARE(qRound64(Csv.rows.last()[4] / RangeV * FullScale), qint64(Raw));
    } else {
        const SoundRecording Sound = ReadSoundRecording(Path);
        QVERIFY2(Sound.ok, qPrintable(Sound.problem));
        QVERIFY(Sound.codes.size() > 1024 * 4);
        const QString Differ = CodesDiffer(Sound.codes, Pattern, 4);
        QVERIFY2(Differ.isEmpty(), qPrintable(Differ));
        // Nothing after the last whole frame: the header and the frames are the file.
        const qsizetype DataBytes = Sound.codes.size() * 3;
        QVERIFY(Bytes.size() - DataBytes < 1024);
        QCOMPARE(Bytes.mid(Bytes.size() - DataBytes - 8, 4), QByteArray("data"));
    }
}

void TestRecorder::refusesFlacBeyondEightChannels()
{
    fake.setDescriptor("FAKECARD16");
    const QString Path = dir.filePath(QStringLiteral("rec.flac"));
    const Run R = Record({"--output", Path});
    QCOMPARE(R.status, RecordBadUsage);
    QVERIFY2(R.err.contains(QLatin1String("16 channels")) && R.err.count(QLatin1Char('\n')) == 1, qPrintable(R.err));
    // The descriptor was read, and nothing was acquired.
    QVERIFY(!fake.calls().filter(QStringLiteral("ORX_DataIn")).size());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestRecorder::writesThroughLinks()
{
    // A relative link to a link: both stay links, the file at the end gets the recording.
    const QString Target = dir.filePath(QStringLiteral("target.csv"));
    WriteFile(Target, "older recording\n");
    QVERIFY(QFile::link(QStringLiteral("target.csv"), dir.filePath(QStringLiteral("middle"))));
    QVERIFY(QFile::link(QStringLiteral("middle"), dir.filePath(QStringLiteral("rec.csv"))));
    const Run R = Record({"--output", dir.filePath(QStringLiteral("rec.csv")), "--seconds", "0.01"});
    QCOMPARE(R.err, QString());
    QCOMPARE(R.status, RecordSucceeded);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("rec.csv"))).isSymLink());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("middle"))).isSymLink());
    QCOMPARE(ParseCsvRecording(ReadFile(Target)).rows.size(), 640);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);

    // A link to a file yet to be made makes it there.
    QVERIFY(QFile::link(QStringLiteral("new.csv"), dir.filePath(QStringLiteral("dangling"))));
    QCOMPARE(Record({"--output", dir.filePath(QStringLiteral("dangling")), "--seconds", "0.01"}).status, RecordSucceeded);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("dangling"))).isSymLink());
    QCOMPARE(ParseCsvRecording(ReadFile(dir.filePath(QStringLiteral("new.csv")))).rows.size(), 640);
}

void TestRecorder::refusesLinkOfAnotherUserInSharedFolder()
{
    if (!IsRoot())
        QSKIP("giving a link to another user needs root");
    // A /tmp of its own: sticky and world-writable, with another user's link in it.
    const QString Shared = dir.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(Shared));
    QCOMPARE(chmod(QFile::encodeName(Shared).constData(), 01777), 0);
    const QString Target = dir.filePath(QStringLiteral("victim.csv"));
    WriteFile(Target, "someone's file\n");
    const QString Link = Shared + QStringLiteral("/rec.csv");
    QVERIFY(QFile::link(Target, Link));
    QCOMPARE(lchown(QFile::encodeName(Link).constData(), 12345, 12345), 0);

    const Run R = Record({"--output", Link});
    QCOMPARE(R.status, RecordFailed);
    QVERIFY2(R.err.contains(QLatin1String("shared folder")) && R.err.count(QLatin1Char('\n')) == 1, qPrintable(R.err));
    QCOMPARE(fake.calls(), QStringList());
    QCOMPARE(ReadFile(Target), QByteArray("someone's file\n"));

    // The folder's owner's link is followed.
    QCOMPARE(lchown(QFile::encodeName(Link).constData(), 0, 0), 0);
    QCOMPARE(chown(QFile::encodeName(Shared).constData(), 0, 0), 0);
    QCOMPARE(Record({"--output", Link, "--seconds", "0.01"}).status, RecordSucceeded);
    QCOMPARE(ParseCsvRecording(ReadFile(Target)).rows.size(), 640);
}

void TestRecorder::keepsModeAndOwner_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("owner");
    QTest::newRow("private") << 0600 << -1;
    QTest::newRow("group-readable, another user's") << 0640 << 12345;
    QTest::newRow("group-writable") << 0664 << -1;
}

void TestRecorder::keepsModeAndOwner()
{
    QFETCH(int, mode);
    QFETCH(int, owner);
    if (owner >= 0 && !IsRoot())
        QSKIP("giving a file to another user needs root");

    const QString Path = dir.filePath(QStringLiteral("rec.csv"));
    const QByteArray Name = QFile::encodeName(Path);
    WriteFile(Path, "older recording\n");
    QCOMPARE(chmod(Name.constData(), mode_t(mode)), 0);
    if (owner >= 0)
        QCOMPARE(chown(Name.constData(), uid_t(owner), gid_t(owner)), 0);
    struct stat Before;
    QCOMPARE(stat(Name.constData(), &Before), 0);

    QCOMPARE(Record({"--output", Path, "--seconds", "0.01"}).status, RecordSucceeded);
    struct stat After;
    QCOMPARE(stat(Name.constData(), &After), 0);
    QVERIFY(After.st_ino != Before.st_ino); // replaced, not written into
    QCOMPARE(int(After.st_mode & 07777), mode);
    QCOMPARE(After.st_uid, Before.st_uid);
    QCOMPARE(After.st_gid, Before.st_gid);
    QCOMPARE(ParseCsvRecording(ReadFile(Path)).rows.size(), 640);
}

void TestRecorder::refusesReadOnlyFile()
{
    const QString Path = dir.filePath(QStringLiteral("rec.csv"));
    WriteFile(Path, "older recording\n");
    QCOMPARE(chmod(QFile::encodeName(Path).constData(), 0444), 0);
    const Run R = Record({"--output", Path});
    QCOMPARE(R.status, RecordFailed);
    QVERIFY2(R.err.contains(QLatin1String("read-only")) && R.err.count(QLatin1Char('\n')) == 1, qPrintable(R.err));
    QCOMPARE(fake.calls(), QStringList());
    QCOMPARE(ReadFile(Path), QByteArray("older recording\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"rec.csv"});
}

void TestRecorder::longestName()
{
    // The temporary beside it must fit as well as a name of the longest length.
    const QString Name = QString(251, QLatin1Char('r')) + QStringLiteral(".wav");
    const QString Path = dir.filePath(Name);
    WriteFile(Path, "older recording\n");
    const Run R = Record({"--output", Path, "--seconds", "0.01"});
    QCOMPARE(R.err, QString());
    QCOMPARE(R.status, RecordSucceeded);
    QCOMPARE(ReadSoundRecording(Path).codes.size(), 640 * 4);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{Name});
}

void TestRecorder::writesIntoDevices_data()
{
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    // Private nodes of the kernel's memory devices (major 1): null and full.
    QTest::newRow("null, CSV") << 3 << "csv" << RecordSucceeded << QString();
    QTest::newRow("null, WAV: it can seek") << 3 << "wav" << RecordSucceeded << QString();
    QTest::newRow("full, CSV") << 7 << "csv" << RecordFailed << QString::fromLocal8Bit(strerror(ENOSPC));
}

// A device is written into, and stays the device it was.
void TestRecorder::writesIntoDevices()
{
    QFETCH(int, minor);
    QFETCH(QString, format);
    QFETCH(int, status);
    QFETCH(QString, error);
    if (!IsRoot())
        QSKIP("making a device node needs root");

    const QString Node = dir.filePath(QStringLiteral("device"));
    const QByteArray Name = QFile::encodeName(Node);
    QCOMPARE(mknod(Name.constData(), S_IFCHR | 0666, makedev(1, unsigned(minor))), 0);
    const QString Link = dir.filePath(QStringLiteral("rec.") + format);
    QVERIFY(QFile::link(Node, Link));
    const Run R = Record({"--output", Link, "--seconds", "0.1"});
    QCOMPARE(R.status, status);
    if (!error.isEmpty())
        QVERIFY2(R.err.endsWith(": " + error + "\n") && R.err.count(QLatin1Char('\n')) == 1, qPrintable(R.err));
    else
        QCOMPARE(R.err, QString());
    struct stat After;
    QCOMPARE(stat(Name.constData(), &After), 0);
    QVERIFY(S_ISCHR(After.st_mode));
    QCOMPARE(After.st_rdev, makedev(1, unsigned(minor)));
    QVERIFY(QFileInfo(Link).isSymLink());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

void TestRecorder::writesIntoFifo()
{
    const QString Fifo = dir.filePath(QStringLiteral("rec.csv"));
    QCOMPARE(mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    QByteArray Received;
    std::thread Reader([&] {
        QFile In(Fifo);
        if (In.open(QIODevice::ReadOnly))
            Received = In.readAll();
    });
    const Run R = Record({"--output", Fifo, "--seconds", "0.1"});
    Reader.join();
    QCOMPARE(R.err, QString());
    QCOMPARE(R.status, RecordSucceeded);
    QCOMPARE(ParseCsvRecording(Received).rows.size(), 6400);
    QVERIFY(QFileInfo(Fifo).isFile() == false);
    struct stat After;
    QCOMPARE(stat(QFile::encodeName(Fifo).constData(), &After), 0);
    QVERIFY(S_ISFIFO(After.st_mode));
}

void TestRecorder::refusesSoundIntoFifo()
{
    const QString Fifo = dir.filePath(QStringLiteral("rec.wav"));
    QCOMPARE(mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    const Run R = Record({"--output", Fifo});
    QCOMPARE(R.status, RecordBadUsage);
    QVERIFY2(R.err.contains(QLatin1String("cannot seek")) && R.err.count(QLatin1Char('\n')) == 1, qPrintable(R.err));
    QCOMPARE(fake.calls(), QStringList());
}

void TestRecorder::helpAndVersion()
{
    const Run Help = Record({"--help"});
    QCOMPARE(Help.status, RecordSucceeded);
    for (const char *Option : {"--output", "--seconds", "--rate", "--gain", "--device", "--version"})
        QVERIFY2(Help.out.contains(QLatin1String(Option)), Option);
    const Run Version = Record({"--version"});
    QCOMPARE(Version.status, RecordSucceeded);
    QCOMPARE(Version.out, QStringLiteral("orx-record 0.0-test\n"));
    QCOMPARE(fake.calls(), QStringList());
}

QTEST_GUILESS_MAIN(TestRecorder)
#include "tst_recorder.moc"
