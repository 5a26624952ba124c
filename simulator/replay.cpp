// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "replay.h"

#include "channelplan.h"
#include "trimmed.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>

namespace orxsim {

namespace {

std::vector<std::string> Fields(const std::string &line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(Trimmed(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            return fields;
        start = comma + 1;
    }
}

// The whole field as a finite number in the C locale's notation, whatever the
// process's locale (std::from_chars never looks at it).
bool ParseNumber(const std::string &field, double &value)
{
    const char *end = field.data() + field.size();
    const std::from_chars_result result = std::from_chars(field.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// Shown in a one-line message: at most 40 characters, control characters as '?'.
std::string Shown(const std::string &field)
{
    std::string text = field.substr(0, 40);
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return "\"" + text + (field.size() > 40 ? "...\"" : "\"");
}

std::string At(long line, const std::string &what)
{
    return "line " + std::to_string(line) + ": " + what;
}

} // namespace

bool LoadRecording(const std::string &path, Recording &recording, std::string &problem)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        problem = std::string("cannot be opened (") + std::strerror(errno) + ")";
        return false;
    }

    Recording loaded;
    double rateComment = 0.0;
    long rateLine = 0;
    int gainIndex = 0;
    bool haveHeader = false;
    long headerLine = 0;
    double firstTime = 0.0;
    double lastTime = 0.0;
    std::string line;
    long number = 0;
    while (std::getline(file, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (Trimmed(line).empty())
            continue;
        if (line[0] == '#') {
            if (haveHeader)
                continue;
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            const std::string key = Trimmed(line.substr(1, colon - 1));
            const std::string value = Trimmed(line.substr(colon + 1));
            if (key == "sample_rate_hz") {
                if (!ParseNumber(value, rateComment) || rateComment <= 0.0) {
                    problem = At(number, "sample rate " + Shown(value) + " is not a number of hertz above 0");
                    return false;
                }
                rateLine = number;
            } else if (key == "gain_index") {
                double gain = 0.0;
                if (!ParseNumber(value, gain) || gain != std::floor(gain) || gain < 0.0 || gain > MaxGainIndex) {
                    problem = At(number, "gain index " + Shown(value) + " is not a whole number from 0 to "
                                             + std::to_string(MaxGainIndex));
                    return false;
                }
                gainIndex = int(gain);
            }
            continue;
        }

        const std::vector<std::string> fields = Fields(line);
        if (!haveHeader) {
            if (fields[0] != "time_s") {
                problem = At(number, "expected the header row time_s,CH1,... and found " + Shown(line));
                return false;
            }
            const int channels = int(fields.size()) - 1;
            if (channels < 1 || channels > MaxChannels) {
                problem = At(number, "the header row names " + std::to_string(channels) + " channels; the card has 1 to "
                                         + std::to_string(MaxChannels));
                return false;
            }
            loaded.channels = channels;
            haveHeader = true;
            headerLine = number;
            continue;
        }

        if (int(fields.size()) != loaded.channels + 1) {
            problem = At(number, std::to_string(fields.size()) + " fields where the header row has "
                                     + std::to_string(loaded.channels + 1));
            return false;
        }
        if (loaded.instants == MaxRecordingInstants) {
            problem = At(number, "more than " + std::to_string(MaxRecordingInstants) + " instants");
            return false;
        }
        double time = 0.0;
        if (!ParseNumber(fields[0], time)) {
            problem = At(number, "time " + Shown(fields[0]) + " is not a number");
            return false;
        }
        if (loaded.instants == 0)
            firstTime = time;
        lastTime = time;
        const double amplification = std::ldexp(1.0, gainIndex);
        for (int c = 0; c < loaded.channels; ++c) {
            double volts = 0.0;
            if (!ParseNumber(fields[std::size_t(c) + 1], volts)) {
                problem = At(number, "CH" + std::to_string(c + 1) + " value " + Shown(fields[std::size_t(c) + 1])
                                         + " is not a number of volts");
                return false;
            }
            loaded.inputVolts.push_back(volts / amplification);
        }
        ++loaded.instants;
    }
    if (file.bad()) {
        problem = At(number + 1, std::string("cannot be read (") + std::strerror(errno) + ")");
        return false;
    }
    if (!haveHeader) {
        problem = At(number + 1, "the file ends before the header row time_s,CH1,...");
        return false;
    }
    if (loaded.instants == 0) {
        problem = At(headerLine, "no rows of samples follow the header row");
        return false;
    }

    if (rateLine != 0) {
        loaded.sampleRate = rateComment;
    } else {
        // Evenly spaced instants: the rate is the count of steps over their span.
        const double span = lastTime - firstTime;
        if (loaded.instants < 2 || !(span > 0.0)) {
            problem = At(number, "no sample rate: no \"# sample_rate_hz:\" line, and time_s does not increase");
            return false;
        }
        loaded.sampleRate = double(loaded.instants - 1) / span;
    }
    recording = std::move(loaded);
    return true;
}

} // namespace orxsim
