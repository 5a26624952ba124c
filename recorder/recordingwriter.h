// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef RECORDINGWRITER_H
#define RECORDINGWRITER_H

#include <QDateTime>
#include <QIODevice>
#include <QString>

// What the comment lines at the top of a recording say about it.
struct RecordingHeader {
    QString Descriptor; // as the card reported it, at most 10 characters
    int SampleRate = 0;
    double Seconds = 0.0;
    double VoltageRange = 0.0;
    int GainIndex = 0;
    QDateTime StartTime; // local time the acquisition started
};

// Writes the first Samples columns of rows 0 .. ChannalNumber-1 of the sample store
// as CSV: "# key: value" comment lines, the header row time_s,CH1,...,CHn, then one
// row per sampling instant. Numbers always have '.' as the decimal point, whatever
// the locale; volts carry one decimal more than the magnitude of one raw step, so
// reading a value back and converting it with the same range gives the same 24-bit
// code. Returns false when the device refused a write.
bool WriteRecording(QIODevice &Device, const RecordingHeader &Header, int ChannalNumber, int Samples);

// Digits after the decimal point for volts at VoltageRange full scale.
int VoltDecimals(double VoltageRange);

#endif
