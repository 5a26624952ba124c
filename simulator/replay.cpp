// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "replay.h"

#include "card.h"
#include "channelplan.h"
#include "trimmed.h"
#include "warn.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orxsim {

namespace {

// The longest line a recording holds: 17 numbers of a few dozen characters, or a
// comment with the card's descriptor written out in escapes. Far more is allowed.
constexpr std::size_t MaxLineBytes = 4096;
constexpr int MaxFields = MaxChannels + 1;
// Comment and blank lines read before the header row, or between two rows, before
// the file counts as no recording: a recording has a few, and the card must not read
// a whole file of them at the open or within one read.
constexpr int MaxLinesWithoutRow = 1000;
// Rows read at open to find the rate when no comment states it.
constexpr int RateRows = 1000;
constexpr std::size_t ReadAheadBytes = 64 * 1024;

std::string Errno(int error)
{
    return std::strerror(error);
}

std::string Shown(const std::string &field)
{
    std::string text = field.substr(0, 40);
    return "\"" + text + (field.size() > 40 ? "...\"" : "\"");
}

std::string At(long line, const std::string &what)
{
    return "line " + std::to_string(line) + ": " + what;
}

std::string RateProblem(double rate)
{
    char text[40];
    std::snprintf(text, sizeof text, "%g", rate);
    return std::string("a rate of ") + text + " samples/s, outside the card's 1 to "
           + std::to_string(SimCard::MaxSampleRate);
}

// Volts far beyond any card's range, kept finite so that interpolating between two
// of them never gives infinity minus infinity; they clip at full scale all the same.
constexpr double MaxInputVolts = 1e12;

double Bounded(double volts)
{
    return std::isnan(volts) ? 0.0 : std::clamp(volts, -MaxInputVolts, MaxInputVolts);
}

bool RateFits(double rate)
{
    return std::isfinite(rate) && rate >= 1.0 && rate <= SimCard::MaxSampleRate;
}

// The descriptor and the size it had when it was opened: a recording still being
// written plays what was there then.
struct OpenFile {
    int fd = -1;
    long long size = 0;
    OpenFile(int descriptor, long long bytes)
        : fd(descriptor)
        , size(bytes)
    {
    }
    ~OpenFile() { close(fd); }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;

    // Up to `count` bytes at `offset`, never past `size`; -1 on a read error.
    long long readAt(void *into, long long count, long long offset) const
    {
        if (offset >= size || count <= 0)
            return 0;
        count = std::min(count, size - offset);
        for (;;) {
            const ssize_t n = pread(fd, into, std::size_t(count), off_t(offset));
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }
};

// A number in the C locale's notation, whatever the process's locale. Values beyond
// a double's range are kept as infinities of their sign (they clip at the card's
// range like any large value); the words "inf" and "nan" are no numbers of volts.
bool ParseNumber(const char *begin, const char *end, double &value)
{
    const std::from_chars_result result = std::from_chars(begin, end, value);
    if (result.ptr != end || begin == end)
        return false;
    if (result.ec == std::errc::result_out_of_range) {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
        const std::string text(begin, end);
        value = c == nullptr ? 0.0 : strtod_l(text.c_str(), nullptr, c);
        return c != nullptr;
    }
    return result.ec == std::errc() && std::isfinite(value);
}

bool ParseNumber(const std::string &text, double &value)
{
    return ParseNumber(text.data(), text.data() + text.size(), value);
}

struct Field {
    const char *begin;
    const char *end;
    std::string text() const { return std::string(begin, end); }
};

// Splits at commas, blanks around each field trimmed; false when there are more
// than MaxFields.
bool SplitFields(const std::string &line, Field (&fields)[MaxFields], int &count)
{
    count = 0;
    const char *p = line.data();
    const char *end = p + line.size();
    for (;;) {
        if (count == MaxFields)
            return false;
        const char *stop = static_cast<const char *>(std::memchr(p, ',', std::size_t(end - p)));
        const char *fieldEnd = stop == nullptr ? end : stop;
        const char *a = p;
        const char *b = fieldEnd;
        while (a < b && (*a == ' ' || *a == '\t'))
            ++a;
        while (b > a && (b[-1] == ' ' || b[-1] == '\t'))
            --b;
        fields[count++] = {a, b};
        if (stop == nullptr)
            return true;
        p = stop + 1;
    }
}

// Lines of a file read a block at a time from a position of its own.
class LineReader
{
public:
    enum Result {
        Line,
        End,
        TooLong,
        Failed
    };

