// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// Settings of the simulated card, taken from ORX_SIM_* environment variables.
//
// The driver asks for them again whenever a card is opened while no handle is open
// (see driver.cpp), so a process can change its environment between sessions. An
// invalid value is reported once, on one line of standard error, and replaced by its
// default; a value that stays the same is not reported again.
#ifndef ORX_SIM_SIMCONFIG_H
#define ORX_SIM_SIMCONFIG_H

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orxsim {

struct RefuseRule {
    std::string entryPoint; // e.g. "ORX_DataIn"
    long call;              // 1-based number of the call to refuse
};

struct SimConfig {
    int channels = 4;
    int cards = 1;
    bool fast = false;
    std::string memoryFile; // empty: memory lives only as long as the process
    std::vector<RefuseRule> refuse;
    long unplugAfter = -1;  // opens that succeed before the card vanishes; -1 never
    std::string replayFile; // empty: the card's own signals
};

constexpr int MaxCards = 8;

// Names of every setting, in the order the README lists them.
inline constexpr const char *SettingNames[] = {
    "ORX_SIM_CHANNELS",
    "ORX_SIM_CARDS",
    "ORX_SIM_FAST",
    "ORX_SIM_MEMORY_FILE",
    "ORX_SIM_REFUSE",
    "ORX_SIM_UNPLUG_AFTER",
    "ORX_SIM_REPLAY",
};

class ConfigReader
{
public:
    // Reads the environment. Returns true when any variable differs from the
    // previous call (always on the first), and then `config` holds the new settings.
    bool refresh(SimConfig &config);

private:
    bool first = true;
    std::map<std::string, std::optional<std::string>> last;
};

} // namespace orxsim

#endif
