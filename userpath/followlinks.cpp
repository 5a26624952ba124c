// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "followlinks.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace orx {

namespace {

// As many symbolic links as the kernel follows in one path.
constexpr int MaxLinks = 40;

std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The kernel's rule for one link: owned by the follower, or outside a sticky
// world-writable folder, or owned by that folder's owner.
bool MayFollow(const std::string &link, const struct stat &linkStat, std::string &problem)
{
    if (linkStat.st_uid == geteuid())
        return true;
    struct stat folder;
    if (stat(FolderOf(link).c_str(), &folder) != 0) {
        problem = "is a symbolic link whose folder cannot be examined: " + std::string(std::strerror(errno));
        return false;
    }
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    if (!shared || folder.st_uid == linkStat.st_uid)
        return true;
    problem = "is a symbolic link in a shared folder (sticky, world-writable) that another user owns";
    return false;
}

} // namespace

bool FollowLinks(const std::string &path, std::string &target, std::string &problem)
{
    std::string current = path;
    for (int i = 0; i <= MaxLinks; ++i) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                target = current;
                return true;
            }
            problem = "cannot be examined: " + std::string(std::strerror(errno));
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = current;
            return true;
        }
        if (!MayFollow(current, st, problem))
            return false;
        char link[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), link, sizeof link);
        if (length <= 0 || std::size_t(length) >= sizeof link) {
            problem = "is a symbolic link that cannot be read";
            return false;
        }
        const std::string next(link, std::size_t(length));
        if (next.front() == '/') {
            current = next;
        } else {
            std::string relative = FolderOf(current);
            relative += '/';
            relative += next;
            current = std::move(relative);
        }
    }
    problem = "is a chain of too many symbolic links";
    return false;
}

} // namespace orx