    LineReader(const OpenFile &file, long long offset)
        : file(file)
        , next(offset)
    {
    }

    // The next line without its "\n" (and "\r"); a last line without "\n" counts.
    Result read(std::string &line)
    {
        line.clear();
        for (;;) {
            const char *from = buffer + begin;
            const void *newline = std::memchr(from, '\n', std::size_t(end - begin));
            const std::size_t take = newline ? std::size_t(static_cast<const char *>(newline) - from) : std::size_t(end - begin);
            if (line.size() + take > MaxLineBytes)
                return TooLong;
            line.append(from, take);
            if (newline) {
                begin += take + 1;
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return Line;
            }
            begin = end = 0;
            const long long n = file.readAt(buffer, sizeof buffer, next);
            if (n < 0)
                return Failed;
            if (n == 0) {
                if (line.empty())
                    return End;
                if (line.back() == '\r')
                    line.pop_back();
                return Line;
            }
            next += n;
            end = std::size_t(n);
        }
    }

    // Where the next line starts.
    long long position() const { return next - (long long)(end - begin); }

    void seek(long long offset)
    {
        next = offset;
        begin = end = 0;
    }

private:
    const OpenFile &file;
    long long next;
    char buffer[ReadAheadBytes];
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct CsvLayout {
    int channels = 0;
    double amplification = 1.0;
    long long dataOffset = 0; // the first line after the header row
    long headerLine = 0;
};

class CsvStream : public RecordingStream
{
public:
    CsvStream(std::shared_ptr<const OpenFile> file, const CsvLayout &layout)
        : file(std::move(file))
        , layout(layout)
        , lines(*this->file, layout.dataOffset)
        , number(layout.headerLine)
    {
    }

    long read(double *volts, long instants, std::string &problem) override
    {
        if (!pending.empty()) {
            problem = std::move(pending);
            pending.clear();
            return -1;
        }
        long done = 0;
        while (done < instants) {
            std::string why;
            const int result = row(volts + done * layout.channels, why);
            if (result == 0)
                break;
            if (result < 0) {
                if (done == 0) {
                    problem = why;
                    return -1;
                }
                pending = why; // after the good rows before it
                break;
            }
            ++done;
        }
        return done;
    }

    bool rewind(std::string &) override
    {
        lines.seek(layout.dataOffset);
        number = layout.headerLine;
        pending.clear();
        return true;
    }

    // The time of the row just read, for the rate at open.
    double lastTime = 0.0;
    long lastLine() const { return number; }

    // 1 with one instant in `volts`, 0 at the end, -1 with `problem`.
    int row(double *volts, std::string &problem)
    {
        for (int skipped = 0;; ++skipped) {
            if (skipped == MaxLinesWithoutRow) {
                problem = At(number, std::to_string(MaxLinesWithoutRow) + " comment or blank lines in a row");
                return -1;
            }
            const LineReader::Result result = lines.read(line);
            if (result == LineReader::End)
                return 0;
            ++number;
            if (result == LineReader::TooLong) {
                problem = At(number, "longer than " + std::to_string(MaxLineBytes) + " bytes, more than any row holds");
                return -1;
            }
            if (result == LineReader::Failed) {
                problem = At(number, "cannot be read (" + Errno(errno) + ")");
                return -1;
            }
            if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t") == std::string::npos)
                continue;
            break;
        }
        Field fields[MaxFields];
        int count = 0;
        if (!SplitFields(line, fields, count) || count != layout.channels + 1) {
            problem = At(number, (count == MaxFields ? "more than " + std::to_string(MaxFields) : std::to_string(count))
                                     + " fields where the header row has " + std::to_string(layout.channels + 1));
            return -1;
        }
        if (!ParseNumber(fields[0].begin, fields[0].end, lastTime)) {
            problem = At(number, "time " + Shown(fields[0].text()) + " is not a number");
            return -1;
        }
        for (int c = 0; c < layout.channels; ++c) {
            double value = 0.0;
            if (!ParseNumber(fields[c + 1].begin, fields[c + 1].end, value)) {
                problem = At(number, "CH" + std::to_string(c + 1) + " value " + Shown(fields[c + 1].text())
                                         + " is not a number of volts");
                return -1;
            }
            volts[c] = Bounded(value / layout.amplification);
        }
        return 1;
    }

private:
    std::shared_ptr<const OpenFile> file;
    CsvLayout layout;
    LineReader lines;
    long number;
    std::string line;
    std::string pending;
};

class CsvRecording : public Recording
{
public:
    using Recording::known;
    std::shared_ptr<const OpenFile> file;
    CsvLayout layout;

