// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The signals on the simulated card's inputs: frequencies in hertz whatever the
// sample rate, amplitudes inside the range, gain and clipping, and a signal that
// continues seamlessly from one block and one acquisition to the next.
#include "channelplan.h"
#include "simtest.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace simtest;
using orxsim::ChannelPlan;

namespace {

const double Pi = std::acos(-1.0);
const double FullScale = 8388608.0;

// Frequency from rising zero crossings, each crossing placed by linear
// interpolation; a crossing only counts after the signal was below -hysteresis,
// so noise around zero cannot add crossings.
double ZeroCrossingFrequency(const std::vector<double> &v, double sampleRate, double hysteresis, int *crossings)
{
    std::vector<double> times;
    bool armed = false;
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (v[i - 1] < -hysteresis)
            armed = true;
        if (armed && v[i - 1] < 0.0 && v[i] >= 0.0) {
            const double fraction = -v[i - 1] / (v[i] - v[i - 1]);
            times.push_back((double(i - 1) + fraction) / sampleRate);
            armed = false;
        }
    }
    *crossings = int(times.size());
    if (times.size() < 2)
        return 0.0;
    return double(times.size() - 1) / (times.back() - times.front());
}

// Least-squares fit of A sin(w k + phase) + c to samples k = 0, 1, ...; returns the
// phase at k = 0.
double SinePhase(const std::vector<double> &v, double radiansPerSample)
{
    // Normal equations for v ~ a cos + b sin + c.
    double m[3][4] = {};
    for (std::size_t k = 0; k < v.size(); ++k) {
        const double basis[3] = {std::cos(radiansPerSample * double(k)), std::sin(radiansPerSample * double(k)), 1.0};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                m[r][c] += basis[r] * basis[c];
            m[r][3] += basis[r] * v[k];
        }
    }
    for (int p = 0; p < 3; ++p)
        for (int r = p + 1; r < 3; ++r) {
            const double f = m[r][p] / m[p][p];
            for (int c = p; c < 4; ++c)
                m[r][c] -= f * m[p][c];
        }
    double x[3];
    for (int r = 2; r >= 0; --r) {
        x[r] = m[r][3];
        for (int c = r + 1; c < 3; ++c)
            x[r] -= m[r][c] * x[c];
        x[r] /= m[r][r];
    }
    // a cos + b sin = R sin(w k + phase) with a = R sin(phase), b = R cos(phase).
    return std::atan2(x[0], x[1]);
}

double WrappedDifference(double a, double b)
{
    return std::remainder(a - b, 2.0 * Pi);
}

} // namespace

class TestSimSignal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void frequencyFromZeroCrossings_data();
    void frequencyFromZeroCrossings();
    void amplitudesInsideRange();
    void channelsDiffer();
    void gainAndClipping_data();
    void gainAndClipping();
    void phaseContinuity_data();
    void phaseContinuity();
};

void TestSimSignal::initTestCase()
{
    Settings::clearAll();
    QVERIFY2(Card().loaded, qPrintable(Card().error));
}

void TestSimSignal::frequencyFromZeroCrossings_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<double>("hysteresis"); // fraction of the amplitude

    struct Row {
        int channel;
        double hysteresis;
    };
    // The waveforms that cross zero once upwards per period; the AM sine and the
    // pulses need a low threshold (their envelope or low level is small).
    // clang-format off
    const Row rows[] = {{0, 0.3}, {1, 0.3}, {2, 0.3}, {3, 0.3}, {4, 0.5}, {8, 0.1},
                        {9, 0.1}, {11, 0.3}, {12, 0.2}, {13, 0.3}};
    // clang-format on
    for (int rate : {64000, 25000})
        for (const Row &row : rows)
            QTest::addRow("%s at %d S/s", ChannelPlan[row.channel].name, rate)
                << 16 << row.channel << rate << row.hysteresis;
    // The same channel on every card size: the stream's interleaving follows the count.
    for (int channels : {2, 4, 8})
        for (int channel : {0, 1})
            QTest::addRow("%s on a %d-channel card", ChannelPlan[channel].name, channels)
                << channels << channel << 64000 << 0.3;
}

