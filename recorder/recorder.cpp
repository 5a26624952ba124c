// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "recorder.h"

#include "cardtext.h"
#include "channelcount.h"
#include "deviceinfo.h"
#include "errorcode.h"
#include "progressline.h"
#include "recordingfile.h"
#include "recordingwriter.h"
#include "recordoptions.h"
#include "streamacquisition.h"

#include <QDateTime>

#include <chrono>
#include <csignal>
#include <memory>

namespace {

// The window's acquisition settings that the command line does not change.
constexpr int DIOMode = 0;
constexpr double VoltageRange = 5.16;
// Shorter recordings are over before a progress line would be read.
constexpr double ProgressAfterSeconds = 1.0;
// How often the file on disk is brought up to date: what a killed run loses at most.
constexpr std::chrono::seconds SyncInterval(1);

// The signal that asked the recording to end, set by the handler and read between
// two reads of the card.
volatile std::sig_atomic_t StopSignal = 0;

extern "C" void AskToStop(int Signal)
{
    StopSignal = Signal;
}

// While it lives: SIGINT, SIGTERM and SIGHUP end the recording after the current
// read (a second one ends the process as usual, for a card that hangs); SIGPIPE and
// SIGXFSZ are ignored, so that a closed pipe or a file-size limit is a failing
// write (EPIPE, EFBIG) that ends the recording with the file intact.
class StopSignals
{
public:
    StopSignals()
    {
        StopSignal = 0;
        struct sigaction Action = {};
        Action.sa_handler = AskToStop;
        sigemptyset(&Action.sa_mask);
        Action.sa_flags = SA_RESTART | SA_RESETHAND;
        for (int i = 0; i < StopCount; ++i)
            sigaction(Stopping[i], &Action, &previousStop[i]);
        struct sigaction Ignore = {};
        Ignore.sa_handler = SIG_IGN;
        sigemptyset(&Ignore.sa_mask);
        for (int i = 0; i < IgnoredCount; ++i)
            sigaction(Ignored[i], &Ignore, &previousIgnored[i]);
    }
    ~StopSignals()
    {
        for (int i = 0; i < StopCount; ++i)
            sigaction(Stopping[i], &previousStop[i], nullptr);
        for (int i = 0; i < IgnoredCount; ++i)
            sigaction(Ignored[i], &previousIgnored[i], nullptr);
    }
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

private:
    static constexpr int StopCount = 3;
    static constexpr int IgnoredCount = 2;
    static constexpr int Stopping[StopCount] = {SIGINT, SIGTERM, SIGHUP};
    static constexpr int Ignored[IgnoredCount] = {SIGPIPE, SIGXFSZ};
    struct sigaction previousStop[StopCount];
    struct sigaction previousIgnored[IgnoredCount];
};

// What the card's reads go through, and what became of them.
struct Session {
    RecordingWriter *Writer = nullptr;
    RecordingFile *Output = nullptr;
    ProgressLine *Progress = nullptr;
    qint64 Target = -1; // instants per channel asked for, -1 until stopped
    bool Named = false; // the output has its name
    QString NameError;  // why it could not take it
    std::chrono::steady_clock::time_point LastSync;
};

int TakeRead(const std::int32_t *Codes, int Instants, int, void *Context)
{
    Session &S = *static_cast<Session *>(Context);
    qint64 Wanted = Instants;
    if (S.Target >= 0 && S.Target - S.Writer->instantsWritten() < Wanted)
        Wanted = S.Target - S.Writer->instantsWritten();
    if (!S.Writer->write(Codes, int(Wanted)))
        return 0;
    const auto Now = std::chrono::steady_clock::now();
    if (!S.Named) {
        // The first read is in: from now on the recording is under its name.
        if (!S.Writer->sync())
            return 0;
        if (!S.Output->keep(S.NameError))
            return 0;
        S.Named = true;
        S.LastSync = Now;
    } else if (Now - S.LastSync >= SyncInterval) {
        if (!S.Writer->sync())
            return 0;
        S.LastSync = Now;
    }
    S.Progress->update(S.Writer->bytesWritten());
    if (S.Target >= 0 && S.Writer->instantsWritten() >= S.Target)
        return 0;
    return StopSignal == 0 ? 1 : 0;
}

void Fail(QTextStream &Err, const QString &Message)
{
    Err << "orx-record: " << Message << Qt::endl;
}

} // namespace

