// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// ORX_SIM_REPLAY: the card delivers a recording instead of its own signals,
// resampled to the rate it is configured with, and falls back to its own signals,
// with one line naming the file and the line, when the file is unusable.
#include "sanitizers.h"
#include "simtest.h"
#include "testfiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include <sndfile.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace simtest;

namespace {

// Raw codes are taken as signed with full scale at 2^23. The tests expect clipping at this
// magnitude with either sign, so +8388608 itself is a legal result.
constexpr double FullScale = 8388608.0;
// Volts that correspond to full scale at gain index 0. Code 3000 is thus 3000 / 8388608 * 5.16,
// about 0.001845 V.
constexpr double RangeV = 5.16;

// Volts for a raw code, with more digits than a recording needs.
QByteArray Volts(double code)
{
    // One code is about 6.15e-7 V, so rounding to 12 decimals shifts a value by roughly a
    // millionth of a code. The card's conversion back to a code can then be compared for equality,
    // without a tolerance.
    return QByteArray::number(code / FullScale * RangeV, 'f', 12);
}

// A recording of `instants` instants at `rate` whose CH1 carries the codes 3000 k
// (multiples of 3000, so that thirds and halves between them are whole codes) and
// CH2 their negatives.
QByteArray RampRecording(int rate, int instants, int gainIndex = 0)
{
    // The gain index changes this comment line but not the volts below it. A player that ignored
    // the line would deliver the same codes for any gain, which is what gainAndClipping would
    // notice.
    QByteArray text = "# sample_rate_hz: " + QByteArray::number(rate) + "\n# gain_index: " + QByteArray::number(gainIndex)
                      + "\ntime_s,CH1,CH2\n";
    // The time column starts at 0 and steps by 1 / rate, in agreement with the stated rate. CH2
    // mirrors CH1, so swapped channels or a lost sign show up in every instant but the first,
    // where both are 0.
    for (int k = 0; k < instants; ++k)
        text += QByteArray::number(double(k) / rate, 'f', 9) + ',' + Volts(3000.0 * k) + ',' + Volts(-3000.0 * k) + '\n';
    return text;
}

// `count` instants of channel 1 and 2 from a freshly prepared card.
bool ReadInstants(int rate, int channels, int gainIndex, int count, std::vector<std::int32_t> &values)
{
    // A card opened here starts at the beginning of the recording, so values[0] belongs to instant
    // 0. The settings must be in place before the call, since the replay file is named through
    // them.
    OpenCard card;
    if (!card.isOpen() || !Prepare(card.handle(), rate, channels, gainIndex))
        return false;
    // Values are interleaved: channel c (from 1) of instant k is at k * channels + c - 1.
    // ORX_DataIn is given the number of values, not of instants, so the buffer and the request
    // must both be count * channels.
    values.assign(std::size_t(count) * channels, 0);
    return Card().ORX_DataIn(values.data(), count * channels, card.handle()) != 0;
}

} // namespace

// The slots share one pattern: write a recording into the temporary folder, name it in
// ORX_SIM_REPLAY through Settings, open the card through the library and compare the codes it
// delivers, often also the lines it prints to stderr. A slot with the suffix _data fills the table
// for the slot of the same name, which fetches the columns by name, so both must agree on names
// and types. Opening comes after the setting, and a StderrCapture must exist before the first open
// or the message is missed.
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
    void notARegularFileFallsBack_data();
    void notARegularFileFallsBack();
    void badRowWhilePlaying_data();
    void badRowWhilePlaying();
    void valuesOfAnySizeClipWithTheirSign_data();
    void valuesOfAnySizeClipWithTheirSign();
    void betweenValuesBeyondADouble();
    void soundFiles_data();
    void soundFiles();
    void growingRecordingPlaysWhatWasThere();
    void outOfMemoryRefusesTheCall();

private:
    // Qt removes the folder when the test object goes. Several tests use a fixed file name for all
    // their rows and write the file afresh for each, so a recording must not be expected to
    // survive from one row to the next.
    QTemporaryDir dir;
};

void TestSimReplay::initTestCase()
{
    // A failure here keeps Qt Test from running the other slots, which all call through Card() or
    // need the folder.
    QVERIFY2(Card().loaded, qPrintable(Card().error));
    QVERIFY(dir.isValid());
}