void TestSimSignal::frequencyFromZeroCrossings()
{
    QFETCH(int, channels);
    QFETCH(int, channel);
    QFETCH(int, sampleRate);
    QFETCH(double, hysteresis);
    Settings settings({{"ORX_SIM_CHANNELS", QByteArray::number(channels)}, {"ORX_SIM_FAST", "1"}});
    OpenCard card;
    QVERIFY(Prepare(card.handle(), sampleRate, channels));
    const std::vector<std::int32_t> raw = Read(card.handle(), channels, sampleRate); // one second
    QVERIFY(!raw.empty());

    const double expected = ChannelPlan[channel].frequencyHz;
    int crossings = 0;
    const double measured = ZeroCrossingFrequency(Volts(raw, channels, channel), sampleRate,
                                                  hysteresis * ChannelPlan[channel].amplitudeV, &crossings);
    QVERIFY2(crossings >= int(expected) - 1, qPrintable(QString::number(crossings)));
    const double error = std::fabs(measured - expected) / expected;
    qInfo("%s: %.4f Hz from %d crossings (error %.4f%%)", ChannelPlan[channel].name, measured, crossings,
          100.0 * error);
    QVERIFY2(error < 0.01, qPrintable(QStringLiteral("%1 Hz measured, %2 Hz expected").arg(measured).arg(expected)));
}

void TestSimSignal::amplitudesInsideRange()
{
    Settings settings({{"ORX_SIM_CHANNELS", "16"}, {"ORX_SIM_FAST", "1"}});
    OpenCard card;
    QVERIFY(Prepare(card.handle(), 64000, 16));
    // Long enough for a whole chirp sweep and many noise excursions.
    const std::vector<std::int32_t> raw = Read(card.handle(), 16, 64000L * 5);
    QVERIFY(!raw.empty());
    const double limit = 5.0 / 5.16 * FullScale;
    for (int c = 0; c < 16; ++c) {
        std::int32_t low = 0, high = 0;
        for (std::size_t i = std::size_t(c); i < raw.size(); i += 16) {
            low = std::min(low, raw[i]);
            high = std::max(high, raw[i]);
        }
        QVERIFY2(high < limit && -low < limit, ChannelPlan[c].name);
        QVERIFY2(high != low, ChannelPlan[c].name); // noise at least: never a frozen value
    }
}

void TestSimSignal::channelsDiffer()
{
    Settings settings({{"ORX_SIM_CHANNELS", "16"}, {"ORX_SIM_FAST", "1"}});
    OpenCard card;
    QVERIFY(Prepare(card.handle(), 64000, 16));
    // The program's window: 0.1 s. Each pair of channels must look clearly apart.
    const std::vector<std::int32_t> raw = Read(card.handle(), 16, 6400);
    QVERIFY(!raw.empty());
    for (int a = 0; a < 16; ++a) {
        const std::vector<double> va = Volts(raw, 16, a);
        for (int b = a + 1; b < 16; ++b) {
            const std::vector<double> vb = Volts(raw, 16, b);
            double largest = 0.0;
            for (std::size_t i = 0; i < va.size(); ++i)
                largest = std::max(largest, std::fabs(va[i] - vb[i]));
            QVERIFY2(largest > 0.5, qPrintable(QStringLiteral("%1 vs %2").arg(ChannelPlan[a].name, ChannelPlan[b].name)));
        }
    }
}

void TestSimSignal::gainAndClipping_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("gainIndex");

    for (int gain : {0, 1, 3, 7})
        QTest::addRow("%s, gain index %d", ChannelPlan[0].name, gain) << 0 << gain;
    for (int gain : {0, 1, 2})
        QTest::addRow("%s, gain index %d", ChannelPlan[6].name, gain) << 6 << gain;
}

