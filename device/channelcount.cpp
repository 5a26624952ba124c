// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#include "channelcount.h"

int DescriptorChannels(const char *DeviceDescriptor)
{
    int channelCount = 4;
    switch (DeviceDescriptor[9]) {
    case '2':
        channelCount = 2;
        break;
    case '4':
        channelCount = 4;
        break;
    case '8':
        channelCount = 8;
        break;
    case '6':
        channelCount = 16;
        break;
    default:
        break;
    }
    return channelCount;
}
