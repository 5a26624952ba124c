// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "signalgen.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "orx_driver.h"

namespace orxsim {

namespace {

constexpr double FullScale = ORX_FULL_SCALE;
const double TwoPi = 2.0 * std::acos(-1.0);

double Sine(double phase)
{
    return std::sin(TwoPi * phase);
}

// Moves a phase, counted in periods, on by `hertz` over `seconds` and keeps it in
// [0, 1); frequencies above the sample rate alias, as they would on real hardware.
void Advance(double &phase, double hertz, double seconds)
{
    phase += hertz * seconds;
    if (phase >= 1.0)
        phase -= std::floor(phase);
}

// Uniform noise in [-1, 1], the engine's values scaled: std::uniform_real_distribution
// made the card's signals about 40 % dearer (bench_simulator).
double Uniform(std::minstd_rand &engine)
{
    constexpr double Range = double(std::minstd_rand::max() - std::minstd_rand::min());
    return 2.0 * double(engine() - std::minstd_rand::min()) / Range - 1.0;
}

// The input volts of `wave` at the current instant (background noise aside); then
// moves `s` on to the next instant, `dt` seconds later. `decay` is what is left of
// the waveforms that decay with time constant `extra` after those `dt` seconds.
double NextVolts(const ChannelSpec &wave, ChannelState &s, double dt, double decay)
{
    const double a = wave.amplitudeV;
    double v = 0.0;
    switch (wave.kind) {
    case Waveform::Sine: v = a * Sine(s.phase); break;
    case Waveform::Square: v = s.phase < 0.5 ? a : -a; break;
    case Waveform::Triangle: v = a * (1.0 - 4.0 * std::fabs(s.phase - 0.5)); break;
    case Waveform::Sawtooth: v = a * (2.0 * s.phase - 1.0); break;
    case Waveform::NoisySine: v = a * Sine(s.phase) + wave.extra * Uniform(s.noise); break;
    case Waveform::Chirp: {
        // The frequency sweeps up and back once every `extra` seconds.
        const double u = s.sweep / wave.extra;
        const double hertz = wave.frequencyHz + (wave.secondHz - wave.frequencyHz) * (u < 0.5 ? 2.0 * u : 2.0 - 2.0 * u);
        v = a * Sine(s.phase);
        s.sweep += dt;
        if (s.sweep >= wave.extra)
            s.sweep -= wave.extra;
        Advance(s.phase, hertz, dt);
        return v;
    }
    case Waveform::Dc: v = wave.offsetV; break;
    case Waveform::DampedBurst:
        s.phase2 += wave.secondHz * dt;
        if (s.phase2 >= 1.0) { // a new burst
            s.phase2 -= std::floor(s.phase2);
            s.state = 1.0;
            s.phase = 0.0;
        }
        v = a * s.state * Sine(s.phase);
        s.state *= decay;
        break;
    case Waveform::AmSine:
        v = a * (1.0 - 0.5 * wave.extra + 0.5 * wave.extra * Sine(s.phase2)) * Sine(s.phase);
        Advance(s.phase2, wave.secondHz, dt);
        break;
    case Waveform::Pulse: v = wave.offsetV + (s.phase < wave.extra ? a : 0.0); break;
    case Waveform::RectifiedSine: v = std::fabs(a * Sine(s.phase)); break;
    case Waveform::TwoTone:
        v = a * Sine(s.phase) + wave.extra * Sine(s.phase2);
        Advance(s.phase2, wave.secondHz, dt);
        break;
    case Waveform::Staircase: v = -a + 2.0 * a * std::floor(s.phase * wave.extra) / (wave.extra - 1.0); break;
    case Waveform::RcSquare:
        s.state += (1.0 - decay) * ((s.phase < 0.5 ? a : -a) - s.state);
        v = s.state;
        break;
    case Waveform::HalfWaveSine: v = std::max(0.0, a * Sine(s.phase)); break;
    case Waveform::FilteredNoise: {
        // White input scaled so that the filtered spread is about `a` at any rate.
        const double k = 1.0 - decay;
        s.state += k * (a * std::sqrt(3.0 * (2.0 - k) / k) * Uniform(s.noise) - s.state);
        v = std::clamp(s.state, -4.0 * a, 4.0 * a);
        break;
    }
    }
    Advance(s.phase, wave.frequencyHz, dt);
    return v;
}

} // namespace

SignalGenerator::SignalGenerator(int channels, std::uint32_t seed)
    : channelCount(std::clamp(channels, 1, MaxChannels))
{
    resetGains();
    for (int c = 0; c < MaxChannels; ++c) {
        ChannelState &s = states[c];
        // A noise sequence of its own for every channel of every card.
        std::seed_seq noiseSeed{seed, std::uint32_t(c)};
        s.noise.seed(noiseSeed);
        const ChannelSpec &wave = ChannelPlan[c];
        if (wave.kind == Waveform::DampedBurst)
            s.state = 1.0; // the first burst starts with the first sample
        else if (wave.kind == Waveform::RcSquare)
            s.state = -wave.amplitudeV;
    }
}

void SignalGenerator::setGain(int channel, int gainIndex)
{
    if (channel >= 0 && channel < MaxChannels)
        gains[channel] = std::clamp(gainIndex, 0, MaxGainIndex);
}

void SignalGenerator::resetGains()
{
    std::fill(std::begin(gains), std::end(gains), 0);
}

void SignalGenerator::generate(std::int32_t *out, long instants, double sampleRate)
{
    if (instants <= 0 || !(sampleRate > 0.0))
        return;
    // Channel by channel keeps each waveform's loop tight; doing it in chunks keeps
    // the interleaved output of one chunk (at most 16 KB) in the first-level cache
    // while all channels write into it.
    constexpr long ChunkInstants = 256;
    for (long done = 0; done < instants; done += ChunkInstants) {
        const long n = std::min(ChunkInstants, instants - done);
        if (replay) {
            replayVolts.resize(std::size_t(ChunkInstants) * std::size_t(replay->channels()));
            replay->play(replayVolts.data(), n, replayRate / sampleRate);
        }
        for (int c = 0; c < channelCount; ++c) {
            if (replay)
                replayChannel(c, out + done * channelCount, n, replayVolts.data());
            else
                generateChannel(c, out + done * channelCount, n, sampleRate);
        }
    }
}

void SignalGenerator::setReplay(std::shared_ptr<const Recording> recording, const std::string &name)
{
    replay.reset();
    if (recording) {
        replayRate = recording->facts().sampleRate;
        replay = std::make_unique<ReplayPlayer>(std::move(recording), name);
    }
}

// The card samples the recording at its own rate (ReplayPlayer resamples it); here
// its input volts are amplified and converted like the card's own signals, clipped
// to the card's range with their own sign, however large.
void SignalGenerator::replayChannel(int channel, std::int32_t *out, long instants, const double *volts)
{
    std::int32_t *dst = out + channel;
    const int stride = channelCount;
    const int recorded = replay->channels();
    if (channel >= recorded) {
        for (long i = 0; i < instants; ++i, dst += stride)
            *dst = 0;
        return;
    }
    const double scale = std::ldexp(FullScale / InputRangeV, gains[channel]);
    for (long i = 0; i < instants; ++i, dst += stride)
        *dst = std::int32_t(std::lround(std::clamp(volts[i * recorded + channel] * scale, -FullScale, FullScale)));
}

void SignalGenerator::generateChannel(int channel, std::int32_t *out, long instants, double sampleRate)
{
    const ChannelSpec &wave = ChannelPlan[channel];
    ChannelState &s = states[channel];
    const double dt = 1.0 / sampleRate;
    // The same for every sample of the block.
    const double decay = std::exp(-dt / wave.extra);
    const double scale = std::ldexp(FullScale / InputRangeV, gains[channel]);
    std::int32_t *dst = out + channel;
    for (long i = 0; i < instants; ++i, dst += channelCount) {
        const double volts = NextVolts(wave, s, dt, decay) + BackgroundNoiseV * Uniform(s.noise);
        *dst = std::int32_t(std::lround(std::clamp(volts * scale, -FullScale, FullScale)));
    }
}

} // namespace orxsim
