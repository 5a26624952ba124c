// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "recordingwriter.h"

#include "fixeddecimal.h"
#include "orx_driver.h"

#include <QCoreApplication>
#include <QLocale>

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Time stamps in nanoseconds: exact for every rate that divides 10^9 (64,000 and
// 250,000 samples/s among them), and distinct instants for any rate a card offers.
constexpr int TimeDecimals = 9;
// Text is handed to the file in pieces of about this size: few write calls, little
// memory, whatever the length of the recording.
constexpr qsizetype ChunkBytes = 1 << 20;
// A 24-bit code goes into the top three bytes of the 32-bit integers libsndfile
// writes from, so that it stores the code itself, not a scaled value.
constexpr std::int32_t SampleShift = 256;
constexpr std::int32_t SmallestSampleCode = -ORX_FULL_SCALE;
constexpr int BytesPerSample = 3;

// Raw full scale as a double, so that the conversion divides as DataIn does.
constexpr double FullScale = ORX_FULL_SCALE;

// The shortest text that reads back as the same double: "5.16", not "5.1600000000000001".
QByteArray Shortest(double Value)
{
    return QString::number(Value, 'g', QLocale::FloatingPointShortest).toUtf8();
}

bool IsRegularFile(int Handle)
{
    struct stat Status;
    return fstat(Handle, &Status) == 0 && S_ISREG(Status.st_mode);
}

// fsync where it means something: pipes and devices refuse it and need none.
bool SyncToDisk(int Handle)
{
    return !IsRegularFile(Handle) || fsync(Handle) == 0;
}

class CsvWriter : public RecordingWriter
{
public:
    bool begin(int Handle, const RecordingHeader &Header, int ChannelCount) override
    {
        handle = Handle;
        channels = ChannelCount;
        sampleRate = Header.SampleRate;
        decimals = VoltDecimals(Header.VoltageRange);
        voltageRange = Header.VoltageRange;
        QByteArray Top = RecordingComments(Header) + "time_s";
        for (int j = 0; j < channels; ++j)
            Top += ",CH" + QByteArray::number(j + 1);
        Top += '\n';
        rowBytes = size_t(channels + 1) * MaxFieldBytes;
        buffer.resize(size_t(ChunkBytes) + rowBytes + size_t(Top.size()));
        std::memcpy(buffer.data(), Top.constData(), size_t(Top.size()));
        used = size_t(Top.size());
        // At once, so that a reader sees what the recording is before the first read.
        return flush();
    }

    // Formats straight into the buffer: the row's fields are written where they
    // stay, with no copy between.
    bool write(const std::int32_t *Codes, int Instants) override
    {
        for (int i = 0; i < Instants; ++i) {
            if (used + rowBytes > buffer.size() && !flush())
                return false;
            char *Row = buffer.data() + used;
            char *const End = Row + rowBytes;
            Row = FixedDecimal(Row, End, double(instants) / sampleRate, TimeDecimals);
            for (int j = 0; j < channels; ++j) {
                *Row++ = ',';
                Row = FixedDecimal(Row, End, Codes[i * channels + j] / FullScale * voltageRange, decimals);
            }
            *Row++ = '\n';
            used = size_t(Row - buffer.data());
            ++instants;
        }
        return used < size_t(ChunkBytes) || flush();
    }

    bool sync() override
    {
        if (!flush())
            return false;
        if (!SyncToDisk(handle)) {
            failed(errno);
            return false;
        }
        return true;
    }

    bool finish(bool Early) override
    {
        if (sane() && Early) {
            const QByteArray Line = "# recorded_samples_per_channel: " + QByteArray::number(instants) + '\n';
            if (used + size_t(Line.size()) > buffer.size() && !flush())
                return false;
            std::memcpy(buffer.data() + used, Line.constData(), size_t(Line.size()));
            used += size_t(Line.size());
        }
        return sync();
    }

    qint64 bytesWritten() const override { return written; }

private:
    // The longest field: a time stamp of 2^53 instants at 1 sample/s, or a value.
    static constexpr size_t MaxFieldBytes = 40;

    // Hands the buffered rows to the file. When the file takes only part of them
    // (a full disk), it is cut back to the last whole row it holds.
    bool flush()
    {
        if (!sane())
            return false;
        size_t Done = 0;
        while (Done < used) {
            const ssize_t Now = ::write(handle, buffer.data() + Done, used - Done);
            if (Now < 0 && errno == EINTR)
                continue;
            if (Now <= 0) {
                failed(Now < 0 ? errno : ENOSPC);
                size_t LastRowEnd = Done;
                while (LastRowEnd > 0 && buffer[LastRowEnd - 1] != '\n')
                    --LastRowEnd;
                if (LastRowEnd < Done && IsRegularFile(handle) && ftruncate(handle, off_t(written) + off_t(LastRowEnd)) == 0)
                    Done = LastRowEnd;
                written += qint64(Done);
                return false;
            }
            Done += size_t(Now);
        }
        written += qint64(Done);
        used = 0;
        return true;
    }

    int handle = -1;
    int channels = 0;
    int sampleRate = 0;
    int decimals = 0;
    double voltageRange = 0.0;
    qint64 written = 0;
    size_t rowBytes = 0;
    size_t used = 0;
    std::vector<char> buffer;
};

// WAV (RF64) and FLAC through libsndfile, from the raw codes as integers.
class SoundWriter : public RecordingWriter
{
public:
    explicit SoundWriter(RecordFormat Format)
        : format(Format)
    {
    }
    ~SoundWriter() override
    {
        if (file != nullptr)
            sf_close(file);
    }

    bool begin(int Handle, const RecordingHeader &Header, int ChannelCount) override
    {
        handle = Handle;
        channels = ChannelCount;
        SF_INFO Info = {};
        Info.samplerate = Header.SampleRate;
        Info.channels = ChannelCount;
        Info.format = (format == RecordFormat::Flac ? SF_FORMAT_FLAC : SF_FORMAT_RF64) | SF_FORMAT_PCM_24;
        errno = 0;
        file = sf_open_fd(Handle, SFM_WRITE, &Info, SF_FALSE);
        if (file == nullptr) {
            libraryFailed(nullptr);
            return false;
        }
        // RF64 only where it is needed: a file that stays under 4 GB is plain WAV.
        if (format == RecordFormat::Wav)
            sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
        // Before the first frame, so that libsndfile puts it in the header.
        const QByteArray Comment = RecordingComments(Header) + "# volts_per_code: "
                                   + Shortest(Header.VoltageRange / FullScale) + '\n';
        const QByteArray Software = QCoreApplication::applicationName().toUtf8() + ' '
                                    + QCoreApplication::applicationVersion().toUtf8();
        if (sf_set_string(file, SF_STR_COMMENT, Comment.constData()) != 0
            || sf_set_string(file, SF_STR_SOFTWARE, Software.constData()) != 0) {
            libraryFailed(file);
            return false;
        }
        sf_command(file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
        dataOffset = lseek(handle, 0, SEEK_CUR);
        if (sf_error(file) != SF_ERR_NO_ERROR) {
            libraryFailed(file);
            return false;
        }
        buffer.resize(size_t(ChannelCount) * 1024);
        return true;
    }

    bool write(const std::int32_t *Codes, int Instants) override
    {
        if (!sane())
            return false;
        const size_t Count = size_t(Instants) * size_t(channels);
        if (buffer.size() < Count)
            buffer.resize(Count);
        for (size_t k = 0; k < Count; ++k) {
            std::int32_t Code = Codes[k];
            if (Code > LargestSampleCode)
                Code = LargestSampleCode;
            else if (Code < SmallestSampleCode)
                Code = SmallestSampleCode;
            buffer[k] = Code * SampleShift;
        }
        errno = 0;
        const sf_count_t Frames = sf_writef_int(file, buffer.data(), Instants);
        if (Frames > 0)
            instants += Frames;
        if (Frames != Instants) {
            libraryFailed(file);
            return false;
        }
        return true;
    }

    bool sync() override
    {
        if (!sane())
            return false;
        sf_command(file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
        if (sf_error(file) != SF_ERR_NO_ERROR) {
            libraryFailed(file);
            return false;
        }
        if (!SyncToDisk(handle)) {
            failed(errno);
            return false;
        }
        return true;
    }

    bool finish(bool) override
    {
        const bool WasSane = sane();
        errno = 0;
        const int Closed = sf_close(file);
        file = nullptr;
        if (Closed != 0 && WasSane)
            failed(errno != 0 ? errno : EIO);
        // After a failed write the file may end in part of a frame; the header counts
        // whole frames only, and a WAV reader must not meet the rest.
        if (!WasSane && format == RecordFormat::Wav && dataOffset > 0 && IsRegularFile(handle))
            (void)ftruncate(handle, dataOffset + off_t(instants) * channels * BytesPerSample);
        return WasSane && sane() && SyncToDisk(handle);
    }

    qint64 bytesWritten() const override
    {
        const off_t Position = lseek(handle, 0, SEEK_CUR);
        return Position < 0 ? 0 : qint64(Position);
    }

private:
    // libsndfile says what failed in its own words; the system's text is better
    // when a system call failed (a full disk, a closed device).
    void libraryFailed(SNDFILE *File)
    {
        const int Errno = errno;
        if (Errno != 0) {
            failed(Errno);
            return;
        }
        otherError = QString::fromUtf8(sf_strerror(File));
        failed(EIO);
    }

    RecordFormat format;
    SNDFILE *file = nullptr;
    int handle = -1;
    int channels = 0;
    off_t dataOffset = 0;
    std::vector<int> buffer;
};

} // namespace

QByteArray RecordingComments(const RecordingHeader &Header)
{
    QByteArray Text;
    Text += "# ORX-TK recording (" + QCoreApplication::applicationName().toUtf8() + ' '
            + QCoreApplication::applicationVersion().toUtf8() + ")\n";
    // A line break in the card's text must not end the comment and start a row.
    Text += "# descriptor: " + Printable(Header.Descriptor).toUtf8() + '\n';
    Text += "# sample_rate_hz: " + QByteArray::number(Header.SampleRate) + '\n';
    if (Header.SamplesPerChannel < 0) {
        Text += "# duration_s: until stopped\n";
        Text += "# samples_per_channel: until stopped\n";
    } else {
        Text += "# duration_s: " + Shortest(Header.Seconds) + '\n';
        Text += "# samples_per_channel: " + QByteArray::number(Header.SamplesPerChannel) + '\n';
    }
    Text += "# voltage_range_v: " + Shortest(Header.VoltageRange) + '\n';
    Text += "# gain_index: " + QByteArray::number(Header.GainIndex) + '\n';
    // With its offset from UTC, so that the time means the same elsewhere.
    const QDateTime Start = Header.StartTime.toOffsetFromUtc(Header.StartTime.offsetFromUtc());
    Text += "# start_time: " + Start.toString(Qt::ISODateWithMs).toUtf8() + '\n';
    return Text;
}

int VoltDecimals(double VoltageRange)
{
    // One raw step is VoltageRange / 2^23 volts; with one decimal below its
    // magnitude the rounding error stays under a tenth of a step.
    const double Step = VoltageRange / ORX_FULL_SCALE;
    return int(std::floor(-std::log10(Step))) + 1;
}

QString RecordingWriter::errorString() const
{
    if (!otherError.isEmpty())
        return otherError;
    return QString::fromLocal8Bit(std::strerror(error));
}

bool RecordingWriter::brokenPipe() const
{
    return error == EPIPE;
}

void RecordingWriter::failed(int Errno)
{
    if (error == 0)
        error = Errno;
}

std::unique_ptr<RecordingWriter> MakeRecordingWriter(RecordFormat Format)
{
    if (Format == RecordFormat::Csv)
        return std::make_unique<CsvWriter>();
    return std::make_unique<SoundWriter>(Format);
}
