// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "memoryfile.h"

#include "followlinks.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orxsim {

namespace {

const char Magic[] = "ORX simulated card memory ";
const char Header[] = "ORX simulated card memory 2\n";
// "end " + 8 hex digits + "\n".
constexpr std::size_t TrailerLength = 13;

// A memory file is a few hundred bytes per card; anything much larger is not one.
constexpr off_t MaxFileSize = 1 << 20;
// Names tried for a damaged file: <file>.damaged, <file>.damaged.2, ...
constexpr int MaxDamagedNames = 100;

std::uint32_t Fnv1a(const char *bytes, std::size_t length)
{
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < length; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 16777619u;
    }
    return hash;
}

std::string Hex(std::uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

std::string Errno(int error)
{
    return std::strerror(error);
}

std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char *KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// Removes the temporary files of writers that were killed before they could rename
// theirs: <name>.tmp.<pid> of a process that no longer exists.
void RemoveStaleTemporaries(const std::string &target)
{
    const std::string folder = FolderOf(target);
    const std::string prefix = NameOf(target) + ".tmp.";
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()
            || name.find_first_not_of("0123456789", prefix.size()) != std::string::npos
            || name.size() - prefix.size() > 9)
            continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // A writer still running (or one we may not signal) keeps its file.
        if (pid <= 0 || pid == long(getpid()) || kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        std::string stale = folder;
        stale += '/';
        stale += name;
        unlink(stale.c_str());
    }
    closedir(dir);
}

// Moves a damaged file out of the way without replacing anything: link() refuses an
// existing name, where rename() would overwrite it.
bool KeepDamaged(const std::string &target, std::string &kept)
{
    for (int i = 1; i <= MaxDamagedNames; ++i) {
        kept = target + ".damaged" + (i == 1 ? std::string() : "." + std::to_string(i));
        if (link(target.c_str(), kept.c_str()) == 0)
            return unlink(target.c_str()) == 0;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool ReadAll(int fd, std::string &content)
{
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        content.append(chunk, std::size_t(n));
        if (content.size() > std::size_t(MaxFileSize))
            return true;
    }
}

bool WriteAll(int fd, const std::string &content)
{
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// Why `content` (which starts like a card memory file) cannot be read back whole, or
// an empty string when it can; then `texts` holds what it says.
std::string Parse(const std::string &content, std::size_t cards, std::vector<std::string> &texts)
{
    const std::size_t headerLength = sizeof Header - 1;
    if (content.compare(0, headerLength, Header) != 0)
        return content.size() < headerLength ? "cut short" : "unknown format version";
    if (content.size() < headerLength + TrailerLength)
        return "cut short";
    const std::size_t bodyEnd = content.size() - TrailerLength;
    const std::string trailer = content.substr(bodyEnd);
    if (trailer.compare(0, 4, "end ") != 0 || trailer.back() != '\n')
        return "cut short or extended";
    if (trailer.compare(4, 8, Hex(Fnv1a(content.data(), bodyEnd))) != 0)
        return "checksum mismatch";

    std::vector<bool> seen(cards, false);
    std::size_t pos = headerLength;
    while (pos < bodyEnd) {
        const std::size_t eol = content.find('\n', pos);
        if (eol == std::string::npos || eol >= bodyEnd)
            return "bad record";
        unsigned long index = 0;
        unsigned long length = 0;
        char tail = '\0';
        const std::string line = content.substr(pos, eol - pos);
        if (std::sscanf(line.c_str(), "card %lu %lu%c", &index, &length, &tail) != 2
            || line != "card " + std::to_string(index) + " " + std::to_string(length))
            return "bad record";
        if (length > UserInformationCapacity)
            return "text too long";
        pos = eol + 1;
        if (bodyEnd - pos < length + 1 || content[pos + length] != '\n')
            return "bad record";
        if (index >= cards)
            return "bad card index";
        if (seen[index])
            return "card listed twice";
        seen[index] = true;
        texts[index] = content.substr(pos, length);
        pos += length + 1;
    }
    return std::string();
}

} // namespace

MemoryFile LoadMemoryFile(const std::string &path, std::size_t cards, std::vector<std::string> &texts,
                          std::string &problem)
{
    texts.assign(cards, std::string());
    std::string target;
    if (!orx::FollowLinks(path, target, problem))
        return MemoryFile::Unusable;
    RemoveStaleTemporaries(target);

    // Look before opening: opening a device can act on it, opening a pipe blocks.
    struct stat st;
    if (lstat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            problem = "does not exist";
            return MemoryFile::Missing;
        }
        problem = "cannot be examined: " + Errno(errno);
        return MemoryFile::Unusable;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = std::string("is ") + KindOf(st.st_mode) + ", not a regular file";
        return MemoryFile::Unusable;
    }
    // Still careful: the name may have changed hands in between.
    const int fd = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        problem = "cannot be read: " + Errno(errno);
        return MemoryFile::Unusable;
    }
    std::string content;
    const bool read = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MaxFileSize && ReadAll(fd, content);
    const int readError = errno;
    close(fd);
    if (!S_ISREG(st.st_mode)) {
        problem = std::string("is ") + KindOf(st.st_mode) + ", not a regular file";
        return MemoryFile::Unusable;
    }
    if (st.st_size > MaxFileSize || content.size() > std::size_t(MaxFileSize)) {
        problem = "is too large to be a card memory";
        return MemoryFile::Unusable;
    }
    if (!read) {
        problem = "cannot be read: " + Errno(readError);
        return MemoryFile::Unusable;
    }
    if (content.empty()) {
        problem = "is empty";
        return MemoryFile::Empty;
    }
    // Someone's other file is not damaged memory: it is left as it is.
    const std::size_t magicLength = sizeof Magic - 1;
    if (content.compare(0, std::min(content.size(), magicLength), Magic, std::min(content.size(), magicLength)) != 0) {
        problem = "is not a card memory file";
        return MemoryFile::Unusable;
    }

    const std::string why = Parse(content, cards, texts);
    if (why.empty())
        return MemoryFile::Loaded;
    texts.assign(cards, std::string());
    std::string kept;
    if (!KeepDamaged(target, kept)) {
        problem = "is damaged (" + why + ") and cannot be renamed for inspection";
        return MemoryFile::Unusable;
    }
    problem = "is damaged (" + why + "); kept as \"" + kept + "\"";
    return MemoryFile::Damaged;
}