void TestSimReplay::resampledToTheCardsRate_data()
{
    QTest::addColumn<int>("cardRate");
    // Recorded at 1000 samples/s, 8 instants: 8 ms that loop.
    QTest::newRow("recorded rate: as recorded, looping") << 1000;
    QTest::newRow("twice: halfway values between") << 2000;
    // Codes 0, 1000, 2000, 3000: two interpolated values between recorded neighbours.
    QTest::newRow("three times: thirds") << 3000;
    // Recorded instants 0, 2, 4 and 6, so codes 0, 6000, 12000, 18000 and then 0 again.
    QTest::newRow("half: every other instant") << 500;
    // Each card instant advances 1000 / 1500 of a recorded one, which gives 0, 2000, 4000, 6000.
    // Recorded instants are hit at every third step, so whole and fractional positions mix.
    QTest::newRow("1.5 times: steps of two thirds") << 1500;
}

// The expected values are worked out independently from the ramp's formula. The position is kept
// in integers so that the check cannot drift over the loops.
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
        // position counts in units of 1 / cardRate of a recorded instant, so the quotient is the
        // recorded instant before it and the remainder the fraction. At 1500 samples/s, m = 11
        // gives position 11000, k = 7 and fraction 500 / 1500, a third of the way from 21000 back
        // to 0: code 14000.
        const long long k = position / cardRate;
        const double fraction = double(position % cardRate) / cardRate;
        const double from = 3000.0 * k;
        const double to = 3000.0 * ((k + 1) % Instants); // back to the start across the loop
        // With these rates the exact result is a whole code, even across the loop (10500 at the
        // half, 14000 and 7000 at the thirds). lround merely removes the error of the
        // floating-point fraction.
        const std::int32_t expected = std::int32_t(std::lround(from + (to - from) * fraction));
        const std::int32_t first = values[std::size_t(m) * 2];
        const std::int32_t second = values[std::size_t(m) * 2 + 1];
        // The first mismatch ends the row, and the message carries the instant, from which the
        // place in the loop can be worked out.
        if (first != expected || second != -expected)
            QFAIL(qPrintable(QStringLiteral("instant %1: %2, %3 instead of %4, %5")
                                 .arg(m)
                                 .arg(first)
                                 .arg(second)
                                 .arg(expected)
                                 .arg(-expected)));
    }
}

// The factor is 2 to the power of cardGain minus recordedGain: 2^(0 - 2) = 0.25 and 2^(3 - 0) = 8.
// It applies to codes, because the same input voltage gives a larger code at a higher gain.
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
    // Only the gain comment differs between the rows' files, so a difference in the codes comes
    // from the two gain indexes and not from the recorded volts.
    QVERIFY(WriteFile(path, RampRecording(1000, Instants, recordedGain)));
    Settings settings({{"ORX_SIM_REPLAY", QFile::encodeName(path)}, {"ORX_SIM_FAST", "1"}});

    std::vector<std::int32_t> values;
    QVERIFY(ReadInstants(1000, 2, cardGain, Instants, values));
    for (int k = 0; k < Instants; ++k) {
        // Instant 1 becomes 750, 3000 or 24000 for the factors 0.25, 1 and 8. These are whole
        // codes, so the comparison does not depend on how halves are rounded.
        const double code = std::clamp(3000.0 * k * factor, -FullScale, FullScale);
        QCOMPARE(values[std::size_t(k) * 2], std::int32_t(std::lround(code)));
        QCOMPARE(values[std::size_t(k) * 2 + 1], std::int32_t(std::lround(-code)));
    }
}

// The card takes a size of 2, 4, 8 or 16 channels that holds the recorded ones, so 1 becomes 2 and
// 3 becomes 4. The surplus channels must read 0.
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
    // The carriage return must not end up in the last field, or the last channel's name and values
    // would carry it and the numbers would be refused.
    text += "\r\n"; // written on another system
    // Rows are 0.002 s apart, which is where the expected 500 samples/s comes from. The code 1000
    // c + k tells channel and instant apart: 3002 can only be channel 3 at instant 2.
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
    // Characters 8 and 9 of the descriptor are the card's channel count, "08" here being read in
    // base 10. It can be larger than the recorded count, and it is the count that ReadInstants
    // must prepare the card with.
    const int channels = descriptor.mid(8, 2).toInt();
    {
        // This card lives just for the block, so it is gone before ReadInstants opens its own. The
        // second open also shows that the message is not repeated.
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
    // Said once, when the card first opens it; the file states no length.
    QCOMPARE(capture.lines(), QStringList("ORX simulator: ORX_SIM_REPLAY file \"" + path + "\" plays on the card: CSV, "
                                          + QString::number(recorded) + (recorded == 1 ? " channel" : " channels")
                                          + " at 500 samples/s, length unknown, looping"));
}

