// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef RECORDINGFILE_H
#define RECORDINGFILE_H

#include <QFile>
#include <QString>

// Where a recording goes: standard output, or a file that appears under its name only
// once it is complete.
//
// A file is written to "<name>.<pid>.part" in the same folder and renamed over the
// name by commit(), so a run that fails or is interrupted never leaves a truncated
// recording under the final name (nor touches an older recording there). The
// temporary file is removed when the object goes without commit(), and also when
// the process is ended by SIGINT, SIGTERM or SIGHUP while it exists.
class RecordingFile
{
public:
    RecordingFile() = default;
    ~RecordingFile();
    RecordingFile(const RecordingFile &) = delete;
    RecordingFile &operator=(const RecordingFile &) = delete;

    // Creates the temporary file (or takes standard output for "" and "-"), so that
    // a name that cannot be written is known before the card is asked for anything.
    bool open(const QString &FileName, QString &Error);

    QIODevice &device() { return file; }

    // Flushes and closes the file and gives it its name. False with Error set when
    // any of that failed, and then nothing is left under either name.
    bool commit(QString &Error);

    // The name the recording appears under, for messages.
    QString displayName() const;

private:
    void discard();

    QFile file;
    QString finalName;
    QString temporaryName;
    bool toStandardOutput = false;
};

#endif
