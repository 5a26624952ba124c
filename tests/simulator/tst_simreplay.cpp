// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// ORX_SIM_REPLAY: the card delivers a recording instead of its own signals,
// resampled to the rate it is configured with, and falls back to its own signals,
// with one line naming the file and the line, when the file is unusable.
#include "simtest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace simtest;

namespace {

constexpr double FullScale = 8388608.0;
constexpr double RangeV = 5.16;

// Volts for a raw code, with more digits than a recording needs.
QByteArray Volts(double code)
{
    return QByteArray::number(code / FullScale * RangeV, 'f', 12);
}

// A recording of `instants` instants at `rate` whose CH1 carries the codes 3000 k
// (multiples of 3000, so that thirds and halves between them are whole codes) and
// CH2 their negatives.
QByteArray RampRecording(int rate, int instants, int gainIndex = 0)
{
    QByteArray text = "# sample_rate_hz: " + QByteArray::number(rate) + "\n# gain_index: " + QByteArray::number(gainIndex)
                      + "\ntime_s,CH1,CH2\n";
    for (int k = 0; k < instants; ++k)
        text += QByteArray::number(double(k) / rate, 'f', 9) + ',' + Volts(3000.0 * k) + ',' + Volts(-3000.0 * k) + '\n';
    return text;
}

bool WriteFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// `count` instants of channel 1 and 2 from a freshly prepared card.
bool ReadInstants(int rate, int channels, int gainIndex, int count, std::vector<std::int32_t> &values)
{
    OpenCard card;
    if (!card.isOpen() || !Prepare(card.handle(), rate, channels, gainIndex))
        return false;
    values.assign(std::size_t(count) * channels, 0);
    return Card().ORX_DataIn(values.data(), count * channels, card.handle()) != 0;
}

} // namespace

class TestSimReplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resampledToTheCardsRate_data();
    void resampledToTheCardsRate();
    void gainAndClipping_data();
    void gainAndClipping();
    void channelCountFromTheRecording_data();
    void channelCountFromTheRecording();
    void unusableFileFallsBack_data();
    void unusableFileFallsBack();

private:
    QTemporaryDir dir;
};

void TestSimReplay::initTestCase()
{
    QVERIFY2(Card().loaded, qPrintable(Card().error));
    QVERIFY(dir.isValid());
}

void TestSimReplay::resampledToTheCardsRate_data()
{
    QTest::addColumn<int>("cardRate");
    // Recorded at 1000 samples/s, 8 instants: 8 ms that loop.
    QTest::newRow("recorded rate: as recorded, looping") << 1000;
    QTest::newRow("twice: halfway values between") << 2000;
    QTest::newRow("three times: thirds") << 3000;
    QTest::newRow("half: every other instant") << 500;
    QTest::newRow("1.5 times: steps of two thirds") << 1500;
}

void TestSimReplay::resampledToTheCardsRate()
{
    QFETCH(int, cardRate);
    constexpr int RecordedRate = 1000;
    constexpr int Instants = 8;
    const QString path = dir.filePath(QStringLiteral("ramp.csv"));
    QVERIFY(WriteFile(path, RampRecording(RecordedRate, Instants)));
    Settings settings({{"ORX_SIM_REPLAY", QFile::encodeName(path)}, {"ORX_SIM_FAST", "1"}});

    // Three loops of the recording, whatever the rate.
    const int count = 3 * Instants * cardRate / RecordedRate;
    std::vector<std::int32_t> values;
    QVERIFY(ReadInstants(cardRate, 2, 0, count, values));
    for (int m = 0; m < count; ++m) {
        // Instant m falls at m * 1000 / cardRate recorded instants, in exact integers.
        const long long position = (long long)m * RecordedRate % ((long long)Instants * cardRate);
        const long long k = position / cardRate;
        const double fraction = double(position % cardRate) / cardRate;
        const double from = 3000.0 * k;
        const double to = 3000.0 * ((k + 1) % Instants); // back to the start across the loop
        const std::int32_t expected = std::int32_t(std::lround(from + (to - from) * fraction));
        const std::int32_t first = values[std::size_t(m) * 2];
        const std::int32_t second = values[std::size_t(m) * 2 + 1];
        if (first != expected || second != -expected)
            QFAIL(qPrintable(QStringLiteral("instant %1: %2, %3 instead of %4, %5")
                                 .arg(m)
                                 .arg(first)
                                 .arg(second)
                                 .arg(expected)
                                 .arg(-expected)));
    }
}