void TestSimReplay::unusableFileFallsBack_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("where");

    const QByteArray head = "# sample_rate_hz: 1000\ntime_s,CH1,CH2\n";
    const auto withRows = [&head](const char *rows) { return head + rows; };
    // A null QByteArray means that no file is written at all, whereas the next row's content is
    // not null and makes an empty file. The test tells them apart with isNull(), not isEmpty().
    QTest::newRow("missing") << QByteArray() << "cannot be opened";
    QTest::newRow("empty") << QByteArray("") << "line 1:";
    QTest::newRow("comments only") << QByteArray("# gain_index: 0\n# x\n") << "line 3:";
    QTest::newRow("no header row") << QByteArray("0.0,0.1,0.2\n") << "line 1:";
    // One channel more than the 16 that the card can have, so the header row itself is refused.
    QTest::newRow("17 channels") << QByteArray("time_s" + QByteArray(",CH").repeated(17) + "\n0" + QByteArray(",0.1").repeated(17) + "\n") << "line 1:";
    QTest::newRow("no rows") << head << "line 2:";
    QTest::newRow("a field missing") << withRows("0,0.1\n") << "line 3:";
    // "0,1" meant as a decimal splits into two fields, which makes four where the header row has
    // three.
    QTest::newRow("decimal comma") << withRows("0,0,1,0.2\n") << "line 3:";
    QTest::newRow("not a number") << withRows("0,0.1,volts\n0.002,0.1,0.2\n") << "line 3:";
    QTest::newRow("NaN") << withRows("0,0.1,nan\n") << "line 3:";
    // Written infinities are refused, unlike a number such as 1e400 that is merely too large for a
    // double: valuesOfAnySizeClipWithTheirSign expects that one to clip.
    QTest::newRow("infinity") << withRows("0,-inf,0.1\n") << "line 3:";
    // The length limit must apply before the fields are counted, so the expected message speaks of
    // the length and not of the channels. The same limit stops the reader on the rows and the
    // endless line below.
    QTest::newRow("a header of a million commas") << QByteArray("time_s" + QByteArray(1000000, ',') + "\n0,0.1\n") << "line 1: longer than";
    QTest::newRow("a row of ten megabytes") << withRows("0,0.1,") + QByteArray(10000000, '1') + "\n"
                                            << "line 3: longer than";
    QTest::newRow("a line of ten megabytes, no line end") << QByteArray(10000000, '#') << "line 1: longer than";
    QTest::newRow("a million comment lines before the header row") << QByteArray("#\n").repeated(1000000) + "time_s,CH1\n0,1\n"
                                                                   << "line 1000: no header row";
    QTest::newRow("a million blank lines before the first row") << withRows("") + QByteArray("\n").repeated(1000000) + "0,0.1,0.2\n"
                                                                << "line 1002: 1000 comment or blank lines in a row";
    // Time and 16 channels make 17 fields at most; this row has 18.
    QTest::newRow("18 fields") << withRows("0" + QByteArray(",0.1").repeated(17) + "\n") << "line 3: more than 17 fields";
    // The span is above zero, but its reciprocal is beyond a double and becomes infinite. A check
    // for a positive span alone would let it through.
    QTest::newRow("rate from a span of 1e-320 s") << QByteArray("time_s,CH1\n0,0.1\n1e-320,0.2\n") << "line 3: time_s spans";
    // A step of 0.000001 s means 1,000,000 samples/s, far above the 250001 that is already refused
    // when stated in a comment.
    QTest::newRow("rate from the time column above the card's") << QByteArray("time_s,CH1\n0,0.1\n0.000001,0.2\n") << "line 3: time_s spans";
    QTest::newRow("stated rate infinite") << QByteArray("# sample_rate_hz: 1e400\ntime_s,CH1\n0,0.1\n") << "line 1: sample rate";
    QTest::newRow("stated rate above the card's") << QByteArray("# sample_rate_hz: 250001\ntime_s,CH1\n0,0.1\n") << "line 1: sample rate";
    QTest::newRow("stated rate below 1") << QByteArray("# sample_rate_hz: 0.5\ntime_s,CH1\n0,0.1\n") << "line 1: sample rate";
    // The length is passed because the data contains zero bytes, at which a QByteArray built from
    // a plain string would stop. The same goes for the two rows after this one.
    QTest::newRow("a WAV of no samples") << QByteArray("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\xe8\x03\0\0\xd0\x07\0\0\x02\0\x10\0data\0\0\0\0", 44) << "holds no samples";
    QTest::newRow("a WAV header and nothing else") << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) << "cannot be decoded as WAV";
    QTest::newRow("another format is read as CSV") << QByteArray("OggS\0\x02\0\0\0\0\0\0", 12) << "line 1: expected the header row";
    // The whole field has to be a number; parsing the leading 0.2 and dropping the rest would hide
    // a unit or a damaged row.
    QTest::newRow("trailing text") << withRows("0,0.1,0.2V\n") << "line 3:";
    QTest::newRow("bad sample rate") << QByteArray("# sample_rate_hz: fast\ntime_s,CH1\n0,0.1\n") << "line 1:";
    QTest::newRow("gain index out of range") << QByteArray("# gain_index: 9\ntime_s,CH1\n0,0.1\n") << "line 1:";
    // With a single row there is no span to derive a rate from. A stated rate makes one row
    // enough, as valuesOfAnySizeClipWithTheirSign relies on.
    QTest::newRow("no rate, one row") << QByteArray("time_s,CH1\n0,0.1\n") << "line 2:";
    QTest::newRow("no rate, time standing still") << QByteArray("time_s,CH1\n0,0.1\n0,0.2\n") << "line 3:";
}