bool SaveMemoryFile(const std::string &path, const std::vector<std::string> &texts, std::string &problem)
{
    std::string content = Header;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i].empty())
            content += "card " + std::to_string(i) + " " + std::to_string(texts[i].size()) + "\n" + texts[i] + "\n";
    }
    content += "end " + Hex(Fnv1a(content.data(), content.size())) + "\n";

    std::string target;
    if (!orx::FollowLinks(path, target, problem)) {
        problem = path + " " + problem;
        return false;
    }
    RemoveStaleTemporaries(target);
    struct stat old;
    const bool exists = lstat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        problem = "cannot examine " + target + ": " + Errno(errno);
        return false;
    }
    if (exists && !S_ISREG(old.st_mode)) {
        problem = target + " is " + KindOf(old.st_mode) + ", not a regular file";
        return false;
    }
    // Renaming over a file we may not write would get round its permissions.
    if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        problem = "cannot write " + target + ": " + Errno(errno);
        return false;
    }

    const std::string temporary = target + ".tmp." + std::to_string(long(getpid()));
    // Private until it has the old file's mode: the text may be someone's secret.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0) {
        problem = "cannot create " + temporary + ": " + Errno(errno);
        return false;
    }
    bool ok = WriteAll(fd, content) && fsync(fd) == 0;
    int error = errno;
    if (ok && exists) {
        struct stat now;
        // Owner first: changing it clears the set-id bits the mode may restore.
        ok = fstat(fd, &now) == 0 && ((now.st_uid == old.st_uid && now.st_gid == old.st_gid) || fchown(fd, old.st_uid, old.st_gid) == 0);
        ok = ok && fchmod(fd, old.st_mode & 07777) == 0;
        if (!ok) {
            error = errno;
            problem = "cannot give " + temporary + " the mode and owner of " + target + ": " + Errno(error);
        }
    } else if (!ok) {
        problem = "cannot write " + temporary + ": " + Errno(error);
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        problem = "cannot write " + temporary + ": " + Errno(errno);
    }
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        problem = "cannot replace " + target + ": " + Errno(errno);
    }
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself is on disk only once the folder is.
    const int folder = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

namespace {

// How long a writer waits for another one to finish: a write takes milliseconds, so
// a lock held longer belongs to a process that is stuck (or someone else's file).
constexpr int LockTries = 500;
constexpr std::chrono::milliseconds LockPause(10);

// An exclusive lock on the memory file itself, created empty when missing. Each write
// renames a new file over the name, so a writer that waited may hold the lock of a
// file that no longer has it: after locking it checks, and locks the new one instead.
int LockFile(const std::string &target, std::string &problem)
{
    constexpr int Renames = 100; // other writers replacing the file while we wait
    for (int attempt = 0; attempt < Renames; ++attempt) {
        struct stat st;
        // Look before opening, as for reading: opening a device can act on it.
        if (lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            problem = target + " is " + KindOf(st.st_mode) + ", not a regular file";
            return -1;
        }
        const int fd = open(target.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) {
            problem = "cannot write " + target + ": " + Errno(errno);
            return -1;
        }
        bool locked = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        int error = locked ? 0 : EINVAL;
        for (int i = 0; locked && i < LockTries; ++i) {
            if (flock(fd, LOCK_EX | LOCK_NB) == 0)
                break;
            error = errno;
            locked = error == EWOULDBLOCK || error == EINTR;
            if (locked && i + 1 == LockTries)
                locked = false;
            if (locked)
                std::this_thread::sleep_for(LockPause);
        }
        struct stat named;
        if (locked && lstat(target.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino)
            return fd;
        close(fd);
        if (!locked) {
            problem = "cannot lock " + target + ": "
                      + (error == EWOULDBLOCK ? std::string("another writer holds it") : Errno(error));
            return -1;
        }
    }
    problem = "cannot lock " + target + ": other writers keep replacing it";
    return -1;
}

} // namespace

bool UpdateMemoryFile(const std::string &path, std::size_t card, const std::string &text,
                      std::vector<std::string> &texts, std::string &notice, std::string &problem)
{
    std::string target;
    if (!orx::FollowLinks(path, target, problem)) {
        problem = path + " " + problem;
        return false;
    }
    const int lock = LockFile(target, problem);
    if (lock < 0)
        return false;
    std::vector<std::string> now;
    std::string why;
    bool ok = true;
    switch (LoadMemoryFile(path, texts.size(), now, why)) {
    case MemoryFile::Loaded:
        break;
    case MemoryFile::Unusable:
        problem = path + " " + why;
        ok = false;
        break;
    case MemoryFile::Damaged:
        notice = "memory file \"" + path + "\" " + why;
        now = texts;
        break;
    case MemoryFile::Missing:
    case MemoryFile::Empty:
        now = texts;
        break;
    }
    if (ok) {
        now[card] = text;
        ok = SaveMemoryFile(path, now, problem);
    }
    close(lock); // and with it the lock
    if (ok)
        texts = std::move(now);
    return ok;
}

} // namespace orxsim
