// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef RECORDER_H
#define RECORDER_H

#include <QStringList>
#include <QTextStream>

// Exit statuses of orx-record.
constexpr int RecordSucceeded = 0;
constexpr int RecordFailed = 1;   // the driver, the card or the output failed
constexpr int RecordBadUsage = 2; // the command line was refused; nothing was touched

// One run of orx-record: parses Arguments (Arguments[0] is the program name),
// acquires one block on the card as the window does and writes it as CSV. Help and
// version go to Out, every message to Err, one line each. Returns the exit status.
int RunRecorder(const QStringList &Arguments, QTextStream &Out, QTextStream &Err);

#endif
