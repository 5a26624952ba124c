// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include <QTest>

#include <climits>

#include "fakedriver.h"
#include "operations.h"

namespace {

// The acquisition the sequence tests make: four channels with distinct gains,
// 2048 samples per channel, so exactly two blocks.
constexpr int SequenceRate = 2048;
constexpr double SequenceTime = 1.0;
constexpr int SequenceChannels = 4;

// What the card sees during that acquisition when nothing is refused.
QStringList SequenceCalls(int Handle, int DIOMode)
{
    const QString H = QString::number(Handle);
    QStringList Calls{
        QStringLiteral("ORX_OpenDevice(0)"),
        "ORX_Stop(" + H + ")",
        "ORX_Configure(2048," + QString::number(DIOMode) + "," + H + ")",
        "ORX_Configure_Gain(1,3," + H + ")",
        "ORX_Configure_Gain(2,1," + H + ")",
        "ORX_Configure_Gain(3,4," + H + ")",
        "ORX_Configure_Gain(4,1," + H + ")",
        "ORX_TimeOut(500," + H + ")",
    };
    if (DIOMode != 2)
        Calls << "ORX_Start(" + H + ")";
    Calls << "ORX_DataIn(buf,256," + H + ")"
          << "ORX_DataIn(buf,4096," + H + ")"
          << "ORX_DataIn(buf,4096," + H + ")"
          << "ORX_Stop(" + H + ")"
          << "ORX_CloseDevice(" + H + ")";
    return Calls;
}

int SequenceAcquisition(int DIOMode)
{
    int GainIndexArray[16] = {3, 1, 4, 1};
    return DataIn(SequenceRate, SequenceTime, SequenceChannels, DIOMode, 5.16, GainIndexArray, 0);
}

// A pattern that never repeats within one test acquisition, so every stored
// value tells which raw value it came from.
constexpr int RampLength = 32768;
qint32 Ramp(int Index)
{
    return qint32(Index % RampLength) - RampLength / 2;
}

QVector<qint32> RampPattern()
{
    QVector<qint32> Pattern(RampLength);
    for (int k = 0; k < RampLength; ++k)
        Pattern[k] = Ramp(k);
    return Pattern;
}

// Checks that rows [0, Channels) hold Stored samples of a ramp acquisition at 5.16 V
// and that nothing else in the watched corner changed. Each stored value is checked
// against the raw value it must come from: the first read's 256 values are
// skipped, then the blocks follow each other without gaps.
bool StoreHolds(int Channels, int Stored, QByteArray *Why)
{
    for (int j = 0; j < WatchedRows; ++j) {
        for (int n = 0; n < WatchedSamples; ++n) {
            const double Value = Voltage[j][n];
            const bool Written = j < Channels && n < Stored;
            if (!Written && Value != StoreSentinel) {
                *Why = QByteArray("Voltage[") + QByteArray::number(j) + "][" + QByteArray::number(n)
                       + "] was overwritten";
                return false;
            }
            if (Written && Value == StoreSentinel) {
                *Why = QByteArray("Voltage[") + QByteArray::number(j) + "][" + QByteArray::number(n)
                       + "] was not written";
                return false;
            }
            if (Written) {
                const double Expected = Ramp(256 + n * Channels + j) / 8388608.0 * 5.16;
                if (Value != Expected) {
                    *Why = QByteArray("Voltage[") + QByteArray::number(j) + "][" + QByteArray::number(n)
                           + "] = " + QByteArray::number(Value, 'g', 17) + ", expected "
                           + QByteArray::number(Expected, 'g', 17);
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace

class TestDataAcquisition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void callSequence_data();
    void callSequence();
    void handles_data();
    void handles();
    void sampleCounts_data();
    void sampleCounts();
    void conversion_data();
    void conversion();
    void brokenPreconditions_data();
    void brokenPreconditions();
    void fullStore();
    void largeAcquisition_data();
    void largeAcquisition();
    void unplugAndReplug();
    void shortReadsStoreNothingUnwritten_data();
    void shortReadsStoreNothingUnwritten();

private:
    FakeDriver fake;
};

void TestDataAcquisition::initTestCase()
{
    QVERIFY2(fake.isLoaded(), "the fake driver must be first on LD_LIBRARY_PATH");
}

void TestDataAcquisition::init()
{
    fake.reset();
    FillStoreSentinel();
}

void TestDataAcquisition::callSequence_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("dioMode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("stored");

    const QStringList All = SequenceCalls(1, 0);
    const QString Stop = QStringLiteral("ORX_Stop(1)");
    const QString Close = QStringLiteral("ORX_CloseDevice(1)");
    auto UpTo = [&](int Count, const QStringList &Tail) { return All.mid(0, Count) + Tail; };

    QTest::newRow("success") << QString() << 0 << 0 << 1 << All << 2048;
    QTest::newRow("close refused, not examined") << "ORX_CloseDevice" << 1 << 0 << 1 << All << 2048;
    QTest::newRow("no card") << "ORX_OpenDevice" << 1 << 0 << -1 << UpTo(1, {}) << 0;
    QTest::newRow("first stop refused") << "ORX_Stop" << 1 << 0 << -5 << UpTo(2, {Close}) << 0;
    QTest::newRow("configure refused") << "ORX_Configure" << 1 << 0 << -3 << UpTo(3, {Close}) << 0;
    QTest::newRow("gain refused, channel 1") << "ORX_Configure_Gain" << 1 << 0 << -12 << UpTo(4, {Close}) << 0;
    QTest::newRow("gain refused, channel 3") << "ORX_Configure_Gain" << 3 << 0 << -12 << UpTo(6, {Close}) << 0;
    QTest::newRow("gain refused, channel 4") << "ORX_Configure_Gain" << 4 << 0 << -12 << UpTo(7, {Close}) << 0;
    QTest::newRow("time-out refused") << "ORX_TimeOut" << 1 << 0 << -7 << UpTo(8, {Close}) << 0;
    QTest::newRow("start refused") << "ORX_Start" << 1 << 0 << -4 << UpTo(9, {Close}) << 0;
    QTest::newRow("first read refused") << "ORX_DataIn" << 1 << 0 << -6 << UpTo(10, {Stop, Close}) << 0;
    QTest::newRow("first block refused") << "ORX_DataIn" << 2 << 0 << -6 << UpTo(11, {Stop, Close}) << 0;
    QTest::newRow("second block refused") << "ORX_DataIn" << 3 << 0 << -6 << UpTo(12, {Stop, Close}) << 1024;
    // The stop was the failing call: no second attempt.
    QTest::newRow("final stop refused") << "ORX_Stop" << 2 << 0 << -5 << UpTo(13, {Close}) << 2048;

    const QStringList NoStart = SequenceCalls(1, 2);
    QTest::newRow("DIOMode 2: no start") << QString() << 0 << 2 << 1 << NoStart << 2048;
    // Acquiring without a start call: a failure still stops the card.
    QTest::newRow("DIOMode 2: first read refused")
        << "ORX_DataIn" << 1 << 2 << -6 << NoStart.mid(0, 9) + QStringList{Stop, Close} << 0;
    QTest::newRow("DIOMode 2: second block refused")
        << "ORX_DataIn" << 3 << 2 << -6 << NoStart.mid(0, 11) + QStringList{Stop, Close} << 1024;
}

void TestDataAcquisition::callSequence()
{
    QFETCH(QString, refused);
    QFETCH(int, nth);
    QFETCH(int, dioMode);
    QFETCH(int, code);
    QFETCH(QStringList, calls);
    QFETCH(int, stored);

    fake.setRawPattern(RampPattern());
    if (!refused.isEmpty())
        QVERIFY(fake.refuse(refused.toLatin1().constData(), nth));

    QCOMPARE(SequenceAcquisition(dioMode), code);
    QCOMPARE(fake.calls(), calls);
    QCOMPARE(fake.closeCount(), fake.openCount());
    QByteArray Why;
    QVERIFY2(StoreHolds(SequenceChannels, stored, &Why), Why.constData());

    // The card was left in a usable state: the next acquisition goes through.
    fake.clearCalls();
    QCOMPARE(SequenceAcquisition(dioMode), 1);
    QCOMPARE(fake.calls(), SequenceCalls(1, dioMode));
    QCOMPARE(fake.closeCount(), fake.openCount());
}

void TestDataAcquisition::handles_data()
{
    QTest::addColumn<int>("handle");

    // Only -1 means "no card"; everything else is a handle to pass on.
    QTest::newRow("0") << 0;
    QTest::newRow("-2") << -2;
    QTest::newRow("-1000") << -1000;
    QTest::newRow("INT_MIN") << INT_MIN;
    QTest::newRow("12345") << 12345;
}

void TestDataAcquisition::handles()
{
    QFETCH(int, handle);

    fake.setOpenResult(handle);
    QCOMPARE(SequenceAcquisition(0), 1);
    QCOMPARE(fake.calls(), SequenceCalls(handle, 0));
}

void TestDataAcquisition::sampleCounts_data()
{
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<double>("timeLength");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("stored");

    QTest::newRow("T = 0") << 64000 << 0.0 << 4 << 1 << 0;
    QTest::newRow("T = 1 (1 x 1.0)") << 1 << 1.0 << 4 << 1 << 1;
    QTest::newRow("T = 1024") << 1024 << 1.0 << 4 << 1 << 1024;
    QTest::newRow("T = 1025") << 1025 << 1.0 << 4 << 2 << 1025;
    QTest::newRow("T = 6400 (64000 x 0.1)") << 64000 << 0.1 << 4 << 7 << 6400;
    QTest::newRow("T = 1000.5 rounds up") << 1000 << 1.0005 << 4 << 1 << 1001;
    QTest::newRow("T = 0.5 stores one") << 1 << 0.5 << 4 << 1 << 1;
    QTest::newRow("2 channels, T = 3000") << 3000 << 1.0 << 2 << 3 << 3000;
    QTest::newRow("16 channels, T = 1536") << 1024 << 1.5 << 16 << 2 << 1536;
    QTest::newRow("1 channel, T = 8192") << 8192 << 1.0 << 1 << 8 << 8192;
    // Channels in groups of four with some left over, and instants that end mid-group.
    QTest::newRow("7 channels, T = 2051") << 2051 << 1.0 << 7 << 3 << 2051;
    QTest::newRow("8 channels, T = 8190") << 8190 << 1.0 << 8 << 8 << 8190;
}

void TestDataAcquisition::sampleCounts()
{
    QFETCH(int, sampleRate);
    QFETCH(double, timeLength);
    QFETCH(int, channels);
    QFETCH(int, blocks);
    QFETCH(int, stored);

    fake.setRawPattern(RampPattern());
    int GainIndexArray[16] = {};
    QCOMPARE(DataIn(sampleRate, timeLength, channels, 0, 5.16, GainIndexArray, 0), 1);

    const QStringList Calls = fake.calls();
    const QString Block = QStringLiteral("ORX_DataIn(buf,%1,1)").arg(channels * 1024);
    QCOMPARE(Calls.count(QStringLiteral("ORX_DataIn(buf,256,1)")), 1);
    QCOMPARE(Calls.count(Block), blocks);
    // The first read comes before the blocks, and the blocks come back to back.
    const int First = int(Calls.indexOf(QStringLiteral("ORX_DataIn(buf,256,1)")));
    for (int b = 1; b <= blocks; ++b)
        QCOMPARE(Calls.value(First + b), Block);
    QCOMPARE(Calls.value(First + blocks + 1), QStringLiteral("ORX_Stop(1)"));
    QCOMPARE(Calls.constLast(), QStringLiteral("ORX_CloseDevice(1)"));

    QByteArray Why;
    QVERIFY2(StoreHolds(channels, stored, &Why), Why.constData());
}

void TestDataAcquisition::conversion_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<double>("voltageRange");
    QTest::addColumn<double>("volts");
    QTest::addColumn<bool>("exact");

    QTest::newRow("+full scale") << 8388608 << 5.16 << 5.16 << true;
    QTest::newRow("-full scale") << -8388608 << 5.16 << -5.16 << true;
    QTest::newRow("+half scale") << 4194304 << 5.16 << 2.58 << true;
    QTest::newRow("-half scale") << -4194304 << 5.16 << -2.58 << true;
    QTest::newRow("zero") << 0 << 5.16 << 0.0 << true;
    QTest::newRow("one step of 8 V") << 1 << 8.0 << 9.5367431640625e-07 << true;
    QTest::newRow("full scale of 10 V") << 8388608 << 10.0 << 10.0 << true;
    QTest::newRow("negative range") << 8388608 << -5.0 << -5.0 << true;
    QTest::newRow("twice full scale") << 16777216 << 5.16 << 10.32 << true;
    QTest::newRow("INT32_MIN") << INT_MIN << 5.16 << -1320.96 << true;
    QTest::newRow("INT32_MAX") << INT_MAX << 5.16 << 1320.9599993848801 << false;
}

void TestDataAcquisition::conversion()
{
    QFETCH(int, raw);
    QFETCH(double, voltageRange);
    QFETCH(double, volts);
    QFETCH(bool, exact);

    fake.setRawPattern({raw});
    int GainIndexArray[16] = {};
    QCOMPARE(DataIn(2, 1.0, 3, 0, voltageRange, GainIndexArray, 0), 1);
    for (int j = 0; j < 3; ++j) {
        for (int n = 0; n < 2; ++n) {
            const double Value = Voltage[j][n];
            if (exact)
                QVERIFY2(Value == volts, QByteArray::number(Value, 'g', 17).constData());
            else
                QCOMPARE(Value, volts);
        }
    }
    QCOMPARE(Voltage[0][2], StoreSentinel);
    QCOMPARE(Voltage[3][0], StoreSentinel);
}

void TestDataAcquisition::shortReadsStoreNothingUnwritten_data()
{
    QTest::addColumn<int>("fill"); // values each read writes
    QTest::newRow("nothing") << 0;
    QTest::newRow("one value") << 1;
    QTest::newRow("half a block") << 2048;
    QTest::newRow("all but one value") << 4095;
}

void TestDataAcquisition::shortReadsStoreNothingUnwritten()
{
    QFETCH(int, fill);
    const int Channels = 4;
    const int Samples = 3000; // three block reads of 4096 values
    int GainIndexArray[16] = {};

    // A full acquisition first: its raw values (half of full scale) are what a careless
    // program would find in its read buffer next time, and convert again.
    fake.setRawPattern({4194304});
    QCOMPARE(DataIn(Samples, 1.0, Channels, 0, 5.16, GainIndexArray, 0), 1);

    // Now a card that reports success but writes only the first `fill` values of each
    // read: what it wrote is stored, and what it did not write reads as 0 V.
    fake.setRawPattern({-4194304});
    fake.setReadFill(fill);
    QCOMPARE(DataIn(Samples, 1.0, Channels, 0, 5.16, GainIndexArray, 0), 1);
    int Unexpected = 0;
    QString First;
    for (int n = 0; n < Samples; ++n) {
        for (int j = 0; j < Channels; ++j) {
            const int Index = (n % 1024) * Channels + j; // within its block
            const double Expected = Index < fill ? -2.58 : 0.0;
            if (Voltage[j][n] != Expected && Unexpected++ == 0)
                First = QStringLiteral("channel %1, sample %2: %3 V instead of %4 V")
                            .arg(j + 1)
                            .arg(n)
                            .arg(Voltage[j][n])
                            .arg(Expected);
        }
    }
    QVERIFY2(Unexpected == 0, qPrintable(QStringLiteral("%1 values; first %2").arg(Unexpected).arg(First)));
}

void TestDataAcquisition::brokenPreconditions_data()
{
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<double>("timeLength");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("gains");

    QTest::newRow("0 channels") << 64000 << 0.1 << 0 << true;
    QTest::newRow("17 channels") << 64000 << 0.1 << 17 << true;
    QTest::newRow("-4 channels") << 64000 << 0.1 << -4 << true;
    QTest::newRow("negative time") << 64000 << -0.1 << 4 << true;
    QTest::newRow("negative rate") << -64000 << 0.1 << 4 << true;
    QTest::newRow("NaN time") << 64000 << qQNaN() << 4 << true;
    QTest::newRow("infinite time") << 64000 << qInf() << 4 << true;
    QTest::newRow("T = 10240001") << 10240001 << 1.0 << 4 << true;
    QTest::newRow("T = 10240000.64") << 64000 << 160.00001 << 1 << true;
    QTest::newRow("no gain array") << 64000 << 0.1 << 4 << false;
}

void TestDataAcquisition::brokenPreconditions()
{
    QFETCH(int, sampleRate);
    QFETCH(double, timeLength);
    QFETCH(int, channels);
    QFETCH(bool, gains);

    int GainIndexArray[16] = {};
    QCOMPARE(DataIn(sampleRate, timeLength, channels, 0, 5.16, gains ? GainIndexArray : nullptr, 0), -3);
    QCOMPARE(fake.calls(), QStringList());
    QCOMPARE(StoreCellsChanged(), 0);
}

void TestDataAcquisition::fullStore()
{
    // The largest acquisition allowed fills a whole row and stops exactly at its end.
    fake.setRawPattern(RampPattern());
    int GainIndexArray[16] = {};
    QCOMPARE(DataIn(VoltageSamples, 1.0, 1, 0, 5.16, GainIndexArray, 0), 1);

    const QStringList Calls = fake.calls();
    QCOMPARE(Calls.count(QStringLiteral("ORX_DataIn(buf,1024,1)")), VoltageSamples / 1024);
    const int Last = VoltageSamples - 1;
    QVERIFY(Voltage[0][Last] == Ramp(256 + Last) / 8388608.0 * 5.16);
    QVERIFY(Voltage[0][Last / 2] == Ramp(256 + Last / 2) / 8388608.0 * 5.16);
    QCOMPARE(Voltage[1][0], StoreSentinel);
}

void TestDataAcquisition::largeAcquisition_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("samples");
    // Hundreds of blocks ending in a part-filled one, at a channel count that is not a
    // power of two and at the most channels.
    QTest::newRow("6 channels, 1000003 samples") << 6 << 1000003;
    QTest::newRow("16 channels, 262147 samples") << 16 << 262147;
}

void TestDataAcquisition::largeAcquisition()
{
    QFETCH(int, channels);
    QFETCH(int, samples);
    fake.setRawPattern(RampPattern());
    for (int j = 0; j < VoltageChannels; ++j)
        Voltage[j][samples] = StoreSentinel;
    if (channels < VoltageChannels)
        Voltage[channels][0] = StoreSentinel;
    int GainIndexArray[16] = {};
    QCOMPARE(DataIn(samples, 1.0, channels, 0, 5.16, GainIndexArray, 0), 1);

    for (int j = 0; j < channels; ++j) {
        for (int n = 0; n < samples; ++n) {
            const double Expected = Ramp(256 + n * channels + j) / 8388608.0 * 5.16;
            if (Voltage[j][n] != Expected)
                QFAIL(qPrintable(QStringLiteral("Voltage[%1][%2] = %3, expected %4")
                                     .arg(j)
                                     .arg(n)
                                     .arg(Voltage[j][n], 0, 'g', 17)
                                     .arg(Expected, 0, 'g', 17)));
        }
        QCOMPARE(Voltage[j][samples], StoreSentinel);
    }
    if (channels < VoltageChannels)
        QCOMPARE(Voltage[channels][0], StoreSentinel);
}

void TestDataAcquisition::unplugAndReplug()
{
    int GainIndexArray[16] = {};
    fake.setUnplugAfterOpens(1);
    QCOMPARE(DataIn(64000, 0.1, 4, 0, 5.16, GainIndexArray, 0), 1);
    fake.clearCalls();
    QCOMPARE(DataIn(64000, 0.1, 4, 0, 5.16, GainIndexArray, 0), -1);
    QCOMPARE(fake.calls(), QStringList{QStringLiteral("ORX_OpenDevice(0)")});

    fake.replug();
    QCOMPARE(DataIn(64000, 0.1, 4, 0, 5.16, GainIndexArray, 0), 1);
    QCOMPARE(fake.openCount(), 2);
    QCOMPARE(fake.closeCount(), 2);
}

QTEST_GUILESS_MAIN(TestDataAcquisition)
#include "tst_dataacquisition.moc"
