// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "channelcount.h"

int DescriptorChannels(const char *DeviceDescriptor)
{
    int ChannalNumber = 4;
    switch (DeviceDescriptor[9]) {
    case '2':
        ChannalNumber = 2;
        break;
    case '4':
        ChannalNumber = 4;
        break;
    case '8':
        ChannalNumber = 8;
        break;
    case '6':
        ChannalNumber = 16;
        break;
    default:
        break;
    }
    return ChannalNumber;
}