void TestSimReplay::unusableFileFallsBack()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, where);

    // A file name of its own for each row gives a new setting each time, so the message is printed
    // anew, and the "missing" row finds no file left by another. A row's name must therefore not
    // contain a slash.
    const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".csv");
    if (!content.isNull())
        QVERIFY(WriteFile(path, content));
    // The card's other settings still hold.
    Settings settings({{"ORX_SIM_REPLAY", QFile::encodeName(path)}, {"ORX_SIM_CHANNELS", "8"}, {"ORX_SIM_FAST", "1"}});

    StderrCapture capture;
    {
        OpenCard card;
        // The 8 comes from ORX_SIM_CHANNELS, which a usable recording would have overridden with
        // its own count.
        QCOMPARE(Descriptor(card.handle()), QByteArray("ORX-SIM-08 (simulated)"));
        QVERIFY(!Information(card.handle()).contains("replaying"));
    }
    // Once per setting, not at every open.
    OpenCard().close();
    // By now the card has been opened twice with the same setting, so a second line would mean
    // that the message is repeated at each open.
    const QStringList lines = capture.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("ORX simulator: ORX_SIM_REPLAY file \"" + path + "\" " + where)
                 && lines[0].endsWith("; the card plays its own signals"),
             qPrintable(lines[0]));

    // Its own signals: channel 7 carries 2 V of DC.
    std::vector<std::int32_t> values;
    // Eight channels at gain 0, so a code turns into volts by the inverse of Volts(), and channel
    // 7 is at offset 6 of each instant.
    QVERIFY(ReadInstants(1000, 8, 0, 64, values));
    double sum = 0.0;
    for (int k = 0; k < 64; ++k)
        sum += values[std::size_t(k) * 8 + 6] / FullScale * RangeV;
    // The mean of 64 instants is compared with a tolerance of 0.01 V, so the test does not demand
    // that each single sample is exactly 2 V.
    QVERIFY2(std::fabs(sum / 64 - 2.0) < 0.01, qPrintable(QString::number(sum / 64)));
}

void TestSimReplay::notARegularFileFallsBack_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("problem");
    // A pipe would block the open for ever, a device like /dev/zero be one endless line.
    QTest::newRow("named pipe") << int(S_IFIFO) << "is a named pipe, not a regular file";
    QTest::newRow("character device like /dev/zero") << int(S_IFCHR) << "is a character device, not a regular file";
    QTest::newRow("folder") << int(S_IFDIR) << "is a folder, not a regular file";
}

void TestSimReplay::notARegularFileFallsBack()
{
    QFETCH(int, kind);
    QFETCH(QString, problem);
    // The name of the row about /dev/zero contains slashes, which would otherwise be taken as
    // folders below the temporary one.
    const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').replace('/', '_'));
    const QByteArray name = QFile::encodeName(path);
    // A folder needs mkdir; mknod makes the pipe and the device. The device numbers 1 and 5 are
    // those of /dev/zero on Linux, so the node behaves like it without being it, and they are
    // passed for the device alone.
    if (kind == S_IFDIR) {
        QVERIFY(mkdir(name.constData(), 0700) == 0);
    } else if (mknod(name.constData(), mode_t(kind) | 0600, kind == S_IFCHR ? makedev(1, 5) : 0) != 0) {
        // A device node of our own needs root; the real /dev/zero is never touched.
        const int error = errno;
        // Skipping ends this row alone, and the others still run. The error number was saved
        // first, since building the message may change errno.
        QSKIP(qPrintable("cannot make the node here: " + QString::fromLocal8Bit(std::strerror(error))));
    }
    // Behind a link too: what counts is what was opened.
    const QString link = path + ".link";
    QVERIFY(symlink(name.constData(), QFile::encodeName(link).constData()) == 0);

    // The link is a second setting, so it gets a message of its own, which names the path as it
    // was set and not the link's target.
    for (const QString &replayed : {path, link}) {
        Settings settings({{"ORX_SIM_REPLAY", QFile::encodeName(replayed)}, {"ORX_SIM_FAST", "1"}});
        StderrCapture capture;
        {
            OpenCard card;
            QVERIFY(card.isOpen());
            QCOMPARE(Descriptor(card.handle()), QByteArray("ORX-SIM-04 (simulated)"));
        }
        QCOMPARE(capture.lines(), QStringList("ORX simulator: ORX_SIM_REPLAY file \"" + replayed + "\" " + problem
                                              + "; the card plays its own signals"));
    }
}

