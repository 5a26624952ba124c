// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef RECORDINGWRITER_H
#define RECORDINGWRITER_H

#include "recordoptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>

// What the comment lines at the top of a recording say about it.
struct RecordingHeader {
    QString Descriptor; // as the card reported it, at most 10 characters
    int SampleRate = 0;
    double Seconds = 0.0;          // 0: until stopped
    qint64 SamplesPerChannel = -1; // -1: until stopped
    double VoltageRange = 0.0;
    int GainIndex = 0;
    QDateTime StartTime; // local time the acquisition started
};

// The "# key: value" comment lines that open a CSV recording, each ending in '\n';
// WAV and FLAC files carry the same lines and volts_per_code as their comment.
QByteArray RecordingComments(const RecordingHeader &Header);

// Digits after the decimal point for volts at VoltageRange full scale: one more
// than the magnitude of one raw step, so that a value read back and converted with
// the same range gives the same 24-bit code.
int VoltDecimals(double VoltageRange);

// The largest code a 24-bit sample holds: a code of exactly +2^23 (full scale) is
// stored as this in WAV and FLAC.
constexpr std::int32_t LargestSampleCode = 8388607;

// Writes one recording, read by read, into an open file descriptor that stays the
// caller's. After a false return errorString() gives the system's text and
// brokenPipe() tells a reader that went away from a failure. A failed write leaves
// the file cut to its last whole instant where the file allows it.
class RecordingWriter
{
public:
    virtual ~RecordingWriter() = default;

    virtual bool begin(int Handle, const RecordingHeader &Header, int ChannelCount) = 0;
    // Instants sampling instants of ChannelCount raw codes each, interleaved.
    virtual bool write(const std::int32_t *Codes, int Instants) = 0;
    // Brings the file's header up to date and its data onto the disk, so that it
    // is readable as it is should the process die.
    virtual bool sync() = 0;
    // Completes the file. Early: it holds fewer instants than the header announced
    // (or the header announced none).
    virtual bool finish(bool Early) = 0;

    virtual qint64 bytesWritten() const = 0;
    qint64 instantsWritten() const { return instants; }
    QString errorString() const;
    bool brokenPipe() const;

protected:
    void failed(int Errno);
    bool sane() const { return error == 0; }

    qint64 instants = 0;
    int error = 0;
    QString otherError; // a library's text when errno says nothing
};

// A writer for Format.
std::unique_ptr<RecordingWriter> MakeRecordingWriter(RecordFormat Format);

#endif
