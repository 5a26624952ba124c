// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// Kept apart from acquisition.cpp: a program that streams links this file only,
// not the sample store. Its set-up repeats DataIn's on purpose, so that either
// function can be copied into another program on its own.
#include "streamacquisition.h"

#include <QLibrary>
#include <QThread>

#include "driverlibrary.h"
#include "errorcode.h"

namespace {

// As DataIn: the first read primes the card and its values are thrown away.
constexpr int FirstReadCount = 256;
// DataIn's time-out, kept wherever one read takes at most half of it.
constexpr int MinimumTimeOut = 500;
// The time-out allows twice what one read takes at the configured rate.
constexpr int TimeOutMargin = 2;
constexpr int MillisecondsPerSecond = 1000;
// DIOMode in which the card acquires without a start call.
constexpr int NoStartMode = 2;
// The pause DataIn makes between stopping and closing.
constexpr unsigned long StopToCloseMilliseconds = 5;

} // namespace

int StreamInstantsPerRead(int SampleRate)
{
    const int QuarterSecond = SampleRate / StreamReadsPerSecond;
    if (QuarterSecond < 1)
        return 1;
    return QuarterSecond < StreamReadInstants ? QuarterSecond : StreamReadInstants;
}

int StreamTimeOut(int SampleRate)
{
    if (SampleRate < 1)
        return MinimumTimeOut;
    // Rounded up: the read must fit, not nearly fit.
    const long long ReadMilliseconds =
        (static_cast<long long>(StreamInstantsPerRead(SampleRate)) * MillisecondsPerSecond + SampleRate - 1) / SampleRate;
    const long long TimeOut = ReadMilliseconds * TimeOutMargin;
    return TimeOut > MinimumTimeOut ? static_cast<int>(TimeOut) : MinimumTimeOut;
}

int StreamDataIn(int SampleRate, int ChannelCount, int DIOMode, const int *GainIndexArray, int DeviceNumber,
                 StreamBlockFunc Block, void *Context)
{
    if (ChannelCount < 1 || ChannelCount > StreamMaxChannels || GainIndexArray == nullptr || Block == nullptr
        || SampleRate < 1)
        return ConfigureError;
    const int ReadInstants = StreamInstantsPerRead(SampleRate);
    // Whole instants, so that the first block starts with channel 1; 256 values as
    // DataIn reads for 2, 4, 8 and 16 channels at any rate whose read holds them.
    int FirstReadInstants = FirstReadCount / ChannelCount;
    if (FirstReadInstants > ReadInstants)
        FirstReadInstants = ReadInstants;
    if (FirstReadInstants < 1)
        FirstReadInstants = 1;

    QLibrary myLib(QStringLiteral(ORX_DRIVER_LIBRARY_NAME));
    if (!myLib.load())
        return LoadDLLError;

    ORX_OpenDeviceFunc ORX_OpenDevice = nullptr;
    ORX_CloseDeviceFunc ORX_CloseDevice = nullptr;
    ORX_ConfigureFunc ORX_Configure = nullptr;
    ORX_StartFunc ORX_Start = nullptr;
    ORX_StopFunc ORX_Stop = nullptr;
    ORX_DataInFunc ORX_DataIn = nullptr;
    ORX_TimeOutFunc ORX_TimeOut = nullptr;
    ORX_Configure_GainFunc ORX_Configure_Gain = nullptr;
    if (!ORX_RESOLVE(myLib, ORX_OpenDevice) || !ORX_RESOLVE(myLib, ORX_CloseDevice)
        || !ORX_RESOLVE(myLib, ORX_Configure) || !ORX_RESOLVE(myLib, ORX_Start)
        || !ORX_RESOLVE(myLib, ORX_Stop) || !ORX_RESOLVE(myLib, ORX_DataIn)
        || !ORX_RESOLVE(myLib, ORX_TimeOut) || !ORX_RESOLVE(myLib, ORX_Configure_Gain))
        return LoadDLLError;

    int32_t DataBuffer[StreamMaxChannels * StreamReadInstants];
    int Flag = 0;

    const int DeviceHandle = ORX_OpenDevice(DeviceNumber);
    if (DeviceHandle == -1)
        return OpenDeviceError;

    // Every way out from here stops (once acquiring) and closes the card, whose results
    // are not examined (docs/walkthrough.md, "Every way out closes the card").
    bool Acquiring = false;
    auto Finish = [&](int Code) {
        if (Acquiring) {
            ORX_Stop(DeviceHandle);
            QThread::msleep(StopToCloseMilliseconds);
        }
        ORX_CloseDevice(DeviceHandle);
        return Code;
    };

    // The card may still be acquiring from an earlier session.
    Flag = ORX_Stop(DeviceHandle);
    if (Flag == 0)
        return Finish(StopError);
    Flag = ORX_Configure(SampleRate, DIOMode, DeviceHandle);
    if (Flag == 0)
        return Finish(ConfigureError);
    for (int i = 0; i < ChannelCount; ++i) {
        Flag = ORX_Configure_Gain(i + 1, GainIndexArray[i], DeviceHandle);
        if (Flag == 0)
            return Finish(GainError);
    }
    Flag = ORX_TimeOut(StreamTimeOut(SampleRate), DeviceHandle);
    if (Flag == 0)
        return Finish(TimeOutError);
    if (DIOMode != NoStartMode) {
        Flag = ORX_Start(DeviceHandle);
        if (Flag == 0)
            return Finish(StartError);
    }
    Acquiring = true;

    Flag = ORX_DataIn(DataBuffer, FirstReadInstants * ChannelCount, DeviceHandle);
    if (Flag == 0)
        return Finish(DataInError);

    const int ReadCount = ReadInstants * ChannelCount;
    for (;;) {
        // What a driver reports as read but leaves unwritten reads as code 0, never
        // as the previous read's values.
        for (int i = 0; i < ReadCount; ++i)
            DataBuffer[i] = 0;
        Flag = ORX_DataIn(DataBuffer, ReadCount, DeviceHandle);
        if (Flag == 0)
            return Finish(DataInError);
        if (Block(DataBuffer, ReadInstants, ChannelCount, Context) == 0)
            break;
    }

    Acquiring = false;
    Flag = ORX_Stop(DeviceHandle);
    if (Flag == 0) {
        // Tried and refused; asking again would be a retry.
        ORX_CloseDevice(DeviceHandle);
        return StopError;
    }
    QThread::msleep(StopToCloseMilliseconds);
    ORX_CloseDevice(DeviceHandle);
    return NoError;
}
