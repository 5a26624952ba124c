// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// One simulated card: its identity, its registers and its acquisition engine.
//
// The card knows nothing about handles, faults or locking; the driver layer
// (driver.cpp) serialises every call and decides who may talk to which card.
#ifndef ORX_SIM_CARD_H
#define ORX_SIM_CARD_H

#include "signalgen.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace orxsim {

using Clock = std::chrono::steady_clock;

class SimCard
{
public:
    // Power-on register values; ORX_ResetDevice restores them.
    static constexpr int DefaultSampleRate = 64000;
    static constexpr int MaxSampleRate = 250000;
    static constexpr int DefaultTimeOutMs = 1000;
    static constexpr int MaxTimeOutMs = 600000;
    // DIOMode 0: the acquisition starts with ORX_Start. DIOMode 2: it starts with
    // the first read, no start call needed. Other modes do not exist on this card.
    static constexpr int ModeSoftwareStart = 0;
    static constexpr int ModeStartOnRead = 2;

    SimCard(int index, int channels);

    // Plays `recording` on the inputs instead of the card's own signals (see
    // SignalGenerator::setReplay).
    void replay(std::shared_ptr<const Recording> recording, const std::string &name);

    int channels() const { return generator.channels(); }

    // At least 10 ASCII characters; index 9 is the channel digit ('6' for 16).
    std::string descriptor() const;
    // Model, serial number, firmware, channel count, configuration and `userInformation`.
    std::string information(const std::string &userInformation) const;

    // Register writes; refused (false) while acquiring or for values the card lacks.
    bool configure(int sampleRate, int mode);
    bool configureGain(int channel, int gainIndex); // channel 1-based
    bool setTimeOut(int milliseconds);              // refused only for values out of range
    int timeOutMs() const { return timeOut; }

    bool start(Clock::time_point now); // refused when already acquiring
    void stop();                       // always fine, acquiring or not
    void reset();                      // stop and restore power-on registers

    // A read of `values` raw values: when they will all have been sampled. Starts
    // the acquisition in DIOMode 2. `ok` is false when the card is not acquiring.
    struct ReadPlan {
        bool ok = false;
        Clock::time_point due;
    };
    ReadPlan planRead(long values, Clock::time_point now);
    // Hands out the next `values` values of the stream; call after planRead.
    void deliver(std::int32_t *out, long values);

    int openHandles = 0;

private:
    int cardIndex;
    SignalGenerator generator;
    std::shared_ptr<const Recording> replaying;
    int sampleRate = DefaultSampleRate;
    int mode = ModeSoftwareStart;
    int timeOut = DefaultTimeOutMs;
    bool running = false;
    Clock::time_point started;
    long long instantsSampled = 0; // since `started`, handed out or waiting in `pending`
    // Values of the last generated instant not yet handed out (reads need not end
    // on an instant boundary).
    std::int32_t pending[MaxChannels] = {};
    int pendingCount = 0;
    int pendingOffset = 0;
};

} // namespace orxsim

#endif
