// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "recordingfile.h"

#include "followlinks.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixed and short, so that the temporary fits wherever the final name fits.
constexpr char TemporaryName[] = "/.orx-record-XXXXXX";
constexpr mode_t NewFileMode = 0666;
constexpr mode_t PermissionBits = 0777;
constexpr mode_t AnyWriteBit = 0222;

QString SystemError(int Errno)
{
    return QString::fromLocal8Bit(std::strerror(Errno));
}

QByteArray FolderOf(const QByteArray &Path)
{
    const qsizetype Slash = Path.lastIndexOf('/');
    if (Slash < 0)
        return QByteArrayLiteral(".");
    return Slash == 0 ? QByteArrayLiteral("/") : Path.left(Slash);
}

// WAV and FLAC go back to their header: the descriptor must seek, and its writes
// must land where it seeks (not so with O_APPEND).
bool CanSeek(int Handle)
{
    const int Flags = fcntl(Handle, F_GETFL);
    return lseek(Handle, 0, SEEK_CUR) >= 0 && Flags >= 0 && (Flags & O_APPEND) == 0;
}

mode_t CurrentUmask()
{
    const mode_t Mask = umask(0);
    umask(Mask);
    return Mask;
}

} // namespace

RecordingFile::~RecordingFile()
{
    if (ownsHandle && fd >= 0)
        close(fd);
    if (!temporaryPath.isEmpty())
        unlink(temporaryPath.constData());
}

RecordingFile::Opened RecordingFile::open(const QString &FileName, bool NeedsSeek, QString &Error)
{
    if (FileName.isEmpty() || FileName == QLatin1String("-")) {
        shownName = QStringLiteral("standard output");
        fd = STDOUT_FILENO;
        if (NeedsSeek && !CanSeek(fd)) {
            Error = QStringLiteral("standard output cannot seek (a pipe or a terminal)");
            return Opened::CannotSeek;
        }
        return Opened::Ready;
    }

    shownName = FileName;
    const QByteArray Path = QFile::encodeName(FileName);
    std::string Target;
    std::string Problem;
    if (!orx::FollowLinks(Path.toStdString(), Target, Problem)) {
        Error = QStringLiteral("it ") + QString::fromStdString(Problem);
        return Opened::Refused;
    }

    // The kernel's own view first: /dev/stdout leads to a pipe through links that
    // name no path (pipe:[...]), which only opening the name reaches.
    struct stat Named;
    if (stat(Path.constData(), &Named) != 0) {
        if (errno != ENOENT) {
            Error = SystemError(errno);
            return Opened::Refused;
        }
        return openReplacing(QByteArray::fromStdString(Target), false, Error);
    }
    if (S_ISDIR(Named.st_mode)) {
        Error = QStringLiteral("it is a folder");
        return Opened::Refused;
    }
    if (S_ISBLK(Named.st_mode)) {
        Error = QStringLiteral("it is a block device, which orx-record does not write to");
        return Opened::Refused;
    }
    if (S_ISFIFO(Named.st_mode) && NeedsSeek) {
        Error = QStringLiteral("it is a pipe (FIFO), which cannot seek");
        return Opened::CannotSeek;
    }
    if (!S_ISREG(Named.st_mode))
        return openDirect(Path, NeedsSeek, Error);

    // A regular file that the links name is replaced; one that no name leads to
    // (a deleted file behind /proc/self/fd) can only be written into.
    struct stat Found;
    if (lstat(Target.c_str(), &Found) != 0 || Found.st_dev != Named.st_dev || Found.st_ino != Named.st_ino)
        return openDirect(Path, NeedsSeek, Error);
    return openReplacing(QByteArray::fromStdString(Target), true, Error);
}

RecordingFile::Opened RecordingFile::openDirect(const QByteArray &Path, bool NeedsSeek, QString &Error)
{
    struct stat Named;
    const bool Regular = stat(Path.constData(), &Named) == 0 && S_ISREG(Named.st_mode);
    fd = ::open(Path.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (Regular ? O_TRUNC : 0));
    if (fd < 0) {
        Error = SystemError(errno);
        return Opened::Refused;
    }
    ownsHandle = true;
    if (NeedsSeek && !CanSeek(fd)) {
        Error = QStringLiteral("it cannot seek (a terminal or a stream device)");
        return Opened::CannotSeek;
    }
    return Opened::Ready;
}

RecordingFile::Opened RecordingFile::openReplacing(const QByteArray &Target, bool Exists, QString &Error)
{
    struct stat Old = {};
    if (Exists) {
        if (stat(Target.constData(), &Old) != 0) {
            Error = SystemError(errno);
            return Opened::Refused;
        }
        // A file with no write permission at all was made read-only on purpose,
        // which holds for root too (whom access() never refuses).
        if ((Old.st_mode & AnyWriteBit) == 0) {
            Error = QStringLiteral("it is read-only");
            return Opened::Refused;
        }
        if (faccessat(AT_FDCWD, Target.constData(), W_OK, AT_EACCESS) != 0) {
            Error = SystemError(errno);
            return Opened::Refused;
        }
    }

    QByteArray Temporary = FolderOf(Target) + TemporaryName;
    fd = mkostemp(Temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        Error = SystemError(errno);
        return Opened::Refused;
    }
    ownsHandle = true;
    temporaryPath = Temporary;
    finalPath = Target;
    // The replaced file's owner (only root may give a file away) and mode; a new
    // file's mode as the umask makes it, as for any file created.
    if (Exists && geteuid() == 0 && fchown(fd, Old.st_uid, Old.st_gid) != 0) {
        Error = SystemError(errno);
        return Opened::Refused;
    }
    const mode_t Mode = Exists ? (Old.st_mode & PermissionBits) : (NewFileMode & ~CurrentUmask());
    if (fchmod(fd, Mode) != 0) {
        Error = SystemError(errno);
        return Opened::Refused;
    }
    return Opened::Ready;
}

bool RecordingFile::keep(QString &Error)
{
    if (temporaryPath.isEmpty())
        return true;
    // On disk before it takes the name: after a power cut the name holds the old
    // recording or the beginning of the new one, never an empty file.
    if (fsync(fd) != 0) {
        Error = SystemError(errno);
        return false;
    }
    // rename() replaces an older recording in one step.
    if (std::rename(temporaryPath.constData(), finalPath.constData()) != 0) {
        Error = SystemError(errno);
        return false;
    }
    temporaryPath.clear();
    return true;
}
