// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// Fuzzing harness of the simulated card's recording reader (ORX_SIM_REPLAY): the input
// is the file's content, whatever its format. It is opened as the card opens it, then
// played for a few hundred instants at three steps, across its end and any bad row.
// Beyond the sanitizers' checks, every value played must be finite; a broken property
// aborts, so libFuzzer keeps the input. Seeds: tests/fuzz/recordings/, small real
// recordings of each format written by make_recording_seeds.cpp.
#include "replay.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

void Check(bool property, const char *what)
{
    if (!property) {
        std::fprintf(stderr, "fuzz_recording: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A file in memory: a regular file to fstat, like one on disk.
    const int fd = memfd_create("recording", MFD_CLOEXEC);
    Check(fd >= 0, "no memory file");
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        Check(n > 0, "cannot write the memory file");
        done += size_t(n);
    }
    std::string problem;
    const std::shared_ptr<const orxsim::Recording> recording = orxsim::OpenRecordingFile(fd, problem);
    if (recording == nullptr) {
        Check(!problem.empty(), "refused without a reason");
        return 0;
    }
    const orxsim::RecordingFacts &facts = recording->facts();
    Check(facts.channels >= 1 && facts.channels <= orxsim::MaxChannels, "channel count out of range");
    Check(std::isfinite(facts.sampleRate) && facts.sampleRate >= 1.0 && facts.sampleRate <= 250000.0,
          "rate out of range");
    orxsim::ReplayPlayer player(recording, "fuzz input");
    Check(player.channels() == facts.channels, "player and recording disagree on channels");
    static double volts[orxsim::MaxChannels * 256];
    for (const double step : {1.0, 2.75, 0.3}) {
        player.play(volts, 256, step);
        for (int i = 0; i < 256 * facts.channels; ++i)
            Check(std::isfinite(volts[i]), "a played value is not finite");
    }
    return 0;
}
