// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// What the simulated card sees on its inputs: one waveform per channel.
//
// The plan is a plain table so that the README, the tests and the generator all
// talk about the same signals. A card with N channels carries the first N rows.
// Every frequency is in hertz of signal time, never in samples, so the picture is
// the same whatever sample rate the program configures. Amplitudes stay inside
// +/-5 V so that nothing clips on the +/-5.16 V input range at gain index 0.
#ifndef ORX_SIM_CHANNELPLAN_H
#define ORX_SIM_CHANNELPLAN_H

namespace orxsim {

enum class Waveform {
    Sine,          // A sin(2 pi f t)
    Square,        // +/-A
    Triangle,      // -A .. +A and back
    Sawtooth,      // rising ramp -A .. +A, then a jump
    NoisySine,     // sine with strong noise of peak size `extra`
    Chirp,         // sine whose frequency sweeps f .. `second` and back every `extra` s
    Dc,            // constant `offset`
    DampedBurst,   // f-hertz bursts repeated `second` times a second, decaying with time constant `extra` s
    AmSine,        // f-hertz carrier, amplitude modulated at `second` Hz with depth `extra`
    Pulse,         // `offset` + A during the first `extra` of each period, else `offset`
    RectifiedSine, // |A sin(2 pi f t)|
    TwoTone,       // A sin(2 pi f t) + `extra` sin(2 pi `second` t)
    Staircase,     // `extra` equal steps from -A to +A per period
    RcSquare,      // +/-A square through an RC low-pass with time constant `extra` s
    HalfWaveSine,  // max(0, A sin(2 pi f t))
    FilteredNoise, // low-pass noise (time constant `extra` s) with a spread of about A
};

struct ChannelSpec {
    Waveform kind;
    const char *name;
    double frequencyHz; // fundamental frequency; 0 where the waveform has none
    double amplitudeV;
    double offsetV;
    double secondHz; // second frequency of the kinds that have one, else 0
    double extra;    // shape parameter, see Waveform
};

constexpr int MaxChannels = 16;

constexpr ChannelSpec ChannelPlan[MaxChannels] = {
    {Waveform::Sine, "sine 50 Hz", 50.0, 4.0, 0.0, 0.0, 0.0},
    {Waveform::Square, "square 30 Hz", 30.0, 3.0, 0.0, 0.0, 0.0},
    {Waveform::Triangle, "triangle 40 Hz", 40.0, 4.0, 0.0, 0.0, 0.0},
    {Waveform::Sawtooth, "sawtooth 25 Hz", 25.0, 3.5, 0.0, 0.0, 0.0},
    {Waveform::NoisySine, "noisy sine 120 Hz", 120.0, 2.5, 0.0, 0.0, 0.35},
    {Waveform::Chirp, "chirp 10-100 Hz", 10.0, 3.0, 0.0, 100.0, 4.0},
    {Waveform::Dc, "DC 2 V", 0.0, 0.0, 2.0, 0.0, 0.0},
    {Waveform::DampedBurst, "damped bursts 150 Hz", 150.0, 4.5, 0.0, 20.0, 0.006},
    {Waveform::AmSine, "AM sine 180 Hz / 10 Hz", 180.0, 4.0, 0.0, 10.0, 0.8},
    {Waveform::Pulse, "pulses 20 Hz", 20.0, 4.0, -0.5, 0.0, 0.2},
    {Waveform::RectifiedSine, "rectified sine 25 Hz", 25.0, 4.0, 0.0, 0.0, 0.0},
    {Waveform::TwoTone, "two tones 40 + 200 Hz", 40.0, 3.0, 0.0, 200.0, 0.6},
    {Waveform::Staircase, "staircase 15 Hz", 15.0, 3.0, 0.0, 0.0, 4.0},
    {Waveform::RcSquare, "RC-filtered square 20 Hz", 20.0, 3.5, 0.0, 0.0, 0.004},
    {Waveform::HalfWaveSine, "half-wave sine 40 Hz", 40.0, 4.0, 0.0, 0.0, 0.0},
    {Waveform::FilteredNoise, "filtered noise", 0.0, 1.2, 0.0, 0.0, 0.001},
};

// Every channel also carries this much uniform noise (peak, volts): a real input
// is never perfectly clean, and identical samples would hide conversion faults.
constexpr double BackgroundNoiseV = 0.008;

// Input range of the card at gain index 0: raw full scale corresponds to this.
constexpr double InputRangeV = 5.16;

// Highest gain index the card accepts (amplification 2^7).
constexpr int MaxGainIndex = 7;

} // namespace orxsim

#endif
