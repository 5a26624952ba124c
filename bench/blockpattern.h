// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The raw block the benchmark driver hands out on every read, shared with the
// benchmark so that it can check what the acquisition stored.
#ifndef BLOCKPATTERN_H
#define BLOCKPATTERN_H

#include <stdint.h>

// 16 channels x 1024 instants, the largest block the program asks for.
enum {
    BlockValues = 16 * 1024
};

// Values spread over the whole raw range, both full-scale ends included, so that a
// conversion that rounds, clips or swaps channels shows up in the stored volts.
inline void FillBlockPattern(int32_t *Block)
{
    uint32_t state = 12345u;
    for (int i = 0; i < BlockValues; ++i) {
        state = state * 1664525u + 1013904223u;
        Block[i] = int32_t(state % 16777217u) - 8388608;
    }
    Block[0] = 8388608;
    Block[1] = -8388608;
}

#endif