void TestSimReplay::badRowWhilePlaying_data()
{
    QTest::addColumn<QByteArray>("badRow");
    QTest::addColumn<QString>("problem");
    QTest::newRow("a field missing") << QByteArray("0.002,0.1") << "line 5: 2 fields where the header row has 3";
    QTest::newRow("decimal comma") << QByteArray("0.002,0,1,0.2") << "line 5: 4 fields where the header row has 3";
    QTest::newRow("not a number") << QByteArray("0.002,0.1,volts") << "line 5: CH2 value \"volts\" is not a number of volts";
    // 1 << 20 digits are 1048576 bytes, far over the limit of 4096 that the message states.
    QTest::newRow("a row of a megabyte") << QByteArray("0.002,0.1,") + QByteArray(1 << 20, '1')
                                         << "line 5: longer than 4096 bytes, more than any row holds";
}

// Opening reads only the recording's head: a bad row further on is met while playing,
// said once, and the replay goes on from the recording's start, as at its end.
void TestSimReplay::badRowWhilePlaying()
{
    QFETCH(QByteArray, badRow);
    QFETCH(QString, problem);
    // The row with 9000 follows the bad one and must never be heard: its value in the output would
    // mean that the bad row was skipped instead of ending the loop.
    const QByteArray text = "# sample_rate_hz: 1000\ntime_s,CH1,CH2\n0," + Volts(3000) + ',' + Volts(-3000) + "\n0.001,"
                            + Volts(6000) + ',' + Volts(-6000) + '\n' + badRow + "\n0.003," + Volts(9000) + ",0\n";
    const QString path = dir.filePath(QStringLiteral("badrow.csv"));
    QVERIFY(WriteFile(path, text));
    Settings settings({{"ORX_SIM_REPLAY", QFile::encodeName(path)}, {"ORX_SIM_FAST", "1"}});

    StderrCapture capture;
    std::vector<std::int32_t> values;
    // 6000 instants are 3000 loops of the two good rows, so the bad row is met again and again
    // while only one line about it may appear.
    QVERIFY(ReadInstants(1000, 2, 0, 6000, values));
    for (int k = 0; k < 6000; ++k) {
        // Card and recording run at the same rate, so no values between 3000 and 6000 are due, not
        // even where the replay jumps back.
        const int code = k % 2 == 0 ? 3000 : 6000;
        if (values[std::size_t(k) * 2] != code || values[std::size_t(k) * 2 + 1] != -code)
            QFAIL(qPrintable(QStringLiteral("instant %1: %2 instead of %3").arg(k).arg(values[std::size_t(k) * 2]).arg(code)));
    }
    const QStringList lines = capture.lines();
    // One line from opening the recording and one from the bad row, in that order.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].contains("plays on the card"), qPrintable(lines[0]));
    QCOMPARE(lines[1], "ORX simulator: ORX_SIM_REPLAY file \"" + path + "\" " + problem
                           + "; the replay goes on from the recording's start");
}

// Both signs clip to the same magnitude. Limiting has to come before the narrowing to 32 bits, as
// -3e9 V is about -4.9e15 codes and would lose its size and sign in an int.
void TestSimReplay::valuesOfAnySizeClipWithTheirSign_data()
{
    QTest::addColumn<QByteArray>("volts");
    QTest::addColumn<int>("code");
    QTest::newRow("-5e9 V") << QByteArray("-5e9") << -8388608;
    QTest::newRow("5e9 V") << QByteArray("5e9") << 8388608;
    QTest::newRow("-3e9 V, beyond a 32-bit code") << QByteArray("-3e9") << -8388608;
    QTest::newRow("1e300 V") << QByteArray("1e300") << 8388608;
    QTest::newRow("-1e400 V, beyond a double") << QByteArray("-1e400") << -8388608;
    QTest::newRow("1e400 V, beyond a double") << QByteArray("1e400") << 8388608;
    // Underflow is an ordinary value near 0 and must not be refused as if the text were no number.
    QTest::newRow("1e-400 V, below a double") << QByteArray("1e-400") << 0;
    QTest::newRow("-5.16 V, full scale") << QByteArray("-5.16") << -8388608;
}

