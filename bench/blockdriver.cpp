// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// A driver that answers every call at once and hands out one precomputed block of
// raw values, so that an acquisition measured against it costs only our own code.
//
// It also keeps a stopwatch of the time spent *outside* the driver while the card
// is acquiring: from the return of each ORX_DataIn to the next entry into the
// driver. That is the time our conversion loop takes between reads, without the
// library loading, the configuration calls, the copy of the block and the pause
// before the close. OrxBench_TakeLoopNanoseconds() hands it over and starts afresh.
#define ORX_DRIVER_IMPLEMENTATION
#include "orx_driver.h"

#include <cstring>
#include <ctime>

#include "blockpattern.h"

extern "C" {
ORX_DRIVER_EXPORT long long OrxBench_TakeLoopNanoseconds(void);
ORX_DRIVER_EXPORT long long OrxBench_TakeBlockReads(void);
}

namespace {

int32_t Block[BlockValues];
bool BlockReady = false;

// Set when a read returns while acquiring; consumed by the next call into the driver.
long long PendingSince = -1;
long long LoopNanoseconds = 0;
long long BlockReads = 0;

long long Now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Every entry point starts here: whatever ran since the last read was our code.
void Enter()
{
    if (PendingSince >= 0) {
        LoopNanoseconds += Now() - PendingSince;
        PendingSince = -1;
    }
}

} // namespace

long long OrxBench_TakeLoopNanoseconds(void)
{
    const long long taken = LoopNanoseconds;
    LoopNanoseconds = 0;
    return taken;
}

long long OrxBench_TakeBlockReads(void)
{
    const long long taken = BlockReads;
    BlockReads = 0;
    return taken;
}

int ORX_OpenDevice(int DeviceNumber)
{
    Enter();
    if (!BlockReady) {
        FillBlockPattern(Block);
        BlockReady = true;
    }
    return DeviceNumber == 0 ? 1 : -1;
}

int ORX_CloseDevice(int)
{
    Enter();
    return 1;
}

int ORX_Configure(int, int, int)
{
    Enter();
    return 1;
}

int ORX_Configure_Gain(int, int, int)
{
    Enter();
    return 1;
}

int ORX_TimeOut(int, int)
{
    Enter();
    return 1;
}

int ORX_Start(int)
{
    Enter();
    return 1;
}

int ORX_Stop(int)
{
    Enter();
    return 1;
}

int ORX_DataIn(int32_t *DataBuffer, int Count, int)
{
    Enter();
    if (DataBuffer == nullptr || Count <= 0 || Count > BlockValues)
        return 0;
    std::memcpy(DataBuffer, Block, sizeof(int32_t) * size_t(Count));
    // The priming read of 256 values is not a block.
    if (Count != 256)
        ++BlockReads;
    PendingSince = Now();
    return 1;
}

int ORX_GetDeviceDescriptor(char *Buffer, int StringLength, int)
{
    Enter();
    if (Buffer == nullptr || StringLength < 11)
        return 0;
    std::memcpy(Buffer, "BENCHCARD6", sizeof "BENCHCARD6");
    return 1;
}

int ORX_GetDeviceInformation(char *Buffer, int StringLength, int)
{
    Enter();
    if (Buffer == nullptr || StringLength < 1)
        return 0;
    Buffer[0] = '\0';
    return 1;
}

int ORX_SetUserInformation(char *, int, int)
{
    Enter();
    return 1;
}

int ORX_ResetDevice(int)
{
    Enter();
    return 1;
}