    std::unique_ptr<RecordingStream> stream(std::string &) const override
    {
        return std::make_unique<CsvStream>(file, layout);
    }
};

std::shared_ptr<const Recording> OpenCsv(const std::shared_ptr<const OpenFile> &file, std::string &problem)
{
    auto recording = std::make_shared<CsvRecording>();
    recording->file = file;
    RecordingFacts &facts = recording->known;
    facts.format = "CSV";
    CsvLayout &layout = recording->layout;

    // The head: comment lines, then the header row.
    auto lines = std::make_unique<LineReader>(*file, 0);
    std::string line;
    long number = 0;
    double statedRate = 0.0;
    bool haveRate = false;
    for (;;) {
        if (number == MaxLinesWithoutRow) {
            problem = At(number, "no header row time_s,CH1,... in the first " + std::to_string(MaxLinesWithoutRow) + " lines");
            return nullptr;
        }
        const LineReader::Result result = lines->read(line);
        ++number;
        if (result == LineReader::End) {
            problem = At(number, "the file ends before the header row time_s,CH1,...");
            return nullptr;
        }
        if (result == LineReader::TooLong) {
            problem = At(number, "longer than " + std::to_string(MaxLineBytes) + " bytes, more than any line of a recording holds");
            return nullptr;
        }
        if (result == LineReader::Failed) {
            problem = At(number, "cannot be read (" + Errno(errno) + ")");
            return nullptr;
        }
        if (Trimmed(line).empty())
            continue;
        if (line[0] == '#') {
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            const std::string key = Trimmed(line.substr(1, colon - 1));
            const std::string value = Trimmed(line.substr(colon + 1));
            if (key == "sample_rate_hz") {
                if (!ParseNumber(value, statedRate) || !RateFits(statedRate)) {
                    problem = At(number, "sample rate " + Shown(value) + " is not a number of hertz from 1 to "
                                             + std::to_string(SimCard::MaxSampleRate));
                    return nullptr;
                }
                haveRate = true;
            } else if (key == "gain_index") {
                double gain = 0.0;
                if (!ParseNumber(value, gain) || gain != std::floor(gain) || gain < 0.0 || gain > MaxGainIndex) {
                    problem = At(number, "gain index " + Shown(value) + " is not a whole number from 0 to "
                                             + std::to_string(MaxGainIndex));
                    return nullptr;
                }
                layout.amplification = std::ldexp(1.0, int(gain));
            } else if (key == "samples_per_channel") {
                double samples = 0.0;
                if (ParseNumber(value, samples) && samples >= 1.0 && samples <= 1e15 && samples == std::floor(samples))
                    facts.instants = (long long)samples;
            }
            continue;
        }
        Field fields[MaxFields];
        int count = 0;
        const bool fits = SplitFields(line, fields, count);
        if (std::string(fields[0].begin, fields[0].end) != "time_s") {
            problem = At(number, "expected the header row time_s,CH1,... and found " + Shown(line));
            return nullptr;
        }
        if (!fits || count < 2) {
            problem = At(number, "the header row names " + (fits ? std::string("no") : "more than 16")
                                     + " channels; the card has 1 to " + std::to_string(MaxChannels));
            return nullptr;
        }
        layout.channels = count - 1;
        layout.headerLine = number;
        layout.dataOffset = lines->position();
        break;
    }
    lines.reset();
    facts.channels = layout.channels;

    // The first rows: there must be one, and without a stated rate they give it.
    auto rowsStream = std::make_unique<CsvStream>(file, layout);
    CsvStream &rows = *rowsStream;
    double volts[MaxChannels];
    double firstTime = 0.0;
    int read = 0;
    const int wanted = haveRate ? 1 : RateRows;
    while (read < wanted) {
        const int result = rows.row(volts, problem);
        if (result < 0)
            return nullptr;
        if (result == 0)
            break;
        if (read == 0)
            firstTime = rows.lastTime;
        ++read;
    }
    if (read == 0) {
        problem = At(layout.headerLine, "no rows of samples follow the header row");
        return nullptr;
    }
    if (haveRate) {
        facts.sampleRate = statedRate;
    } else {
        // Evenly spaced instants: the rate is the count of steps over their span.
        const double span = rows.lastTime - firstTime;
        if (read < 2 || !(span > 0.0)) {
            problem = At(rows.lastLine(), "no sample rate: no \"# sample_rate_hz:\" line, and time_s does not increase");
            return nullptr;
        }
        const double rate = double(read - 1) / span;
        if (!RateFits(rate)) {
            char text[40];
            std::snprintf(text, sizeof text, "%g", span);
            problem = At(rows.lastLine(), std::string("time_s spans ") + text + " s over " + std::to_string(read)
                                              + " rows: " + RateProblem(rate));
            return nullptr;
        }
        facts.sampleRate = rate;
    }
    return recording;
}

// libsndfile reads through these, each stream at an offset of its own, so that every
// card plays from its own position and nothing past the size at open is read.
struct VirtualFile {
    std::shared_ptr<const OpenFile> file;
    sf_count_t offset = 0;
};

sf_count_t VirtualLength(void *data)
{
    return static_cast<VirtualFile *>(data)->file->size;
}

sf_count_t VirtualSeek(sf_count_t offset, int whence, void *data)
{
    VirtualFile &v = *static_cast<VirtualFile *>(data);
    const sf_count_t base = whence == SEEK_CUR ? v.offset : whence == SEEK_END ? v.file->size
                                                                               : 0;
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
        return -1;
    v.offset = base + offset;
    return v.offset;
}

sf_count_t VirtualRead(void *into, sf_count_t count, void *data)
{
    VirtualFile &v = *static_cast<VirtualFile *>(data);
    const long long n = v.file->readAt(into, count, v.offset);
    if (n <= 0)
        return 0;
    v.offset += n;
    return n;
}

sf_count_t VirtualWrite(const void *, sf_count_t, void *)
{
    return 0;
}

sf_count_t VirtualTell(void *data)
{
    return static_cast<VirtualFile *>(data)->offset;
}

SF_VIRTUAL_IO VirtualIo = {VirtualLength, VirtualSeek, VirtualRead, VirtualWrite, VirtualTell};

struct SoundLayout {
    int majorFormat = 0;
    int sampleRate = 0;
    double scale = InputRangeV; // input volts per unit of libsndfile's normalised value
    int channels = 0;
};

class SoundStream : public RecordingStream
{
public:
    // Null `sound` when libsndfile could not open it; `problem` then says why.
    SoundStream(std::shared_ptr<const OpenFile> file, const SoundLayout &layout, std::string &problem)
        : layout(layout)
    {
        virtualFile.file = std::move(file);
        SF_INFO info = {};
        sound = sf_open_virtual(&VirtualIo, SFM_READ, &info, &virtualFile);
        if (sound == nullptr) {
            problem = std::string("cannot be decoded (") + sf_strerror(nullptr) + ")";
        } else if ((info.format & SF_FORMAT_TYPEMASK) != layout.majorFormat || info.channels != layout.channels
                   || info.samplerate != layout.sampleRate) {
            problem = "is not the file it was when it was opened";
            sf_close(sound);
            sound = nullptr;
        }
    }
    ~SoundStream() override
    {
        if (sound != nullptr)
            sf_close(sound);
    }

