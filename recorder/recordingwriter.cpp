// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "recordingwriter.h"

#include "acquisition.h"
#include "orx_driver.h"
#include "recordoptions.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLocale>

#include <charconv>
#include <cmath>

namespace {

// Time stamps in nanoseconds: exact for every rate that divides 10^9 (64,000 and
// 250,000 samples/s among them), and distinct instants for any rate a card offers.
constexpr int TimeDecimals = 9;
// Text is handed to the device in pieces of about this size: few write calls,
// little memory, whatever the length of the recording.
constexpr qsizetype ChunkBytes = 1 << 20;

// Fixed-point text of Value, in the C locale's notation by construction
// (std::to_chars never looks at the locale).
void AppendFixed(QByteArray &Text, double Value, int Decimals)
{
    char Digits[64];
    const std::to_chars_result Result = std::to_chars(Digits, Digits + sizeof Digits, Value, std::chars_format::fixed, Decimals);
    Text.append(Digits, Result.ptr - Digits);
}

// The shortest text that reads back as the same double: "5.16", not "5.1600000000000001".
QByteArray Shortest(double Value)
{
    return QString::number(Value, 'g', QLocale::FloatingPointShortest).toUtf8();
}

} // namespace

int VoltDecimals(double VoltageRange)
{
    // One raw step is VoltageRange / 2^23 volts; with one decimal below its
    // magnitude the rounding error stays under a tenth of a step.
    const double Step = VoltageRange / ORX_FULL_SCALE;
    return int(std::floor(-std::log10(Step))) + 1;
}

bool WriteRecording(QIODevice &Device, const RecordingHeader &Header, int ChannalNumber, int Samples)
{
    QByteArray Text;
    Text.reserve(ChunkBytes + 4096);
    Text += "# ORX-TK recording (" + QCoreApplication::applicationName().toUtf8() + ' '
            + QCoreApplication::applicationVersion().toUtf8() + ")\n";
    // A line break in the card's text must not end the comment and start a row.
    Text += "# descriptor: " + Printable(Header.Descriptor).toUtf8() + '\n';
    Text += "# sample_rate_hz: " + QByteArray::number(Header.SampleRate) + '\n';
    Text += "# duration_s: " + Shortest(Header.Seconds) + '\n';
    Text += "# samples_per_channel: " + QByteArray::number(Samples) + '\n';
    Text += "# voltage_range_v: " + Shortest(Header.VoltageRange) + '\n';
    Text += "# gain_index: " + QByteArray::number(Header.GainIndex) + '\n';
    // With its offset from UTC, so that the time means the same elsewhere.
    const QDateTime Start = Header.StartTime.toOffsetFromUtc(Header.StartTime.offsetFromUtc());
    Text += "# start_time: " + Start.toString(Qt::ISODateWithMs).toUtf8() + '\n';
    Text += "time_s";
    for (int j = 0; j < ChannalNumber; ++j)
        Text += ",CH" + QByteArray::number(j + 1);
    Text += '\n';

    const int Decimals = VoltDecimals(Header.VoltageRange);
    for (int i = 0; i < Samples; ++i) {
        AppendFixed(Text, double(i) / Header.SampleRate, TimeDecimals);
        for (int j = 0; j < ChannalNumber; ++j) {
            Text += ',';
            AppendFixed(Text, Voltage[j][i], Decimals);
        }
        Text += '\n';
        if (Text.size() >= ChunkBytes) {
            if (Device.write(Text) != Text.size())
                return false;
            Text.resize(0); // keeps the reserved capacity
        }
    }
    return Device.write(Text) == Text.size();
}
