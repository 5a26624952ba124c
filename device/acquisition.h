// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef ACQUISITION_H
#define ACQUISITION_H

constexpr int VoltageChannels = 16;
constexpr int VoltageSamples = 10240000;

// The sample store: row = channel (0-based), column = sample index of the last
// acquisition, value in volts. Zero-initialised and static, so only the pages an
// acquisition writes ever become resident.
extern double Voltage[VoltageChannels][VoltageSamples];

// One complete acquisition on card DeviceNumber: open, configure, read
// SampleRate x TimeLength samples per channel into Voltage, stop, close.
int DataIn(int SampleRate, double TimeLength, int ChannalNumber, int DIOMode, double VoltageRange,
           int *GainIndexArray, int DeviceNumber);

#endif