    bool ok() const { return sound != nullptr; }

    long read(double *volts, long instants, std::string &problem) override
    {
        const sf_count_t n = sf_readf_double(sound, volts, instants);
        if (n <= 0 && sf_error(sound) != SF_ERR_NO_ERROR) {
            problem = "instant " + std::to_string(delivered + 1) + ": cannot be decoded (" + sf_strerror(sound) + ")";
            return -1;
        }
        for (sf_count_t i = 0; i < n * layout.channels; ++i)
            volts[i] = Bounded(volts[i] * layout.scale);
        delivered += n;
        return long(n);
    }

    bool rewind(std::string &problem) override
    {
        delivered = 0;
        if (sf_seek(sound, 0, SEEK_SET) == 0)
            return true;
        problem = std::string("cannot go back to its start (") + sf_strerror(sound) + ")";
        return false;
    }

private:
    SoundLayout layout;
    VirtualFile virtualFile;
    SNDFILE *sound = nullptr;
    long long delivered = 0;
};

class SoundRecording : public Recording
{
public:
    using Recording::known;
    std::shared_ptr<const OpenFile> file;
    SoundLayout layout;

    std::unique_ptr<RecordingStream> stream(std::string &problem) const override
    {
        auto s = std::make_unique<SoundStream>(file, layout, problem);
        if (!s->ok())
            return nullptr;
        return s;
    }
};

// "key: value" lines in orx-record's comment, "# " in front or not.
std::string CommentValue(const std::string &comment, const std::string &key)
{
    std::size_t start = 0;
    while (start < comment.size()) {
        std::size_t stop = comment.find('\n', start);
        if (stop == std::string::npos)
            stop = comment.size();
        std::string line = Trimmed(comment.substr(start, stop - start));
        if (!line.empty() && line[0] == '#')
            line = Trimmed(line.substr(1));
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && Trimmed(line.substr(0, colon)) == key)
            return Trimmed(line.substr(colon + 1));
        start = stop + 1;
    }
    return std::string();
}

// `majorFormat` (or `alsoFormat`) is what the first bytes say the file is; libsndfile
// must find the same.
std::shared_ptr<const Recording> OpenSound(const std::shared_ptr<const OpenFile> &file, int majorFormat, int alsoFormat,
                                           const char *name, std::string &problem)
{
    auto recording = std::make_shared<SoundRecording>();
    recording->file = file;
    RecordingFacts &facts = recording->known;
    facts.format = name;

    VirtualFile head{file, 0};
    SF_INFO info = {};
    SNDFILE *sound = sf_open_virtual(&VirtualIo, SFM_READ, &info, &head);
    if (sound == nullptr) {
        problem = std::string("cannot be decoded as ") + name + " (" + sf_strerror(nullptr) + ")";
        return nullptr;
    }
    const char *tag = sf_get_string(sound, SF_STR_COMMENT);
    const std::string comment = tag == nullptr ? std::string() : std::string(tag, strnlen(tag, 65536));
    sf_close(sound);

    const int found = info.format & SF_FORMAT_TYPEMASK;
    if (found != majorFormat && found != alsoFormat) {
        problem = std::string("starts like ") + name + " but is not decoded as one";
        return nullptr;
    }
    if (info.channels < 1 || info.channels > MaxChannels) {
        problem = "holds " + std::to_string(info.channels) + " channels; the card has 1 to " + std::to_string(MaxChannels);
        return nullptr;
    }
    if (!RateFits(info.samplerate)) {
        problem = "is recorded at " + RateProblem(info.samplerate);
        return nullptr;
    }
    if (info.frames <= 0) {
        problem = "holds no samples";
        return nullptr;
    }
    SoundLayout &layout = recording->layout;
    layout.majorFormat = found;
    layout.channels = info.channels;
    layout.sampleRate = info.samplerate;
    // orx-record states the volts of one raw code and the gain it recorded at; a file
    // made elsewhere has its full scale played as the card's full scale at gain 0.
    double voltsPerCode = 0.0;
    double gain = 0.0;
    if (ParseNumber(CommentValue(comment, "volts_per_code"), voltsPerCode) && voltsPerCode > 0.0) {
        if (!ParseNumber(CommentValue(comment, "gain_index"), gain) || gain != std::floor(gain) || gain < 0.0
            || gain > MaxGainIndex)
            gain = 0.0;
        layout.scale = voltsPerCode * 8388608.0 / std::ldexp(1.0, int(gain));
    }
    facts.channels = info.channels;
    facts.sampleRate = info.samplerate;
    // A FLAC file still being written (or cut short) does not know its length.
    if (info.frames != SF_COUNT_MAX)
        facts.instants = info.frames;
    // The first instant must decode, or the card would play nothing but silence.
    std::unique_ptr<RecordingStream> first = recording->stream(problem);
    double volts[MaxChannels];
    const long n = first == nullptr ? -1 : first->read(volts, 1, problem);
    if (n <= 0) {
        if (n == 0)
            problem = "holds no samples";
        return nullptr;
    }
    return recording;
}

} // namespace

std::shared_ptr<const Recording> OpenRecordingFile(int fd, std::string &problem)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        problem = "cannot be examined (" + Errno(errno) + ")";
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = S_ISFIFO(st.st_mode)  ? "is a named pipe, not a regular file"
                  : S_ISCHR(st.st_mode) ? "is a character device, not a regular file"
                  : S_ISDIR(st.st_mode) ? "is a folder, not a regular file"
                                        : "is not a regular file";
        close(fd);
        return nullptr;
    }
    auto file = std::make_shared<const OpenFile>(fd, (long long)st.st_size);

    // The first bytes choose the reader: the file does not get to pick one of
    // libsndfile's many parsers.
    unsigned char head[12] = {};
    const long long n = file->readAt(head, sizeof head, 0);
    if (n < 0) {
        problem = "cannot be read (" + Errno(errno) + ")";
        return nullptr;
    }
    const auto starts = [&](const char *magic, std::size_t at = 0) {
        const std::size_t length = std::strlen(magic);
        return std::size_t(n) >= at + length && std::memcmp(head + at, magic, length) == 0;
    };
    if (starts("RIFF") && starts("WAVE", 8)) {
        // libsndfile calls a WAV with the extensible header WAVEX.
        return OpenSound(file, SF_FORMAT_WAV, SF_FORMAT_WAVEX, "WAV", problem);
    }
    if (starts("RF64") && starts("WAVE", 8))
        return OpenSound(file, SF_FORMAT_RF64, SF_FORMAT_RF64, "RF64", problem);
    if (starts("fLaC"))
        return OpenSound(file, SF_FORMAT_FLAC, SF_FORMAT_FLAC, "FLAC", problem);
    if (starts("FORM") && (starts("AIFF", 8) || starts("AIFC", 8)))
        return OpenSound(file, SF_FORMAT_AIFF, SF_FORMAT_AIFF, "AIFF", problem);
    return OpenCsv(file, problem);
}