void TestSimReplay::gainAndClipping_data()
{
    QTest::addColumn<int>("recordedGain");
    QTest::addColumn<int>("cardGain");
    QTest::addColumn<double>("factor");
    QTest::newRow("same gain: the recorded codes") << 2 << 2 << 1.0;
    QTest::newRow("recorded at 4x, played at 1x") << 2 << 0 << 0.25;
    QTest::newRow("recorded at 1x, played at 8x: clipped") << 0 << 3 << 8.0;
}

void TestSimReplay::gainAndClipping()
{
    QFETCH(int, recordedGain);
    QFETCH(int, cardGain);
    QFETCH(double, factor);
    constexpr int Instants = 8;
    const QString path = dir.filePath(QStringLiteral("gain.csv"));
    QVERIFY(WriteFile(path, RampRecording(1000, Instants, recordedGain)));
    Settings settings({{"ORX_SIM_REPLAY", QFile::encodeName(path)}, {"ORX_SIM_FAST", "1"}});

    std::vector<std::int32_t> values;
    QVERIFY(ReadInstants(1000, 2, cardGain, Instants, values));
    for (int k = 0; k < Instants; ++k) {
        const double code = std::clamp(3000.0 * k * factor, -FullScale, FullScale);
        QCOMPARE(values[std::size_t(k) * 2], std::int32_t(std::lround(code)));
        QCOMPARE(values[std::size_t(k) * 2 + 1], std::int32_t(std::lround(-code)));
    }
}

void TestSimReplay::channelCountFromTheRecording_data()
{
    QTest::addColumn<int>("recorded");
    QTest::addColumn<QByteArray>("descriptor");
    // ORX_SIM_CHANNELS=2 is set too: the recording decides.
    QTest::newRow("8 channels") << 8 << QByteArray("ORX-SIM-08 (simulated)");
    QTest::newRow("3 channels on a 4-channel card") << 3 << QByteArray("ORX-SIM-04 (simulated)");
    QTest::newRow("1 channel on a 2-channel card") << 1 << QByteArray("ORX-SIM-02 (simulated)");
    QTest::newRow("16 channels") << 16 << QByteArray("ORX-SIM-16 (simulated)");
}

void TestSimReplay::channelCountFromTheRecording()
{
    QFETCH(int, recorded);
    QFETCH(QByteArray, descriptor);

    // No sample-rate comment: the rate comes from the time column (500 samples/s).
    QByteArray text = "time_s";
    for (int c = 1; c <= recorded; ++c)
        text += ",CH" + QByteArray::number(c);
    text += "\r\n"; // written on another system
    for (int k = 0; k < 4; ++k) {
        text += QByteArray::number(k * 0.002, 'f', 9);
        for (int c = 1; c <= recorded; ++c)
            text += ',' + Volts(1000.0 * c + k);
        text += "\r\n";
    }
    const QString path = dir.filePath(QStringLiteral("channels.csv"));
    QVERIFY(WriteFile(path, text));
    Settings settings({{"ORX_SIM_REPLAY", QFile::encodeName(path)}, {"ORX_SIM_CHANNELS", "2"}, {"ORX_SIM_FAST", "1"}});

    StderrCapture capture;
    const int channels = descriptor.mid(8, 2).toInt();
    {
        OpenCard card;
        QCOMPARE(Descriptor(card.handle()), descriptor);
        QVERIFY2(Information(card.handle())
                     .contains("replaying " + QByteArray::number(recorded) + " recorded channels at 500 samples/s"),
                 Information(card.handle()).constData());
    }
    std::vector<std::int32_t> values;
    QVERIFY(ReadInstants(500, channels, 0, 4, values));
    for (int k = 0; k < 4; ++k)
        for (int c = 1; c <= channels; ++c)
            QCOMPARE(values[std::size_t(k) * std::size_t(channels) + std::size_t(c - 1)], c <= recorded ? 1000 * c + k : 0);
    QCOMPARE(capture.lines(), QStringList());
}

