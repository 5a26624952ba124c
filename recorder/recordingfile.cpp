// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "recordingfile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

// The temporary file's path for the signal handler, which may use nothing but
// async-signal-safe calls: a fixed buffer filled before the handlers go in.
char TemporaryPath[4096];
const int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction PreviousActions[sizeof CleanupSignals / sizeof CleanupSignals[0]];

extern "C" void RemoveTemporaryAndDie(int Signal)
{
    unlink(TemporaryPath);
    // Die of the same signal, so that the shell sees an interrupted run.
    std::signal(Signal, SIG_DFL);
    raise(Signal);
}

void InstallCleanup(const QByteArray &Path)
{
    if (Path.size() >= qsizetype(sizeof TemporaryPath))
        return; // the file still never gets the final name; only the leftover stays
    std::memcpy(TemporaryPath, Path.constData(), size_t(Path.size()) + 1);
    struct sigaction Action = {};
    Action.sa_handler = RemoveTemporaryAndDie;
    sigemptyset(&Action.sa_mask);
    for (size_t i = 0; i < sizeof CleanupSignals / sizeof CleanupSignals[0]; ++i)
        sigaction(CleanupSignals[i], &Action, &PreviousActions[i]);
}

void RemoveCleanup()
{
    for (size_t i = 0; i < sizeof CleanupSignals / sizeof CleanupSignals[0]; ++i)
        sigaction(CleanupSignals[i], &PreviousActions[i], nullptr);
    TemporaryPath[0] = '\0';
}

} // namespace

RecordingFile::~RecordingFile()
{
    discard();
}

QString RecordingFile::displayName() const
{
    return toStandardOutput ? QStringLiteral("standard output") : finalName;
}

bool RecordingFile::open(const QString &FileName, QString &Error)
{
    if (FileName.isEmpty() || FileName == QLatin1String("-")) {
        toStandardOutput = true;
        if (!file.open(STDOUT_FILENO, QIODevice::WriteOnly)) {
            Error = file.errorString();
            return false;
        }
        return true;
    }

    finalName = FileName;
    // The rename at the end would fail on a folder; say so before recording.
    if (QFileInfo(FileName).isDir()) {
        Error = QStringLiteral("it is a folder");
        return false;
    }
    // Beside the final name, so that the rename stays within one file system.
    temporaryName = FileName + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
    file.setFileName(temporaryName);
    // NewOnly: never write into a file someone else made; the permissions follow
    // the umask as for any new file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        Error = file.errorString();
        temporaryName.clear();
        return false;
    }
    InstallCleanup(QFile::encodeName(temporaryName));
    return true;
}

bool RecordingFile::commit(QString &Error)
{
    if (toStandardOutput) {
        if (!file.flush()) {
            Error = file.errorString();
            return false;
        }
        file.close();
        return true;
    }
    if (!file.flush()) {
        Error = file.errorString();
        discard();
        return false;
    }
    // On disk before it takes the name: after a power cut the name holds the old
    // recording or the whole new one.
    if (fsync(file.handle()) != 0) {
        Error = QString::fromLocal8Bit(std::strerror(errno));
        discard();
        return false;
    }
    file.close();
    // std::rename replaces an older recording in one step; QFile::rename would
    // refuse to, or remove it first.
    if (std::rename(QFile::encodeName(temporaryName).constData(), QFile::encodeName(finalName).constData()) != 0) {
        Error = QString::fromLocal8Bit(std::strerror(errno));
        discard();
        return false;
    }
    RemoveCleanup();
    temporaryName.clear();
    return true;
}

void RecordingFile::discard()
{
    if (temporaryName.isEmpty())
        return;
    file.close();
    QFile::remove(temporaryName);
    RemoveCleanup();
    temporaryName.clear();
}
