// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The card of the fuzzing harness: every answer comes from the script the harness
// installs before a run (fuzzdrivercontrol.h). Loaded by the program under the
// driver's own name, like any other card.

#define ORX_DRIVER_IMPLEMENTATION
#include "orx_driver.h"
#define ORX_FUZZ_DRIVER_IMPLEMENTATION
#include "fuzzdrivercontrol.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Card {
    int OpenResult = 1;
    int RefusedEntry = -1;
    int RefusedNth = 0;
    std::string Descriptor;
    std::string Information;
    std::string UserInformation;
    std::vector<int32_t> Raw;
    int64_t RawPosition = 0;
    int Calls[OrxFuzz_EntryCount] = {};
    std::vector<OrxFuzzCall> Log;
};

Card &TheCard()
{
    static Card Instance;
    return Instance;
}

// Counts and logs the call; true when the script refuses it.
bool Call(OrxFuzzEntry Entry, int Handle, int Size)
{
    Card &C = TheCard();
    const int Nth = ++C.Calls[Entry];
    const bool Refused = Entry == C.RefusedEntry && Nth == C.RefusedNth;
    C.Log.push_back(OrxFuzzCall{Entry, Handle, Size, Refused ? 1 : 0});
    return Refused;
}

// Copies as much of Text as StringLength allows, without a NUL of its own. The
// caller's StringLength is trusted on purpose: a caller lying about its buffer
// is what AddressSanitizer is there to catch.
void CopyText(const std::string &Text, char *Buffer, int StringLength)
{
    if (Buffer == nullptr || StringLength <= 0)
        return;
    const size_t Size = Text.size() < size_t(StringLength) ? Text.size() : size_t(StringLength);
    std::memcpy(Buffer, Text.data(), Size); // NOLINT(bugprone-not-null-terminated-result): no NUL, as above
}

} // namespace

extern "C" {

void OrxFuzz_SetScript(const OrxFuzzScript *Script)
{
    Card &C = TheCard();
    C = Card();
    if (Script == nullptr)
        return;
    C.OpenResult = Script->OpenResult;
    C.RefusedEntry = Script->RefusedEntry;
    C.RefusedNth = Script->RefusedNth;
    if (Script->Descriptor != nullptr && Script->DescriptorSize > 0)
        C.Descriptor.assign(Script->Descriptor, size_t(Script->DescriptorSize));
    if (Script->Information != nullptr && Script->InformationSize > 0)
        C.Information.assign(Script->Information, size_t(Script->InformationSize));
    if (Script->Raw != nullptr && Script->RawCount > 0)
        C.Raw.assign(Script->Raw, Script->Raw + Script->RawCount);
}

const OrxFuzzCall *OrxFuzz_Calls(int *Count)
{
    Card &C = TheCard();
    if (Count != nullptr)
        *Count = int(C.Log.size());
    return C.Log.data();
}

int32_t OrxFuzz_RawAt(int64_t Position)
{
    const Card &C = TheCard();
    if (C.Raw.empty() || Position < 0)
        return 0;
    return C.Raw[size_t(Position % int64_t(C.Raw.size()))];
}

int ORX_OpenDevice(int DeviceNumber)
{
    if (Call(OrxFuzz_OpenDevice, DeviceNumber, 0))
        return -1;
    return TheCard().OpenResult;
}

int ORX_CloseDevice(int DeviceHandle)
{
    return Call(OrxFuzz_CloseDevice, DeviceHandle, 0) ? 0 : 1;
}

int ORX_Configure(int, int, int DeviceHandle)
{
    return Call(OrxFuzz_Configure, DeviceHandle, 0) ? 0 : 1;
}

int ORX_Configure_Gain(int, int, int DeviceHandle)
{
    return Call(OrxFuzz_Configure_Gain, DeviceHandle, 0) ? 0 : 1;
}

int ORX_TimeOut(int, int DeviceHandle)
{
    return Call(OrxFuzz_TimeOut, DeviceHandle, 0) ? 0 : 1;
}

int ORX_Start(int DeviceHandle)
{
    return Call(OrxFuzz_Start, DeviceHandle, 0) ? 0 : 1;
}

int ORX_Stop(int DeviceHandle)
{
    return Call(OrxFuzz_Stop, DeviceHandle, 0) ? 0 : 1;
}

int ORX_DataIn(int32_t *DataBuffer, int Count, int DeviceHandle)
{
    const bool Refused = Call(OrxFuzz_DataIn, DeviceHandle, Count);
    // A refused read still fills the buffer, as a card that fails half-way would.
    Card &C = TheCard();
    for (int i = 0; i < Count; ++i)
        DataBuffer[i] = OrxFuzz_RawAt(C.RawPosition++);
    return Refused ? 0 : 1;
}

int ORX_GetDeviceDescriptor(char *Buffer, int StringLength, int DeviceHandle)
{
    const bool Refused = Call(OrxFuzz_GetDeviceDescriptor, DeviceHandle, StringLength);
    CopyText(TheCard().Descriptor, Buffer, StringLength);
    return Refused ? 0 : 1;
}

int ORX_GetDeviceInformation(char *Buffer, int StringLength, int DeviceHandle)
{
    const bool Refused = Call(OrxFuzz_GetDeviceInformation, DeviceHandle, StringLength);
    CopyText(TheCard().Information, Buffer, StringLength);
    return Refused ? 0 : 1;
}

int ORX_SetUserInformation(char *Buffer, int StringLength, int DeviceHandle)
{
    const bool Refused = Call(OrxFuzz_SetUserInformation, DeviceHandle, StringLength);
    // Read every byte the caller vouched for, as a card taking the block would.
    if (Buffer != nullptr && StringLength > 0)
        TheCard().UserInformation.assign(Buffer, size_t(StringLength));
    return Refused ? 0 : 1;
}

int ORX_ResetDevice(int DeviceHandle)
{
    return Call(OrxFuzz_ResetDevice, DeviceHandle, 0) ? 0 : 1;
}

} // extern "C"
