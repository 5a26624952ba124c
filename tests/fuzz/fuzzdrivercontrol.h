// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

/* Control interface of the fuzzing driver library, in C.
 *
 * The fuzzing driver is a card whose every answer comes from the fuzzer's input:
 * the harness hands it a script before each run and reads back a log of what the
 * program asked of it. Unlike the test suite's fake driver it keeps no text log,
 * so that one run costs microseconds, and it writes exactly as many bytes and
 * values as each call's size argument says: a program that passes a size larger
 * than its buffer is caught by AddressSanitizer inside the driver. */
#ifndef FUZZDRIVERCONTROL_H
#define FUZZDRIVERCONTROL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORX_FUZZ_EXPORT __attribute__((visibility("default")))

/* Entry point numbers, in the order of ORX_FOR_EACH_ENTRY_POINT. */
enum OrxFuzzEntry {
    OrxFuzz_OpenDevice,
    OrxFuzz_CloseDevice,
    OrxFuzz_Configure,
    OrxFuzz_Configure_Gain,
    OrxFuzz_TimeOut,
    OrxFuzz_Start,
    OrxFuzz_Stop,
    OrxFuzz_DataIn,
    OrxFuzz_GetDeviceDescriptor,
    OrxFuzz_GetDeviceInformation,
    OrxFuzz_SetUserInformation,
    OrxFuzz_ResetDevice,
    OrxFuzz_EntryCount
};

typedef struct OrxFuzzScript {
    /* What ORX_OpenDevice returns when it is not refused (-1 means no card). */
    int OpenResult;
    /* Entry point whose RefusedNth call (1-based, counted from the script) is
     * refused; -1 refuses nothing. A refused open returns -1, any other call 0. */
    int RefusedEntry;
    int RefusedNth;
    /* Bytes the text entry points copy, as many as fit the size they are given;
     * no NUL is added. Copied into the driver. */
    const char *Descriptor;
    int DescriptorSize;
    const char *Information;
    int InformationSize;
    /* Raw values ORX_DataIn hands out in a stream that continues across calls
     * and starts over at the end; none at all gives zeros. Copied. */
    const int32_t *Raw;
    int RawCount;
} OrxFuzzScript;

typedef struct OrxFuzzCall {
    int Entry;   /* OrxFuzzEntry */
    int Handle;  /* last argument (the device number for ORX_OpenDevice) */
    int Size;    /* size or count argument of the buffer calls, else 0 */
    int Refused; /* 1 when the script refused this call */
} OrxFuzzCall;

/* Installs a script and empties the log. */
typedef void (*OrxFuzz_SetScriptFunc)(const OrxFuzzScript *Script);
/* The calls since the script was installed; *Count receives their number. */
typedef const OrxFuzzCall *(*OrxFuzz_CallsFunc)(int *Count);
/* The raw value ORX_DataIn handed out at position Position of its stream. */
typedef int32_t (*OrxFuzz_RawAtFunc)(int64_t Position);

#ifdef ORX_FUZZ_DRIVER_IMPLEMENTATION
ORX_FUZZ_EXPORT void OrxFuzz_SetScript(const OrxFuzzScript *Script);
ORX_FUZZ_EXPORT const OrxFuzzCall *OrxFuzz_Calls(int *Count);
ORX_FUZZ_EXPORT int32_t OrxFuzz_RawAt(int64_t Position);
#endif

#ifdef __cplusplus
}
#endif

#endif
