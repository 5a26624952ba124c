// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef DEVICEINFO_H
#define DEVICEINFO_H

// Sizes of the text buffers exchanged with the driver.
constexpr int DeviceDescriptorSize = 64;
constexpr int UserInformationSize = 500;
constexpr int DeviceInformationSize = 2048;

// Characters of the model descriptor that count: its tenth is the channel-count digit,
// and anything after it is cut off.
constexpr int DescriptorTextLength = 10;

// The card every operation of the program uses.
extern int DeviceNumber;

// One-shot open-use-close operations; each returns a result code.
int GetDeviceDescriptor(char *Descriptor, int StringLength, int DeviceNumber);
int GetDeviceInformation(char *Information, int StringLength, int DeviceNumber);
int SetUserInformation(char *UserInformation, int StringLength, int DeviceNumber);
int M_Reset(int DeviceNumber);

#endif
