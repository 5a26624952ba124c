// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "recorder.h"

#include "acquisition.h"
#include "cardtext.h"
#include "channelcount.h"
#include "deviceinfo.h"
#include "errorcode.h"
#include "progressline.h"
#include "recordingfile.h"
#include "recordingwriter.h"
#include "recordoptions.h"

#include <QDateTime>

namespace {

// The window's acquisition settings that the command line does not change.
constexpr int DIOMode = 0;
constexpr double VoltageRange = 5.16;
// Shorter recordings are over before a progress line would be read.
constexpr double ProgressAfterSeconds = 1.0;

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

    // Before the card: a recording that could not be stored is not worth acquiring.
    RecordingFile Output;
    QString Error;
    if (!Output.open(Options.Output, Error)) {
        Fail(Err, QStringLiteral("cannot write \"%1\": %2").arg(Printable(Options.Output), Error));
        return RecordFailed;
    }

    char DeviceDescriptor[DeviceDescriptorSize] = {};
    int Flag = GetDeviceDescriptor(DeviceDescriptor, DeviceDescriptorSize, Options.DeviceNumber);
    if (Flag != NoError) {
        Fail(Err, QStringLiteral("reading the descriptor of card %1 failed: %2").arg(Options.DeviceNumber).arg(ErrorString(Flag)));
        return RecordFailed;
    }
    DeviceDescriptor[10] = '\0';
    const int ChannalNumber = DescriptorChannels(DeviceDescriptor);

    int GainIndexArray[VoltageChannels] = {};
    for (int i = 0; i < ChannalNumber; ++i)
        GainIndexArray[i] = Options.GainIndex;

    RecordingHeader Header;
    Header.Descriptor = CardText(DeviceDescriptor, DeviceDescriptorSize);
    Header.SampleRate = Options.SampleRate;
    Header.Seconds = Options.Seconds;
    Header.VoltageRange = VoltageRange;
    Header.GainIndex = Options.GainIndex;
    Header.StartTime = QDateTime::currentDateTime();

    ProgressLine Progress;
    if (Options.Seconds > ProgressAfterSeconds) {
        const QByteArray What = QByteArray::number(ChannalNumber) + " channels of card " + QByteArray::number(Options.DeviceNumber);
        Progress.start(What.constData(), Options.Seconds);
    }
    Flag = DataIn(Options.SampleRate, Options.Seconds, ChannalNumber, DIOMode, VoltageRange, GainIndexArray,
                  Options.DeviceNumber);
    Progress.stop();
    if (Flag != NoError) {
        Fail(Err, QStringLiteral("the acquisition on card %1 failed: %2").arg(Options.DeviceNumber).arg(ErrorString(Flag)));
        return RecordFailed;
    }

    if (!WriteRecording(Output.device(), Header, ChannalNumber, SamplesPerChannel(Options))) {
        Fail(Err, QStringLiteral("writing %1 failed: %2").arg(Printable(Output.displayName()), Output.device().errorString()));
        return RecordFailed;
    }
    if (!Output.commit(Error)) {
        Fail(Err, QStringLiteral("writing %1 failed: %2").arg(Printable(Output.displayName()), Error));
        return RecordFailed;
    }
    return RecordSucceeded;
}