void TestSimReplay::unusableFileFallsBack_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("where");

    const QByteArray head = "# sample_rate_hz: 1000\ntime_s,CH1,CH2\n";
    const auto withRows = [&head](const char *rows) { return head + rows; };
    QTest::newRow("missing") << QByteArray() << "cannot be opened";
    QTest::newRow("empty") << QByteArray("") << "line 1:";
    QTest::newRow("comments only") << QByteArray("# gain_index: 0\n# x\n") << "line 3:";
    QTest::newRow("no header row") << QByteArray("0.0,0.1,0.2\n") << "line 1:";
    QTest::newRow("17 channels") << QByteArray("time_s" + QByteArray(",CH").repeated(17) + "\n0" + QByteArray(",0.1").repeated(17) + "\n") << "line 1:";
    QTest::newRow("no rows") << head << "line 2:";
    QTest::newRow("a field missing") << withRows("0,0.1,0.2\n0.001,0.1\n") << "line 4:";
    QTest::newRow("decimal comma") << withRows("0,0.1,0.2\n0.001,0,1,0.2\n") << "line 4:";
    QTest::newRow("not a number") << withRows("0,0.1,0.2\n0.001,0.1,volts\n0.002,0.1,0.2\n") << "line 4:";
    QTest::newRow("NaN") << withRows("0,0.1,nan\n") << "line 3:";
    QTest::newRow("trailing text") << withRows("0,0.1,0.2V\n") << "line 3:";
    QTest::newRow("bad sample rate") << QByteArray("# sample_rate_hz: fast\ntime_s,CH1\n0,0.1\n") << "line 1:";
    QTest::newRow("gain index out of range") << QByteArray("# gain_index: 9\ntime_s,CH1\n0,0.1\n") << "line 1:";
    QTest::newRow("no rate, one row") << QByteArray("time_s,CH1\n0,0.1\n") << "line 2:";
    QTest::newRow("no rate, time standing still") << QByteArray("time_s,CH1\n0,0.1\n0,0.2\n") << "line 3:";
}

void TestSimReplay::unusableFileFallsBack()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, where);

    const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".csv");
    if (!content.isNull())
        QVERIFY(WriteFile(path, content));
    // The card's other settings still hold.
    Settings settings({{"ORX_SIM_REPLAY", QFile::encodeName(path)}, {"ORX_SIM_CHANNELS", "8"}, {"ORX_SIM_FAST", "1"}});

    StderrCapture capture;
    {
        OpenCard card;
        QCOMPARE(Descriptor(card.handle()), QByteArray("ORX-SIM-08 (simulated)"));
        QVERIFY(!Information(card.handle()).contains("replaying"));
    }
    // Once per setting, not at every open.
    OpenCard().close();
    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("ORX simulator: ORX_SIM_REPLAY file \"" + path + "\" " + where)
                 && lines[0].endsWith("; the card plays its own signals"),
             qPrintable(lines[0]));

    // Its own signals: channel 7 carries 2 V of DC.
    std::vector<std::int32_t> values;
    QVERIFY(ReadInstants(1000, 8, 0, 64, values));
    double sum = 0.0;
    for (int k = 0; k < 64; ++k)
        sum += values[std::size_t(k) * 8 + 6] / FullScale * RangeV;
    QVERIFY2(std::fabs(sum / 64 - 2.0) < 0.01, qPrintable(QString::number(sum / 64)));
}

QTEST_GUILESS_MAIN(TestSimReplay)
#include "tst_simreplay.moc"
