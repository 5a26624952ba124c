// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The recorder run in this process against the fake driver: what it writes for
// the values the card delivered, and what it refuses before touching the card.
#include "csvrecording.h"
#include "fakedriver.h"
#include "recorder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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

QByteArray ReadFile(const QString &Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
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
    void passesSettingsToCard();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void refusesUnwritableOutput_data();
    void refusesUnwritableOutput();
    void reportsDriverFailure_data();
    void reportsDriverFailure();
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
    for (const QString &Name : Folder.entryList(QDir::Files | QDir::Hidden))
        Folder.remove(Name);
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
        "ORX_DataIn(buf,2048,7)",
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
    QTest::newRow("more than the sample store") << QStringList{"--seconds", "160.001"} << "sample store";
    QTest::newRow("store overflow at a high rate") << QStringList{"--rate", "250000", "--seconds", "41"} << "sample store";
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

    QTest::newRow("no card") << QByteArray("ORX_OpenDevice") << 1 << "OpenDeviceError";
    QTest::newRow("descriptor refused") << QByteArray("ORX_GetDeviceDescriptor") << 1 << "GetDeviceDescriptorError";
    QTest::newRow("card gone before the acquisition") << QByteArray("ORX_OpenDevice") << 2 << "OpenDeviceError";
    QTest::newRow("gain refused") << QByteArray("ORX_Configure_Gain") << 2 << "GainError";
    QTest::newRow("a block read refused") << QByteArray("ORX_DataIn") << 3 << "DataInError";
}

void TestRecorder::reportsDriverFailure()
{
    QFETCH(QByteArray, entryPoint);
    QFETCH(int, nth);
    QFETCH(QString, text);

    // An older recording under the name stays as it was.
    const QString Path = dir.filePath(QStringLiteral("rec.csv"));
    QFile Old(Path);
    QVERIFY(Old.open(QIODevice::WriteOnly));
    Old.write("older recording\n");
    Old.close();

    QVERIFY(fake.refuse(entryPoint.constData(), nth));
    const Run R = Record({"--output", Path, "--seconds", "0.1"});
    QCOMPARE(R.status, RecordFailed);
    QVERIFY2(R.err.startsWith(QLatin1String("orx-record: ")) && R.err.endsWith(": " + text + "\n")
                 && R.err.count(QLatin1Char('\n')) == 1,
             qPrintable(R.err));
    QCOMPARE(ReadFile(Path), QByteArray("older recording\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"rec.csv"});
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
