// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// Writes the seed corpus of the recording reader's fuzzing harness (fuzz_recording.cpp):
// a few dozen instants of two channels in each format the simulated card replays,
// with orx-record's comment lines where it writes them, and a CSV without a rate
// comment. Run it again after a format changes:
//   orx_make_recording_seeds tests/fuzz/recordings
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 1000;
constexpr int Instants = 32;
const char Comment[] = "# sample_rate_hz: 1000\n# gain_index: 1\nvolts_per_code: 6.1511993408203125e-07";

// A 20 Hz sine on CH1 and its square on CH2, as 24-bit codes.
int Code(int instant, int channel)
{
    const double phase = 2.0 * 3.14159265358979 * 20.0 * instant / Rate;
    const double v = channel == 0 ? std::sin(phase) : (std::sin(phase) >= 0 ? 0.5 : -0.5);
    return int(std::lround(v * 4000000.0));
}

bool WriteSound(const std::string &path, int format, bool comment)
{
    SF_INFO info = {};
    info.samplerate = Rate;
    info.channels = 2;
    info.format = format;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    if (comment)
        sf_set_string(file, SF_STR_COMMENT, Comment);
    // The peak chunk of a floating-point file holds the time it was written.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    std::vector<int> frames;
    for (int k = 0; k < Instants; ++k)
        for (int c = 0; c < 2; ++c)
            frames.push_back(Code(k, c) * 256); // libsndfile keeps the top 24 bits

    const bool ok = sf_writef_int(file, frames.data(), Instants) == Instants;
    return sf_close(file) == 0 && ok;
}

bool WriteCsv(const std::string &path, bool rateComment)
{
    std::FILE *file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    if (rateComment)
        std::fprintf(file, "# ORX-TK recording (orx-record 1.0.0)\n# descriptor: ORX-SIM-02\n# sample_rate_hz: %d\n"
                           "# duration_s: 0.032\n# samples_per_channel: %d\n# voltage_range_v: 5.16\n# gain_index: 0\n",
                     Rate, Instants);
    std::fprintf(file, "time_s,CH1,CH2\n");
    for (int k = 0; k < Instants; ++k)
        std::fprintf(file, "%.9f,%.7f,%.7f\n", double(k) / Rate, Code(k, 0) * 5.16 / 8388608.0,
                     Code(k, 1) * 5.16 / 8388608.0);
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = WriteCsv(folder + "/orx-record.csv", true) && WriteCsv(folder + "/rate-from-time.csv", false)
                    && WriteSound(folder + "/orx-record.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, true)
                    && WriteSound(folder + "/elsewhere-float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, false)
                    && WriteSound(folder + "/extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, false)
                    && WriteSound(folder + "/orx-record.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, true)
                    && WriteSound(folder + "/orx-record.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, true)
                    && WriteSound(folder + "/elsewhere.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, false);
    return ok ? 0 : 1;
}
