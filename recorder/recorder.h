// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef RECORDER_H
#define RECORDER_H

#include <QStringList>
#include <QTextStream>

// Exit statuses of orx-record; a signal that ends a recording of a fixed duration
// before its end gives 128 + the signal's number. docs/recording.md, "Exit status".
constexpr int RecordSucceeded = 0;
constexpr int RecordFailed = 1;   // the driver, the card or the output failed
constexpr int RecordBadUsage = 2; // the request was refused before anything was recorded
constexpr int RecordSignalBase = 128;

// One run of orx-record: parses Arguments (Arguments[0] is the program name) and
// records from the card until the duration asked for, a signal (SIGINT, SIGTERM,
// SIGHUP) or a reader that went away ends it. Help and version go to Out, every
// message to Err, one line each. Returns the exit status.
int RunRecorder(const QStringList &Arguments, QTextStream &Out, QTextStream &Err);

#endif