void TestSimReplay::valuesOfAnySizeClipWithTheirSign()
{
    QFETCH(QByteArray, volts);
    QFETCH(int, code);
    const QString path = dir.filePath(QStringLiteral("large.csv"));
    // The stated rate allows a single row, which loops onto itself, so all three instants are the
    // same. CH2 holds a modest 0.5 V to show that a clipped neighbour does not disturb it.
    QVERIFY(WriteFile(path, "# sample_rate_hz: 1000\ntime_s,CH1,CH2\n0," + volts + ",0.5\n"));
    Settings settings({{"ORX_SIM_REPLAY", QFile::encodeName(path)}, {"ORX_SIM_FAST", "1"}});
    std::vector<std::int32_t> values;
    QVERIFY(ReadInstants(1000, 2, 0, 3, values));
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(values[std::size_t(k) * 2], code);
        // 0.5 / 5.16 * 8388608 is 812849.6, so code 812850 is expected: the card rounds to the
        // nearest code and does not cut off.
        QCOMPARE(values[std::size_t(k) * 2 + 1], std::int32_t(std::lround(0.5 / RangeV * FullScale)));
    }
}

// Halfway between 1e400 V and 0 V is still far beyond full scale, not infinity minus
// infinity (which would play as 0).
void TestSimReplay::betweenValuesBeyondADouble()
{
    const QString path = dir.filePath(QStringLiteral("beyond.csv"));
    QVERIFY(WriteFile(path, "# sample_rate_hz: 1000\ntime_s,CH1\n0,1e400\n0.001,0\n"));
    Settings settings({{"ORX_SIM_REPLAY", QFile::encodeName(path)}, {"ORX_SIM_FAST", "1"}});
    std::vector<std::int32_t> values;
    // Twice the recorded rate puts every second instant halfway between the two rows, and 8
    // instants cover two loops.
    QVERIFY(ReadInstants(2000, 2, 0, 8, values));
    // The positions are 0, 0.5, 1 and 1.5 recorded instants. The last lies between 0 V and the
    // start of the next loop, so it is as far beyond full scale as the second.
    const std::int32_t expected[4] = {8388608, 8388608, 0, 8388608};
    for (int m = 0; m < 8; ++m) {
        QCOMPARE(values[std::size_t(m) * 2], expected[m % 4]);
        QCOMPARE(values[std::size_t(m) * 2 + 1], 0); // no second channel recorded
    }
}

void TestSimReplay::soundFiles_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<int>("cardGain");
    QTest::addColumn<double>("factor");
    // Seventeen significant digits let a double be read back unchanged, so the codes are not
    // shifted by the comment's scale. Gain index 2 explains the factors below: 1 at card gain 2,
    // and 2^(0 - 2) = 0.25 at gain 0.
    const QByteArray recorder = "# sample_rate_hz: 1000\n# gain_index: 2\nvolts_per_code: " + QByteArray::number(RangeV / FullScale, 'g', 17);
    // Full scale of a file made elsewhere is the card's full scale at gain 0.
    QTest::newRow("WAV, 24 bits") << int(SF_FORMAT_WAV | SF_FORMAT_PCM_24) << "WAV" << QByteArray() << 0 << 1.0;
    QTest::newRow("WAV, 32-bit float") << int(SF_FORMAT_WAV | SF_FORMAT_FLOAT) << "WAV" << QByteArray() << 0 << 1.0;
    QTest::newRow("RF64, 24 bits") << int(SF_FORMAT_RF64 | SF_FORMAT_PCM_24) << "RF64" << QByteArray() << 0 << 1.0;
    QTest::newRow("FLAC, 24 bits") << int(SF_FORMAT_FLAC | SF_FORMAT_PCM_24) << "FLAC" << QByteArray() << 0 << 1.0;
    QTest::newRow("AIFF, 24 bits") << int(SF_FORMAT_AIFF | SF_FORMAT_PCM_24) << "AIFF" << QByteArray() << 0 << 1.0;
    // Without a comment the file counts as recorded at gain index 0, so card gain 1 doubles its
    // codes: 3000 becomes 6000.
    QTest::newRow("made elsewhere, played at gain 1") << int(SF_FORMAT_WAV | SF_FORMAT_PCM_24) << "WAV" << QByteArray() << 1 << 2.0;
    // orx-record's comment: the volts of one code and the gain it recorded at.
    QTest::newRow("orx-record's WAV at its gain") << int(SF_FORMAT_WAV | SF_FORMAT_PCM_24) << "WAV" << recorder << 2 << 1.0;
    QTest::newRow("orx-record's FLAC at gain 0") << int(SF_FORMAT_FLAC | SF_FORMAT_PCM_24) << "FLAC" << recorder << 0 << 0.25;
    // Its header written before any frame, as in a recording still being made.
    QTest::newRow("FLAC of unknown length") << int(SF_FORMAT_FLAC | SF_FORMAT_PCM_24) << "FLAC" << QByteArray() << 0 << 1.0;
}

