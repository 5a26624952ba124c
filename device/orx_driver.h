// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The card maker's driver library as this program uses it, loaded by name at run time
// (docs/walkthrough.md, "The driver contract"). Plain C, so that a driver in C can use it.
//  - every result is an int; 0 means the call was refused, anything else is success;
//  - ORX_OpenDevice is the exception: -1 means failure, any other value is the handle;
//  - the handle is always the last argument;
//  - raw samples are signed 32-bit values, 24-bit full scale (+/- 8388608),
//    interleaved by sampling instant (channel 1..N of one instant, then the next).
#ifndef ORX_DRIVER_H
#define ORX_DRIVER_H

#include <stdint.h>

#define ORX_DRIVER_LIBRARY_NAME "ORX Driver_x64"

// Raw value that corresponds to the configured voltage range.
#define ORX_FULL_SCALE 8388608

typedef int (*ORX_OpenDeviceFunc)(int DeviceNumber);
typedef int (*ORX_CloseDeviceFunc)(int DeviceHandle);
typedef int (*ORX_ConfigureFunc)(int SampleRate, int DIOMode, int DeviceHandle);
typedef int (*ORX_Configure_GainFunc)(int Channel, int GainIndex, int DeviceHandle);
// TimeOut in milliseconds: how long one ORX_DataIn may wait for its values before
// it is refused.
typedef int (*ORX_TimeOutFunc)(int TimeOut, int DeviceHandle);
typedef int (*ORX_StartFunc)(int DeviceHandle);
typedef int (*ORX_StopFunc)(int DeviceHandle);
typedef int (*ORX_DataInFunc)(int32_t *DataBuffer, int Count, int DeviceHandle);
typedef int (*ORX_GetDeviceDescriptorFunc)(char *Buffer, int StringLength, int DeviceHandle);
typedef int (*ORX_GetDeviceInformationFunc)(char *Buffer, int StringLength, int DeviceHandle);
typedef int (*ORX_SetUserInformationFunc)(char *Buffer, int StringLength, int DeviceHandle);
typedef int (*ORX_ResetDeviceFunc)(int DeviceHandle);

// X-macro over the twelve entry points, for code that has to treat them alike
// (drivers declaring their exports, fixtures recording calls).
#define ORX_FOR_EACH_ENTRY_POINT(X) \
    X(ORX_OpenDevice)               \
    X(ORX_CloseDevice)              \
    X(ORX_Configure)                \
    X(ORX_Configure_Gain)           \
    X(ORX_TimeOut)                  \
    X(ORX_Start)                    \
    X(ORX_Stop)                     \
    X(ORX_DataIn)                   \
    X(ORX_GetDeviceDescriptor)      \
    X(ORX_GetDeviceInformation)     \
    X(ORX_SetUserInformation)       \
    X(ORX_ResetDevice)

// A driver implementation defines ORX_DRIVER_IMPLEMENTATION before including this
// header: its definitions are then checked against the prototypes below and exported
// with C linkage and default visibility.
#ifdef ORX_DRIVER_IMPLEMENTATION
#if defined(_WIN32)
#define ORX_DRIVER_EXPORT __declspec(dllexport)
#else
#define ORX_DRIVER_EXPORT __attribute__((visibility("default")))
#endif
#ifdef __cplusplus
extern "C" {
#endif
ORX_DRIVER_EXPORT int ORX_OpenDevice(int DeviceNumber);
ORX_DRIVER_EXPORT int ORX_CloseDevice(int DeviceHandle);
ORX_DRIVER_EXPORT int ORX_Configure(int SampleRate, int DIOMode, int DeviceHandle);
ORX_DRIVER_EXPORT int ORX_Configure_Gain(int Channel, int GainIndex, int DeviceHandle);
ORX_DRIVER_EXPORT int ORX_TimeOut(int TimeOut, int DeviceHandle);
ORX_DRIVER_EXPORT int ORX_Start(int DeviceHandle);
ORX_DRIVER_EXPORT int ORX_Stop(int DeviceHandle);
ORX_DRIVER_EXPORT int ORX_DataIn(int32_t *DataBuffer, int Count, int DeviceHandle);
ORX_DRIVER_EXPORT int ORX_GetDeviceDescriptor(char *Buffer, int StringLength, int DeviceHandle);
ORX_DRIVER_EXPORT int ORX_GetDeviceInformation(char *Buffer, int StringLength, int DeviceHandle);
ORX_DRIVER_EXPORT int ORX_SetUserInformation(char *Buffer, int StringLength, int DeviceHandle);
ORX_DRIVER_EXPORT int ORX_ResetDevice(int DeviceHandle);
#ifdef __cplusplus
}
#endif
#endif

#endif
