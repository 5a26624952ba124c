// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// Shared helpers of the simulated card's tests: the library loaded the way the
// program loads it (by name, found through LD_LIBRARY_PATH), settings scopes,
// handle guards and a capture of standard error.
#ifndef ORX_SIMTEST_H
#define ORX_SIMTEST_H

#include "driverentrypoints.h"
#include "simconfig.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace simtest {

using Driver = DriverEntryPoints;

// The process-wide driver, loaded on first use; check `loaded` in initTestCase.
Driver &Card();

// One call of `entryPoint` on `handle` with arguments an open card accepts (the
// values and buffer sizes the program passes); returns the entry point's result.
// Not for ORX_OpenDevice, which takes a device number.
int CallEntryPoint(const QByteArray &entryPoint, int handle);

// Every variable the simulated card reads, as the card itself lists them.
using orxsim::SettingNames;

// Sets the given ORX_SIM_* variables (all others unset) for its lifetime. On the
// way out it restores an empty setting and opens and closes card 0 once, so the
// next test starts on cards plugged in with the default settings.
class Settings
{
public:
    Settings(std::initializer_list<std::pair<const char *, QByteArray>> values = {});
    ~Settings();
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    static void clearAll();
};

// An open handle that is closed when the guard goes, so a failing check cannot
// leave a handle open (the card only rereads its settings when none is open).
class OpenCard
{
public:
    explicit OpenCard(int deviceNumber = 0);
    ~OpenCard();
    OpenCard(const OpenCard &) = delete;
    OpenCard &operator=(const OpenCard &) = delete;
    int handle() const { return value; }
    bool isOpen() const { return value != -1; }
    // Closes now; returns the close entry point's result.
    int close();

private:
    int value;
};

// Captures everything written to file descriptor 2 while it lives.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    // Stops capturing (once) and returns what was written, split into lines.
    QStringList lines();

private:
    int saved = -1;
    std::FILE *file = nullptr;
    QStringList captured;
};

// Descriptor / information text of an open card, "" when refused.
QByteArray Descriptor(int handle);
QByteArray Information(int handle);
int WriteUserInformation(const QByteArray &text, int handle);

// Stops, configures rate/mode/gain/time-out and starts (mode 0) the card.
bool Prepare(int handle, int sampleRate, int channels, int gainIndex = 0, int timeOutMs = 2000, int mode = 0);

// Reads `instants` sampling instants of `channels` channels in blocks of 1024
// instants, like the program; empty when a read is refused.
std::vector<std::int32_t> Read(int handle, int channels, long instants);

// Channel `channel` of an interleaved stream, in volts at the +/-5.16 V range.
std::vector<double> Volts(const std::vector<std::int32_t> &raw, int channels, int channel);

} // namespace simtest

#endif
