// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "card.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace orxsim {

namespace {

std::string TwoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

} // namespace

SimCard::SimCard(int index, int channels)
    : cardIndex(index)
    , generator(channels, 0x2545F491u * std::uint32_t(index + 1))
{
}

void SimCard::replay(std::shared_ptr<const Recording> recording, const std::string &name)
{
    replaying = recording;
    generator.setReplay(std::move(recording), name);
}

std::string SimCard::descriptor() const
{
    // "ORX-SIM-16": the channel count's last digit lands at index 9, which is where
    // the program looks; the rest is there to show that it cuts after ten characters.
    return "ORX-SIM-" + TwoDigits(channels()) + " (simulated)";
}

std::string SimCard::information(const std::string &userInformation) const
{
    // Three short lines: the program shows this in a label about three lines high.
    std::string gains;
    bool uniform = true;
    for (int c = 1; c < channels(); ++c)
        uniform = uniform && generator.gain(c) == generator.gain(0);
    if (uniform) {
        gains = "gain index " + std::to_string(generator.gain(0)) + " on all channels";
    } else {
        gains = "gain indices";
        for (int c = 0; c < channels(); ++c)
            gains += (c == 0 ? " " : ",") + std::to_string(generator.gain(c));
    }
    char serial[32];
    std::snprintf(serial, sizeof serial, "SIM%02d-%04d", channels(), cardIndex + 1);

    // The recording's file name stays out: this text is shown as the card's own.
    std::string source;
    if (replaying) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%g", replaying->facts().sampleRate);
        source = ", replaying " + std::to_string(replaying->facts().channels) + " recorded channels at " + rate
                 + " samples/s";
    }
    return "ORX-SIM-" + TwoDigits(channels()) + " simulated card, serial number " + serial
           + ", firmware 1.0.0, " + std::to_string(channels()) + " channels" + source + "\n"
           + std::to_string(sampleRate) + " samples/s per channel, DIOMode " + std::to_string(mode) + ", time-out "
           + std::to_string(timeOut) + " ms, " + gains + (running ? ", acquiring" : ", stopped") + "\n"
           + "User information: " + (userInformation.empty() ? std::string("(none written)") : userInformation);
}

bool SimCard::configure(int rate, int newMode)
{
    if (running || rate < 1 || rate > MaxSampleRate)
        return false;
    if (newMode != ModeSoftwareStart && newMode != ModeStartOnRead)
        return false;
    sampleRate = rate;
    mode = newMode;
    return true;
}

bool SimCard::configureGain(int channel, int gainIndex)
{
    if (running || channel < 1 || channel > channels() || gainIndex < 0 || gainIndex > MaxGainIndex)
        return false;
    generator.setGain(channel - 1, gainIndex);
    return true;
}

bool SimCard::setTimeOut(int milliseconds)
{
    if (milliseconds < 1 || milliseconds > MaxTimeOutMs)
        return false;
    timeOut = milliseconds;
    return true;
}

bool SimCard::start(Clock::time_point now)
{
    if (running)
        return false;
    running = true;
    started = now;
    instantsSampled = 0;
    pendingCount = pendingOffset = 0;
    return true;
}

void SimCard::stop()
{
    running = false;
    pendingCount = pendingOffset = 0;
}

void SimCard::reset()
{
    stop();
    sampleRate = DefaultSampleRate;
    mode = ModeSoftwareStart;
    timeOut = DefaultTimeOutMs;
    generator.resetGains();
}

SimCard::ReadPlan SimCard::planRead(long values, Clock::time_point now)
{
    ReadPlan plan;
    if (!running) {
        if (mode != ModeStartOnRead)
            return plan;
        start(now);
    }
    const long fromPending = std::min<long>(values, pendingCount - pendingOffset);
    const long rest = values - fromPending;
    const long long instants = (rest + channels() - 1) / channels();
    const std::chrono::duration<double> sampling(double(instantsSampled + instants) / sampleRate);
    plan.ok = true;
    plan.due = started + std::chrono::ceil<Clock::duration>(sampling);
    return plan;
}

void SimCard::deliver(std::int32_t *out, long values)
{
    const int n = channels();
    const long fromPending = std::min<long>(values, pendingCount - pendingOffset);
    std::memcpy(out, pending + pendingOffset, std::size_t(fromPending) * sizeof *out);
    pendingOffset += int(fromPending);
    out += fromPending;
    values -= fromPending;

    const long whole = values / n;
    generator.generate(out, whole, sampleRate);
    instantsSampled += whole;
    out += whole * n;
    values -= whole * n;

    if (values > 0) {
        generator.generate(pending, 1, sampleRate);
        instantsSampled += 1;
        std::memcpy(out, pending, std::size_t(values) * sizeof *out);
        pendingCount = n;
        pendingOffset = int(values);
    }
}

} // namespace orxsim
