// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// StreamDataIn against the fake driver: the card's set-up as DataIn makes it, the
// read sizes and the time-out at every rate, every read handed over whole and in
// order, and the card stopped and closed on every way out.
#include <QTest>

#include "errorcode.h"
#include "fakedriver.h"
#include "streamacquisition.h"

namespace {

constexpr int Channels = 4;

// What the callback saw, and after how many reads it asks to stop.
struct Reader {
    int StopAfter = 3;
    int Reads = 0;
    QVector<qint32> Codes;
    QVector<int> Instants;
    int ChannelCount = 0;
};

int TakeRead(const int32_t *Codes, int Instants, int ChannelCount, void *Context)
{
    Reader &R = *static_cast<Reader *>(Context);
    ++R.Reads;
    R.ChannelCount = ChannelCount;
    R.Instants << Instants;
    for (int k = 0; k < Instants * ChannelCount; ++k)
        R.Codes << Codes[k];
    return R.Reads < R.StopAfter ? 1 : 0;
}

int Stream(Reader &R, int Rate, int DIOMode = 0)
{
    const int GainIndexArray[Channels] = {3, 1, 4, 1};
    return StreamDataIn(Rate, Channels, DIOMode, GainIndexArray, 0, TakeRead, &R);
}

// The calls up to the first read when nothing is refused.
QStringList SetUpCalls(int Rate, int TimeOut, bool Start)
{
    QStringList Calls{"ORX_OpenDevice(0)", "ORX_Stop(1)", "ORX_Configure(" + QString::number(Rate) + ",0,1)",
                      "ORX_Configure_Gain(1,3,1)", "ORX_Configure_Gain(2,1,1)", "ORX_Configure_Gain(3,4,1)",
                      "ORX_Configure_Gain(4,1,1)", "ORX_TimeOut(" + QString::number(TimeOut) + ",1)"};
    if (Start)
        Calls << "ORX_Start(1)";
    return Calls;
}

} // namespace

class TestStreamAcquisition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void readsAtEveryRate_data();
    void readsAtEveryRate();
    void noStartInMode2();
    void handsOverEveryCode();
    void closesOnEveryFailure_data();
    void closesOnEveryFailure();
    void refusesBadArguments_data();
    void refusesBadArguments();

private:
    FakeDriver fake;
};

void TestStreamAcquisition::initTestCase()
{
    QVERIFY2(fake.isLoaded(), "the fake driver must come first on LD_LIBRARY_PATH");
}

void TestStreamAcquisition::init()
{
    fake.reset();
}

void TestStreamAcquisition::readsAtEveryRate_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("instants");
    QTest::addColumn<int>("timeOut");
    QTest::addColumn<int>("primingValues");

    // A quarter of a second's instants, at most 1024; the time-out twice one read,
    // at least DataIn's 500 ms; the priming read DataIn's 256 values where a read
    // holds them, one read's instants where it does not.
    QTest::newRow("64000/s: whole blocks") << 64000 << 1024 << 500 << 256;
    QTest::newRow("4096/s: the last rate with whole blocks") << 4096 << 1024 << 500 << 256;
    QTest::newRow("2048/s: half blocks") << 2048 << 512 << 500 << 256;
    QTest::newRow("1000/s: below what DataIn serves") << 1000 << 250 << 500 << 256;
    QTest::newRow("100/s: the priming read shrinks") << 100 << 25 << 500 << 100;
    QTest::newRow("3/s: one instant, 334 ms") << 3 << 1 << 668 << 4;
    QTest::newRow("1/s: one instant, a second") << 1 << 1 << 2000 << 4;
}

void TestStreamAcquisition::readsAtEveryRate()
{
    QFETCH(int, rate);
    QFETCH(int, instants);
    QFETCH(int, timeOut);
    QFETCH(int, primingValues);

    QCOMPARE(StreamInstantsPerRead(rate), instants);
    QCOMPARE(StreamTimeOut(rate), timeOut);
    Reader R;
    QCOMPARE(Stream(R, rate), NoError);
    const QString Read = "ORX_DataIn(buf," + QString::number(instants * Channels) + ",1)";
    const QStringList Expected = SetUpCalls(rate, timeOut, true)
                                 + QStringList{"ORX_DataIn(buf," + QString::number(primingValues) + ",1)", Read,
                                               Read, Read, "ORX_Stop(1)", "ORX_CloseDevice(1)"};
    QCOMPARE(fake.calls(), Expected);
    QCOMPARE(R.Instants, QVector<int>(3, instants));
    QCOMPARE(R.ChannelCount, Channels);
}

void TestStreamAcquisition::noStartInMode2()
{
    Reader R;
    R.StopAfter = 1;
    QCOMPARE(Stream(R, 64000, 2), NoError);
    QStringList Expected = SetUpCalls(64000, 500, false);
    Expected[2] = "ORX_Configure(64000,2,1)";
    Expected << "ORX_DataIn(buf,256,1)"
             << "ORX_DataIn(buf,4096,1)"
             << "ORX_Stop(1)"
             << "ORX_CloseDevice(1)";
    QCOMPARE(fake.calls(), Expected);
}

