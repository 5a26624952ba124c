// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The analogue world in front of the simulated card's inputs, and its converter.
//
// Each channel keeps its own oscillator state, so the signal continues exactly where
// the previous block ended: across blocks, across stop/start and across a change of
// sample rate (the signal advances by 1/rate per delivered instant, whatever the
// rate).
#ifndef ORX_SIM_SIGNALGEN_H
#define ORX_SIM_SIGNALGEN_H

#include "channelplan.h"
#include "replay.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace orxsim {

// What one input's signal needs to continue where it stopped.
struct ChannelState {
    double phase = 0.0;  // periods of the fundamental, in [0, 1)
    double phase2 = 0.0; // second oscillator (modulation, burst repetition, second tone)
    double sweep = 0.0;  // seconds into the chirp's sweep
    double state = 0.0;  // filter output or burst envelope
    std::minstd_rand noise;
};

class SignalGenerator
{
public:
    // `seed` makes the noise of different cards differ; any value is fine.
    SignalGenerator(int channels, std::uint32_t seed);

    int channels() const { return channelCount; }

    // Gain index n amplifies channel `channel` (0-based) by 2^n before conversion.
    void setGain(int channel, int gainIndex);
    int gain(int channel) const { return gains[channel]; }
    void resetGains();

    // Writes `instants` sampling instants, interleaved (channel 0..N-1 of one
    // instant, then the next), as raw values clipped to +/-full scale.
    void generate(std::int32_t *out, long instants, double sampleRate);

    // From now on every channel plays `recording` (its channel c, or silence where
    // it has fewer channels) instead of its own waveform, from the recording's start
    // and looping at its end; `name` names the file in messages. Null: back to the
    // own waveforms.
    void setReplay(std::shared_ptr<const Recording> recording, const std::string &name);

private:
    void generateChannel(int channel, std::int32_t *out, long instants, double sampleRate);
    void replayChannel(int channel, std::int32_t *out, long instants, const double *volts);

    int channelCount;
    int gains[MaxChannels];
    ChannelState states[MaxChannels];
    std::unique_ptr<ReplayPlayer> replay;
    double replayRate = 0.0;
    std::vector<double> replayVolts; // one chunk of input volts from the recording
};

} // namespace orxsim

#endif
