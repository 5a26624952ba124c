// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef STREAMACQUISITION_H
#define STREAMACQUISITION_H

#include <stdint.h>

// Receives the raw codes of one read: Instants sampling instants of ChannelCount
// values each, interleaved by instant as the card delivers them (full scale
// +/- ORX_FULL_SCALE). Codes is valid only during the call. Returns nonzero to go
// on reading, 0 to stop.
typedef int (*StreamBlockFunc)(const int32_t *Codes, int Instants, int ChannelCount, void *Context);

// Most instants one read asks for; at low rates a read asks for a quarter of a
// second's worth instead (at least one instant), so that Block is called, and a stop
// answered, about four times a second.
constexpr int StreamReadInstants = 1024;
constexpr int StreamMaxChannels = 16;
constexpr int StreamReadsPerSecond = 4;

// Continuous acquisition on card DeviceNumber: opens and configures the card as
// DataIn does (gain GainIndexArray[i] for channel i+1; DIOMode 2 skips the start
// call), then hands every read to Block(..., Context) until Block returns 0 or a
// step fails. The time-out covers one read at any rate the card accepts. The card
// is stopped and closed on every way out. Returns NoError when Block asked to stop,
// otherwise the failing step's result code (errorcode.h). Needs no sample store.
int StreamDataIn(int SampleRate, int ChannelCount, int DIOMode, const int *GainIndexArray, int DeviceNumber,
                 StreamBlockFunc Block, void *Context);

// The number of instants each read of StreamDataIn asks for at SampleRate.
int StreamInstantsPerRead(int SampleRate);

// The time-out StreamDataIn gives the card at SampleRate, in the driver's unit
// (milliseconds, see orx_driver.h).
int StreamTimeOut(int SampleRate);

#endif
