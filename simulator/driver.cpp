// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The twelve entry points of the simulated card's driver. One mutex guards all driver
// state, since a real driver may be called from any thread; ORX_DataIn, the only call
// that waits, drops it while it waits for its samples, so that a slow read on one card
// never holds up calls for another. The settings (simconfig.h) are read, and the cards
// plugged in afresh, as simulator/README.md, "Settings", describes.
#define ORX_DRIVER_IMPLEMENTATION
#include "orx_driver.h"

#include "card.h"
#include "memoryfile.h"
#include "replay.h"
#include "simconfig.h"
#include "warn.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace orxsim;

enum EntryPoint {
#define ORX_SIM_ENUM(name) name##_Entry,
    ORX_FOR_EACH_ENTRY_POINT(ORX_SIM_ENUM)
#undef ORX_SIM_ENUM
    EntryPointCount
};

const char *const EntryPointNames[EntryPointCount] = {
#define ORX_SIM_NAME(name) #name,
    ORX_FOR_EACH_ENTRY_POINT(ORX_SIM_NAME)
#undef ORX_SIM_NAME
};

struct Driver {
    std::mutex mutex;
    ConfigReader reader;
    SimConfig config;
    std::vector<std::unique_ptr<SimCard>> cards;
    std::map<int, int> handles; // handle -> card index
    int nextHandle = 1;
    long opens = 0;
    bool unplugAnnounced = false;
    long calls[EntryPointCount] = {};
    // The cards' non-volatile memory, by card index. Without a memory file it lives
    // as long as the process, which is what "survives close and reopen" needs.
    std::vector<std::string> memory = std::vector<std::string>(MaxCards);
};

Driver &TheDriver()
{
    static Driver driver;
    return driver;
}

// The card model that carries a recording of `recorded` channels: the smallest of
// 2, 4, 8 and 16 channels that holds them all (the rest stay silent).
int CardChannelsFor(int recorded)
{
    int channels = 2;
    while (channels < recorded)
        channels *= 2;
    return channels;
}

// The line that tells the user what the card plays instead of its own signals.
std::string WhatPlays(const std::string &file, const RecordingFacts &facts)
{
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", facts.sampleRate);
    std::string length = "length unknown";
    if (facts.instants >= 0) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", double(facts.instants) / facts.sampleRate);
        length = std::to_string(facts.instants) + " instants (" + seconds + " s)";
    }
    return "ORX_SIM_REPLAY file \"" + file + "\" plays on the card: " + facts.format + ", "
           + std::to_string(facts.channels) + (facts.channels == 1 ? " channel" : " channels") + " at " + rate
           + " samples/s, " + length + ", looping";
}

// Called with the lock held and no handle open.
void PlugIn(Driver &d)
{
    if (!d.reader.refresh(d.config) && !d.cards.empty())
        return;
    d.cards.clear();
    std::shared_ptr<const Recording> recording;
    int channels = d.config.channels;
    if (!d.config.replayFile.empty()) {
        std::string problem;
        recording = OpenRecording(d.config.replayFile, problem);
        if (recording) {
            channels = CardChannelsFor(recording->facts().channels);
            Warn(WhatPlays(d.config.replayFile, recording->facts()));
        } else {
            Warn("ORX_SIM_REPLAY file \"" + d.config.replayFile + "\" " + problem + "; the card plays its own signals");
        }
    }
    std::vector<std::unique_ptr<SimCard>> cards;
    for (int i = 0; i < d.config.cards; ++i) {
        cards.push_back(std::make_unique<SimCard>(i, channels));
        if (recording)
            cards.back()->replay(recording, d.config.replayFile);
    }
    d.cards = std::move(cards);
    d.opens = 0;
    d.unplugAnnounced = false;
    std::fill(std::begin(d.calls), std::end(d.calls), 0L);
    if (!d.config.memoryFile.empty()) {
        std::string problem;
        const MemoryFile state = LoadMemoryFile(d.config.memoryFile, MaxCards, d.memory, problem);
        if (state == MemoryFile::Unusable) {
            // Never written to either: until the setting changes, the memory lives as
            // long as the process.
            Warn("memory file \"" + d.config.memoryFile + "\" " + problem
                 + "; it is left alone and the card memory lasts only as long as the process");
            d.config.memoryFile.clear();
        } else if (state != MemoryFile::Loaded) {
            Warn("memory file \"" + d.config.memoryFile + "\" " + problem + "; the card memory starts empty");
        }
    }
}

// Counts the call and tells whether ORX_SIM_REFUSE asks to refuse this one.
bool RefusedByFault(Driver &d, EntryPoint entry)
{
    const long call = ++d.calls[entry];
    for (const RefuseRule &rule : d.config.refuse) {
        if (rule.call == call && rule.entryPoint == EntryPointNames[entry]) {
            Warn(std::string("refusing call ") + std::to_string(call) + " of " + EntryPointNames[entry]
                 + " as ORX_SIM_REFUSE asks");
            return true;
        }
    }
    return false;
}

