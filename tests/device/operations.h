// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef OPERATIONS_H
#define OPERATIONS_H

// Shared by the device tests: the five device operations behind one switch, with
// the settings of the program's acquisition cycle, and a sentinel for the part
// of the sample store the tests look at.

#include <QByteArray>
#include <QMetaType>
#include <QStringList>

#include <cstring>

#include "acquisition.h"
#include "deviceinfo.h"

enum class Operation {
    Descriptor,
    Information,
    UserInformation,
    Reset,
    Acquisition
};
Q_DECLARE_METATYPE(Operation)

inline const char *OperationName(Operation Op)
{
    switch (Op) {
    case Operation::Descriptor:
        return "GetDeviceDescriptor";
    case Operation::Information:
        return "GetDeviceInformation";
    case Operation::UserInformation:
        return "SetUserInformation";
    case Operation::Reset:
        return "M_Reset";
    case Operation::Acquisition:
        return "DataIn";
    }
    return "?";
}

// The entry points each operation looks up.
inline QStringList EntryPointsOf(Operation Op)
{
    const QStringList Frame{QStringLiteral("ORX_OpenDevice"), QStringLiteral("ORX_CloseDevice")};
    switch (Op) {
    case Operation::Descriptor:
        return Frame + QStringList{QStringLiteral("ORX_GetDeviceDescriptor")};
    case Operation::Information:
        return Frame + QStringList{QStringLiteral("ORX_GetDeviceInformation")};
    case Operation::UserInformation:
        return Frame + QStringList{QStringLiteral("ORX_SetUserInformation")};
    case Operation::Reset:
        return Frame + QStringList{QStringLiteral("ORX_ResetDevice")};
    case Operation::Acquisition:
        return Frame
               + QStringList{QStringLiteral("ORX_Configure"), QStringLiteral("ORX_Start"),
                             QStringLiteral("ORX_Stop"), QStringLiteral("ORX_DataIn"),
                             QStringLiteral("ORX_TimeOut"), QStringLiteral("ORX_Configure_Gain")};
    }
    return QStringList();
}

// Room for every operation's full buffer plus a margin that must stay untouched.
constexpr int TestBufferSize = 4096;
constexpr char BufferSentinel = '\x5a';

// Runs Op on card 0 as the program does (full buffer sizes, 64000 samples/s for
// 0.1 s on four channels at gain 0, 5.16 V); Buffer is the caller's buffer for
// the text operations and must hold TestBufferSize bytes.
inline int RunOperation(Operation Op, char *Buffer)
{
    switch (Op) {
    case Operation::Descriptor:
        return GetDeviceDescriptor(Buffer, DeviceDescriptorSize, 0);
    case Operation::Information:
        return GetDeviceInformation(Buffer, DeviceInformationSize, 0);
    case Operation::UserInformation:
        return SetUserInformation(Buffer, UserInformationSize, 0);
    case Operation::Reset:
        return M_Reset(0);
    case Operation::Acquisition: {
        int GainIndexArray[16] = {};
        return DataIn(64000, 0.1, 4, 0, 5.16, GainIndexArray, 0);
    }
    }
    return 0;
}

// The corner of the sample store the tests watch: every row, and a little more
// than the longest acquisition they check. Kept small (1 MB) so that the tests
// do not make the whole store resident.
constexpr int WatchedRows = VoltageChannels;
constexpr int WatchedSamples = 8192;
constexpr double StoreSentinel = -777.25;

inline void FillStoreSentinel()
{
    for (int j = 0; j < WatchedRows; ++j)
        for (int i = 0; i < WatchedSamples; ++i)
            Voltage[j][i] = StoreSentinel;
}

// Number of watched cells that no longer hold the sentinel.
inline int StoreCellsChanged()
{
    int Changed = 0;
    for (int j = 0; j < WatchedRows; ++j)
        for (int i = 0; i < WatchedSamples; ++i)
            if (Voltage[j][i] != StoreSentinel)
                ++Changed;
    return Changed;
}

#endif