void TestStreamAcquisition::handsOverEveryCode()
{
    // A prime length: no code comes back in the same place of a later read.
    QVector<qint32> Pattern(10007);
    for (int k = 0; k < Pattern.size(); ++k)
        Pattern[k] = qint32(k * 1021 % 16777216 - 8388608);
    fake.setRawPattern(Pattern);
    Reader R;
    R.StopAfter = 5;
    QCOMPARE(Stream(R, 64000), NoError);
    QCOMPARE(R.Codes.size(), 5 * 1024 * Channels);
    // The priming read's 256 values are skipped, then nothing is.
    for (int k = 0; k < R.Codes.size(); ++k)
        if (R.Codes[k] != Pattern[(256 + k) % Pattern.size()])
            QFAIL(qPrintable(QStringLiteral("value %1 is %2").arg(k).arg(R.Codes[k])));
}

void TestStreamAcquisition::closesOnEveryFailure_data()
{
    QTest::addColumn<QByteArray>("entryPoint");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("reads");
    QTest::addColumn<QStringList>("ending");

    const QStringList Close{"ORX_CloseDevice(1)"};
    const QStringList StopClose{"ORX_Stop(1)", "ORX_CloseDevice(1)"};
    QTest::newRow("open") << QByteArray("ORX_OpenDevice") << 1 << OpenDeviceError << 0 << QStringList{"ORX_OpenDevice(0)"};
    QTest::newRow("first stop") << QByteArray("ORX_Stop") << 1 << StopError << 0 << QStringList{"ORX_Stop(1)"} + Close;
    QTest::newRow("configure") << QByteArray("ORX_Configure") << 1 << ConfigureError << 0
                               << QStringList{"ORX_Configure(64000,0,1)"} + Close;
    QTest::newRow("second gain") << QByteArray("ORX_Configure_Gain") << 2 << GainError << 0
                                 << QStringList{"ORX_Configure_Gain(2,1,1)"} + Close;
    QTest::newRow("time-out") << QByteArray("ORX_TimeOut") << 1 << TimeOutError << 0
                              << QStringList{"ORX_TimeOut(500,1)"} + Close;
    QTest::newRow("start") << QByteArray("ORX_Start") << 1 << StartError << 0 << QStringList{"ORX_Start(1)"} + Close;
    QTest::newRow("priming read") << QByteArray("ORX_DataIn") << 1 << DataInError << 0
                                  << QStringList{"ORX_DataIn(buf,256,1)"} + StopClose;
    QTest::newRow("second block") << QByteArray("ORX_DataIn") << 3 << DataInError << 1
                                  << QStringList{"ORX_DataIn(buf,4096,1)"} + StopClose;
    QTest::newRow("last stop") << QByteArray("ORX_Stop") << 2 << StopError << 3 << StopClose;
}

void TestStreamAcquisition::closesOnEveryFailure()
{
    QFETCH(QByteArray, entryPoint);
    QFETCH(int, nth);
    QFETCH(int, code);
    QFETCH(int, reads);
    QFETCH(QStringList, ending);

    QVERIFY(fake.refuse(entryPoint.constData(), nth));
    Reader R;
    QCOMPARE(Stream(R, 64000), code);
    QCOMPARE(R.Reads, reads);
    const QStringList Calls = fake.calls();
    QVERIFY2(Calls.size() >= ending.size(), qPrintable(Calls.join(' ')));
    QCOMPARE(Calls.mid(Calls.size() - ending.size()), ending);
    // Nothing after the close, and every open closed.
    QCOMPARE(fake.closeCount(), fake.openCount());
}

void TestStreamAcquisition::refusesBadArguments_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("gains");
    QTest::addColumn<bool>("callback");

    QTest::newRow("no channel") << 64000 << 0 << true << true;
    QTest::newRow("17 channels") << 64000 << 17 << true << true;
    QTest::newRow("rate 0") << 0 << 4 << true << true;
    QTest::newRow("no gains") << 64000 << 4 << false << true;
    QTest::newRow("no callback") << 64000 << 4 << true << false;
}

void TestStreamAcquisition::refusesBadArguments()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(bool, gains);
    QFETCH(bool, callback);

    const int GainIndexArray[17] = {};
    Reader R;
    QCOMPARE(StreamDataIn(rate, channels, 0, gains ? GainIndexArray : nullptr, 0, callback ? TakeRead : nullptr, &R),
             ConfigureError);
    QCOMPARE(fake.calls(), QStringList());
}

QTEST_GUILESS_MAIN(TestStreamAcquisition)
#include "tst_streamacquisition.moc"
