// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef FIXEDDECIMAL_H
#define FIXEDDECIMAL_H

#include <cstdint>

// The most digits after the point FixedDecimal takes.
constexpr int MaxFixedDecimals = 17;

// Writes Value with Decimals digits after the point into [Out, End) and returns
// the end of the text: the same characters as std::to_chars(..., fixed, Decimals),
// exact rounding and ties to even included, in a fraction of its time for the
// volts of a recording (|Value| < 2^53). Decimals: 0 to MaxFixedDecimals. End must
// leave room for the text (at most 24 characters beyond the integer digits).
char *FixedDecimal(char *Out, char *End, double Value, int Decimals);

#endif
