// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The simulated card's only channel to the user besides its entry points.
#ifndef ORX_SIM_WARN_H
#define ORX_SIM_WARN_H

#include <string>

namespace orxsim {

// Writes "ORX simulator: <line>" and a newline to standard error in one call, so
// that lines from several threads do not interleave. Whatever line holds, it stays
// one line: newlines, other control characters and backslashes in it are written as
// C escapes (\n, \x1b, \\; \u009b for a C1 control), bytes that are not UTF-8 as \xNN.
void Warn(const std::string &line);

} // namespace orxsim

#endif
