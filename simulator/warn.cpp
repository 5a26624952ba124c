// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "warn.h"

#include <cstdio>

namespace orxsim {

namespace {

// Length of the UTF-8 sequence that starts at text[i], or 0 when none does.
std::size_t Utf8Length(const std::string &text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3;
    else if (lead >= 0xf0 && lead <= 0xf4)
        length = 4;
    if (length == 0 || i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80)
            return 0;
    }
    return length;
}

// The line as it may go to a terminal: a value from the environment or a file name
// can hold newlines, which would split the line, and control characters (ESC, CSI),
// which a terminal would act on. Those are written as C escapes, and so is the
// backslash itself, so that what is shown tells every character apart.
std::string OneLine(const std::string &line)
{
    std::string shown;
    char escape[8];
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const std::size_t length = c < 0x80 ? 1 : Utf8Length(line, i);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\\') {
            shown += "\\\\";
        } else if (c < 0x20 || c == 0x7f || length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        } else if (c == 0xc2 && static_cast<unsigned char>(line[i + 1]) < 0xa0) {
            // U+0080 to U+009F, the C1 controls.
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(static_cast<unsigned char>(line[i + 1])));
            shown += escape;
            i += 1;
        } else {
            shown.append(line, i, length);
            i += length - 1;
        }
    }
    return shown;
}

} // namespace

void Warn(const std::string &line)
{
    const std::string text = "ORX simulator: " + OneLine(line) + "\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace orxsim
