// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef RECORDINGFILE_H
#define RECORDINGFILE_H

#include <QByteArray>
#include <QString>

// Where a recording goes, worked out before the card is touched. Standard output, a
// FIFO, a character device or a terminal (or a link to one, such as /dev/stdout) is
// written into directly and never replaced; a regular file is written as a temporary in
// its own folder that takes the name only once the first read is in it (keep()), so
// that a run that acquires nothing leaves an older file as it was. Modes, owners and
// links: docs/recording.md, "The output name".
class RecordingFile
{
public:
    enum class Opened {
        Ready,     // handle() is the recording's file descriptor
        Refused,   // Error says why the name cannot be written
        CannotSeek // the name cannot take a file that needs to seek (WAV, FLAC)
    };

    RecordingFile() = default;
    // Closes the file; a temporary that never took its name is removed.
    ~RecordingFile();
    RecordingFile(const RecordingFile &) = delete;
    RecordingFile &operator=(const RecordingFile &) = delete;

    // FileName "" and "-" mean standard output. NeedsSeek: the format rewrites its
    // header (WAV, FLAC).
    Opened open(const QString &FileName, bool NeedsSeek, QString &Error);

    int handle() const { return fd; }

    // Gives a temporary its name, its data on disk first; nothing to do for a file
    // written directly. From here on the recording stays under the name.
    bool keep(QString &Error);

    // The name the recording appears under, for messages.
    QString displayName() const { return shownName; }

private:
    Opened openDirect(const QByteArray &Path, bool NeedsSeek, QString &Error);
    Opened openReplacing(const QByteArray &Target, bool Exists, QString &Error);

    int fd = -1;
    bool ownsHandle = false;
    QString shownName;
    QByteArray temporaryPath; // empty once named, or when written directly
    QByteArray finalPath;
};

#endif