std::shared_ptr<const Recording> OpenRecording(const std::string &path, std::string &problem)
{
    // Without blocking: a named pipe would wait here for a writer. What was opened is
    // then examined through the descriptor itself, so the name cannot change between.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        problem = "cannot be opened (" + Errno(errno) + ")";
        return nullptr;
    }
    return OpenRecordingFile(fd, problem);
}

} // namespace orxsim

namespace orxsim {

namespace {

// Read ahead: 2048 instants, 256 kB for 16 channels, a few milliseconds of playing.
constexpr long BlockInstants = 2048;

} // namespace

ReplayPlayer::ReplayPlayer(std::shared_ptr<const Recording> played, std::string fileName)
    : recording(std::move(played))
    , name(std::move(fileName))
{
}

void ReplayPlayer::warn(const std::string &problem, const char *then)
{
    // A bad row is met again on every loop: said once.
    if (problem == lastWarning)
        return;
    lastWarning = problem;
    Warn("ORX_SIM_REPLAY file \"" + name + "\" " + problem + "; " + then);
}

// The next recorded instant, back at the start after the last one or a bad row;
// null when the file gives nothing from its start any more.
const double *ReplayPlayer::nextInstant()
{
    if (blockNext == blockInstants) {
        std::string problem;
        long n = stream->read(block.data(), BlockInstants, problem);
        for (int tries = 0; n <= 0; ++tries) {
            if (n < 0)
                warn(problem, "the replay goes on from the recording's start");
            if (tries == 1 || !stream->rewind(problem)) {
                warn(tries == 1 ? "gives no instant from its start any more" : problem, "the card delivers 0 V");
                return nullptr;
            }
            n = stream->read(block.data(), BlockInstants, problem);
        }
        blockInstants = n;
        blockNext = 0;
    }
    return block.data() + blockNext++ * channels();
}

bool ReplayPlayer::start()
{
    std::string problem;
    stream = recording->stream(problem);
    if (stream == nullptr) {
        warn(problem, "the card delivers 0 V");
        return false;
    }
    block.assign(std::size_t(BlockInstants) * std::size_t(channels()), 0.0);
    const double *first = nextInstant();
    const double *second = first == nullptr ? nullptr : (std::copy_n(first, channels(), current), nextInstant());
    if (second == nullptr)
        return false;
    std::copy_n(second, channels(), next);
    return true;
}

bool ReplayPlayer::advance()
{
    const double *instant = nextInstant();
    if (instant == nullptr)
        return false;
    std::copy_n(next, channels(), current);
    std::copy_n(instant, channels(), next);
    return true;
}

void ReplayPlayer::play(double *volts, long instants, double step)
{
    const int n = channels();
    if (!silent && stream == nullptr)
        silent = !start();
    for (long i = 0; i < instants; ++i, volts += n) {
        if (silent) {
            std::fill_n(volts, n, 0.0);
            continue;
        }
        for (int c = 0; c < n; ++c)
            volts[c] = fraction == 0.0 ? current[c] : current[c] + (next[c] - current[c]) * fraction;
        fraction += step;
        while (fraction >= 1.0 && !silent) {
            fraction -= 1.0;
            silent = !advance();
        }
    }
}

} // namespace orxsim