SimCard *CardOf(Driver &d, int handle)
{
    const auto it = d.handles.find(handle);
    return it == d.handles.end() ? nullptr : d.cards[std::size_t(it->second)].get();
}

int CardIndexOf(Driver &d, int handle)
{
    return d.handles.at(handle);
}

void CopyText(char *buffer, int size, const std::string &text)
{
    const std::size_t n = std::min(text.size(), std::size_t(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// The common head of every entry point that takes a handle: count the call, apply
// a configured refusal, find the card.
SimCard *Enter(Driver &d, EntryPoint entry, int handle)
{
    if (RefusedByFault(d, entry))
        return nullptr;
    return CardOf(d, handle);
}

// No exception may leave an entry point: the caller is C. Whatever goes wrong
// inside (running out of memory, mostly) refuses the call instead.
template <typename Body>
int Guarded(const char *entryPoint, int failure, Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        std::fputs("ORX simulator: ", stderr);
        std::fputs(entryPoint, stderr);
        std::fputs(" failed inside the simulated card (out of memory?); the call is refused\n", stderr);
        return failure;
    }
}

} // namespace

extern "C" {

int ORX_OpenDevice(int DeviceNumber)
{
    return Guarded("ORX_OpenDevice", -1, [&]() -> int {
        Driver &d = TheDriver();
        std::lock_guard<std::mutex> lock(d.mutex);
        if (d.handles.empty())
            PlugIn(d);
        if (RefusedByFault(d, ORX_OpenDevice_Entry))
            return -1;
        if (d.config.unplugAfter >= 0 && d.opens >= d.config.unplugAfter) {
            if (!d.unplugAnnounced)
                Warn("the card is unplugged now (ORX_SIM_UNPLUG_AFTER=" + std::to_string(d.config.unplugAfter) + ")");
            d.unplugAnnounced = true;
            return -1;
        }
        if (DeviceNumber < 0 || DeviceNumber >= int(d.cards.size()))
            return -1;
        // Handles are never reused within a process; after a wrap, skip any still open.
        int handle = d.nextHandle;
        while (d.handles.count(handle) != 0)
            handle = handle == INT_MAX ? 1 : handle + 1;
        d.nextHandle = handle == INT_MAX ? 1 : handle + 1;
        d.handles[handle] = DeviceNumber;
        d.cards[std::size_t(DeviceNumber)]->openHandles += 1;
        ++d.opens;
        return handle;
    });
}

int ORX_CloseDevice(int DeviceHandle)
{
    return Guarded("ORX_CloseDevice", 0, [&]() -> int {
        Driver &d = TheDriver();
        std::lock_guard<std::mutex> lock(d.mutex);
        SimCard *card = Enter(d, ORX_CloseDevice_Entry, DeviceHandle);
        if (card == nullptr)
            return 0;
        d.handles.erase(DeviceHandle);
        // Like a real driver releasing the device: the last close ends any acquisition.
        if (--card->openHandles == 0)
            card->stop();
        return 1;
    });
}

int ORX_Configure(int SampleRate, int DIOMode, int DeviceHandle)
{
    return Guarded("ORX_Configure", 0, [&]() -> int {
        Driver &d = TheDriver();
        std::lock_guard<std::mutex> lock(d.mutex);
        SimCard *card = Enter(d, ORX_Configure_Entry, DeviceHandle);
        return card != nullptr && card->configure(SampleRate, DIOMode) ? 1 : 0;
    });
}

int ORX_Configure_Gain(int Channel, int GainIndex, int DeviceHandle)
{
    return Guarded("ORX_Configure_Gain", 0, [&]() -> int {
        Driver &d = TheDriver();
        std::lock_guard<std::mutex> lock(d.mutex);
        SimCard *card = Enter(d, ORX_Configure_Gain_Entry, DeviceHandle);
        return card != nullptr && card->configureGain(Channel, GainIndex) ? 1 : 0;
    });
}

int ORX_TimeOut(int TimeOut, int DeviceHandle)
{
    return Guarded("ORX_TimeOut", 0, [&]() -> int {
        Driver &d = TheDriver();
        std::lock_guard<std::mutex> lock(d.mutex);
        SimCard *card = Enter(d, ORX_TimeOut_Entry, DeviceHandle);
        return card != nullptr && card->setTimeOut(TimeOut) ? 1 : 0;
    });
}

int ORX_Start(int DeviceHandle)
{
    return Guarded("ORX_Start", 0, [&]() -> int {
        Driver &d = TheDriver();
        std::lock_guard<std::mutex> lock(d.mutex);
        SimCard *card = Enter(d, ORX_Start_Entry, DeviceHandle);
        return card != nullptr && card->start(Clock::now()) ? 1 : 0;
    });
}

int ORX_Stop(int DeviceHandle)
{
    return Guarded("ORX_Stop", 0, [&]() -> int {
        Driver &d = TheDriver();
        std::lock_guard<std::mutex> lock(d.mutex);
        SimCard *card = Enter(d, ORX_Stop_Entry, DeviceHandle);
        if (card == nullptr)
            return 0;
        card->stop();
        return 1;
    });
}

int ORX_DataIn(int32_t *DataBuffer, int Count, int DeviceHandle)
{
    return Guarded("ORX_DataIn", 0, [&]() -> int {
        Driver &d = TheDriver();
        std::unique_lock<std::mutex> lock(d.mutex);
        SimCard *card = Enter(d, ORX_DataIn_Entry, DeviceHandle);
        if (card == nullptr || DataBuffer == nullptr || Count <= 0)
            return 0;

        bool waited = false;
        Clock::time_point limit;
        for (;;) {
            const Clock::time_point now = Clock::now();
            const SimCard::ReadPlan plan = card->planRead(Count, now);
            if (!plan.ok)
                return 0;
            if (d.config.fast || plan.due <= now)
                break;
            if (!waited)
                limit = now + std::chrono::milliseconds(card->timeOutMs());
            if (plan.due > limit) {
                // A card would wait for the whole time-out and then give up.
                lock.unlock();
                std::this_thread::sleep_until(limit);
                return 0;
            }
            waited = true;
            lock.unlock();
            std::this_thread::sleep_until(plan.due);
            lock.lock();
            // Another thread may have closed the handle or read our samples meanwhile:
            // look again and plan again.
            card = CardOf(d, DeviceHandle);
            if (card == nullptr)
                return 0;
        }
        card->deliver(DataBuffer, Count);
        return 1;
    });
}

int ORX_GetDeviceDescriptor(char *Buffer, int StringLength, int DeviceHandle)
{
    return Guarded("ORX_GetDeviceDescriptor", 0, [&]() -> int {
        Driver &d = TheDriver();
        std::lock_guard<std::mutex> lock(d.mutex);
        SimCard *card = Enter(d, ORX_GetDeviceDescriptor_Entry, DeviceHandle);
        if (card == nullptr || Buffer == nullptr || StringLength <= 0)
            return 0;
        CopyText(Buffer, StringLength, card->descriptor());
        return 1;
    });
}

int ORX_GetDeviceInformation(char *Buffer, int StringLength, int DeviceHandle)
{
    return Guarded("ORX_GetDeviceInformation", 0, [&]() -> int {
        Driver &d = TheDriver();
        std::lock_guard<std::mutex> lock(d.mutex);
        SimCard *card = Enter(d, ORX_GetDeviceInformation_Entry, DeviceHandle);
        if (card == nullptr || Buffer == nullptr || StringLength <= 0)
            return 0;
        CopyText(Buffer, StringLength, card->information(d.memory[std::size_t(CardIndexOf(d, DeviceHandle))]));
        return 1;
    });
}

int ORX_SetUserInformation(char *Buffer, int StringLength, int DeviceHandle)
{
    return Guarded("ORX_SetUserInformation", 0, [&]() -> int {
        Driver &d = TheDriver();
        std::lock_guard<std::mutex> lock(d.mutex);
        SimCard *card = Enter(d, ORX_SetUserInformation_Entry, DeviceHandle);
        if (card == nullptr || Buffer == nullptr || StringLength <= 0)
            return 0;
        const std::size_t length = strnlen(Buffer, std::size_t(StringLength));
        if (length > UserInformationCapacity)
            return 0; // does not fit into the card's memory
        const std::size_t index = std::size_t(CardIndexOf(d, DeviceHandle));
        const std::string text(Buffer, length);
        if (d.config.memoryFile.empty()) {
            d.memory[index] = text;
            return 1;
        }
        std::string notice;
        std::string problem;
        const bool stored = UpdateMemoryFile(d.config.memoryFile, index, text, d.memory, notice, problem);
        if (!notice.empty())
            Warn(notice + "; the texts this process holds are written in its place");
        if (!stored) {
            Warn("user information not stored: " + problem);
            return 0;
        }
        return 1;
    });
}

int ORX_ResetDevice(int DeviceHandle)
{
    return Guarded("ORX_ResetDevice", 0, [&]() -> int {
        Driver &d = TheDriver();
        std::lock_guard<std::mutex> lock(d.mutex);
        SimCard *card = Enter(d, ORX_ResetDevice_Entry, DeviceHandle);
        if (card == nullptr)
            return 0;
        card->reset();
        return 1;
    });
}

} // extern "C"
