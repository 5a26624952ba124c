// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// A recording for the simulated card to replay (ORX_SIM_REPLAY), read as it plays: the
// CSV that orx-record writes (or any file laid out the same way), or a WAV, RF64, FLAC
// or AIFF file read through libsndfile. Formats, limits and messages:
// docs/recording.md, "Replaying".
//   # key: value          comment lines; sample_rate_hz, gain_index and
//   time_s,CH1,...,CHn    samples_per_channel are used; the header row: 1 to 16
//   0.000000000,1.25,...  channels; one row per sampling instant, numbers with '.'
#ifndef ORX_SIM_REPLAY_H
#define ORX_SIM_REPLAY_H

#include "channelplan.h"

#include <memory>
#include <string>
#include <vector>

namespace orxsim {

// What a recording says about itself, read when it is opened.
struct RecordingFacts {
    std::string format; // "CSV", "WAV", "RF64", "FLAC", "AIFF"
    int channels = 0;
    double sampleRate = 0.0;
    long long instants = -1; // as the file states it; -1 when it does not
};

// Decodes a recording from its start, a block at a time, into volts at the card's
// inputs (the recorded amplification divided out). Not shared between threads.
class RecordingStream
{
public:
    virtual ~RecordingStream() = default;
    // Up to `instants` instants, interleaved, into `volts`: the count delivered, 0
    // at the end, -1 for a row that cannot be read (then `problem` names it).
    virtual long read(double *volts, long instants, std::string &problem) = 0;
    // Back to the first instant; false (with `problem`) when that fails.
    virtual bool rewind(std::string &problem) = 0;
};

// An opened recording: the file descriptor, held for as long as a card plays it, and
// what its head says. Each card reads it through a stream of its own.
class Recording
{
public:
    virtual ~Recording() = default;
    const RecordingFacts &facts() const { return known; }
    // A new stream at the recording's start; null, with `problem`, when none can be made.
    virtual std::unique_ptr<RecordingStream> stream(std::string &problem) const = 0;

protected:
    RecordingFacts known;
};

// Opens `path` without reading more than its head: only a regular file (or a link to
// one) is read, examined through the descriptor it was opened as. Null on failure,
// with `problem` saying why ("line N: ..." for a line of a CSV).
std::shared_ptr<const Recording> OpenRecording(const std::string &path, std::string &problem);

// The same for the recording already open as `fd` (a regular file, taken over and
// closed by the recording): its size now is where the recording ends.
std::shared_ptr<const Recording> OpenRecordingFile(int fd, std::string &problem);

// Plays a recording for one card, reading it a block ahead as it goes: from its start,
// looping at its end and after a row that cannot be read (one line on standard error
// names it, once). `name` is the file's name in those lines.
class ReplayPlayer
{
public:
    ReplayPlayer(std::shared_ptr<const Recording> played, std::string fileName);

    int channels() const { return recording->facts().channels; }

    // `instants` instants of channels() input volts each, interleaved. Each advances
    // the recording by `step` recorded instants; a value between two recorded instants
    // is interpolated linearly (between the last and the first across the loop).
    void play(double *volts, long instants, double step);

private:
    bool start();
    bool advance();
    const double *nextInstant();
    void warn(const std::string &problem, const char *then);

    std::shared_ptr<const Recording> recording;
    std::string name;
    std::unique_ptr<RecordingStream> stream;
    bool silent = false; // the file could not be read again: 0 V from now on
    std::vector<double> block;
    long blockInstants = 0;
    long blockNext = 0;
    double current[MaxChannels] = {};
    double next[MaxChannels] = {};
    double fraction = 0.0;
    std::string lastWarning;
};

} // namespace orxsim

#endif
