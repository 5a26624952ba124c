// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "signalgen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "orx_driver.h"

namespace orxsim {

namespace {

constexpr double FullScale = ORX_FULL_SCALE;
constexpr double TwoPow64 = 18446744073709551616.0;
constexpr double PhaseToUnit = 1.0 / TwoPow64;
constexpr std::uint64_t HalfPeriod = std::uint64_t(1) << 63;

// 4096 steps per period with linear interpolation: the error stays below 1e-6 of
// the amplitude, far under one least significant bit at the amplitudes we use.
constexpr int SineTableBits = 12;
constexpr int SineTableSize = 1 << SineTableBits;

const double *SineTable()
{
    static const struct Table {
        double values[SineTableSize + 1];
        Table()
        {
            const double pi = std::acos(-1.0);
            for (int i = 0; i <= SineTableSize; ++i)
                values[i] = std::sin(2.0 * pi * i / SineTableSize);
        }
    } table;
    return table.values;
}

inline double SineAt(const double *table, std::uint64_t phase)
{
    const unsigned index = unsigned(phase >> (64 - SineTableBits));
    const double fraction = double((phase >> (64 - SineTableBits - 32)) & 0xFFFFFFFFu) * (1.0 / 4294967296.0);
    return table[index] + (table[index + 1] - table[index]) * fraction;
}

// Phase step per sample for `hertz` at `sampleRate`; frequencies above the sample
// rate alias, as they would on real hardware.
inline std::uint64_t PhaseStep(double hertz, double sampleRate)
{
    double cycles = hertz / sampleRate;
    cycles -= std::floor(cycles);
    const double step = cycles * TwoPow64;
    return step >= TwoPow64 ? 0 : std::uint64_t(step);
}

// Uniform noise in [-1, 1) from a counter run through a splitmix-style mixer.
// Unlike a xorshift state, successive values do not depend on each other, so the
// processor overlaps the work of consecutive samples; this was the costliest part
// of generating a sample before.
inline double Uniform(std::uint64_t &counter)
{
    std::uint64_t z = (counter++) * 0x9E3779B97F4A7C15ull;
    z ^= z >> 29;
    z *= 0xBF58476D1CE4E5B9ull;
    z ^= z >> 32;
    return double(std::int32_t(std::uint32_t(z))) * (1.0 / 2147483648.0);
}

// The background noise is read from a table: a tenth of the cost of mixing a new
// value per sample, and a period of 8192 samples (0.13 s at 64 kS/s) in 8 mV of
// noise is invisible. The waveforms that are noise themselves use Uniform().
constexpr std::uint32_t NoiseTableSize = 8192;

const double *NoiseTable()
{
    static const struct Table {
        double values[NoiseTableSize];
        Table()
        {
            std::uint64_t counter = 0x5DEECE66Dull;
            for (double &v : values)
                v = BackgroundNoiseV * Uniform(counter);
        }
    } table;
    return table.values;
}

// Nearest integer, clipped to +/-full scale, without branches (the sine channels
// would mispredict a sign test every half period): adding 1.5 * 2^52 leaves the
// rounded value in the low bits of the double, and integer min/max become cmovs.
inline std::int32_t ToRaw(double v)
{
    constexpr double Magic = 6755399441055744.0; // 1.5 * 2^52
    constexpr std::int64_t MagicBits = 0x4338000000000000;
    constexpr std::int64_t Limit = ORX_FULL_SCALE;
    const double shifted = v + Magic;
    std::int64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    std::int64_t raw = bits - MagicBits;
    raw = raw < -Limit ? -Limit : raw;
    raw = raw > Limit ? Limit : raw;
    return std::int32_t(raw);
}

// One-pole low-pass coefficient for time constant `seconds`.
inline double LowPassCoefficient(double seconds, double sampleRate)
{
    return 1.0 - std::exp(-1.0 / (seconds * sampleRate));
}

} // namespace

SignalGenerator::SignalGenerator(int channels, std::uint32_t seed)
    : channelCount(std::clamp(channels, 1, MaxChannels))
{
    // Build the tables now rather than inside the first timed read.
    SineTable();
    NoiseTable();
    resetGains();
    for (int c = 0; c < MaxChannels; ++c) {
        ChannelState &s = states[c];
        // Far-apart starting points: the channels' noise sequences never overlap in practice.
        s.noise = (std::uint64_t(seed) << 32) ^ (std::uint64_t(c + 1) << 56);
        s.noiseIndex = (seed * 2654435761u + std::uint32_t(c) * 1237u) & (NoiseTableSize - 1);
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
    // A local copy lets the compiler keep the state in registers: through a member
    // it would store it back after every sample, since the output may alias it.
    ChannelState s = states[channel];
    const double *table = SineTable();
    const double *noise = NoiseTable();
    const int stride = channelCount;
    const double scale = std::ldexp(FullScale / InputRangeV, gains[channel]);
    const double a = wave.amplitudeV;
    const std::uint64_t step = PhaseStep(wave.frequencyHz, sampleRate);
    const std::uint64_t step2 = PhaseStep(wave.secondHz, sampleRate);
    std::int32_t *dst = out + channel;

    // The kind is fixed per channel, so pick the formula once per block and keep
    // the per-sample loop free of branches on it.
    auto emit = [&](auto value) {
        for (long i = 0; i < instants; ++i, dst += stride) {
            *dst = ToRaw((value() + noise[s.noiseIndex++ & (NoiseTableSize - 1)]) * scale);
        }
    };

    switch (wave.kind) {
    case Waveform::Sine:
        emit([&] { const double v = a * SineAt(table, s.phase); s.phase += step; return v; });
        break;
    case Waveform::Square:
        emit([&] { const double v = s.phase < HalfPeriod ? a : -a; s.phase += step; return v; });
        break;
    case Waveform::Triangle:
        emit([&] {
            const double p = double(s.phase) * PhaseToUnit;
            s.phase += step;
            return a * (1.0 - 4.0 * std::fabs(p - 0.5));
        });
        break;
    case Waveform::Sawtooth:
        emit([&] {
            const double p = double(s.phase) * PhaseToUnit;
            s.phase += step;
            return a * (2.0 * p - 1.0);
        });
        break;
    case Waveform::NoisySine:
        emit([&] {
            const double v = a * SineAt(table, s.phase) + wave.extra * Uniform(s.noise);
            s.phase += step;
            return v;
        });
        break;
    case Waveform::Chirp: {
        const double period = wave.extra;
        const double dt = 1.0 / sampleRate;
        // The sweep stays far below the sample rate, so the step needs no wrapping
        // and fits a signed conversion (cheap, unlike the unsigned one).
        const double stepPerHertz = TwoPow64 / sampleRate;
        const bool direct = wave.secondHz * 2.0 < sampleRate;
        emit([&] {
            const double u = s.sweep / period;
            const double hertz = wave.frequencyHz + (wave.secondHz - wave.frequencyHz) * (u < 0.5 ? 2.0 * u : 2.0 - 2.0 * u);
            const double v = a * SineAt(table, s.phase);
            s.phase += direct ? std::uint64_t(std::int64_t(hertz * stepPerHertz)) : PhaseStep(hertz, sampleRate);
            s.sweep += dt;
            if (s.sweep >= period)
                s.sweep -= period;
            return v;
        });
        break;
    }
    case Waveform::Dc:
        emit([&] { return wave.offsetV; });
        break;
    case Waveform::DampedBurst: {
        const double decay = std::exp(-1.0 / (wave.extra * sampleRate));
        emit([&] {
            const std::uint64_t before = s.phase2;
            s.phase2 += step2;
            if (s.phase2 < before) { // the repetition oscillator wrapped: a new burst
                s.state = 1.0;
                s.phase = 0;
            }
            const double v = a * s.state * SineAt(table, s.phase);
            s.phase += step;
            s.state *= decay;
            return v;
        });
        break;
    }
    case Waveform::AmSine: {
        const double depth = wave.extra;
        emit([&] {
            const double envelope = 1.0 - 0.5 * depth + 0.5 * depth * SineAt(table, s.phase2);
            const double v = a * envelope * SineAt(table, s.phase);
            s.phase += step;
            s.phase2 += step2;
            return v;
        });
        break;
    }
    case Waveform::Pulse: {
        const std::uint64_t width = std::uint64_t(wave.extra * TwoPow64 * 0.5) * 2;
        emit([&] {
            const double v = wave.offsetV + (s.phase < width ? a : 0.0);
            s.phase += step;
            return v;
        });
        break;
    }
    case Waveform::RectifiedSine:
        emit([&] { const double v = std::fabs(a * SineAt(table, s.phase)); s.phase += step; return v; });
        break;
    case Waveform::TwoTone:
        emit([&] {
            const double v = a * SineAt(table, s.phase) + wave.extra * SineAt(table, s.phase2);
            s.phase += step;
            s.phase2 += step2;
            return v;
        });
        break;
    case Waveform::Staircase: {
        const double steps = wave.extra;
        emit([&] {
            const double p = double(s.phase) * PhaseToUnit;
            s.phase += step;
            const double k = double(int(p * steps)); // p < 1, so this is the floor and below `steps`
            return -a + 2.0 * a * k / (steps - 1.0);
        });
        break;
    }
    case Waveform::RcSquare: {
        const double k = LowPassCoefficient(wave.extra, sampleRate);
        emit([&] {
            const double x = s.phase < HalfPeriod ? a : -a;
            s.phase += step;
            s.state += k * (x - s.state);
            return s.state;
        });
        break;
    }
    case Waveform::HalfWaveSine:
        emit([&] { const double v = std::max(0.0, a * SineAt(table, s.phase)); s.phase += step; return v; });
        break;
    case Waveform::FilteredNoise: {
        const double k = LowPassCoefficient(wave.extra, sampleRate);
        // Scale the white input so that the filtered spread is about `a` at any rate.
        const double input = a * std::sqrt(3.0) * std::sqrt((2.0 - k) / k);
        emit([&] {
            s.state += k * (input * Uniform(s.noise) - s.state);
            return std::clamp(s.state, -4.0 * a, 4.0 * a);
        });
        break;
    }
    }
    states[channel] = s;
}

} // namespace orxsim