void TestSimReplay::soundFiles()
{
    QFETCH(int, format);
    QFETCH(QString, name);
    QFETCH(QByteArray, comment);
    QFETCH(int, cardGain);
    QFETCH(double, factor);
    constexpr int Instants = 8;
    // All formats are written under this one name, whose ending tells nothing, so the card has to
    // recognise them by their content.
    const QString path = dir.filePath(QStringLiteral("recording.sound"));
    {
        SF_INFO info = {};
        info.samplerate = 1000;
        info.channels = 2;
        info.format = format;
        SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
        // When sf_open fails there is no handle to ask, and sf_strerror with a null pointer gives
        // the reason for the failed open.
        QVERIFY2(file != nullptr, sf_strerror(nullptr));
        if (!comment.isEmpty())
            sf_set_string(file, SF_STR_COMMENT, comment.constData());
        // Codes as 32-bit values, of which libsndfile keeps the top 24 bits; a file
        // of floating-point values holds them as fractions of full scale.
        int frames[Instants * 2];
        double fractions[Instants * 2];
        for (int k = 0; k < Instants * 2; ++k) {
            // k / 2 is the instant and k % 2 the channel. The factor 256 moves a 24-bit code to
            // the top of a 32-bit value, so dropping the low 8 bits loses nothing.
            frames[k] = 3000 * (k / 2) * 256 * (k % 2 == 0 ? 1 : -1);
            // Dividing by 2^31 undoes the factor 256 and scales to full scale 1: instant 1 holds
            // 3000 / 2^23, which a 32-bit float represents exactly.
            fractions[k] = frames[k] / 2147483648.0;
        }
        if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT)
            QCOMPARE(sf_writef_double(file, fractions, Instants), sf_count_t(Instants));
        else
            QCOMPARE(sf_writef_int(file, frames, Instants), sf_count_t(Instants));
        // Closing completes the file on disk, so it must come before the header is changed below
        // and before the card opens the file.
        QCOMPARE(sf_close(file), 0);
    }
    // The row's name decides this, so renaming "FLAC of unknown length" would turn that case into
    // an ordinary FLAC file.
    const bool lengthKnown = !QByteArray(QTest::currentDataTag()).contains("unknown length");
    if (!lengthKnown) {
        // STREAMINFO's total sample count: the low 36 bits of bytes 18 to 25.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Byte 21 is shared: its upper four bits belong to the sample size and must stay, while
        // the lower four begin the sample count. A total of 0 means unknown in FLAC.
        bytes[21] = char(bytes[21] & 0xf0);
        for (int i = 22; i < 26; ++i)
            bytes[i] = 0;
        // The same number of bytes goes back to the start of the file, so the audio frames keep
        // their place. The file is closed at the end of the block, before the card reads it.
        QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
    }
    Settings settings({{"ORX_SIM_REPLAY", QFile::encodeName(path)}, {"ORX_SIM_FAST", "1"}});
    StderrCapture capture;
    std::vector<std::int32_t> values;
    // Two loops, so the second half shows that the replay finds its end and starts again even when
    // the header gives no length.
    QVERIFY(ReadInstants(1000, 2, cardGain, 2 * Instants, values));
    for (int m = 0; m < 2 * Instants; ++m) {
        const double code = std::clamp(3000.0 * (m % Instants) * factor, -FullScale, FullScale);
        QCOMPARE(values[std::size_t(m) * 2], std::int32_t(std::lround(code)));
        QCOMPARE(values[std::size_t(m) * 2 + 1], std::int32_t(std::lround(-code)));
    }
    // The length is the number of instants and their time, 8 / 1000 = 0.008 s.
    QCOMPARE(capture.lines(), QStringList("ORX simulator: ORX_SIM_REPLAY file \"" + path + "\" plays on the card: " + name
                                          + ", 2 channels at 1000 samples/s, "
                                          + (lengthKnown ? "8 instants (0.008 s)" : "length unknown") + ", looping"));
}

