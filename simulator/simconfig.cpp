// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "simconfig.h"

#include "orx_driver.h"
#include "trimmed.h"
#include "warn.h"

#include <cerrno>
#include <cstdlib>

namespace orxsim {

namespace {

const char *const EntryPointNames[] = {
#define ORX_SIM_NAME(name) #name,
    ORX_FOR_EACH_ENTRY_POINT(ORX_SIM_NAME)
#undef ORX_SIM_NAME
};

bool IsEntryPointName(const std::string &name)
{
    for (const char *known : EntryPointNames)
        if (name == known)
            return true;
    return false;
}

std::string Lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Whole-string decimal integer; no sign games, no trailing garbage.
std::optional<long> ParseInteger(const std::string &text)
{
    const std::string t = Trimmed(text);
    if (t.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (!(t[i] >= '0' && t[i] <= '9') && !(i == 0 && t[i] == '-'))
            return std::nullopt;
    errno = 0;
    char *end = nullptr;
    const long value = std::strtol(t.c_str(), &end, 10);
    if (errno != 0 || end == t.c_str() || *end != '\0')
        return std::nullopt;
    return value;
}

std::optional<std::vector<RefuseRule>> ParseRefuse(const std::string &text)
{
    std::vector<RefuseRule> rules;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string item = Trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos)
            return std::nullopt;
        const std::string name = Trimmed(item.substr(0, colon));
        const std::optional<long> call = ParseInteger(item.substr(colon + 1));
        if (!IsEntryPointName(name) || !call || *call < 1)
            return std::nullopt;
        rules.push_back({name, *call});
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return rules;
}

void Reject(const char *variable, const std::string &value, const std::string &expected, const std::string &fallback)
{
    Warn(std::string(variable) + "=\"" + value + "\" is not valid (expected " + expected + "); using the default "
         + fallback);
}

} // namespace

bool ConfigReader::refresh(SimConfig &config)
{
    std::map<std::string, std::optional<std::string>> now;
    for (const char *variable : SettingNames) {
        const char *value = std::getenv(variable);
        // An empty variable counts as unset: that is how shells usually "clear" one.
        if (value != nullptr && *value != '\0')
            now[variable] = std::string(value);
        else
            now[variable] = std::nullopt;
    }
    if (!first && now == last)
        return false;

    // Report only variables whose value changed, so that a setting the user keeps
    // is complained about once and not on every open.
    auto changed = [&](const char *variable) { return first || now[variable] != last[variable]; };
    SimConfig fresh;

    if (const auto &v = now["ORX_SIM_CHANNELS"]) {
        const std::optional<long> n = ParseInteger(*v);
        if (n && (*n == 2 || *n == 4 || *n == 8 || *n == 16))
            fresh.channels = int(*n);
        else if (changed("ORX_SIM_CHANNELS"))
            Reject("ORX_SIM_CHANNELS", *v, "2, 4, 8 or 16", std::to_string(fresh.channels));
    }
    if (const auto &v = now["ORX_SIM_CARDS"]) {
        const std::optional<long> n = ParseInteger(*v);
        if (n && *n >= 1 && *n <= MaxCards)
            fresh.cards = int(*n);
        else if (changed("ORX_SIM_CARDS"))
            Reject("ORX_SIM_CARDS", *v, "a number from 1 to " + std::to_string(MaxCards), std::to_string(fresh.cards));
    }
    if (const auto &v = now["ORX_SIM_FAST"]) {
        const std::string t = Lower(Trimmed(*v));
        if (t == "1" || t == "true" || t == "yes" || t == "on")
            fresh.fast = true;
        else if (t == "0" || t == "false" || t == "no" || t == "off")
            fresh.fast = false;
        else if (changed("ORX_SIM_FAST"))
            Reject("ORX_SIM_FAST", *v, "1 or 0", "0 (paced like a card)");
    }
    if (const auto &v = now["ORX_SIM_MEMORY_FILE"])
        fresh.memoryFile = *v;
    if (const auto &v = now["ORX_SIM_REFUSE"]) {
        if (auto rules = ParseRefuse(*v))
            fresh.refuse = std::move(*rules);
        else if (changed("ORX_SIM_REFUSE"))
            Reject("ORX_SIM_REFUSE", *v, "EntryPoint:N[,EntryPoint:N...] with N from 1, e.g. ORX_DataIn:5",
                   "none (no call refused)");
    }
    if (const auto &v = now["ORX_SIM_UNPLUG_AFTER"]) {
        const std::optional<long> n = ParseInteger(*v);
        if (n && *n >= 0)
            fresh.unplugAfter = *n;
        else if (changed("ORX_SIM_UNPLUG_AFTER"))
            Reject("ORX_SIM_UNPLUG_AFTER", *v, "a number of opens from 0", "never (the card stays plugged in)");
    }

    // Read, and reported when unreadable, by the driver when it plugs the cards in.
    if (const auto &v = now["ORX_SIM_REPLAY"])
        fresh.replayFile = *v;

    first = false;
    last = std::move(now);
    config = std::move(fresh);
    return true;
}

} // namespace orxsim
