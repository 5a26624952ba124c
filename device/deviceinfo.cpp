// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#include "deviceinfo.h"

#include <QLibrary>

#include <cstring>

#include "driverlibrary.h"
#include "errorcode.h"

int DeviceNumber = 0;

namespace {

// How many bytes of a BufferSize-byte buffer a caller asking for StringLength
// bytes may have: never more than the buffer holds, never a negative count.
int BoundedLength(int StringLength, int BufferSize)
{
    if (StringLength < 0)
        return 0;
    return StringLength < BufferSize ? StringLength : BufferSize;
}

} // namespace

// Each operation below runs its own open-use-close sequence, and a refused call still
// closes the card (docs/walkthrough.md, "Every way out closes the card").

int GetDeviceDescriptor(char *Descriptor, int StringLength, int DeviceNumber)
{
    if (Descriptor == nullptr)
        return GetDeviceDescriptorError;

    QLibrary myLib(QStringLiteral(ORX_DRIVER_LIBRARY_NAME));
    if (!myLib.load())
        return LoadDLLError;

    ORX_OpenDeviceFunc ORX_OpenDevice = nullptr;
    ORX_CloseDeviceFunc ORX_CloseDevice = nullptr;
    ORX_GetDeviceDescriptorFunc ORX_GetDeviceDescriptor = nullptr;
    if (!ORX_RESOLVE(myLib, ORX_OpenDevice) || !ORX_RESOLVE(myLib, ORX_CloseDevice)
        || !ORX_RESOLVE(myLib, ORX_GetDeviceDescriptor))
        return LoadDLLError;

    const int DeviceHandle = ORX_OpenDevice(DeviceNumber);
    if (DeviceHandle == -1)
        return OpenDeviceError;

    char DeviceDescriptor[DeviceDescriptorSize];
    std::memset(DeviceDescriptor, 0, sizeof DeviceDescriptor);
    const int Flag = ORX_GetDeviceDescriptor(DeviceDescriptor, DeviceDescriptorSize, DeviceHandle);
    DeviceDescriptor[DescriptorTextLength] = '\0';
    if (Flag == 0) {
        ORX_CloseDevice(DeviceHandle);
        return GetDeviceDescriptorError;
    }

    std::memcpy(Descriptor, DeviceDescriptor, size_t(BoundedLength(StringLength, DeviceDescriptorSize)));
    ORX_CloseDevice(DeviceHandle);
    return NoError;
}

int GetDeviceInformation(char *Information, int StringLength, int DeviceNumber)
{
    if (Information == nullptr)
        return GetDeviceInformationError;

    QLibrary myLib(QStringLiteral(ORX_DRIVER_LIBRARY_NAME));
    if (!myLib.load())
        return LoadDLLError;

    ORX_OpenDeviceFunc ORX_OpenDevice = nullptr;
    ORX_CloseDeviceFunc ORX_CloseDevice = nullptr;
    ORX_GetDeviceInformationFunc ORX_GetDeviceInformation = nullptr;
    if (!ORX_RESOLVE(myLib, ORX_OpenDevice) || !ORX_RESOLVE(myLib, ORX_CloseDevice)
        || !ORX_RESOLVE(myLib, ORX_GetDeviceInformation))
        return LoadDLLError;

    const int DeviceHandle = ORX_OpenDevice(DeviceNumber);
    if (DeviceHandle == -1)
        return OpenDeviceError;

    char DeviceInformation[DeviceInformationSize];
    std::memset(DeviceInformation, 0, sizeof DeviceInformation);
    const int Flag = ORX_GetDeviceInformation(DeviceInformation, DeviceInformationSize, DeviceHandle);
    if (Flag == 0) {
        ORX_CloseDevice(DeviceHandle);
        return GetDeviceInformationError;
    }

    std::memcpy(Information, DeviceInformation, size_t(BoundedLength(StringLength, DeviceInformationSize)));
    ORX_CloseDevice(DeviceHandle);
    return NoError;
}

int SetUserInformation(char *UserInformation, int StringLength, int DeviceNumber)
{
    if (UserInformation == nullptr)
        return SetUserInformationError;

    QLibrary myLib(QStringLiteral(ORX_DRIVER_LIBRARY_NAME));
    if (!myLib.load())
        return LoadDLLError;

    ORX_OpenDeviceFunc ORX_OpenDevice = nullptr;
    ORX_CloseDeviceFunc ORX_CloseDevice = nullptr;
    ORX_SetUserInformationFunc ORX_SetUserInformation = nullptr;
    if (!ORX_RESOLVE(myLib, ORX_OpenDevice) || !ORX_RESOLVE(myLib, ORX_CloseDevice)
        || !ORX_RESOLVE(myLib, ORX_SetUserInformation))
        return LoadDLLError;

    const int DeviceHandle = ORX_OpenDevice(DeviceNumber);
    if (DeviceHandle == -1)
        return OpenDeviceError;

    // The card always takes a full 500-byte block, but the caller only vouches
    // for StringLength bytes: hand over a zero-filled copy of at most that many,
    // so neither we nor the driver read past the caller's buffer.
    char Block[UserInformationSize];
    std::memset(Block, 0, sizeof Block);
    std::memcpy(Block, UserInformation, size_t(BoundedLength(StringLength, UserInformationSize)));
    const int Flag = ORX_SetUserInformation(Block, UserInformationSize, DeviceHandle);
    ORX_CloseDevice(DeviceHandle);
    if (Flag == 0)
        return SetUserInformationError;
    return NoError;
}

int M_Reset(int DeviceNumber)
{
    QLibrary myLib(QStringLiteral(ORX_DRIVER_LIBRARY_NAME));
    if (!myLib.load())
        return LoadDLLError;

    ORX_OpenDeviceFunc ORX_OpenDevice = nullptr;
    ORX_CloseDeviceFunc ORX_CloseDevice = nullptr;
    ORX_ResetDeviceFunc ORX_ResetDevice = nullptr;
    if (!ORX_RESOLVE(myLib, ORX_OpenDevice) || !ORX_RESOLVE(myLib, ORX_CloseDevice)
        || !ORX_RESOLVE(myLib, ORX_ResetDevice))
        return LoadDLLError;

    const int DeviceHandle = ORX_OpenDevice(DeviceNumber);
    if (DeviceHandle == -1)
        return OpenDeviceError;

    const int Flag = ORX_ResetDevice(DeviceHandle);
    ORX_CloseDevice(DeviceHandle);
    if (Flag == 0)
        return ResetDeviceError;
    return NoError;
}