// What was there when the card opened it plays and loops; rows written later do not.
void TestSimReplay::growingRecordingPlaysWhatWasThere()
{
    const QString path = dir.filePath(QStringLiteral("growing.csv"));
    QVERIFY(WriteFile(path, RampRecording(1000, 4)));
    Settings settings({{"ORX_SIM_REPLAY", QFile::encodeName(path)}, {"ORX_SIM_FAST", "1"}});
    // The card must be open before the rows are appended, as that moment fixes how much of the
    // recording plays. ReadInstants would open it too late, so this test takes the steps one by
    // one.
    OpenCard card;
    QVERIFY(card.isOpen());
    {
        // The added rows carry code 90000, unlike any on the ramp, and would first appear at
        // instant 4.
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        for (int k = 4; k < 8; ++k)
            QVERIFY(file.write(QByteArray::number(k * 0.001, 'f', 9) + ',' + Volts(90000) + ",0\n") > 0);
    }
    QVERIFY(Prepare(card.handle(), 1000, 2));
    // 24 values are 12 instants of two channels: three loops of the four rows that were there at
    // the open.
    std::vector<std::int32_t> values(24);
    QVERIFY(Card().ORX_DataIn(values.data(), 24, card.handle()) != 0);
    for (int m = 0; m < 12; ++m)
        QCOMPARE(values[std::size_t(m) * 2], 3000 * (m % 4));
}

// Running out of memory anywhere inside the card refuses the call: no exception may
// leave the library, whose caller is C. A process of its own gets an address space
// only a little larger than what it already uses, a step more each time.
void TestSimReplay::outOfMemoryRefusesTheCall()
{
#ifdef ORX_UNDER_ASAN
    QSKIP("AddressSanitizer's allocator ends the process when the address space runs out");
#endif
    const QString path = dir.filePath(QStringLiteral("limited.csv"));
    QVERIFY(WriteFile(path, RampRecording(1000, 4000)));
    // The settings go into the environment of the child process, since it is the child that loads
    // the card and runs short of memory.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORX_SIM_REPLAY"), path);
    environment.insert(QStringLiteral("ORX_SIM_CHANNELS"), QStringLiteral("16"));
    environment.insert(QStringLiteral("ORX_SIM_FAST"), QStringLiteral("1"));
    environment.insert(QStringLiteral("ORX_SIM_MEMORY_FILE"), dir.filePath(QStringLiteral("limited.mem")));
    int refused = 0;
    int whole = 0;
    // From 0 to 2 MiB in steps of 32 KiB, 65 runs in all, so that the allocation that fails moves
    // through the session from run to run.
    for (int extra = 0; extra <= (1 << 21); extra += 1 << 15) {
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(ORX_SIM_PROBE), {QStringLiteral("limited"), QString::number(extra)});
        QVERIFY(probe.waitForFinished(20000));
        const QString output = QString::fromUtf8(probe.readAllStandardOutput());
        // A refused call is a normal outcome for the probe, which still has to exit with 0. A
        // crash, or an exception that ends the process, shows up as an abnormal exit.
        QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
                 qPrintable(QStringLiteral("%1 bytes more: exit %2 after\n%3%4")
                                .arg(extra)
                                .arg(probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1)
                                .arg(output, QString::fromUtf8(probe.readAllStandardError()))));
        const QStringList lines = output.split('\n', Qt::SkipEmptyParts);
        // A whole session prints one leading line and seven calls. Fewer lines mean that the probe
        // stopped early, which counts as refused even if no printed call failed.
        bool allSucceeded = lines.size() == 8;
        for (const QString &line : lines.mid(1)) {
            const QStringList call = line.split(' ');
            QCOMPARE(call.size(), 2);
            const int result = call[1].toInt();
            // ORX_OpenDevice reports failure as -1 and success as a handle above 0, while the
            // other calls return 0 or 1. Any other value fails the test, for example a handle of
            // 0.
            const int failure = call[0] == "ORX_OpenDevice" ? -1 : 0;
            QVERIFY2(result == failure || (failure == -1 ? result > 0 : result == 1), qPrintable(line));
            allSucceeded = allSucceeded && result != failure;
        }
        refused += allSucceeded ? 0 : 1;
        whole += allSucceeded ? 1 : 0;
    }
    // The steps crossed from refusals to a whole session, or they showed nothing.
    QVERIFY2(refused > 0 && whole > 0, qPrintable(QStringLiteral("%1 refused, %2 whole").arg(refused).arg(whole)));
}

// The main function creates a QCoreApplication without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestSimReplay)
#include "tst_simreplay.moc"
