// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause
#ifndef CHANNELCOUNT_H
#define CHANNELCOUNT_H

// The channel count a model descriptor announces: its tenth character (index 9) is
// the channel-count digit, '2', '4', '8', or '6' for 16. Any other character there
// (a descriptor shorter than ten characters has its NUL there) gives 4.
// DeviceDescriptor must hold at least ten bytes.
int DescriptorChannels(const char *DeviceDescriptor);

#endif
