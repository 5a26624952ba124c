// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef RECORDOPTIONS_H
#define RECORDOPTIONS_H

#include <QString>
#include <QStringList>

// What one run of the recorder is asked to do. The defaults are the window's
// acquisition settings, with one second instead of the window's tenth.
struct RecordOptions {
    QString Output; // empty or "-": standard output
    double Seconds = 1.0;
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
// as the acquisition counts them.
int SamplesPerChannel(const RecordOptions &Options);

#endif
