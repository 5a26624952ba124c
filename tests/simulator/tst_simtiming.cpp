// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// Timing of the simulated card: a read returns no sooner than its samples would
// have been taken, a read that cannot finish within the time-out is refused, and
// the fast mode does not wait at all.
#include "simtest.h"

#include <QtTest>

using namespace simtest;

class TestSimTiming : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void pacing_data();
    void pacing();
    void timeOut_data();
    void timeOut();
    void modeTwoStartsWithTheFirstRead();
};

void TestSimTiming::initTestCase()
{
    Settings::clearAll();
    QVERIFY2(Card().loaded, qPrintable(Card().error));
}

void TestSimTiming::pacing_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<double>("seconds");

    QTest::newRow("the program's cycle, 4 channels") << 4 << 64000 << 0.1;
    QTest::newRow("the program's cycle, 16 channels") << 16 << 64000 << 0.1;
    QTest::newRow("2 channels at 32000 S/s") << 2 << 32000 << 0.1;
}

void TestSimTiming::pacing()
{
    QFETCH(int, channels);
    QFETCH(int, sampleRate);
    QFETCH(double, seconds);
    Settings settings({{"ORX_SIM_CHANNELS", QByteArray::number(channels)}});
    Driver &d = Card();
    OpenCard card;
    QVERIFY(card.isOpen());
    std::vector<std::int32_t> buffer(std::size_t(channels) * 1024);

    // The clock starts before the card does, so every bound below is on the safe side.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(Prepare(card.handle(), sampleRate, channels, 0, 500));
    long instants = 0;
    auto checkNotEarly = [&] {
        const qint64 samplingNs = qint64(double(instants) / sampleRate * 1e9);
        const qint64 elapsed = clock.nsecsElapsed();
        QVERIFY2(elapsed >= samplingNs, qPrintable(QStringLiteral("returned after %1 ns, %2 instants need %3 ns")
                                                       .arg(elapsed)
                                                       .arg(instants)
                                                       .arg(samplingNs)));
    };
    // The program's sequence: a first read of 256 values, then whole blocks.
    QCOMPARE(d.ORX_DataIn(buffer.data(), 256, card.handle()), 1);
    instants += 256 / channels;
    checkNotEarly();
    for (long stored = 0; stored < long(sampleRate * seconds); stored += 1024) {
        QCOMPARE(d.ORX_DataIn(buffer.data(), int(buffer.size()), card.handle()), 1);
        instants += 1024;
        checkNotEarly();
    }
    qInfo("%ld instants (%.4f s of sampling) returned after %.4f s", instants, double(instants) / sampleRate,
          clock.nsecsElapsed() / 1e9);
}

void TestSimTiming::timeOut_data()
{
    QTest::addColumn<QByteArray>("fast");
    QTest::addColumn<int>("timeOutMs");
    QTest::addColumn<bool>("accepted");

    // One block of 1024 instants at 10000 S/s takes 102.4 ms to sample.
    QTest::newRow("time-out shorter than the block") << QByteArray() << 50 << false;
    QTest::newRow("time-out longer than the block") << QByteArray() << 500 << true;
    QTest::newRow("fast mode ignores the clock") << QByteArray("1") << 50 << true;
}

void TestSimTiming::timeOut()
{
    QFETCH(QByteArray, fast);
    QFETCH(int, timeOutMs);
    QFETCH(bool, accepted);
    Settings settings({{"ORX_SIM_FAST", fast}});
    OpenCard card;
    QVERIFY(Prepare(card.handle(), 10000, 4, 0, timeOutMs));
    std::int32_t block[4 * 1024];
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(Card().ORX_DataIn(block, 4 * 1024, card.handle()) != 0, accepted);
    if (!accepted) {
        // Like a card, it gives up only when the time-out has passed.
        QVERIFY(clock.elapsed() >= timeOutMs);
        // Nothing was consumed: with a longer time-out the same read succeeds.
        QVERIFY(Card().ORX_TimeOut(1000, card.handle()) != 0);
        QCOMPARE(Card().ORX_DataIn(block, 4 * 1024, card.handle()), 1);
    }
}

void TestSimTiming::modeTwoStartsWithTheFirstRead()
{
    Settings settings;
    OpenCard card;
    QVERIFY(Prepare(card.handle(), 64000, 4, 0, 500, 2)); // no start call
    QVERIFY(Information(card.handle()).contains("stopped"));
    std::int32_t block[4 * 1024];
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(Card().ORX_DataIn(block, 4 * 1024, card.handle()), 1);
    // The acquisition began with this read, so its 1024 instants still take 16 ms.
    QVERIFY(clock.nsecsElapsed() >= qint64(1024.0 / 64000 * 1e9));
    QVERIFY(Information(card.handle()).contains("acquiring"));
    QCOMPARE(Card().ORX_DataIn(block, 4 * 1024, card.handle()), 1);
    // Stop ends it; the next read starts a new one.
    QCOMPARE(Card().ORX_Stop(card.handle()), 1);
    QVERIFY(Information(card.handle()).contains("stopped"));
    QCOMPARE(Card().ORX_DataIn(block, 4 * 1024, card.handle()), 1);
}

QTEST_GUILESS_MAIN(TestSimTiming)
#include "tst_simtiming.moc"
