// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// Where a path the user gave finally leads, for the programs that write there: the
// recorder's output and the simulated card's memory file.
#ifndef ORX_FOLLOWLINKS_H
#define ORX_FOLLOWLINKS_H

#include <string>

namespace orx {

// Follows the chain of symbolic links that `path` names, as the kernel's protected-links
// rule (fs.protected_symlinks) would: a link in a sticky, world-writable folder such as
// /tmp is followed only when its owner is the effective user or the folder's owner, so
// that another user cannot plant a link there and redirect the write. The program
// resolves the links itself (to write through them), which the kernel would not check.
// Sets `target` to the path finally named, which need not exist yet; otherwise returns
// false and says why in `problem` ("is ..."), to be put after the path.
bool FollowLinks(const std::string &path, std::string &target, std::string &problem);

} // namespace orx

#endif
