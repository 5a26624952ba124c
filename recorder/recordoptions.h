// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef RECORDOPTIONS_H
#define RECORDOPTIONS_H

#include <QString>
#include <QStringList>

// The kinds of file a recording is written as.
enum class RecordFormat {
    Csv,  // text, one row of volts per instant
    Wav,  // 24-bit PCM of the raw codes, RF64 once it needs more than 4 GB
    Flac, // the same codes compressed without loss, up to 8 channels
};

// What one run of the recorder is asked to do. The defaults are the window's
// acquisition settings; without a duration it records until stopped.
struct RecordOptions {
    QString Output; // empty or "-": standard output
    RecordFormat Format = RecordFormat::Csv;
    double Seconds = 0.0; // 0: until stopped
    int SampleRate = 64000;
    int GainIndex = 0;
    int DeviceNumber = 0;
};

// Gain indices accepted on the command line: amplification 2^0 to 2^7, the range of
// the simulated card. A card that lacks one of them refuses it (GainError).
constexpr int MaxGainIndex = 7;

enum class ParseResult {
    Record,  // Options holds a valid request
    Help,    // Message holds the help text
    Version, // Message holds the version line
    Error    // Message holds one line saying what is wrong
};

// Parses the command line (Arguments[0] is the program name) and checks every value
// before anything touches the card or the file system.
ParseResult ParseRecordArguments(const QStringList &Arguments, RecordOptions &Options, QString &Message);

// Text from the command line or the card, made safe for a one-line message or
// comment: every character that is not printable becomes '?'.
QString Printable(const QString &Text);

// Samples per channel a run stores: the first whole count reaching rate x seconds,
// as DataIn counts them; -1 for a recording until stopped.
qint64 SamplesPerChannel(const RecordOptions &Options);

// Channels a FLAC file can hold.
constexpr int MaxFlacChannels = 8;

// The format's name as --format takes it.
const char *FormatName(RecordFormat Format);

#endif
