// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// A recording for the simulated card to replay (ORX_SIM_REPLAY): the CSV that
// orx-record writes, or any file laid out the same way.
//
//   # key: value          comment lines; sample_rate_hz and gain_index are used
//   time_s,CH1,...,CHn    the header row: 1 to 16 channels
//   0.000000000,1.25,...  one row per sampling instant, numbers with '.'
//
// Without a sample_rate_hz comment the rate comes from the time_s column.
#ifndef ORX_SIM_REPLAY_H
#define ORX_SIM_REPLAY_H

#include <string>
#include <vector>

namespace orxsim {

struct Recording {
    int channels = 0;
    double sampleRate = 0.0;
    long instants = 0;
    // Volts at the card's inputs, interleaved by instant: the recorded values with
    // the recording's amplification divided out, so that a card set to any gain sees
    // the signal the recording saw.
    std::vector<double> inputVolts;
};

// Most instants a recording may hold: what one acquisition can store.
constexpr long MaxRecordingInstants = 10240000;

// Reads `path` into `recording`. On failure returns false, leaves `recording` as it
// was and sets `problem` to what is wrong, starting with "line N: " when it is a
// line of the file.
bool LoadRecording(const std::string &path, Recording &recording, std::string &problem);

} // namespace orxsim

#endif