int RunRecorder(const QStringList &Arguments, QTextStream &Out, QTextStream &Err)
{
    RecordOptions Options;
    QString Message;
    switch (ParseRecordArguments(Arguments, Options, Message)) {
    case ParseResult::Help:
    case ParseResult::Version:
        Out << Message;
        if (!Message.endsWith(QLatin1Char('\n')))
            Out << Qt::endl;
        Out.flush();
        return RecordSucceeded;
    case ParseResult::Error:
        Fail(Err, Message + QStringLiteral(" (see orx-record --help)"));
        return RecordBadUsage;
    case ParseResult::Record:
        break;
    }
    const StopSignals Signals;

    // Before the card: a recording that could not be stored is not worth acquiring.
    RecordingFile Output;
    QString Error;
    const bool NeedsSeek = Options.Format != RecordFormat::Csv;
    switch (Output.open(Options.Output, NeedsSeek, Error)) {
    case RecordingFile::Opened::Ready:
        break;
    case RecordingFile::Opened::Refused:
        Fail(Err, QStringLiteral("cannot write \"%1\": %2").arg(Printable(Output.displayName()), Error));
        return RecordFailed;
    case RecordingFile::Opened::CannotSeek:
        Fail(Err, QStringLiteral("cannot write %1 to \"%2\": %3, and %1 needs to; use --format csv")
                      .arg(QString::fromLatin1(FormatName(Options.Format)).toUpper(), Printable(Output.displayName()),
                           Error));
        return RecordBadUsage;
    }

    char DeviceDescriptor[DeviceDescriptorSize] = {};
    int Flag = GetDeviceDescriptor(DeviceDescriptor, DeviceDescriptorSize, Options.DeviceNumber);
    if (Flag != NoError) {
        Fail(Err, QStringLiteral("reading the descriptor of card %1 failed: %2").arg(Options.DeviceNumber).arg(ErrorString(Flag)));
        return RecordFailed;
    }
    const int ChannelCount = DescriptorChannels(DeviceDescriptor);
    if (Options.Format == RecordFormat::Flac && ChannelCount > MaxFlacChannels) {
        Fail(Err, QStringLiteral("card %1 has %2 channels and FLAC holds at most %3; use --format wav or csv")
                      .arg(Options.DeviceNumber)
                      .arg(ChannelCount)
                      .arg(MaxFlacChannels));
        return RecordBadUsage;
    }

    int GainIndexArray[StreamMaxChannels] = {};
    for (int i = 0; i < ChannelCount; ++i)
        GainIndexArray[i] = Options.GainIndex;

    RecordingHeader Header;
    Header.Descriptor = CardText(DeviceDescriptor, DeviceDescriptorSize);
    Header.SampleRate = Options.SampleRate;
    Header.Seconds = Options.Seconds;
    Header.SamplesPerChannel = SamplesPerChannel(Options);
    Header.VoltageRange = VoltageRange;
    Header.GainIndex = Options.GainIndex;
    Header.StartTime = QDateTime::currentDateTime();

    const std::unique_ptr<RecordingWriter> Writer = MakeRecordingWriter(Options.Format);
    auto WriteFailed = [&]() {
        Fail(Err, QStringLiteral("writing \"%1\" failed: %2").arg(Printable(Output.displayName()), Writer->errorString()));
        return RecordFailed;
    };
    const bool Bounded = Header.SamplesPerChannel >= 0;
    // A reader that goes away ends the recording as a signal would, with nothing to say.
    auto PipeClosed = [&]() { return Bounded ? RecordSignalBase + SIGPIPE : RecordSucceeded; };
    if (!Writer->begin(Output.handle(), Header, ChannelCount))
        return Writer->brokenPipe() ? PipeClosed() : WriteFailed();

    ProgressLine Progress;
    if (!Bounded || Options.Seconds > ProgressAfterSeconds)
        Progress.start(QByteArray::number(ChannelCount) + " channels of card " + QByteArray::number(Options.DeviceNumber),
                       Options.Seconds);
    Session S;
    S.Writer = Writer.get();
    S.Output = &Output;
    S.Progress = &Progress;
    S.Target = Header.SamplesPerChannel;
    Flag = StreamDataIn(Options.SampleRate, ChannelCount, DIOMode, GainIndexArray, Options.DeviceNumber, TakeRead, &S);
    Progress.stop();

    const qint64 Recorded = Writer->instantsWritten();
    const bool Complete = Bounded && Recorded >= Header.SamplesPerChannel;
    const bool Finished = Writer->finish(!Complete);
    if (!S.NameError.isEmpty()) {
        Fail(Err, QStringLiteral("writing \"%1\" failed: %2").arg(Printable(Output.displayName()), S.NameError));
        return RecordFailed;
    }
    if (Flag != NoError) {
        Fail(Err, QStringLiteral("the acquisition on card %1 failed: %2").arg(Options.DeviceNumber).arg(ErrorString(Flag)));
        return RecordFailed;
    }
    if (!Finished)
        return Writer->brokenPipe() ? PipeClosed() : WriteFailed();
    if (StopSignal != 0 && !Complete)
        return Bounded ? RecordSignalBase + int(StopSignal) : RecordSucceeded;
    return RecordSucceeded;
}
