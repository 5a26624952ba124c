// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef ORXSIM_TRIMMED_H
#define ORXSIM_TRIMMED_H

#include <string>

namespace orxsim {

// Settings and recordings alike allow blanks and tabs around their values.
inline std::string Trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace orxsim

#endif