void TestSimSignal::gainAndClipping()
{
    QFETCH(int, channel);
    QFETCH(int, gainIndex);
    Settings settings({{"ORX_SIM_CHANNELS", "16"}, {"ORX_SIM_FAST", "1"}});
    OpenCard card;
    QVERIFY(Prepare(card.handle(), 64000, 16));
    QVERIFY(Card().ORX_Stop(card.handle()) != 0);
    QVERIFY(Card().ORX_Configure_Gain(channel + 1, gainIndex, card.handle()) != 0);
    QVERIFY(Card().ORX_Start(card.handle()) != 0);
    const std::vector<std::int32_t> raw = Read(card.handle(), 16, 12800); // 0.2 s: whole periods of 50 Hz
    QVERIFY(!raw.empty());

    const orxsim::ChannelSpec &wave = ChannelPlan[channel];
    const double gain = std::ldexp(1.0, gainIndex);
    const double peak = (wave.kind == orxsim::Waveform::Dc ? wave.offsetV : wave.amplitudeV) * gain;
    const double noise = orxsim::BackgroundNoiseV * gain + 0.001;
    std::int32_t low = INT32_MAX, high = INT32_MIN;
    for (std::size_t i = std::size_t(channel); i < raw.size(); i += 16) {
        low = std::min(low, raw[i]);
        high = std::max(high, raw[i]);
    }
    QVERIFY(high <= FullScale && low >= -FullScale);
    if (peak - noise > 5.16) {
        // Clipped, exactly at full scale: both ways for the sine, always for the DC level.
        QCOMPARE(high, std::int32_t(FullScale));
        QCOMPARE(low, wave.kind == orxsim::Waveform::Dc ? std::int32_t(FullScale) : -std::int32_t(FullScale));
    } else {
        const double highV = high / FullScale * 5.16;
        QVERIFY2(std::fabs(highV - peak) <= noise,
                 qPrintable(QStringLiteral("peak %1 V, expected %2 V").arg(highV).arg(peak)));
    }

    // The gain belongs to its channel only: the square on channel 2 keeps 3 V.
    std::int32_t squareHigh = 0;
    for (std::size_t i = 1; i < raw.size(); i += 16)
        squareHigh = std::max(squareHigh, raw[i]);
    if (channel != 1)
        QVERIFY(std::fabs(squareHigh / FullScale * 5.16 - ChannelPlan[1].amplitudeV) < 0.02);
}

void TestSimSignal::phaseContinuity_data()
{
    QTest::addColumn<QByteArray>("between");
    QTest::addColumn<int>("secondRate");

    QTest::newRow("two blocks") << QByteArray("nothing") << 64000;
    QTest::newRow("stop and start") << QByteArray("restart") << 64000;
    QTest::newRow("close and reopen") << QByteArray("reopen") << 64000;
    QTest::newRow("new sample rate") << QByteArray("restart") << 25000;
}

void TestSimSignal::phaseContinuity()
{
    QFETCH(QByteArray, between);
    QFETCH(int, secondRate);
    Settings settings({{"ORX_SIM_FAST", "1"}});
    const int firstRate = 64000;
    const double hertz = ChannelPlan[0].frequencyHz;
    std::vector<double> first, second;
    {
        OpenCard card;
        QVERIFY(Prepare(card.handle(), firstRate, 4));
        first = Volts(Read(card.handle(), 4, 1024), 4, 0);
        if (between == "nothing") {
            second = Volts(Read(card.handle(), 4, 1024), 4, 0);
        } else if (between == "restart") {
            QVERIFY(Prepare(card.handle(), secondRate, 4));
            second = Volts(Read(card.handle(), 4, 1024), 4, 0);
        }
    }
    if (between == "reopen") {
        OpenCard card;
        QVERIFY(Prepare(card.handle(), secondRate, 4));
        second = Volts(Read(card.handle(), 4, 1024), 4, 0);
    }
    QCOMPARE(first.size(), std::size_t(1024));
    QCOMPARE(second.size(), std::size_t(1024));

    // The second block must start one sample period (of the first rate) after the
    // first block's last sample, as if nothing had happened in between.
    const double firstPhase = SinePhase(first, 2.0 * Pi * hertz / firstRate);
    const double secondPhase = SinePhase(second, 2.0 * Pi * hertz / secondRate);
    const double expected = firstPhase + 2.0 * Pi * hertz * 1024.0 / firstRate;
    const double slip = WrappedDifference(secondPhase, expected);
    // One sample at 64 kS/s is 4.9 mrad of a 50 Hz sine; allow a fifth of that.
    QVERIFY2(std::fabs(slip) < 0.001, qPrintable(QStringLiteral("phase slip %1 rad").arg(slip)));
}

QTEST_GUILESS_MAIN(TestSimSignal)
#include "tst_simsignal.moc"
