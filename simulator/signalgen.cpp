#include "signalgen.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace orxsim {

namespace {

constexpr double FullScale = 8388608.0; // 2^23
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

inline double Uniform(std::uint32_t &state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return double(std::int32_t(state)) * (1.0 / 2147483648.0);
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
    SineTable(); // build it now rather than inside the first timed read
    resetGains();
    for (int c = 0; c < MaxChannels; ++c) {
        ChannelState &s = states[c];
        s.noise = (seed ^ (std::uint32_t(c + 1) * 0x9E3779B9u)) | 1u;
        for (int i = 0; i < 8; ++i)
            Uniform(s.noise);
        const ChannelSpec &spec = ChannelPlan[c];
        if (spec.kind == Waveform::DampedBurst)
            s.state = 1.0; // the first burst starts with the first sample
        else if (spec.kind == Waveform::RcSquare)
            s.state = -spec.amplitudeV;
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
    for (int c = 0; c < channelCount; ++c)
        generateChannel(c, out, instants, sampleRate);
}

void SignalGenerator::generateChannel(int channel, std::int32_t *out, long instants, double sampleRate)
{
    const ChannelSpec &spec = ChannelPlan[channel];
    ChannelState &s = states[channel];
    const double *table = SineTable();
    const int stride = channelCount;
    const double scale = std::ldexp(FullScale / InputRangeV, gains[channel]);
    const double a = spec.amplitudeV;
    const std::uint64_t step = PhaseStep(spec.frequencyHz, sampleRate);
    const std::uint64_t step2 = PhaseStep(spec.secondHz, sampleRate);
    std::int32_t *dst = out + channel;

    // The kind is fixed per channel, so pick the formula once per block and keep
    // the per-sample loop free of branches on it.
    auto emit = [&](auto value) {
        for (long i = 0; i < instants; ++i, dst += stride) {
            double v = value() + BackgroundNoiseV * Uniform(s.noise);
            v = std::clamp(v * scale, -FullScale, FullScale);
            *dst = std::int32_t(v >= 0.0 ? v + 0.5 : v - 0.5);
        }
    };

    switch (spec.kind) {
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
            const double v = a * SineAt(table, s.phase) + spec.extra * Uniform(s.noise);
            s.phase += step;
            return v;
        });
        break;
    case Waveform::Chirp: {
        const double period = spec.extra;
        const double dt = 1.0 / sampleRate;
        emit([&] {
            const double u = s.sweep / period;
            const double hertz = spec.frequencyHz + (spec.secondHz - spec.frequencyHz) * (u < 0.5 ? 2.0 * u : 2.0 - 2.0 * u);
            const double v = a * SineAt(table, s.phase);
            s.phase += PhaseStep(hertz, sampleRate);
            s.sweep += dt;
            if (s.sweep >= period)
                s.sweep -= period;
            return v;
        });
        break;
    }
    case Waveform::Dc:
        emit([&] { return spec.offsetV; });
        break;
    case Waveform::DampedBurst: {
        const double decay = std::exp(-1.0 / (spec.extra * sampleRate));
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
        const double depth = spec.extra;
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
        const std::uint64_t width = std::uint64_t(spec.extra * TwoPow64 * 0.5) * 2;
        emit([&] {
            const double v = spec.offsetV + (s.phase < width ? a : 0.0);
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
            const double v = a * SineAt(table, s.phase) + spec.extra * SineAt(table, s.phase2);
            s.phase += step;
            s.phase2 += step2;
            return v;
        });
        break;
    case Waveform::Staircase: {
        const double steps = spec.extra;
        emit([&] {
            const double p = double(s.phase) * PhaseToUnit;
            s.phase += step;
            const double k = std::min(std::floor(p * steps), steps - 1.0);
            return -a + 2.0 * a * k / (steps - 1.0);
        });
        break;
    }
    case Waveform::RcSquare: {
        const double k = LowPassCoefficient(spec.extra, sampleRate);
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
        const double k = LowPassCoefficient(spec.extra, sampleRate);
        // Scale the white input so that the filtered spread is about `a` at any rate.
        const double input = a * std::sqrt(3.0) * std::sqrt((2.0 - k) / k);
        emit([&] {
            s.state += k * (input * Uniform(s.noise) - s.state);
            return std::clamp(s.state, -4.0 * a, 4.0 * a);
        });
        break;
    }
    }
}

} // namespace orxsim
