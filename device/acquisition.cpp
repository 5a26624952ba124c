// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "acquisition.h"

#include <QLibrary>
#include <QThread>

#include <algorithm>
#include <cmath>

#include "driverlibrary.h"
#include "errorcode.h"

// In .bss: the 1.3 GB are only address space until an acquisition writes a page.
double Voltage[VoltageChannels][VoltageSamples];

namespace {

// Raw values per block: 16 channels x 1024 sampling instants.
constexpr int BlockInstants = 1024;
constexpr int DataBufferSize = VoltageChannels * BlockInstants;
// The first read primes the card; its values are thrown away.
constexpr int FirstReadCount = 256;
constexpr int TimeOutValue = 500;
// DIOMode in which the card acquires without a start call.
constexpr int NoStartMode = 2;

// Raw full scale as a double, so that the conversion divides in floating point.
constexpr double FullScale = ORX_FULL_SCALE;

} // namespace

int DataIn(int SampleRate, double TimeLength, int ChannalNumber, int DIOMode, double VoltageRange,
           int *GainIndexArray, int DeviceNumber)
{
    // A caller that breaks the preconditions would make us write outside the
    // sample store or read outside its gain array; refuse before anything is touched.
    const double T = double(SampleRate) * TimeLength;
    if (ChannalNumber < 1 || ChannalNumber > VoltageChannels || GainIndexArray == nullptr)
        return ConfigureError;
    if (!(T >= 0.0 && T <= double(VoltageSamples))) // also false for NaN
        return ConfigureError;
    // Samples per channel to store: the loop stops at the first whole count reaching T.
    const int SampleTarget = int(std::ceil(T));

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

    qint32 DataBuffer[DataBufferSize];
    int DeviceHandle = 0;
    int Flag = 0;
    int Counter = 0;

    DeviceHandle = ORX_OpenDevice(DeviceNumber);
    if (DeviceHandle == -1)
        return OpenDeviceError;

    // From here on every way out stops (once acquiring) and closes the card, whose
    // results are not examined (docs/walkthrough.md, "Every way out closes the card").
    bool Acquiring = false;
    auto Fail = [&](int Code) {
        if (Acquiring) {
            ORX_Stop(DeviceHandle);
            QThread::msleep(5);
        }
        ORX_CloseDevice(DeviceHandle);
        return Code;
    };

    // The card may still be acquiring from an earlier session.
    Flag = ORX_Stop(DeviceHandle);
    if (Flag == 0)
        return Fail(StopError);

    Flag = ORX_Configure(SampleRate, DIOMode, DeviceHandle);
    if (Flag == 0)
        return Fail(ConfigureError);

    for (int i = 0; i < ChannalNumber; ++i) {
        Flag = ORX_Configure_Gain(i + 1, GainIndexArray[i], DeviceHandle);
        if (Flag == 0)
            return Fail(GainError);
    }

    Flag = ORX_TimeOut(TimeOutValue, DeviceHandle);
    if (Flag == 0)
        return Fail(TimeOutError);

    if (DIOMode != NoStartMode) {
        Flag = ORX_Start(DeviceHandle);
        if (Flag == 0)
            return Fail(StartError);
    }
    Acquiring = true;

    Flag = ORX_DataIn(DataBuffer, FirstReadCount, DeviceHandle);
    if (Flag == 0)
        return Fail(DataInError);

    // The block is always requested whole, even when only a few instants are
    // still missing, and at least one block is read even for T = 0.
    Counter = 0;
    do {
        // A driver that reports success without filling the block must not make us
        // convert what the buffer held before (stack memory on the first block, the
        // previous block after it): whatever it leaves unwritten reads as 0 V.
        std::fill_n(DataBuffer, ChannalNumber * BlockInstants, 0);
        Flag = ORX_DataIn(DataBuffer, ChannalNumber * BlockInstants, DeviceHandle);
        if (Flag == 0)
            return Fail(DataInError);

        // The block is interleaved by instant: channels 1..N of one instant, then the next.
        for (int i = 0; i < BlockInstants && Counter < SampleTarget; ++i) {
            for (int j = 0; j < ChannalNumber; ++j)
                Voltage[j][Counter] = DataBuffer[i * ChannalNumber + j] / FullScale * VoltageRange;
            ++Counter;
        }
    } while (Counter < SampleTarget);

    Acquiring = false;
    Flag = ORX_Stop(DeviceHandle);
    if (Flag == 0) {
        // The stop was tried and refused; asking again would be a retry.
        ORX_CloseDevice(DeviceHandle);
        return StopError;
    }

    // Give the card a moment between stopping and closing.
    QThread::msleep(5);
    ORX_CloseDevice(DeviceHandle);
    return NoError;
}
